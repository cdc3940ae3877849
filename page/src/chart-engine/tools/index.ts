// The drawing tools as the engine, the renderers and the panels use them: the catalogue, the
// properties and their check, the per-tool geometry, handles and touch areas.

export { iconsProScript, iconsScript, CHEVRON } from './icons'
export { toolsScript, GROUPS, TOOLS, PICKER, BOTTOM, toolById, CLICK_PATH, FREEHAND } from './catalogue'
export type { ToolRecord, ToolGroup, ToolSection, RailEntry, RailOption, Picker } from './catalogue'
export { propsScript, fmtDuration, intervalMs, parseInterval, visShows, VIS_ROWS } from './props'
export { acceptToolProps, mergeToolProps } from './propCheck'
export {
  FACTORY,
  TEXT_TOOLS,
  LABEL_TOOLS,
  EDITABLE_TEXT_TOOLS,
  ELLIOTT_DEGREES,
  FIBONACCI_TOOLS,
  type Level,
  type PropSet,
} from './factory'
export { renderScript } from './render'
export { TOOL_PRIMITIVES, LINE_PAINTERS, painterRenderer, type ToolPrimitives } from './paintSection'
export type { Painter } from './paintLines'
export { BOX_TOOLS, drawingHandles, type ChartTarget, type Handle, type Renderer } from './dispatch'
export * from './geometry'
export * from './areas'
export { SHAPE_PAINTERS } from './paintSection2'
export { patchCalloutBorder, patchPositionTools, patchCycleTools } from './patches'
export { positionStats, simulatePositionTool, type PositionOutcome, type PositionStats } from './paintForecast'
export { waveLabel } from './paintPatterns'

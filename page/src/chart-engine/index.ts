// The chart engine's public surface for the trading workspace, the panels and the tool rail.

export { ChartEngine, FLASH_MS, type ChartEngineOptions, type CoordinateFacade } from './engine/ChartEngine'
export type { EngineEnv, DisplayTime, MediaQueryLike } from './engine/env'
export { pageEngineEnv, IDENTITY_DISPLAY_TIME } from './engine/env'
export * from './engine/constants'
export * from './engine/dirty'
export * from './engine/timeframes'
export * from './engine/numbers'
export * from './engine/indicatorForms'
export * from './engine/visibility'
export * from './engine/types'
export { normalizeBars } from './engine/bars'
export { barCandle, type BarCandle } from './engine/barCandle'
export { newDrawingId, toStoredDrawing } from './engine/drawings'
export { UNDO_LIMIT, EDIT_MERGE_MS } from './engine/history'
export { COORD_FIELDS, type CoordRow, type CoordRule } from './engine/coords'
export { ANGLE_SNAP_TOOLS, MAGNET_PX } from './engine/input'
export type { DrawingChangeListener } from './engine/feed'
export { ENGINE_TEXT, undoLabelText, type EngineText, type UndoTexts } from './engineText'
export {
  SENSITIVE_KEY_PATTERN,
  emptyImportReport,
  sanitizeChartState,
  sanitizeDrawing,
  sanitizeFreeValue,
  sanitizeIndicator,
  sanitizeProps,
  type ChartRail,
  type ChartState,
  type ChartStateView,
  type FreeValueRules,
  type ImportReport,
  type SavedIndicator,
} from './engine/chartState'
export { CHART_BACKGROUND_BASE, chartBackgroundCss, chartBackgroundFill } from './engine/background'
export {
  ENGINE_SCRIPTS,
  ENGINE_PATCHES,
  compileEngineScripts,
  createMemoryStorage,
  createToolNamespace,
  type ToolNamespaceOptions,
} from './scripts/host'
export type { EngineScript, EngineScriptRecord, QZNamespace, ScriptEnv } from './scripts/types'
export { CHART_TYPES, DEFAULT_CHART_TYPE, type ChartTypeRecord } from './scripts/chart-types'
export * from './feeds'
export { useChartEngines, useEngineData, useEngineKeys, useEngineSnapshot } from './hooks'
// The glass lens, which the workspace's glass surfaces share with the rail.
export { buildLiquidGlassMaps, displacementScale, imageDataUrl, lensFilter, type LiquidGlassMaps } from './scripts/glass'
// The tool rail and the trade overlays, for the workspace and the order entry.
export { mountToolRail, MARKUP_MISSING, type MountedToolRail, type RailMountOptions } from './scripts/railHost'
export { DEFAULT_FAVORITE_TOOLS, FAVORITE_TOOLS_KEY } from './scripts/railStorage'
export {
  DEFAULT_TRADE_DISPLAY,
  PENDING_KINDS,
  PENDING_KIND_LABELS,
  sanitizeTradeDisplay,
  type AlertMarker,
  type ClosedTradeMarker,
  type MarketPlan,
  type PendingKind,
  type PendingPlan,
  type TradeDisplayOptions,
  type TradeLevel,
  type TradeLineRecord,
  type TradeSide,
} from './engine/tradeModel'
export { HOLD_MS, type ContextPendingOffer, type PreviewView } from './engine/trades'
export { MAGNET_MAX_CHECKS, MAGNET_RADIUS_PX, snapStopToValidVolume, type MagnetStats, type SnapResult } from './engine/magnet'
export type { AlertDrag, ProjectedMarker } from './engine/alertMarkers'
export { GROUPS as TOOL_GROUPS, TOOLS } from './tools/catalogue'
export type { ElliottDegree } from './tools/factory'
export type { RailNames } from './scripts/railText'

// Taking a chart template from a pane's engine and putting one back, and the same for the
// properties of one drawing or one tool.
import { DEFAULT_CHART_SETTINGS, sanitizeChartSettings, type ChartEngine } from '../../chart-engine/index'
import { isRecord } from '../../frame/check'
import { getRiskSettings, saveRiskSettings } from '../../trading/risk'
import { cleanChartTemplateData, sanitizeTemplateValue, type ChartTemplateData, type StyleRecord } from './library'

type Props = Record<string, unknown>

/** Every tool id of the engine's tool groups. */
export function engineToolIds(engine: ChartEngine): string[] {
  const ids = new Set<string>()
  for (const group of engine.qz.GROUPS ?? []) for (const section of group.sections) for (const tool of section.tools) ids.add(tool.id)
  return [...ids]
}

function factoryOf(engine: ChartEngine, tool: string): Props {
  const factory = engine.qz.FACTORY
  return factory && Object.prototype.hasOwnProperty.call(factory, tool) ? { ...factory[tool] } : {}
}

/** The difference between `full` and the tool's factory defaults. */
function diffOf(engine: ChartEngine, tool: string, full: unknown): Props {
  const diff = engine.qz.diffProps
  return typeof diff === 'function' ? diff(tool, full) : {}
}

/** The pane's chart as template data, with the given risk settings. */
export function captureChartTemplate(engine: ChartEngine, risk: unknown = getRiskSettings()): ChartTemplateData {
  const snapshot = engine.getSnapshot()
  const state = engine.exportState()
  const toolDefaults: Record<string, Props> = {}
  for (const tool of engineToolIds(engine)) {
    const diff = diffOf(engine, tool, engine.toolSettings(tool))
    if (Object.keys(diff).length > 0) toolDefaults[tool] = diff
  }
  return cleanChartTemplateData({
    chartType: snapshot.chartType,
    settings: sanitizeChartSettings(DEFAULT_CHART_SETTINGS, snapshot.settings),
    showVolume: snapshot.volume,
    indicators: state.indicators,
    toolDefaults,
    drawings: state.drawings,
    risk,
  })
}

export interface ApplyReport {
  readonly skippedIndicators: readonly string[]
  readonly skippedChartType: string | null
}

/** The ids a template could not apply, or an empty list. */
export function skippedIds(report: ApplyReport): string[] {
  return [...report.skippedIndicators, ...(report.skippedChartType === null ? [] : [report.skippedChartType])]
}

/** Puts a template on the pane's engine step by step; what the engine does not know is skipped and reported. */
export function applyChartTemplate(engine: ChartEngine, data: unknown, writeRisk: (risk: unknown) => unknown = saveRiskSettings): ApplyReport {
  const tpl = cleanChartTemplateData(data)

  // The template's drawings replace those of their symbols; other symbols keep theirs.
  if (tpl.drawings && Object.keys(tpl.drawings).length > 0) {
    const state = engine.exportState()
    engine.importState({ ...state, drawings: { ...state.drawings, ...tpl.drawings } })
  }

  let skippedChartType: string | null = null
  if (engine.qz.chartType?.types.some((t) => t.id === tpl.chartType)) engine.setChartType(tpl.chartType)
  else skippedChartType = tpl.chartType

  engine.setSettings(tpl.settings)

  for (const inst of [...engine.getSnapshot().indicators]) engine.removeIndicator(inst.uid)
  const skippedIndicators: string[] = []
  for (const ind of tpl.indicators) {
    const inst = engine.addIndicator(ind.id)
    if (!inst) {
      if (!skippedIndicators.includes(ind.id)) skippedIndicators.push(ind.id)
      continue
    }
    if (Object.keys(ind.inputs).length > 0) engine.setIndicatorInputs(inst.uid, ind.inputs)
    const plots = engine.getSnapshot().indicators.find((i) => i.uid === inst.uid)?.plots ?? {}
    for (const [plot, style] of Object.entries(ind.plots)) {
      if (!Object.prototype.hasOwnProperty.call(plots, plot)) continue
      const { color, visible, ...rest } = style
      engine.setIndicatorPlot(inst.uid, plot, { color, visible })
      if (Object.keys(rest).length > 0) engine.setIndicatorStyle(inst.uid, 'plots', plot, rest)
    }
    for (const section of ['hlines', 'fills', 'objects'] as const) {
      for (const [row, style] of Object.entries<StyleRecord>(ind[section] ?? {})) engine.setIndicatorStyle(inst.uid, section, row, style)
    }
    if (!ind.visible) engine.toggleIndicator(inst.uid)
  }

  engine.setVolume(tpl.showVolume)
  if (tpl.risk) writeRisk(tpl.risk)

  const own = engine.exportState().toolDefaults
  for (const tool of engineToolIds(engine)) {
    if (Object.prototype.hasOwnProperty.call(own, tool)) engine.resetToolSettings(tool)
    const defaults = Object.prototype.hasOwnProperty.call(tpl.toolDefaults, tool) ? tpl.toolDefaults[tool] : undefined
    if (defaults) engine.setToolSettings(tool, { ...factoryOf(engine, tool), ...defaults })
  }
  return { skippedIndicators, skippedChartType }
}

// Drawing templates ---------------------------------------------------------------------------

export type DrawingTemplateTarget = { readonly kind: 'drawing'; readonly id: number; readonly type: string } | { readonly kind: 'tool'; readonly type: string }

/** The key under which a target's last applied template is remembered. */
export function targetKey(target: DrawingTemplateTarget): string {
  return target.kind === 'drawing' ? 'd:' + String(target.id) : 't:' + target.type
}

function currentProps(engine: ChartEngine, target: DrawingTemplateTarget): Props | null {
  return target.kind === 'drawing' ? (engine.drawingInfo(target.id)?.props ?? null) : engine.toolSettings(target.type)
}

/** The target's properties as template values: what differs from the factory defaults, cleaned. */
export function drawingTemplateValues(engine: ChartEngine, target: DrawingTemplateTarget): Props | null {
  const props = currentProps(engine, target)
  if (!props) return null
  const values = sanitizeTemplateValue(diffOf(engine, target.type, props))
  return isRecord(values) ? values : {}
}

/** Writes the factory defaults overlaid with the template's values to the drawing or the tool's defaults. */
export function applyDrawingTemplate(engine: ChartEngine, target: DrawingTemplateTarget, values: Readonly<Props>): boolean {
  const full = { ...factoryOf(engine, target.type), ...values }
  return target.kind === 'drawing' ? engine.setDrawingProps(target.id, full) : engine.setToolSettings(target.type, full)
}

export function resetDrawingTarget(engine: ChartEngine, target: DrawingTemplateTarget): void {
  if (target.kind === 'drawing') engine.resetDrawingProps(target.id)
  else engine.resetToolSettings(target.type)
}

/** The tool's defaults on this chart become the drawing's current values. */
export function saveDrawingAsDefault(engine: ChartEngine, drawing: { readonly id: number; readonly type: string }): boolean {
  const values = drawingTemplateValues(engine, { kind: 'drawing', ...drawing })
  if (!values) return false
  engine.resetToolSettings(drawing.type)
  return engine.setToolSettings(drawing.type, { ...factoryOf(engine, drawing.type), ...values })
}

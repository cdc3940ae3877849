// A trading tab's workspace as stored: the layout state and every pane's saved chart. Reading
// repairs what can be repaired field by field and discards a document it cannot trust as a whole.
import {
  DEFAULT_CHART_SETTINGS,
  isChartColor,
  parseTimeframe,
  sanitizeChartSettings,
  sanitizeChartState,
  type ChartState,
} from '../../chart-engine/index'
import {
  DEFAULT_TF,
  MAX_PANE_NUMBER,
  SYNC_DEFAULTS,
  isEmptyMap,
  isLayoutId,
  isPaneId,
  mergeSync,
  normalizeSizes,
  paneCount,
  paneNumber,
  reduceOverrides,
  type LayoutId,
  type SyncOverrides,
  type WorkspaceLayoutState,
  type WorkspacePane,
} from '../model'

export const WORKSPACE_KEY_PREFIX = 'kestrelvane.trading.workspace.'
const TAB_ID = /^[A-Za-z0-9_.-]{1,80}$/
const SYMBOL = /^[A-Za-z0-9][A-Za-z0-9._#+!&$@-]{0,39}$/

/** A tab id under which a workspace may be stored. */
export function isWorkspaceTabId(value: unknown): value is string {
  return typeof value === 'string' && TAB_ID.test(value)
}

export function workspaceKey(tabId: string): string {
  return WORKSPACE_KEY_PREFIX + tabId
}

export interface WorkspaceDocumentPane {
  id: string
  symbol: string | null
  tf: string
  sync?: SyncOverrides
  chart: ChartState | null
}

export interface WorkspaceDocument {
  schemaVersion: 2
  layout: LayoutId
  active: string
  maximized: string | null
  sizes: number[]
  nextId: number
  railClosed?: true
  sync?: SyncOverrides
  panes: WorkspaceDocumentPane[]
}

/** The saved charts of a workspace's panes, by pane id. */
export type PaneCharts = Readonly<Record<string, ChartState>>

export interface LoadedWorkspace {
  readonly state: WorkspaceLayoutState
  readonly charts: PaneCharts
}

/** What saving needs of a pane's chart engine. */
export interface ChartExporter {
  exportState(): ChartState
}

export type EngineOf = (paneId: string) => ChartExporter | null | undefined

/** The document of a state, keys in their written order; each pane's chart from its engine. */
export function workspaceDocument(state: WorkspaceLayoutState, engineOf: EngineOf): WorkspaceDocument {
  return {
    schemaVersion: 2,
    layout: state.layout,
    active: state.active,
    maximized: state.maximized,
    sizes: [...state.sizes],
    nextId: state.nextId,
    ...(state.railClosed === true ? { railClosed: true as const } : {}),
    ...(isEmptyMap(state.sync) ? {} : { sync: { ...state.sync } }),
    panes: state.panes.map((p) => ({
      id: p.id,
      symbol: p.symbol,
      tf: p.tf,
      ...(isEmptyMap(p.sync) ? {} : { sync: { ...p.sync } }),
      chart: engineOf(p.id)?.exportState() ?? null,
    })),
  }
}

export function workspaceText(state: WorkspaceLayoutState, engineOf: EngineOf): string {
  return JSON.stringify(workspaceDocument(state, engineOf))
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** A stored document read back, or null when it cannot be trusted as a whole. */
export function readWorkspaceDocument(value: unknown): LoadedWorkspace | null {
  if (!isObject(value)) return null
  const version = value.schemaVersion
  if (version !== 1 && version !== 2) return null
  const layout = value.layout
  if (!isLayoutId(layout) || !Array.isArray(value.panes) || value.panes.length !== paneCount(layout)) return null
  const sync = reduceOverrides(value.sync, SYNC_DEFAULTS)
  const effective = mergeSync(SYNC_DEFAULTS, sync)
  const panes: WorkspacePane[] = []
  const charts: Record<string, ChartState> = {}
  const ids = new Set<string>()
  for (const raw of value.panes as unknown[]) {
    if (!isObject(raw) || !isPaneId(raw.id) || ids.has(raw.id)) return null
    const id = raw.id
    ids.add(id)
    const symbol = typeof raw.symbol === 'string' && SYMBOL.test(raw.symbol) ? raw.symbol : null
    const tf = typeof raw.tf === 'string' && parseTimeframe(raw.tf) ? raw.tf : DEFAULT_TF
    // An older form switched a pane's move sync on with `true`.
    const own = reduceOverrides(raw.sync === true ? { move: true } : raw.sync, effective)
    panes.push(isEmptyMap(own) ? { id, symbol, tf } : { id, symbol, tf, sync: own })
    const chart = version === 2 ? sanitizeChartState(raw.chart) : legacyChart(raw.chart)
    if (chart) charts[id] = chart
  }
  const maximized = panes.length > 1 && typeof value.maximized === 'string' && ids.has(value.maximized) ? value.maximized : null
  const active = maximized ?? (typeof value.active === 'string' && ids.has(value.active) ? value.active : panes[0]!.id)
  const largest = Math.max(...panes.map((p) => paneNumber(p.id)))
  const nextId =
    typeof value.nextId === 'number' && Number.isInteger(value.nextId) && value.nextId > largest && value.nextId <= MAX_PANE_NUMBER
      ? value.nextId
      : largest + 1
  const state: WorkspaceLayoutState = {
    layout,
    panes,
    active,
    maximized,
    sizes: normalizeSizes(layout, value.sizes),
    nextId,
    ...(value.railClosed === true ? { railClosed: true as const } : {}),
    ...(isEmptyMap(sync) ? {} : { sync }),
  }
  return { state, charts }
}

/** The stored text read back, or null when it is not JSON or not a trusted document. */
export function parseWorkspaceText(text: string | null): LoadedWorkspace | null {
  if (text === null) return null
  try {
    return readWorkspaceDocument(JSON.parse(text) as unknown)
  } catch {
    return null
  }
}

// Version 1 charts -------------------------------------------------------------------------

const TYPE_ID = /^[A-Za-z][A-Za-z0-9_.-]{0,63}$/
const HEX6 = /^#[0-9a-fA-F]{6}$/
const LINE_STYLE = /^[a-z]{1,20}$/

function legacyInputs(value: unknown): Record<string, unknown> {
  const out: Record<string, unknown> = Object.create(null) as Record<string, unknown>
  if (!isObject(value)) return out
  for (const [k, v] of Object.entries(value).slice(0, 64)) {
    if (typeof v === 'boolean' || (typeof v === 'number' && Number.isFinite(v)) || (typeof v === 'string' && v.length <= 200)) out[k] = v
  }
  return out
}

function legacyPlot(value: unknown): Record<string, unknown> | null {
  if (!isObject(value)) return null
  const out: Record<string, unknown> = {}
  if (typeof value.visible === 'boolean') out.visible = value.visible
  if (typeof value.color === 'string' && HEX6.test(value.color)) out.color = value.color.toLowerCase()
  if (isChartColor(value.colorDown, true)) out.colorDown = value.colorDown
  if (typeof value.width === 'number' && Number.isFinite(value.width)) out.width = value.width
  const style = value.style
  if ((typeof style === 'string' && LINE_STYLE.test(style)) || style === 0 || style === 1 || style === 2) out.style = style
  if (Array.isArray(value.palette)) {
    const palette = value.palette.slice(0, 16).filter((c) => isChartColor(c, true))
    if (palette.length > 0) out.palette = palette
  }
  return out
}

/**
 * A version 1 chart, which had a chart template's shape, as a saved chart: its chart type,
 * settings, indicators and volume flag. Its drawings, tool defaults and risk settings are not
 * carried over.
 */
export function legacyChart(value: unknown): ChartState | null {
  if (!isObject(value)) return null
  const indicators: Record<string, unknown>[] = []
  if (Array.isArray(value.indicators)) {
    for (const raw of value.indicators.slice(0, 32)) {
      if (!isObject(raw) || typeof raw.id !== 'string' || !TYPE_ID.test(raw.id)) continue
      const plots: Record<string, unknown> = Object.create(null) as Record<string, unknown>
      if (isObject(raw.plots)) {
        for (const [k, v] of Object.entries(raw.plots).slice(0, 32)) {
          const plot = legacyPlot(v)
          if (plot) plots[k] = plot
        }
      }
      indicators.push({ id: raw.id, visible: raw.visible !== false, inputs: legacyInputs(raw.inputs), plots })
    }
  }
  if (value.showVolume === true && !indicators.some((i) => i.id === 'volume')) indicators.push({ id: 'volume', visible: true })
  return sanitizeChartState({
    version: 1,
    chartType: typeof value.chartType === 'string' && TYPE_ID.test(value.chartType) ? value.chartType : 'candles',
    settings: sanitizeChartSettings(DEFAULT_CHART_SETTINGS, value.settings),
    rail: {},
    indicators,
    toolDefaults: {},
    drawings: {},
  })
}

// The saved document of one chart pane and the checks every loaded copy passes. Everything read
// back is checked field by field; a value that fails its rule is dropped.
import { DEFAULT_CHART_SETTINGS, sanitizeChartSettings, type ChartSettings } from './constants'
import { newDrawingId } from './drawings'
import type { HideMode, PaneStyle, StoredDrawing } from './types'

export interface ChartStateView {
  minimized?: string[]
  fullscreen?: string
  infoHidden?: true
  legendCollapsed?: true
}

export interface ChartRail {
  magnet: boolean
  magnetMode: 1 | 2
  stay: boolean
  locked: boolean
  hidden: boolean
  hideMode: HideMode
}

/** An indicator as saved: its uid is kept when valid, else the restored one gets a fresh uid. */
export interface SavedIndicator {
  uid?: string
  id: string
  visible: boolean
  [setting: string]: unknown
}

export interface ChartState {
  version: 1
  view?: ChartStateView
  paneStyles?: Record<string, PaneStyle>
  chartType: string | null
  settings: ChartSettings
  rail: ChartRail
  indicators: SavedIndicator[]
  toolDefaults: Record<string, Record<string, unknown>>
  drawings: Record<string, StoredDrawing[]>
}

export interface ImportReport {
  droppedDrawings: number
  unavailableTools: string[]
  droppedIndicators: string[]
  skippedChartType: string | null
}

export function emptyImportReport(): ImportReport {
  return { droppedDrawings: 0, unavailableTools: [], droppedIndicators: [], skippedChartType: null }
}

export const TYPE_ID = /^[A-Za-z][A-Za-z0-9_.-]{0,63}$/
export const DRAWING_SYMBOL = /^[A-Za-z0-9][A-Za-z0-9._#+!&$@/-]{0,39}$/
export const UID = /^[A-Za-z0-9_-]{1,40}$/

export const MAX_SYMBOLS = 64
export const MAX_DRAWINGS = 1000
const MAX_POINTS = 5000
const MAX_T = 8.64e15
const MAX_P = 1e15
const MAX_TEXT = 500
const MAX_EXTRA = 32
const MAX_INDICATORS = 32
const MAX_TOOL_DEFAULTS = 200
const MAX_PANE_STYLES = 32
const MAX_DEPTH = 8
const MAX_LIST = 256
const MAX_KEYS = 128

/** Keys never kept in free-form values: object internals and account or order data. */
export const SENSITIVE_KEY_PATTERN =
  /^(__proto__|constructor|prototype|terminal_?path|login|server|account|account_?(id|key|number|environment|login)|password|passwd|credentials?|token|secret|session|session_?(id|key|generation|epoch)|request_?id|ticket|orders?|order_?(id|ticket|type|send|check))$/i

const HEX6 = /^#[0-9a-fA-F]{6}$/

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** A table keyed by ids from outside: no prototype, so no id can reach one. */
function table<T>(): Record<string, T> {
  return Object.create(null) as Record<string, T>
}

/** The limits of a free-form value: depth, list and object sizes, text length and the keys dropped. */
export interface FreeValueRules {
  readonly depth: number
  readonly list: number
  readonly keys: number
  readonly text: number
  readonly dropKey: RegExp
}

const PROPS_RULES: FreeValueRules = { depth: MAX_DEPTH, list: MAX_LIST, keys: MAX_KEYS, text: MAX_TEXT, dropKey: SENSITIVE_KEY_PATTERN }

/**
 * A free-form value with everything left out that is not plain data within the rules (objects
 * come back without a prototype); undefined when the value itself fails.
 */
export function sanitizeFreeValue(value: unknown, rules: FreeValueRules, depth = 0): unknown {
  if (value === null || typeof value === 'boolean') return value
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined
  if (typeof value === 'string') return value.length <= rules.text ? value : undefined
  if (depth >= rules.depth) return undefined
  if (Array.isArray(value)) {
    const out: unknown[] = []
    for (const item of value.slice(0, rules.list)) {
      const v = sanitizeFreeValue(item, rules, depth + 1)
      if (v !== undefined) out.push(v)
    }
    return out
  }
  if (!isObject(value)) return undefined
  const out = table<unknown>()
  for (const key of Object.keys(value).slice(0, rules.keys)) {
    if (key === '__proto__' || rules.dropKey.test(key)) continue
    const v = sanitizeFreeValue(value[key], rules, depth + 1)
    if (v !== undefined) out[key] = v
  }
  return out
}

/** A free-form value with everything dropped that is not plain data within the limits. */
export function sanitizeProps(value: unknown, depth = 0): unknown {
  return sanitizeFreeValue(value, PROPS_RULES, depth)
}

function propsObject(value: unknown): Record<string, unknown> {
  const v = sanitizeProps(value)
  return isObject(v) ? v : table<unknown>()
}

function drawingId(value: unknown): number {
  return typeof value === 'number' && Number.isSafeInteger(value) && value > 0 ? value : newDrawingId()
}

/** A stored drawing as loaded, or null when its type or points fail. */
export function sanitizeDrawing(value: unknown): StoredDrawing | null {
  if (!isObject(value) || typeof value.type !== 'string' || !TYPE_ID.test(value.type)) return null
  const raw = value.pts
  if (!Array.isArray(raw) || raw.length < 1 || raw.length > MAX_POINTS) return null
  const pts: { t: number; p: number }[] = []
  for (const pt of raw) {
    if (!isObject(pt)) return null
    const { t, p } = pt
    if (typeof t !== 'number' || typeof p !== 'number' || !Number.isFinite(t) || !Number.isFinite(p)) return null
    if (Math.abs(t) > MAX_T || Math.abs(p) > MAX_P) return null
    pts.push({ t, p })
  }
  const out: StoredDrawing = { id: drawingId(value.id), type: value.type, pts }
  if (isObject(value.props)) {
    const props = propsObject(value.props)
    if (Object.keys(props).length > 0) out.props = props
  }
  if (typeof value.text === 'string' && value.text !== '') out.text = value.text.slice(0, MAX_TEXT)
  if (value.locked === true) out.locked = true
  if (value.hidden === true) out.hidden = true
  const extra = value.extra
  if ((typeof extra === 'string' && extra.length <= MAX_EXTRA) || (typeof extra === 'number' && Number.isFinite(extra))) out.extra = extra
  if (typeof value.pane === 'string' && UID.test(value.pane)) out.pane = value.pane
  return out
}

const INDICATOR_OBJECT_KEYS = ['inputs', 'plots', 'hlines', 'fills', 'objects', 'visibility'] as const
const INDICATOR_VALUE_KEYS = ['precision', 'labels', 'statusValues', 'statusInputs'] as const

/** An indicator record as loaded, or null without a valid id. */
export function sanitizeIndicator(value: unknown): SavedIndicator | null {
  if (!isObject(value) || typeof value.id !== 'string' || !TYPE_ID.test(value.id)) return null
  const out: SavedIndicator =
    typeof value.uid === 'string' && UID.test(value.uid)
      ? { uid: value.uid, id: value.id, visible: value.visible !== false }
      : { id: value.id, visible: value.visible !== false }
  for (const key of INDICATOR_OBJECT_KEYS) {
    if (!Object.prototype.hasOwnProperty.call(value, key)) continue
    const v = sanitizeProps(value[key])
    if (isObject(v)) out[key] = v
  }
  for (const key of INDICATOR_VALUE_KEYS) {
    if (!Object.prototype.hasOwnProperty.call(value, key)) continue
    const v = sanitizeProps(value[key])
    if (v !== undefined) out[key] = v
  }
  const ratio = value.paneRatio
  if (typeof ratio === 'number' && ratio > 0 && ratio <= 1) out.paneRatio = ratio
  return out
}

function sanitizePaneStyle(value: unknown): PaneStyle | null {
  if (!isObject(value)) return null
  const out: PaneStyle = {}
  for (const k of ['line', 'bgColor', 'bgColor2'] as const) {
    const v = value[k]
    if (typeof v === 'string' && HEX6.test(v)) out[k] = v.toLowerCase()
  }
  if (value.bgMode === 'gradient' || value.bgMode === 'solid') out.bgMode = value.bgMode
  return Object.keys(out).length > 0 ? out : null
}

function sanitizeView(value: unknown): ChartStateView | undefined {
  if (!isObject(value)) return undefined
  const out: ChartStateView = {}
  if (Array.isArray(value.minimized)) {
    const seen = new Set<string>()
    for (const uid of value.minimized) {
      if (seen.size >= MAX_PANE_STYLES) break
      if (typeof uid === 'string' && UID.test(uid)) seen.add(uid)
    }
    if (seen.size > 0) out.minimized = [...seen]
  }
  if (typeof value.fullscreen === 'string' && UID.test(value.fullscreen)) out.fullscreen = value.fullscreen
  if (value.infoHidden === true) out.infoHidden = true
  if (value.legendCollapsed === true) out.legendCollapsed = true
  return Object.keys(out).length > 0 ? out : undefined
}

export function sanitizeRail(value: unknown): ChartRail {
  const r = isObject(value) ? value : {}
  const hideMode = r.hideMode === 'indicators' || r.hideMode === 'all' ? r.hideMode : 'drawings'
  return {
    magnet: r.magnet === true,
    magnetMode: r.magnetMode === 2 ? 2 : 1,
    stay: r.stay === true,
    locked: r.locked === true,
    hidden: r.hidden === true,
    hideMode,
  }
}

/** Drawings per symbol within the limits; what is dropped is counted into the report. */
function sanitizeDrawingTable(value: unknown, report: ImportReport): Record<string, StoredDrawing[]> {
  const out = table<StoredDrawing[]>()
  if (!isObject(value)) return out
  let kept = 0
  for (const [symbol, list] of Object.entries(value)) {
    if (kept >= MAX_SYMBOLS || !DRAWING_SYMBOL.test(symbol) || !Array.isArray(list)) {
      report.droppedDrawings += Array.isArray(list) ? list.length : 1
      continue
    }
    const ids = new Set<number>()
    const drawings: StoredDrawing[] = []
    list.forEach((item) => {
      const d = drawings.length < MAX_DRAWINGS ? sanitizeDrawing(item) : null
      if (!d) {
        report.droppedDrawings += 1
        return
      }
      while (ids.has(d.id)) d.id = newDrawingId()
      ids.add(d.id)
      drawings.push(d)
    })
    if (drawings.length > 0) {
      out[symbol] = drawings
      kept += 1
    }
  }
  return out
}

/** The checked copy of a saved chart document, or null unless it is a version 1 document. */
export function sanitizeChartState(value: unknown, report: ImportReport = emptyImportReport()): ChartState | null {
  if (!isObject(value) || value.version !== 1) return null
  const indicators: SavedIndicator[] = []
  if (Array.isArray(value.indicators)) {
    for (const item of value.indicators.slice(0, MAX_INDICATORS)) {
      const ind = sanitizeIndicator(item)
      if (ind) indicators.push(ind)
    }
  }
  const toolDefaults = table<Record<string, unknown>>()
  if (isObject(value.toolDefaults)) {
    for (const [key, props] of Object.entries(value.toolDefaults).slice(0, MAX_TOOL_DEFAULTS)) {
      if (!TYPE_ID.test(key) || !isObject(props)) continue
      const clean = propsObject(props)
      if (Object.keys(clean).length > 0) toolDefaults[key] = clean
    }
  }
  const out: ChartState = {
    version: 1,
    chartType: typeof value.chartType === 'string' && TYPE_ID.test(value.chartType) ? value.chartType : null,
    settings: sanitizeChartSettings(DEFAULT_CHART_SETTINGS, value.settings),
    rail: sanitizeRail(value.rail),
    indicators,
    toolDefaults,
    drawings: sanitizeDrawingTable(value.drawings, report),
  }
  const view = sanitizeView(value.view)
  const paneStyles = table<PaneStyle>()
  if (isObject(value.paneStyles)) {
    for (const [uid, style] of Object.entries(value.paneStyles).slice(0, MAX_PANE_STYLES)) {
      const clean = UID.test(uid) ? sanitizePaneStyle(style) : null
      if (clean) paneStyles[uid] = clean
    }
  }
  // The written key order: version, view, paneStyles, then the rest.
  return {
    version: 1,
    ...(view ? { view } : {}),
    ...(Object.keys(paneStyles).length > 0 ? { paneStyles } : {}),
    chartType: out.chartType,
    settings: out.settings,
    rail: out.rail,
    indicators: out.indicators,
    toolDefaults: out.toolDefaults,
    drawings: out.drawings,
  }
}

/** Whether every point of a stored drawing has a finite time and price. */
export function hasFinitePoints(d: StoredDrawing): boolean {
  return d.pts.every((pt) => Number.isFinite(pt.t) && Number.isFinite(pt.p))
}

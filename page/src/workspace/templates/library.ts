// The chart and drawing template library: its stored form and the checks every entry passes on
// the way in and out, the list operations and one store per window.
import { useSyncExternalStore } from 'react'
import { DEFAULT_CHART_SETTINGS, isChartColor, sanitizeChartSettings, sanitizeChartState, sanitizeFreeValue, type ChartSettings, type FreeValueRules, type StoredDrawing } from '../../chart-engine/index'
import { isRecord } from '../../frame/check'
import { onStorageChange, readAfterChange, pageStorage, readStored, writeText, type PageStorage } from '../../frame/storage'
import { createStore } from '../../frame/store'
import { sanitizeRiskSettings, type RiskSettings } from '../../trading/risk'
import { readNamedEntries, renameNamed, sameTemplateName, templateName, type Named } from './namedList'

export const TEMPLATES_KEY = 'kestrelvane.trading.templates'
export const MAX_CHART_TEMPLATES = 50
export const MAX_TOOL_TEMPLATES = 50
/** Reading looks at this many tool keys of the drawing templates. */
export const MAX_DRAWING_TOOLS = 160

const ID = /^[A-Za-z][A-Za-z0-9_.-]{0,63}$/
const HEX6 = /^#[0-9a-fA-F]{6}$/
const STYLE_WORD = /^[a-z]{1,20}$/
const MAX_DEPTH = 6
const MAX_LIST = 64
const MAX_ENTRIES = 128
const MAX_TEXT = 200
const MAX_INDICATORS = 32
const MAX_TOOL_DEFAULTS = 160
const MAX_INPUTS = 64
const MAX_PLOTS = 32
const MAX_STYLE_ENTRIES = 64
const MAX_PALETTE = 16

/** Keys that never enter a template: account and order data. */
export const TEMPLATE_DROPPED_KEY =
  /^(terminal_?path|login|server|account|account_?id|account_?environment|environment|password|passwd|credentials?|token|secret|request_?id|order[a-z_]*|volume|lots?|sl|tp|stop_?loss|take_?profit|ticket|magic)$/i

/** A table keyed by names from outside: no prototype, so no key reaches one. */
function table<T>(): Record<string, T> {
  return Object.create(null) as Record<string, T>
}

const TEMPLATE_RULES: FreeValueRules = { depth: MAX_DEPTH, list: MAX_LIST, keys: MAX_ENTRIES, text: MAX_TEXT, dropKey: TEMPLATE_DROPPED_KEY }

/**
 * A free-form template value with everything left out that is not plain data within the limits;
 * undefined when the value itself fails.
 */
export function sanitizeTemplateValue(value: unknown, depth = 0): unknown {
  return sanitizeFreeValue(value, TEMPLATE_RULES, depth)
}

/** A cleaned property object, or null when nothing is left. */
export function templateProps(value: unknown): Record<string, unknown> | null {
  const v = sanitizeTemplateValue(value)
  return isRecord(v) && Object.keys(v).length > 0 ? v : null
}

// Chart template data -----------------------------------------------------------------------

export interface StyleRecord {
  visible?: boolean
  color?: string
  colorDown?: string
  bg?: string
  width?: number
  style?: string | number
  value?: number
  palette?: string[]
}

export interface IndicatorTemplate {
  id: string
  visible: boolean
  inputs: Record<string, boolean | number | string>
  plots: Record<string, StyleRecord>
  hlines?: Record<string, StyleRecord>
  fills?: Record<string, StyleRecord>
  objects?: Record<string, StyleRecord>
}

export interface ChartTemplateData {
  chartType: string
  settings: ChartSettings
  showVolume: boolean
  indicators: IndicatorTemplate[]
  toolDefaults: Record<string, Record<string, unknown>>
  drawings?: Record<string, StoredDrawing[]>
  risk?: RiskSettings
}

const isColor = (v: unknown): v is string => typeof v === 'string' && isChartColor(v, true)
const isFinite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v)

export function cleanStyleRecord(value: unknown): StyleRecord {
  const r = isRecord(value) ? value : {}
  const out: StyleRecord = {}
  if (typeof r.visible === 'boolean') out.visible = r.visible
  for (const key of ['color', 'colorDown', 'bg'] as const) {
    const v = r[key]
    if (isColor(v)) out[key] = v
  }
  if (isFinite(r.width)) out.width = r.width
  if ((typeof r.style === 'string' && STYLE_WORD.test(r.style)) || r.style === 0 || r.style === 1 || r.style === 2) out.style = r.style
  if (isFinite(r.value)) out.value = r.value
  if (Array.isArray(r.palette)) {
    const palette = r.palette.filter(isColor).slice(0, MAX_PALETTE)
    if (palette.length > 0) out.palette = palette
  }
  return out
}

/** A plot's style: no background or value, its colours only as lower-case #rrggbb, shown unless stored hidden. */
function cleanPlotStyle(value: unknown): StyleRecord {
  const { bg: _bg, value: _value, ...rest } = cleanStyleRecord(value)
  const r = isRecord(value) ? value : {}
  const out: StyleRecord = { ...rest, visible: r.visible !== false }
  for (const key of ['color', 'colorDown'] as const) {
    const v = out[key]
    if (v === undefined) continue
    if (HEX6.test(v)) out[key] = v.toLowerCase()
    else delete out[key]
  }
  return out
}

function styleTable(value: unknown, limit: number, clean: (v: unknown) => StyleRecord): Record<string, StyleRecord> {
  const out = table<StyleRecord>()
  if (!isRecord(value)) return out
  for (const [key, entry] of Object.entries(value).slice(0, limit)) {
    if (ID.test(key) && isRecord(entry)) out[key] = clean(entry)
  }
  return out
}

export function cleanIndicatorTemplate(value: unknown): IndicatorTemplate | null {
  if (!isRecord(value) || typeof value.id !== 'string' || !ID.test(value.id)) return null
  const inputs = table<boolean | number | string>()
  if (isRecord(value.inputs)) {
    for (const [key, v] of Object.entries(value.inputs).slice(0, MAX_INPUTS)) {
      if (key === '__proto__') continue
      if (typeof v === 'boolean' || isFinite(v) || (typeof v === 'string' && v.length <= MAX_TEXT)) inputs[key] = v
    }
  }
  const out: IndicatorTemplate = { id: value.id, visible: value.visible !== false, inputs, plots: styleTable(value.plots, MAX_PLOTS, cleanPlotStyle) }
  for (const key of ['hlines', 'fills', 'objects'] as const) {
    const entries = styleTable(value[key], MAX_STYLE_ENTRIES, cleanStyleRecord)
    if (Object.keys(entries).length > 0) out[key] = entries
  }
  return out
}

/** Drawings per symbol as the chart-state importer accepts them; an empty table when it refuses them. */
export function cleanTemplateDrawings(value: unknown): Record<string, StoredDrawing[]> {
  return sanitizeChartState({ version: 1, drawings: value })?.drawings ?? table<StoredDrawing[]>()
}

/** Template data read field by field; anything unreadable gives the defaults. */
export function cleanChartTemplateData(value: unknown): ChartTemplateData {
  const v = isRecord(value) ? value : {}
  const indicators: IndicatorTemplate[] = []
  if (Array.isArray(v.indicators)) {
    for (const item of v.indicators) {
      if (indicators.length >= MAX_INDICATORS) break
      const ind = cleanIndicatorTemplate(item)
      if (ind) indicators.push(ind)
    }
  }
  const toolDefaults = table<Record<string, unknown>>()
  if (isRecord(v.toolDefaults)) {
    for (const [key, props] of Object.entries(v.toolDefaults)) {
      if (Object.keys(toolDefaults).length >= MAX_TOOL_DEFAULTS) break
      const clean = ID.test(key) ? templateProps(props) : null
      if (clean) toolDefaults[key] = clean
    }
  }
  const out: ChartTemplateData = {
    chartType: typeof v.chartType === 'string' && ID.test(v.chartType) ? v.chartType : 'candles',
    settings: sanitizeChartSettings(DEFAULT_CHART_SETTINGS, v.settings),
    showVolume: v.showVolume === true,
    indicators,
    toolDefaults,
  }
  if (v.drawings !== undefined) out.drawings = cleanTemplateDrawings(v.drawings)
  if (v.risk !== undefined) out.risk = sanitizeRiskSettings(v.risk)
  return out
}

// The library --------------------------------------------------------------------------------

export interface ChartTemplate extends Named {
  readonly data: ChartTemplateData
}

export interface DrawingTemplate extends Named {
  readonly props: Readonly<Record<string, unknown>>
}

export interface TemplateLibrary {
  readonly chart: readonly ChartTemplate[]
  /** Tool id to its templates; a tool without templates has no key. */
  readonly drawing: Readonly<Record<string, readonly DrawingTemplate[]>>
}

export const EMPTY_LIBRARY: TemplateLibrary = Object.freeze({ chart: Object.freeze([]), drawing: Object.freeze(table<readonly DrawingTemplate[]>()) })

/** The stored library read back: unreadable text is an empty library, bad entries are dropped one by one. */
export function readTemplateLibrary(text: string | null): TemplateLibrary {
  if (text === null) return EMPTY_LIBRARY
  let doc: unknown
  try {
    doc = JSON.parse(text)
  } catch {
    return EMPTY_LIBRARY
  }
  if (!isRecord(doc)) return EMPTY_LIBRARY
  const chart = readNamedEntries<ChartTemplate>(doc.chart, MAX_CHART_TEMPLATES, (name, e) => (isRecord(e.data) ? { name, data: cleanChartTemplateData(e.data) } : null))
  const drawing = table<readonly DrawingTemplate[]>()
  if (isRecord(doc.drawing)) {
    for (const tool of Object.keys(doc.drawing).slice(0, MAX_DRAWING_TOOLS)) {
      if (!ID.test(tool)) continue
      const list = readNamedEntries<DrawingTemplate>(doc.drawing[tool], MAX_TOOL_TEMPLATES, (name, e) => {
        const props = sanitizeTemplateValue(e.props)
        return isRecord(props) ? { name, props } : null
      })
      if (list.length > 0) drawing[tool] = list
    }
  }
  return { chart, drawing }
}

export function libraryText(library: TemplateLibrary): string {
  return JSON.stringify({ schemaVersion: 1, chart: library.chart, drawing: library.drawing })
}

// Operations: pure, returning the library unchanged when they cannot act ------------------------

/** Replaces the entry of the same name in any case in its place under the new spelling, or appends below the limit. */
function saveNamed<T extends Named>(list: readonly T[], item: T, limit: number): readonly T[] {
  const at = list.findIndex((t) => sameTemplateName(t.name, item.name))
  if (at >= 0) return list.map((t, k) => (k === at ? item : t))
  return list.length < limit ? [...list, item] : list
}

export function saveChartTemplate(library: TemplateLibrary, name: string, data: unknown): TemplateLibrary {
  const clean = templateName(name)
  if (clean === null) return library
  const chart = saveNamed(library.chart, { name: clean, data: cleanChartTemplateData(data) }, MAX_CHART_TEMPLATES)
  return chart === library.chart ? library : { ...library, chart }
}

export type LibraryRename = { readonly ok: true; readonly library: TemplateLibrary; readonly name: string } | { readonly ok: false; readonly error: 'invalid' | 'missing' | 'exists' }

function renameIn<T extends Named>(list: readonly T[], from: string, to: string, put: (list: readonly T[]) => TemplateLibrary): LibraryRename {
  const r = renameNamed(list, from, to)
  if (!r.ok) return { ok: false, error: r.error === 'empty' ? 'invalid' : r.error }
  return { ok: true, name: r.name, library: put(r.list) }
}

export function renameChartTemplate(library: TemplateLibrary, from: string, to: string): LibraryRename {
  return renameIn(library.chart, from, to, (chart) => ({ ...library, chart }))
}

export function removeChartTemplate(library: TemplateLibrary, name: string): TemplateLibrary {
  return library.chart.some((t) => t.name === name) ? { ...library, chart: library.chart.filter((t) => t.name !== name) } : library
}

function withTool(library: TemplateLibrary, tool: string, list: readonly DrawingTemplate[]): TemplateLibrary {
  // A tool's key keeps its place; a new one goes last; an empty list takes the key away.
  const drawing = table<readonly DrawingTemplate[]>()
  let placed = false
  for (const [key, value] of Object.entries(library.drawing)) {
    if (key !== tool) drawing[key] = value
    else {
      placed = true
      if (list.length > 0) drawing[key] = list
    }
  }
  if (!placed && list.length > 0) drawing[tool] = list
  return { ...library, drawing }
}

export function saveDrawingTemplate(library: TemplateLibrary, tool: string, name: string, props: unknown): TemplateLibrary {
  const clean = templateName(name)
  const values = sanitizeTemplateValue(props)
  if (clean === null || !ID.test(tool) || !isRecord(values)) return library
  const current = Object.prototype.hasOwnProperty.call(library.drawing, tool) ? library.drawing[tool]! : null
  // A tool beyond the keys that are read back would be lost on the next read.
  if (current === null && Object.keys(library.drawing).length >= MAX_DRAWING_TOOLS) return library
  const list = saveNamed(current ?? [], { name: clean, props: values }, MAX_TOOL_TEMPLATES)
  return list === current ? library : withTool(library, tool, list)
}

export function drawingTemplatesOf(library: TemplateLibrary, tool: string): readonly DrawingTemplate[] {
  return Object.prototype.hasOwnProperty.call(library.drawing, tool) ? library.drawing[tool]! : []
}

export function renameDrawingTemplate(library: TemplateLibrary, tool: string, from: string, to: string): LibraryRename {
  return renameIn(drawingTemplatesOf(library, tool), from, to, (list) => withTool(library, tool, list))
}

export function removeDrawingTemplate(library: TemplateLibrary, tool: string, name: string): TemplateLibrary {
  const list = drawingTemplatesOf(library, tool)
  return list.some((t) => t.name === name) ? withTool(library, tool, list.filter((t) => t.name !== name)) : library
}

// The store ------------------------------------------------------------------------------------

export interface TemplateLibraryStore {
  get(): TemplateLibrary
  subscribe(listener: () => void): () => void
  /**
   * Applies `change` to the library as stored now (another window's writes included) and
   * writes the result when it differs. True when stored or nothing changed; false when the
   * storage refused it, the library in memory holding the change all the same.
   */
  update(change: (library: TemplateLibrary) => TemplateLibrary): boolean
}

export function createTemplateLibraryStore(storage: PageStorage | null, follow = true): TemplateLibraryStore {
  // The stored text this window last read or wrote: while the storage still holds it, the
  // library in memory (which may hold a change the storage refused) is the current one.
  let known: string | null = null
  const first = readStored(storage, TEMPLATES_KEY)
  if (first.ok) known = first.text
  const store = createStore<TemplateLibrary>(() => readTemplateLibrary(first.ok ? first.text : null))
  if (follow) {
    onStorageChange((change) => {
      if (change.key !== TEMPLATES_KEY && change.key !== null) return
      // Storage itself, not the event's value: an older write can be heard after a later one.
      const now = readAfterChange(storage, change, TEMPLATES_KEY)
      if (!now.ok || (change.key !== null && now.text === known)) return
      known = now.text
      store.set(readTemplateLibrary(known))
    })
  }
  return {
    get: store.get,
    subscribe: store.subscribe,
    update(change) {
      const now = readStored(storage, TEMPLATES_KEY)
      if (now.ok && now.text !== known) {
        known = now.text
        store.set(readTemplateLibrary(now.text))
      }
      const current = store.get()
      const next = change(current)
      if (next === current) return true
      store.set(next)
      const text = libraryText(next)
      if (now.ok && text === now.text) return true
      if (!writeText(storage, TEMPLATES_KEY, text)) return false
      known = text
      return true
    },
  }
}

let pageStore: TemplateLibraryStore | null = null

export function templateLibraryStore(): TemplateLibraryStore {
  pageStore ??= createTemplateLibraryStore(pageStorage())
  return pageStore
}

export function useTemplateLibrary(store: TemplateLibraryStore = templateLibraryStore()): TemplateLibrary {
  return useSyncExternalStore(store.subscribe, store.get, store.get)
}

/** What became of a save: kept and stored, refused for the list's limit, or kept in memory only. */
export type SaveOutcome = 'saved' | 'full' | 'refused'

export function saveInto(store: TemplateLibraryStore, change: (library: TemplateLibrary) => TemplateLibrary): SaveOutcome {
  let kept = true
  const stored = store.update((library) => {
    const next = change(library)
    kept = next !== library
    return next
  })
  return !kept ? 'full' : stored ? 'saved' : 'refused'
}

// What an indicator is: definitions registered by the definition scripts, the settings of an
// instance on a chart (factory, merge, restore), and the cached calculation with its gates.

import type { EngineScriptRecord, QZNamespace, ScriptStorage } from '../scripts/types'
import type { TALibrary } from './ta'
import type {
  BarData,
  FillDef,
  IndicatorBar,
  IndicatorDefinition,
  IndicatorDefinitionInput,
  IndicatorGroup,
  IndicatorInstance,
  IndicatorParams,
  IndicatorResult,
  IndicatorSettings,
  InputDef,
  InputType,
  InputValue,
  LevelDef,
  ObjectStyleDef,
  PlotDef,
  PlotStyle,
  ShapeKind,
  SourceName,
  ViewRange,
  Visibility,
} from './types'

export type Definition = IndicatorDefinition<TALibrary>
export type DefinitionInput = IndicatorDefinitionInput<TALibrary>

export const INDICATOR_GROUPS: readonly IndicatorGroup[] = Object.freeze([
  'Trend',
  'Oscillators',
  'Volatility',
  'Volume',
  'Levels',
  'Patterns',
  'Other',
])

export const SOURCES: readonly SourceName[] = Object.freeze([
  'open',
  'high',
  'low',
  'close',
  'hl2',
  'hlc3',
  'ohlc4',
  'hlcc4',
])

export const VOLUME_UNAVAILABLE = 'Tick volume unavailable'

/** Storage key of the user's own defaults per definition id. */
export const INDICATOR_DEFAULTS_KEY = 'qzReplica.indicatorDefaults'

/** Results kept before the whole cache is dropped. */
const RESULT_CACHE_LIMIT = 300

type Extra<T> = Partial<Omit<T, 'id' | 'title' | 'type'>>

export const IN = Object.freeze({
  int: (id: string, title: string, def: number, extra?: Extra<InputDef>): InputDef => ({
    id,
    title,
    type: 'int',
    def,
    min: 1,
    max: 5000,
    step: 1,
    ...extra,
  }),
  float: (id: string, title: string, def: number, extra?: Extra<InputDef>): InputDef => ({
    id,
    title,
    type: 'float',
    def,
    step: 0.1,
    ...extra,
  }),
  src: (id = 'src', title = 'Source', def: SourceName = 'close', extra?: Extra<InputDef>): InputDef => ({
    id,
    title,
    type: 'source',
    def,
    ...extra,
  }),
  bool: (id: string, title: string, def: boolean, extra?: Extra<InputDef>): InputDef => ({
    id,
    title,
    type: 'bool',
    def,
    ...extra,
  }),
  sel: (
    id: string,
    title: string,
    def: InputValue,
    options: readonly InputValue[],
    extra?: Extra<InputDef>,
  ): InputDef => ({ id, title, type: 'select', def, options: [...options], ...extra }),
  text: (id: string, title: string, def: string, extra?: Extra<InputDef>): InputDef => ({
    id,
    title,
    type: 'text',
    def,
    maxLength: 64,
    ...extra,
  }),
  time: (id: string, title: string, def: string, extra?: Extra<InputDef>): InputDef => ({
    id,
    title,
    type: 'time',
    def,
    ...extra,
  }),
  color: (id: string, title: string, def: string, extra?: Extra<InputDef>): InputDef => ({
    id,
    title,
    type: 'color',
    def,
    ...extra,
  }),
})

type PlotExtra = Partial<Omit<PlotDef, 'id' | 'title' | 'color' | 'style'>>

function plotOf(style: PlotStyle) {
  return (id: string, title: string, color: string, extra?: PlotExtra): PlotDef => ({
    id,
    title,
    color,
    style,
    width: 1,
    ...extra,
  })
}

export const PL = Object.freeze({
  line: plotOf('line'),
  linebr: plotOf('linebr'),
  step: plotOf('step'),
  area: plotOf('area'),
  hist: plotOf('histogram'),
  cols: plotOf('columns'),
  circles: plotOf('circles'),
  cross: plotOf('cross'),
  bar: plotOf('barcolor'),
  shape: (
    id: string,
    title: string,
    color: string,
    shape: ShapeKind,
    location: string,
    extra?: PlotExtra,
  ): PlotDef => ({ id, title, color, style: 'shape', width: 1, shape, location, ...extra }),
})

export function HL(
  id: string,
  title: string,
  value: number,
  color = '#787B86',
  extra?: Partial<Omit<LevelDef, 'id' | 'title' | 'value'>>,
): LevelDef {
  return { id, title, value, color, style: 2, width: 1, ...extra }
}

export function FL(
  id: string,
  title: string,
  a: string,
  b: string,
  color: string,
  extra?: Partial<Omit<FillDef, 'id' | 'title' | 'a' | 'b' | 'color'>>,
): FillDef {
  return { id, title, a, b, color, ...extra }
}

export function OB(
  id: string,
  title: string,
  color: string,
  extra?: Partial<Omit<ObjectStyleDef, 'id' | 'title' | 'color'>>,
): ObjectStyleDef {
  return { id, title, color, width: 1, ...extra }
}

/** Visibility rows with their ranges; "all intervals" has every row on over its whole range. */
const VISIBILITY_RANGES: readonly (readonly [string, number, number] | readonly [string])[] = [
  ['ticks'],
  ['seconds', 1, 59],
  ['minutes', 1, 59],
  ['hours', 1, 24],
  ['days', 1, 366],
  ['weeks', 1, 52],
  ['months', 1, 12],
  ['ranges'],
]

export function allIntervals(): Visibility {
  const v: Visibility = {}
  for (const [key, from, to] of VISIBILITY_RANGES) {
    v[key] = from === undefined ? { on: true } : { on: true, from, to }
  }
  return v
}

const hasOwn = (o: object, k: string): boolean => Object.prototype.hasOwnProperty.call(o, k)

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v)
}

/** Deep copy of JSON-like data; keys are defined, never assigned, so "__proto__" stays data. */
export function deepCopy<T>(v: T): T {
  if (Array.isArray(v)) return v.map(deepCopy) as T
  if (isRecord(v)) {
    return Object.fromEntries(Object.entries(v).map(([k, e]) => [k, deepCopy(e)])) as T
  }
  return v
}

function errorText(e: unknown): string {
  if (e instanceof Error) return e.message || String(e)
  return String(e)
}

/** Input values in the legend: numbers with at most four decimals, the rest as text. */
function legendValue(v: unknown): string {
  if (typeof v === 'number' && Number.isFinite(v)) return String(Number(v.toFixed(4)))
  return String(v)
}

/**
 * The bar data of one bars array. A class, so that every instance has one shape and the loops of
 * the calculations read its fields at the speed of a plain property; the derived sources are
 * built when a calculation first reads them.
 */
class Bars {
  readonly n: number
  readonly o: Float64Array
  readonly h: Float64Array
  readonly l: Float64Array
  readonly c: Float64Array
  readonly v: Float64Array
  readonly t: Float64Array
  readonly hasVolume: boolean
  readonly open: Float64Array
  readonly high: Float64Array
  readonly low: Float64Array
  readonly close: Float64Array
  readonly volume: Float64Array
  private derived: (Float64Array | null)[] = [null, null, null, null]

  constructor(readonly bars: readonly IndicatorBar[]) {
    const n = bars.length
    const o = new Float64Array(n)
    const h = new Float64Array(n)
    const l = new Float64Array(n)
    const c = new Float64Array(n)
    const v = new Float64Array(n)
    const t = new Float64Array(n)
    let hasVolume = true
    for (let i = 0; i < n; i++) {
      const b = bars[i]!
      const bv = typeof b.v === 'number' ? b.v : NaN
      o[i] = b.o
      h[i] = b.h
      l[i] = b.l
      c[i] = b.c
      v[i] = bv
      t[i] = b.t
      if (bv - bv !== 0) hasVolume = false
    }
    this.n = n
    this.o = this.open = o
    this.h = this.high = h
    this.l = this.low = l
    this.c = this.close = c
    this.v = this.volume = v
    this.t = t
    this.hasVolume = hasVolume
  }

  get hl2(): Float64Array {
    let out = this.derived[0]
    if (!out) {
      const { n, h, l } = this
      out = this.derived[0] = new Float64Array(n)
      for (let i = 0; i < n; i++) out[i] = (h[i]! + l[i]!) / 2
    }
    return out
  }

  get hlc3(): Float64Array {
    let out = this.derived[1]
    if (!out) {
      const { n, h, l, c } = this
      out = this.derived[1] = new Float64Array(n)
      for (let i = 0; i < n; i++) out[i] = (h[i]! + l[i]! + c[i]!) / 3
    }
    return out
  }

  get ohlc4(): Float64Array {
    let out = this.derived[2]
    if (!out) {
      const { n, o, h, l, c } = this
      out = this.derived[2] = new Float64Array(n)
      for (let i = 0; i < n; i++) out[i] = (o[i]! + h[i]! + l[i]! + c[i]!) / 4
    }
    return out
  }

  get hlcc4(): Float64Array {
    let out = this.derived[3]
    if (!out) {
      const { n, h, l, c } = this
      out = this.derived[3] = new Float64Array(n)
      for (let i = 0; i < n; i++) out[i] = (h[i]! + l[i]! + 2 * c[i]!) / 4
    }
    return out
  }
}

function buildBarData(bars: readonly IndicatorBar[]): BarData {
  return new Bars(bars)
}

/**
 * Data signature: the bar count and the last close, and the rest of the last bar as well, so a
 * forming bar whose high, low or volume changed at an unchanged close is not served from cache.
 */
function signature(bars: readonly IndicatorBar[]): string {
  const n = bars.length
  if (n === 0) return '0:0'
  const b = bars[n - 1]!
  return `${n}:${b.c}:${b.t}:${b.o}:${b.h}:${b.l}:${b.v}`
}

const SOURCE_SERIES: ReadonlyMap<string, keyof BarData> = new Map<string, keyof BarData>([
  ['open', 'open'],
  ['high', 'high'],
  ['low', 'low'],
  ['close', 'close'],
  ['hl2', 'hl2'],
  ['hlc3', 'hlc3'],
  ['ohlc4', 'ohlc4'],
  ['hlcc4', 'hlcc4'],
  ['volume', 'volume'],
])

export interface Registry {
  readonly INDICATORS: readonly Definition[]
  defineIndicator(def: DefinitionInput): Definition
  indicatorById(id: unknown): Definition | null
  indicatorDefault(def: Definition): IndicatorInstance
  indicatorSettings(inst: IndicatorInstance): IndicatorSettings
  mergeIndicatorSettings(def: Definition, settings: unknown): IndicatorSettings
  indicatorRestore(list: unknown): IndicatorInstance[]
  calcIndicator(
    inst: IndicatorInstance,
    bars: readonly IndicatorBar[],
    view?: Partial<ViewRange> | null,
  ): IndicatorResult | null
  indicatorTitle(inst: IndicatorInstance, withInputs?: boolean, inputText?: InputTextOf): string
}

/** The text a title shows for an input's text value (a source's name in the page's language). */
export type InputTextOf = (type: InputType, value: string) => string

/**
 * One registry per namespace. `visibility` gives the "all intervals" record of a new instance;
 * `now` and `random` are the uid's clock and noise.
 */
export function createRegistry(options: {
  ta: TALibrary
  storage: ScriptStorage
  visibility?: () => Visibility
  now?: () => number
  random?: () => number
  log?: (...args: unknown[]) => void
}): Registry {
  const { ta, storage } = options
  const visibility = options.visibility ?? allIntervals
  const now = options.now ?? Date.now
  const random = options.random ?? Math.random
  const log = options.log ?? ((...args: unknown[]) => console.error(...args))

  const list: Definition[] = []
  const byId = new Map<string, Definition>()
  let lastUid = 0

  let barsCache: { bars: readonly IndicatorBar[]; sig: string; x: BarData } | null = null
  // Results of the current data only: a change of the bars array or of its signature drops them.
  const results = new Map<string, IndicatorResult>()
  let resultBars: readonly IndicatorBar[] | null = null
  let resultSig = ''

  function newUid(): string {
    const next = Math.max(now() * 1000 + Math.floor(random() * 1000), lastUid + 1)
    lastUid = next
    return 'ind' + next.toString(36)
  }

  function defineIndicator(d: DefinitionInput): Definition {
    const id = d.id
    if (byId.has(id)) throw new Error('Duplicate indicator id: ' + id)
    if (typeof d.calc !== 'function') throw new Error('Indicator ' + id + ' has no calc()')
    const def: Definition = Object.freeze({
      ...d,
      id,
      name: d.name,
      short: d.short ?? d.name,
      group: d.group ?? 'Oscillators',
      source: d.source ?? 'builtin',
      pane: d.pane ?? false,
      keywords: d.keywords ?? '',
      inputs: Object.freeze([...(d.inputs ?? [])]),
      plots: Object.freeze([...(d.plots ?? [])]),
      hlines: Object.freeze([...(d.hlines ?? [])]),
      fills: Object.freeze([...(d.fills ?? [])]),
      objects: Object.freeze([...(d.objects ?? [])]),
      visibleRange: d.visibleRange ?? false,
      calc: d.calc,
    })
    byId.set(id, def)
    list.push(def)
    return def
  }

  function indicatorById(id: unknown): Definition | null {
    return typeof id === 'string' ? (byId.get(id) ?? null) : null
  }

  function factory(def: Definition): IndicatorSettings {
    return {
      inputs: table(def.inputs, (i) => i.def),
      plots: table(def.plots, (p) => ({
        visible: p.visible !== false,
        color: p.color,
        width: p.width,
        style: p.style,
        ...(p.colorDown !== undefined ? { colorDown: p.colorDown } : {}),
        ...(p.palette ? { palette: [...p.palette] } : {}),
      })),
      hlines: table(def.hlines, (h) => ({
        visible: h.visible !== false,
        value: h.value,
        color: h.color,
        style: h.style,
        width: h.width,
      })),
      fills: table(def.fills, (f) => ({
        visible: f.visible !== false,
        color: f.color,
        ...(f.colorDown !== undefined ? { colorDown: f.colorDown } : {}),
      })),
      objects: table(def.objects, (o) => ({
        visible: o.visible !== false,
        color: o.color,
        width: o.width,
        ...(o.bg !== undefined ? { bg: o.bg } : {}),
      })),
      precision: 'default',
      labels: true,
      statusValues: true,
      statusInputs: true,
      visibility: visibility(),
    }
  }

  function mergeIndicatorSettings(def: Definition, saved: unknown): IndicatorSettings {
    const out = factory(def)
    if (!isRecord(saved)) return out
    const inputs = saved.inputs
    if (isRecord(inputs)) {
      for (const id of Object.keys(out.inputs)) {
        if (hasOwn(inputs, id) && inputs[id] !== undefined) {
          Object.defineProperty(out.inputs, id, own(deepCopy(inputs[id])))
        }
      }
    }
    for (const section of ['plots', 'hlines', 'fills', 'objects'] as const) {
      const given = saved[section]
      if (!isRecord(given)) continue
      const target: Record<string, object> = out[section]
      for (const id of Object.keys(target)) {
        const entry = hasOwn(given, id) ? given[id] : undefined
        if (isRecord(entry)) {
          Object.defineProperty(target, id, own({ ...target[id], ...deepCopy(entry) }))
        }
      }
    }
    const settings = out as unknown as Record<string, unknown>
    for (const key of ['precision', 'labels', 'statusValues', 'statusInputs', 'visibility', 'paneRatio']) {
      if (hasOwn(saved, key) && saved[key] !== undefined) settings[key] = deepCopy(saved[key])
    }
    return out
  }

  function storedDefault(id: string): unknown {
    let text: string | null
    try {
      text = storage.getItem(INDICATOR_DEFAULTS_KEY)
    } catch {
      return undefined
    }
    if (!text) return undefined
    try {
      const all: unknown = JSON.parse(text)
      return isRecord(all) && hasOwn(all, id) ? all[id] : undefined
    } catch {
      return undefined
    }
  }

  function indicatorDefault(def: Definition): IndicatorInstance {
    return { uid: newUid(), id: def.id, visible: true, ...mergeIndicatorSettings(def, storedDefault(def.id)) }
  }

  function indicatorSettings(inst: IndicatorInstance): IndicatorSettings {
    const { uid: _uid, id: _id, visible: _visible, ...rest } = inst
    return deepCopy(rest)
  }

  function indicatorRestore(saved: unknown): IndicatorInstance[] {
    if (!Array.isArray(saved)) return []
    const out: IndicatorInstance[] = []
    for (const item of saved) {
      if (!isRecord(item)) continue
      const def = indicatorById(item.id)
      if (!def) continue
      const uid = typeof item.uid === 'string' && item.uid !== '' ? item.uid : newUid()
      out.push({ uid, id: def.id, visible: item.visible !== false, ...mergeIndicatorSettings(def, item) })
    }
    return out
  }

  function inputValue(inst: IndicatorInstance, input: InputDef): unknown {
    const inputs = isRecord(inst.inputs) ? inst.inputs : null
    return inputs && hasOwn(inputs, input.id) && inputs[input.id] !== undefined ? inputs[input.id] : input.def
  }

  function params(def: Definition, inst: IndicatorInstance, x: BarData, view: ViewRange | undefined) {
    const p: Record<string, unknown> = {}
    let needsVolume = def.group === 'Volume' || def.id === 'vwma' || def.id === 'tech-ratings'
    for (const input of def.inputs) {
      const value = inputValue(inst, input)
      if (input.type === 'source') {
        const key = typeof value === 'string' ? SOURCE_SERIES.get(value) : undefined
        define(p, input.id, key ? x[key] : x.close)
        define(p, input.id + 'Name', key ? value : 'close')
        if (value === 'volume') needsVolume = true
      } else {
        define(p, input.id, value)
        if (value === 'VWMA') needsVolume = true
      }
    }
    if (view) p.view = view
    return { p: p as IndicatorParams, needsVolume }
  }

  function compute(def: Definition, inst: IndicatorInstance, x: BarData, view: ViewRange | undefined): IndicatorResult {
    const { p, needsVolume } = params(def, inst, x, view)
    if (needsVolume && !x.hasVolume) return { error: VOLUME_UNAVAILABLE }
    if (typeof def.minBars === 'number' && x.n < def.minBars) {
      return { error: 'Not enough data: needs ' + def.minBars + ' bars, the chart has ' + x.n }
    }
    try {
      const r = def.calc(x, p, ta)
      return isRecord(r) ? r : {}
    } catch (e) {
      log('[indicator ' + def.id + ']', e)
      return { error: errorText(e) }
    }
  }

  function calcIndicator(
    inst: IndicatorInstance,
    bars: readonly IndicatorBar[],
    given?: Partial<ViewRange> | null,
  ): IndicatorResult | null {
    const def = isRecord(inst) ? indicatorById(inst.id) : null
    if (!def) return null
    try {
      const sig = signature(bars)
      if (!barsCache || barsCache.bars !== bars || barsCache.sig !== sig) {
        barsCache = { bars, sig, x: buildBarData(bars) }
      }
      const x = barsCache.x
      if (resultBars !== bars || resultSig !== sig) {
        results.clear()
        resultBars = bars
        resultSig = sig
      }
      let view: ViewRange | undefined
      let key = def.id + '|' + JSON.stringify(isRecord(inst.inputs) ? inst.inputs : {}) + '|' + sig
      if (def.visibleRange) {
        const a = typeof given?.a === 'number' && Number.isFinite(given.a) ? given.a : 0
        const b = typeof given?.b === 'number' && Number.isFinite(given.b) ? given.b : x.n - 1
        view = { a: Math.max(0, a), b: Math.min(x.n - 1, b) }
        key += '|' + view.a + ':' + view.b
      }
      const hit = results.get(key)
      if (hit) return hit
      const result = compute(def, inst, x, view)
      if (results.size > RESULT_CACHE_LIMIT) results.clear()
      results.set(key, result)
      return result
    } catch (e) {
      // Whatever fails here (unreadable bars or inputs) is the indicator's failure, not the engine's.
      log('[indicator ' + def.id + ']', e)
      return { error: errorText(e) }
    }
  }

  function indicatorTitle(inst: IndicatorInstance, withInputs = true, inputText?: InputTextOf): string {
    const def = isRecord(inst) ? indicatorById(inst.id) : null
    if (!def) return 'Indicator'
    if (!withInputs || inst.statusInputs === false) return def.short
    const parts = [def.short]
    for (const input of def.inputs) {
      if (input.type === 'bool' || input.legend === false) continue
      const value = inputValue(inst, input)
      parts.push(inputText && typeof value === 'string' ? inputText(input.type, value) : legendValue(value))
    }
    return parts.join(' ')
  }

  return {
    INDICATORS: list,
    defineIndicator,
    indicatorById,
    indicatorDefault,
    indicatorSettings,
    mergeIndicatorSettings,
    indicatorRestore,
    calcIndicator,
    indicatorTitle,
  }
}

function own(value: unknown): PropertyDescriptor {
  return { value, writable: true, enumerable: true, configurable: true }
}

/** Sets a property of a fresh object; only "__proto__" needs defining to stay data. */
function define(o: Record<string, unknown>, key: string, value: unknown): void {
  if (key === '__proto__') Object.defineProperty(o, key, own(value))
  else o[key] = value
}

/** An object keyed by the records' ids (defined, so no id can reach the prototype). */
function table<T extends { readonly id: string }, V>(list: readonly T[], value: (item: T) => V): Record<string, V> {
  const out: Record<string, V> = {}
  for (const item of list) Object.defineProperty(out, item.id, own(value(item)))
  return out
}

declare module '../scripts/types' {
  interface QZNamespace {
    INDICATORS?: readonly Definition[]
    INDICATOR_GROUPS?: readonly IndicatorGroup[]
    SOURCES?: readonly SourceName[]
    VOLUME_UNAVAILABLE?: string
    IN?: typeof IN
    PL?: typeof PL
    HL?: typeof HL
    FL?: typeof FL
    OB?: typeof OB
    defineIndicator?: Registry['defineIndicator']
    indicatorById?: Registry['indicatorById']
    indicatorDefault?: Registry['indicatorDefault']
    indicatorSettings?: Registry['indicatorSettings']
    mergeIndicatorSettings?: Registry['mergeIndicatorSettings']
    indicatorRestore?: Registry['indicatorRestore']
    calcIndicator?: Registry['calcIndicator']
    indicatorTitle?: Registry['indicatorTitle']
  }
}

/** The "all intervals" record: the tool properties' own when that script provided one. */
function visibilityFrom(QZ: QZNamespace): () => Visibility {
  const given = QZ.defaultVisibility
  if (typeof given === 'function') return () => deepCopy(given() as Visibility)
  if (isRecord(given)) return () => deepCopy(given as Visibility)
  return allIntervals
}

export const registryScript: EngineScriptRecord = {
  name: 'indicators/registry.js',
  install(env) {
    const QZ = env.window.QZ
    const ta = QZ.TA
    if (!ta) throw new Error('the indicator series library is missing')
    const r = createRegistry({ ta, storage: env.localStorage, visibility: visibilityFrom(QZ) })
    QZ.INDICATORS = r.INDICATORS
    QZ.INDICATOR_GROUPS = INDICATOR_GROUPS
    QZ.SOURCES = SOURCES
    QZ.VOLUME_UNAVAILABLE = VOLUME_UNAVAILABLE
    QZ.IN = IN
    QZ.PL = PL
    QZ.HL = HL
    QZ.FL = FL
    QZ.OB = OB
    QZ.defineIndicator = r.defineIndicator
    QZ.indicatorById = r.indicatorById
    QZ.indicatorDefault = r.indicatorDefault
    QZ.indicatorSettings = r.indicatorSettings
    QZ.mergeIndicatorSettings = r.mergeIndicatorSettings
    QZ.indicatorRestore = r.indicatorRestore
    QZ.calcIndicator = r.calcIndicator
    QZ.indicatorTitle = r.indicatorTitle
  },
}

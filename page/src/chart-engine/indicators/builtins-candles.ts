// The candlestick pattern engine: per-bar candle measures, the trend tests, and patterns whose
// rules are written as data (a short text per rule, read once when the pattern is added).

import type { EngineScriptRecord, QZNamespace } from '../scripts/types'
import { ema } from './ta'
import { shared, smaOf } from './builtins-common'
import type { BarData } from './types'

export const CANDLE_TRENDS = Object.freeze(['SMA50', 'SMA50, SMA200', 'No detection'] as const)
export type CandleTrend = (typeof CANDLE_TRENDS)[number]

export type CandleKind = 'bull' | 'bear' | 'neutral'

/** Per-bar numbers of the rules. */
const NUMBERS = [
  'open',
  'high',
  'low',
  'close',
  'top',
  'bottom',
  'body',
  'avgBody',
  'range',
  'upperShadow',
  'lowerShadow',
  'middle',
  'hl2',
] as const
/** Per-bar yes/no measures of the rules (1 or 0). */
const FLAGS = [
  'up',
  'down',
  'white',
  'black',
  'small',
  'long',
  'dojiBody',
  'doji',
  'hasUpperShadow',
  'hasLowerShadow',
  'equalShadows',
  'hammerShape',
  'starShape',
  'inside',
  'spinning',
  'tweezerBar',
  'marubozuWhite',
  'marubozuBlack',
] as const

export type CandleNumber = (typeof NUMBERS)[number]
export type CandleFlag = (typeof FLAGS)[number]

export type CandleMeasures = { readonly n: number } & { readonly [K in CandleNumber]: Float64Array } & {
  readonly [K in CandleFlag]: Uint8Array
}

/** A pattern as the data tables give it: its rule is a list of conditions, all of which must hold. */
export interface CandlePatternRow {
  readonly id: string
  readonly name: string
  readonly abbr: string
  readonly kind: CandleKind
  readonly need: number
  readonly rule: readonly string[]
}

export interface CandlePattern extends CandlePatternRow {
  /** Whether the pattern completes on bar i (i ≥ need). */
  readonly fn: (m: CandleMeasures, i: number) => boolean
}

/** "SMA50" for anything that is not one of the trend choices (saved settings are not trusted). */
export function trendOf(v: unknown): CandleTrend {
  return (CANDLE_TRENDS as readonly unknown[]).includes(v) ? (v as CandleTrend) : 'SMA50'
}

/** The candle measures of every bar for a trend choice, computed once per bar data and choice. */
export function candleBase(x: BarData, trend: unknown): CandleMeasures {
  const choice = trendOf(trend)
  return shared(x, 'candles ' + choice, () => measure(x, choice))
}

function measure(x: BarData, trend: CandleTrend): CandleMeasures {
  const n = x.n
  const { o, h, l, c } = x
  const top = new Float64Array(n)
  const bottom = new Float64Array(n)
  const body = new Float64Array(n)
  const range = new Float64Array(n)
  const upperShadow = new Float64Array(n)
  const lowerShadow = new Float64Array(n)
  const middle = new Float64Array(n)
  const hl2 = x.hl2
  for (let i = 0; i < n; i++) {
    const t = Math.max(o[i]!, c[i]!)
    const b = Math.min(o[i]!, c[i]!)
    top[i] = t
    bottom[i] = b
    body[i] = t - b
    range[i] = h[i]! - l[i]!
    upperShadow[i] = h[i]! - t
    lowerShadow[i] = b - l[i]!
    middle[i] = b + (t - b) / 2
  }
  const avgBody = ema(body, 14)
  const flag = () => new Uint8Array(n)
  const up = flag()
  const down = flag()
  const white = flag()
  const black = flag()
  const small = flag()
  const long = flag()
  const dojiBody = flag()
  const doji = flag()
  const hasUpperShadow = flag()
  const hasLowerShadow = flag()
  const equalShadows = flag()
  const hammerShape = flag()
  const starShape = flag()
  const inside = flag()
  const spinning = flag()
  const tweezerBar = flag()
  const marubozuWhite = flag()
  const marubozuBlack = flag()

  const sma50 = trend === 'No detection' ? null : smaOf(c, 50)
  const sma200 = trend === 'SMA50, SMA200' ? smaOf(c, 200) : null

  for (let i = 0; i < n; i++) {
    const bd = body[i]!
    const rg = range[i]!
    const us = upperShadow[i]!
    const ls = lowerShadow[i]!
    const avg = avgBody[i]!
    // Comparisons with an average still warming up (NaN) are false: neither small nor long.
    const isSmall = bd < avg
    const isLong = bd > avg
    const isWhite = o[i]! < c[i]!
    const isBlack = o[i]! > c[i]!
    const isDojiBody = rg > 0 && bd <= 0.05 * rg
    const hasUp = us > 0.05 * bd
    const hasLo = ls > 0.05 * bd
    const diff = Math.abs(us - ls)
    const isEqual = us === ls || (diff < ls && diff < us)
    small[i] = +isSmall
    long[i] = +isLong
    white[i] = +isWhite
    black[i] = +isBlack
    dojiBody[i] = +isDojiBody
    hasUpperShadow[i] = +hasUp
    hasLowerShadow[i] = +hasLo
    equalShadows[i] = +isEqual
    doji[i] = +(isDojiBody && isEqual)
    hammerShape[i] = +(isSmall && bd > 0 && bottom[i]! > hl2[i]! && ls >= 2 * bd && !hasUp)
    starShape[i] = +(isSmall && bd > 0 && top[i]! < hl2[i]! && us >= 2 * bd && !hasLo)
    inside[i] = +(i > 0 && h[i]! <= top[i - 1]! && l[i]! >= bottom[i - 1]!)
    spinning[i] = +(us >= 0.34 * rg && ls >= 0.34 * rg && !isDojiBody)
    tweezerBar[i] = +(!isDojiBody || (hasUp && hasLo))
    const maru = isLong && us <= 0.05 * bd && ls <= 0.05 * bd
    marubozuWhite[i] = +(maru && isWhite)
    marubozuBlack[i] = +(maru && isBlack)
    if (!sma50) {
      up[i] = 1
      down[i] = 1
    } else {
      const s50 = sma50[i]!
      let isUp = c[i]! > s50
      let isDown = c[i]! < s50
      if (sma200) {
        isUp = isUp && s50 > sma200[i]!
        isDown = isDown && s50 < sma200[i]!
      }
      up[i] = +isUp
      down[i] = +isDown
    }
  }
  return {
    n,
    open: o,
    high: h,
    low: l,
    close: c,
    top,
    bottom,
    body,
    avgBody,
    range,
    upperShadow,
    lowerShadow,
    middle,
    hl2,
    up,
    down,
    white,
    black,
    small,
    long,
    dojiBody,
    doji,
    hasUpperShadow,
    hasLowerShadow,
    equalShadows,
    hammerShape,
    starShape,
    inside,
    spinning,
    tweezerBar,
    marubozuWhite,
    marubozuBlack,
  }
}

/** A long body whose two shadows are at most 5 % of the body, white or black as asked. */
export function candleMarubozu(m: CandleMeasures, i: number, white: boolean): boolean {
  return (white ? m.marubozuWhite : m.marubozuBlack)[i] === 1
}

// Rules --------------------------------------------------------------------------------------
//
// A condition is a measure that must hold ("white[1]": bar i−1 is white; no brackets: bar i),
// a comparison of two values with <, ≤, >, ≥, = or ≠, or "any(A | B)". A value is a number, a
// measure, a factor and a measure ("0.05 range") or the distance of two measures ("|low - low[1]|").

type Value =
  | { readonly kind: 'const'; readonly v: number }
  | Term
  | { readonly kind: 'abs'; readonly a: Term; readonly b: Term }

/** A measure at a bar, times a factor. */
interface Term {
  readonly kind: 'term'
  readonly name: CandleNumber
  readonly lag: number
  readonly f: number
}

type Op = '<' | '≤' | '>' | '≥' | '=' | '≠'

type Condition =
  | { readonly kind: 'flag'; readonly name: CandleFlag; readonly lag: number }
  | { readonly kind: 'cmp'; readonly a: Value; readonly op: Op; readonly b: Value }
  | { readonly kind: 'any'; readonly alts: readonly Condition[] }

const isNumber = (s: string): s is CandleNumber => (NUMBERS as readonly string[]).includes(s)
const isFlag = (s: string): s is CandleFlag => (FLAGS as readonly string[]).includes(s)

function parseTerm(text: string): { name: string; lag: number } {
  const m = /^([A-Za-z0-9]+)(?:\[(\d)\])?$/.exec(text)
  if (!m) throw new Error('unreadable candle rule term: ' + text)
  return { name: m[1]!, lag: m[2] === undefined ? 0 : Number(m[2]) }
}

function parseValue(text: string): Value {
  const t = text.trim()
  if (/^-?\d+(?:\.\d+)?$/.test(t)) return { kind: 'const', v: Number(t) }
  const abs = /^\|(.+) - (.+)\|$/.exec(t)
  if (abs) {
    const [a, b] = [parseValue(abs[1]!), parseValue(abs[2]!)]
    // Only the distance of two plain measures.
    if (a.kind !== 'term' || b.kind !== 'term' || a.f !== 1 || b.f !== 1) throw new Error('unreadable candle rule value: ' + t)
    return { kind: 'abs', a, b }
  }
  const scaled = /^(\d+(?:\.\d+)?) (.+)$/.exec(t)
  const { name, lag } = parseTerm(scaled ? scaled[2]! : t)
  if (!isNumber(name)) throw new Error('unknown candle measure: ' + name)
  return { kind: 'term', name, lag, f: scaled ? Number(scaled[1]) : 1 }
}

function parseCondition(text: string): Condition {
  const t = text.trim()
  const any = /^any\((.+)\)$/.exec(t)
  if (any) return { kind: 'any', alts: any[1]!.split(' | ').map(parseCondition) }
  const cmp = /^(.+?) (<|≤|>|≥|=|≠) (.+)$/.exec(t)
  if (cmp) return { kind: 'cmp', a: parseValue(cmp[1]!), op: cmp[2] as Op, b: parseValue(cmp[3]!) }
  const { name, lag } = parseTerm(t)
  if (!isFlag(name)) throw new Error('unknown candle flag: ' + name)
  return { kind: 'flag', name, lag }
}

// Every chart's namespace installs the same rules: each text is read once.
const conditionsByText = new Map<string, Condition>()

function conditionOf(text: string): Condition {
  let c = conditionsByText.get(text)
  if (!c) conditionsByText.set(text, (c = parseCondition(text)))
  return c
}

function lagOf(c: Condition): number {
  const v = (x: Value): number => (x.kind === 'term' ? x.lag : x.kind === 'abs' ? Math.max(x.a.lag, x.b.lag) : 0)
  if (c.kind === 'flag') return c.lag
  if (c.kind === 'cmp') return Math.max(v(c.a), v(c.b))
  return Math.max(...c.alts.map(lagOf))
}

// A condition bound to the measures of one chart: plain arrays and numbers, so that the loops
// below read them without calls.

/** A value at bar i: |x[i − lx] − y[i − ly]| with y, else f·x[i − lx], else the constant c. */
interface BoundValue {
  readonly x: Float64Array | null
  readonly lx: number
  readonly f: number
  readonly y: Float64Array | null
  readonly ly: number
  readonly c: number
}

const OPS: readonly Op[] = ['<', '≤', '>', '≥', '=', '≠']
const EMPTY = new Float64Array(0)

type Bound =
  | { readonly kind: 'flag'; readonly s: Uint8Array; readonly lag: number }
  | { readonly kind: 'cmp'; readonly a: BoundValue; readonly op: number; readonly b: BoundValue }
  | { readonly kind: 'any'; readonly alts: readonly Bound[] }

function bindValue(m: CandleMeasures, v: Value): BoundValue {
  if (v.kind === 'const') return { x: null, lx: 0, f: 1, y: null, ly: 0, c: v.v }
  if (v.kind === 'term') return { x: m[v.name], lx: v.lag, f: v.f, y: null, ly: 0, c: 0 }
  return { x: m[v.a.name], lx: v.a.lag, f: 1, y: m[v.b.name], ly: v.b.lag, c: 0 }
}

function bind(m: CandleMeasures, c: Condition): Bound {
  if (c.kind === 'flag') return { kind: 'flag', s: m[c.name], lag: c.lag }
  if (c.kind === 'any') return { kind: 'any', alts: c.alts.map((a) => bind(m, a)) }
  return { kind: 'cmp', a: bindValue(m, c.a), op: OPS.indexOf(c.op), b: bindValue(m, c.b) }
}

function valueAt(v: BoundValue, i: number): number {
  if (v.y) return Math.abs(v.x![i - v.lx]! - v.y[i - v.ly]!)
  return v.x ? v.f * v.x[i - v.lx]! : v.c
}

function compareAt(a: number, op: number, b: number): boolean {
  switch (op) {
    case 0:
      return a < b
    case 1:
      return a <= b
    case 2:
      return a > b
    case 3:
      return a >= b
    case 4:
      return a === b
    default:
      return a !== b
  }
}

function holds(t: Bound, i: number): boolean {
  if (t.kind === 'flag') return t.s[i - t.lag] === 1
  if (t.kind === 'cmp') return compareAt(valueAt(t.a, i), t.op, valueAt(t.b, i))
  for (const alt of t.alts) if (holds(alt, i)) return true
  return false
}

/** Keeps the bars of `bars[0..count)` on which the condition holds; answers how many are left. */
function filter(t: Bound, bars: Int32Array, count: number): number {
  let kept = 0
  if (t.kind === 'flag') {
    const s = t.s
    const lag = t.lag
    for (let j = 0; j < count; j++) {
      const i = bars[j]!
      if (s[i - lag] === 1) bars[kept++] = i
    }
    return kept
  }
  if (t.kind === 'cmp' && !t.a.y && !t.b.y && t.a.x && t.b.x && t.a.f === 1 && t.b.f === 1) {
    // Two plain measures: the common case, one loop per operator.
    const x = t.a.x
    const y = t.b.x
    const lx = t.a.lx
    const ly = t.b.lx
    switch (t.op) {
      case 0:
        for (let j = 0; j < count; j++) {
          const i = bars[j]!
          if (x[i - lx]! < y[i - ly]!) bars[kept++] = i
        }
        return kept
      case 1:
        for (let j = 0; j < count; j++) {
          const i = bars[j]!
          if (x[i - lx]! <= y[i - ly]!) bars[kept++] = i
        }
        return kept
      case 2:
        for (let j = 0; j < count; j++) {
          const i = bars[j]!
          if (x[i - lx]! > y[i - ly]!) bars[kept++] = i
        }
        return kept
      case 3:
        for (let j = 0; j < count; j++) {
          const i = bars[j]!
          if (x[i - lx]! >= y[i - ly]!) bars[kept++] = i
        }
        return kept
    }
  }
  if (t.kind === 'cmp') {
    // Any other comparison, its two values read in the loop without calls.
    const { a, b, op } = t
    const ax = a.x ?? EMPTY
    const ay = a.y
    const bx = b.x ?? EMPTY
    const by = b.y
    for (let j = 0; j < count; j++) {
      const i = bars[j]!
      const va = ay ? Math.abs(ax[i - a.lx]! - ay[i - a.ly]!) : a.x ? a.f * ax[i - a.lx]! : a.c
      const vb = by ? Math.abs(bx[i - b.lx]! - by[i - b.ly]!) : b.x ? b.f * bx[i - b.lx]! : b.c
      if (compareAt(va, op, vb)) bars[kept++] = i
    }
    return kept
  }
  for (let j = 0; j < count; j++) {
    const i = bars[j]!
    if (holds(t, i)) bars[kept++] = i
  }
  return kept
}

/** Parsed rules by pattern; the bound conditions by pattern for each measures object. */
const parsed = new WeakMap<CandlePattern, readonly Condition[]>()
const bound = new WeakMap<CandleMeasures, Map<CandlePattern, readonly Bound[]>>()

function boundOf(p: CandlePattern, m: CandleMeasures): readonly Bound[] | null {
  const conditions = parsed.get(p)
  if (!conditions) return null
  let byPattern = bound.get(m)
  if (!byPattern) bound.set(m, (byPattern = new Map()))
  let tests = byPattern.get(p)
  if (!tests) byPattern.set(p, (tests = conditions.map((c) => bind(m, c))))
  return tests
}

/** A pattern record from its data row; a rule that reads further back than `need` is refused. */
export function candlePattern(row: CandlePatternRow): CandlePattern {
  const conditions = row.rule.map(conditionOf)
  const deepest = Math.max(0, ...conditions.map(lagOf))
  if (deepest > row.need) throw new Error(`candle pattern ${row.id} reads ${deepest} bars back but needs ${row.need}`)
  const pattern: CandlePattern = Object.freeze({
    ...row,
    rule: Object.freeze([...row.rule]),
    fn: (m: CandleMeasures, i: number) => {
      if (!(i >= row.need && i < m.n)) return false
      for (const t of boundOf(pattern, m)!) if (!holds(t, i)) return false
      return true
    },
  })
  parsed.set(pattern, conditions)
  return pattern
}

/** Every bar from `need` on whose rule holds, in bar order (computed once per measures). */
export function candleHits(p: CandlePattern, m: CandleMeasures): readonly number[] {
  return shared(m, 'hits ' + p.id, () => hitsOf(p, m))
}

/** A flag packed 32 bars to a word (bar i is bit i % 32 of word i >> 5), once per measures. */
function bitsOf(m: CandleMeasures, name: CandleFlag): Uint32Array {
  return shared(m, 'bits ' + name, () => {
    const s = m[name]
    const n = m.n
    const bits = new Uint32Array((n + 31) >>> 5)
    for (let w = 0, i = 0; i < n; w++) {
      const end = Math.min(n, i + 32)
      let v = 0
      for (let b = 0; i < end; i++, b++) v |= s[i]! << b
      bits[w] = v
    }
    return bits
  })
}

function hitsOf(p: CandlePattern, m: CandleMeasures): number[] {
  const tests = boundOf(p, m)
  if (!tests) {
    const out: number[] = []
    for (let i = p.need; i < m.n; i++) if (p.fn(m, i)) out.push(i)
    return out
  }
  // All conditions must hold, so their order is free: the flags first, a word of 32 bars at a
  // time, then the comparisons on the bars that are left.
  const words = (m.n + 31) >>> 5
  const acc = shared(m, 'scratch words', () => new Uint32Array(words))
  acc.fill(0xffffffff)
  const from = Math.min(m.n, Math.max(0, p.need))
  for (let i = 0; i < from; i++) acc[i >>> 5]! &= ~(1 << (i & 31))
  if (m.n & 31) acc[words - 1]! &= (1 << (m.n & 31)) - 1
  const conditions = parsed.get(p)!
  for (const c of conditions) {
    if (c.kind !== 'flag') continue
    const bits = bitsOf(m, c.name)
    const lag = c.lag
    // Bit i of the condition is bit i − lag of the flag.
    if (lag === 0) for (let w = 0; w < words; w++) acc[w]! &= bits[w]!
    else {
      acc[0]! &= bits[0]! << lag
      for (let w = 1; w < words; w++) acc[w]! &= (bits[w]! << lag) | (bits[w - 1]! >>> (32 - lag))
    }
  }
  const bars = shared(m, 'scratch', () => new Int32Array(m.n))
  let count = 0
  for (let w = 0; w < words; w++) {
    let v = acc[w]!
    while (v !== 0) {
      const low = v & -v
      bars[count++] = (w << 5) + 31 - Math.clz32(low)
      v ^= low
    }
  }
  for (const t of tests) {
    if (t.kind === 'flag') continue
    if (count === 0) break
    count = filter(t, bars, count)
  }
  return Array.from(bars.subarray(0, count))
}

declare module '../scripts/types' {
  interface QZNamespace {
    CANDLE_PATTERNS?: CandlePattern[]
    CANDLE_TRENDS?: readonly CandleTrend[]
    addCandlePattern?: (row: CandlePatternRow) => CandlePattern
    candleBase?: typeof candleBase
    candleMarubozu?: typeof candleMarubozu
    candleHits?: typeof candleHits
  }
}

export const builtinsCandlesScript: EngineScriptRecord = {
  name: 'indicators/builtins-candles.js',
  install(env) {
    const QZ = env.window.QZ
    const list: CandlePattern[] = []
    const ids = new Set<string>()
    QZ.CANDLE_PATTERNS = list
    QZ.CANDLE_TRENDS = CANDLE_TRENDS
    QZ.candleBase = candleBase
    QZ.candleMarubozu = candleMarubozu
    QZ.candleHits = candleHits
    QZ.addCandlePattern = (row) => {
      if (ids.has(row.id)) throw new Error('Duplicate candle pattern id: ' + row.id)
      const p = candlePattern(row)
      ids.add(row.id)
      list.push(p)
      return p
    }
  },
}

/** A star's rule from its doji star's: a small middle bar in place of the doji body. */
export function smallMiddle(rule: readonly string[]): string[] {
  return rule.map((c) => (c === 'dojiBody[1]' ? 'small[1]' : c))
}

/** The installer of a list of pattern rows. */
export function candleRowsScript(name: string, rows: readonly CandlePatternRow[]): EngineScriptRecord {
  return {
    name,
    install(env) {
      const add = (env.window.QZ as QZNamespace).addCandlePattern
      if (!add) throw new Error('the candle pattern engine is missing')
      for (const row of rows) add(row)
    },
  }
}

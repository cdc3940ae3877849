// Pieces shared by the built-in definition scripts: colours, common inputs and levels, parameter
// readers and the installer that registers a list of definitions.

import type { EngineScriptRecord, QZNamespace } from '../scripts/types'
import { HL, IN, type DefinitionInput } from './registry'
import { blank, ema, highest, hma, length, lowest, periods, rci, rma, rsi, sma, stdev, tr, tsi, vwma, wma, type Period } from './ta'
import type { BarData, InputDef, LevelDef, Series } from './types'

export const BLUE = '#2962FF'
export const ORANGE = '#FF6D00'
export const PURPLE = '#7E57C2'
export const TEAL = '#089981'
export const TEAL2 = '#26A69A'
export const RED = '#F23645'
export const RED2 = '#FF5252'
export const GREEN = '#43A047'
export const GREY = '#787B86'
export const YELLOW = '#F7B924'
/** Grey middle levels and zero lines. */
export const MIDDLE = 'rgba(120,123,134,0.5)'
/** Band fill of blue oscillators. */
export const BLUE_FILL = 'rgba(33,150,243,0.1)'

/** The common "Offset": shifts the named plots, left out of the legend. */
export const OFFSET: InputDef = IN.int('offset', 'Offset', 0, { min: -500, max: 500, legend: false })

export const zeroLine = (extra?: Partial<Omit<LevelDef, 'id' | 'title' | 'value'>>): LevelDef =>
  HL('zero', 'Zero line', 0, MIDDLE, extra)

/** A parameter as a number (saved settings may hold texts). */
export const N = (v: unknown): number => (typeof v === 'number' ? v : Number(v))

/** A length parameter: max(1, round(n)), 1 when not a number. */
export const L = (v: unknown): number => {
  const n = N(v)
  return Number.isNaN(n) ? 1 : Math.max(1, Math.round(n))
}

/** A plot shift in bars: whole, 0 when not a number. */
export const OFF = (v: unknown): number => {
  const n = N(v)
  return Number.isFinite(n) ? Math.round(n) : 0
}

/** A source parameter (the registry always hands a series). */
export const S = (v: unknown): Series => (v instanceof Float64Array ? v : new Float64Array(0))

/** 1 where the value is lower than the previous bar's (the second colour of oscillators' columns). */
export function fallingBars(s: Series): Uint8Array {
  const out = new Uint8Array(s.length)
  for (let i = 1; i < s.length; i++) if (s[i]! < s[i - 1]!) out[i] = 1
  return out
}

// Series that several calculations on the same bars compute alike (the true range, the extremes
// of the high and the low, the averages of a source …) are computed once. Each is kept with the
// bar data or the series it is computed from, so it goes with them when new bars arrive. Its
// users only read it: one that needs to change values works on its own copy.
const sharedSeries = new WeakMap<object, Map<string, unknown>>()

export function shared<T>(from: object, key: string, make: () => T): T {
  let memo = sharedSeries.get(from)
  if (!memo) sharedSeries.set(from, (memo = new Map()))
  if (memo.has(key)) return memo.get(key) as T
  const value = make()
  memo.set(key, value)
  return value
}

export const smaOf = (s: Series, len: unknown): Series => shared(s, 'sma ' + length(len), () => sma(s, len))
export const emaOf = (s: Series, len: unknown): Series => shared(s, 'ema ' + length(len), () => ema(s, len))
export const rmaOf = (s: Series, len: unknown): Series => shared(s, 'rma ' + length(len), () => rma(s, len))
export const wmaOf = (s: Series, len: unknown): Series => shared(s, 'wma ' + length(len), () => wma(s, len))
export const stdevOf = (s: Series, len: unknown): Series => shared(s, 'stdev ' + length(len), () => stdev(s, len))
export const highestOf = (s: Series, len: unknown): Series =>
  shared(s, 'highest ' + length(len), () => highest(s, len))
export const lowestOf = (s: Series, len: unknown): Series => shared(s, 'lowest ' + length(len), () => lowest(s, len))
export const rsiOf = (s: Series, len: unknown): Series => shared(s, 'rsi ' + length(len), () => rsi(s, len))
export const rciOf = (s: Series, len: unknown): Series => shared(s, 'rci ' + length(len), () => rci(s, len))
export const tsiOf = (s: Series, short: unknown, long: unknown): Series =>
  shared(s, 'tsi ' + length(short) + ' ' + length(long), () => tsi(s, short, long))

/** The moving average of the given type as `ma` picks it; VWMA weighs by the volume of `x`. */
export function maOf(type: unknown, s: Series, len: unknown, x?: BarData): Series {
  switch (type) {
    case 'EMA':
      return emaOf(s, len)
    case 'SMMA (RMA)':
    case 'RMA':
      return rmaOf(s, len)
    case 'WMA':
      return wmaOf(s, len)
    case 'VWMA':
      return x ? shared(s, 'vwma ' + length(len), () => vwma(s, x.v, len)) : blank(s.length)
    case 'HMA':
      return shared(s, 'hma ' + length(len), () => hma(s, len))
    default:
      return smaOf(s, len)
  }
}

export const trOf = (x: BarData): Series => shared(x, 'tr', () => tr(x))
export const atrOf = (x: BarData, len: unknown): Series => rmaOf(trOf(x), len)

/** The installer of one definition script. */
export function definitionScript(
  name: string,
  defs: readonly DefinitionInput[],
  extra?: (QZ: QZNamespace) => void,
): EngineScriptRecord {
  return {
    name,
    install(env) {
      const QZ = env.window.QZ
      const define = QZ.defineIndicator
      if (!define) throw new Error('the indicator registry is missing')
      extra?.(QZ)
      for (const d of defs) define(d)
    },
  }
}

/** The chart's bar length: the time between its first two bars, one hour with a single bar. */
export function barLength(x: BarData): number {
  return x.n >= 2 ? x.t[1]! - x.t[0]! : 3_600_000
}

/** The bars' periods of a kind (`periods`), computed once per bar data. */
export function periodsOf(x: BarData, code: unknown): readonly Period[] {
  return shared(x, 'periods ' + String(code), () => periods(x, code))
}

// Technical Ratings: votes of fourteen moving averages and eleven oscillators, averaged per group.
// The oscillators that have an indicator of their own with the same inputs (DMI, AO, MACD,
// Stochastic RSI, Williams %R, Bull Bear Power, Ultimate Oscillator and CCI) are read from it with
// its default inputs through the registry, so the rating agrees with what those indicators show
// and shares their cached results.

import type { EngineScriptRecord, QZNamespace } from '../scripts/types'
import { HL, IN, PL, type DefinitionInput } from './registry'
import { change, hma, sma, smaOwn, stochInto, vwma } from './ta'
import { GREY, MIDDLE, emaOf, highestOf, lowestOf, rsiOf, shared, smaOf } from './builtins-common'
import type { BarData, IndicatorInstance, Series } from './types'

export const RATING_PALETTE = ['#089981', '#5FC9B6', '#787B86', '#F7525F', '#F23645'] as const
const RATING_TITLES = ['Strong buy', 'Buy', 'Neutral', 'Sell', 'Strong sell']

/** Palette entry of a rating: 0 above 0.5, 1 above 0.1, 2 from −0.1 to 0.1, 3 down to −0.5, 4 below. */
export function ratingColor(v: number): number {
  if (v > 0.5) return 0
  if (v > 0.1) return 1
  if (v >= -0.1) return 2
  if (v >= -0.5) return 3
  return 4
}

/**
 * The votes of one group, added bar by bar: `sum` of the votes and `count` of those available.
 * Each rule adds its votes in a loop of its own over the bars.
 */
interface Tally {
  readonly sum: Float64Array
  readonly count: Uint8Array
}

const ok = (v: number): boolean => v - v === 0

function tally(n: number): Tally {
  return { sum: new Float64Array(n), count: new Uint8Array(n) }
}

function add(t: Tally, i: number, vote: number): void {
  t.sum[i]! += vote
  t.count[i]!++
}

/** +1 for each average below the close, −1 above, 0 equal; nothing without an average. */
function maVotes(t: Tally, averages: readonly Series[], c: Series): void {
  const k = averages.length
  const { sum, count } = t
  for (let i = 2; i < c.length; i++) {
    const p = c[i]!
    if (!ok(p)) continue
    let s = 0
    let n = 0
    for (let j = 0; j < k; j++) {
      const m = averages[j]![i]!
      if (m - m !== 0) continue
      s += m < p ? 1 : m > p ? -1 : 0
      n++
    }
    sum[i] = s
    count[i] = n
  }
}

/** +1 under `low` and rising, −1 over `high` and falling. */
function bandVotes(t: Tally, s: Series, low: number, high: number): void {
  for (let i = 2; i < s.length; i++) {
    const v = s[i]!
    const prev = s[i - 1]!
    if (!ok(v) || !ok(prev)) continue
    add(t, i, v < low && v > prev ? 1 : v > high && v < prev ? -1 : 0)
  }
}

/** The stochastic rule: both lines under 20 with K over D, or both over 80 with K under D. */
function stochVotes(t: Tally, k: Series, d: Series): void {
  for (let i = 2; i < k.length; i++) {
    const a = k[i]!
    const b = d[i]!
    if (!ok(a) || !ok(b)) continue
    add(t, i, a < 20 && b < 20 && a > b ? 1 : a > 80 && b > 80 && a < b ? -1 : 0)
  }
}

/** With ADX over 20 and rising, +1 for +DI over −DI and −1 for +DI under it; else 0. */
function adxVotes(t: Tally, adx: Series, plus: Series, minus: Series): void {
  for (let i = 2; i < adx.length; i++) {
    const a = adx[i]!
    const prev = adx[i - 1]!
    const p = plus[i]!
    const m = minus[i]!
    if (!ok(a) || !ok(prev) || !ok(p) || !ok(m)) continue
    add(t, i, a > 20 && a > prev ? (p > m ? 1 : p < m ? -1 : 0) : 0)
  }
}

/** +1 on a cross above 0, or above 0 and rising after a fall; −1 for the mirror. */
function aoVotes(t: Tally, ao: Series): void {
  for (let i = 2; i < ao.length; i++) {
    const v = ao[i]!
    const p1 = ao[i - 1]!
    const p2 = ao[i - 2]!
    if (!ok(v) || !ok(p1) || !ok(p2)) continue
    let vote = 0
    if ((v > 0 && p1 <= 0) || (v > 0 && v > p1 && p1 < p2)) vote = 1
    else if ((v < 0 && p1 >= 0) || (v < 0 && v < p1 && p1 > p2)) vote = -1
    add(t, i, vote)
  }
}

/** +1 rising, −1 falling. */
function directionVotes(t: Tally, s: Series): void {
  for (let i = 2; i < s.length; i++) {
    const v = s[i]!
    const prev = s[i - 1]!
    if (ok(v) && ok(prev)) add(t, i, v > prev ? 1 : v < prev ? -1 : 0)
  }
}

/** +1 over the other line, −1 under it. */
function aboveVotes(t: Tally, a: Series, b: Series): void {
  for (let i = 2; i < a.length; i++) {
    const x = a[i]!
    const y = b[i]!
    if (ok(x) && ok(y)) add(t, i, x > y ? 1 : x < y ? -1 : 0)
  }
}

/** +1 over `buyAbove`, −1 under `sellBelow`. */
function levelVotes(t: Tally, s: Series, buyAbove: number, sellBelow: number): void {
  for (let i = 2; i < s.length; i++) {
    const v = s[i]!
    if (ok(v)) add(t, i, v > buyAbove ? 1 : v < sellBelow ? -1 : 0)
  }
}

const MA_LENGTHS = [10, 20, 30, 50, 100, 200]

function movingAverageVotes(x: BarData): Tally {
  const c = x.c
  const t = tally(x.n)
  const averages = MA_LENGTHS.flatMap((n) => [smaOf(c, n), emaOf(c, n)])
  averages.push(shared(c, 'vwma 20', () => vwma(c, x.v, 20)), shared(c, 'hma 9', () => hma(c, 9)))
  maVotes(t, averages, c)
  return t
}

/** The plots of another indicator with its default inputs, or null when it has none. */
type SubResult = (id: string) => Record<string, unknown> | null

function series(r: Record<string, unknown> | null, plot: string, n: number): Series {
  const s = r?.[plot]
  return s instanceof Float64Array && s.length === n ? s : new Float64Array(n).fill(NaN)
}

function oscillatorVotes(x: BarData, sub: SubResult): Tally {
  const n = x.n
  const t = tally(n)
  bandVotes(t, rsiOf(x.c, 14), 30, 70)
  // The extremes of the high and the low are the ones other indicators share.
  const k = smaOwn(stochInto(new Float64Array(n), x.c, highestOf(x.h, 14), lowestOf(x.l, 14)), 3)
  stochVotes(t, k, sma(k, 3))
  bandVotes(t, series(sub('cci'), 'cci', n), -100, 100)
  const dmi = sub('dmi')
  adxVotes(t, series(dmi, 'adx', n), series(dmi, 'plus', n), series(dmi, 'minus', n))
  aoVotes(t, series(sub('ao'), 'ao', n))
  directionVotes(t, change(x.c, 10))
  const macd = sub('macd')
  aboveVotes(t, series(macd, 'macd', n), series(macd, 'signal', n))
  const stochRsi = sub('stoch-rsi')
  stochVotes(t, series(stochRsi, 'k', n), series(stochRsi, 'd', n))
  bandVotes(t, series(sub('willr'), 'r', n), -80, -20)
  bandVotes(t, series(sub('bbp'), 'bbp', n), 0, 0)
  levelVotes(t, series(sub('uo'), 'uo', n), 70, 30)
  return t
}

export const RATING_BASES = ['MAs and oscillators', 'MAs', 'Oscillators'] as const

function ratings(QZ: QZNamespace): DefinitionInput {
  const sub = (bars: BarData['bars']): SubResult => (id) => {
    const def = QZ.indicatorById?.(id)
    if (!def) return null
    // The definition's defaults, in its order: the same cached result as a default instance on
    // the chart. The registry reads only the id and the inputs.
    const inputs = Object.fromEntries(def.inputs.map((i) => [i.id, i.def]))
    const r = QZ.calcIndicator?.({ id, inputs } as unknown as IndicatorInstance, bars)
    return r && r.error === undefined ? r : null
  }
  return {
    id: 'tech-ratings',
    name: 'Technical Ratings',
    short: 'Tech Ratings',
    group: 'Trend',
    pane: true,
    inputs: [IN.sel('basis', 'Rating is based on', 'MAs and oscillators', RATING_BASES)],
    plots: [PL.cols('rating', 'Rating', GREY, { palette: [...RATING_PALETTE], paletteTitles: RATING_TITLES })],
    hlines: [
      HL('strongBuy', 'Strong buy', 0.5),
      HL('neutral', 'Neutral', 0, MIDDLE, { style: 0 }),
      HL('strongSell', 'Strong sell', -0.5),
    ],
    range: [-1, 1],
    calc(x, p) {
      const basis = p.basis === 'MAs' || p.basis === 'Oscillators' ? p.basis : 'MAs and oscillators'
      const mas = basis === 'Oscillators' ? null : movingAverageVotes(x)
      const oscillators = basis === 'MAs' ? null : oscillatorVotes(x, sub(x.bars))
      const rating = new Float64Array(x.n).fill(NaN)
      const ci = new Float64Array(x.n).fill(NaN)
      // From bar 2 on: the mean of each group's available votes, and of the two groups when both exist.
      for (let i = 2; i < x.n; i++) {
        const a = mas && mas.count[i]! > 0 ? mas.sum[i]! / mas.count[i]! : NaN
        const b = oscillators && oscillators.count[i]! > 0 ? oscillators.sum[i]! / oscillators.count[i]! : NaN
        const v = !mas ? b : !oscillators ? a : (a + b) / 2
        if (v - v !== 0) continue
        rating[i] = v
        ci[i] = ratingColor(v)
      }
      return { rating, ci: { rating: ci } }
    },
  }
}

export const builtinsRatingsScript: EngineScriptRecord = {
  name: 'indicators/builtins-ratings.js',
  install(env) {
    const QZ = env.window.QZ
    if (!QZ.defineIndicator) throw new Error('the indicator registry is missing')
    QZ.defineIndicator(ratings(QZ))
  },
}

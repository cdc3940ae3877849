// Bars: turning host candles into engine bars, and the mapping between fractional bar indexes
// and times.

import type { CandleInput, ChartContext, EngineBar } from './types'

const MINUTE = 60_000

/**
 * Keeps finite, consistent candles whose time rises; drops the rest without reordering. A candle
 * that already is an engine bar (its `v` a number that is its volume by the rule below) becomes a
 * bar as it is; only the others are copied.
 */
export function normalizeBars(candles: readonly CandleInput[] | null | undefined): EngineBar[] {
  return candles ? appendBars([], candles, 0) : []
}

/**
 * The bars of `out` followed by those of candles[start..], whose first must follow out's last.
 * `out` itself is extended and returned, unless it is empty: then a new list comes back.
 */
export function appendBars(out: EngineBar[], candles: readonly CandleInput[], start: number): EngineBar[] {
  const end = candles.length
  let lastT = out.length > 0 ? out[out.length - 1]!.t : -Infinity
  // The leading run of candles that pass every check and already are bars needs no copy of its
  // own: a chart's candles are usually all of it, taken in one slice of the list.
  let k = start
  for (; k < end; k++) {
    const c = candles[k]
    if (!c || !sound(c, lastT)) break
    const v = c.v
    if (typeof v !== 'number') break
    if (v - v !== 0) {
      // An unknown volume stays unknown only while no tick volume is known.
      const tick = c.tickVolume
      if (v === v || (typeof tick === 'number' && tick - tick === 0)) break
    }
    lastT = c.t
  }
  if (out.length === 0) out = (k === end && start === 0 ? candles.slice() : candles.slice(start, k)) as EngineBar[]
  else for (let j = start; j < k; j++) out.push(candles[j] as EngineBar)
  return k === end ? out : appendChecked(out, candles, k, lastT)
}

/**
 * Finite numbers (x - x is 0 for nothing else), the high and low around open and close, a time
 * after `lastT`: written out, as this runs for every candle of a chart.
 */
function sound(c: CandleInput, lastT: number): boolean {
  const t = c.t
  const o = c.o
  const h = c.h
  const l = c.l
  const cl = c.c
  if (typeof t !== 'number' || typeof o !== 'number' || typeof h !== 'number' || typeof l !== 'number') return false
  if (typeof cl !== 'number' || t - t !== 0 || o - o !== 0 || h - h !== 0 || l - l !== 0 || cl - cl !== 0) return false
  return !(h < o || h < cl || l > o || l > cl || !(t > lastT))
}

/** The general case of `appendBars`: candle by candle, copying those that are no bars yet. */
function appendChecked(out: EngineBar[], candles: readonly CandleInput[], start: number, lastT: number): EngineBar[] {
  let n = out.length
  // Room for every candle at once, cut to what was kept at the end.
  out.length = n + Math.max(0, candles.length - start)
  for (let k = start; k < candles.length; k++) {
    const c = candles[k]
    if (!c || !sound(c, lastT)) continue
    const v = c.v
    if (typeof v === 'number' && v - v === 0) {
      out[n++] = c as EngineBar
    } else {
      const tick = c.tickVolume
      const known = typeof tick === 'number' && tick - tick === 0
      const unknown = typeof v === 'number' && v !== v && !known
      out[n++] = unknown ? (c as EngineBar) : { t: c.t, o: c.o, h: c.h, l: c.l, c: c.c, v: known ? tick : NaN }
    }
    lastT = c.t
  }
  out.length = n
  return out
}

/** The bar step of a context: stepMs, or an hour when missing. */
export function barStep(context: ChartContext | null): number {
  const s = context?.stepMs
  return typeof s === 'number' && Number.isFinite(s) && s > 0 ? s : 3_600_000
}

/** The price digits of a context: 0..10, 2 when missing. */
export function priceDigits(context: ChartContext | null): number {
  const d = context?.digits
  if (typeof d !== 'number' || !Number.isFinite(d)) return 2
  return Math.min(10, Math.max(0, Math.round(d)))
}

/** The last index k with bars[k].t <= t, or -1. */
export function barAtOrBefore(bars: readonly EngineBar[], t: number): number {
  let lo = 0
  let hi = bars.length - 1
  let k = -1
  while (lo <= hi) {
    const mid = (lo + hi) >> 1
    if (bars[mid]!.t <= t) {
      k = mid
      lo = mid + 1
    } else {
      hi = mid - 1
    }
  }
  return k
}

/** The time of a fractional bar index: interpolated inside, extrapolated by the step outside. */
export function timeAtIndex(bars: readonly EngineBar[], i: number, step: number): number {
  const n = bars.length
  if (n === 0 || !Number.isFinite(i)) return NaN
  const first = bars[0]!.t
  if (i <= 0) return first + i * step
  const last = n - 1
  if (i >= last) return bars[last]!.t + (i - last) * step
  const k = Math.floor(i)
  const a = bars[k]!.t
  const f = i - k
  return f === 0 ? a : a + (bars[k + 1]!.t - a) * f
}

/** The bar index of a time. Whole-minute times inside a bar's step map to that bar. */
export function indexOfTime(bars: readonly EngineBar[], t: number, step: number): number {
  const n = bars.length
  if (n === 0 || !Number.isFinite(t)) return NaN
  const whole = t % MINUTE === 0
  const first = bars[0]!.t
  const last = n - 1
  const lastT = bars[last]!.t
  if (t < first) return whole ? Math.floor((t - first) / step) : (t - first) / step
  if (t >= lastT) return whole ? last + Math.floor((t - lastT) / step) : last + (t - lastT) / step
  const k = barAtOrBefore(bars, t)
  const a = bars[k]!.t
  const b = bars[k + 1]!.t
  if (whole && t < a + step) return k
  return k + (t - a) / (b - a)
}

/** The bar nearest to a time, or -1 when the time lies outside the bars by a step or more. */
export function nearestBarIndex(bars: readonly EngineBar[], t: number, step: number): number {
  const n = bars.length
  if (n === 0 || !Number.isFinite(t)) return -1
  const first = bars[0]!.t
  const lastT = bars[n - 1]!.t
  if (t < first - step || t >= lastT + step) return -1
  if (t < first) return 0
  const k = barAtOrBefore(bars, t)
  if (k >= n - 1) return k
  const a = bars[k]!.t
  const next = bars[k + 1]!.t
  return t < a + step || t - a <= next - t ? k : k + 1
}

/** How many places the old bars moved in the new list, or null when the lists do not line up. */
export function alignmentOffset(prev: readonly EngineBar[], next: readonly EngineBar[]): number | null {
  if (prev.length === 0 || next.length === 0) return null
  let offset: number | null = null
  const inNext = findTime(next, prev[0]!.t)
  if (inNext >= 0) offset = inNext
  else {
    const inPrev = findTime(prev, next[0]!.t)
    if (inPrev >= 0) offset = -inPrev
  }
  if (offset === null) return null
  // The last overlapping pair must carry the same time.
  const lastPrev = Math.min(prev.length - 1, next.length - 1 - offset)
  if (lastPrev < 0 || lastPrev + offset < 0) return null
  if (prev[lastPrev]!.t !== next[lastPrev + offset]!.t) return null
  return offset
}

function findTime(bars: readonly EngineBar[], t: number): number {
  const k = barAtOrBefore(bars, t)
  return k >= 0 && bars[k]!.t === t ? k : -1
}

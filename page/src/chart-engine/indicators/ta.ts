// Series arithmetic of the indicators. Every function answers a new Float64Array of its input's
// length and never changes its inputs. NaN marks warm-up bars and gaps; a rolling window that
// holds a value that is not finite gives NaN (except highest/lowest, which skip such values).

import type { EngineScriptRecord } from '../scripts/types'
import type { BarData, Series, SeriesLike } from './types'

export interface Period {
  /** Period key. */
  k: number
  /** First and last bar index. */
  a: number
  b: number
  o: number
  h: number
  l: number
  c: number
}

export interface ZigzagPivot {
  i: number
  p: number
  hi: boolean
}

export interface MoonEvent {
  t: number
  full: boolean
}

/** The bar fields the true range and the period helpers read. */
export type OhlcData = Pick<BarData, 'h' | 'l' | 'c'>

const finite = Number.isFinite

/** Length rule: max(1, round(n)); 1 for anything that is not a number. */
export function length(n: unknown): number {
  return typeof n === 'number' && !Number.isNaN(n) ? Math.max(1, Math.round(n)) : 1
}

export function fin(v: unknown): boolean {
  return typeof v === 'number' && finite(v)
}

export function blank(n: number): Series {
  return new Float64Array(Math.max(0, n | 0)).fill(NaN)
}

export function zip(
  a: SeriesLike,
  b: SeriesLike,
  f: (x: number, y: number, i: number) => number,
): Series {
  const m = a.length
  const out = new Float64Array(m)
  for (let i = 0; i < m; i++) out[i] = f(a[i]!, b[i]!, i)
  return out
}

export function mean(list: ArrayLike<number>): number {
  let s = 0
  for (let i = 0; i < list.length; i++) s += list[i]!
  return s / list.length
}

export function nz(v: unknown, r = 0): number {
  return typeof v === 'number' && finite(v) ? v : r
}

/** Copy as a Float64Array (reading holes and non-numbers as NaN). */
function toF64(s: SeriesLike): Float64Array {
  if (s instanceof Float64Array) return s
  const m = s.length
  const out = new Float64Array(m)
  for (let i = 0; i < m; i++) {
    const v = s[i]
    out[i] = typeof v === 'number' ? v : NaN
  }
  return out
}

/** p[i] = how many of s[0..i-1] are not finite; a window [a, b] is clean when p[b+1] == p[a]. */
function badPrefix(s: Float64Array): Int32Array {
  const m = s.length
  const p = new Int32Array(m + 1)
  let c = 0
  for (let i = 0; i < m; i++) {
    if (!finite(s[i]!)) c++
    p[i + 1] = c
  }
  return p
}

export function rolling(
  src: SeriesLike,
  len: unknown,
  f: (window: Float64Array, i: number) => number,
): Series {
  // A private copy: the callback sees views of it and may not reach the caller's series.
  const s = Float64Array.from(src as ArrayLike<number>, (v) => (typeof v === 'number' ? v : NaN))
  const n = length(len)
  const m = s.length
  const out = blank(m)
  if (n > m) return out
  const p = badPrefix(s)
  for (let i = n - 1; i < m; i++) {
    if (p[i + 1] === p[i + 1 - n]) out[i] = Number(f(s.subarray(i - n + 1, i + 1), i))
  }
  return out
}

/** A private copy as a Float64Array. */
function copyOf(s: SeriesLike): Float64Array {
  return s instanceof Float64Array ? s.slice() : toF64(s)
}

// The "Own" forms below compute over a series the caller owns (an intermediate it would drop
// anyway) and answer that same array: same results as the pure forms, one allocation fewer.

/**
 * Running sum of the last n values, NaN while a value that is not finite is inside, in place. A
 * ring keeps the window's own values; the sum is taken again from them once per window length,
 * so rounding never builds up.
 */
export function sumOwn(s: Float64Array, len: unknown): Series {
  return slidingSum(s, s, length(len), 1)
}

export function smaOwn(s: Float64Array, len: unknown): Series {
  const n = length(len)
  return slidingSum(s, s, n, n)
}

// A copy of the values an in-place calculation overwrites while it still reads them; one
// buffer, grown as needed (the calculations never run into one another).
let scratch = new Float64Array(0)

function scratchCopy(s: Float64Array): Float64Array {
  if (scratch.length < s.length) scratch = new Float64Array(s.length)
  scratch.set(s)
  return scratch
}

/**
 * sumOwn with each sum divided by `div` as it is written (division by 1 changes nothing), from
 * `src` into `out`: the same array (in place) or a new one of the same length.
 */
function slidingSum(out: Float64Array, src: Float64Array, n: number, div: number, stretched = true): Series {
  const m = src.length
  if (n > m) return out.fill(NaN)
  // From the first bar where the sum is taken again the rest is tried as stretches (which read
  // the values back, so in place they read a copy); a value that is not finite after it makes
  // them give up, and the whole series is taken bar by bar instead.
  const original = stretched && m > 4 * n ? (out === src ? scratchCopy(src) : src) : null
  const ring = new Float64Array(n)
  let acc = 0
  let bad = 0
  let fresh = 0
  // The first n − 1 bars only fill the window.
  for (let i = 0; i < n - 1; i++) {
    const x = src[i]!
    ring[i] = x
    if (x - x === 0) acc += x
    else bad++
    out[i] = NaN
  }
  let slot = n - 1
  for (let i = n - 1; i < m; i++) {
    const x = src[i]!
    if (i >= n) {
      const y = ring[slot]!
      if (y - y === 0) acc -= y
      else bad--
    }
    ring[slot] = x
    if (++slot === n) slot = 0
    if (x - x === 0) acc += x
    else bad++
    if (bad !== 0) {
      out[i] = NaN
      continue
    }
    if (++fresh >= n) {
      if (original !== null) {
        return stretches(out, original, n, div, i) ? out : slidingSum(out, original, n, div, false)
      }
      fresh = 0
      acc = 0
      for (let j = 0; j < n; j++) acc += ring[j]!
    }
    out[i] = acc / div
  }
  return out
}

/**
 * slidingSum from bar r on, where r's window is finite and its sum is taken again, from `src`
 * (the original values) into `out`, as long as every value after r is finite (false if not).
 * From there on the sum is taken again every n bars, from the window's ring in slot order (bar j
 * in slot j mod n: the window's bars from the first in slot 0 up to r, then the ones before it),
 * and only slides in between; so the stretches are independent, and four of them run side by
 * side, each its own chain of the very same additions in the very same order.
 */
function stretches(out: Float64Array, src: Float64Array, n: number, div: number, r: number): boolean {
  const m = src.length
  // The window of r starts at r − n + 1; slot 0 holds its bar r − n + 1 + d.
  const d = (n - ((r - n + 1) % n)) % n
  for (; r + 4 * n <= m; r += 4 * n) {
    const r1 = r + n
    const r2 = r1 + n
    const r3 = r2 + n
    let a0 = 0
    let a1 = 0
    let a2 = 0
    let a3 = 0
    for (let j = d + 1 - n; j <= 0; j++) {
      a0 += src[r + j]!
      a1 += src[r1 + j]!
      a2 += src[r2 + j]!
      a3 += src[r3 + j]!
    }
    for (let j = 1 - n; j < d + 1 - n; j++) {
      a0 += src[r + j]!
      a1 += src[r1 + j]!
      a2 += src[r2 + j]!
      a3 += src[r3 + j]!
    }
    out[r] = a0 / div
    out[r1] = a1 / div
    out[r2] = a2 / div
    out[r3] = a3 / div
    for (let t = 1; t < n; t++) {
      const i0 = r + t
      const i1 = r1 + t
      const i2 = r2 + t
      const i3 = r3 + t
      a0 -= src[i0 - n]!
      a1 -= src[i1 - n]!
      a2 -= src[i2 - n]!
      a3 -= src[i3 - n]!
      a0 += src[i0]!
      a1 += src[i1]!
      a2 += src[i2]!
      a3 += src[i3]!
      out[i0] = a0 / div
      out[i1] = a1 / div
      out[i2] = a2 / div
      out[i3] = a3 / div
    }
    // A value that is not finite leaves its stretch's sum not finite to the end.
    if (a0 - a0 + (a1 - a1) + (a2 - a2) + (a3 - a3) !== 0) return false
  }
  // The rest one stretch at a time (the last one may end early).
  for (; r < m; r += n) {
    let a = 0
    for (let j = d + 1 - n; j <= 0; j++) a += src[r + j]!
    for (let j = 1 - n; j < d + 1 - n; j++) a += src[r + j]!
    out[r] = a / div
    const end = r + n < m ? r + n : m
    for (let i = r + 1; i < end; i++) {
      a -= src[i - n]!
      a += src[i]!
      out[i] = a / div
    }
    if (a - a !== 0) return false
  }
  return true
}

/** The exponential family in place: seeded with the mean of the first n consecutive finite values. */
export function emaAlphaOwn(s: Float64Array, len: unknown, alpha: number): Series {
  return emaInto(s, s, length(len), alpha)
}

/** The exponential family from `src` into `out` (the same array, or a new one as long). */
function emaInto(out: Float64Array, src: Float64Array, n: number, alpha: number): Series {
  const m = src.length
  const beta = 1 - alpha
  let i = 0
  let prev = NaN
  // Seeding: a value that is not finite restarts the count.
  let count = 0
  let seed = 0
  for (; i < m; i++) {
    const x = src[i]!
    out[i] = NaN
    if (x - x !== 0) {
      count = 0
      seed = 0
      continue
    }
    seed += x
    if (++count === n) {
      prev = seed / n
      out[i++] = prev
      break
    }
  }
  // After seeding a gap keeps its own value at its bar and leaves the running value for the next.
  for (; i < m; i++) {
    const x = src[i]!
    if (x - x === 0) prev = alpha * x + beta * prev
    else {
      out[i] = x
      continue
    }
    out[i] = prev
  }
  return out
}

export function emaOwn(s: Float64Array, len: unknown): Series {
  const n = length(len)
  return emaAlphaOwn(s, n, 2 / (n + 1))
}

export function rmaOwn(s: Float64Array, len: unknown): Series {
  const n = length(len)
  return emaAlphaOwn(s, n, 1 / n)
}

/** swma in place (from the newest bar back, so each bar still reads the values before it). */
export function swmaOwn(s: Float64Array): Series {
  for (let i = s.length - 1; i >= 3; i--) s[i] = (s[i - 3]! + 2 * s[i - 2]! + 2 * s[i - 1]! + s[i]!) / 6
  for (let i = 0; i < 3 && i < s.length; i++) s[i] = NaN
  return s
}

export function sum(src: SeriesLike, len: unknown): Series {
  return slidingNew(src, length(len), 1)
}

export function sma(src: SeriesLike, len: unknown): Series {
  const n = length(len)
  return slidingNew(src, n, n)
}

/** slidingSum into a new array. */
function slidingNew(src: SeriesLike, n: number, div: number): Series {
  const s = toF64(src)
  return slidingSum(new Float64Array(s.length), s, n, div)
}

/** The exponential family into a new array. */
function emaNew(src: SeriesLike, n: number, alpha: number): Series {
  const s = toF64(src)
  return emaInto(new Float64Array(s.length), s, n, alpha)
}

export function emaAlpha(src: SeriesLike, len: unknown, alpha: number): Series {
  return emaNew(src, length(len), alpha)
}

export function ema(s: SeriesLike, len: unknown): Series {
  const n = length(len)
  return emaNew(s, n, 2 / (n + 1))
}

export function rma(s: SeriesLike, len: unknown): Series {
  const n = length(len)
  return emaNew(s, n, 1 / n)
}

/**
 * Rolling weighted sum with the given weights (index 0 the oldest), divided by `div`. Each
 * window's sum is added up in its own order, four windows at a time when all four are clean.
 */
function weighted(src: SeriesLike, w: Float64Array, div: number): Series {
  const s = toF64(src)
  const n = w.length
  const m = s.length
  const out = blank(m)
  if (n > m) return out
  const p = badPrefix(s)
  const clean = (i: number) => p[i + 1] === p[i + 1 - n]
  let i = n - 1
  for (; i + 3 < m; i += 4) {
    const base = i - n + 1
    if (p[i + 4] === p[base]) {
      let a0 = 0
      let a1 = 0
      let a2 = 0
      let a3 = 0
      let v0 = s[base]!
      let v1 = s[base + 1]!
      let v2 = s[base + 2]!
      for (let j = 0; j < n; j++) {
        const wj = w[j]!
        const v3 = s[base + j + 3]!
        a0 += wj * v0
        a1 += wj * v1
        a2 += wj * v2
        a3 += wj * v3
        v0 = v1
        v1 = v2
        v2 = v3
      }
      out[i] = a0 / div
      out[i + 1] = a1 / div
      out[i + 2] = a2 / div
      out[i + 3] = a3 / div
      continue
    }
    for (let q = i; q < i + 4; q++) if (clean(q)) out[q] = weightedAt(s, w, q - n + 1) / div
  }
  for (; i < m; i++) if (clean(i)) out[i] = weightedAt(s, w, i - n + 1) / div
  return out
}

function weightedAt(s: Float64Array, w: Float64Array, base: number): number {
  let acc = 0
  for (let j = 0; j < w.length; j++) acc += w[j]! * s[base + j]!
  return acc
}

/**
 * Weights n for the newest value down to 1. The weighted sum slides in O(1): values that are not
 * finite count as 0 there while the window holding them gives NaN; exact again once per window.
 */
export function wma(src: SeriesLike, len: unknown): Series {
  const s = toF64(src)
  const n = length(len)
  const m = s.length
  const out = blank(m)
  if (n > m) return out
  const div = (n * (n + 1)) / 2
  let total = 0
  let plain = 0
  let bad = 0
  let fresh = 0
  for (let i = 0; i < m; i++) {
    const xi = s[i]!
    const x = xi - xi === 0 ? xi : 0
    if (x !== xi) bad++
    if (i >= n) {
      const yi = s[i - n]!
      const y = yi - yi === 0 ? yi : 0
      if (y !== yi) bad--
      total += n * x - plain
      plain += x - y
    } else {
      total += (i + 1) * x
      plain += x
    }
    if (i < n - 1 || bad !== 0) continue
    if (++fresh >= n) {
      fresh = 0
      total = 0
      plain = 0
      for (let j = 0; j < n; j++) {
        const v = s[i - n + 1 + j]!
        total += (j + 1) * v
        plain += v
      }
    }
    out[i] = total / div
  }
  return out
}

export function vwma(s: SeriesLike, v: SeriesLike, len: unknown): Series {
  const n = length(len)
  const m = s.length
  const num = new Float64Array(m)
  for (let i = 0; i < m; i++) num[i] = s[i]! * v[i]!
  smaOwn(num, n)
  const den = sma(v, n)
  for (let i = 0; i < num.length; i++) {
    const d = den[i]!
    num[i] = d === 0 ? NaN : num[i]! / d
  }
  return num
}

export function hma(s: SeriesLike, len: unknown): Series {
  const n = length(len)
  const half = wma(s, Math.max(1, Math.floor(n / 2)))
  const full = wma(s, n)
  for (let i = 0; i < half.length; i++) half[i] = 2 * half[i]! - full[i]!
  return wma(half, Math.max(1, Math.floor(Math.sqrt(n))))
}

export function dema(s: SeriesLike, len: unknown): Series {
  const e = ema(s, len)
  const ee = ema(e, len)
  for (let i = 0; i < e.length; i++) ee[i] = 2 * e[i]! - ee[i]!
  return ee
}

export function tema(s: SeriesLike, len: unknown): Series {
  const e1 = ema(s, len)
  const e2 = ema(e1, len)
  const e3 = ema(e2, len)
  for (let i = 0; i < e3.length; i++) e3[i] = 3 * e1[i]! - 3 * e2[i]! + e3[i]!
  return e3
}

export function alma(s: SeriesLike, len: unknown, offset = 0.85, sigma = 6): Series {
  const n = length(len)
  if (n > s.length) return blank(s.length)
  const m = offset * (n - 1)
  const d = n / sigma
  const w = new Float64Array(n)
  let total = 0
  for (let j = 0; j < n; j++) {
    w[j] = Math.exp(-((j - m) * (j - m)) / (2 * d * d))
    total += w[j]!
  }
  return weighted(s, w, total)
}

export function hamming(s: SeriesLike, len: unknown): Series {
  const n = length(len)
  if (n > s.length) return blank(s.length)
  const w = new Float64Array(n)
  let total = 0
  for (let j = 0; j < n; j++) {
    w[j] = n === 1 ? 1 : 0.54 - 0.46 * Math.cos((2 * Math.PI * j) / (n - 1))
    total += w[j]!
  }
  return weighted(s, w, total)
}

export const MA_TYPES: readonly string[] = Object.freeze(['SMA', 'EMA', 'SMMA (RMA)', 'WMA', 'VWMA'])

export function ma(type: unknown, s: SeriesLike, len: unknown, v?: SeriesLike): Series {
  switch (type) {
    case 'EMA':
      return ema(s, len)
    case 'SMMA (RMA)':
    case 'RMA':
      return rma(s, len)
    case 'WMA':
      return wma(s, len)
    case 'VWMA':
      return v ? vwma(s, v, len) : blank(s.length)
    case 'HMA':
      return hma(s, len)
    default:
      return sma(s, len)
  }
}

export function kama(src: SeriesLike, len: unknown, fast: number, slow: number): Series {
  const s = toF64(src)
  const n = length(len)
  const m = s.length
  const out = blank(m)
  const f = 2 / (fast + 1)
  const g = 2 / (slow + 1)
  for (let i = n; i < m; i++) {
    let noise = 0
    for (let k = i - n + 1; k <= i; k++) noise += Math.abs(s[k]! - s[k - 1]!)
    const er = noise === 0 ? 0 : Math.abs(s[i]! - s[i - n]!) / noise
    const c = (er * (f - g) + g) ** 2
    const prev = out[i - 1]!
    const base = finite(prev) ? prev : s[i - 1]!
    out[i] = base + c * (s[i]! - base)
  }
  return out
}

/**
 * Least-squares fits of every window (x = 0 the oldest value) with intercept a and slope b:
 * writes the line at each x of `ats` into the series of `outs` (the value itself where the window
 * is flat) and, with `err`, the standard error from the sum of squared residuals. The sums of
 * y − K, j·(y − K) and (y − K)² slide in O(1) and are taken again exactly once per window length.
 */
function fits(s: Float64Array, n: number, outs: readonly Series[], ats: readonly number[], err: Series | null): void {
  const m = s.length
  const xm = (n - 1) / 2
  const sxx = (n * (n * n - 1)) / 12
  let k = 0
  let sy = 0
  let sjy = 0
  let syy = 0
  let bad = 0
  let same = 0
  let fresh = n
  for (let i = 0; i < m; i++) {
    const xi = s[i]!
    const ok = xi - xi === 0
    const d = ok ? xi - k : 0
    if (ok) same = i > 0 && xi === s[i - 1] ? same + 1 : 1
    else {
      bad++
      same = 0
    }
    if (i >= n) {
      const yi = s[i - n]!
      const e = yi - yi === 0 ? yi - k : 0
      if (yi - yi !== 0) bad--
      sjy += (n - 1) * d - (sy - e)
      sy += d - e
      syy += d * d - e * e
    } else {
      sjy += i * d
      sy += d
      syy += d * d
    }
    if (i < n - 1 || bad !== 0) continue
    if (++fresh >= n) {
      fresh = 0
      const base = i - n + 1
      k = s[i]!
      sy = 0
      sjy = 0
      syy = 0
      for (let j = 0; j < n; j++) {
        const v = s[base + j]! - k
        sy += v
        sjy += j * v
        syy += v * v
      }
    }
    const b = sxx === 0 ? 0 : (sjy - xm * sy) / sxx
    const a = sy / n - b * xm + k
    const flat = same >= n
    for (let q = 0; q < outs.length; q++) outs[q]![i] = flat ? s[i]! : a + b * ats[q]!
    if (err !== null) {
      let sse = syy - (sy * sy) / n - b * b * sxx
      if (!(sse > 0)) sse = 0
      err[i] = flat ? 0 : Math.sqrt(sse / (n - 2))
    }
  }
}

export function linreg(src: SeriesLike, len: unknown, off = 0): Series {
  return linregAt(src, len, [off])[0]!
}

/** linreg at each of the offsets, from one pass of fits. */
export function linregAt(src: SeriesLike, len: unknown, offs: readonly number[]): Series[] {
  const s = toF64(src)
  const n = length(len)
  const outs = offs.map(() => blank(s.length))
  if (n > s.length) return outs
  if (n === 1) {
    for (const out of outs) for (let i = 0; i < s.length; i++) out[i] = s[i]! - s[i]! === 0 ? s[i]! : NaN
    return outs
  }
  const ats = offs.map((off) => n - 1 - off)
  fits(s, n, outs, ats, null)
  return outs
}

export function linregStderr(src: SeriesLike, len: unknown): Series {
  return linregWithStderr(src, len)[1]
}

/** linreg (offset 0) and linregStderr of the same windows, from one pass of fits. */
export function linregWithStderr(src: SeriesLike, len: unknown): [Series, Series] {
  const n = length(len)
  if (n < 3) return [linreg(src, n), blank(src.length)]
  const s = toF64(src)
  const line = blank(s.length)
  const err = blank(s.length)
  if (n > s.length) return [line, err]
  fits(s, n, [line], [n - 1], err)
  return [line, err]
}

/**
 * Population standard deviation (divided by n). Sums of x − K and (x − K)² slide in O(1) around a
 * reference K taken from the window each time the sums are taken again exactly (once per window
 * length); a window of equal values gives exactly 0.
 */
export function stdev(src: SeriesLike, len: unknown): Series {
  const s = toF64(src)
  const n = length(len)
  const m = s.length
  const out = blank(m)
  if (n > m) return out
  let k = 0
  let s1 = 0
  let s2 = 0
  let bad = 0
  let same = 0
  let fresh = n
  for (let i = 0; i < m; i++) {
    const x = s[i]!
    if (x - x === 0) {
      const d = x - k
      s1 += d
      s2 += d * d
      same = i > 0 && x === s[i - 1] ? same + 1 : 1
    } else {
      bad++
      same = 0
    }
    if (i >= n) {
      const y = s[i - n]!
      if (y - y === 0) {
        const d = y - k
        s1 -= d
        s2 -= d * d
      } else bad--
    }
    if (i < n - 1 || bad !== 0) continue
    if (same >= n) {
      out[i] = 0
      continue
    }
    if (++fresh >= n) {
      fresh = 0
      const base = i - n + 1
      let t = 0
      for (let j = base; j <= i; j++) t += s[j]!
      k = t / n
      s1 = 0
      s2 = 0
      for (let j = base; j <= i; j++) {
        const d = s[j]! - k
        s1 += d
        s2 += d * d
      }
    }
    const mu = s1 / n
    const v = s2 / n - mu * mu
    out[i] = v > 0 ? Math.sqrt(v) : 0
  }
  return out
}

/** Mean absolute deviation from the window's mean; a window of equal values gives exactly 0. */
export function dev(src: SeriesLike, len: unknown): Series {
  const s = toF64(src)
  return deviation(s, length(len), sma(s, len))
}

/**
 * Mean absolute deviation around the given window means. Each window's sum is added up in its
 * own order; four windows at a time, so that the four sums do not wait for one another.
 */
function deviation(s: Float64Array, n: number, avg: Series): Series {
  const m = s.length
  const out = blank(m)
  if (n > m) return out
  let same = 0
  const mus = [0, 0, 0, 0]
  for (let i = 0; i < m; i += 4) {
    // A window is summed when its mean exists (so do all its values) and its values differ.
    let all = i + 4 <= m
    for (let q = 0; q < 4 && i + q < m; q++) {
      const k = i + q
      same = k > 0 && s[k] === s[k - 1] ? same + 1 : 1
      const mu = avg[k]!
      mus[q] = mu
      if (mu - mu !== 0) all = false
      else if (same >= n) {
        out[k] = 0
        all = false
      } else out[k] = -1
    }
    if (all) {
      const mu0 = mus[0]!
      const mu1 = mus[1]!
      const mu2 = mus[2]!
      const mu3 = mus[3]!
      let d0 = 0
      let d1 = 0
      let d2 = 0
      let d3 = 0
      // Each value serves the four windows in turn: one new value read per step.
      let v0 = s[i - n + 1]!
      let v1 = s[i - n + 2]!
      let v2 = s[i - n + 3]!
      for (let j = i - n + 1; j <= i; j++) {
        const v3 = s[j + 3]!
        d0 += Math.abs(v0 - mu0)
        d1 += Math.abs(v1 - mu1)
        d2 += Math.abs(v2 - mu2)
        d3 += Math.abs(v3 - mu3)
        v0 = v1
        v1 = v2
        v2 = v3
      }
      out[i] = d0 / n
      out[i + 1] = d1 / n
      out[i + 2] = d2 / n
      out[i + 3] = d3 / n
      continue
    }
    for (let q = 0; q < 4 && i + q < m; q++) {
      const k = i + q
      if (out[k] !== -1) continue
      const mu = mus[q]!
      let d = 0
      for (let j = k - n + 1; j <= k; j++) d += Math.abs(s[j]! - mu)
      out[k] = d / n
    }
  }
  return out
}

/** Pearson correlation over the last n pairs (population form). */
export function correlation(srcA: SeriesLike, srcB: SeriesLike, len: unknown): Series {
  const a = toF64(srcA)
  const b = toF64(srcB)
  const n = length(len)
  const m = a.length
  const out = blank(m)
  if (n > m || b.length < m) return out
  const pa = badPrefix(a)
  const pb = badPrefix(b)
  for (let i = n - 1; i < m; i++) {
    if (pa[i + 1] !== pa[i + 1 - n] || pb[i + 1] !== pb[i + 1 - n]) continue
    const base = i - n + 1
    let sa = 0
    let sb = 0
    let flatA = true
    let flatB = true
    const a0 = a[base]!
    const b0 = b[base]!
    for (let j = base; j <= i; j++) {
      sa += a[j]!
      sb += b[j]!
      if (a[j] !== a0) flatA = false
      if (b[j] !== b0) flatB = false
    }
    if (flatA || flatB) continue
    const meanA = sa / n
    const meanB = sb / n
    let cov = 0
    let va = 0
    let vb = 0
    for (let j = base; j <= i; j++) {
      const da = a[j]! - meanA
      const db = b[j]! - meanB
      cov += da * db
      va += da * da
      vb += db * db
    }
    if (va > 0 && vb > 0) out[i] = cov / Math.sqrt(va * vb)
  }
  return out
}

/**
 * A window kept sorted by value: one value leaves and one enters per bar, and only the values
 * between the two move. `at` holds each value's bar index.
 */
interface SortedWindow {
  readonly w: Float64Array
  readonly at: Int32Array
  readonly n: number
}

function sortedWindow(n: number): SortedWindow {
  return { w: new Float64Array(n), at: new Int32Array(n), n }
}

/** Fills the window with s[first … first + n − 1] (insertion sort: rebuilt only after a gap). */
function fillSorted(win: SortedWindow, s: Float64Array, first: number): void {
  const { w, at, n } = win
  for (let j = 0; j < n; j++) {
    const x = s[first + j]!
    let k = j - 1
    while (k >= 0 && w[k]! > x) {
      w[k + 1] = w[k]!
      at[k + 1] = at[k]!
      k--
    }
    w[k + 1] = x
    at[k + 1] = first + j
  }
}

/** Bar `gone` (value y) leaves and bar `bar` (value x) enters. */
function slideSorted(win: SortedWindow, y: number, gone: number, x: number, bar: number): void {
  const { w, at, n } = win
  let j = lowerBound(w, n, y)
  while (at[j] !== gone) j++
  if (x >= y) {
    while (j + 1 < n && w[j + 1]! < x) {
      w[j] = w[j + 1]!
      at[j] = at[j + 1]!
      j++
    }
  } else {
    while (j > 0 && w[j - 1]! > x) {
      w[j] = w[j - 1]!
      at[j] = at[j - 1]!
      j--
    }
  }
  w[j] = x
  at[j] = bar
}

/** The share of the previous n values at or below the current one. */
export function percentrank(src: SeriesLike, len: unknown): Series {
  const s = toF64(src)
  const n = length(len)
  const m = s.length
  const out = blank(m)
  if (n >= m) return out
  let bad = 0
  for (let j = 0; j < n; j++) if (s[j]! - s[j]! !== 0) bad++
  for (let i = n; i < m; i++) {
    // The window is s[i − n] … s[i − 1].
    if (i > n) {
      if (s[i - 1]! - s[i - 1]! !== 0) bad++
      if (s[i - n - 1]! - s[i - n - 1]! !== 0) bad--
    }
    const x = s[i]!
    if (bad !== 0 || x - x !== 0) continue
    // Counted as numbers, not branches (the comparisons follow noisy data), in four counters
    // that do not wait for one another.
    let c0 = 0
    let c1 = 0
    let c2 = 0
    let c3 = 0
    let j = i - n
    for (; j + 3 < i; j += 4) {
      c0 += +(s[j]! <= x)
      c1 += +(s[j + 1]! <= x)
      c2 += +(s[j + 2]! <= x)
      c3 += +(s[j + 3]! <= x)
    }
    for (; j < i; j++) c0 += +(s[j]! <= x)
    out[i] = (100 * (c0 + c1 + c2 + c3)) / n
  }
  return out
}

export function percentileNearestRank(src: SeriesLike, len: unknown, pct: number): Series {
  const s = toF64(src)
  const n = length(len)
  const m = s.length
  const out = blank(m)
  if (n > m) return out
  const rank = Math.min(n, Math.max(1, Math.ceil((pct / 100) * n)))
  if (!finite(rank)) return out
  const win = sortedWindow(n)
  let bad = 0
  let valid = false
  for (let i = 0; i < m; i++) {
    if (s[i]! - s[i]! !== 0) bad++
    if (i >= n && s[i - n]! - s[i - n]! !== 0) bad--
    if (i < n - 1) continue
    if (bad !== 0) {
      valid = false
      continue
    }
    if (!valid) {
      fillSorted(win, s, i - n + 1)
      valid = true
    } else slideSorted(win, s[i - n]!, i - n, s[i]!, i)
    out[i] = win.w[rank - 1]!
  }
  return out
}

/** First index below `count` whose value is not less than x. */
function lowerBound(w: Float64Array, count: number, x: number): number {
  let lo = 0
  let hi = count
  while (lo < hi) {
    const mid = (lo + hi) >> 1
    if (w[mid]! < x) lo = mid + 1
    else hi = mid
  }
  return lo
}

export function swma(src: SeriesLike): Series {
  return swmaOwn(copyOf(src))
}

/** A power of two above the most indexes a window's queue can hold. */
function queueSize(n: number, m: number): number {
  let size = 2
  while (size <= Math.min(n, m)) size *= 2
  return size
}

// Rolling extremes over a monotonic queue of bar indexes, skipping values that are not finite.
// Equal values leave the queue too, so the most recent of equal extremes is the one kept. The
// highest and the lowest are two copies of one loop: a direction tested inside the queue's inner
// loop would cost as much as the loop itself.

/** The highest value of each window, or with `bars` its offset from the current bar. */
function highQueue(src: SeriesLike, len: unknown, bars: boolean): Series {
  const s = toF64(src)
  const n = length(len)
  const m = s.length
  const out = blank(m)
  const q = new Int32Array(queueSize(n, m))
  const mask = q.length - 1
  let head = 0
  let tail = 0
  for (let i = 0; i < m; i++) {
    const x = s[i]!
    if (x - x === 0) {
      while (tail > head && s[q[(tail - 1) & mask]!]! <= x) tail--
      q[tail++ & mask] = i
    }
    if (tail > head && q[head & mask]! <= i - n) head++
    if (i >= n - 1 && tail > head) {
      const k = q[head & mask]!
      out[i] = bars ? k - i : s[k]!
    }
  }
  return out
}

/** The lowest value of each window, or with `bars` its offset from the current bar. */
function lowQueue(src: SeriesLike, len: unknown, bars: boolean): Series {
  const s = toF64(src)
  const n = length(len)
  const m = s.length
  const out = blank(m)
  const q = new Int32Array(queueSize(n, m))
  const mask = q.length - 1
  let head = 0
  let tail = 0
  for (let i = 0; i < m; i++) {
    const x = s[i]!
    if (x - x === 0) {
      while (tail > head && s[q[(tail - 1) & mask]!]! >= x) tail--
      q[tail++ & mask] = i
    }
    if (tail > head && q[head & mask]! <= i - n) head++
    if (i >= n - 1 && tail > head) {
      const k = q[head & mask]!
      out[i] = bars ? k - i : s[k]!
    }
  }
  return out
}

// The extreme values alone come from blocks of n bars: a window is the end of one block and the
// start of the next, so its extreme is that of the block's running extreme from the right and the
// next block's from the left. Ties go to the later bar, as in the queues (it tells +0 from −0).

export function highest(src: SeriesLike, len: unknown): Series {
  const s = toF64(src)
  const n = length(len)
  const m = s.length
  if (n > m) return blank(m)
  // Every bar is written below: the warm-up and windows without a finite value as NaN.
  const out = new Float64Array(m)
  // The running highest from the right of the previous and of the current block.
  let prev = new Float64Array(n)
  let cur = new Float64Array(n)
  for (let b = 0; b < m; b += n) {
    const e = b + n < m ? b + n : m
    let h = -Infinity
    for (let i = e - 1; i >= b; i--) {
      const x = s[i]!
      if (x - x === 0 && x > h) h = x
      cur[i - b] = h
    }
    let g = -Infinity
    for (let i = b; i < e; i++) {
      const x = s[i]!
      if (x - x === 0 && x >= g) g = x
      if (i < n - 1) {
        out[i] = NaN
        continue
      }
      let v = g
      // The window starts in the previous block unless it is this whole block.
      const a = i - n + 1
      if (a !== b) {
        const hv = prev[a - b + n]!
        if (hv > g) v = hv
      }
      out[i] = v !== -Infinity ? v : NaN
    }
    const t = prev
    prev = cur
    cur = t
  }
  return out
}

export function lowest(src: SeriesLike, len: unknown): Series {
  const s = toF64(src)
  const n = length(len)
  const m = s.length
  if (n > m) return blank(m)
  // Every bar is written below: the warm-up and windows without a finite value as NaN.
  const out = new Float64Array(m)
  let prev = new Float64Array(n)
  let cur = new Float64Array(n)
  for (let b = 0; b < m; b += n) {
    const e = b + n < m ? b + n : m
    let h = Infinity
    for (let i = e - 1; i >= b; i--) {
      const x = s[i]!
      if (x - x === 0 && x < h) h = x
      cur[i - b] = h
    }
    let g = Infinity
    for (let i = b; i < e; i++) {
      const x = s[i]!
      if (x - x === 0 && x <= g) g = x
      if (i < n - 1) {
        out[i] = NaN
        continue
      }
      let v = g
      const a = i - n + 1
      if (a !== b) {
        const hv = prev[a - b + n]!
        if (hv < g) v = hv
      }
      out[i] = v !== Infinity ? v : NaN
    }
    const t = prev
    prev = cur
    cur = t
  }
  return out
}

/** Offset (0 or negative) of the highest value; on ties the most recent bar. */
export function highestbars(s: SeriesLike, len: unknown): Series {
  return highQueue(s, len, true)
}

/** Offset (0 or negative) of the lowest value; on ties the most recent bar. */
export function lowestbars(s: SeriesLike, len: unknown): Series {
  return lowQueue(s, len, true)
}

/** s[i - k]; NaN outside the series. */
// For a whole shift k the bars i whose i − k lies in the series are firstOf … lastOf − 1.
const firstOf = (k: number, m: number): number => (k < 0 ? 0 : k > m ? m : k)
const lastOf = (k: number, m: number): number => (k < 0 ? (m + k > 0 ? m + k : 0) : m)

export function shift(src: SeriesLike, k: number): Series {
  const m = src.length
  const out = blank(m)
  if (Number.isInteger(k)) {
    for (let i = firstOf(k, m), last = lastOf(k, m); i < last; i++) out[i] = src[i - k]!
    return out
  }
  for (let i = 0; i < m; i++) {
    const j = i - k
    if (Number.isInteger(j) && j >= 0 && j < m) out[i] = src[j]!
  }
  return out
}

export function change(src: SeriesLike, k = 1): Series {
  const m = src.length
  const out = blank(m)
  if (Number.isInteger(k)) {
    for (let i = firstOf(k, m), last = lastOf(k, m); i < last; i++) out[i] = src[i]! - src[i - k]!
    return out
  }
  for (let i = 0; i < m; i++) {
    const j = i - k
    if (Number.isInteger(j) && j >= 0 && j < m) out[i] = src[i]! - src[j]!
  }
  return out
}

/** roc written into `out` (the same length as `src`). */
export function rocInto(out: Float64Array, src: SeriesLike, k: number): Series {
  const m = src.length
  if (Number.isInteger(k) && src instanceof Float64Array) {
    // The same, without testing each bar's index: NaN before bar k (and everywhere past the end).
    const first = firstOf(k, m)
    const last = lastOf(k, m)
    for (let i = 0; i < first; i++) out[i] = NaN
    for (let i = first; i < last; i++) {
      const b = src[i - k]!
      out[i] = b === 0 ? NaN : (100 * (src[i]! - b)) / b
    }
    for (let i = last; i < m; i++) out[i] = NaN
    return out
  }
  for (let i = 0; i < m; i++) {
    const j = i - k
    const b = Number.isInteger(j) && j >= 0 && j < m ? src[j]! : 0
    out[i] = b === 0 ? NaN : (100 * (src[i]! - b)) / b
  }
  return out
}

export function roc(src: SeriesLike, k = 1): Series {
  return rocInto(new Float64Array(src.length), src, k)
}

/** Running total, counting values that are not finite as 0. */
export function cum(src: SeriesLike): Series {
  const m = src.length
  const out = new Float64Array(m)
  let acc = 0
  for (let i = 0; i < m; i++) {
    const x = src[i]!
    if (finite(x)) acc += x
    out[i] = acc
  }
  return out
}

export function fixnan(src: SeriesLike): Series {
  const m = src.length
  const out = new Float64Array(m)
  let last = NaN
  for (let i = 0; i < m; i++) {
    const x = src[i]!
    if (Number.isNaN(x)) out[i] = last
    else {
      out[i] = x
      if (finite(x)) last = x
    }
  }
  return out
}

export function tr(x: OhlcData, handleNa = true): Series {
  const { h, l, c } = x
  const m = h.length
  const out = new Float64Array(m)
  if (m === 0) return out
  out[0] = handleNa ? h[0]! - l[0]! : NaN
  for (let i = 1; i < m; i++) {
    const hi = h[i]!
    const lo = l[i]!
    const pc = c[i - 1]!
    out[i] = Math.max(hi - lo, Math.abs(hi - pc), Math.abs(lo - pc))
  }
  return out
}

export function atr(x: OhlcData, len: unknown): Series {
  return rmaOwn(tr(x), len)
}

/** Wilder's RSI: the two smoothed averages run side by side in one pass. */
export function rsi(src: SeriesLike, len: unknown): Series {
  const s = toF64(src)
  const n = length(len)
  const m = s.length
  const out = blank(m)
  const alpha = 1 / n
  const beta = 1 - alpha
  let up = NaN
  let down = NaN
  let count = 0
  let seedUp = 0
  let seedDown = 0
  let seeded = false
  for (let i = 1; i < m; i++) {
    const d = s[i]! - s[i - 1]!
    if (d - d !== 0) {
      // A gap: while seeding it restarts the count; afterwards it leaves one NaN.
      if (!seeded) {
        count = 0
        seedUp = 0
        seedDown = 0
      }
      continue
    }
    const u = d > 0 ? d : 0
    const w = d < 0 ? -d : 0
    if (!seeded) {
      seedUp += u
      seedDown += w
      if (++count < n) continue
      up = seedUp / n
      down = seedDown / n
      seeded = true
    } else {
      up = alpha * u + beta * up
      down = alpha * w + beta * down
    }
    out[i] = down === 0 ? 100 : up === 0 ? 0 : 100 - 100 / (1 + up / down)
  }
  return out
}

export function stoch(s: SeriesLike, h: SeriesLike, l: SeriesLike, len: unknown): Series {
  const hh = highest(h, len)
  return stochInto(hh, s, hh, lowest(l, len))
}

/** stoch from the window's highest and lowest, written into `out` (which may be `hh`). */
export function stochInto(out: Float64Array, s: SeriesLike, hh: SeriesLike, ll: SeriesLike): Series {
  for (let i = 0; i < out.length; i++) {
    const lo = ll[i]!
    const range = hh[i]! - lo
    out[i] = range === 0 ? NaN : (100 * (s[i]! - lo)) / range
  }
  return out
}

export function cci(src: SeriesLike, len: unknown): Series {
  const s = toF64(src)
  const avg = sma(s, len)
  const d = deviation(s, length(len), avg)
  for (let i = 0; i < d.length; i++) {
    const dv = d[i]!
    d[i] = dv === 0 ? NaN : (s[i]! - avg[i]!) / (0.015 * dv)
  }
  return d
}

export function mfi(s: SeriesLike, v: SeriesLike, len: unknown): Series {
  const m = s.length
  const pos = new Float64Array(m)
  const neg = new Float64Array(m)
  pos[0] = NaN
  neg[0] = NaN
  for (let i = 1; i < m; i++) {
    const d = s[i]! - s[i - 1]!
    if (Number.isNaN(d)) {
      pos[i] = NaN
      neg[i] = NaN
    } else {
      const flow = v[i]! * s[i]!
      pos[i] = d > 0 ? flow : 0
      neg[i] = d < 0 ? flow : 0
    }
  }
  const ps = sum(pos, len)
  const ns = sum(neg, len)
  const out = blank(m)
  for (let i = 0; i < m; i++) {
    const a = ps[i]!
    const b = ns[i]!
    if (Number.isNaN(a) || Number.isNaN(b)) continue
    out[i] = b === 0 ? 100 : 100 - 100 / (1 + a / b)
  }
  return out
}

/** True strength as a ratio (not multiplied by 100). */
export function tsi(s: SeriesLike, short: unknown, long: unknown): Series {
  const d = change(s)
  const num = emaOwn(ema(d, long), short)
  for (let i = 0; i < d.length; i++) d[i] = Math.abs(d[i]!)
  const den = emaOwn(emaOwn(d, long), short)
  for (let i = 0; i < num.length; i++) {
    const q = den[i]!
    num[i] = q === 0 ? NaN : num[i]! / q
  }
  return num
}

/**
 * Rank correlation index over a window kept sorted by value: price rank 1 for the highest value,
 * equal values sharing the mean of their ranks; time rank 1 for the newest bar up to n.
 *
 * With each value's own position j as its price rank, the value of bar k at position j is off
 * by e = c + u, u = j − (k − B), c = i + 1 − n − B, so Σe² = n·c² + 2c·Σu + Σu². Σu follows
 * from the window's bars; Σu² changes only where values move when the window slides. Groups of
 * equal values are corrected for afterwards (only while the window holds any). Every term is a
 * whole number or a multiple of ¼ well below 2⁵³ (B is moved up now and then), so the sums are
 * exact and equal the sum of the squares however it is taken.
 */
export function rci(src: SeriesLike, len: unknown): Series {
  const s = toF64(src)
  const n = length(len)
  const m = s.length
  const out = blank(m)
  if (n < 2 || n > m) return out
  // Sorted values at w[1 … n] between two sentinels (−∞ and +∞) that end every scan without a
  // bounds test; position p holds rank p − 1 in the terms above. `at` holds each value's bar.
  const w = new Float64Array(n + 2)
  const at = new Int32Array(n + 2)
  w[0] = -Infinity
  w[n + 1] = Infinity
  // The sorted position of each bar of the window, by bar index modulo a power of two ≥ n.
  let size = 2
  while (size < n) size *= 2
  const mask = size - 1
  const pos = new Int32Array(size)
  const scale = 600 / (n * (n * n - 1))
  // n − the number of distinct values in the window.
  let ties = 0
  let base = 0
  let su2 = 0
  let bad = 0
  let valid = false
  for (let i = 0; i < m; i++) {
    if (s[i]! - s[i]! !== 0) bad++
    if (i >= n && s[i - n]! - s[i - n]! !== 0) bad--
    if (i < n - 1) continue
    if (bad !== 0) {
      valid = false
      continue
    }
    if (!valid) {
      valid = true
      const first = i - n + 1
      for (let j = 1; j <= n; j++) {
        const x = s[first + j - 1]!
        let k = j - 1
        while (w[k]! > x) {
          w[k + 1] = w[k]!
          at[k + 1] = at[k]!
          k--
        }
        w[k + 1] = x
        at[k + 1] = first + j - 1
      }
      w[n + 1] = Infinity
      ties = 0
      for (let p = 1; p <= n; p++) {
        pos[at[p]! & mask] = p
        if (w[p] === w[p - 1]) ties++
      }
      base = i
    } else {
      // Bar i − n (value y) leaves, bar i (value x) enters; only the values between them move,
      // each by one position. Each moved value's u changes by one: (u ∓ 1)² − u² = 1 ∓ 2u, and
      // the u of the moved values add up to the sum of their ranks less their bars plus B each.
      const y = s[i - n]!
      const x = s[i]!
      let p = pos[(i - n) & mask]!
      if (w[p - 1] === y || w[p + 1] === y) ties--
      const gone = p - 1 - (i - n - base)
      su2 -= gone * gone
      const from = p
      let bars = 0
      if (x >= y) {
        while (w[p + 1]! < x) {
          const k = at[p + 1]!
          w[p] = w[p + 1]!
          at[p] = k
          pos[k & mask] = p
          bars += k
          p++
        }
        const count = p - from
        // Ranks from − 1 + 1 … p − 1 + 1 before the move (p − 1 being the rank of position p).
        const moved = (count * (from + p - 1)) / 2 - bars + count * base
        su2 += count - 2 * moved
      } else {
        while (w[p - 1]! > x) {
          const k = at[p - 1]!
          w[p] = w[p - 1]!
          at[p] = k
          pos[k & mask] = p
          bars += k
          p--
        }
        const count = from - p
        const moved = (count * (p + from - 3)) / 2 - bars + count * base
        su2 += count + 2 * moved
      }
      w[p] = x
      at[p] = i
      pos[i & mask] = p
      const come = p - 1 - (i - base)
      su2 += come * come
      if (w[p - 1] === x || w[p + 1] === x) ties++
    }
    if (i === base || i - base > 65536) {
      base = i
      su2 = 0
      for (let p = 1; p <= n; p++) {
        const u = p - 1 - (at[p]! - base)
        su2 += u * u
      }
    }
    const c = i + 1 - n - base
    const su = n * (n - 1) - n * (i - base)
    let d2 = n * c * c + 2 * c * su + su2
    if (ties !== 0) d2 += tieCorrection(w, at, n, i + 1 - n)
    out[i] = 100 - d2 * scale
  }
  return out
}

/**
 * What sharing the mean rank changes in the sum of squares: a value at rank t of a group of
 * equal values j … k moves its rank by δ = (j + k) / 2 − t, its square by 2·e·δ + δ². The values
 * sit at w[1 … n] (rank t at t + 1).
 */
function tieCorrection(w: Float64Array, at: Int32Array, n: number, c: number): number {
  let corr = 0
  let j = 0
  while (j < n - 1) {
    if (w[j + 2] !== w[j + 1]) {
      j++
      continue
    }
    let k = j + 1
    while (k + 1 < n && w[k + 2] === w[j + 1]) k++
    const mid = (j + k) / 2
    for (let t = j; t <= k; t++) {
      const e = c + t - at[t + 1]!
      const d = mid - t
      corr += 2 * e * d + d * d
    }
    j = k + 1
  }
  return corr
}

export function pivothigh(src: SeriesLike, left: number, right: number): Series {
  return pivot(src, left, right, true)
}

export function pivotlow(src: SeriesLike, left: number, right: number): Series {
  return pivot(src, left, right, false)
}

/** The pivot value on its confirmation bar k + right; an equal neighbour prevents the pivot. */
function pivot(src: SeriesLike, left: number, right: number, high: boolean): Series {
  const s = toF64(src)
  const m = s.length
  const out = blank(m)
  for (let i = left + right; i < m; i++) {
    const k = i - right
    const v = s[k]
    if (v === undefined || !finite(v)) continue
    let ok = true
    for (let j = k - left; j <= i && ok; j++) {
      if (j === k) continue
      const w = s[j]
      if (w === undefined || !finite(w) || (high ? !(w < v) : !(w > v))) ok = false
    }
    if (ok) out[i] = v
  }
  return out
}

export function zigzag(
  x: Pick<BarData, 'h' | 'l'>,
  dev: number | ((i: number) => number),
  depth: number,
): ZigzagPivot[] {
  const d = length(depth)
  const { h, l } = x
  const n = h.length
  const pivots: ZigzagPivot[] = []
  if (n <= 2 * d) return pivots
  // No bar within d has a higher high exactly when the bar's high is the highest finite high of
  // that window and no high in it is +Infinity (lows alike with −Infinity; NaN compares false).
  const w = 2 * d + 1
  const hh = highest(h, w)
  const ll = lowest(l, w)
  // Counts of the infinite extremes before each bar, only kept when there are any.
  let up: Int32Array | null = null
  let down: Int32Array | null = null
  for (let i = 0; i < n && !up; i++) if (h[i] === Infinity || l[i] === -Infinity) up = new Int32Array(n + 1)
  if (up) {
    down = new Int32Array(n + 1)
    for (let i = 0; i < n; i++) {
      up[i + 1] = up[i]! + (h[i] === Infinity ? 1 : 0)
      down[i + 1] = down[i]! + (l[i] === -Infinity ? 1 : 0)
    }
  }
  for (let i = d; i < n - d; i++) {
    const hi = h[i]!
    const lo = l[i]!
    if (finite(hi) && hi === hh[i + d] && (!up || up[i + d + 1] === up[i - d])) take({ i, p: hi, hi: true })
    if (finite(lo) && lo === ll[i + d] && (!down || down[i + d + 1] === down[i - d])) take({ i, p: lo, hi: false })
  }
  return pivots

  function take(c: ZigzagPivot): void {
    // A pivot at 0 has no relative swing; none is kept, so no swing is ever divided by 0.
    if (c.p === 0) return
    const last = pivots[pivots.length - 1]
    if (!last) {
      pivots.push(c)
      return
    }
    if (last.hi === c.hi) {
      if (c.hi ? c.p > last.p : c.p < last.p) pivots[pivots.length - 1] = c
      return
    }
    const thr = typeof dev === 'function' ? dev(c.i) : dev
    if (typeof thr !== 'number' || !finite(thr)) return
    // Relative to the size of the last pivot, so negative prices (spreads) swing as positive ones.
    if ((Math.abs(c.p - last.p) / Math.abs(last.p)) * 100 >= thr) pivots.push(c)
  }
}

const DAY_MS = 86_400_000

export function periodKey(t: number, p: unknown): number {
  if (typeof p === 'number') return Math.floor(t / (p * 60_000))
  if (p === 'M' || p === 'Q' || p === 'Y') {
    const date = new Date(t)
    const year = date.getUTCFullYear()
    const month = date.getUTCMonth()
    if (p === 'M') return year * 12 + month
    if (p === 'Q') return year * 4 + Math.floor(month / 3)
    return year
  }
  // Day 0 (1 January 1970) was a Thursday; + 3 makes weeks start on Monday.
  if (p === 'W') return Math.floor((t / DAY_MS + 3) / 7)
  return Math.floor(t / DAY_MS)
}

/** The times [from, to) of the calendar period (month, quarter or year) holding t. */
function calendarSpan(t: number, p: 'M' | 'Q' | 'Y'): [number, number] {
  const date = new Date(t)
  const year = date.getUTCFullYear()
  const month = date.getUTCMonth()
  if (p === 'Y') return [Date.UTC(year, 0, 1), Date.UTC(year + 1, 0, 1)]
  const first = p === 'Q' ? month - (month % 3) : month
  return [Date.UTC(year, first, 1), Date.UTC(year, first + (p === 'Q' ? 3 : 1), 1)]
}

export function periods(x: Pick<BarData, 't' | 'o' | 'h' | 'l' | 'c'>, p: unknown): Period[] {
  const out: Period[] = []
  const { t, o, h, l, c } = x
  let cur: Period | null = null
  // Calendar keys need a date; bars inside the current period's span keep its key without one.
  const calendar = p === 'M' || p === 'Q' || p === 'Y' ? p : null
  let from = Infinity
  let to = -Infinity
  let key = NaN
  for (let i = 0; i < t.length; i++) {
    const ti = t[i]!
    let k: number
    if (calendar === null) k = periodKey(ti, p)
    else {
      if (!(ti >= from && ti < to)) {
        key = periodKey(ti, calendar)
        ;[from, to] = finite(ti) ? calendarSpan(ti, calendar) : [Infinity, -Infinity]
      }
      k = key
    }
    if (cur && cur.k === k) {
      cur.b = i
      if (h[i]! > cur.h) cur.h = h[i]!
      if (l[i]! < cur.l) cur.l = l[i]!
      cur.c = c[i]!
    } else {
      cur = { k, a: i, b: i, o: o[i]!, h: h[i]!, l: l[i]!, c: c[i]! }
      out.push(cur)
    }
  }
  return out
}

const SYNODIC = 29.530588861
const EPOCH_JDE = 2451550.09766
const RAD = Math.PI / 180

/** New or full moon time (JDE) of lunation k (k + 0.5 for a full moon), periodic terms through Ω. */
function moonPhaseJde(k: number, full: boolean): number {
  const T = k / 1236.85
  const T2 = T * T
  const T3 = T2 * T
  const T4 = T3 * T
  const jde =
    EPOCH_JDE + SYNODIC * k + 0.00015437 * T2 - 0.00000015 * T3 + 0.00000000073 * T4
  const E = 1 - 0.002516 * T - 0.0000074 * T2
  const M = (2.5534 + 29.1053567 * k - 0.0000014 * T2 - 0.00000011 * T3) * RAD
  const Mp =
    (201.5643 + 385.81693528 * k + 0.0107582 * T2 + 0.00001238 * T3 - 0.000000058 * T4) * RAD
  const F =
    (160.7108 + 390.67050284 * k - 0.0016118 * T2 - 0.00000227 * T3 + 0.000000011 * T4) * RAD
  const Om = (124.7746 - 1.56375588 * k + 0.0020672 * T2 + 0.00000215 * T3) * RAD
  const sin = Math.sin
  const c = full
    ? [-0.40614, 0.17302, 0.01614, 0.01043, 0.00734, -0.00515, 0.00209]
    : [-0.4072, 0.17241, 0.01608, 0.01039, 0.00739, -0.00514, 0.00208]
  const corr =
    c[0]! * sin(Mp) +
    c[1]! * E * sin(M) +
    c[2]! * sin(2 * Mp) +
    c[3]! * sin(2 * F) +
    c[4]! * E * sin(Mp - M) +
    c[5]! * E * sin(Mp + M) +
    c[6]! * E * E * sin(2 * M) -
    0.00111 * sin(Mp - 2 * F) -
    0.00057 * sin(Mp + 2 * F) +
    0.00056 * E * sin(2 * Mp + M) -
    0.00042 * sin(3 * Mp) +
    0.00042 * E * sin(M + 2 * F) +
    0.00038 * E * sin(M - 2 * F) -
    0.00024 * E * sin(2 * Mp - M) -
    0.00017 * sin(Om)
  return jde + corr
}

export function moonPhases(t0: number, t1: number): MoonEvent[] {
  const jd = (t: number): number => t / DAY_MS + 2440587.5
  const k0 = Math.floor((jd(t0) - EPOCH_JDE) / SYNODIC) - 1
  const k1 = Math.ceil((jd(t1) - EPOCH_JDE) / SYNODIC) + 1
  const out: MoonEvent[] = []
  if (!finite(k0) || !finite(k1)) return out
  for (let k = k0; k <= k1; k++) {
    for (const full of [false, true]) {
      const t = (moonPhaseJde(full ? k + 0.5 : k, full) - 2440587.5) * DAY_MS
      if (t >= t0 && t <= t1) out.push({ t, full })
    }
  }
  out.sort((a, b) => a.t - b.t)
  return out
}

/** The library as published to the namespace. */
export const TA = Object.freeze({
  fin,
  blank,
  zip,
  rolling,
  mean,
  nz,
  sma,
  sum,
  ema,
  rma,
  emaAlpha,
  wma,
  vwma,
  hma,
  dema,
  tema,
  alma,
  linreg,
  stdev,
  dev,
  highest,
  lowest,
  highestbars,
  lowestbars,
  shift,
  change,
  roc,
  cum,
  fixnan,
  tr,
  atr,
  rsi,
  stoch,
  cci,
  mfi,
  correlation,
  percentrank,
  percentileNearestRank,
  swma,
  tsi,
  ma,
  MA_TYPES,
  kama,
  pivothigh,
  pivotlow,
  rci,
  periodKey,
  periods,
  zigzag,
  moonPhases,
  hamming,
  linregStderr,
})

export type TALibrary = typeof TA

declare module '../scripts/types' {
  interface QZNamespace {
    TA?: TALibrary
  }
}

export const taScript: EngineScriptRecord = {
  name: 'indicators/ta.js',
  install(env) {
    env.window.QZ.TA = TA
  },
}

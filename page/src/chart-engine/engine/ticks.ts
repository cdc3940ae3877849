// Axis tick tables: the price step and its ticks, and the time ticks with their labels.

import { civilFromDays, DAY_MS, MONTH_SHORT, pad2, type CivilDate } from './calendar'
import type { EngineBar } from './types'
import { timeAtIndex } from './bars'

const PRICE_TICK_PX = 36
const PRICE_MULTIPLIERS = [1, 2, 2.5, 5] as const
const TOLERANCE = 1e-9

/** The price tick step for a span shown over a height, never finer than the symbol's digits. */
export function priceTickStep(span: number, priceH: number, digits: number): number {
  const raw = priceH > 0 ? (span * PRICE_TICK_PX) / priceH : span / 6
  const least = Math.pow(10, -digits)
  const start = Math.max(Number.isFinite(raw) ? raw : 0, least)
  const k0 = Math.floor(Math.log10(start))
  let candidate = least
  for (let k = k0; k <= k0 + 40; k++) {
    const decade = Math.pow(10, k)
    for (const m of PRICE_MULTIPLIERS) {
      if (m === 2.5 && Math.max(0, 1 - k) > digits) continue
      candidate = m * decade
      if (candidate >= raw * (1 - TOLERANCE) && candidate >= least * (1 - TOLERANCE)) return candidate
    }
  }
  return candidate
}

/** Multiples of the step from low up to high, at most 400, each rounded to 12 decimals. */
export function priceTicks(low: number, high: number, step: number, out: number[] = []): number[] {
  out.length = 0
  if (!(step > 0) || !Number.isFinite(low) || !Number.isFinite(high)) return out
  const start = Math.ceil(low / step)
  for (let k = start; out.length < 400; k++) {
    const v = Math.round(k * step * 1e12) / 1e12
    if (v > high) break
    out.push(v)
  }
  return out
}

type TimeUnitKind = 'minute' | 'hour' | 'day' | 'week' | 'month' | 'year'

export interface TimeCandidate {
  readonly kind: TimeUnitKind
  readonly n: number
  readonly len: number
  readonly base: number
}

const MIN = 60_000
const HOUR = 3_600_000
const MONTH_LEN = 30.44 * DAY_MS
const YEAR_LEN = 365.25 * DAY_MS

export const TIME_CANDIDATES: readonly TimeCandidate[] = Object.freeze([
  ...[1, 2, 5, 10, 15, 30].map((n) => ({ kind: 'minute' as const, n, len: n * MIN, base: 0 })),
  ...[1, 2, 3, 4, 6, 12].map((n) => ({ kind: 'hour' as const, n, len: n * HOUR, base: 1 })),
  ...[1, 2].map((n) => ({ kind: 'day' as const, n, len: n * DAY_MS, base: 2 })),
  { kind: 'week' as const, n: 1, len: 7 * DAY_MS, base: 2 },
  ...[1, 2, 3, 6].map((n) => ({ kind: 'month' as const, n, len: n * MONTH_LEN, base: 3 })),
  ...[1, 2, 5, 10, 20, 50].map((n) => ({ kind: 'year' as const, n, len: n * YEAR_LEN, base: 4 })),
])

export const TIME_LABEL_PX = 56

export function chooseTimeCandidate(step: number, spacing: number): TimeCandidate {
  for (const c of TIME_CANDIDATES) {
    if (c.len < step) continue
    if ((c.kind === 'minute' || c.kind === 'hour') && c.len % step !== 0) continue
    if ((c.len / step) * spacing >= TIME_LABEL_PX) return c
  }
  return TIME_CANDIDATES[TIME_CANDIDATES.length - 1]!
}

export interface TimeTick {
  readonly i: number
  readonly label: string
  readonly bold: boolean
  readonly rank: number
}

export interface TimeTickInput {
  readonly bars: readonly EngineBar[]
  readonly step: number
  readonly spacing: number
  /** Fractional bar index at the plot's left edge. */
  readonly left: number
  /** Fractional bar index at the plot's right edge. */
  readonly right: number
  readonly toDisplay: (t: number) => number
}

const MAX_SCAN_BACK = 200_000
const MAX_PAST_LAST = 32

function bucketOf(c: TimeCandidate, t: number, day: number, d: CivilDate): number {
  switch (c.kind) {
    case 'minute':
    case 'hour':
      return Math.floor(t / c.len)
    case 'day':
      return Math.floor(day / c.n)
    case 'week':
      return Math.floor((day + 3) / 7)
    case 'month':
      return Math.floor((d.year * 12 + d.month) / c.n)
    case 'year':
      return Math.floor(d.year / c.n)
  }
}

/** The ticks of the time axis for the bars between the plot's edges, thinned to fit. */
export function computeTimeTicks(input: TimeTickInput): TimeTick[] {
  const { bars, step, spacing, toDisplay } = input
  if (bars.length === 0 || !(spacing > 0)) return []
  const c = chooseTimeCandidate(step, spacing)
  const last = bars.length - 1
  const end = Math.min(Math.ceil(input.right), last + MAX_PAST_LAST)
  const start = Math.max(Math.floor(input.left), Math.floor(input.right) - MAX_SCAN_BACK)
  if (end < start) return []
  const prev: CivilDate = { year: 0, month: 0, day: 0 }
  const cur: CivilDate = { year: 0, month: 0, day: 0 }
  let pt = toDisplay(timeAtIndex(bars, start - 1, step))
  let pDay = Math.floor(pt / DAY_MS)
  civilFromDays(pDay, prev)
  let pBucket = bucketOf(c, pt, pDay, prev)
  const raw: TimeTick[] = []
  for (let i = start; i <= end; i++) {
    const t = toDisplay(timeAtIndex(bars, i, step))
    const day = Math.floor(t / DAY_MS)
    civilFromDays(day, cur)
    const bucket = bucketOf(c, t, day, cur)
    if (bucket !== pBucket && Number.isFinite(t)) {
      const crossed =
        cur.year !== prev.year
          ? 4
          : cur.month !== prev.month
            ? 3
            : day !== pDay
              ? 2
              : Math.floor(t / HOUR) !== Math.floor(pt / HOUR)
                ? 1
                : 0
      const rank = Math.max(c.base, crossed)
      raw.push({ i, rank, bold: rank > c.base, label: tickLabel(rank, t, cur) })
    }
    pt = t
    pDay = day
    pBucket = bucket
    prev.year = cur.year
    prev.month = cur.month
    prev.day = cur.day
  }
  return thinTicks(raw, spacing)
}

function tickLabel(rank: number, t: number, d: CivilDate): string {
  if (rank >= 4) return String(d.year)
  if (rank === 3) return MONTH_SHORT[d.month]!
  if (rank === 2) return String(d.day)
  const minutes = Math.floor((t - Math.floor(t / DAY_MS) * DAY_MS) / MIN)
  return pad2(Math.floor(minutes / 60)) + ':' + pad2(minutes % 60)
}

/** Keeps the highest-ranked ticks that stay 0.7 label distances apart, in index order. */
export function thinTicks(ticks: readonly TimeTick[], spacing: number): TimeTick[] {
  const minGap = 0.7 * TIME_LABEL_PX
  const order = [...ticks].sort((a, b) => b.rank - a.rank || a.i - b.i)
  const kept: TimeTick[] = []
  for (const t of order) {
    if (kept.every((k) => Math.abs(k.i - t.i) * spacing >= minGap)) kept.push(t)
  }
  return kept.sort((a, b) => a.i - b.i)
}

// The balance chart's geometry: the value scale, the trade-spaced places of the balance points,
// the step line, the trade counts under the plot and the nearest mark to the pointer.
import type { BalancePoint } from './closedTrades'

/** The plot's drawing space, stretched to its box. */
export const PLOT_W = 1000
export const PLOT_H = 210
/** A mark is reached by a pointer closer than this, in px. */
export const MARK_REACH_PX = 12
/** Past this share of the width a tip opens to the left of its mark. */
export const TIP_FLIP_PCT = 62

// Ratios such as 0.3 ÷ 0.1 come out a hair above the whole number.
const EPS = 1e-9

/** 1, 2, 5 or 10 times the power of ten of v. */
export function niceStep(v: number): number {
  const p = 10 ** Math.floor(Math.log10(v))
  const m = v / p
  if (m <= 1 + EPS) return p
  if (m <= 2 + EPS) return p * 2
  if (m <= 5 + EPS) return p * 5
  return p * 10
}

export interface BalanceScale {
  low: number
  high: number
  step: number
  /** The axis runs from bottom to top. */
  bottom: number
  top: number
  /** A tick at every step from bottom to top. */
  ticks: number[]
  /** Decimals of the tick labels. */
  decimals: number
}

export function balanceScale(values: readonly number[]): BalanceScale {
  let low = Infinity
  let high = -Infinity
  for (const v of values) {
    if (v < low) low = v
    if (v > high) high = v
  }
  if (!Number.isFinite(low)) low = high = 0
  const margin = high > low ? (high - low) * 0.06 : Math.max(0.02, Math.abs(low) * 0.001)
  const step = niceStep(Math.max(0.01, (high - low + 2 * margin) / 5))
  const first = Math.floor((low - margin) / step + EPS)
  const last = Math.ceil((high + margin) / step - EPS)
  const decimals = Math.max(0, -Math.floor(Math.log10(step) + EPS))
  const ticks: number[] = []
  for (let i = first; i <= last; i++) ticks.push(Number((i * step).toFixed(decimals + 2)))
  return { low, high, step, bottom: ticks[0]!, top: ticks[ticks.length - 1]!, ticks, decimals }
}

export interface BalanceSlots {
  /** One place per balance point. */
  places: number[]
  /** The place the line ends at. */
  extent: number
}

/**
 * Places of the balance points on the trade-spaced axis: the first at 0, each trade's closing deal
 * at its marker's place (1 for the oldest), the points between two of them spread evenly, and the
 * end a whole place further when the balance still moved after the last trade, else a quarter.
 */
export function balanceSlots(points: readonly Pick<BalancePoint, 'v' | 'ticket'>[], markerTickets: readonly number[]): BalanceSlots {
  const placeOf = new Map<number, number>()
  markerTickets.forEach((ticket, i) => placeOf.set(ticket, i + 1))
  const n = points.length
  const places = new Array<number>(n).fill(NaN)
  if (n === 0) return { places, extent: 1 }
  const anchors: number[] = [0]
  places[0] = 0
  for (let i = 1; i < n; i++) {
    const ticket = points[i]!.ticket
    const place = ticket === null ? undefined : placeOf.get(ticket)
    if (place !== undefined) {
      places[i] = place
      anchors.push(i)
    }
  }
  const lastAnchor = anchors[anchors.length - 1]!
  const anchorPlace = places[lastAnchor]!
  let extent: number
  if (anchorPlace === 0) extent = 1
  else {
    const anchorValue = points[lastAnchor]!.v
    let moved = false
    for (let i = lastAnchor + 1; i < n; i++) if (points[i]!.v !== anchorValue) moved = true
    extent = anchorPlace + (moved ? 1 : 0.25)
  }
  if (lastAnchor !== n - 1) {
    places[n - 1] = extent
    anchors.push(n - 1)
  }
  for (let k = 1; k < anchors.length; k++) {
    const a = anchors[k - 1]!
    const b = anchors[k]!
    for (let i = a + 1; i < b; i++) places[i] = places[a]! + ((places[b]! - places[a]!) * (i - a)) / (b - a)
  }
  return { places, extent }
}

export const plotX = (place: number, extent: number) => PLOT_W * (0.04 + (0.92 * place) / extent)
export const plotY = (value: number, scale: Pick<BalanceScale, 'top' | 'bottom'>) => 10 + (190 * (scale.top - value)) / (scale.top - scale.bottom)

const num = (v: number) => String(Math.round(v * 100) / 100)

/** The step line (the balance holds until the deal that changes it) and the area under it. */
export function balancePaths(points: readonly Pick<BalancePoint, 'v'>[], slots: BalanceSlots, scale: BalanceScale): { line: string; area: string } {
  if (points.length === 0) return { line: '', area: '' }
  const x = (p: number) => num(plotX(p, slots.extent))
  let line = 'M' + x(slots.places[0]!) + ' ' + num(plotY(points[0]!.v, scale))
  for (let i = 1; i < points.length; i++) line += 'H' + x(slots.places[i]!) + 'V' + num(plotY(points[i]!.v, scale))
  line += 'H' + x(slots.extent)
  const area = line + 'V' + num(plotY(scale.bottom, scale)) + 'H' + x(0) + 'Z'
  return { line, area }
}

/** The trade counts under the plot: 0 and up to five steps to n. */
export function tradeCounts(n: number): number[] {
  if (n <= 0) return [0]
  const c = Math.min(n, 5)
  return Array.from({ length: c + 1 }, (_, i) => Math.round((i * n) / c))
}

/** The index of the centre nearest to the point within reach (squared distance below reach²), or -1. */
export function nearestWithin(x: number, y: number, centres: readonly { x: number; y: number }[], reach = MARK_REACH_PX): number {
  let best = -1
  let bestD = reach * reach
  centres.forEach((c, i) => {
    const d = (c.x - x) ** 2 + (c.y - y) ** 2
    if (d < bestD) {
      bestD = d
      best = i
    }
  })
  return best
}

/** Where a mark's tip sits: beside the mark, to its left past 62 %, its height kept within 25–75 %. */
export function tipPlacement(xPct: number, yPct: number): { left: number; top: number; flipped: boolean } {
  return { left: xPct, top: Math.min(75, Math.max(25, yPct)), flipped: xPct > TIP_FLIP_PCT }
}

// Markers of closed trades: the entry and exit of each trade as triangles at their bars, joined by
// a dashed line that carries the result, for the markers that reach into the view.

import type { EngineBar } from './types'
import type { ClosedTradeMarker } from './tradeModel'

export const MARKER_SIZE = 8
export const MARKER_UP = '#4385de'
export const MARKER_DOWN = '#d86778'
const END_REACH = 6
const LINE_REACH = 4

/** The first index whose exit time is not before `t` (markers ordered by exit time). */
export function firstExitAtOrAfter(markers: readonly ClosedTradeMarker[], t: number): number {
  let lo = 0
  let hi = markers.length
  while (lo < hi) {
    const mid = (lo + hi) >>> 1
    if (markers[mid]!.exitTime < t) lo = mid + 1
    else hi = mid
  }
  return lo
}

/** The start of the calendar month (UTC) after the one holding `t`. */
export function nextMonthStart(t: number): number {
  const d = new Date(t)
  return Date.UTC(d.getUTCFullYear(), d.getUTCMonth() + 1, 1)
}

/**
 * The bar whose step holds a time: the last bar opening at or before it, when the time lies
 * before that bar's end (for "1M" the start of the next calendar month); -1 otherwise.
 */
export function barHolding(bars: readonly EngineBar[], t: number, stepMs: number, monthly: boolean): number {
  if (!Number.isFinite(t) || bars.length === 0) return -1
  let lo = 0
  let hi = bars.length - 1
  if (t < bars[0]!.t) return -1
  while (lo < hi) {
    const mid = (lo + hi + 1) >>> 1
    if (bars[mid]!.t <= t) lo = mid
    else hi = mid - 1
  }
  const open = bars[lo]!.t
  const end = monthly ? nextMonthStart(open) : open + stepMs
  return t < end ? lo : -1
}

export interface MarkerEnd {
  readonly x: number
  readonly y: number
  /** Points up for a buy entry and a sell exit. */
  readonly up: boolean
}

export interface MarkerShape {
  readonly marker: ClosedTradeMarker
  readonly entry: MarkerEnd | null
  readonly exit: MarkerEnd | null
}

export interface MarkerGeometry {
  readonly bars: readonly EngineBar[]
  readonly stepMs: number
  readonly monthly: boolean
  readonly plotW: number
  readonly timeAt: (i: number) => number
  readonly i: (x: number) => number
  readonly x: (i: number) => number
  readonly y: (price: number) => number
}

/** The shapes of the markers that reach into the plot (6 px beyond either edge). */
export function visibleMarkers(markers: readonly ClosedTradeMarker[], g: MarkerGeometry): MarkerShape[] {
  const out: MarkerShape[] = []
  if (markers.length === 0 || g.bars.length === 0) return out
  const from = g.timeAt(g.i(-END_REACH))
  const to = g.timeAt(g.i(g.plotW + END_REACH))
  for (let k = firstExitAtOrAfter(markers, from); k < markers.length; k++) {
    const m = markers[k]!
    if (m.entryTime > to) continue
    const end = (t: number, price: number, up: boolean): MarkerEnd | null => {
      const i = barHolding(g.bars, t, g.stepMs, g.monthly)
      if (i < 0 || !Number.isFinite(price)) return null
      return { x: g.x(i), y: g.y(price), up }
    }
    const buy = m.side === 'buy'
    const entry = end(m.entryTime, m.entryPrice, buy)
    const exit = end(m.exitTime, m.exitPrice, !buy)
    if (entry || exit) out.push({ marker: m, entry, exit })
  }
  return out
}

function segmentDistance(px: number, py: number, ax: number, ay: number, bx: number, by: number): number {
  const dx = bx - ax
  const dy = by - ay
  const len2 = dx * dx + dy * dy
  const t = len2 > 0 ? Math.max(0, Math.min(1, ((px - ax) * dx + (py - ay) * dy) / len2)) : 0
  return Math.hypot(px - (ax + t * dx), py - (ay + t * dy))
}

/** The triangle's centre: below the price for one pointing up, above it for one pointing down. */
export function endCentre(e: MarkerEnd): { x: number; y: number } {
  return { x: e.x, y: e.up ? e.y + MARKER_SIZE / 2 : e.y - MARKER_SIZE / 2 }
}

/** The marker under a point: within 6 px of an end triangle or 4 px of its connecting line; the last drawn wins. */
export function markerAt(shapes: readonly MarkerShape[], x: number, y: number): ClosedTradeMarker | null {
  for (let k = shapes.length - 1; k >= 0; k--) {
    const s = shapes[k]!
    for (const e of [s.entry, s.exit]) {
      if (!e) continue
      const c = endCentre(e)
      if (Math.abs(x - c.x) <= MARKER_SIZE / 2 + END_REACH && Math.abs(y - c.y) <= MARKER_SIZE / 2 + END_REACH) return s.marker
    }
    if (s.entry && s.exit && segmentDistance(x, y, s.entry.x, s.entry.y, s.exit.x, s.exit.y) <= LINE_REACH) return s.marker
  }
  return null
}

/** The result text of a marker for the mode, or null. */
export function resultText(m: ClosedTradeMarker, mode: 'dollars' | 'percent' | 'none'): string | null {
  const t = mode === 'dollars' ? m.dollars : mode === 'percent' ? m.percent : null
  return typeof t === 'string' && t !== '' ? t : null
}

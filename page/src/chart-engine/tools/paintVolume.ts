// Renderers of the volume-based tools (anchored VWAP, fixed range and anchored volume profile) and
// of the measurers (price range, date range, date and price range).

import type { CoordinateFacade } from '../engine/ChartEngine'
import type { ChartDrawing, EngineBar } from '../engine/types'
import { colorOpacity } from './colors'
import type { PropSet } from './factory'
import { boxOf, vwapLine, type Pt } from './geometry'
import { END_ARROW, label, lineEnd, statsLines } from './labels'
import type { Painter } from './paintLines'
import { fillOf, penOfTool, segment } from './paintKit'
import { colorAt, fillIn, fontText, GREY, propColor, RED, setPen, strokeIn, text, tracePath } from './pens'

type Ctx = CanvasRenderingContext2D

/** The anchored VWAP from its anchor's bar to the last bar, and its label. */
export const paintAnchoredVWAP: Painter = (ctx, P, d, p, _selected, X) => {
  const line = vwapLine(d, X)
  const pn = penOfTool(ctx, d, p)
  if (line.length >= 2) {
    tracePath(ctx, line)
    strokeIn(ctx, pn)
  }
  if (p.showLabel === false) return
  const size = typeof p.labelsize === 'number' && p.labelsize > 0 ? p.labelsize : 12
  const color = typeof p.labelcolor === 'string' && p.labelcolor !== '' ? propColor(ctx, d.type, p, 'labelcolor', pn.color) : pn.color
  const [x, y] = P[0]!
  text(ctx, 'VWAP', x + 4, y - 12, color, 'left', fontText(false, false, size))
}

export const PROFILE_ROWS = 24

export interface VolumeProfile {
  readonly lo: number
  readonly rowH: number
  readonly rows: number[]
  /** The first row with the largest volume. */
  readonly poc: number
  readonly max: number
}

/**
 * The volume of the bars a..b shared over 24 price rows from the lowest low to the highest high:
 * each bar's volume split equally among the rows its range touches. Null when b ≤ a, or when a bar
 * in the range has no volume (its sums have no value, so nothing is drawn).
 */
export function volumeProfile(bars: readonly EngineBar[], a: number, b: number): VolumeProfile | null {
  if (!(b > a)) return null
  let lo = Infinity
  let hi = -Infinity
  for (let i = a; i <= b; i++) {
    const bar = bars[i]!
    if (!Number.isFinite(bar.v)) return null
    lo = Math.min(lo, bar.l)
    hi = Math.max(hi, bar.h)
  }
  const rowH = hi > lo ? (hi - lo) / PROFILE_ROWS : 1
  const rows = new Array<number>(PROFILE_ROWS).fill(0)
  const rowOf = (price: number): number => Math.min(PROFILE_ROWS - 1, Math.max(0, Math.floor((price - lo) / rowH)))
  for (let i = a; i <= b; i++) {
    const bar = bars[i]!
    const r0 = rowOf(bar.l)
    const r1 = rowOf(bar.h)
    const share = bar.v / (r1 - r0 + 1)
    for (let r = r0; r <= r1; r++) rows[r]! += share
  }
  let poc = 0
  for (let r = 1; r < PROFILE_ROWS; r++) if (rows[r]! > rows[poc]!) poc = r
  return { lo, rowH, rows, poc, max: rows[poc]! }
}

const clampBar = (i: number, n: number): number => Math.min(n - 1, Math.max(0, Math.round(i)))

function paintProfile(ctx: Ctx, d: ChartDrawing, p: Readonly<PropSet>, X: CoordinateFacade, a: number, b: number, x0: number, width: number): void {
  const vp = volumeProfile(X.bars, a, b)
  if (!vp || !(vp.max > 0)) return
  const showPOC = p.showPOC !== false
  const poc = propColor(ctx, d.type, p, 'pocColor', colorAt(RED, 0.6))
  const bar = propColor(ctx, d.type, p, 'barColor', colorAt('#2962ff', 0.35))
  for (let r = 0; r < PROFILE_ROWS; r++) {
    const v = vp.rows[r]!
    if (!(v > 0)) continue
    const top = X.y(vp.lo + (r + 1) * vp.rowH)
    const bottom = X.y(vp.lo + r * vp.rowH)
    ctx.beginPath()
    ctx.rect(x0, top + 0.5, (v / vp.max) * width, Math.max(1, bottom - top - 1))
    fillIn(ctx, showPOC && r === vp.poc ? poc : bar)
  }
  if (!showPOC) return
  const y = X.y(vp.lo + (vp.poc + 0.5) * vp.rowH)
  segment(ctx, [x0, y], [x0 + width, y], { color: colorAt(poc, 1), width: 1, dash: [] })
}

const widthFactor = (p: Readonly<PropSet>): number => (typeof p.width === 'number' && Number.isFinite(p.width) ? p.width : 70) / 100

/** The fixed range volume profile: the background between the anchors and the profile of their bars. */
export const paintFixedRangeProfile: Painter = (ctx, P, d, p, _selected, X) => {
  const left = Math.min(P[0]![0], P[1]![0])
  const right = Math.max(P[0]![0], P[1]![0])
  const fill = fillOf(ctx, d, p)
  if (fill) {
    ctx.beginPath()
    ctx.rect(left, 0, right - left, X.h)
    fillIn(ctx, fill)
  }
  const n = X.bars.length
  if (n === 0) return
  const [i0, i1] = [clampBar(d.pts[0]!.i, n), clampBar(d.pts[1]!.i, n)]
  paintProfile(ctx, d, p, X, Math.min(i0, i1), Math.max(i0, i1), left, (right - left) * widthFactor(p))
}

const ANCHOR_DASH: readonly number[] = Object.freeze([3, 3])

/** The anchored volume profile: the profile from the anchor's bar to the last bar and the anchor's line. */
export const paintAnchoredProfile: Painter = (ctx, P, d, p, _selected, X) => {
  const x = P[0]![0]
  const n = X.bars.length
  if (n > 0) {
    const a = clampBar(d.pts[0]!.i, n)
    paintProfile(ctx, d, p, X, a, n - 1, x, Math.max(40, (X.x(n - 1) - x) * widthFactor(p)))
  }
  ctx.beginPath()
  ctx.moveTo(x, 0)
  ctx.lineTo(x, X.h)
  setPen(ctx, GREY, 1, ANCHOR_DASH)
  ctx.stroke()
}

const MEASURE_ARROWS: Readonly<Record<string, readonly [vertical: boolean, horizontal: boolean]>> = {
  LineToolPriceRange: [true, false],
  LineToolDateRange: [false, true],
  LineToolDateAndPriceRange: [true, true],
}

/** The measurers: the box, the arrows of the move and its stats below the box. */
export const paintMeasurer: Painter = (ctx, P, d, p, _selected, X, interval) => {
  const [vertical, horizontal] = MEASURE_ARROWS[d.type] ?? [true, true]
  const [a, b] = [P[0]!, P[1]!]
  const up = d.pts[1]!.p >= d.pts[0]!.p
  const pn = penOfTool(ctx, d, p)
  const color = up ? colorAt(pn.color, 1) : RED
  const box = boxOf(a, b)
  const fill = fillOf(ctx, d, p)
  if (fill) {
    ctx.beginPath()
    ctx.rect(box.left, box.top, box.right - box.left, box.bottom - box.top)
    fillIn(ctx, up ? fill : colorAt(RED, colorOpacity(fill)))
  }
  const arrowPen = { color, width: pn.width, dash: pn.dash }
  const arrow = (from: Pt, to: Pt): void => {
    segment(ctx, from, to, arrowPen)
    setPen(ctx, color, 1, [])
    lineEnd(ctx, END_ARROW, from, to, color, pn.width)
  }
  const mx = (a[0] + b[0]) / 2
  const my = (a[1] + b[1]) / 2
  if (vertical) arrow([mx, a[1]], [mx, b[1]])
  if (horizontal) arrow([a[0], my], [b[0], my])
  const lines = statsLines(d, p, X, interval)
  if (lines.length > 0) label(ctx, lines, mx, Math.max(a[1], b[1]) + 6, color)
}

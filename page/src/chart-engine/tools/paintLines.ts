// Renderers of the straight lines: the trend line and its kin (ray, extended and info line, trend
// angle), the horizontal line and ray, the vertical line and the cross line.

import type { CoordinateFacade } from '../engine/ChartEngine'
import type { ChartDrawing } from '../engine/types'
import type { PropSet } from './factory'
import { FAR, mid, toolGeometry, type Pt } from './geometry'
import {
  dot,
  drawLineLabel,
  layoutLineLabel,
  lineEnd,
  priceTag,
  screenAngle,
  statsBox,
  statsLines,
  strokeAround,
  type LineLabel,
} from './labels'
import { DEFAULT_FONT, penFor, propColor, setPen, SOLID, text, type Pen } from './pens'

type Ctx = CanvasRenderingContext2D

/** A renderer as the tool sections write it: the drawing, its screen points, and the chart's mapping and interval. */
export type Painter = (
  ctx: Ctx,
  P: readonly Pt[],
  d: ChartDrawing,
  p: Readonly<PropSet>,
  selected: boolean,
  X: CoordinateFacade,
  interval: string,
) => void

const REF_DASH: readonly number[] = Object.freeze([3, 3])

/** The line pen of a tool. */
export const linePen = (ctx: Ctx, d: ChartDrawing, p: Readonly<PropSet>): Pen => penFor(ctx, d.type, p, 'line')

/** Strokes a-b in a pen, interrupted by the label when there is one. */
export function strokeLabelled(ctx: Ctx, a: Pt, b: Pt, pn: Pen, l: LineLabel | null): void {
  setPen(ctx, pn.color, pn.width, pn.dash)
  strokeAround(ctx, a, b, l, pn.width)
}

/** The trend line and its kin: extensions, ends, middle point, price labels, text, stats and the angle. */
export const paintTrendLine: Painter = (ctx, P, d, p, selected, X, interval) => {
  const strokes = toolGeometry({ d, P, p, X })
  const s = strokes?.[0]
  if (!s) return
  const pn = linePen(ctx, d, p)
  const p0 = P[0]!
  const p1 = P[1]!
  const l = layoutLineLabel(ctx, d, p, p0, p1, propColor(ctx, d.type, p, 'textcolor'))
  strokeLabelled(ctx, s.pts[0]!, s.pts[1]!, pn, l)
  if (p.extendLeft !== true) lineEnd(ctx, p.leftEnd, p1, p0, pn.color, pn.width)
  if (p.extendRight !== true) lineEnd(ctx, p.rightEnd, p0, p1, pn.color, pn.width)
  if (p.showMiddlePoint === true) dot(ctx, mid(p0, p1), 3 + pn.width / 2, pn.color)
  if (p.showPriceLabels === true) {
    const leftFirst = p0[0] <= p1[0]
    const [lk, rk] = leftFirst ? [0, 1] : [1, 0]
    priceTag(ctx, X.fmtP(d.pts[lk]!.p), P[lk]![0] - 6, P[lk]![1], pn.color, 'right')
    priceTag(ctx, X.fmtP(d.pts[rk]!.p), P[rk]![0] + 6, P[rk]![1], pn.color, 'left')
  }
  if (l) drawLineLabel(ctx, l)
  if (d.type === 'LineToolTrendAngle') paintAngle(ctx, p0, p1, pn.color)
  if (p.alwaysShowStats === true || selected) statsBox(ctx, statsLines(d, p, X, interval, P), P, p.statsPosition)
}

/** The trend angle's reference line, arc and degrees, all 1 pixel in the line colour. */
function paintAngle(ctx: Ctx, p0: Pt, p1: Pt, color: string): void {
  const deg = screenAngle(p0, p1)
  ctx.beginPath()
  ctx.moveTo(p0[0], p0[1])
  ctx.lineTo(p0[0] + 60, p0[1])
  setPen(ctx, color, 1, REF_DASH)
  ctx.stroke()
  ctx.beginPath()
  const rad = (-deg * Math.PI) / 180
  ctx.arc(p0[0], p0[1], 30, 0, rad, rad < 0)
  setPen(ctx, color, 1, SOLID)
  ctx.stroke()
  text(ctx, deg.toFixed(1) + '°', p0[0] + 36, p0[1] - 10, color, 'left', DEFAULT_FONT)
}

/** The horizontal line (from −FAR) and ray (from its anchor) with their label span and price tag. */
export const paintHorzLine: Painter = (ctx, P, d, p, _selected, X) => {
  const [x, y] = P[0]!
  const start = d.type === 'LineToolHorzRay' ? x : -FAR
  const pn = linePen(ctx, d, p)
  const showPrice = p.showPrice === true
  const l = layoutLineLabel(ctx, d, p, [Math.max(start, 0) + 6, y], [X.w - (showPrice ? 70 : 6), y], propColor(ctx, d.type, p, 'textcolor'))
  strokeLabelled(ctx, [start, y], [FAR, y], pn, l)
  if (l) drawLineLabel(ctx, l)
  if (showPrice) priceTag(ctx, X.fmtP(d.pts[0]!.p), X.w - 2, y, pn.color, 'right')
}

/** The vertical line with its label reading upwards and its time tag. */
export const paintVertLine: Painter = (ctx, P, d, p, _selected, X) => {
  const x = P[0]![0]
  const pn = linePen(ctx, d, p)
  const l = layoutLineLabel(ctx, d, p, [x, X.h - 30], [x, 10], propColor(ctx, d.type, p, 'textcolor'))
  strokeLabelled(ctx, [x, -FAR], [x, FAR], pn, l)
  if (l) drawLineLabel(ctx, l)
  if (p.showTime === true) priceTag(ctx, X.fmtT(d.pts[0]!.i), x, X.h - 12, pn.color, 'center')
}

/** The cross line: both lines through the anchor, its price and time tags, no text. */
export const paintCrossLine: Painter = (ctx, P, d, p, _selected, X) => {
  const [x, y] = P[0]!
  const pn = linePen(ctx, d, p)
  strokeLabelled(ctx, [-FAR, y], [FAR, y], pn, null)
  strokeLabelled(ctx, [x, -FAR], [x, FAR], pn, null)
  if (p.showPrice === true) priceTag(ctx, X.fmtP(d.pts[0]!.p), X.w - 2, y, pn.color, 'right')
  if (p.showTime === true) priceTag(ctx, X.fmtT(d.pts[0]!.i), x, X.h - 12, pn.color, 'center')
}

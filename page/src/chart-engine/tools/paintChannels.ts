// Renderers of the channels: the parallel channel with its levels, the regression trend with its
// bands and Pearson's r, and the flat top/bottom and disjoint channel with their price tags.

import { mulAlpha, withOpacity } from './colors'
import {
  channelLevels,
  regressionFit,
  regressionLine,
  regressionProps,
  regressionStrokes,
  secondEdge,
  toolGeometry,
  type Pt,
  type Stroke,
} from './geometry'
import { drawLineLabel, layoutLineLabel, lineEnd, priceTag } from './labels'
import { linePen, strokeLabelled, type Painter } from './paintLines'
import {
  background,
  DEFAULT_FONT,
  fillQuad,
  levelPen,
  penFor,
  propColor,
  RED,
  strokeIn,
  text,
  tracePath,
} from './pens'


/** The parallel channel: its shown levels, the fill between the outermost two, and its text. */
export const paintParallelChannel: Painter = (ctx, P, d, p, _selected, X) => {
  const strokes = toolGeometry({ d, P, p, X })
  if (!strokes || strokes.length === 0) return
  if (P.length < 3) {
    const zero = channelLevels(d, p).find((l) => l.coeff === 0)
    const s = strokes[0]!
    const pn = zero ? levelPen(ctx, d.type, p, zero) : linePen(ctx, d, p)
    tracePath(ctx, s.pts)
    strokeIn(ctx, pn)
    return
  }
  const bg = background(p)
  if (bg && strokes.length >= 2) fillQuad(ctx, strokes[0]!.pts, strokes[strokes.length - 1]!.pts, propColor(ctx, d.type, p, 'backgroundColor'))
  const l = layoutLineLabel(ctx, d, p, P[0]!, P[1]!, propColor(ctx, d.type, p, 'textcolor'))
  for (const s of strokes) {
    if (!s.level) continue
    strokeLabelled(ctx, s.pts[0]!, s.pts[1]!, levelPen(ctx, d.type, p, s.level), l)
  }
  if (l) drawLineLabel(ctx, l)
}

const strokeOf = (strokes: readonly Stroke[], role: Stroke['role']): Stroke | undefined => strokes.find((s) => s.role === role)

/** The regression trend: bands, the upper and lower lines, the base, and Pearson's r. */
export const paintRegressionTrend: Painter = (ctx, P, d, p, _selected, X) => {
  const rp = regressionProps(d, p)
  const basePen = penFor(ctx, d.type, rp, 'base', RED, 2)
  const fit = regressionFit(d, rp, X)
  if (!fit) {
    tracePath(ctx, [P[0]!, P[1]!])
    strokeIn(ctx, basePen)
    return
  }
  const strokes = regressionStrokes(fit, rp, X)
  const base = regressionLine(fit, X, 0)
  const up = strokeOf(strokes, 'up')
  const down = strokeOf(strokes, 'down')
  for (const [s, key] of [
    [up, 'upcolor'],
    [down, 'downcolor'],
  ] as const) {
    const c = rp[key]
    if (!s || typeof c !== 'string' || c === '') continue
    fillQuad(ctx, base, s.pts, mulAlpha(propColor(ctx, d.type, rp, key), 0.15))
  }
  for (const s of strokes) {
    tracePath(ctx, s.pts)
    strokeIn(ctx, s.role === 'base' ? basePen : penFor(ctx, d.type, rp, s.role))
  }
  if (rp.showPearsons !== false) {
    let lowest = -Infinity
    for (const s of strokes) lowest = Math.max(lowest, s.pts[0]![1])
    const c = typeof rp.basecolor === 'string' && rp.basecolor !== '' ? withOpacity(basePen.color, 1) : RED
    text(ctx, fit.r.toFixed(4), X.x(fit.i0), lowest + 12, c, 'left', DEFAULT_FONT)
  }
}

/** Flat top/bottom and the disjoint channel: two edges, the fill between them, line ends and price tags. */
export const paintFlatChannel: Painter = (ctx, P, d, p, _selected, X) => {
  const strokes = toolGeometry({ d, P, p, X })
  if (!strokes || strokes.length === 0) return
  const pn = linePen(ctx, d, p)
  if (P.length < 3 || strokes.length < 2) {
    tracePath(ctx, strokes[0]!.pts)
    strokeIn(ctx, pn)
    return
  }
  const [first, second] = [strokes[0]!.pts, strokes[1]!.pts]
  if (background(p)) fillQuad(ctx, first, second, propColor(ctx, d.type, p, 'backgroundColor'))
  for (const s of [first, second]) {
    tracePath(ctx, s)
    strokeIn(ctx, pn)
  }
  const edges: readonly (readonly [Pt, Pt])[] = [[P[0]!, P[1]!], secondEdge(d.type, P)]
  for (const [a, b] of edges) {
    if (p.extendLeft !== true) lineEnd(ctx, p.leftEnd, b, a, pn.color, pn.width)
    if (p.extendRight !== true) lineEnd(ctx, p.rightEnd, a, b, pn.color, pn.width)
  }
  if (p.showPrices !== true) return
  const [a, b, c] = [d.pts[0]!.p, d.pts[1]!.p, d.pts[2]!.p]
  const prices = [a, b, c, d.type === 'LineToolFlatBottom' ? c : c - (b - a)]
  const bg = propColor(ctx, d.type, p, 'pricecolor')
  const size = typeof p.pricesize === 'number' && Number.isFinite(p.pricesize) ? p.pricesize : 12
  edges.forEach(([s, e], k) => {
    const sLeft = s[0] <= e[0]
    for (const [pt, price, outLeft] of [
      [s, prices[2 * k]!, sLeft],
      [e, prices[2 * k + 1]!, !sLeft],
    ] as const) {
      priceTag(ctx, X.fmtP(price), pt[0] + (outLeft ? -6 : 6), pt[1], bg, outLeft ? 'right' : 'left', size, p.pricebold === true, p.priceitalic === true)
    }
  })
}

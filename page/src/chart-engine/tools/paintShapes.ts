// Renderers of the brushes, the arrows and the geometric shapes.

import { arrowHeadLength, fontOf } from './areas'
import type { PropSet } from './factory'
import { arcControl, boxOf, dist, FAR, mid, rotatedCorners, type Pt } from './geometry'
import { lineEnd, textAlignOf, textPositionOf } from './labels'
import type { Painter } from './paintLines'
import { fillOf, fillStroke, penOfTool, polygon, segment } from './paintKit'
import { fontSize, propColor, strokeIn, textLinesOf, textStyle, textWidth, type Pen } from './pens'

type Ctx = CanvasRenderingContext2D

/** Brush and highlighter: a smooth stroke through the points, with round caps and joins. */
export const paintBrush: Painter = (ctx, P, d, p) => {
  if (P.length < 2) return
  ctx.beginPath()
  ctx.moveTo(P[0]![0], P[0]![1])
  for (let k = 1; k < P.length - 1; k++) {
    const [mx, my] = mid(P[k]!, P[k + 1]!)
    ctx.quadraticCurveTo(P[k]![0], P[k]![1], mx, my)
  }
  const last = P[P.length - 1]!
  ctx.lineTo(last[0], last[1])
  ctx.lineCap = 'round'
  ctx.lineJoin = 'round'
  strokeIn(ctx, penOfTool(ctx, d, p))
}

function ends(ctx: Ctx, P: readonly Pt[], p: Readonly<PropSet>, pn: Pen): void {
  const n = P.length
  lineEnd(ctx, p.leftEnd, P[1]!, P[0]!, pn.color, pn.width)
  lineEnd(ctx, p.rightEnd, P[n - 2]!, P[n - 1]!, pn.color, pn.width)
}

/** The arrow: P0-P1 with its line ends. */
export const paintArrow: Painter = (ctx, P, d, p) => {
  const pn = penOfTool(ctx, d, p)
  segment(ctx, P[0]!, P[1]!, pn)
  ends(ctx, P, p, pn)
}

/** The path: the clicked polyline with its line ends. */
export const paintPath: Painter = (ctx, P, d, p) => {
  if (P.length < 2) return
  const pn = penOfTool(ctx, d, p)
  polygon(ctx, P, null, pn, false)
  ends(ctx, P, p, pn)
}

/** The outline of the arrow marker from a to b: an 8-pixel shaft and a head 22 pixels wide. */
export function arrowMarkerOutline(a: Pt, b: Pt): Pt[] {
  const L = dist(a, b)
  const hl = arrowHeadLength(L)
  const ux = L === 0 ? 1 : (b[0] - a[0]) / L
  const uy = L === 0 ? 0 : (b[1] - a[1]) / L
  const at = (u: number, v: number): Pt => [a[0] + ux * u - uy * v, a[1] + uy * u + ux * v]
  return [at(0, -4), at(L - hl, -4), at(L - hl, -11), at(L, 0), at(L - hl, 11), at(L - hl, 4), at(0, 4)]
}

export const paintArrowMarker: Painter = (ctx, P, d, p) => {
  polygon(ctx, arrowMarkerOutline(P[0]!, P[1]!), propColor(ctx, d.type, p, 'arrowcolor'), null)
}

/** The arrow mark's outline: its tip at the anchor, the body below it (up) or above it (down). */
export function arrowMarkOutline(tip: Pt, up: boolean): Pt[] {
  const s = up ? 1 : -1
  const [x, y] = tip
  return [[x, y], [x + 10, y + 12 * s], [x + 4, y + 12 * s], [x + 4, y + 24 * s], [x - 4, y + 24 * s], [x - 4, y + 12 * s], [x - 10, y + 12 * s]]
}

export const paintArrowMark: Painter = (ctx, P, d, p) => {
  const up = d.type === 'LineToolArrowMarkUp'
  const tip = P[0]!
  polygon(ctx, arrowMarkOutline(tip, up), propColor(ctx, d.type, p, 'arrowcolor', up ? '#089981' : '#f23645'), null)
  if (typeof d.text !== 'string' || d.text === '') return
  const lines = textLinesOf(d.text)
  const size = fontSize(p, 12)
  const font = fontOf(p, 12)
  const lineH = 1.3 * size
  const s = up ? 1 : -1
  const n = lines.length
  const position = textPositionOf(d, p)
  const y0 = position === 'top' ? tip[1] - 34 : position === 'bottom' ? tip[1] + 34 + (n - 1) * lineH : tip[1] + s * 34
  const align = textAlignOf(d, p)
  let widest = 0
  if (align !== 'center') for (const l of lines) widest = Math.max(widest, textWidth(ctx, l, font))
  const x = align === 'left' ? tip[0] - widest / 2 : align === 'right' ? tip[0] + widest / 2 : tip[0]
  textStyle(ctx, propColor(ctx, d.type, p, 'textcolor', up ? '#089981' : '#f23645'), align, font)
  // The lines stand at y0 + s·k·lineH; they read from top to bottom whichever way the arrow points.
  const top = s > 0 ? y0 : y0 - (n - 1) * lineH
  for (let k = 0; k < n; k++) ctx.fillText(lines[k]!, x, top + k * lineH)
}

/** The rectangle: the box (extended as set), its midline and its text inside the unextended box. */
export const paintRectangle: Painter = (ctx, P, d, p) => {
  const box = boxOf(P[0]!, P[1]!)
  const left = p.extendLeft === true ? Math.min(box.left, -FAR) : box.left
  const right = p.extendRight === true ? Math.max(box.right, FAR) : box.right
  const pn = penOfTool(ctx, d, p)
  ctx.beginPath()
  ctx.rect(left, box.top, right - left, box.bottom - box.top)
  fillStroke(ctx, fillOf(ctx, d, p), pn)
  if (p.showMidline === true) {
    const y = (box.top + box.bottom) / 2
    segment(ctx, [left, y], [right, y], penOfTool(ctx, d, p, 'midline'))
  }
  if (typeof d.text !== 'string' || d.text === '') return
  const lines = textLinesOf(d.text)
  const size = fontSize(p, 14)
  const lineH = 1.25 * size
  const n = lines.length
  const align = textAlignOf(d, p)
  const position = textPositionOf(d, p)
  const x = align === 'left' ? box.left + 6 : align === 'right' ? box.right - 6 : (box.left + box.right) / 2
  const first =
    position === 'top'
      ? box.top + 6 + lineH / 2
      : position === 'bottom'
        ? box.bottom - 6 - lineH / 2 - (n - 1) * lineH
        : (box.top + box.bottom) / 2 - ((n - 1) * lineH) / 2
  textStyle(ctx, propColor(ctx, d.type, p, 'textcolor'), align, fontOf(p, 14))
  for (let k = 0; k < n; k++) ctx.fillText(lines[k]!, x, first + k * lineH)
}

/** The rotated rectangle: the axis P0-P1 widened by P2's distance from it. */
export const paintRotatedRectangle: Painter = (ctx, P, d, p) => {
  const pn = penOfTool(ctx, d, p)
  if (P.length < 3) segment(ctx, P[0]!, P[1]!, pn)
  else polygon(ctx, rotatedCorners(P), fillOf(ctx, d, p), pn)
}

export const paintCircle: Painter = (ctx, P, d, p) => {
  ctx.beginPath()
  ctx.arc(P[0]![0], P[0]![1], dist(P[0]!, P[1]!), 0, 2 * Math.PI)
  fillStroke(ctx, fillOf(ctx, d, p), penOfTool(ctx, d, p))
}

export const paintEllipse: Painter = (ctx, P, d, p) => {
  const [cx, cy] = mid(P[0]!, P[1]!)
  ctx.beginPath()
  ctx.ellipse(cx, cy, Math.abs(P[1]![0] - P[0]![0]) / 2, Math.abs(P[1]![1] - P[0]![1]) / 2, 0, 0, 2 * Math.PI)
  fillStroke(ctx, fillOf(ctx, d, p), penOfTool(ctx, d, p))
}

/** Polyline and triangle: the closed polygon, or P0-P1 while it has fewer than three points. */
export const paintClosedShape: Painter = (ctx, P, d, p) => {
  const pn = penOfTool(ctx, d, p)
  if (P.length < 3) segment(ctx, P[0]!, P[1]!, pn)
  else polygon(ctx, P, fillOf(ctx, d, p), pn)
}

/** Arc, curve and double curve: the quadratic or cubic curve, or P0-P1 before the third point. */
export const paintCurve: Painter = (ctx, P, d, p) => {
  const pn = penOfTool(ctx, d, p)
  const [a, b] = [P[0]!, P[1]!]
  if (P.length < 3) {
    segment(ctx, a, b, pn)
    return
  }
  ctx.beginPath()
  ctx.moveTo(a[0], a[1])
  if (d.type === 'LineToolBezierCubic' && P.length >= 4) {
    ctx.bezierCurveTo(P[2]![0], P[2]![1], P[3]![0], P[3]![1], b[0], b[1])
  } else {
    const c = d.type === 'LineToolArc' ? arcControl(P) : P[2]!
    ctx.quadraticCurveTo(c[0], c[1], b[0], b[1])
  }
  strokeIn(ctx, pn)
}


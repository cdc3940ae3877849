// Renderers of the text, note and content tools and the emoji, placed by the same layouts the
// touch areas use, and the callout's outline around box and pointer as one line.

import {
  calloutPointer,
  commentTail,
  EMOJI_FONT,
  emojiBox,
  flagTriangle,
  FLAG_POLE,
  fontOf,
  pinMark,
  priceLabelOutline,
  SIGNPOST_POLE,
  tableBox,
  TABLE_COLUMN_W,
  textBoxOf,
  type TextBox,
} from './areas'
import type { CoordinateFacade } from '../engine/ChartEngine'
import type { ChartDrawing } from '../engine/types'
import type { PropSet } from './factory'
import { boxOf, type Pt } from './geometry'
import { dot } from './labels'
import type { Painter } from './paintLines'
import { boxStyleOf, drawTextBox, fillOf, fillStroke, measureOn, penOfTool, polygon, segment } from './paintKit'
import { DEFAULT_FONT, fillIn, fontSize, paintColor, propColor, setPen, textStyle } from './pens'

type Ctx = CanvasRenderingContext2D

/** The text box tools whose box is all they draw: text, anchored text, post, idea. */
export const paintTextBox: Painter = (ctx, P, d, p, _selected, X) => drawBoxOf(ctx, P, d, p, X)

function drawBoxOf(ctx: Ctx, P: readonly Pt[], d: ChartDrawing, p: Readonly<PropSet>, X: CoordinateFacade): void {
  const box = textBoxOf(d, P, p, X, measureOn(ctx))
  if (box) drawTextBox(ctx, box, d, p, boxStyleOf(ctx, d, p))
}

function paintPin(ctx: Ctx, a: Pt, color: string): void {
  const pin = pinMark(a)
  ctx.beginPath()
  ctx.arc(pin.centre[0], pin.centre[1], pin.r, Math.PI, 2 * Math.PI)
  ctx.lineTo(a[0], a[1])
  ctx.closePath()
  fillIn(ctx, color)
  dot(ctx, pin.centre, 3, '#ffffff')
}

/** The note and the pin: the pin mark and the text box beside it (the pin's only with text). */
export const paintNote: Painter = (ctx, P, d, p, _selected, X) => {
  paintPin(ctx, P[0]!, propColor(ctx, d.type, p, 'notecolor', '#ff9800'))
  drawBoxOf(ctx, P, d, p, X)
}

export const paintPriceNote: Painter = (ctx, P, d, p, _selected, X) => {
  const pn = penOfTool(ctx, d, p)
  segment(ctx, P[0]!, P[1]!, pn)
  dot(ctx, P[0]!, 3, pn.color)
  const box = textBoxOf(d, P, p, X, measureOn(ctx))
  if (box) drawTextBox(ctx, box, d, p, { fill: pn.color, border: null, color: propColor(ctx, d.type, p, 'textcolor', '#ffffff') })
}

/** The table: three columns of 70 pixels, a header row, the symbol's row and an empty row. */
export const paintTable: Painter = (ctx, P, d, p, _selected, X) => {
  const t = tableBox(P[0]!, p)
  const last = X.bars[X.bars.length - 1]
  const rows: readonly (readonly string[])[] = [
    ['Symbol', 'Price', 'Chg %'],
    ['DEMO', last ? X.fmtP(last.c) : '—', '—'],
    ['', '', ''],
  ]
  const header = propColor(ctx, d.type, p, 'headerBackground', '#2a2e39')
  const cell = propColor(ctx, d.type, p, 'backgroundColor', '#1e222d')
  const border = propColor(ctx, d.type, p, 'borderColor', '#434651')
  const color = propColor(ctx, d.type, p, 'textcolor', '#d1d4dc')
  const font = fontOf(p, 12)
  for (let r = 0; r < 3; r++) {
    for (let c = 0; c < 3; c++) {
      const x = t.x + c * TABLE_COLUMN_W
      const y = t.y + r * t.rowH
      ctx.beginPath()
      ctx.rect(x, y, TABLE_COLUMN_W, t.rowH)
      fillIn(ctx, r === 0 ? header : cell)
      setPen(ctx, border, 1, [])
      ctx.stroke()
      const s = rows[r]![c]!
      if (s === '') continue
      textStyle(ctx, color, 'left', font)
      ctx.fillText(s, x + 6, y + t.rowH / 2)
    }
  }
}

/** The callout: the pointer to P0 under the text box at P1. */
export const paintCallout: Painter = (ctx, P, d, p, _selected, X) => {
  const box = textBoxOf(d, P, p, X, measureOn(ctx))
  if (!box) return
  const style = boxStyleOf(ctx, d, p)
  if (style.fill) polygon(ctx, calloutPointer(box, P[0]!), style.fill, null)
  drawTextBox(ctx, box, d, p, style)
}

export const paintComment: Painter = (ctx, P, d, p, _selected, X) => {
  const box = textBoxOf(d, P, p, X, measureOn(ctx))
  if (!box) return
  const style = boxStyleOf(ctx, d, p)
  if (style.fill) polygon(ctx, commentTail(box, P[0]!), style.fill, null)
  drawTextBox(ctx, box, d, p, style)
}

export const paintPriceLabel: Painter = (ctx, P, d, p, _selected, X) => {
  const a = P[0]!
  polygon(ctx, priceLabelOutline(d, a, p, X, measureOn(ctx)), propColor(ctx, d.type, p, 'backgroundColor'), null)
  const h = fontSize(p, 12) + 10
  textStyle(ctx, propColor(ctx, d.type, p, 'textcolor', '#ffffff'), 'left', fontOf(p, 12))
  ctx.fillText(X.fmtP(d.pts[0]!.p), a[0] + 1, a[1] - 8 - h / 2)
}

export const paintSignpost: Painter = (ctx, P, d, p, _selected, X) => {
  const a = P[0]!
  segment(ctx, a, [a[0], a[1] - SIGNPOST_POLE], penOfTool(ctx, d, p))
  drawBoxOf(ctx, P, d, p, X)
}

export const paintFlagMark: Painter = (ctx, P, d, p) => {
  const a = P[0]!
  segment(ctx, a, [a[0], a[1] - FLAG_POLE], penOfTool(ctx, d, p))
  polygon(ctx, flagTriangle(a), propColor(ctx, d.type, p, 'flagcolor', '#f23645'), null)
}

/** The image tool's placeholder: its frame and the word "Image"; nothing is loaded. */
export const paintImage: Painter = (ctx, P, d, p) => {
  const b = boxOf(P[0]!, P[1]!)
  ctx.beginPath()
  ctx.rect(b.left, b.top, b.right - b.left, b.bottom - b.top)
  fillStroke(ctx, fillOf(ctx, d, p), penOfTool(ctx, d, p))
  textStyle(ctx, '#868993', 'center', DEFAULT_FONT)
  ctx.fillText('Image', (b.left + b.right) / 2, (b.top + b.bottom) / 2)
}

export const paintEmoji: Painter = (ctx, P, d, p) => {
  const a = P[0]!
  const size = fontSize(p, 28)
  const glyph = typeof d.extra === 'string' && d.extra !== '' ? d.extra : '😀'
  textStyle(ctx, '#d1d4dc', 'center', size + 'px ' + EMOJI_FONT)
  ctx.fillText(glyph, a[0], a[1])
}

// Callout outline --------------------------------------------------------------------------------

const CORNER_STEPS = 6

/** The rounded box's outline as a closed polyline, clockwise from the top-left corner's end. */
export function roundedOutline(box: Pick<TextBox, 'x' | 'y' | 'w' | 'h'>, radius = 4): Pt[] {
  const r = Math.max(0, Math.min(radius, box.w / 2, box.h / 2))
  const { x, y, w, h } = box
  const corners: [number, number, number][] = [
    [x + w - r, y + r, -Math.PI / 2],
    [x + w - r, y + h - r, 0],
    [x + r, y + h - r, Math.PI / 2],
    [x + r, y + r, Math.PI],
  ]
  const out: Pt[] = []
  for (const [cx, cy, a0] of corners) {
    for (let k = 0; k <= CORNER_STEPS; k++) {
      const a = a0 + ((Math.PI / 2) * k) / CORNER_STEPS
      out.push([cx + r * Math.cos(a), cy + r * Math.sin(a)])
    }
  }
  return out
}

/** Where the segment from a to b first meets the closed polyline: the edge index and the point. */
function firstHit(a: Pt, b: Pt, ring: readonly Pt[]): { edge: number; t: number; at: Pt } | null {
  let best: { edge: number; t: number; at: Pt } | null = null
  const rx = b[0] - a[0]
  const ry = b[1] - a[1]
  for (let k = 0; k < ring.length; k++) {
    const c = ring[k]!
    const e = ring[(k + 1) % ring.length]!
    const sx = e[0] - c[0]
    const sy = e[1] - c[1]
    const den = rx * sy - ry * sx
    if (Math.abs(den) < 1e-12) continue
    const t = ((c[0] - a[0]) * sy - (c[1] - a[1]) * sx) / den
    const u = ((c[0] - a[0]) * ry - (c[1] - a[1]) * rx) / den
    if (t < 0 || t > 1 || u < 0 || u > 1) continue
    if (!best || t < best.t) best = { edge: k, t, at: [a[0] + rx * t, a[1] + ry * t] }
  }
  return best
}

function area(pts: readonly Pt[]): number {
  let s = 0
  for (let k = 0, j = pts.length - 1; k < pts.length; j = k++) s += (pts[j]![0] + pts[k]![0]) * (pts[j]![1] - pts[k]![1])
  return Math.abs(s / 2)
}

/** The ring's vertices walked from just after edge `from` to the start of edge `to`, one way or the other. */
function walk(ring: readonly Pt[], from: number, to: number, forward: boolean): Pt[] {
  const n = ring.length
  const out: Pt[] = []
  if (forward) for (let k = (from + 1) % n, c = 0; c < n && k !== (to + 1) % n; k = (k + 1) % n, c++) out.push(ring[k]!)
  else for (let k = from, c = 0; c < n && k !== to; k = (k - 1 + n) % n, c++) out.push(ring[k]!)
  return out
}

/**
 * The outline of the union of the callout's box and its pointer to p0: the pointer's slanted sides
 * outside the box and the box outline outside the pointer, as one closed polygon. Null when p0
 * lies inside the box (the box outline alone then bounds the union).
 */
export function calloutOutline(box: TextBox, p0: Pt): Pt[] | null {
  const ring = roundedOutline(box)
  const [left, right] = calloutPointer(box, p0)
  const a = firstHit(p0, left, ring)
  const b = firstHit(p0, right, ring)
  if (!a || !b) return null
  const n = ring.length
  if (a.edge === b.edge) {
    // Both sides leave the box through one edge: the rest of the ring runs the long way round.
    const forward = edgeParam(ring, a.edge, a.at) > edgeParam(ring, b.edge, b.at)
    const rest: Pt[] = []
    for (let c = 0; c < n; c++) rest.push(ring[forward ? (a.edge + 1 + c) % n : (a.edge - c + n) % n]!)
    return [p0, a.at, ...rest, b.at]
  }
  const candidates = [true, false].map((forward) => [p0, a.at, ...walk(ring, a.edge, b.edge, forward), b.at])
  return area(candidates[0]!) >= area(candidates[1]!) ? candidates[0]! : candidates[1]!
}

function edgeParam(ring: readonly Pt[], edge: number, q: Pt): number {
  const c = ring[edge]!
  const e = ring[(edge + 1) % ring.length]!
  const dx = e[0] - c[0]
  const dy = e[1] - c[1]
  const l2 = dx * dx + dy * dy
  return l2 === 0 ? 0 : ((q[0] - c[0]) * dx + (q[1] - c[1]) * dy) / l2
}

/** The callout's border as one 1-pixel line around box and pointer. */
export function strokeCalloutBorder(ctx: Ctx, box: TextBox, p0: Pt, p: Readonly<PropSet>): void {
  const color = paintColor(ctx, typeof p.borderColor === 'string' && p.borderColor !== '' ? p.borderColor : '#2962ff', '#2962ff')
  const outline = calloutOutline(box, p0) ?? roundedOutline(box)
  ctx.beginPath()
  ctx.moveTo(outline[0]![0], outline[0]![1])
  for (let k = 1; k < outline.length; k++) ctx.lineTo(outline[k]![0], outline[k]![1])
  ctx.closePath()
  setPen(ctx, color, 1, [])
  ctx.stroke()
}

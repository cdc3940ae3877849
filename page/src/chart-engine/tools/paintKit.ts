// Small pieces the renderers of the patterns, forecasting, volume, shape and text tools share:
// the resolved background of a drawing, filled and stroked shapes, and text boxes.

import type { ChartDrawing } from '../engine/types'
import type { PropSet } from './factory'
import type { Pt } from './geometry'
import { textAlignOf, textPositionOf } from './labels'
import type { Measure, TextBox } from './areas'
import { canvasColor, factoryColor, fillIn, penFor, propColor, roundRectPath, setPen, strokeIn, textStyle, textWidth, tracePath, type Pen } from './pens'

type Ctx = CanvasRenderingContext2D

/** The fill of a drawing, resolved: none when the background is off or has no colour the canvas takes. */
export function fillOf(ctx: Ctx, d: ChartDrawing, p: Readonly<PropSet>): string | null {
  if (p.fillBackground === false) return null
  const c = p.backgroundColor
  if (typeof c !== 'string' || c === '') return null
  return canvasColor(ctx, c) ?? (typeof d.type === 'string' ? canvasColor(ctx, factoryColor(d.type, 'backgroundColor', '')) : null)
}

/** A drawing's pen under a prefix ("line" by default). */
export const penOfTool = (ctx: Ctx, d: ChartDrawing, p: Readonly<PropSet>, prefix = 'line'): Pen => penFor(ctx, d.type, p, prefix)

/** The current path filled (when a fill is given) and stroked (when a pen is). */
export function fillStroke(ctx: Ctx, fill: string | null, pn: Pen | null): void {
  if (fill) fillIn(ctx, fill)
  if (pn) strokeIn(ctx, pn)
}

/** A polygon, filled and stroked; nothing below two points. */
export function polygon(ctx: Ctx, pts: readonly Pt[], fill: string | null, pn: Pen | null, close = true): void {
  if (pts.length < 2) return
  tracePath(ctx, pts, close)
  fillStroke(ctx, fill, pn)
}

/** A segment in a resolved pen. */
export function segment(ctx: Ctx, a: Pt, b: Pt, pn: Pen): void {
  ctx.beginPath()
  ctx.moveTo(a[0], a[1])
  ctx.lineTo(b[0], b[1])
  strokeIn(ctx, pn)
}

/** Widths measured on the context, cached per text and font. */
export const measureOn =
  (ctx: Ctx): Measure =>
  (s, font) =>
    textWidth(ctx, s, font)

export interface BoxStyle {
  /** Resolved fill, or null for none. */
  readonly fill: string | null
  /** Resolved border colour, or null for none. */
  readonly border: string | null
  readonly color: string
}

/** The text box style of a drawing: its background, border and text colour by its properties. */
export function boxStyleOf(ctx: Ctx, d: ChartDrawing, p: Readonly<PropSet>): BoxStyle {
  return {
    fill: fillOf(ctx, d, p),
    border: p.drawBorder === true ? propColor(ctx, d.type, p, 'borderColor', '#707070') : null,
    color: propColor(ctx, d.type, p, 'textcolor', '#ffffff'),
  }
}

/**
 * A text box: its rounded rectangle (radius 4) filled and bordered by the style, then its lines
 * placed by the drawing's alignment (8 pixels from the edge) and vertical position.
 */
export function drawTextBox(ctx: Ctx, box: TextBox, d: ChartDrawing, p: Readonly<PropSet>, style: BoxStyle): void {
  if (style.fill || style.border) {
    roundRectPath(ctx, box.x, box.y, box.w, box.h, 4)
    if (style.fill) fillIn(ctx, style.fill)
    if (style.border) {
      setPen(ctx, style.border, 1, [])
      ctx.stroke()
    }
  }
  const align = textAlignOf(d, p)
  const position = textPositionOf(d, p)
  const n = box.lines.length
  const x = align === 'left' ? box.x + 8 : align === 'right' ? box.x + box.w - 8 : box.x + box.w / 2
  const first =
    position === 'top'
      ? box.y + 4 + box.lineH / 2
      : position === 'bottom'
        ? box.y + box.h - 4 - box.lineH / 2 - (n - 1) * box.lineH
        : box.y + box.h / 2 - ((n - 1) * box.lineH) / 2
  textStyle(ctx, style.color, align, box.font)
  for (let k = 0; k < n; k++) ctx.fillText(box.lines[k]!, x, first + k * box.lineH)
}

/** A number with at most the given decimals and no trailing zeros. */
export function trimmed(v: number, decimals: number): string {
  return String(Number(v.toFixed(decimals)))
}

// Where the text, content, arrow and brush tools can be touched: the shapes they paint, placed
// as their renderers place them. The text boxes are laid out here for both.

import type { CoordinateFacade } from '../engine/ChartEngine'
import type { ChartDrawing } from '../engine/types'
import type { PropSet } from './factory'
import { dist, type Pt } from './geometry'
import { fontSize, fontText } from './pens'

export { fontSize }

/** Text width in pixels for a canvas font. */
export type Measure = (text: string, font: string) => number

/** Measures with the context, or counts 6.5 pixels a character without one. */
export function measurer(ctx?: Pick<CanvasRenderingContext2D, 'font' | 'measureText'> | null): Measure {
  if (!ctx) return (text) => [...text].length * 6.5
  return (text, font) => {
    ctx.font = font
    return ctx.measureText(text).width
  }
}

/** The drawing's font: italic and bold when set, the pixel size, "Segoe UI". */
export function fontOf(p: Readonly<PropSet>, fallback = 12): string {
  return fontText(p.italic === true, p.bold === true, fontSize(p, fallback))
}

export const splitLines = (text: string): string[] => text.split(/\r\n|\r|\n/)

/** Lines wrapped greedily at a width; a word wider than it stands on a line of its own. */
export function wrapLines(lines: readonly string[], width: number, font: string, measure: Measure): string[] {
  const out: string[] = []
  for (const para of lines) {
    let cur = ''
    for (const word of para.split(' ')) {
      const next = cur === '' ? word : cur + ' ' + word
      if (cur !== '' && measure(next, font) > width) {
        out.push(cur)
        cur = word
      } else {
        cur = next
      }
    }
    out.push(cur)
  }
  return out
}

export interface TextBox {
  readonly x: number
  readonly y: number
  readonly w: number
  readonly h: number
  readonly lines: readonly string[]
  readonly lineH: number
  readonly size: number
  readonly font: string
}

/** A text box's size: the widest line plus 16 by the lines' height plus 8, with its top-left at (x, y). */
export function layoutTextBox(lines: readonly string[], p: Readonly<PropSet>, measure: Measure, x = 0, y = 0): TextBox {
  const size = fontSize(p, 14)
  const font = fontOf(p, 14)
  const wrapped =
    p.wordWrap === true
      ? wrapLines(lines, typeof p.wordWrapWidth === 'number' && p.wordWrapWidth > 0 ? p.wordWrapWidth : 200, font, measure)
      : [...lines]
  const lineH = Math.round(1.35 * size)
  let widest = 0
  for (const l of wrapped) widest = Math.max(widest, measure(l, font))
  return { x, y, w: widest + 16, h: wrapped.length * lineH + 8, lines: wrapped, lineH, size, font }
}

const at = (box: TextBox, x: number, y: number): TextBox => ({ ...box, x, y })

/** The text a text tool shows when the drawing has none. */
export const DEFAULT_TEXT: Readonly<Record<string, string>> = {
  LineToolText: 'Text',
  LineToolTextAbsolute: 'Anchored text',
  LineToolTextNote: 'Note',
  LineToolCallout: 'Callout',
  LineToolComment: 'Comment',
  LineToolSignpost: 'Signpost',
}

const hasText = (d: ChartDrawing): d is ChartDrawing & { text: string } => typeof d.text === 'string' && d.text !== ''

/** The drawing's text lines, or the tool's default text. */
export function textLines(d: ChartDrawing): string[] {
  if (hasText(d)) return splitLines(d.text)
  const fallback = DEFAULT_TEXT[d.type]
  return fallback === undefined ? [] : [fallback]
}

/** Where a text tool's box stands, or null when the tool shows none for this drawing. */
export function textBoxOf(d: ChartDrawing, P: readonly Pt[], p: Readonly<PropSet>, X: CoordinateFacade, measure: Measure): TextBox | null {
  const a = P[0]
  if (!a) return null
  const [x, y] = a
  switch (d.type) {
    case 'LineToolText': {
      const box = layoutTextBox(textLines(d), p, measure)
      return at(box, x - 8, y - 4 - box.lineH / 2)
    }
    case 'LineToolTextAbsolute':
    case 'LineToolTweet':
    case 'LineToolIdea': {
      const lines =
        d.type === 'LineToolTextAbsolute'
          ? textLines(d)
          : [d.type === 'LineToolTweet' ? '@user · Post' : '💡 Idea', ...(hasText(d) ? splitLines(d.text) : [''])]
      return layoutTextBox(lines, p, measure, x, y)
    }
    case 'LineToolTextNote':
      return layoutTextBox(textLines(d), p, measure, x + 14, y - 40)
    case 'LineToolNote':
      return hasText(d) ? layoutTextBox(splitLines(d.text), p, measure, x + 12, y - 30) : null
    case 'LineToolPriceNote': {
      const b = P[1]
      if (!b) return null
      const lines = [X.fmtP(d.pts[0]!.p), ...(hasText(d) && d.text !== 'Price note' ? splitLines(d.text) : [])]
      const box = layoutTextBox(lines, p, measure)
      return at(box, b[0] - box.w / 2, b[1] - 14)
    }
    case 'LineToolCallout': {
      const b = P[1]
      return b ? layoutTextBox(textLines(d), p, measure, b[0], b[1]) : null
    }
    case 'LineToolComment':
      return layoutTextBox(textLines(d), p, measure, x, y - 40)
    case 'LineToolSignpost': {
      const box = layoutTextBox(textLines(d), p, measure)
      return at(box, x - 4, y - 40 - box.h)
    }
    default:
      return null
  }
}

/** The pin mark: a half disc of radius 8 centred 16 pixels above the anchor, closed down to it. */
export function pinMark(a: Pt): { centre: Pt; r: number; triangle: [Pt, Pt, Pt] } {
  const centre: Pt = [a[0], a[1] - 16]
  return { centre, r: 8, triangle: [[a[0] - 8, a[1] - 16], [a[0] + 8, a[1] - 16], a] }
}

/** The callout's pointer: from 8 pixels either side of the box's centre to P0. */
export function calloutPointer(box: TextBox, p0: Pt): [Pt, Pt, Pt] {
  const cx = box.x + box.w / 2
  const cy = box.y + box.h / 2
  return [[cx - 8, cy], [cx + 8, cy], p0]
}

/** The comment's tail, from the box's lower left corner down to the anchor and back. */
export function commentTail(box: TextBox, a: Pt): [Pt, Pt, Pt] {
  const y = box.y + box.h - 2
  return [[box.x, y], a, [box.x + Math.min(16, box.w / 3), y]]
}

/** The price label's outline: up from the anchor to a pointer base, then the box. */
export function priceLabelOutline(d: ChartDrawing, a: Pt, p: Readonly<PropSet>, X: CoordinateFacade, measure: Measure): Pt[] {
  const w = measure(X.fmtP(d.pts[0]!.p), fontOf(p, 12)) + 14
  const h = fontSize(p, 12) + 10
  const [x, y] = a
  const base = y - 8
  return [[x, y], [x + 6, base], [x - 6 + w, base], [x - 6 + w, base - h], [x - 6, base - h], [x - 6, base]]
}

export const TABLE_COLUMN_W = 70

export function tableBox(a: Pt, p: Readonly<PropSet>): { x: number; y: number; w: number; h: number; rowH: number } {
  const rowH = Math.round(1.8 * fontSize(p, 12))
  return { x: a[0], y: a[1], w: 3 * TABLE_COLUMN_W, h: 3 * rowH, rowH }
}

export const FLAG_POLE = 26
export const SIGNPOST_POLE = 40

export function flagTriangle(a: Pt): [Pt, Pt, Pt] {
  const top = a[1] - FLAG_POLE
  return [[a[0], top], [a[0] + 16, top + 5], [a[0], top + 10]]
}

export const EMOJI_FONT = 'Segoe UI Emoji, Apple Color Emoji, sans-serif'

export function emojiBox(d: ChartDrawing, a: Pt, p: Readonly<PropSet>, measure: Measure): { x: number; y: number; w: number; h: number } {
  const size = fontSize(p, 28)
  const glyph = typeof d.extra === 'string' && d.extra !== '' ? d.extra : '😀'
  const w = Math.max(measure(glyph, size + 'px ' + EMOJI_FONT), size)
  const h = 1.2 * size
  return { x: a[0] - w / 2, y: a[1] - h / 2, w, h }
}

// Point tests ------------------------------------------------------------------------------------

function distToSegment(q: Pt, a: Pt, b: Pt): number {
  const dx = b[0] - a[0]
  const dy = b[1] - a[1]
  const l2 = dx * dx + dy * dy
  const t = l2 === 0 ? 0 : Math.max(0, Math.min(1, ((q[0] - a[0]) * dx + (q[1] - a[1]) * dy) / l2))
  return Math.hypot(q[0] - a[0] - dx * t, q[1] - a[1] - dy * t)
}

/** The least distance from q to a polyline (to its point when it has one). */
export function distToPolyline(q: Pt, pts: readonly Pt[]): number {
  if (pts.length === 1) return dist(q, pts[0]!)
  let best = Infinity
  for (let k = 1; k < pts.length; k++) best = Math.min(best, distToSegment(q, pts[k - 1]!, pts[k]!))
  return best
}

export function inRect(q: Pt, r: { x: number; y: number; w: number; h: number }, pad: number): boolean {
  return q[0] >= r.x - pad && q[0] <= r.x + r.w + pad && q[1] >= r.y - pad && q[1] <= r.y + r.h + pad
}

/** Inside by the even-odd rule, or within `pad` of an edge. */
export function inPolygon(q: Pt, pts: readonly Pt[], pad: number): boolean {
  let inside = false
  for (let k = 0, j = pts.length - 1; k < pts.length; j = k++) {
    const [xi, yi] = pts[k]!
    const [xj, yj] = pts[j]!
    if (yi > q[1] !== yj > q[1] && q[0] < ((xj - xi) * (q[1] - yi)) / (yj - yi) + xi) inside = !inside
  }
  if (inside) return true
  for (let k = 0, j = pts.length - 1; k < pts.length; j = k++) if (distToSegment(q, pts[j]!, pts[k]!) <= pad) return true
  return false
}

/** The arrow marker's head length for a shaft of length L. */
export const arrowHeadLength = (L: number): number => Math.min(22, 0.4 * L)

function inArrowMarker(q: Pt, a: Pt, b: Pt): boolean {
  const L = dist(a, b)
  if (L === 0) return false
  const ux = (b[0] - a[0]) / L
  const uy = (b[1] - a[1]) / L
  const u = (q[0] - a[0]) * ux + (q[1] - a[1]) * uy
  const v = Math.abs(-(q[0] - a[0]) * uy + (q[1] - a[1]) * ux)
  const hl = arrowHeadLength(L)
  if (u >= 0 && u <= L - hl) return v <= 4
  return u > L - hl && u <= L && v <= (11 * (L - u)) / hl
}

function inArrowMark(q: Pt, tip: Pt, up: boolean): boolean {
  const t = up ? q[1] - tip[1] : tip[1] - q[1]
  const off = Math.abs(q[0] - tip[0])
  if (t >= 0 && t <= 12) return off <= (10 * t) / 12
  return t > 12 && t <= 24 && off <= 4
}

/** Tools touched by their painted area. */
export const AREA_TOOLS: ReadonlySet<string> = new Set(
  [
    'Brush',
    'Highlighter',
    'ArrowMarker',
    'ArrowMarkUp',
    'ArrowMarkDown',
    'Text',
    'TextAbsolute',
    'TextNote',
    'PriceNote',
    'Note',
    'Table',
    'Callout',
    'Comment',
    'PriceLabel',
    'Signpost',
    'FlagMark',
    'Image',
    'Tweet',
    'Idea',
    'Emoji',
  ].map((n) => 'LineTool' + n),
)

const PAD = 2

/** Whether q lies on what the drawing paints (for the area tools; false for every other tool). */
export function hitToolArea(d: ChartDrawing, P: readonly Pt[], p: Readonly<PropSet>, X: CoordinateFacade, q: Pt, measure: Measure): boolean {
  const a = P[0]
  if (!a || !AREA_TOOLS.has(d.type)) return false
  const box = (): TextBox | null => textBoxOf(d, P, p, X, measure)
  switch (d.type) {
    case 'LineToolBrush':
    case 'LineToolHighlighter': {
      const w = typeof p.linewidth === 'number' ? p.linewidth : 1
      return distToPolyline(q, P) <= Math.max(6, w / 2)
    }
    case 'LineToolArrowMarker':
      return P.length >= 2 && inArrowMarker(q, a, P[1]!)
    case 'LineToolArrowMarkUp':
    case 'LineToolArrowMarkDown':
      return inArrowMark(q, a, d.type === 'LineToolArrowMarkUp')
    case 'LineToolTextNote':
    case 'LineToolNote': {
      const pin = pinMark(a)
      if (dist(q, pin.centre) <= 10 || inPolygon(q, pin.triangle, PAD)) return true
      const b = box()
      return b !== null && inRect(q, b, PAD)
    }
    case 'LineToolCallout': {
      const b = box()
      return b !== null && (inRect(q, b, PAD) || inPolygon(q, calloutPointer(b, a), PAD))
    }
    case 'LineToolComment': {
      const b = box()
      if (!b) return false
      return inRect(q, b, PAD) || (p.fillBackground !== false && inPolygon(q, commentTail(b, a), PAD))
    }
    case 'LineToolSignpost': {
      const b = box()
      return distToSegment(q, a, [a[0], a[1] - SIGNPOST_POLE]) <= 5 || (b !== null && inRect(q, b, PAD))
    }
    case 'LineToolPriceLabel':
      return inPolygon(q, priceLabelOutline(d, a, p, X, measure), PAD)
    case 'LineToolTable':
      return inRect(q, tableBox(a, p), PAD)
    case 'LineToolFlagMark':
      return distToSegment(q, a, [a[0], a[1] - FLAG_POLE]) <= 5 || inPolygon(q, flagTriangle(a), PAD)
    case 'LineToolImage': {
      const b = P[1]
      if (!b) return false
      const r = { x: Math.min(a[0], b[0]), y: Math.min(a[1], b[1]), w: Math.abs(b[0] - a[0]), h: Math.abs(b[1] - a[1]) }
      return inRect(q, r, 0)
    }
    case 'LineToolEmoji':
      return inRect(q, emojiBox(d, a, p, measure), PAD)
    default: {
      const b = box()
      return b !== null && inRect(q, b, PAD)
    }
  }
}

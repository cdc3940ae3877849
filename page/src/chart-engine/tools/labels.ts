// What the tool renderers write and mark beside their lines: boxed labels, price tags, line ends,
// the stats lines of a measured move, and the editable text that runs along a line, which the line
// leaves a gap for.

import type { CoordinateFacade } from '../engine/ChartEngine'
import type { ChartDrawing } from '../engine/types'
import type { PropSet } from './factory'
import type { Pt } from './geometry'
import { dist } from './geometry'
import { fmtDuration, intervalMs } from './props'
import {
  BLUE,
  DEFAULT_FONT,
  fontSize,
  fontText,
  fillIn,
  roundRectPath,
  textLinesOf,
  textStyle,
  textWidth,
  paintColor,
  type Align,
} from './pens'

type Ctx = CanvasRenderingContext2D

// Label box --------------------------------------------------------------------------------------

export type BoxAnchor = 'top' | 'middle' | 'bottom'

/**
 * Lines of text in a box centred on cx whose top, middle or bottom sits at y: line height
 * round(1.35·size), the widest line plus 16 wide, the lines plus 8 high, corners of radius 4.
 * Answers the box height.
 */
export function labelBox(
  ctx: Ctx,
  lines: readonly string[],
  cx: number,
  y: number,
  bg: string,
  fg = '#ffffff',
  font = DEFAULT_FONT,
  size = 12,
  anchor: BoxAnchor = 'top',
): number {
  const lineH = Math.round(1.35 * size)
  let widest = 0
  for (const l of lines) widest = Math.max(widest, textWidth(ctx, l, font))
  const w = widest + 16
  const h = lines.length * lineH + 8
  const top = anchor === 'top' ? y : anchor === 'middle' ? y - h / 2 : y - h
  roundRectPath(ctx, cx - w / 2, top, w, h, 4)
  fillIn(ctx, paintColor(ctx, bg, BLUE))
  textStyle(ctx, paintColor(ctx, fg, '#ffffff'), 'center', font)
  for (let k = 0; k < lines.length; k++) ctx.fillText(lines[k]!, cx, top + 4 + lineH * k + lineH / 2)
  return h
}

/** The engine's boxed label: white 12-pixel text on the background (blue when none). */
export function label(ctx: Ctx, lines: readonly string[], cx: number, y: number, bg?: string | null): number {
  return labelBox(ctx, lines, cx, y, bg ?? BLUE)
}

// Price tag --------------------------------------------------------------------------------------

/**
 * A tag of text centred on y: the font's size plus 7 high (18 at the usual 11 pixels), the text
 * plus 10 wide, corner radius 2, text 5 pixels from its left edge. It grows to the right of x
 * (left), to its left (right) or both ways (center).
 */
export function priceTag(
  ctx: Ctx,
  s: string,
  x: number,
  y: number,
  bg: string,
  align: Align = 'left',
  size = 11,
  bold = false,
  italic = false,
  fg = '#ffffff',
): void {
  const font = fontText(italic, bold, size)
  const w = textWidth(ctx, s, font) + 10
  const h = size + 7
  const left = align === 'left' ? x : align === 'right' ? x - w : x - w / 2
  roundRectPath(ctx, left, y - h / 2, w, h, 2)
  fillIn(ctx, paintColor(ctx, bg, BLUE))
  textStyle(ctx, paintColor(ctx, fg, '#ffffff'), 'left', font)
  ctx.fillText(s, left + 5, y)
}

// Line ends and angles ---------------------------------------------------------------------------

export const END_PLAIN = 0
export const END_ARROW = 1
export const END_DOT = 2

/**
 * The mark at the end `at` of a line coming from `from`: an arrow head (a filled triangle with
 * sides at ±0.45 radians and length 6 + 2.5·w) or a dot of radius 2 + 1.5·w.
 */
export function lineEnd(ctx: Ctx, kind: unknown, from: Pt, at: Pt, color: string, w: number): void {
  if (kind === END_ARROW) {
    const a = Math.atan2(at[1] - from[1], at[0] - from[0])
    const len = 6 + 2.5 * w
    ctx.beginPath()
    ctx.moveTo(at[0], at[1])
    ctx.lineTo(at[0] - len * Math.cos(a - 0.45), at[1] - len * Math.sin(a - 0.45))
    ctx.lineTo(at[0] - len * Math.cos(a + 0.45), at[1] - len * Math.sin(a + 0.45))
    ctx.closePath()
    fillIn(ctx, color)
  } else if (kind === END_DOT) {
    dot(ctx, at, 2 + 1.5 * w, color)
  }
}

export function dot(ctx: Ctx, at: Pt, r: number, color: string): void {
  ctx.beginPath()
  ctx.arc(at[0], at[1], r, 0, 2 * Math.PI)
  fillIn(ctx, color)
}

/** The screen angle of a-b in degrees; a line rising to the right is positive. */
export function screenAngle(a: Pt, b: Pt): number {
  return (Math.atan2(a[1] - b[1], b[0] - a[0]) * 180) / Math.PI
}

// Stats lines ------------------------------------------------------------------------------------

const on = (v: unknown): boolean => v === true

/**
 * The stats of the move between a drawing's first two points: price range, percent and pips on the
 * first line; bars and duration on the second; with screen points, the distance and the angle.
 */
export function statsLines(d: ChartDrawing, p: Readonly<PropSet>, X: CoordinateFacade, interval: unknown, P?: readonly Pt[]): string[] {
  const a = d.pts[0]
  const b = d.pts[1]
  const out: string[] = []
  if (!a || !b) return out
  const dp = b.p - a.p
  const n = Math.round(b.i - a.i)
  const first: string[] = []
  if (on(p.showPriceRange)) first.push((dp >= 0 ? '+' : '') + X.fmtP(dp))
  if (on(p.showPercentPriceRange)) {
    const pct = (dp / a.p) * 100
    if (Number.isFinite(pct)) first.push('(' + pct.toFixed(2) + '%)')
  }
  if (on(p.showPipsPriceRange)) {
    const digits = Number.isFinite(X.digits) ? X.digits : 2
    first.push(Math.round(dp * 10 ** digits) + ' pips')
  }
  if (first.length > 0) out.push(first.join(' '))
  const second: string[] = []
  if (on(p.showBarsRange)) second.push(n + ' bars')
  if (on(p.showDateTimeRange)) second.push(fmtDuration(n, intervalMs(interval)))
  if (second.length > 0) out.push(second.join(', '))
  if (P && P.length >= 2) {
    if (on(p.showDistance)) out.push(Math.round(dist(P[0]!, P[1]!)) + ' px')
    if (on(p.showAngle)) out.push(screenAngle(P[0]!, P[1]!).toFixed(2) + '°')
  }
  return out
}

export const STATS_BG = '#363a45'
export const STATS_FG = '#d1d4dc'

/** The stats box with its top 12 pixels below the left anchor (0), the middle (1) or the right anchor (2, 3). */
export function statsBox(ctx: Ctx, lines: readonly string[], P: readonly Pt[], position: unknown): void {
  if (lines.length === 0) return
  const [a, b] = P[0]![0] <= P[1]![0] ? [P[0]!, P[1]!] : [P[1]!, P[0]!]
  const at = position === 0 ? a : position === 1 ? ([(a[0] + b[0]) / 2, (a[1] + b[1]) / 2] as Pt) : b
  labelBox(ctx, lines, at[0], at[1] + 12, STATS_BG, STATS_FG, DEFAULT_FONT, 12, 'top')
}

// Text on lines ----------------------------------------------------------------------------------

export type TextPosition = 'top' | 'center' | 'bottom'

const ALIGNS: ReadonlySet<unknown> = new Set(['left', 'center', 'right'])
const POSITIONS: ReadonlySet<unknown> = new Set(['top', 'center', 'bottom'])

const own = (d: ChartDrawing): Readonly<PropSet> => d.props ?? {}
const alignOf = (v: unknown): Align | undefined => (ALIGNS.has(v) ? (v as Align) : undefined)
const positionOf = (v: unknown): TextPosition | undefined => (POSITIONS.has(v) ? (v as TextPosition) : undefined)
/** The older vertical key: middle means center, other values stand as they are. */
const oldPosition = (v: unknown): TextPosition | undefined => (v === 'middle' ? 'center' : positionOf(v))

/**
 * A label's horizontal alignment: `textAlign`; a drawing stored before it uses its own
 * `horzLabelsAlign`; else the merged values, else center.
 */
export function textAlignOf(d: ChartDrawing, p: Readonly<PropSet>): Align {
  const o = own(d)
  return alignOf(o.textAlign) ?? alignOf(o.horzLabelsAlign) ?? alignOf(p.textAlign) ?? alignOf(p.horzLabelsAlign) ?? 'center'
}

/** A label's vertical position: `textPosition`, else the older `vertLabelsAlign`, bottom when neither. */
export function textPositionOf(d: ChartDrawing, p: Readonly<PropSet>): TextPosition {
  const o = own(d)
  return positionOf(o.textPosition) ?? oldPosition(o.vertLabelsAlign) ?? positionOf(p.textPosition) ?? oldPosition(p.vertLabelsAlign) ?? 'bottom'
}

/** A label laid out along a line: its rotated frame, its lines and the box its text covers. */
export interface LineLabel {
  /** The origin of the frame and its rotation (never upside down). */
  readonly ox: number
  readonly oy: number
  readonly angle: number
  readonly cos: number
  readonly sin: number
  /** The canvas alignment after turning. */
  readonly align: Align
  readonly lines: readonly string[]
  readonly font: string
  readonly size: number
  readonly lineH: number
  readonly color: string
  /** Offset across the line of the first line's middle. */
  readonly v: number
  /** The text's extent in the frame: along the line u0..u1, across it v0..v1. */
  readonly u0: number
  readonly u1: number
  readonly v0: number
  readonly v1: number
}

const SWAP: Readonly<Record<Align, Align>> = { left: 'right', center: 'center', right: 'left' }

/**
 * Lays out a drawing's text on the line a-b, or null without text. The origin is a (left), b
 * (right) or the middle; the text turns with the line, by another 180 degrees when the line points
 * left, so that it reads left to right.
 */
export function layoutLineLabel(ctx: Ctx, d: ChartDrawing, p: Readonly<PropSet>, a: Pt, b: Pt, color: string): LineLabel | null {
  const s = d.text
  if (typeof s !== 'string' || s === '') return null
  const lines = textLinesOf(s)
  const size = fontSize(p, 14)
  const font = fontText(p.italic === true, p.bold === true, size)
  const lineH = 1.25 * size
  const n = lines.length
  const wanted = textAlignOf(d, p)
  const position = textPositionOf(d, p)
  const ox = wanted === 'left' ? a[0] : wanted === 'right' ? b[0] : (a[0] + b[0]) / 2
  const oy = wanted === 'left' ? a[1] : wanted === 'right' ? b[1] : (a[1] + b[1]) / 2
  let angle = Math.atan2(b[1] - a[1], b[0] - a[0])
  let align = wanted
  if (angle > Math.PI / 2 || angle < -Math.PI / 2) {
    angle += angle > 0 ? -Math.PI : Math.PI
    align = SWAP[wanted]
  }
  const v = position === 'top' ? -(0.5 * size + 4) - (n - 1) * lineH : position === 'bottom' ? 0.5 * size + 4 : (-(n - 1) * lineH) / 2
  let widest = 0
  for (const l of lines) widest = Math.max(widest, textWidth(ctx, l, font))
  const u0 = align === 'left' ? 0 : align === 'right' ? -widest : -widest / 2
  return {
    ox,
    oy,
    angle,
    cos: Math.cos(angle),
    sin: Math.sin(angle),
    align,
    lines,
    font,
    size,
    lineH,
    color,
    v,
    u0,
    u1: u0 + widest,
    v0: v - size / 2,
    v1: v + (n - 1) * lineH + size / 2,
  }
}

/** Writes a laid-out label along its line. */
export function drawLineLabel(ctx: Ctx, l: LineLabel): void {
  ctx.translate(l.ox, l.oy)
  ctx.rotate(l.angle)
  textStyle(ctx, l.color, l.align, l.font)
  for (let k = 0; k < l.lines.length; k++) ctx.fillText(l.lines[k]!, 0, l.v + k * l.lineH)
  ctx.rotate(-l.angle)
  ctx.translate(-l.ox, -l.oy)
}

/**
 * Where the segment a-b runs through the label's box (along the text from 5 pixels before it to 5
 * after, across it from the first line's top to the last line's bottom, all widened by half the
 * pen width plus 2): the parameters [t0, t1] of that stretch, or null when it misses.
 */
export function labelGap(l: LineLabel, a: Pt, b: Pt, width: number): [number, number] | null {
  const pad = width / 2 + 2
  const ax = a[0] - l.ox
  const ay = a[1] - l.oy
  const bx = b[0] - l.ox
  const by = b[1] - l.oy
  const au = ax * l.cos + ay * l.sin
  const av = -ax * l.sin + ay * l.cos
  const du = bx * l.cos + by * l.sin - au
  const dv = -bx * l.sin + by * l.cos - av
  const along = clip(au, du, l.u0 - 5 - pad, l.u1 + 5 + pad, 0, 1)
  if (!along) return null
  return clip(av, dv, l.v0 - pad, l.v1 + pad, along[0], along[1])
}

/** Narrows [t0, t1] to where s + d·t lies within lo..hi; null when nothing is left. */
function clip(s: number, d: number, lo: number, hi: number, t0: number, t1: number): [number, number] | null {
  if (d === 0) return s < lo || s > hi ? null : [t0, t1]
  const ta = (lo - s) / d
  const tb = (hi - s) / d
  const from = Math.max(t0, Math.min(ta, tb))
  const to = Math.min(t1, Math.max(ta, tb))
  return from < to ? [from, to] : null
}

/**
 * Strokes a-b in the current pen, interrupted where it runs through the label; the part after the
 * gap keeps the dash rhythm of the unbroken line. Nothing is painted over the chart.
 */
export function strokeAround(ctx: Ctx, a: Pt, b: Pt, l: LineLabel | null, width: number): void {
  const gap = l ? labelGap(l, a, b, width) : null
  ctx.beginPath()
  if (!gap) {
    ctx.moveTo(a[0], a[1])
    ctx.lineTo(b[0], b[1])
    ctx.stroke()
    return
  }
  const dx = b[0] - a[0]
  const dy = b[1] - a[1]
  const [t0, t1] = gap
  if (t0 > 0) {
    ctx.moveTo(a[0], a[1])
    ctx.lineTo(a[0] + dx * t0, a[1] + dy * t0)
    ctx.stroke()
  }
  if (t1 < 1) {
    ctx.beginPath()
    ctx.lineDashOffset = t1 * Math.hypot(dx, dy)
    ctx.moveTo(a[0] + dx * t1, a[1] + dy * t1)
    ctx.lineTo(b[0], b[1])
    ctx.stroke()
    ctx.lineDashOffset = 0
  }
}

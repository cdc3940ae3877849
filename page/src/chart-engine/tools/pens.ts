// The painting primitives every tool renderer shares: colours that fall back when the canvas
// refuses them, pens and their dash rhythms, strokes that leave a solid 1-pixel line behind, the
// background rule, fonts, and text widths measured once per text and font.

import type { Level, PropSet } from './factory'
import { withOpacity } from './colors'
import { FACTORY } from './factory'
import type { Pt, Stroke } from './geometry'

export const BLUE = '#2962ff'
export const GREEN = '#089981'
export const RED = '#f23645'
export const GREY = '#787b86'

/** The Fibonacci ratios and their colours, offered to other scripts. */
export const FIB: readonly number[] = Object.freeze([0, 0.236, 0.382, 0.5, 0.618, 0.786, 1])
export const FIB_COL: readonly string[] = Object.freeze([GREY, RED, '#ff9800', '#4caf50', GREEN, '#00bcd4', GREY])

export const DEFAULT_FONT = '12px Segoe UI, sans-serif'

type Ctx = CanvasRenderingContext2D
export type Align = 'left' | 'center' | 'right'

// Colours ----------------------------------------------------------------------------------------

/**
 * What each context made of the colour texts it was given: the canvas's own spelling of the
 * colour, or null when it refused the text. A refused text would leave the previous colour in
 * force, so every colour a renderer sets goes through `paintColor`.
 */
const canvasColors = new WeakMap<object, Map<string, string | null>>()
const COLOR_CACHE_LIMIT = 512
const EMPTY_COLORS: Map<string, string | null> = new Map()
let colorCtx: object | null = null
let colorMap = EMPTY_COLORS

function colorsOf(ctx: Ctx): Map<string, string | null> {
  if (ctx === colorCtx) return colorMap
  let m = canvasColors.get(ctx)
  if (!m) {
    m = new Map()
    canvasColors.set(ctx, m)
  }
  return m
}

/** Asks the canvas: a text it takes lands the same whatever held the colour before. */
function probeColor(ctx: Ctx, text: string): string | null {
  const before = ctx.shadowColor
  ctx.shadowColor = '#000000'
  ctx.shadowColor = text
  const onBlack = ctx.shadowColor
  ctx.shadowColor = '#ffffff'
  ctx.shadowColor = text
  const onWhite = ctx.shadowColor
  ctx.shadowColor = before
  return onBlack === onWhite ? String(onBlack) : null
}

/** The canvas's own spelling of a colour value (which the colour parser reads), or null when it refuses it. */
export function canvasColor(ctx: Ctx, value: unknown): string | null {
  if (typeof value !== 'string' || value === '') return null
  const m = colorsOf(ctx)
  let c = m.get(value)
  if (c === undefined) {
    if (m.size >= COLOR_CACHE_LIMIT) m.clear()
    c = probeColor(ctx, value)
    m.set(value, c)
  }
  return c
}

/**
 * A colour the canvas accepts: the value when the canvas takes it, else the fallback, the tool's
 * factory colour.
 */
export function paintColor(ctx: Ctx, value: unknown, fallback: string): string {
  return canvasColor(ctx, value) ?? fallback
}

/** The factory colour of a tool's key, or the renderer's own default where the factory has none. */
export function factoryColor(toolId: string, key: string, dflt: string): string {
  const set = FACTORY[toolId]
  const v = set ? set[key] : undefined
  return typeof v === 'string' ? v : dflt
}

const factoryLevelColors = new Map<string, Map<number, string>>()

/** The factory colour of the level with the same coefficient, else the default. */
export function factoryLevelColor(toolId: string, listKey: string, coeff: number, dflt: string = BLUE): string {
  const id = listKey === 'levels' ? toolId : toolId + ' ' + listKey
  let m = factoryLevelColors.get(id)
  if (!m) {
    m = new Map()
    const list = FACTORY[toolId]?.[listKey]
    if (Array.isArray(list)) for (const l of list as Level[]) if (!m.has(l.coeff)) m.set(l.coeff, l.color)
    factoryLevelColors.set(id, m)
  }
  return m.get(coeff) ?? dflt
}

/** A colour property of a drawing, falling back to its tool's factory colour (or the default). */
export function propColor(ctx: Ctx, toolId: string, p: Readonly<PropSet>, key: string, dflt: string = BLUE): string {
  return canvasColor(ctx, p[key]) ?? factoryColor(toolId, key, dflt)
}

/** A level's colour, falling back to the factory level of the same coefficient. */
export function levelColor(ctx: Ctx, toolId: string, l: Level, listKey = 'levels'): string {
  return canvasColor(ctx, l.color) ?? factoryLevelColor(toolId, listKey, l.coeff)
}

const translucent = new Map<string, Map<number, string>>()

/** A resolved colour at an opacity (its own replaced), kept for the next frame. */
export function colorAt(color: string, alpha: number): string {
  let m = translucent.get(color)
  if (!m) {
    if (translucent.size >= COLOR_CACHE_LIMIT) translucent.clear()
    m = new Map()
    translucent.set(color, m)
  }
  let c = m.get(alpha)
  if (c === undefined) {
    c = withOpacity(color, alpha)
    m.set(alpha, c)
  }
  return c
}

// Pens -------------------------------------------------------------------------------------------

export interface Pen {
  readonly color: string
  readonly width: number
  readonly dash: readonly number[]
}

export const SOLID: readonly number[] = Object.freeze([])
const dashes: [null, Map<number, readonly number[]>, Map<number, readonly number[]>] = [null, new Map(), new Map()]

/** The width of a pen: the number given, else 1. */
export function penWidth(w: unknown): number {
  return typeof w === 'number' && Number.isFinite(w) && w > 0 ? w : 1
}

/** The dash pattern of a line style at a width: 0 solid, 1 dotted, 2 dashed. */
export function dashOf(style: unknown, w: number): readonly number[] {
  const s = typeof style === 'number' ? Math.round(style) : 0
  if (s !== 1 && s !== 2) return SOLID
  const m = dashes[s]
  let d = m.get(w)
  if (!d) {
    d = Object.freeze(s === 1 ? [Math.max(1, w), Math.max(2, 1.5 * w)] : [3 * w + 2, 2 * w + 2])
    m.set(w, d)
  }
  return d
}

/** A pen of a colour (blue when none), a width (1 when none) and a line style. */
export function pen(color?: unknown, width?: unknown, style?: unknown): Pen {
  const w = penWidth(width)
  return { color: typeof color === 'string' && color !== '' ? color : BLUE, width: w, dash: dashOf(style, w) }
}

const penKeys = new Map<string, readonly [string, string, string]>()

/** The property keys of a pen prefix: prefix + "color", "width", "style". */
export function penKeysOf(prefix: string): readonly [string, string, string] {
  let k = penKeys.get(prefix)
  if (!k) {
    k = [prefix + 'color', prefix + 'width', prefix + 'style']
    penKeys.set(prefix, k)
  }
  return k
}

/** The pen a drawing's properties give under a prefix ("line" by default). */
export function penOf(p: Readonly<PropSet>, prefix = 'line'): Pen {
  const [c, w, s] = penKeysOf(prefix)
  return pen(p[c], p[w], p[s])
}

/**
 * What a renderer last set on the context, so that a value already in force is not set again.
 * Valid only between `beginPaint` and `endPaint` (the renderer table wraps every painter so), and
 * only while the renderer sets this state through the helpers here.
 */
const shadow = {
  active: false,
  stroke: null as string | null,
  width: Number.NaN,
  dash: null as readonly number[] | null,
  fill: null as string | null,
  font: null as string | null,
  align: null as string | null,
  text: false,
}

export function beginPaint(ctx: Ctx): void {
  // The context's caches at hand for the drawing; let go of at the end so no context is kept alive.
  colorCtx = ctx
  colorMap = colorsOf(ctx)
  widthCtx = ctx
  widthMap = widthsOf(ctx)
  shadow.active = true
  shadow.stroke = null
  shadow.width = Number.NaN
  shadow.dash = null
  shadow.fill = null
  shadow.font = null
  shadow.align = null
  shadow.text = false
}

export function endPaint(): void {
  shadow.active = false
  colorCtx = null
  colorMap = EMPTY_COLORS
  widthCtx = null
  widthMap = EMPTY_WIDTHS
}

/** Makes a pen current: colour (already resolved), width and dash pattern. */
export function setPen(ctx: Ctx, color: string, width: number, dash: readonly number[]): void {
  const on = shadow.active
  if (!on || shadow.stroke !== color) ctx.strokeStyle = color
  if (!on || shadow.width !== width) ctx.lineWidth = width
  if (!on || shadow.dash !== dash) ctx.setLineDash(dash as number[])
  if (on) {
    shadow.stroke = color
    shadow.width = width
    shadow.dash = dash
  }
}

/** Makes a fill colour (already resolved) current. */
export function setFill(ctx: Ctx, color: string): void {
  if (shadow.active) {
    if (shadow.fill === color) return
    shadow.fill = color
  }
  ctx.fillStyle = color
}

/** After a styled stroke: a solid 1-pixel line with no dash offset. */
export function endPen(ctx: Ctx): void {
  ctx.setLineDash(SOLID as number[])
  ctx.lineDashOffset = 0
  ctx.lineWidth = 1
  if (shadow.active) {
    shadow.dash = SOLID
    shadow.width = 1
  }
}

/** Strokes the current path with a pen and restores a solid 1-pixel line afterwards. */
export function strokePen(ctx: Ctx, pn: Pen, fallback: string = BLUE): void {
  setPen(ctx, paintColor(ctx, pn.color, fallback), pn.width, pn.dash)
  ctx.stroke()
  endPen(ctx)
}

/**
 * The pen a tool's properties give under a prefix, its colour through the fallback to the tool's
 * factory colour (or the renderer's default where the factory has none), its style the default
 * where the property is not a number.
 */
export function penFor(ctx: Ctx, toolId: string, p: Readonly<PropSet>, prefix: string, dfltColor: string = BLUE, dfltStyle = 0): Pen {
  const [c, w, s] = penKeysOf(prefix)
  const width = penWidth(p[w])
  return {
    color: canvasColor(ctx, p[c]) ?? factoryColor(toolId, c, dfltColor),
    width,
    dash: dashOf(typeof p[s] === 'number' ? p[s] : dfltStyle, width),
  }
}

/** A level's pen: its own width and style where they are numbers, else `levelsWidth` and `levelsStyle`. */
export function levelPen(ctx: Ctx, toolId: string, p: Readonly<PropSet>, l: Level, listKey = 'levels'): Pen {
  const width = penWidth(typeof l.width === 'number' ? l.width : p.levelsWidth)
  const style = typeof l.style === 'number' ? l.style : p.levelsStyle
  return { color: levelColor(ctx, toolId, l, listKey), width, dash: dashOf(style, width) }
}

/**
 * Strokes the current path in a pen whose colour is already resolved. Inside a renderer the next
 * pen replaces it; the table restores the context after each drawing.
 */
export function strokeIn(ctx: Ctx, pn: Pen): void {
  setPen(ctx, pn.color, pn.width, pn.dash)
  ctx.stroke()
}

/** The path of a stroke from the geometry: its circle or arc, else its polyline. */
export function traceStroke(ctx: Ctx, s: Stroke): void {
  const a = s.arc
  if (!a) {
    tracePath(ctx, s.pts, s.closed === true)
    return
  }
  ctx.beginPath()
  if (a.rx === a.ry) ctx.arc(a.c[0], a.c[1], a.rx, a.a0, a.a1)
  else ctx.ellipse(a.c[0], a.c[1], a.rx, a.ry, 0, a.a0, a.a1)
}

/** Fills the quadrilateral between two two-point strokes s and t (s0, s1, t1, t0). */
export function fillQuad(ctx: Ctx, s: readonly Pt[], t: readonly Pt[], color: string): void {
  ctx.beginPath()
  ctx.moveTo(s[0]![0], s[0]![1])
  ctx.lineTo(s[1]![0], s[1]![1])
  ctx.lineTo(t[1]![0], t[1]![1])
  ctx.lineTo(t[0]![0], t[0]![1])
  ctx.closePath()
  fillIn(ctx, color)
}

/** Fills the current path in a colour that is already resolved. */
export function fillIn(ctx: Ctx, color: string): void {
  setFill(ctx, color)
  ctx.fill()
}

/** The path of a polyline; closed on request. */
export function tracePath(ctx: Ctx, pts: readonly Pt[], close = false): void {
  ctx.beginPath()
  ctx.moveTo(pts[0]![0], pts[0]![1])
  for (let k = 1; k < pts.length; k++) ctx.lineTo(pts[k]![0], pts[k]![1])
  if (close) ctx.closePath()
}

/** One segment in a pen. */
export function seg(ctx: Ctx, a: Pt, b: Pt, pn: Pen): void {
  ctx.beginPath()
  ctx.moveTo(a[0], a[1])
  ctx.lineTo(b[0], b[1])
  strokePen(ctx, pn)
}

/** A segment in a fixed pen that the user does not style: blue and 1 pixel unless given. */
export function line(ctx: Ctx, a: Pt, b: Pt, color: string = BLUE, width = 1, dash: readonly number[] = SOLID): void {
  ctx.beginPath()
  ctx.moveTo(a[0], a[1])
  ctx.lineTo(b[0], b[1])
  setPen(ctx, paintColor(ctx, color, BLUE), width, dash)
  ctx.stroke()
  endPen(ctx)
}

/** A polyline, filled when a fill is given and stroked when a pen is; nothing below two points. */
export function poly(ctx: Ctx, pts: readonly Pt[], pn: Pen | null, fill: string | null = null, close = false): void {
  if (pts.length < 2) return
  tracePath(ctx, pts, close)
  if (fill) fillIn(ctx, paintColor(ctx, fill, 'rgba(0, 0, 0, 0)'))
  if (pn) strokePen(ctx, pn)
}

/** The fill of a drawing: none when `fillBackground` is false, else `backgroundColor` (none when missing). */
export function background(p: Readonly<PropSet>): string | null {
  if (p.fillBackground === false) return null
  const c = p.backgroundColor
  return typeof c === 'string' && c !== '' ? c : null
}

// Fonts and text ---------------------------------------------------------------------------------

const fonts: Map<number, string>[] = [new Map(), new Map(), new Map(), new Map()]

/** The canvas font: "italic " and "bold " when set, then the pixel size and "px Segoe UI, sans-serif". */
export function fontText(italic: boolean, bold: boolean, size: number): string {
  const m = fonts[(italic ? 2 : 0) + (bold ? 1 : 0)]!
  let f = m.get(size)
  if (f === undefined) {
    f = (italic ? 'italic ' : '') + (bold ? 'bold ' : '') + size + 'px Segoe UI, sans-serif'
    m.set(size, f)
  }
  return f
}

/** A drawing's `fontsize`, or the renderer's default when it is not a number. */
export function fontSize(p: Readonly<PropSet>, fallback: number): number {
  return typeof p.fontsize === 'number' && Number.isFinite(p.fontsize) ? p.fontsize : fallback
}

const widths = new WeakMap<object, Map<string, Map<string, number>>>()
const WIDTH_CACHE_LIMIT = 4096
const EMPTY_WIDTHS: Map<string, Map<string, number>> = new Map()
let widthCtx: object | null = null
let widthMap = EMPTY_WIDTHS

function widthsOf(ctx: Ctx): Map<string, Map<string, number>> {
  if (ctx === widthCtx) return widthMap
  let byFont = widths.get(ctx)
  if (!byFont) {
    byFont = new Map()
    widths.set(ctx, byFont)
  }
  return byFont
}

/** The width of a text in a font, measured once per text and font on each context. */
export function textWidth(ctx: Ctx, s: string, font: string): number {
  const byFont = widthsOf(ctx)
  let m = byFont.get(font)
  if (!m) {
    m = new Map()
    byFont.set(font, m)
  }
  let w = m.get(s)
  if (w === undefined) {
    if (m.size >= WIDTH_CACHE_LIMIT) m.clear()
    ctx.font = font
    w = ctx.measureText(s).width
    m.set(s, w)
  }
  return w
}

const splits = new Map<string, readonly string[]>()

/** A text's lines, split at line breaks (kept for the next frame). */
export function textLinesOf(s: string): readonly string[] {
  let lines = splits.get(s)
  if (!lines) {
    if (splits.size >= WIDTH_CACHE_LIMIT) splits.clear()
    lines = Object.freeze(s.split(/\r\n|\r|\n/))
    splits.set(s, lines)
  }
  return lines
}

/** Prepares the context for a text: font, colour, alignment, middle baseline, left to right. */
export function textStyle(ctx: Ctx, color: string, align: Align, font: string): void {
  const on = shadow.active
  if (!on || shadow.font !== font) ctx.font = font
  setFill(ctx, color)
  if (!on || shadow.align !== align) ctx.textAlign = align
  if (!on || !shadow.text) {
    ctx.textBaseline = 'middle'
    // Prices and percentages keep their order on a right-to-left page.
    ctx.direction = 'ltr'
  }
  if (on) {
    shadow.font = font
    shadow.align = align
    shadow.text = true
  }
}

/** One line of text with its vertical middle at y; left, blue, 12 pixels unless given. */
export function text(ctx: Ctx, s: string, x: number, y: number, color: string = BLUE, align: Align = 'left', font: string = DEFAULT_FONT): void {
  textStyle(ctx, canvasColor(ctx, color) ?? BLUE, align, font)
  ctx.fillText(s, x, y)
}

/** A rounded rectangle's path. */
export function roundRectPath(ctx: Ctx, x: number, y: number, w: number, h: number, r: number): void {
  const rr = Math.max(0, Math.min(r, w / 2, h / 2))
  ctx.beginPath()
  ctx.moveTo(x + rr, y)
  ctx.arcTo(x + w, y, x + w, y + h, rr)
  ctx.arcTo(x + w, y + h, x, y + h, rr)
  ctx.arcTo(x, y + h, x, y, rr)
  ctx.arcTo(x, y, x + w, y, rr)
  ctx.closePath()
}

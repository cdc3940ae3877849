// Renderers of the Fibonacci tools and the pitchfan. They share the level pens and fills, the
// coefficient and price texts, the trend line, and the placement of labels on horizontal,
// vertical and circular levels.

import type { CoordinateFacade } from '../engine/ChartEngine'
import type { ChartDrawing } from '../engine/types'
import { fontOf, fontSize } from './areas'
import type { Level, PropSet } from './factory'
import { arcSpan, channelOffset, fanPoint, FAR, priceAt, toolGeometry, type Pt, type Stroke } from './geometry'
import { linePen, type Painter } from './paintLines'
import {
  colorAt,
  dashOf,
  fillIn,
  fillQuad,
  GREY,
  penWidth,
  propColor,
  RED,
  levelColor,
  levelPen,
  penFor,
  setFill,
  SOLID,
  strokeIn,
  text,
  traceStroke,
  type Align,
  type Pen,
} from './pens'

type Ctx = CanvasRenderingContext2D

// Shared rules -----------------------------------------------------------------------------------

const coeffTexts: [Map<number, string>, Map<number, string>] = [new Map(), new Map()]

/** A coefficient with at most three decimals, or as a percentage with at most one. */
export function coeffText(k: number, p: Readonly<PropSet>): string {
  const percent = p.coeffsAsPercents === true
  const m = coeffTexts[percent ? 1 : 0]
  let s = m.get(k)
  if (s === undefined) {
    s = percent ? String(Number((k * 100).toFixed(1))) + '%' : String(Number(k.toFixed(3)))
    if (m.size < 4096) m.set(k, s)
  }
  return s
}

/** A level's label: its coefficient (unless switched off) and, with `showPrices`, its price in brackets. */
export function fibLabel(k: number, price: number, p: Readonly<PropSet>, X: CoordinateFacade): string {
  const coeff = p.showCoeffs === false ? '' : coeffText(k, p)
  if (p.showPrices !== true) return coeff
  const priced = '(' + X.fmtP(price) + ')'
  return coeff === '' ? priced : coeff + ' ' + priced
}

/** A level's fill: its colour at `backgroundAlpha` / 100 (the tool's default when missing). */
export function levelFill(ctx: Ctx, d: ChartDrawing, p: Readonly<PropSet>, l: Level, dfltAlpha: number, alphaKey = 'backgroundAlpha', listKey = 'levels'): string {
  const a = p[alphaKey]
  return colorAt(levelColor(ctx, d.type, l, listKey), (typeof a === 'number' ? a : dfltAlpha) / 100)
}

const HANDLE_PEN: Pen = Object.freeze({ color: GREY, width: 1, dash: SOLID })

/** The pen a stroke of the Fibonacci and Gann tools is drawn with, by its role. */
export function fibPen(ctx: Ctx, d: ChartDrawing, p: Readonly<PropSet>, s: Stroke): Pen {
  switch (s.role) {
    case 'level':
      return levelPen(ctx, d.type, p, s.level!, 'levels')
    case 'timeLevel':
      return levelPen(ctx, d.type, p, s.level!, 'timeLevels')
    case 'trend':
      return penFor(ctx, d.type, p, 'trend', GREY, 2)
    case 'grid':
      return penFor(ctx, d.type, p, 'grid', 'rgba(21, 56, 153, 0.8)')
    case 'handle':
      return HANDLE_PEN
    case 'diagonal': {
      const width = penWidth(p.levelsWidth)
      return { color: propColor(ctx, d.type, p, 'diagonalcolor', RED), width, dash: dashOf(p.levelsStyle, width) }
    }
    default:
      return linePen(ctx, d, p)
  }
}

export function strokeAll(ctx: Ctx, d: ChartDrawing, p: Readonly<PropSet>, strokes: readonly Stroke[]): void {
  for (const s of strokes) {
    traceStroke(ctx, s)
    strokeIn(ctx, fibPen(ctx, d, p, s))
  }
}

const fillOn = (p: Readonly<PropSet>): boolean => p.fillBackground !== false
const levelStrokes = (strokes: readonly Stroke[]): Stroke[] => strokes.filter((s) => s.role === 'level' && s.level)

/** The first leg in the trend pen, while the third point is not placed. */
function firstLeg(ctx: Ctx, d: ChartDrawing, p: Readonly<PropSet>, strokes: readonly Stroke[]): void {
  strokeAll(ctx, d, p, strokes)
}

function label(ctx: Ctx, s: string, x: number, y: number, color: string, align: Align, p: Readonly<PropSet>): void {
  if (s !== '') text(ctx, s, x, y, color, align, fontOf(p, 12))
}

const vShift = (p: Readonly<PropSet>): number => {
  const h = fontSize(p, 12) / 2 + 2
  return p.labelsVAlign === 'top' ? -h : p.labelsVAlign === 'bottom' ? h : 0
}

/** Where a label stands against a span: left of it (right-aligned), centred, or right of it. */
function spanPlace(p: Readonly<PropSet>, left: number, right: number): [number, Align] {
  if (p.labelsAlign === 'center') return [(left + right) / 2, 'center']
  if (p.labelsAlign === 'right') return [right + 4, 'left']
  return [left - 4, 'right']
}

/**
 * Horizontal levels: bands between consecutive levels, the level lines, and each label placed
 * against the span left..right at the level's price.
 */
function horizontalLevels(
  ctx: Ctx,
  d: ChartDrawing,
  p: Readonly<PropSet>,
  X: CoordinateFacade,
  strokes: readonly Stroke[],
  left: number,
  right: number,
  priceOf: (k: number) => number,
): void {
  const levels = levelStrokes(strokes)
  if (fillOn(p)) {
    for (let k = 1; k < levels.length; k++) {
      const a = levels[k - 1]!.pts
      const b = levels[k]!.pts
      const y0 = a[0]![1]
      const y1 = b[0]![1]
      setFill(ctx, levelFill(ctx, d, p, levels[k]!.level!, 12))
      ctx.fillRect(b[0]![0], Math.min(y0, y1), b[1]![0] - b[0]![0], Math.abs(y1 - y0))
    }
  }
  strokeAll(ctx, d, p, strokes)
  const [x, align] = spanPlace(p, left, right)
  const dy = vShift(p)
  for (const s of levels) {
    const l = s.level!
    label(ctx, fibLabel(l.coeff, priceOf(l.coeff), p, X), x, s.pts[0]![1] + dy, levelPen(ctx, d.type, p, l).color, align, p)
  }
}

/** Vertical levels: strips between consecutive levels, the lines, and the coefficients. */
function verticalLevels(ctx: Ctx, d: ChartDrawing, p: Readonly<PropSet>, X: CoordinateFacade, strokes: readonly Stroke[]): void {
  const levels = levelStrokes(strokes)
  if (fillOn(p)) {
    for (let k = 1; k < levels.length; k++) {
      const x0 = levels[k - 1]!.pts[0]![0]
      const x1 = levels[k]!.pts[0]![0]
      setFill(ctx, levelFill(ctx, d, p, levels[k]!.level!, 12))
      ctx.fillRect(Math.min(x0, x1), -FAR, Math.abs(x1 - x0), 2 * FAR)
    }
  }
  strokeAll(ctx, d, p, strokes)
  if (p.showCoeffs === false) return
  const y = p.labelsVAlign === 'middle' ? X.h / 2 : p.labelsVAlign === 'bottom' ? X.h - 12 : 12
  const [dx, align]: [number, Align] = p.labelsAlign === 'left' ? [-4, 'right'] : p.labelsAlign === 'center' ? [0, 'center'] : [4, 'left']
  for (const s of levels) {
    const l = s.level!
    label(ctx, coeffText(l.coeff, p), s.pts[0]![0] + dx, y, levelPen(ctx, d.type, p, l).color, align, p)
  }
}

/** Fills the ring (or the part of it within the arc's angles) between two radii. */
function fillRing(ctx: Ctx, c: Pt, r0: number, r1: number, a0: number, a1: number, color: string): void {
  ctx.beginPath()
  ctx.arc(c[0], c[1], r1, a0, a1)
  if (r0 > 0) ctx.arc(c[0], c[1], r0, a1, a0, true)
  else ctx.lineTo(c[0], c[1])
  ctx.closePath()
  fillIn(ctx, color)
}

/** Circular levels: rings between consecutive radii, then the circles. */
function circularLevels(ctx: Ctx, d: ChartDrawing, p: Readonly<PropSet>, strokes: readonly Stroke[]): void {
  if (fillOn(p)) {
    let prev = 0
    for (const s of levelStrokes(strokes)) {
      const a = s.arc
      if (!a) continue
      fillRing(ctx, a.c, prev, a.rx, a.a0, a.a1, levelFill(ctx, d, p, s.level!, 12))
      prev = a.rx
    }
  }
  strokeAll(ctx, d, p, strokes)
}

/** Each circular level's coefficient centred above (or below) its circle. */
function circleLabels(ctx: Ctx, d: ChartDrawing, p: Readonly<PropSet>, strokes: readonly Stroke[], below: boolean): void {
  if (p.showCoeffs === false) return
  const gap = fontSize(p, 12) / 2 + 2
  for (const s of levelStrokes(strokes)) {
    const a = s.arc
    if (!a) continue
    const y = below ? a.c[1] + a.rx + gap : a.c[1] - a.rx - gap
    label(ctx, coeffText(s.level!.coeff, p), a.c[0], y, levelPen(ctx, d.type, p, s.level!).color, 'center', p)
  }
}

// Tools ------------------------------------------------------------------------------------------

export const paintFibRetracement: Painter = (ctx, P, d, p, _selected, X) => {
  const strokes = toolGeometry({ d, P, p, X })
  if (!strokes) return
  const a = d.pts[0]!
  const b = d.pts[1]!
  const priceOf = (k: number): number => (p.reverse === true ? a.p + (b.p - a.p) * k : b.p + (a.p - b.p) * k)
  horizontalLevels(ctx, d, p, X, strokes, Math.min(P[0]![0], P[1]![0]), Math.max(P[0]![0], P[1]![0]), priceOf)
}

export const paintFibExtension: Painter = (ctx, P, d, p, _selected, X) => {
  const strokes = toolGeometry({ d, P, p, X })
  if (!strokes) return
  if (P.length < 3) return firstLeg(ctx, d, p, strokes)
  const [a, b, c] = [d.pts[0]!, d.pts[1]!, d.pts[2]!]
  const move = p.reverse === true ? a.p - b.p : b.p - a.p
  const x0 = P[2]![0]
  horizontalLevels(ctx, d, p, X, strokes, x0, x0 + Math.max(40, Math.abs(P[1]![0] - P[0]![0])), (k) => c.p + move * k)
}

export const paintFibChannel: Painter = (ctx, P, d, p, _selected, X) => {
  const strokes = toolGeometry({ d, P, p, X })
  if (!strokes) return
  if (P.length < 3) return firstLeg(ctx, d, p, strokes)
  const levels = levelStrokes(strokes)
  if (fillOn(p)) {
    for (let k = 1; k < levels.length; k++) {
      fillQuad(ctx, levels[k - 1]!.pts, levels[k]!.pts, levelFill(ctx, d, p, levels[k]!.level!, 12))
    }
  }
  strokeAll(ctx, d, p, strokes)
  const [c0, c1, c2] = [d.pts[0]!, d.pts[1]!, d.pts[2]!]
  const dp = c2.p - priceAt(c0, c1, c2.i)
  const dy = channelOffset(P)
  const leftK = P[0]![0] <= P[1]![0] ? 0 : 1
  const rightK = 1 - leftK
  const center = p.labelsAlign === 'center'
  const k = p.labelsAlign === 'right' ? rightK : leftK
  const at: Pt = center ? [(P[0]![0] + P[1]![0]) / 2, (P[0]![1] + P[1]![1]) / 2] : P[k]!
  const base = center ? (c0.p + c1.p) / 2 : d.pts[k]!.p
  const [x, align]: [number, Align] = center ? [at[0], 'center'] : p.labelsAlign === 'right' ? [at[0] + 4, 'left'] : [at[0] - 4, 'right']
  const shift = vShift(p)
  for (const s of levels) {
    const l = s.level!
    label(ctx, fibLabel(l.coeff, base + dp * l.coeff, p, X), x, at[1] + dy * l.coeff + shift, levelPen(ctx, d.type, p, l).color, align, p)
  }
}

export const paintFibTimeZone: Painter = (ctx, P, d, p, _selected, X) => {
  const strokes = toolGeometry({ d, P, p, X })
  if (strokes) verticalLevels(ctx, d, p, X, strokes)
}

export const paintFibTime: Painter = (ctx, P, d, p, _selected, X) => {
  const strokes = toolGeometry({ d, P, p, X })
  if (!strokes) return
  if (P.length < 3) return firstLeg(ctx, d, p, strokes)
  verticalLevels(ctx, d, p, X, strokes)
}

export const paintFibCircles: Painter = (ctx, P, d, p, _selected, X) => {
  const strokes = toolGeometry({ d, P, p, X })
  if (!strokes) return
  circularLevels(ctx, d, p, strokes)
  circleLabels(ctx, d, p, strokes, false)
}

export const paintFibArcs: Painter = (ctx, P, d, p, _selected, X) => {
  const strokes = toolGeometry({ d, P, p, X })
  if (!strokes) return
  circularLevels(ctx, d, p, strokes)
  const [a0] = arcSpan(P, p)
  circleLabels(ctx, d, p, strokes, p.fullCircles !== true && a0 === 0)
}

export const paintFibWedge: Painter = (ctx, P, d, p, _selected, X) => {
  const strokes = toolGeometry({ d, P, p, X })
  if (!strokes) return
  if (P.length < 3) return firstLeg(ctx, d, p, strokes)
  circularLevels(ctx, d, p, strokes)
  if (p.showCoeffs === false) return
  // The arcs start on the edge P0-P1.
  const edge = Math.atan2(P[1]![1] - P[0]![1], P[1]![0] - P[0]![0])
  for (const s of levelStrokes(strokes)) {
    const a = s.arc
    if (!a) continue
    const x = a.c[0] + a.rx * Math.cos(edge) + 4
    const y = a.c[1] + a.rx * Math.sin(edge)
    label(ctx, coeffText(s.level!.coeff, p), x, y, levelPen(ctx, d.type, p, s.level!).color, 'left', p)
  }
}

export const paintFibFan: Painter = (ctx, P, d, p, _selected, X) => {
  const strokes = toolGeometry({ d, P, p, X })
  if (!strokes) return
  const a = P[0]!
  const price = strokes.filter((s) => s.role === 'level' && s.level)
  const time = strokes.filter((s) => s.role === 'timeLevel' && s.level)
  if (fillOn(p)) {
    for (const [list, isTime, key] of [
      [price, false, 'levels'],
      [time, true, 'timeLevels'],
    ] as const) {
      for (let k = 1; k < list.length; k++) {
        const q0 = fanPoint(P, p, list[k - 1]!.level!.coeff, isTime)
        const q1 = fanPoint(P, p, list[k]!.level!.coeff, isTime)
        ctx.beginPath()
        ctx.moveTo(a[0], a[1])
        ctx.lineTo(q0[0], q0[1])
        ctx.lineTo(q1[0], q1[1])
        ctx.closePath()
        fillIn(ctx, levelFill(ctx, d, p, list[k]!.level!, 12, 'backgroundAlpha', key))
      }
    }
  }
  strokeAll(ctx, d, p, strokes)
  boxLabels(ctx, d, p, P, price, time, (s, isTime) => fanPoint(P, p, s.level!.coeff, isTime))
}

/**
 * Labels of the boxed fans (the speed resistance fan and the Gann box): price levels left and right
 * of the box at the level's y, time levels centred above and below it at the level's x.
 */
export function boxLabels(
  ctx: Ctx,
  d: ChartDrawing,
  p: Readonly<PropSet>,
  P: readonly Pt[],
  price: readonly Stroke[],
  time: readonly Stroke[],
  pointOf: (s: Stroke, time: boolean) => Pt,
): void {
  const left = Math.min(P[0]![0], P[1]![0])
  const right = Math.max(P[0]![0], P[1]![0])
  const top = Math.min(P[0]![1], P[1]![1])
  const bottom = Math.max(P[0]![1], P[1]![1])
  const gap = fontSize(p, 12) / 2 + 2
  for (const s of price) {
    const l = s.level!
    const y = pointOf(s, false)[1]
    const c = levelPen(ctx, d.type, p, l).color
    const t = coeffText(l.coeff, p)
    if (p.showLeftLabels !== false) label(ctx, t, left - 4, y, c, 'right', p)
    if (p.showRightLabels !== false) label(ctx, t, right + 4, y, c, 'left', p)
  }
  for (const s of time) {
    const l = s.level!
    const x = pointOf(s, true)[0]
    const c = levelPen(ctx, d.type, p, l, 'timeLevels').color
    const t = coeffText(l.coeff, p)
    if (p.showTopLabels !== false) label(ctx, t, x, top - gap, c, 'center', p)
    if (p.showBottomLabels !== false) label(ctx, t, x, bottom + gap, c, 'center', p)
  }
}

export const paintFibSpiral: Painter = (ctx, P, d, p, _selected, X) => {
  const strokes = toolGeometry({ d, P, p, X })
  if (strokes) strokeAll(ctx, d, p, strokes)
}

export const paintPitchfan: Painter = (ctx, P, d, p, _selected, X) => {
  const strokes = toolGeometry({ d, P, p, X })
  if (strokes) strokeAll(ctx, d, p, strokes)
}

// What each drawing tool strokes, in screen space: one geometry function per tool. The touch test
// flattens these strokes into segments, and the renderers stroke the same points, so what is
// touched is what is drawn. Curves and circles come as chords; lines called infinite run FAR
// pixels beyond their anchors and are left to the pane's clip.

import type { CoordinateFacade } from '../engine/ChartEngine'
import type { ChartDrawing, ChartPoint, EngineBar } from '../engine/types'
import type { Level, PropSet } from './factory'

export type Pt = [number, number]
export type Segment = [Pt, Pt]

export const FAR = 10_000

/** What a stroke is to its renderer: the role names the pen it is drawn with. */
export type StrokeRole =
  | 'line'
  | 'level'
  | 'timeLevel'
  | 'trend'
  | 'median'
  | 'handle'
  | 'guide'
  | 'neckline'
  | 'side'
  | 'outline'
  | 'midline'
  | 'diagonal'
  | 'grid'
  | 'arrow'
  | 'up'
  | 'down'
  | 'base'
  | 'circle'

/** A stroke that is a circle or an arc: painted as such, touched as its chords. */
export interface ArcSpec {
  readonly c: Pt
  readonly rx: number
  readonly ry: number
  /** Start and end angles on screen (clockwise, y down), in radians. */
  readonly a0: number
  readonly a1: number
}

export interface Stroke {
  readonly role: StrokeRole
  readonly pts: Pt[]
  readonly closed?: boolean
  readonly level?: Level
  readonly arc?: ArcSpec
}

export interface GeometryInput {
  readonly d: ChartDrawing
  /** Screen points of all the drawing's points, in order. */
  readonly P: readonly Pt[]
  /** The merged properties. */
  readonly p: Readonly<PropSet>
  readonly X: CoordinateFacade
  /** The pointer's x, when the caller only needs what lies near it. */
  readonly pointerX?: number
}

export type GeometryFn = (g: GeometryInput) => Stroke[]

// Vector helpers -------------------------------------------------------------------------------

export const mid = (a: Pt, b: Pt): Pt => [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2]
export const add = (a: Pt, b: Pt): Pt => [a[0] + b[0], a[1] + b[1]]
export const sub = (a: Pt, b: Pt): Pt => [a[0] - b[0], a[1] - b[1]]
export const scale = (a: Pt, k: number): Pt => [a[0] * k, a[1] * k]
export const dist = (a: Pt, b: Pt): number => Math.hypot(a[0] - b[0], a[1] - b[1])

/** The segment a-b extended by FAR beyond a (back) and beyond b (fwd); zero length counts as 1. */
export function ext(a: Pt, b: Pt, back: boolean, fwd: boolean): [Pt, Pt] {
  const len = dist(a, b) || 1
  const u: Pt = [(b[0] - a[0]) / len, (b[1] - a[1]) / len]
  return [back ? sub(a, scale(u, FAR)) : a, fwd ? add(b, scale(u, FAR)) : b]
}

/** The y of the line through a and b at x (a's y when the line is vertical). */
export function lineYAt(a: Pt, b: Pt, x: number): number {
  const dx = b[0] - a[0]
  return dx === 0 ? a[1] : a[1] + ((b[1] - a[1]) * (x - a[0])) / dx
}

/** The price on the line through a and b at bar i; a's price when both share a bar. */
export function priceAt(a: Pick<ChartPoint, 'i' | 'p'>, b: Pick<ChartPoint, 'i' | 'p'>, i: number): number {
  return a.i === b.i ? a.p : a.p + ((b.p - a.p) * (i - a.i)) / (b.i - a.i)
}

export function arcPoints(c: Pt, rx: number, ry: number, a0: number, a1: number, chords: number): Pt[] {
  const out: Pt[] = []
  for (let k = 0; k <= chords; k++) {
    const a = a0 + ((a1 - a0) * k) / chords
    out.push([c[0] + rx * Math.cos(a), c[1] + ry * Math.sin(a)])
  }
  return out
}

export function quadPoints(a: Pt, c: Pt, b: Pt, chords: number): Pt[] {
  const out: Pt[] = []
  for (let k = 0; k <= chords; k++) {
    const t = k / chords
    const u = 1 - t
    out.push([u * u * a[0] + 2 * u * t * c[0] + t * t * b[0], u * u * a[1] + 2 * u * t * c[1] + t * t * b[1]])
  }
  return out
}

export function cubicPoints(a: Pt, c1: Pt, c2: Pt, b: Pt, chords: number): Pt[] {
  const out: Pt[] = []
  for (let k = 0; k <= chords; k++) {
    const t = k / chords
    const u = 1 - t
    const w0 = u * u * u
    const w1 = 3 * u * u * t
    const w2 = 3 * u * t * t
    const w3 = t * t * t
    out.push([w0 * a[0] + w1 * c1[0] + w2 * c2[0] + w3 * b[0], w0 * a[1] + w1 * c1[1] + w2 * c2[1] + w3 * b[1]])
  }
  return out
}

/** Where the infinite lines a-b and c-d cross, or null when parallel. */
export function crossing(a: Pt, b: Pt, c: Pt, d: Pt): Pt | null {
  const r = sub(b, a)
  const s = sub(d, c)
  const den = r[0] * s[1] - r[1] * s[0]
  if (Math.abs(den) < 1e-9) return null
  const t = ((c[0] - a[0]) * s[1] - (c[1] - a[1]) * s[0]) / den
  return [a[0] + r[0] * t, a[1] + r[1] * t]
}

const seg = (role: StrokeRole, a: Pt, b: Pt, level?: Level): Stroke => (level ? { role, pts: [a, b], level } : { role, pts: [a, b] })
const poly = (role: StrokeRole, pts: Pt[], closed = false): Stroke => (closed ? { role, pts, closed } : { role, pts })

/** An arc stroke: its chords for touching (built when first asked for), its circle for painting. */
class ArcStroke implements Stroke {
  readonly arc: ArcSpec
  private chordPts: Pt[] | null = null
  constructor(
    readonly role: StrokeRole,
    c: Pt,
    rx: number,
    ry: number,
    a0: number,
    a1: number,
    private readonly chords: number,
    readonly level?: Level,
  ) {
    this.arc = { c, rx, ry, a0, a1 }
  }

  get pts(): Pt[] {
    const a = this.arc
    return (this.chordPts ??= arcPoints(a.c, a.rx, a.ry, a.a0, a.a1, this.chords))
  }
}

function arcStroke(role: StrokeRole, c: Pt, rx: number, ry: number, a0: number, a1: number, chords: number, level?: Level): Stroke {
  return new ArcStroke(role, c, rx, ry, a0, a1, chords, level)
}

// Levels ---------------------------------------------------------------------------------------

function levelList(p: Readonly<PropSet>, key: string): Level[] {
  const v = p[key]
  if (!Array.isArray(v)) return []
  return v.filter(
    (l): l is Level => typeof l === 'object' && l !== null && typeof (l as Level).coeff === 'number' && Number.isFinite((l as Level).coeff),
  )
}

/** Levels whose `visible` is true, in ascending order of coefficient. */
export function shownLevels(p: Readonly<PropSet>, key = 'levels'): Level[] {
  return levelList(p, key)
    .filter((l) => l.visible === true)
    .sort((a, b) => a.coeff - b.coeff)
}

const on = (v: unknown): boolean => v !== false

// Frames the renderers share ---------------------------------------------------------------------

/** The median start of a pitchfork. */
export function forkStart(toolId: string, P: readonly Pt[]): Pt {
  const p0 = P[0]!
  const p1 = P[1] ?? p0
  const p2 = P[2] ?? p1
  switch (toolId) {
    case 'LineToolSchiffPitchfork2':
      return [p0[0], (p0[1] + p1[1]) / 2]
    case 'LineToolSchiffPitchfork':
      return mid(p0, p1)
    case 'LineToolInsidePitchfork':
      return mid(p0, mid(p1, p2))
    default:
      return p0
  }
}

/** The vertical screen distance from P2 to the line P0-P1 at P2's x. */
export function channelOffset(P: readonly Pt[]): number {
  const p2 = P[2]!
  return p2[1] - lineYAt(P[0]!, P[1]!, p2[0])
}

/** The keys a channel stored before it had levels; the pens of its main lines and its midline. */
const OLD_CHANNEL_KEYS = ['linecolor', 'linewidth', 'linestyle', 'showMidline', 'midlinecolor', 'midlinewidth', 'midlinestyle'] as const

const ownKey = (own: Readonly<PropSet>, key: string): boolean => Object.prototype.hasOwnProperty.call(own, key) && own[key] !== undefined

/**
 * Whether a channel was stored before it had levels: its overrides carry one of the old keys and
 * no levels. A fresh channel stores no levels either, so the missing list alone proves nothing.
 */
export function isOldChannel(d: ChartDrawing): boolean {
  const own = d.props ?? {}
  return !ownKey(own, 'levels') && OLD_CHANNEL_KEYS.some((k) => ownKey(own, k))
}

/**
 * The parallel channel's levels. A drawing stored before the channel had levels keeps its look:
 * its line pen draws levels 0 and 1, its midline switch and pen level 0.5.
 */
export function channelLevels(d: ChartDrawing, p: Readonly<PropSet>): Level[] {
  const levels = levelList(p, 'levels')
  if (!isOldChannel(d)) return levels
  const own = d.props ?? {}
  return levels.map((factory) => {
    const l = { ...factory }
    if (l.coeff === 0 || l.coeff === 1) {
      if (typeof own.linecolor === 'string') l.color = own.linecolor
      if (typeof own.linewidth === 'number') l.width = own.linewidth
      if (typeof own.linestyle === 'number') l.style = own.linestyle
    } else if (l.coeff === 0.5) {
      if (typeof own.showMidline === 'boolean') l.visible = own.showMidline
      if (typeof own.midlinecolor === 'string') l.color = own.midlinecolor
      if (typeof own.midlinewidth === 'number') l.width = own.midlinewidth
      if (typeof own.midlinestyle === 'number') l.style = own.midlinestyle
    }
    return l
  })
}

/** The box spanned by two screen points. */
export function boxOf(a: Pt, b: Pt): { left: number; right: number; top: number; bottom: number } {
  return {
    left: Math.min(a[0], b[0]),
    right: Math.max(a[0], b[0]),
    top: Math.min(a[1], b[1]),
    bottom: Math.max(a[1], b[1]),
  }
}

/** Properties of a regression trend, with the names drawings stored before they existed mapped on. */
export function regressionProps(d: ChartDrawing, p: Readonly<PropSet>): PropSet {
  const own = d.props ?? {}
  const has = (k: string): boolean => ownKey(own, k)
  const out: PropSet = { ...p }
  const dev = own.deviation
  if (typeof dev === 'number' && Number.isFinite(dev)) {
    if (!has('upDeviation')) out.upDeviation = dev
    if (!has('downDeviation')) out.downDeviation = -dev
  }
  const legacy: readonly (readonly [string, readonly string[]])[] = [
    ['showMidline', ['showBase']],
    ['extendRight', ['extendLines']],
    ['linecolor', ['upcolor', 'downcolor']],
    ['linewidth', ['upwidth', 'downwidth']],
    ['linestyle', ['upstyle', 'downstyle']],
    ['midlinecolor', ['basecolor']],
    ['midlinewidth', ['basewidth']],
    ['midlinestyle', ['basestyle']],
  ]
  for (const [old, keys] of legacy) {
    if (!has(old)) continue
    for (const k of keys) if (!has(k)) out[k] = own[old]
  }
  return out
}

export interface RegressionFit {
  readonly i0: number
  readonly i1: number
  /** The last bar index the lines reach (i1, or far beyond it when extended). */
  readonly iEnd: number
  readonly m: number
  readonly q: number
  readonly upOffset: number
  readonly downOffset: number
  readonly r: number
}

function sourceValue(b: EngineBar, source: unknown): number {
  switch (source) {
    case 'open':
      return b.o
    case 'high':
      return b.h
    case 'low':
      return b.l
    case 'volume':
      return Number.isFinite(b.v) ? b.v : 0
    case 'hl2':
      return (b.h + b.l) / 2
    case 'hlc3':
      return (b.h + b.l + b.c) / 3
    case 'ohlc4':
      return (b.o + b.h + b.l + b.c) / 4
    case 'hlcc4':
      return (b.h + b.l + 2 * b.c) / 4
    default:
      return b.c
  }
}

/** The least-squares fit over the whole bars between the anchors; null below three bars. */
export function regressionFit(d: ChartDrawing, p: Readonly<PropSet>, X: CoordinateFacade): RegressionFit | null {
  const a = d.pts[0]
  const b = d.pts[1]
  if (!a || !b) return null
  const bars = X.bars
  const i0 = Math.max(0, Math.round(Math.min(a.i, b.i)))
  const i1 = Math.min(bars.length - 1, Math.round(Math.max(a.i, b.i)))
  if (!(i1 - i0 >= 2)) return null
  const n = i1 - i0 + 1
  let sx = 0
  let sy = 0
  let sxy = 0
  let sxx = 0
  let syy = 0
  for (let i = i0; i <= i1; i++) {
    const y = sourceValue(bars[i]!, p.source)
    sx += i
    sy += y
    sxy += i * y
    sxx += i * i
    syy += y * y
  }
  const den = n * sxx - sx * sx
  const m = den === 0 ? 0 : (n * sxy - sx * sy) / den
  const q = (sy - m * sx) / n
  let ss = 0
  let hi = -Infinity
  let lo = Infinity
  for (let i = i0; i <= i1; i++) {
    const res = sourceValue(bars[i]!, p.source) - (m * i + q)
    ss += res * res
    if (res > hi) hi = res
    if (res < lo) lo = res
  }
  const sd = Math.sqrt(ss / n)
  const rDen = Math.sqrt((n * sxx - sx * sx) * (n * syy - sy * sy))
  const up = typeof p.upDeviation === 'number' && Number.isFinite(p.upDeviation) ? p.upDeviation : 2
  const down = typeof p.downDeviation === 'number' && Number.isFinite(p.downDeviation) ? p.downDeviation : -2
  return {
    i0,
    i1,
    iEnd: p.extendLines === true ? i1 + FAR / Math.max(1, X.spacing) : i1,
    m,
    q,
    upOffset: p.useUpDeviation === false ? hi : up * sd,
    downOffset: p.useDownDeviation === false ? lo : down * sd,
    r: rDen === 0 || !Number.isFinite(rDen) ? 0 : (n * sxy - sx * sy) / rDen,
  }
}

/** The anchored VWAP's line: one screen point per bar from the anchor's bar on. */
export function vwapLine(d: ChartDrawing, X: CoordinateFacade): Pt[] {
  const a = d.pts[0]
  const out: Pt[] = []
  if (!a) return out
  const bars = X.bars
  let pv = 0
  let vol = 0
  for (let i = Math.max(0, Math.round(a.i)); i < bars.length; i++) {
    const b = bars[i]!
    pv += ((b.h + b.l + b.c) / 3) * b.v
    vol += b.v
    // A bar without a volume leaves the sums without a value from there on.
    if (!Number.isFinite(pv) || !Number.isFinite(vol)) break
    const v = pv / vol
    if (Number.isFinite(v)) out.push([X.x(i), X.y(v)])
  }
  return out
}

export interface CycleGrid {
  /** The period in pixels. */
  readonly o: number
  readonly step: number
  /** The x positions of the repetitions (left edges of the half circles for time cycles). */
  readonly xs: number[]
}

export const CYCLE_LIMIT = 1040

/** The repetitions of cyclic lines or time cycles over the plot, at most 1040. */
export function cycleGrid(P: readonly Pt[], X: CoordinateFacade, bothWays: boolean, pointerX?: number): CycleGrid {
  const o = Math.abs(P[1]![0] - P[0]![0]) || 20
  const w = Number.isFinite(X.w) && X.w > 0 ? X.w : 800
  const step = o * Math.max(1, Math.ceil(Math.max(2, w / 1024) / o - 1e-9))
  const a = Math.min(P[0]![0], P[1]![0])
  const lo = bothWays ? -10 - o : -10
  const k0 = bothWays || a < lo ? Math.ceil((lo - a) / step) : 0
  const xs: number[] = []
  for (let k = k0, n = 0; n < CYCLE_LIMIT; k++, n++) {
    const x = a + k * step
    if (x > w + 10) break
    if (pointerX !== undefined) {
      const near = bothWays ? pointerX >= x - 10 && pointerX <= x + o + 10 : Math.abs(pointerX - x) <= 10
      if (!near) continue
    }
    xs.push(x)
  }
  return { o, step, xs }
}

// Geometry per tool ----------------------------------------------------------------------------

const firstLeg = (g: GeometryInput, role: StrokeRole): Stroke[] => [seg(role, g.P[0]!, g.P[1]!)]

const trendLine: GeometryFn = ({ P, p }) => {
  const [a, b] = ext(P[0]!, P[1]!, p.extendLeft === true, p.extendRight === true)
  return [seg('line', a, b)]
}

const parallelChannel: GeometryFn = (g) => {
  const { P, p, d } = g
  if (P.length < 3) return firstLeg(g, 'level')
  const dy = channelOffset(P)
  return channelLevels(d, p)
    .filter((l) => l.visible === true)
    .sort((a, b) => a.coeff - b.coeff)
    .map((l) => {
      const off: Pt = [0, dy * l.coeff]
      const [a, b] = ext(add(P[0]!, off), add(P[1]!, off), p.extendLeft === true, p.extendRight === true)
      return seg('level', a, b, l)
    })
}

/** A regression line at a price offset from the fit, from its first bar to its last. */
export function regressionLine(fit: RegressionFit, X: CoordinateFacade, off: number): [Pt, Pt] {
  return [
    [X.x(fit.i0), X.y(fit.m * fit.i0 + fit.q + off)],
    [X.x(fit.iEnd), X.y(fit.m * fit.iEnd + fit.q + off)],
  ]
}

/** The shown up, down and base lines of a fit, in that order (the base alone when none is shown). */
export function regressionStrokes(fit: RegressionFit, rp: Readonly<PropSet>, X: CoordinateFacade): Stroke[] {
  const line = (role: StrokeRole, off: number): Stroke => {
    const [a, b] = regressionLine(fit, X, off)
    return seg(role, a, b)
  }
  const out: Stroke[] = []
  if (on(rp.showUp)) out.push(line('up', fit.upOffset))
  if (on(rp.showDown)) out.push(line('down', fit.downOffset))
  if (on(rp.showBase) || out.length === 0) out.push(line('base', 0))
  return out
}

const regressionTrend: GeometryFn = ({ d, P, p, X }) => {
  const rp = regressionProps(d, p)
  const fit = regressionFit(d, rp, X)
  return fit ? regressionStrokes(fit, rp, X) : [seg('base', P[0]!, P[1]!)]
}

/** The second edge of flat top/bottom (horizontal) or of the disjoint channel (mirrored slope). */
export function secondEdge(toolId: string, P: readonly Pt[]): [Pt, Pt] {
  const [p0, p1, p2] = [P[0]!, P[1]!, P[2]!]
  if (toolId === 'LineToolFlatBottom') return [[p0[0], p2[1]], [p1[0], p2[1]]]
  return [[p0[0], p2[1]], [p1[0], p2[1] - (p1[1] - p0[1])]]
}

const flatChannel: GeometryFn = (g) => {
  const { d, P, p } = g
  if (P.length < 3) return firstLeg(g, 'line')
  const l = p.extendLeft === true
  const r = p.extendRight === true
  const [a, b] = ext(P[0]!, P[1]!, l, r)
  const [c, e] = secondEdge(d.type, P)
  const [c2, e2] = ext(c, e, l, r)
  return [seg('line', a, b), seg('line', c2, e2)]
}

export interface ForkFrame {
  readonly start: Pt
  /** The midpoint of P1 and P2, where the median aims. */
  readonly m: Pt
  /** From the start to m: the direction every line of the fork runs. */
  readonly dir: Pt
  /** From m to P1: level k's lines start at m ± half·k. */
  readonly half: Pt
}

export function forkFrame(toolId: string, P: readonly Pt[]): ForkFrame {
  const start = forkStart(toolId, P)
  const m = mid(P[1]!, P[2]!)
  return { start, m, dir: sub(m, start), half: sub(P[1]!, m) }
}

/** The line of a fork at offset k from the median (level k's side of P1 for k > 0), as drawn. */
export function forkLine(f: ForkFrame, k: number, back: boolean): [Pt, Pt] {
  const s = add(f.m, scale(f.half, k))
  return ext(s, add(s, f.dir), back, true)
}

/** A pitchfork's shown levels: visible, coefficient not 0, by the size of the coefficient. */
export function forkLevels(p: Readonly<PropSet>): Level[] {
  return levelList(p, 'levels')
    .filter((l) => l.visible === true && l.coeff !== 0)
    .sort((a, b) => Math.abs(a.coeff) - Math.abs(b.coeff))
}

const pitchfork: GeometryFn = (g) => {
  const { d, P, p } = g
  if (P.length < 3) return firstLeg(g, 'median')
  const f = forkFrame(d.type, P)
  const { start, m } = f
  const back = p.extendLines === true
  const levels = forkLevels(p)
  const out: Stroke[] = []
  for (const l of levels) {
    for (const k of [l.coeff, -l.coeff]) {
      const [a, b] = forkLine(f, k, back)
      out.push(seg('level', a, b, l))
    }
  }
  if (levels.length > 0) {
    const pen = levels.find((l) => l.coeff === 1) ?? levels[levels.length - 1]!
    out.push(seg('handle', P[1]!, P[2]!, pen))
  }
  if (on(p.showMidline)) {
    const [a, b] = ext(start, m, false, true)
    out.push(seg('median', a, b))
  }
  return out
}

const reversed = (p: Readonly<PropSet>, k: number): number => (p.reverse === true ? 1 - k : k)

/** Horizontal level lines between x0 and x1 at the prices the tool gives each coefficient. */
function horizontalLevels(g: GeometryInput, x0: number, x1: number, price: (k: number) => number): Stroke[] {
  const { p, X } = g
  const left = p.extendLeft === true ? Math.min(x0, -FAR) : x0
  const right = p.extendRight === true ? Math.max(x1, FAR) : x1
  return shownLevels(p).map((l) => {
    const y = X.y(price(l.coeff))
    return seg('level', [left, y], [right, y], l)
  })
}

const fibRetracement: GeometryFn = (g) => {
  const { d, P, p } = g
  const a = d.pts[0]!
  const b = d.pts[1]!
  const price = (k: number): number => (p.reverse === true ? a.p + (b.p - a.p) * k : b.p + (a.p - b.p) * k)
  const out = horizontalLevels(g, Math.min(P[0]![0], P[1]![0]), Math.max(P[0]![0], P[1]![0]), price)
  if (on(p.showTrend)) out.push(seg('trend', P[0]!, P[1]!))
  return out
}

const fibExtension: GeometryFn = (g) => {
  const { d, P, p } = g
  if (P.length < 3) return firstLeg(g, 'trend')
  const [a, b, c] = [d.pts[0]!, d.pts[1]!, d.pts[2]!]
  const move = p.reverse === true ? a.p - b.p : b.p - a.p
  const x0 = P[2]![0]
  const out = horizontalLevels(g, x0, x0 + Math.max(40, Math.abs(P[1]![0] - P[0]![0])), (k) => c.p + move * k)
  if (on(p.showTrend)) out.push(poly('trend', [P[0]!, P[1]!, P[2]!]))
  return out
}

const fibChannel: GeometryFn = (g) => {
  const { P, p } = g
  if (P.length < 3) return firstLeg(g, 'trend')
  const dy = channelOffset(P)
  return shownLevels(p).map((l) => {
    const off: Pt = [0, dy * l.coeff]
    const [a, b] = ext(add(P[0]!, off), add(P[1]!, off), p.extendLeft === true, p.extendRight === true)
    return seg('level', a, b, l)
  })
}

function verticalLevels(p: Readonly<PropSet>, x0: number, w: number): Stroke[] {
  return shownLevels(p).map((l) => {
    const x = x0 + w * l.coeff
    return seg('level', [x, -FAR], [x, FAR], l)
  })
}

const fibTimeZone: GeometryFn = ({ P, p }) => verticalLevels(p, P[0]![0], P[1]![0] - P[0]![0])

const fibTime: GeometryFn = (g) => {
  const { P, p } = g
  if (P.length < 3) return firstLeg(g, 'trend')
  const out = verticalLevels(p, P[2]![0], P[1]![0] - P[0]![0])
  if (on(p.showTrend)) out.push(poly('trend', [P[0]!, P[1]!, P[2]!]))
  return out
}

const fibCircles: GeometryFn = ({ P, p }) => {
  const c = mid(P[0]!, P[1]!)
  const r = dist(P[0]!, P[1]!)
  const out: Stroke[] = shownLevels(p).map((l) => {
    const rr = Math.abs(r * l.coeff)
    return arcStroke('level', c, rr, rr, 0, 2 * Math.PI, 64, l)
  })
  if (on(p.showTrend)) out.push(seg('trend', P[0]!, P[1]!))
  return out
}

/** The point a speed resistance fan ray passes: on the box's far side (price) or its bottom edge (time). */
export function fanPoint(P: readonly Pt[], p: Readonly<PropSet>, coeff: number, time: boolean): Pt {
  const [a, b] = [P[0]!, P[1]!]
  const k = reversed(p, coeff)
  return time ? [a[0] + (b[0] - a[0]) * k, b[1]] : [b[0], a[1] + (b[1] - a[1]) * k]
}

const fibFan: GeometryFn = ({ P, p }) => {
  const a = P[0]!
  const b = P[1]!
  const ray = (l: Level, time: boolean): Stroke => {
    const [s, e] = ext(a, fanPoint(P, p, l.coeff, time), false, true)
    return seg(time ? 'timeLevel' : 'level', s, e, l)
  }
  const out: Stroke[] = [...shownLevels(p).map((l) => ray(l, false)), ...shownLevels(p, 'timeLevels').map((l) => ray(l, true))]
  if (on(p.showGrid)) out.push(poly('grid', [a, [b[0], a[1]], b, [a[0], b[1]]], true))
  return out
}

/** The golden spiral around P0 through the direction of P1. */
export function spiralPoints(P: readonly Pt[], counterclockwise: boolean): Pt[] {
  const c = P[0]!
  const r0 = dist(P[0]!, P[1]!) / 4
  const start = Math.atan2(P[1]![1] - c[1], P[1]![0] - c[0])
  const out: Pt[] = []
  const last = Math.floor((8 * Math.PI) / 0.05 + 1e-9)
  // Each step turns by 0.05 and grows by 1.618^(0.1/π): rotations and products, no powers.
  const grow = Math.pow(1.618, 0.1 / Math.PI)
  const sin = (counterclockwise ? -1 : 1) * Math.sin(0.05)
  const cos = Math.cos(0.05)
  let ux = Math.cos(start)
  let uy = Math.sin(start)
  let r = r0
  for (let k = 0; k <= last; k++) {
    out.push([c[0] + r * ux, c[1] + r * uy])
    const nx = ux * cos - uy * sin
    uy = ux * sin + uy * cos
    ux = nx
    r *= grow
  }
  return out
}

const fibSpiral: GeometryFn = ({ P, p }) => [poly('line', spiralPoints(P, p.counterclockwise === true)), seg('trend', P[0]!, P[1]!)]

/** The angle span of the speed resistance arcs: the half towards P1, or the whole circle. */
export function arcSpan(P: readonly Pt[], p: Readonly<PropSet>): [number, number] {
  if (p.fullCircles === true) return [0, 2 * Math.PI]
  return P[1]![1] < P[0]![1] ? [Math.PI, 2 * Math.PI] : [0, Math.PI]
}

const fibArcs: GeometryFn = ({ P, p }) => {
  const r = dist(P[0]!, P[1]!)
  const [a0, a1] = arcSpan(P, p)
  const out: Stroke[] = shownLevels(p).map((l) => {
    const rr = Math.abs(r * l.coeff)
    return arcStroke('level', P[0]!, rr, rr, a0, a1, 48, l)
  })
  if (on(p.showTrend)) out.push(seg('trend', P[0]!, P[1]!))
  return out
}

/** The wedge's edge angles, smaller first, each within −180..180 degrees. */
export function wedgeSpan(P: readonly Pt[]): [number, number] {
  const a = Math.atan2(P[1]![1] - P[0]![1], P[1]![0] - P[0]![0])
  const b = Math.atan2(P[2]![1] - P[0]![1], P[2]![0] - P[0]![0])
  return [Math.min(a, b), Math.max(a, b)]
}

const fibWedge: GeometryFn = (g) => {
  const { P, p } = g
  if (P.length < 3) return firstLeg(g, 'trend')
  const r = dist(P[0]!, P[1]!)
  const [a0, a1] = wedgeSpan(P)
  const out: Stroke[] = shownLevels(p).map((l) => {
    const rr = Math.abs(r * l.coeff)
    return arcStroke('level', P[0]!, rr, rr, a0, a1, 48, l)
  })
  if (on(p.showTrend)) out.push(seg('trend', P[0]!, P[1]!), seg('trend', P[0]!, P[2]!))
  return out
}

const pitchfan: GeometryFn = (g) => {
  const { P, p } = g
  if (P.length < 3) return firstLeg(g, 'trend')
  const out: Stroke[] = [seg('handle', P[1]!, P[2]!)]
  for (const l of shownLevels(p)) {
    const through = add(P[1]!, scale(sub(P[2]!, P[1]!), l.coeff))
    const [a, b] = ext(P[0]!, through, false, true)
    out.push(seg('level', a, b, l))
  }
  return out
}

const gannBox: GeometryFn = ({ P, p }) => {
  const { left, right, top, bottom } = boxOf(P[0]!, P[1]!)
  const h = bottom - top
  const w = right - left
  const out: Stroke[] = [
    ...shownLevels(p).map((l) => {
      const y = bottom - h * reversed(p, l.coeff)
      return seg('level', [left, y], [right, y], l)
    }),
    ...shownLevels(p, 'timeLevels').map((l) => {
      const x = left + w * reversed(p, l.coeff)
      return seg('timeLevel', [x, top], [x, bottom], l)
    }),
  ]
  if (p.showDiagonals === true) {
    out.push(seg('diagonal', [left, bottom], [right, top]), seg('diagonal', [left, top], [right, bottom]))
  }
  return out
}

/** The ray point of a Gann fan ratio k. */
export function gannPoint(P: readonly Pt[], k: number): Pt {
  const [a, b] = [P[0]!, P[1]!]
  return k <= 1 ? [a[0] + (b[0] - a[0]) * k, b[1]] : [b[0], a[1] + (b[1] - a[1]) / k]
}

const gannFan: GeometryFn = ({ P, p }) =>
  shownLevels(p)
    .filter((l) => l.coeff > 0)
    .map((l) => {
      const [a, b] = ext(P[0]!, gannPoint(P, l.coeff), false, true)
      return seg('level', a, b, l)
    })

/** The dotted guides of the chart patterns, as pairs of anchor indexes. */
export const PATTERN_GUIDES: Readonly<Record<string, readonly (readonly [number, number])[]>> = {
  LineTool5PointsPattern: [
    [0, 2],
    [1, 3],
    [2, 4],
    [0, 4],
  ],
  LineToolCypherPattern: [
    [0, 2],
    [1, 3],
    [2, 4],
    [0, 4],
  ],
  LineToolABCD: [
    [0, 2],
    [1, 3],
  ],
  LineToolThreeDrivers: [
    [1, 3],
    [3, 5],
  ],
}

const chartPattern: GeometryFn = ({ d, P }) => {
  const out: Stroke[] = [poly('line', [...P])]
  for (const [a, b] of PATTERN_GUIDES[d.type] ?? []) if (b < P.length) out.push(seg('guide', P[a]!, P[b]!))
  return out
}

/** The neckline's ends: its crossings with the legs 0-1 and 5-6, or the troughs themselves. */
export function neckline(P: readonly Pt[]): [Pt, Pt] | null {
  if (P.length < 5) return null
  const [t1, t2] = [P[2]!, P[4]!]
  const end = (legA: Pt | undefined, legB: Pt | undefined, trough: Pt): Pt => {
    if (!legA || !legB) return trough
    const x = crossing(t1, t2, legA, legB)
    return x && dist(x, trough) <= FAR ? x : trough
  }
  return [end(P[0], P[1], t1), end(P[5], P[6], t2)]
}

const headAndShoulders: GeometryFn = ({ P }) => {
  const out: Stroke[] = [poly('line', [...P])]
  const n = neckline(P)
  if (n) out.push(seg('neckline', n[0], n[1]))
  return out
}

export interface TriangleFrame {
  readonly apex: Pt
  /** The points on A-C and B-D at the closing x. */
  readonly upper: Pt
  readonly lower: Pt
}

/** The triangle of a triangle pattern, or null when its sides do not close on one side of the anchors. */
export function triangleFrame(P: readonly Pt[]): TriangleFrame | null {
  if (P.length < 4) return null
  const [a, b, c, d] = [P[0]!, P[1]!, P[2]!, P[3]!]
  const apex = crossing(a, c, b, d)
  if (!apex || dist(apex, a) > FAR) return null
  const xs = [a[0], b[0], c[0], d[0]]
  let x: number
  if (apex[0] < Math.min(...xs)) x = Math.max(...xs)
  else if (apex[0] > Math.max(...xs)) x = Math.min(...xs)
  else return null
  return { apex, upper: [x, lineYAt(a, c, x)], lower: [x, lineYAt(b, d, x)] }
}

const trianglePattern: GeometryFn = ({ P }) => {
  const out: Stroke[] = [poly('line', [...P])]
  const t = triangleFrame(P)
  if (t) {
    out.push(seg('side', t.apex, t.upper), seg('side', t.apex, t.lower), seg('guide', t.upper, t.lower))
  } else {
    if (P.length >= 3) out.push(seg('side', P[0]!, P[2]!))
    if (P.length >= 4) out.push(seg('side', P[1]!, P[3]!))
  }
  return out
}

const measurer =
  (vertical: boolean, horizontal: boolean): GeometryFn =>
  ({ P }) => {
    const [a, b] = [P[0]!, P[1]!]
    const out: Stroke[] = []
    const mx = (a[0] + b[0]) / 2
    const my = (a[1] + b[1]) / 2
    if (vertical) out.push(seg('arrow', [mx, a[1]], [mx, b[1]]))
    if (horizontal) out.push(seg('arrow', [a[0], my], [b[0], my]))
    return out
  }

const rectangle: GeometryFn = ({ P, p }) => {
  const box = boxOf(P[0]!, P[1]!)
  const left = p.extendLeft === true ? Math.min(box.left, -FAR) : box.left
  const right = p.extendRight === true ? Math.max(box.right, FAR) : box.right
  const out: Stroke[] = [poly('outline', [[left, box.top], [right, box.top], [right, box.bottom], [left, box.bottom]], true)]
  if (p.showMidline === true) {
    const y = (box.top + box.bottom) / 2
    out.push(seg('midline', [left, y], [right, y]))
  }
  return out
}

const image: GeometryFn = ({ P }) => {
  const { left, right, top, bottom } = boxOf(P[0]!, P[1]!)
  return [poly('outline', [[left, top], [right, top], [right, bottom], [left, bottom]], true)]
}

const circle: GeometryFn = ({ P }) => {
  const r = dist(P[0]!, P[1]!)
  return [arcStroke('outline', P[0]!, r, r, 0, 2 * Math.PI, 64)]
}

const ellipse: GeometryFn = ({ P }) => {
  const c = mid(P[0]!, P[1]!)
  const rx = Math.abs(P[1]![0] - P[0]![0]) / 2
  const ry = Math.abs(P[1]![1] - P[0]![1]) / 2
  return [arcStroke('outline', c, rx, ry, 0, 2 * Math.PI, 64)]
}

const volumeRange: GeometryFn = ({ P }) => P.slice(0, 2).map((q) => seg('line', [q[0], -FAR], [q[0], FAR]))

const sineLine: GeometryFn = ({ P }) => {
  const [a, b] = [P[0]!, P[1]!]
  const w = b[0] - a[0] || 20
  const amp = (b[1] - a[1]) / 2
  const c = (a[1] + b[1]) / 2
  const pts: Pt[] = []
  for (let x = -200; x <= 4000; x += 2) pts.push([x, c - amp * Math.cos((Math.PI * (x - a[0])) / w)])
  return [poly('line', pts)]
}

/** The control point of the arc tool, so that its curve passes through P2. */
export function arcControl(P: readonly Pt[]): Pt {
  return sub(scale(P[2]!, 2), mid(P[0]!, P[1]!))
}

const curve =
  (kind: 'arc' | 'quad' | 'cubic'): GeometryFn =>
  (g) => {
    const { P } = g
    if (P.length < 3) return firstLeg(g, 'line')
    if (kind === 'cubic' && P.length >= 4) return [poly('line', cubicPoints(P[0]!, P[2]!, P[3]!, P[1]!, 64))]
    return [poly('line', quadPoints(P[0]!, kind === 'arc' ? arcControl(P) : P[2]!, P[1]!, 64))]
  }

const closedShape: GeometryFn = (g) => (g.P.length < 3 ? firstLeg(g, 'outline') : [poly('outline', [...g.P], true)])

/** The four corners of a rotated rectangle: the axis P0-P1 moved both ways by P2's distance from it. */
export function rotatedCorners(P: readonly Pt[]): [Pt, Pt, Pt, Pt] {
  const [a, b, c] = [P[0]!, P[1]!, P[2]!]
  const len = dist(a, b) || 1
  const n: Pt = [-(b[1] - a[1]) / len, (b[0] - a[0]) / len]
  const hw = (c[0] - a[0]) * n[0] + (c[1] - a[1]) * n[1]
  const off = scale(n, hw)
  return [add(a, off), add(b, off), sub(b, off), sub(a, off)]
}

const rotatedRectangle: GeometryFn = (g) => (g.P.length < 3 ? firstLeg(g, 'line') : [poly('outline', rotatedCorners(g.P), true)])

const projection: GeometryFn = (g) => {
  const { P } = g
  if (P.length < 3) return firstLeg(g, 'line')
  const r = dist(P[1]!, P[2]!)
  return [poly('line', [P[0]!, P[1]!, P[2]!]), arcStroke('circle', P[1]!, r, r, 0, 2 * Math.PI, 64)]
}

const cyclicLines: GeometryFn = ({ P, X, pointerX }) => {
  const h = Number.isFinite(X.fullH) && X.fullH > 0 ? X.fullH : 1000
  return cycleGrid(P, X, false, pointerX).xs.map((x) => seg('line', [x, -10], [x, h + 10]))
}

const timeCycles: GeometryFn = ({ P, X, pointerX }) => {
  const grid = cycleGrid(P, X, true, pointerX)
  const r = grid.o / 2
  const chords = Math.max(2, Math.min(24, Math.ceil(grid.o / 2)))
  const y = P[0]![1]
  return grid.xs.map((x) => arcStroke('line', [x + r, y], r, r, Math.PI, 2 * Math.PI, chords))
}

const vwap: GeometryFn = ({ d, X }) => [poly('line', vwapLine(d, X))]

const anchoredProfile: GeometryFn = ({ P }) => [seg('line', [P[0]![0], -FAR], [P[0]![0], FAR])]

/** Geometry functions by tool id; tools without one are touched by the engine's own tests. */
export const GEOMETRY: Readonly<Record<string, GeometryFn>> = {
  LineToolTrendLine: trendLine,
  LineToolRay: trendLine,
  LineToolInfoLine: trendLine,
  LineToolExtended: trendLine,
  LineToolTrendAngle: trendLine,
  LineToolParallelChannel: parallelChannel,
  LineToolRegressionTrend: regressionTrend,
  LineToolFlatBottom: flatChannel,
  LineToolDisjointAngle: flatChannel,
  LineToolPitchfork: pitchfork,
  LineToolSchiffPitchfork2: pitchfork,
  LineToolSchiffPitchfork: pitchfork,
  LineToolInsidePitchfork: pitchfork,
  LineToolFibRetracement: fibRetracement,
  LineToolTrendBasedFibExtension: fibExtension,
  LineToolFibChannel: fibChannel,
  LineToolFibTimeZone: fibTimeZone,
  LineToolFibSpeedResistanceFan: fibFan,
  LineToolTrendBasedFibTime: fibTime,
  LineToolFibCircles: fibCircles,
  LineToolFibSpiral: fibSpiral,
  LineToolFibSpeedResistanceArcs: fibArcs,
  LineToolFibWedge: fibWedge,
  LineToolPitchfan: pitchfan,
  LineToolGannSquare: gannBox,
  LineToolGannFan: gannFan,
  LineTool5PointsPattern: chartPattern,
  LineToolCypherPattern: chartPattern,
  LineToolHeadAndShoulders: headAndShoulders,
  LineToolABCD: chartPattern,
  LineToolTrianglePattern: trianglePattern,
  LineToolThreeDrivers: chartPattern,
  LineToolCircleLines: cyclicLines,
  LineToolTimeCycles: timeCycles,
  LineToolSineLine: sineLine,
  LineToolAnchoredVWAP: vwap,
  LineToolFixedRangeVolumeProfile: volumeRange,
  LineToolAnchoredVolumeProfile: anchoredProfile,
  LineToolPriceRange: measurer(true, false),
  LineToolDateRange: measurer(false, true),
  LineToolDateAndPriceRange: measurer(true, true),
  LineToolRectangle: rectangle,
  LineToolRotatedRectangle: rotatedRectangle,
  LineToolCircle: circle,
  LineToolEllipse: ellipse,
  LineToolPolyline: closedShape,
  LineToolTriangle: closedShape,
  LineToolArc: curve('arc'),
  LineToolBezierQuadro: curve('quad'),
  LineToolBezierCubic: curve('cubic'),
  LineToolProjection: projection,
  LineToolImage: image,
}

/** Tools drawn from a single point whose geometry is still defined. */
export const ONE_POINT_GEOMETRY: ReadonlySet<string> = new Set(['LineToolAnchoredVWAP', 'LineToolAnchoredVolumeProfile'])

export const hasGeometry = (type: string): boolean => Object.prototype.hasOwnProperty.call(GEOMETRY, type)

/** The strokes of a drawing, or null where the tool has no geometry (or too few points for it). */
export function toolGeometry(g: GeometryInput): Stroke[] | null {
  const fn = hasGeometry(g.d.type) ? GEOMETRY[g.d.type] : undefined
  if (!fn || g.P.length === 0) return null
  if (g.P.length < 2 && !ONE_POINT_GEOMETRY.has(g.d.type)) return null
  return fn(g)
}

/** Strokes as segments; a stroke of one point is one segment of zero length. */
export function strokeSegments(strokes: readonly Stroke[]): Segment[] {
  const out: Segment[] = []
  for (const s of strokes) {
    const n = s.pts.length
    if (n === 1) out.push([s.pts[0]!, s.pts[0]!])
    for (let k = 1; k < n; k++) out.push([s.pts[k - 1]!, s.pts[k]!])
    if (s.closed && n > 2) out.push([s.pts[n - 1]!, s.pts[0]!])
  }
  return out
}

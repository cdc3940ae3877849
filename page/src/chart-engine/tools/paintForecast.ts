// Renderers of the forecasting tools: the long and short position with its statistics (and, as
// the host's replacement, the trade's outcome over the bars), the forecast, the bars pattern, the
// ghost feed and the projection.

import type { CoordinateFacade } from '../engine/ChartEngine'
import type { ChartDrawing, EngineBar, Quote } from '../engine/types'
import { colorOpacity, parseColor, formatRgba } from './colors'
import type { PropSet } from './factory'
import { dist, type Pt } from './geometry'
import { END_ARROW, label, labelBox, lineEnd, priceTag } from './labels'
import type { Painter } from './paintLines'
import { fillOf, penOfTool, polygon, segment, trimmed } from './paintKit'
import {
  colorAt,
  fillIn,
  fontSize,
  fontText,
  GREEN,
  GREY,
  paintColor,
  propColor,
  RED,
  roundRectPath,
  setFill,
  setPen,
  strokeIn,
  textStyle,
  textWidth,
  tracePath,
  type Pen,
} from './pens'

type Ctx = CanvasRenderingContext2D

// Position statistics ----------------------------------------------------------------------------

export interface PositionStats {
  readonly long: boolean
  readonly qty: number
  readonly riskAmt: number
  readonly reward: number
  readonly rr: number
  readonly tpPct: number
  readonly slPct: number
}

const num = (v: unknown, dflt: number): number => (typeof v === 'number' && Number.isFinite(v) ? v : dflt)

/** A position's lot size: the property, or 1 when it is zero or missing. */
export const lotSizeOf = (p: Readonly<PropSet>): number => num(p.lotSize, 0) || 1

/** The statistics of a position from its entry, target and stop prices and its properties. */
export function positionStats(d: ChartDrawing, p: Readonly<PropSet>): PositionStats {
  const long = d.type !== 'LineToolRiskRewardShort'
  const s = long ? 1 : -1
  const entry = d.pts[0]?.p ?? Number.NaN
  const target = d.pts[1]?.p ?? Number.NaN
  const stop = d.pts[2]?.p ?? Number.NaN
  const risk = num(p.risk, 0)
  const riskAmt = p.riskDisplayMode === 'money' ? risk : (num(p.accountSize, 0) * risk) / 100
  const perUnit = Math.abs(entry - stop) || 1e-9
  const lot = lotSizeOf(p)
  const qty = riskAmt / perUnit / lot
  return {
    long,
    qty,
    riskAmt,
    reward: (target - entry) * s * qty * lot,
    rr: Math.abs(target - entry) / perUnit,
    tpPct: ((target - entry) / entry) * 100 * s,
    slPct: ((stop - entry) / entry) * 100 * s,
  }
}

/** What the position painter draws: the zones with the entry line and tags, the stats boxes. */
export interface PositionParts {
  readonly zones: boolean
  readonly stats: boolean
}

export interface PositionFrame {
  readonly left: number
  readonly right: number
  readonly entryY: number
  readonly targetY: number
  readonly stopY: number
}

export function positionFrame(P: readonly Pt[]): PositionFrame {
  const [e, t, s] = [P[0]!, P[1]!, P[2]!]
  return { left: Math.min(e[0], t[0]), right: Math.max(e[0], t[0]), entryY: e[1], targetY: t[1], stopY: s[1] }
}

function zone(ctx: Ctx, f: PositionFrame, y: number, color: string): void {
  ctx.beginPath()
  ctx.rect(f.left, Math.min(f.entryY, y), f.right - f.left, Math.abs(y - f.entryY))
  fillIn(ctx, color)
}

/** The long or short position, all of it or the parts asked for. */
export function paintPositionParts(ctx: Ctx, P: readonly Pt[], d: ChartDrawing, p: Readonly<PropSet>, X: CoordinateFacade, parts: PositionParts): void {
  if (P.length < 3 || d.pts.length < 3) return
  const f = positionFrame(P)
  const pn = penOfTool(ctx, d, p, 'line')
  if (parts.zones) {
    zone(ctx, f, f.targetY, propColor(ctx, d.type, p, 'profitBackground', colorAt(GREEN, 0.2)))
    zone(ctx, f, f.stopY, propColor(ctx, d.type, p, 'stopBackground', colorAt(RED, 0.2)))
    segment(ctx, [f.left, f.entryY], [f.right, f.entryY], pn)
    if (p.showPriceLabels === true) {
      const x = f.right + 4
      priceTag(ctx, X.fmtP(d.pts[0]!.p), x, f.entryY, GREY, 'left')
      priceTag(ctx, X.fmtP(d.pts[1]!.p), x, f.targetY, GREEN, 'left')
      priceTag(ctx, X.fmtP(d.pts[2]!.p), x, f.stopY, RED, 'left')
    }
  }
  if (parts.stats) paintPositionStats(ctx, f, d, p, X)
}

function paintPositionStats(ctx: Ctx, f: PositionFrame, d: ChartDrawing, p: Readonly<PropSet>, X: CoordinateFacade): void {
  const st = positionStats(d, p)
  const compact = p.compact === true
  const size = fontSize(p, 12)
  const font = fontText(p.italic === true, p.bold === true, size)
  const fg = propColor(ctx, d.type, p, 'textcolor', '#ffffff')
  const own = p.fillLabelBackground === true ? propColor(ctx, d.type, p, 'labelBackgroundColor', '#585858') : null
  const cx = (f.left + f.right) / 2
  const beyond = (y: number): [number, 'top' | 'bottom'] => (y < f.entryY ? [y - 4, 'bottom'] : [y + 4, 'top'])
  const target = 'Target: ' + X.fmtP(d.pts[1]!.p) + ' (' + st.tpPct.toFixed(2) + '%)' + (compact ? '' : ', Amount: ' + st.reward.toFixed(2))
  const [ty, ta] = beyond(f.targetY)
  labelBox(ctx, [target], cx, ty, own ?? GREEN, fg, font, size, ta)
  const stop = 'Stop: ' + X.fmtP(d.pts[2]!.p) + ' (' + st.slPct.toFixed(2) + '%)' + (compact ? '' : ', Amount: ' + st.riskAmt.toFixed(2))
  const [sy, sa] = beyond(f.stopY)
  labelBox(ctx, [stop], cx, sy, own ?? RED, fg, font, size, sa)
  const middle = compact
    ? ['R:R ' + st.rr.toFixed(2)]
    : [
        (st.long ? 'Long' : 'Short') + ' · Entry ' + X.fmtP(d.pts[0]!.p),
        'Qty: ' + trimmed(st.qty, 3) + ' · Risk/Reward: ' + st.rr.toFixed(2),
      ]
  labelBox(ctx, middle, cx, f.entryY, own ?? '#363a45', fg, font, size, 'middle')
}

/** The position as the engine scripts draw it: zones, entry line, tags and, when shown, the stats. */
export const paintPosition: Painter = (ctx, P, d, p, selected, X) => {
  paintPositionParts(ctx, P, d, p, X, { zones: true, stats: p.alwaysShowStats === true || selected })
}

// Trade outcome ----------------------------------------------------------------------------------

export type OutcomeReason = 'stop' | 'target' | 'expired' | 'live'

export interface PositionOutcome {
  readonly state: 'open' | 'closed'
  readonly reason: OutcomeReason
  readonly startBar: number
  readonly entryPrice: number
  readonly endBar: number
  readonly endPrice: number
  /** (end − entry)·s, in price units. */
  readonly result: number
}

/**
 * How the position fared over the bars: entered at the first bar of its span that trades the
 * entry price, closed at the first stop (tested first on each bar) or target, else expired at the
 * span's end, or, where the span reaches the last bar, judged by the live price. Null when there
 * is no outcome: levels not finite or on the wrong side, no bars, or the entry never traded.
 */
export function simulatePositionTool(d: ChartDrawing, bars: readonly EngineBar[], quote: Quote | null): PositionOutcome | null {
  const [e, t, sp] = [d.pts[0], d.pts[1], d.pts[2]]
  if (!e || !t || !sp) return null
  const s = d.type === 'LineToolRiskRewardShort' ? -1 : 1
  const long = s === 1
  const entry = e.p
  const target = t.p
  const stop = sp.p
  if (![entry, target, stop, e.i, t.i].every(Number.isFinite)) return null
  if (!((target - entry) * s > 0) || !((entry - stop) * s > 0) || bars.length === 0) return null
  const last = bars.length - 1
  const from = Math.max(0, Math.ceil(e.i - 1e-9))
  const u = Math.floor(Math.max(e.i, t.i) + 1e-9)
  const to = Math.min(u, last)
  let start = -1
  for (let i = from; i <= to; i++) {
    const b = bars[i]!
    if (b.l <= entry && entry <= b.h) {
      start = i
      break
    }
  }
  if (start < 0) return null
  const done = (state: 'open' | 'closed', reason: OutcomeReason, endBar: number, endPrice: number): PositionOutcome => ({
    state,
    reason,
    startBar: start,
    entryPrice: entry,
    endBar,
    endPrice,
    result: (endPrice - entry) * s,
  })
  for (let i = start; i <= to; i++) {
    const b = bars[i]!
    if (long ? b.l <= stop : b.h >= stop) return done('closed', 'stop', i, stop)
    if (long ? b.h >= target : b.l <= target) return done('closed', 'target', i, target)
  }
  if (u < last) return done('closed', 'expired', u, bars[u]!.c)
  const bid = quote && Number.isFinite(quote.bid) ? quote.bid : null
  const ask = quote && quote.ask !== null && Number.isFinite(quote.ask) ? quote.ask : null
  const live = (long ? bid : (ask ?? bid)) ?? bars[last]!.c
  if ((live - stop) * s <= 0) return done('closed', 'stop', last, stop)
  if ((live - target) * s >= 0) return done('closed', 'target', last, target)
  return done('open', 'live', last, live)
}

/** A colour in rgb, rgba or six- or eight-digit hexadecimal form with its opacity raised by 0.2; null for other forms. */
export function raisedOpacity(color: string): string | null {
  const t = color.trim()
  if (!/^#(?:[0-9a-f]{6}|[0-9a-f]{8})$/i.test(t) && !/^rgba?\([^)]*\)$/i.test(t)) return null
  const c = parseColor(t)
  return formatRgba([c[0], c[1], c[2], Math.min(1, colorOpacity(t) + 0.2)])
}

const PATH_DASH: readonly number[] = Object.freeze([4, 3])
const TRANSPARENT_PARTS: PositionParts = { zones: false, stats: true }

/** The outcome over the plain position: zones, the trade path and, when stats show, the boxes and the result tag. */
export function paintOutcome(ctx: Ctx, P: readonly Pt[], d: ChartDrawing, p: Readonly<PropSet>, selected: boolean, X: CoordinateFacade, o: PositionOutcome): void {
  paintPositionParts(ctx, P, d, p, X, { zones: true, stats: false })
  const f = positionFrame(P)
  const x0 = X.x(o.startBar)
  const x1 = Math.max(Math.min(X.x(o.endBar), f.right), x0 + 1)
  const ey = X.y(o.entryPrice)
  const ny = X.y(o.endPrice)
  const zoneKey = o.result >= 0 ? 'profitBackground' : 'stopBackground'
  const zoneColor = typeof p[zoneKey] === 'string' ? (p[zoneKey] as string) : colorAt(o.result >= 0 ? GREEN : RED, 0.2)
  const fill = raisedOpacity(zoneColor)
  if (fill) {
    ctx.beginPath()
    ctx.rect(x0, Math.min(ey, ny), x1 - x0, Math.abs(ny - ey))
    setFill(ctx, paintColor(ctx, fill, 'rgba(0, 0, 0, 0)'))
    ctx.fill()
  }
  ctx.beginPath()
  ctx.moveTo(x0, ey)
  ctx.lineTo(x1, ny)
  setPen(ctx, '#9598a1', 1, PATH_DASH)
  ctx.stroke()
  setPen(ctx, '#9598a1', 1, [])
  if (!(p.alwaysShowStats === true || selected)) return
  paintPositionParts(ctx, P, d, p, X, TRANSPARENT_PARTS)
  resultTag(ctx, d, p, o, Math.min(x1, f.right), ny)
}

function signed(v: number): string {
  return (v >= 0 ? '+' : '') + v.toFixed(2)
}

function resultTag(ctx: Ctx, d: ChartDrawing, p: Readonly<PropSet>, o: PositionOutcome, x: number, y: number): void {
  const amount = o.result * positionStats(d, p).qty * lotSizeOf(p)
  const s = (o.state === 'open' ? 'Open' : 'Closed') + ' P&L: ' + signed(amount) + ' (' + signed((o.result / o.entryPrice) * 100) + '%)'
  const size = fontSize(p, 12)
  const font = fontText(false, false, size)
  const w = textWidth(ctx, s, font) + 12
  const h = Math.round(1.35 * size) + 6
  const up = o.result >= 0
  const top = up ? y - 4 - h : y + 4
  roundRectPath(ctx, x - w / 2, top, w, h, 3)
  fillIn(ctx, up ? GREEN : RED)
  textStyle(ctx, propColor(ctx, d.type, p, 'textcolor', '#ffffff'), 'center', font)
  ctx.fillText(s, x, top + h / 2)
}

// Forecast, bars pattern, ghost feed, projection -------------------------------------------------

/** The forecast: the move with an arrow head and a box with its target price and change. */
export const paintPrediction: Painter = (ctx, P, d, p, _selected, X) => {
  const [a, b] = [P[0]!, P[1]!]
  const pn = penOfTool(ctx, d, p)
  segment(ctx, a, b, pn)
  lineEnd(ctx, END_ARROW, a, b, pn.color, pn.width)
  const p0 = d.pts[0]!.p
  const p1 = d.pts[1]!.p
  const dp = p1 - p0
  const up = dp >= 0
  const lines: string[] = []
  if (p.showPriceLabels === true) lines.push(X.fmtP(p1))
  if (p.showPercentPriceRange === true) {
    const pct = (dp / p0) * 100
    lines.push((up ? '+' : '') + X.fmtP(dp) + (Number.isFinite(pct) ? ' (' + pct.toFixed(2) + '%)' : ''))
  }
  if (lines.length === 0) return
  label(ctx, lines, b[0], up ? b[1] - (12 + 16 * lines.length) : b[1] + 8, up ? GREEN : RED)
}

const UP_BAR = colorAt(GREEN, 0.55)
const DOWN_BAR = colorAt(RED, 0.55)

/** The bars pattern: the bars between the anchors, copied after the second and shifted to its price. */
export const paintBarsPattern: Painter = (ctx, P, d, p, _selected, X) => {
  const [r0, r1] = [Math.round(d.pts[0]!.i), Math.round(d.pts[1]!.i)]
  const i0 = Math.min(r0, r1)
  const i1 = Math.max(r0, r1)
  const fill = fillOf(ctx, d, p)
  if (fill) {
    ctx.beginPath()
    ctx.rect(X.x(i0), 0, X.x(i1) - X.x(i0), X.h)
    fillIn(ctx, fill)
  }
  const bars = X.bars
  const first = bars[i0]
  if (!first || i0 < 0) return
  const shift = d.pts[1]!.p - first.o
  const bw = Math.max(1, 0.6 * X.spacing)
  for (let i = i0; i <= i1; i++) {
    const b = bars[i]
    if (!b) break
    const x = X.x(i1 + 1 + (i - i0))
    const color = b.c >= b.o ? UP_BAR : DOWN_BAR
    ctx.beginPath()
    ctx.moveTo(x, X.y(b.h + shift))
    ctx.lineTo(x, X.y(b.l + shift))
    setPen(ctx, color, 1, [])
    ctx.stroke()
    const yo = X.y(b.o + shift)
    const yc = X.y(b.c + shift)
    ctx.beginPath()
    ctx.rect(x - bw / 2, Math.min(yo, yc), bw, Math.max(1, Math.abs(yc - yo)))
    fillIn(ctx, color)
  }
}

const UP_GHOST = colorAt(GREEN, 0.45)
const DOWN_GHOST = colorAt(RED, 0.45)

/** The ghost feed: the clicked path and the candles it stands for, one per bar of each segment. */
export const paintGhostFeed: Painter = (ctx, P, d, p, _selected, X) => {
  if (P.length < 2) return
  tracePath(ctx, P)
  strokeIn(ctx, penOfTool(ctx, d, p))
  const w = Math.max(2, 0.6 * X.spacing)
  for (let k = 1; k < P.length; k++) {
    const [a, b] = [P[k - 1]!, P[k]!]
    const dx = b[0] - a[0]
    const dy = b[1] - a[1]
    const n = Math.max(1, Math.round(Math.abs(dx) / X.spacing))
    const color = dy < 0 ? UP_GHOST : DOWN_GHOST
    for (let j = 0; j < n; j++) {
      const x = a[0] + (dx * j) / n
      const y0 = a[1] + (dy * j) / n
      const y1 = a[1] + (dy * (j + 1)) / n
      ctx.beginPath()
      ctx.rect(x - w / 2, Math.min(y0, y1), w, Math.max(1, Math.abs(y1 - y0)))
      fillIn(ctx, color)
    }
  }
}

/** The projection: P0-P1-P2 and the circle about P1 through P2. */
export const paintProjection: Painter = (ctx, P, d, p) => {
  const pn = penOfTool(ctx, d, p)
  if (P.length < 3) {
    segment(ctx, P[0]!, P[1]!, pn)
    return
  }
  polygon(ctx, [P[0]!, P[1]!, P[2]!], null, pn, false)
  ctx.beginPath()
  ctx.arc(P[1]![0], P[1]![1], dist(P[1]!, P[2]!), 0, 2 * Math.PI)
  const fill = fillOf(ctx, d, p)
  if (fill) fillIn(ctx, fill)
  strokeIn(ctx, penOfTool(ctx, d, p, 'circle') satisfies Pen)
}

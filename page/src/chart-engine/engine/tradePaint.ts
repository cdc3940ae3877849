// Painting the trade overlays: position backgrounds under the series, and in the market layer
// the closed-trade history, the trade lines with their tags, and the order preview.

import type { EngineCore } from './core'
import { roundRectPath } from './path'
import { BACKGROUND_COLORS, blendColor, hoverInk, TRADE_COLORS } from './tradeColors'
import { endCentre, MARKER_DOWN, MARKER_SIZE, MARKER_UP, resultText, type MarkerShape } from './closedTrades'
import {
  CLOSE_W,
  DIVIDER_GAP,
  ENTRY_TAG_H,
  LEVEL_TAG_H,
  SIDE_COLORS,
  TAG_FONT,
  TAG_FONT_BOLD,
  TAG_PAD,
  TAG_RIGHT_GAP,
  tagWidth,
  type LineItem,
  type Segment,
  type Tag,
} from './tradeLayout'
import {
  favour,
  moneyText,
  PENDING_KIND_LABELS,
  previewMoney,
  rText,
  volumeNumber,
  type TradeLineRecord,
} from './tradeModel'
import type { PreviewView, TradeOverlays } from './trades'

const DASH = [4, 3]
const HISTORY_FONT = '10px Segoe UI, sans-serif'
const HISTORY_LINE = { dark: 'rgba(200,200,200,0.62)', light: 'rgba(65,65,65,0.66)' }
const HISTORY_LINE_HOT = { dark: 'rgba(225,225,225,0.9)', light: 'rgba(40,40,40,0.9)' }
const HISTORY_PROFIT = { dark: 'rgba(126,204,165,0.72)', light: 'rgba(21,115,80,0.75)' }
const HISTORY_LOSS = { dark: 'rgba(228,144,152,0.72)', light: 'rgba(168,64,76,0.75)' }

interface TagStyle {
  fill: string
  text: string
  outline: boolean
  /** 0..1 of a held close button, or null. */
  hold: number | null
}

function segmentFont(s: Segment): string {
  return s.bold ? TAG_FONT_BOLD : TAG_FONT
}

/** The close button's cross in the last 16 px of a tag. */
function closeCross(ctx: CanvasRenderingContext2D, tag: Tag, color: string): void {
  const cx = tag.x + tag.w - CLOSE_W / 2 - 1
  const cy = tag.y + tag.h / 2
  const r = 3
  ctx.beginPath()
  ctx.moveTo(cx - r, cy - r)
  ctx.lineTo(cx + r, cy + r)
  ctx.moveTo(cx + r, cy - r)
  ctx.lineTo(cx - r, cy + r)
  ctx.lineWidth = 1.4
  ctx.strokeStyle = color
  ctx.stroke()
  ctx.beginPath()
  ctx.moveTo(tag.x + tag.w - CLOSE_W + 0.5, tag.y + 3)
  ctx.lineTo(tag.x + tag.w - CLOSE_W + 0.5, tag.y + tag.h - 3)
  ctx.lineWidth = 1
  ctx.strokeStyle = TRADE_COLORS.divider
  ctx.stroke()
}

/** A tag: shadow, ground, sheen, border, texts with dividers and the close button. */
export function paintTag(ctx: CanvasRenderingContext2D, tag: Tag, style: TagStyle): void {
  ctx.save()
  const hold = style.hold
  let blur = 6
  if (hold !== null) {
    // The tag grows about its close button for the first fifth of the hold.
    const grow = 1 + 0.06 * Math.min(1, hold * 5)
    const cx = tag.x + tag.w - CLOSE_W / 2
    const cy = tag.y + tag.h / 2
    ctx.translate(cx, cy)
    ctx.scale(grow, grow)
    ctx.translate(-cx, -cy)
    blur = 6 + 8 * hold
  }
  ctx.beginPath()
  roundRectPath(ctx, tag.x, tag.y, tag.w, tag.h, 4)
  ctx.shadowColor = TRADE_COLORS.shadow
  ctx.shadowBlur = blur
  ctx.shadowOffsetY = 1
  ctx.fillStyle = hold === null ? style.fill : TRADE_COLORS.holdGround
  ctx.fill()
  ctx.shadowColor = 'rgba(0,0,0,0)'
  ctx.shadowBlur = 0
  ctx.shadowOffsetY = 0
  if (hold !== null && hold < 1) {
    // The solid fill drains from the top as the hold runs.
    const cut = tag.y + tag.h * hold
    ctx.save()
    ctx.beginPath()
    ctx.rect(tag.x - 1, cut, tag.w + 2, tag.y + tag.h - cut + 1)
    ctx.clip()
    ctx.beginPath()
    roundRectPath(ctx, tag.x, tag.y, tag.w, tag.h, 4)
    ctx.fillStyle = style.fill
    ctx.fill()
    ctx.restore()
    ctx.beginPath()
    ctx.moveTo(tag.x, cut + 0.5)
    ctx.lineTo(tag.x + tag.w, cut + 0.5)
    ctx.lineWidth = 1
    ctx.strokeStyle = TRADE_COLORS.holdEdge
    ctx.stroke()
  }
  const sheen = ctx.createLinearGradient(0, tag.y, 0, tag.y + tag.h)
  sheen.addColorStop(0, 'rgba(255,255,255,0.16)')
  sheen.addColorStop(0.5, 'rgba(255,255,255,0.03)')
  sheen.addColorStop(1, 'rgba(0,0,0,0.10)')
  ctx.beginPath()
  roundRectPath(ctx, tag.x, tag.y, tag.w, tag.h, 4)
  ctx.fillStyle = sheen
  ctx.fill()
  ctx.lineWidth = 1
  ctx.strokeStyle = style.outline ? '#ffffff' : TRADE_COLORS.border
  ctx.stroke()
  ctx.textBaseline = 'middle'
  ctx.textAlign = 'left'
  const cy = tag.y + tag.h / 2
  let x = tag.x + TAG_PAD
  tag.segs.forEach((s, k) => {
    if (k > 0) {
      x += DIVIDER_GAP
      ctx.beginPath()
      ctx.moveTo(x, tag.y + 3)
      ctx.lineTo(x, tag.y + tag.h - 3)
      ctx.lineWidth = 1.5
      ctx.strokeStyle = TRADE_COLORS.divider
      ctx.stroke()
      x += DIVIDER_GAP
    }
    ctx.font = segmentFont(s)
    ctx.fillStyle = s.color ?? style.text
    ctx.fillText(s.text, x, cy)
    x += s.w
  })
  if (tag.close) closeCross(ctx, tag, style.text)
  ctx.restore()
}

function hline(ctx: CanvasRenderingContext2D, x0: number, x1: number, y: number, color: string, width: number, dash: number[]): void {
  if (!(x1 > x0)) return
  ctx.beginPath()
  ctx.moveTo(x0, y)
  ctx.lineTo(x1, y)
  ctx.setLineDash(dash)
  ctx.lineWidth = width
  ctx.strokeStyle = color
  ctx.stroke()
  ctx.setLineDash([])
}

/** A triangle of `w` width with its tip `from` px off the line and its base `to` px off it. */
function triangle(ctx: CanvasRenderingContext2D, x: number, y: number, up: boolean, from: number, to: number, w: number, fill: string): void {
  const s = up ? 1 : -1
  ctx.beginPath()
  ctx.moveTo(x, y + s * from)
  ctx.lineTo(x - w / 2, y + s * to)
  ctx.lineTo(x + w / 2, y + s * to)
  ctx.closePath()
  ctx.fillStyle = fill
  ctx.fill()
}

/** A vertical band from an entry to a level, its colour thickening towards the level. */
function band(ctx: CanvasRenderingContext2D, x0: number, x1: number, yEntry: number, yLevel: number, color: string, from: string, to: string, edge: string | null): void {
  const w = x1 - x0
  if (!(w > 0) || yEntry === yLevel) return
  const g = ctx.createLinearGradient(0, yEntry, 0, yLevel)
  g.addColorStop(0, color + from)
  g.addColorStop(1, color + to)
  ctx.fillStyle = g
  const top = Math.min(yEntry, yLevel)
  const h = Math.abs(yLevel - yEntry)
  ctx.fillRect(x0, top, w, h)
  if (edge && w >= 6) {
    ctx.fillStyle = color + edge
    ctx.fillRect(x1 - 1, top, 1, h)
  }
}

/** Position backgrounds (and the preview's bands in the last bar's column), under the series. */
export function paintTradeBackgrounds(ctx: CanvasRenderingContext2D, core: EngineCore, trades: TradeOverlays): void {
  const n = core.bars.length
  if (n === 0 || core.fullscreen !== null) return
  const colors = BACKGROUND_COLORS[core.theme]
  const lastX = core.x(n - 1)
  const right = lastX + core.view.spacing / 2
  const o = trades.info
  for (const item of trades.layout.items) {
    const line = item.line
    if (!trades.backgroundShown(line)) continue
    const x0 = item.startX
    const yE = item.entryY
    if (item.shown.sl > 0) band(ctx, x0, right, yE, core.yPrice(item.shown.sl), colors.loss, '0e', '38', '52')
    if (item.shown.tp > 0) band(ctx, x0, right, yE, core.yPrice(item.shown.tp), colors.profit, '0e', '38', '52')
    const live = trades.livePrice(line)
    if (!(live > 0)) continue
    const yL = core.yPrice(live)
    const gain = favour(line.side, item.shown.price, live) >= 0
    band(ctx, x0, right, yE, yL, gain ? colors.profit : colors.loss, '22', '66', null)
    ctx.beginPath()
    ctx.moveTo(x0, yE)
    ctx.lineTo(lastX, yL)
    ctx.setLineDash(DASH)
    ctx.lineWidth = 1
    ctx.strokeStyle = TRADE_COLORS.liveLine
    ctx.stroke()
    ctx.setLineDash([])
  }
  const view = o.showPositionBackground && o.showLines ? trades.previewView() : null
  if (view) {
    const x0 = lastX - core.view.spacing / 2
    const yE = core.yPrice(view.entry)
    band(ctx, x0, right, yE, core.yPrice(view.sl), colors.loss, '0e', '38', '52')
    if (view.tp !== null) band(ctx, x0, right, yE, core.yPrice(view.tp), colors.profit, '0e', '38', '52')
  }
}

/** The colours of a line now: blue for a position, purple for a pending order, blended while it changes. */
function lineColors(line: TradeLineRecord, share: number): { line: string; under: string; tag: string; sl: string; tp: string } {
  const c = TRADE_COLORS
  return {
    line: blendColor(c.pending, c.entry, share),
    under: blendColor(c.pendingUnder, c.entryUnder, share),
    tag: blendColor(c.pendingTag, c.entryTag, share),
    sl: blendColor(c.pending, c.sl, share),
    tp: blendColor(c.pending, c.tp, share),
  }
}

export function paintTradeLines(ctx: CanvasRenderingContext2D, core: EngineCore, trades: TradeOverlays, now: number): void {
  const layout = trades.layout
  if (layout.items.length === 0) return
  const theme = core.theme
  const hover = trades.hover?.kind === 'trade' ? trades.hover.deal : null
  ctx.save()
  ctx.beginPath()
  ctx.rect(0, 0, core.plotW(), core.priceH())
  ctx.clip()
  for (const item of layout.items) {
    const line = item.line
    const deal = line.deal
    const selected = trades.selected === deal
    const hot = hover === deal
    const colors = lineColors(line, trades.positionShare(line, now))
    const alpha = selected ? 1 : hot ? 0.9 : 0.7
    for (const lv of item.levels) {
      const color = lv.level === 'sl' ? colors.sl : colors.tp
      const end = lv.tag ? lv.tag.x : core.plotW()
      ctx.save()
      ctx.globalAlpha = alpha
      hline(ctx, item.startX, end, Math.round(lv.y) + 0.5, color, selected ? 2 : 1, selected ? [] : DASH)
      ctx.restore()
      if (lv.tag) paintTag(ctx, lv.tag, { fill: hot ? hoverInk(color, theme) : color, text: TRADE_COLORS.text, outline: selected, hold: null })
    }
    if (!item.entryInside) continue
    const y = Math.round(item.entryY) + 0.5
    const end = item.entryTag ? item.entryTag.x : core.plotW()
    hline(ctx, item.startX, end, y, colors.under, selected ? 6 : hot ? 4 : 3, [])
    hline(ctx, item.startX, end, y, colors.line, selected ? 2 : 1, [])
    triangle(ctx, item.startX, item.entryY, line.side === 'buy', 4, 11, 9, colors.line)
    if (item.entryTag) {
      const hold = trades.holdProgress(deal, now)
      paintTag(ctx, item.entryTag, { fill: hot ? hoverInk(colors.tag, theme) : colors.tag, text: TRADE_COLORS.text, outline: selected, hold })
    }
    for (const tag of item.setTags) {
      const color = tag.kind === 'setTp' ? colors.tp : colors.sl
      const hotTag = trades.hover?.kind === 'trade' && trades.hover.deal === deal && trades.hover.touch === tag.kind
      paintTag(ctx, tag, { fill: hotTag ? hoverInk(color, theme) : color, text: TRADE_COLORS.text, outline: false, hold: null })
    }
  }
  ctx.restore()
}

function textSeg(core: EngineCore, text: string, bold = false, color: string | null = null): Segment {
  return { text, bold, color, w: core.measure(text, bold ? TAG_FONT_BOLD : TAG_FONT) }
}

function rightTag(core: EngineCore, kind: Tag['kind'], y: number, h: number, segs: Segment[]): Tag {
  const w = tagWidth(segs, false)
  return { kind, x: core.plotW() - TAG_RIGHT_GAP - w, y: y - h / 2, w, h, segs, close: false }
}

/** The order preview: take-profit and stop-loss tags with dashed lines, and the entry. */
export function paintPreview(ctx: CanvasRenderingContext2D, core: EngineCore, trades: TradeOverlays, view: PreviewView): void {
  const priceH = core.priceH()
  if (priceH <= 0) return
  const o = trades.info
  const c = TRADE_COLORS
  const err = view.riskError !== null
  const volume = volumeNumber(view.volumeText)
  const money = trades.money()
  const stopDistance = Math.abs(view.entry - view.sl)
  ctx.save()
  ctx.beginPath()
  ctx.rect(0, 0, core.plotW(), priceH)
  ctx.clip()
  const level = (price: number, label: 'TP' | 'SL', color: string) => {
    const y = core.yPrice(price)
    const segs = [textSeg(core, label)]
    if (o.profitLoss) {
      const m = previewMoney(favour(view.side, view.entry, price), volume, money)
      if (m !== null) segs.push(textSeg(core, moneyText(m, false)))
    }
    if (label === 'TP' && o.riskReward) {
      const r = stopDistance > 0 ? favour(view.side, view.entry, price) / stopDistance : 2
      segs.push(textSeg(core, rText(r)))
    }
    if (o.price) segs.push(textSeg(core, core.fmtP(price)))
    const tag = rightTag(core, label === 'TP' ? 'tp' : 'sl', y, LEVEL_TAG_H, segs)
    hline(ctx, 0, tag.x, Math.round(y) + 0.5, err ? '#ffffff' : color, 1, DASH)
    paintTag(ctx, tag, { fill: err ? '#ffffff' : color, text: err ? c.errorText : c.text, outline: false, hold: null })
  }
  if (view.tp !== null) level(view.tp, 'TP', c.tp)
  level(view.sl, 'SL', c.sl)
  const y = core.yPrice(view.entry)
  const heading = view.pending && view.kind ? PENDING_KIND_LABELS[view.kind] : view.side === 'buy' ? 'Buy' : 'Sell'
  const segs = [textSeg(core, heading, true, err ? c.errorText : SIDE_COLORS[view.side])]
  if (o.volume) segs.push(textSeg(core, 'L: ' + (err ? '-' : view.volumeText)))
  if (o.price) segs.push(textSeg(core, core.fmtP(view.entry)))
  const tag = rightTag(core, 'entry', y, ENTRY_TAG_H, segs)
  const ly = Math.round(y) + 0.5
  if (!err) hline(ctx, 0, tag.x, ly, c.pendingUnder, 4, [])
  hline(ctx, 0, tag.x, ly, err ? '#ffffff' : c.pending, 1, [])
  if (!view.pending && core.bars.length > 0) {
    triangle(ctx, core.x(core.bars.length - 1), y, view.side === 'buy', 4, 13, 11, err ? '#ffffff' : c.pending)
  }
  paintTag(ctx, tag, { fill: err ? '#ffffff' : c.pendingTag, text: err ? c.errorText : c.text, outline: false, hold: null })
  ctx.restore()
}

/** The closed-trade history: triangles at the ends and the dashed line with the result. */
export function paintClosedTrades(ctx: CanvasRenderingContext2D, core: EngineCore, trades: TradeOverlays, shapes: readonly MarkerShape[]): void {
  if (shapes.length === 0) return
  const theme = core.theme
  const o = trades.info
  const hover = trades.hover?.kind === 'closed' ? trades.hover.id : null
  ctx.save()
  ctx.beginPath()
  ctx.rect(0, 0, core.plotW(), core.priceH())
  ctx.clip()
  for (const s of shapes) {
    const m = s.marker
    const hot = hover === m.id
    if (s.entry && s.exit) {
      const text = resultText(m, o.historyPnlMode)
      const dx = s.exit.x - s.entry.x
      const dy = s.exit.y - s.entry.y
      const len = Math.hypot(dx, dy)
      ctx.font = HISTORY_FONT
      const tw = text ? core.measure(text, HISTORY_FONT) : 0
      const gap = tw + 8
      let cut: [number, number] | null = null
      if (text && len > gap + 8) {
        const at = o.historyPnlAlign === 'left' ? gap / 2 + 4 : o.historyPnlAlign === 'right' ? len - gap / 2 - 4 : len / 2
        cut = [at - gap / 2, at + gap / 2]
      }
      const ux = len > 0 ? dx / len : 0
      const uy = len > 0 ? dy / len : 0
      const seg = (a: number, b: number) => {
        ctx.moveTo(s.entry!.x + ux * a, s.entry!.y + uy * a)
        ctx.lineTo(s.entry!.x + ux * b, s.entry!.y + uy * b)
      }
      ctx.beginPath()
      if (cut) {
        seg(0, cut[0])
        seg(cut[1], len)
      } else seg(0, len)
      ctx.setLineDash(DASH)
      ctx.lineWidth = hot ? 1.5 : 1
      ctx.strokeStyle = hot ? HISTORY_LINE_HOT[theme] : HISTORY_LINE[theme]
      ctx.stroke()
      ctx.setLineDash([])
      if (cut && text) {
        const mid = (cut[0] + cut[1]) / 2
        let angle = Math.atan2(dy, dx)
        if (angle > Math.PI / 2) angle -= Math.PI
        if (angle < -Math.PI / 2) angle += Math.PI
        ctx.save()
        ctx.translate(s.entry.x + ux * mid, s.entry.y + uy * mid)
        ctx.rotate(angle)
        ctx.textAlign = 'center'
        ctx.textBaseline = 'middle'
        ctx.fillStyle = m.netProfit > 0 ? HISTORY_PROFIT[theme] : m.netProfit < 0 ? HISTORY_LOSS[theme] : core.colors.text
        ctx.fillText(text, 0, 0)
        ctx.restore()
      }
    }
    for (const e of [s.entry, s.exit]) {
      if (!e) continue
      const color = e.up ? MARKER_UP : MARKER_DOWN
      const c = endCentre(e)
      const half = MARKER_SIZE / 2
      ctx.beginPath()
      if (e.up) {
        ctx.moveTo(c.x, c.y - half)
        ctx.lineTo(c.x + half, c.y + half)
        ctx.lineTo(c.x - half, c.y + half)
      } else {
        ctx.moveTo(c.x, c.y + half)
        ctx.lineTo(c.x + half, c.y - half)
        ctx.lineTo(c.x - half, c.y - half)
      }
      ctx.closePath()
      ctx.fillStyle = hot ? hoverInk(color, theme) : color
      ctx.fill()
    }
  }
  ctx.restore()
}

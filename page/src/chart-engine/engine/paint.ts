// Painting one frame: backgrounds, grid and axes; the series, overlays and drawings in the price
// pane; bid and ask lines, indicator panes, legends and pane edges; then the crosshair. The
// painter draws only what is visible and reuses its buffers between frames.

import { chartBackgroundFill } from './background'
import { withAlpha } from './color'
import { roundRectPath } from './path'
import { LINE_DASHES } from './constants'
import { EngineCore, LABEL_FONT, LABEL_FONT_BOLD, type LayoutPane } from './core'
import type { IndicatorPaintContext, ScriptPaneLayout } from './scriptMembers'
import type { CandleEntry } from '../scripts/candles'
import type { SeriesView } from '../scripts/chart-types'
import type { ChartDrawing } from './types'
import type { TradeOverlays } from './trades'
import { paintClosedTrades, paintPreview, paintTradeBackgrounds, paintTradeLines } from './tradePaint'

type Mutable<T> = { -readonly [K in keyof T]: T[K] }

const SELECTION_BAND = 'rgba(41,98,255,0.18)'
const SELECTION_BADGE = '#2962ff'
const ZOOM_BOX_FILL = 'rgba(41,98,255,0.15)'
const MEASURE_UP_FILL = 'rgba(41,98,255,0.2)'
const MEASURE_DOWN_FILL = 'rgba(239,83,80,0.2)'
const MEASURE_UP_TEXT = '#2962ff'
const MEASURE_DOWN_TEXT = '#ef5350'
const BADGE_H = 18
const TIME_BADGE_H = 16

export function drawingsHidden(core: EngineCore): boolean {
  return core.state.hidden && core.state.hideMode !== 'indicators'
}

export function indicatorsHidden(core: EngineCore): boolean {
  return core.state.hidden && core.state.hideMode !== 'drawings'
}

/** The painter of one engine, with the buffers it reuses from frame to frame. */
export class FramePainter {
  private readonly core: EngineCore
  private readonly candles: CandleEntry[] = []
  private readonly series: Mutable<SeriesView>
  private readonly indicatorContext: IndicatorPaintContext
  private readonly xOf: (i: number) => number
  private readonly yOf: (p: number) => number

  private readonly trades: TradeOverlays | null
  /** While the host's alert dialog drags a marker, its own crosshair replaces the chart's. */
  alertCrosshair = false

  constructor(core: EngineCore, trades: TradeOverlays | null = null) {
    this.core = core
    this.trades = trades
    this.xOf = (i) => core.x(i)
    this.yOf = (p) => core.yPrice(p)
    this.series = {
      bars: [],
      a: 0,
      b: -1,
      xOf: this.xOf,
      yOf: this.yOf,
      bw: 1,
      spacing: 1,
      tint: null,
      plotW: 0,
      plotH: 0,
    }
    this.indicatorContext = {
      bars: [],
      a: 0,
      b: -1,
      xOf: this.xOf,
      yPrice: this.yOf,
      plotW: 0,
      axisW: 0,
      fullH: 0,
      priceH: 0,
      spacing: 1,
      colors: {},
      font: LABEL_FONT,
      gridH: true,
      gridColor: '',
      gridWidth: 1,
      gridStyle: 0,
      priceLabelColor: '',
      priceLabelOpacity: 1,
      priceTagBox: (_y, wanted) => this.tagBox(wanted),
    }
  }

  private tagBox(wanted: number): { x: number; w: number } {
    const v = this.core.view
    const w = Math.max(wanted, v.openAxisW - 2)
    return { x: v.w - w - 1, w }
  }

  paint(ctx: CanvasRenderingContext2D): void {
    const core = this.core
    const v = core.view
    const dpr = core.dpr
    // The trade-label layout is rebuilt only when the market layer went stale for a reason other
    // than the pointer.
    core.marketStale = core.dirty
      .consumeDirty()
      .some((e) => e.layer === 'market' && e.reasons.some((r) => r !== 'pointer'))
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0)
    ctx.clearRect(0, 0, v.w, v.h)
    // Prices and times read left to right on a right-to-left page too.
    ctx.direction = 'ltr'
    ctx.lineCap = 'butt'
    ctx.lineJoin = 'miter'
    ctx.setLineDash([])
    ctx.globalAlpha = 1
    // The chart reads left to right in every language: in a right-to-left page the canvas would
    // otherwise take the page's direction and turn "+2.03%" into "2.03%+".
    ctx.direction = 'ltr'
    this.trades?.refreshLayout()
    if (core.bars.length === 0) return
    this.paintBackgrounds(ctx)
    this.paintAxes(ctx)
    this.paintPricePane(ctx)
    this.paintLowerLayers(ctx)
    this.paintInteraction(ctx)
  }

  // Base layer -----------------------------------------------------------------------------

  private paintBackgrounds(ctx: CanvasRenderingContext2D): void {
    const core = this.core
    const s = core.settings
    for (const pane of core.layout.panes) {
      const style = core.paneStyles.get(pane.ind.uid)
      const mode = style?.bgMode ?? (style?.bgColor ? 'glass' : s.bgMode)
      const color = style ? (style.bgColor ?? null) : s.bgColor
      const color2 = style ? (style.bgColor2 ?? null) : s.bgColor2
      chartBackgroundFill(ctx, mode, color, core.theme, 0, pane.top, core.view.w, pane.h, color2)
    }
  }

  private paintAxes(ctx: CanvasRenderingContext2D): void {
    const core = this.core
    const v = core.view
    const s = core.settings
    const plotW = core.plotW()
    const fullH = core.fullH()
    const priceH = core.priceH()
    const ticks = core.timeTicks()
    if (s.gridVertical) {
      ctx.beginPath()
      for (const t of ticks) {
        const x = Math.round(core.x(t.i)) + 0.5
        if (x < 0 || x > plotW) continue
        ctx.moveTo(x, 0)
        ctx.lineTo(x, fullH)
      }
      ctx.setLineDash(LINE_DASHES[s.gridVerticalStyle] as number[])
      ctx.lineWidth = s.gridVerticalWidth
      ctx.strokeStyle = s.gridVerticalColor ?? core.colors.grid
      ctx.stroke()
    }
    if (s.gridHorizontal && priceH > 0) {
      ctx.beginPath()
      for (const p of core.priceTickList) {
        const y = Math.round(core.yPrice(p)) + 0.5
        if (y < 0 || y > priceH) continue
        ctx.moveTo(0, y)
        ctx.lineTo(plotW, y)
      }
      ctx.setLineDash(LINE_DASHES[s.gridHorizontalStyle] as number[])
      ctx.lineWidth = s.gridHorizontalWidth
      ctx.strokeStyle = s.gridHorizontalColor ?? core.colors.grid
      ctx.stroke()
    }
    ctx.setLineDash([])
    ctx.textBaseline = 'middle'
    if (v.axisW > 5 && priceH > 0) {
      ctx.save()
      ctx.globalAlpha = v.openAxisW > 0 ? Math.min(1, v.axisW / v.openAxisW) : 1
      ctx.font = LABEL_FONT
      ctx.textAlign = 'left'
      ctx.fillStyle = s.priceLabelColor ?? core.colors.text
      for (const p of core.priceTickList) {
        const y = core.yPrice(p)
        if (y < 12 || y > priceH - 7) continue
        ctx.fillText(core.fmtP(p), plotW + 5, y)
      }
      ctx.restore()
    }
    if (v.axisH > 0) {
      ctx.save()
      ctx.globalAlpha = Math.min(1, v.axisH / 20)
      ctx.textAlign = 'center'
      ctx.fillStyle = s.timeLabelColor ?? core.colors.text
      const y = fullH + v.axisH / 2
      let current = ''
      for (const t of ticks) {
        const x = core.x(t.i)
        const font = t.bold ? LABEL_FONT_BOLD : LABEL_FONT
        const w = core.measure(t.label, font)
        if (x - w / 2 < 2 || x + w / 2 > plotW - 2) continue
        if (font !== current) {
          ctx.font = font
          current = font
        }
        ctx.fillText(t.label, x, y)
      }
      ctx.restore()
    }
    if (s.lineLabels) {
      ctx.beginPath()
      if (v.axisW > 0) {
        ctx.moveTo(plotW + 0.5, 0)
        ctx.lineTo(plotW + 0.5, fullH)
      }
      if (v.axisH > 0) {
        ctx.moveTo(0, fullH + 0.5)
        ctx.lineTo(plotW, fullH + 0.5)
      }
      ctx.lineWidth = 1
      ctx.strokeStyle = s.lineLabelColor ?? core.colors.frame
      ctx.stroke()
    }
  }

  // Price pane -----------------------------------------------------------------------------

  private paintPricePane(ctx: CanvasRenderingContext2D): void {
    const core = this.core
    const priceH = core.priceH()
    const plotW = core.plotW()
    if (priceH <= 0 || plotW <= 0) return
    ctx.save()
    ctx.beginPath()
    ctx.rect(0, 0, plotW, priceH)
    ctx.clip()
    if (this.trades) paintTradeBackgrounds(ctx, core, this.trades)
    this.paintSeries(ctx)
    if (!indicatorsHidden(core) && typeof core.ext.paintIndicatorOverlays === 'function') {
      ctx.save()
      core.ext.paintIndicatorOverlays(ctx, this.fillIndicatorContext(), core.state.indicators)
      ctx.restore()
    }
    if (!drawingsHidden(core)) this.paintDrawings(ctx, null)
    this.paintMeasure(ctx)
    this.paintZoomBox(ctx)
    ctx.restore()
  }

  private paintSeries(ctx: CanvasRenderingContext2D): void {
    const core = this.core
    const v = core.view
    const n = core.bars.length
    const a = v.visibleFirst()
    const b = v.visibleLast(n)
    const spacing = v.spacing
    const bw = Math.max(Math.min(1, spacing), spacing * 0.74)
    const tint =
      !indicatorsHidden(core) && typeof core.ext.indicatorBarColors === 'function'
        ? core.ext.indicatorBarColors(core.state.indicators, core.bars, a, b)
        : null
    const sv = this.series
    sv.bars = core.bars
    sv.a = a
    sv.b = b
    sv.bw = bw
    sv.spacing = spacing
    sv.tint = tint
    sv.plotW = core.plotW()
    sv.plotH = core.priceH()
    const renderSeries = core.qz.renderSeries
    if (typeof renderSeries === 'function' && renderSeries(ctx, sv)) return
    const renderCandles = core.qz.renderCandles
    if (typeof renderCandles !== 'function' || b < a) return
    const barUp = core.qz.barUp
    const list = this.candles
    let k = 0
    for (let i = a; i <= b; i++) {
      const bar = core.bars[i]!
      let e = list[k]
      if (!e) {
        e = { x: 0, up: true, top: 0, bottom: 0, high: 0, low: 0, color: null }
        list[k] = e
      }
      k++
      e.x = core.x(i)
      e.up = typeof barUp === 'function' ? barUp(i) : bar.c >= bar.o
      e.top = core.yPrice(Math.max(bar.o, bar.c))
      e.bottom = core.yPrice(Math.min(bar.o, bar.c))
      e.high = core.yPrice(bar.h)
      e.low = core.yPrice(bar.l)
      e.color = tint?.[i] ?? null
    }
    renderCandles(ctx, list, { bw, spacing, hollow: false, count: k })
  }

  /** Another pane's drawing in progress, on this chart's bars. */
  private ghostDrawing(): ChartDrawing | null {
    const core = this.core
    const g = core.ghost
    if (!g) return null
    return {
      id: g.id ?? -1,
      type: g.type,
      pts: g.pts.map((q) => ({ i: core.indexOf(q.t), p: q.p })),
      props: g.props ?? {},
      ...(g.extra !== undefined ? { extra: g.extra } : {}),
    }
  }

  /** The construction as a drawing, for painting. */
  private buildDrawing(): ChartDrawing | null {
    const b = this.core.build
    if (!b) return null
    return { id: -1, type: b.type, pts: b.pts, props: b.props, ...(b.extra !== null ? { extra: b.extra } : {}), ...(b.pane !== undefined ? { pane: b.pane } : {}) }
  }

  private paintDrawings(ctx: CanvasRenderingContext2D, pane: string | null): void {
    const core = this.core
    const render = core.ext.renderDrawing
    if (typeof render !== 'function') return
    const selected = core.state.selected
    const shown = core.ext.isShown
    const ghost = pane === null ? this.ghostDrawing() : null
    let ghostDrawn = false
    const draw = (d: ChartDrawing, sel: boolean, hot: number) => {
      ctx.save()
      render(ctx, d, sel, hot)
      ctx.restore()
    }
    for (const d of core.state.drawings) {
      if ((d.pane ?? null) !== pane) continue
      // Another pane shows this drawing in progress: its ghost takes the drawing's place.
      if (ghost && ghost.id === d.id) {
        draw(ghost, false, -1)
        ghostDrawn = true
        continue
      }
      if (typeof shown === 'function' && !shown(d)) continue
      draw(d, d === selected, d === selected && core.hoverDrawing === d ? core.hoverHandle : -1)
    }
    if (ghost && !ghostDrawn) draw(ghost, false, -1)
    const b = this.buildDrawing()
    if (b && (b.pane ?? null) === pane) draw(b, false, -1)
  }

  /** The measurement box with its price change and bar count. */
  private paintMeasure(ctx: CanvasRenderingContext2D): void {
    const core = this.core
    const m = core.measuring
    if (!m) return
    const [a, b] = m.pts
    const x0 = core.x(a.i)
    const x1 = core.x(b.i)
    const y0 = core.yPrice(a.p)
    const y1 = core.yPrice(b.p)
    const up = b.p >= a.p
    ctx.save()
    ctx.fillStyle = up ? MEASURE_UP_FILL : MEASURE_DOWN_FILL
    ctx.fillRect(Math.min(x0, x1), Math.min(y0, y1), Math.abs(x1 - x0), Math.abs(y1 - y0))
    const change = b.p - a.p
    const pct = a.p !== 0 ? (change / a.p) * 100 : 0
    const bars = Math.round(b.i - a.i)
    const duration = typeof core.qz.fmtDuration === 'function' ? core.qz.fmtDuration(bars, core.step()) : ''
    const lines = [core.fmtP(change) + ' (' + pct.toFixed(2) + '%)', String(bars) + ' bars, ' + duration]
    ctx.font = LABEL_FONT
    ctx.textAlign = 'center'
    ctx.textBaseline = 'middle'
    ctx.fillStyle = up ? MEASURE_UP_TEXT : MEASURE_DOWN_TEXT
    const cx = (x0 + x1) / 2
    const top = Math.min(y0, y1)
    const bottom = Math.max(y0, y1)
    lines.forEach((text, k) => {
      const y = up ? top - 8 - (lines.length - 1 - k) * 14 : bottom + 8 + k * 14
      ctx.fillText(text, cx, y)
    })
    ctx.restore()
  }

  private paintZoomBox(ctx: CanvasRenderingContext2D): void {
    const g = this.core.gesture
    if (!g || g.kind !== 'zoomBox') return
    const x = Math.min(g.x0, g.x1)
    const y = Math.min(g.y0, g.y1)
    const w = Math.abs(g.x1 - g.x0)
    const h = Math.abs(g.y1 - g.y0)
    ctx.fillStyle = ZOOM_BOX_FILL
    ctx.fillRect(x, y, w, h)
    ctx.lineWidth = 1
    ctx.strokeStyle = this.core.colors.line
    ctx.strokeRect(x + 0.5, y + 0.5, w, h)
  }

  private fillIndicatorContext(): IndicatorPaintContext {
    const core = this.core
    const v = core.view
    const s = core.settings
    const o = this.indicatorContext
    const n = core.bars.length
    o.bars = core.bars
    o.a = v.visibleFirst()
    o.b = v.visibleLast(n)
    o.plotW = core.plotW()
    o.axisW = v.axisW
    o.fullH = core.fullH()
    o.priceH = core.priceH()
    o.spacing = v.spacing
    o.colors = core.colors as unknown as Record<string, string>
    o.gridH = s.gridHorizontal
    o.gridColor = s.gridHorizontalColor ?? core.colors.grid
    o.gridWidth = s.gridHorizontalWidth
    o.gridStyle = s.gridHorizontalStyle
    o.priceLabelColor = s.priceLabelColor ?? core.colors.text
    o.priceLabelOpacity = v.openAxisW > 0 ? Math.min(1, v.axisW / v.openAxisW) : 1
    return o
  }

  // Market layer, panes, legends and edges ----------------------------------------------------

  private paintLowerLayers(ctx: CanvasRenderingContext2D): void {
    const core = this.core
    const fullH = core.fullH()
    ctx.save()
    ctx.beginPath()
    ctx.rect(0, 0, core.view.w, fullH)
    ctx.clip()
    const trades = this.trades
    if (trades) paintClosedTrades(ctx, core, trades, trades.refreshShapes())
    if (core.fullscreen === null) {
      this.paintQuoteLines(ctx)
      if (trades) {
        paintTradeLines(ctx, core, trades, core.env.now())
        const view = trades.previewView()
        if (view) paintPreview(ctx, core, trades, view)
      }
    }
    const layout = core.layout
    if (layout.panes.length > 0 && typeof core.ext.paintIndicatorPanes === 'function') {
      ctx.save()
      core.ext.paintIndicatorPanes(
        ctx,
        this.fillIndicatorContext(),
        core.state.indicators,
        layout as ScriptPaneLayout,
        indicatorsHidden(core),
      )
      ctx.restore()
    }
    if (!drawingsHidden(core)) {
      for (const pane of layout.panes) {
        if (!core.state.drawings.some((d) => d.pane === pane.ind.uid) && core.build?.pane !== pane.ind.uid) continue
        const scale = core.paneScale(pane.ind.uid)
        if (!scale) continue
        ctx.save()
        ctx.beginPath()
        ctx.rect(0, pane.top, core.plotW(), pane.h)
        ctx.clip()
        core.activeScale = scale
        try {
          this.paintDrawings(ctx, pane.ind.uid)
        } finally {
          core.activeScale = null
        }
        ctx.restore()
      }
    }
    for (const pane of layout.panes) this.paintLegend(ctx, pane)
    if (core.fullscreen === null) for (const pane of layout.panes) this.paintPaneEdge(ctx, pane)
    ctx.restore()
  }

  private paintQuoteLines(ctx: CanvasRenderingContext2D): void {
    const core = this.core
    const s = core.settings
    const priceH = core.priceH()
    if (priceH <= 0) return
    const last = core.bars[core.bars.length - 1]!
    if (s.showBid) {
      const bid = core.bid()
      const color = s.bidColor ?? (bid >= last.o ? s.candles.upColor : s.candles.downColor)
      this.quoteLine(ctx, bid, color, s.bidWidth, s.bidStyle)
    }
    const ask = core.quote?.ask
    if (s.showAsk && typeof ask === 'number' && Number.isFinite(ask)) {
      this.quoteLine(ctx, ask, s.askColor ?? '#d6636e', s.askWidth, s.askStyle)
    }
  }

  private quoteLine(ctx: CanvasRenderingContext2D, price: number, color: string, width: number, style: number): void {
    const core = this.core
    if (!Number.isFinite(price)) return
    const y = core.yPrice(price)
    if (y < 0 || y > core.priceH()) return
    const ly = Math.round(y) + 0.5
    ctx.beginPath()
    ctx.moveTo(0, ly)
    ctx.lineTo(core.plotW(), ly)
    ctx.setLineDash((LINE_DASHES[style] ?? LINE_DASHES[0]) as number[])
    ctx.lineWidth = width
    ctx.strokeStyle = color
    ctx.stroke()
    ctx.setLineDash([])
    this.priceBadge(ctx, y, core.fmtP(price), color)
  }

  private badge(ctx: CanvasRenderingContext2D, left: number, top: number, w: number, h: number, fill: string): void {
    ctx.beginPath()
    roundRectPath(ctx, left, top, w, h, 3)
    ctx.fillStyle = fill
    ctx.fill()
    ctx.font = LABEL_FONT
    ctx.textBaseline = 'middle'
    ctx.fillStyle = '#ffffff'
  }

  priceBadge(ctx: CanvasRenderingContext2D, y: number, text: string, fill: string): void {
    const box = this.tagBox(this.core.measure(text, LABEL_FONT) + 8)
    this.badge(ctx, box.x, y - BADGE_H / 2, box.w, BADGE_H, fill)
    ctx.textAlign = 'left'
    ctx.fillText(text, box.x + 4, y)
  }

  timeBadge(ctx: CanvasRenderingContext2D, x: number, text: string, fill: string): void {
    const core = this.core
    const w = core.measure(text, LABEL_FONT) + 12
    const left = Math.max(10, Math.min(core.plotW() - w, x - w / 2))
    const top = core.fullH() + 2
    this.badge(ctx, left, top, w, TIME_BADGE_H, fill)
    ctx.textAlign = 'center'
    ctx.fillText(text, left + w / 2, top + TIME_BADGE_H / 2)
  }

  private paintLegend(ctx: CanvasRenderingContext2D, pane: LayoutPane): void {
    const core = this.core
    const ind = pane.ind
    const title = core.indicatorTitle(ind)
    ctx.save()
    ctx.beginPath()
    ctx.rect(0, pane.top, core.plotW(), pane.h)
    ctx.clip()
    ctx.font = LABEL_FONT
    ctx.textAlign = 'left'
    ctx.textBaseline = 'middle'
    ctx.fillStyle = core.colors.text
    let x = 8
    const y = pane.top + 12
    ctx.fillText(title, x, y)
    x += core.measure(title, LABEL_FONT) + 8
    if (ind.visible !== false && ind.statusValues !== false && typeof core.ext.indicatorValues === 'function') {
      for (const val of core.ext.indicatorValues(ind, core.bars, this.legendBar())) {
        ctx.fillStyle = val.color
        ctx.fillText(val.text, x, y)
        x += core.measure(val.text, LABEL_FONT) + 6
      }
    }
    ctx.restore()
  }

  legendBar(): number {
    const core = this.core
    const n = core.bars.length
    const h = core.hover
    if (h && h.zone !== 'time') return Math.max(0, Math.min(n - 1, Math.round(h.i)))
    return n - 1
  }

  private paintPaneEdge(ctx: CanvasRenderingContext2D, pane: LayoutPane): void {
    const core = this.core
    const uid = pane.ind.uid
    const g = core.gesture
    const active = (g?.kind === 'paneEdge' && g.uid === uid) || (core.hover?.zone === 'edge' && core.hover.edge === uid)
    const color = core.paneStyles.get(uid)?.line ?? core.colors.paneEdge
    const w = core.view.w
    const y = Math.round(pane.top)
    ctx.save()
    ctx.fillStyle = withAlpha(color, active ? 0.22 : 0.1)
    ctx.fillRect(0, y - 1, w, 2)
    const grad = ctx.createLinearGradient(0, 0, w, 0)
    grad.addColorStop(0, withAlpha(color, 0))
    grad.addColorStop(0.5, active ? color : withAlpha(color, 0.6))
    grad.addColorStop(1, withAlpha(color, 0))
    if (active) {
      ctx.shadowColor = color
      ctx.shadowBlur = 6
    }
    ctx.fillStyle = grad
    ctx.fillRect(0, y, w, 1)
    if (active && core.hover?.edge === uid) {
      ctx.beginPath()
      roundRectPath(ctx, core.plotW() / 2 - 14, y - 2, 28, 4, 2)
      ctx.fillStyle = color
      ctx.fill()
    }
    ctx.restore()
  }

  // Interaction layer ------------------------------------------------------------------------

  private paintInteraction(ctx: CanvasRenderingContext2D): void {
    const core = this.core
    const extent = this.buildDrawing() ?? core.state.selected
    if (!drawingsHidden(core) && extent) this.paintExtent(ctx, extent)
    this.paintCrosshair(ctx)
  }

  private paintExtent(ctx: CanvasRenderingContext2D, d: ChartDrawing): void {
    const core = this.core
    if (d.pane !== undefined || d.pts.length === 0) return
    const tool = core.ext.toolById?.(d.type)
    const freehand = tool?.pts === -2
    const prices = d.pts.map((p) => p.p).filter(Number.isFinite)
    const times = d.pts.map((p) => p.i).filter(Number.isFinite)
    const fullH = core.fullH()
    if (prices.length > 0) {
      if (d.type !== 'LineToolVertLine') {
        const y0 = core.yPrice(Math.max(...prices))
        const y1 = core.yPrice(Math.min(...prices))
        ctx.fillStyle = SELECTION_BAND
        ctx.fillRect(core.plotW(), y0, core.view.axisW, Math.max(1, y1 - y0))
      }
      if (!freehand) for (const p of prices) this.priceBadge(ctx, core.yPrice(p), core.fmtP(p), SELECTION_BADGE)
    }
    if (times.length > 0) {
      const x0 = core.x(Math.min(...times))
      const x1 = core.x(Math.max(...times))
      ctx.fillStyle = SELECTION_BAND
      ctx.fillRect(x0, fullH, Math.max(1, x1 - x0), core.view.axisH)
      if (!freehand && d.type !== 'LineToolHorzLine') {
        for (const i of times) {
          this.timeBadge(ctx, core.x(i), core.coordinateTime(core.timeAt(Math.round(i))), SELECTION_BADGE)
        }
      }
    }
  }

  /** The alert dialog's crosshair on its overlay: both lines, in the crosshair's style. */
  alertLines(ctx: CanvasRenderingContext2D, x: number, y: number): void {
    this.crosshairLines(ctx, x, y)
  }

  /** The crosshair's vertical line at x and, unless y is null, its horizontal line at y. */
  private crosshairLines(ctx: CanvasRenderingContext2D, x: number, y: number | null): void {
    const core = this.core
    const s = core.settings
    ctx.save()
    ctx.beginPath()
    ctx.moveTo(x, 0)
    ctx.lineTo(x, core.fullH())
    if (y !== null) {
      ctx.moveTo(0, y)
      ctx.lineTo(core.plotW(), y)
    }
    ctx.setLineDash((LINE_DASHES[s.crossStyle] ?? LINE_DASHES[2]) as number[])
    ctx.lineWidth = s.crosshairWidth
    ctx.strokeStyle = s.crosshairColor ?? core.colors.cross
    ctx.stroke()
    ctx.restore()
  }

  private paintCrosshair(ctx: CanvasRenderingContext2D): void {
    const core = this.core
    const s = core.settings
    const h = core.hover
    const armed = core.state.tool !== null || core.build !== null
    const plotW = core.plotW()
    if (this.alertCrosshair) return
    if (h && (h.zone === 'plot' || h.zone === 'edge') && (s.crosshair || armed)) {
      const x = Math.round(core.x(Math.round(h.i))) + 0.5
      const y = Math.round(h.y) + 0.5
      // While an order preview is placed its stop line takes the place of the horizontal line.
      const placing = core.kvOrder?.phase === 'placing' || core.kvPending?.phase === 'placing'
      this.crosshairLines(ctx, x, placing ? null : y)
      if (Number.isFinite(h.p)) {
        const text = h.pane === null ? core.fmtP(h.p) : formatPaneValue(core, h.p)
        this.priceBadge(ctx, h.y, text, core.colors.label)
      }
      const t = core.timeAt(Math.round(h.i))
      if (Number.isFinite(t)) this.timeBadge(ctx, x, core.coordinateTime(t), core.colors.label)
      return
    }
    const ext = core.externalCrosshair
    if (!h && ext !== null && s.crosshair) {
      const k = core.nearestBar(ext)
      if (k < 0) return
      const x = Math.round(core.x(k)) + 0.5
      if (x < 0 || x > plotW) return
      this.crosshairLines(ctx, x, null)
      this.timeBadge(ctx, x, core.coordinateTime(core.bars[k]!.t), core.colors.label)
    }
  }
}

function formatPaneValue(core: EngineCore, v: number): string {
  const fmt = (core.qz as { fmtIndicatorValue?: unknown }).fmtIndicatorValue
  if (typeof fmt === 'function') return String((fmt as (v: number, p: string) => string)(v, 'default'))
  return v.toFixed(2)
}

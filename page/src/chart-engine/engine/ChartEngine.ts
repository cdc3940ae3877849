// One chart pane: data, view, indicators, panes, settings and the host interface the trading
// workspace drives. The engine holds no connection to the host process.

import { alignmentOffset, appendBars, indexOfTime, normalizeBars } from './bars'
import {
  chartColors,
  DEFAULT_CHART_SETTINGS,
  sanitizeChartSettings,
  type ChartSettings,
  type ThemeName,
} from './constants'
import {
  DRAWING_SYMBOL,
  MAX_DRAWINGS,
  emptyImportReport,
  hasFinitePoints,
  sanitizeChartState,
  sanitizeDrawing,
  sanitizeIndicator,
  sanitizeProps,
  type ChartState,
  type ChartStateView,
  type ImportReport,
} from './chartState'
import { EngineCore, type DrawingGesture } from './core'
import {
  StoredMemo,
  canonicalStored,
  fromStoredDrawing,
  newDrawingId,
  pointTime,
  rebasePoint,
  shiftPoint,
  toStoredDrawing,
  type StoredEntry,
} from './drawings'
import { DrawingEditor, type RecordOptions } from './editor'
import { DrawingFeed, type DrawingChangeListener } from './feed'
import { pageEngineEnv, type EngineEnv } from './env'
import { History } from './history'
import { indicatorStyleRows, sanitizeIndicatorInputText, sanitizeIndicatorStyle, type StyleSection } from './indicatorForms'
import { InputController } from './input'
import { FramePainter } from './paint'
import type { IndicatorDefinitionView } from './scriptMembers'
import type {
  CandleInput,
  ChartContext,
  ChartDrawing,
  ChartPoint,
  ContextMenuRequest,
  DrawingCoords,
  DrawingInfo,
  EngineBar,
  EngineSnapshot,
  FlashKey,
  GhostDrawing,
  HideMode,
  HistoryDirection,
  HistoryGuard,
  IndicatorInstance,
  IndicatorTexts,
  LegendRow,
  MergeResult,
  PaneBox,
  PaneStyle,
  Quote,
  StoredDrawing,
  TimeWindow,
  ViewChangeCause,
} from './types'
import { sanitizeVisibility } from './visibility'
import { TradeOverlays, type ContextPendingOffer, type TradeLevelsShown, type TradeLineShown } from './trades'
import type { LabelBox } from './tradeLayout'
import type { MagnetStats } from './magnet'
import type { AlertMarker, ClosedTradeMarker, TradeDisplayOptions, TradeLevel, TradeLineRecord } from './tradeModel'
import {
  alertCoordinateText,
  alertDragAt,
  nudgeAlertTarget,
  projectAlertMarker,
  projectAlertMarkers,
  type AlertDrag,
  type ProjectedMarker,
} from './alertMarkers'
import { createToolNamespace } from '../scripts/host'
import type { CandleStyle } from '../scripts/candles'
import type { QZNamespace } from '../scripts/types'
import { EDITABLE_TEXT_TOOLS } from '../tools/factory'
import { mergeToolProps } from '../tools/propCheck'

export const FLASH_MS = 1600
const HEX6 = /^#[0-9a-fA-F]{6}$/

/** The coordinate facade the scripts use (`QZ.X`). */
export interface CoordinateFacade {
  readonly bars: readonly EngineBar[]
  x(i: number): number
  y(p: number): number
  i(x: number): number
  p(y: number): number
  fmtP(p: number): string
  fmtT(i: number): string
  pt(point: ChartPoint): [number, number]
  readonly quote: Quote | null
  readonly w: number
  readonly h: number
  readonly fullH: number
  readonly spacing: number
  readonly digits: number
}

declare module '../scripts/types' {
  interface QZNamespace {
    state?: import('./types').EngineState
    X?: CoordinateFacade
    draw?: () => void
  }
}

export interface ChartEngineOptions {
  /** The page facilities to use; missing members come from the page. */
  readonly env?: Partial<EngineEnv>
}

interface IndicatorClipboard {
  id: string
  settings: Record<string, unknown>
  paneStyle: PaneStyle | null
}

function candleStyleOf(s: ChartSettings): CandleStyle {
  const c = s.candles
  return Object.freeze({
    upColor: c.upColor === DEFAULT_CHART_SETTINGS.candles.upColor ? null : c.upColor,
    downColor: c.downColor === DEFAULT_CHART_SETTINGS.candles.downColor ? null : c.downColor,
    body: c.body,
    borders: c.borders,
    wick: c.wick,
    prevClose: c.prevClose,
  })
}

function keyPrefix(key: string): string {
  const k = key.lastIndexOf('|')
  return k < 0 ? '' : key.slice(0, k)
}

export class ChartEngine {
  readonly qz: QZNamespace
  private readonly core: EngineCore
  private readonly input: InputController
  private readonly history = new History()
  private readonly drawingsBySymbol = new Map<string, StoredDrawing[]>()
  private pendingDrawings: StoredDrawing[] | null = null
  /** The candles the bars were made of, when every one of them became a bar. */
  private barsInput: readonly CandleInput[] | null = null
  private indicatorClipboard: IndicatorClipboard | null = null
  private menuIndicator: string | null = null
  private snapshot: EngineSnapshot | null = null
  private message: FlashKey | null = null
  private flashTimer: number | null = null
  private readonly editor: DrawingEditor
  private readonly memo = new StoredMemo()
  private readonly feed: DrawingFeed
  private historyGuard: HistoryGuard | null = null
  private resizeObserver: { disconnect(): void } | null = null
  private displayStop: (() => void) | null = null
  private disposed = false
  private readonly trades: TradeOverlays
  private readonly painter: FramePainter
  private alertOverlay: HTMLCanvasElement | null = null

  onTradeLevel: ((deal: number, level: TradeLevel, price: number) => boolean) | null = null
  onPendingMove: ((deal: number, entry: number, sl: number, tp: number) => boolean) | null = null
  onKvOrder: ((plan: unknown) => void) | null = null
  onKvPending: ((plan: unknown) => void) | null = null
  onMenuPending: ((kind: string, price: number) => void) | null = null
  prepareKvOrderPlan: ((plan: unknown) => unknown) | null = null
  prepareKvPendingPlan: ((plan: unknown) => unknown) | null = null
  kvOrderVolume: (() => string) | null = null
  kvMagnetRiskToken: (() => string) | null = null
  onIndicatorSettings: ((uid: string) => void) | null = null
  onDrawingSettings: ((id: number) => void) | null = null
  onContextMenu: ((request: ContextMenuRequest) => void) | null = null
  onClosedTradeClick: ((id: string) => void) | null = null

  constructor(namespace?: QZNamespace | null, options: ChartEngineOptions = {}) {
    const env: EngineEnv = { ...pageEngineEnv(), ...options.env }
    this.qz = namespace ?? createToolNamespace({ devicePixelRatio: env.devicePixelRatio })
    const core = new EngineCore(this.qz, env)
    this.core = core
    core.dirty.invalidateAll('size')
    this.trades = new TradeOverlays(core, this, () => this.notify())
    const painter = new FramePainter(core, this.trades)
    this.painter = painter
    core.paintFrame = (ctx) => painter.paint(ctx)
    core.afterPaint = () => core.reportFrame()
    core.beforePaint = () => this.trades.applyMagnet()
    core.overlayAnimating = (now) => this.trades.animating(now)
    this.feed = new DrawingFeed(
      () => {
        const symbol = core.context?.symbol
        return symbol === undefined ? null : { symbol, drawings: this.storedEntries() }
      },
      (error) =>
        core.env.setTimer(() => {
          throw error
        }, 0),
    )
    this.editor = new DrawingEditor({
      core,
      record: (label, change, opts) => this.record(label, change, opts),
      endMerge: () => this.history.endMerge(),
      flash: (key) => this.flash(key),
      notify: () => this.notify(),
      newId: () => this.newDrawingId(),
    })
    this.input = new InputController(this, core, {
      editor: this.editor,
      trades: this.trades,
      snapshot: () => this.snapshotText(),
      mark: () => this.feed.mark(),
      endGesture: (g, cancelled) => this.closeGesture(g, cancelled),
    })
    this.qz.state = core.state
    this.qz.X = this.makeFacade()
    this.qz.draw = () => this.requestDraw()
    this.qz.candleStyle = candleStyleOf(core.settings)
  }

  private makeFacade(): CoordinateFacade {
    const core = this.core
    return {
      get bars() {
        return core.bars
      },
      x: (i) => core.x(i),
      y: (p) => core.y(p),
      i: (x) => core.i(x),
      p: (y) => core.p(y),
      fmtP: (p) => core.fmtP(p),
      fmtT: (i) => core.fmtT(i),
      pt: (point) => core.pt(point),
      get quote() {
        return core.quote
      },
      get w() {
        return core.plotW()
      },
      get h() {
        const s = core.activeScale
        return s ? s.top + s.h : core.priceH()
      },
      get fullH() {
        return core.fullH()
      },
      get spacing() {
        return core.view.spacing
      },
      get digits() {
        return core.digits()
      },
    }
  }

  // Host wiring ----------------------------------------------------------------------------

  attach(canvas: HTMLCanvasElement, container?: HTMLElement | null): void {
    if (this.disposed) return
    if (this.core.canvas) this.detach()
    const core = this.core
    const box = container ?? canvas.parentElement
    core.bindCanvas(canvas, box ?? null)
    this.input.attach(canvas)
    this.displayStop = core.env.displayTime.subscribe(() => core.displayChanged())
    const factory = core.env.resizeObserver
    if (box && factory) {
      const ro = factory(() => this.resize(box.clientWidth, box.clientHeight))
      ro.observe(box)
      this.resizeObserver = ro
    }
    core.dirty.invalidateAll('size')
    const w = box ? box.clientWidth : canvas.clientWidth
    const h = box ? box.clientHeight : canvas.clientHeight
    core.view.w = -1
    // The first frame is painted at the next animation frame, after whatever the host sets next.
    core.resize(w, h, false)
    this.requestDraw()
  }

  detach(): void {
    const core = this.core
    if (!core.canvas) return
    this.input.detach()
    this.resizeObserver?.disconnect()
    this.resizeObserver = null
    this.displayStop?.()
    this.displayStop = null
    this.endGesture()
    core.hover = null
    core.hoverDrawing = null
    core.finishAnimations()
    core.unbindCanvas()
    this.feed.deliver()
  }

  dispose(): void {
    if (this.disposed) return
    this.detach()
    this.setKeysActive(false)
    if (this.flashTimer !== null) this.core.env.clearTimer(this.flashTimer)
    this.flashTimer = null
    this.trades.endPreviews()
    this.core.cancelFrame()
    this.core.view.stopAnimations()
    this.disposed = true
  }

  setKeysActive(on: boolean): void {
    this.input.setKeysActive(on && !this.disposed)
  }

  resize(w: number, h: number): void {
    this.core.resize(w, h)
  }

  subscribe(listener: () => void): () => void {
    this.core.changeListeners.add(listener)
    return () => this.core.changeListeners.delete(listener)
  }

  onFrame(listener: () => void): () => void {
    this.core.frameListeners.add(listener)
    return () => this.core.frameListeners.delete(listener)
  }

  /** Adds a listener of the drawing-change feed; returns the function that removes it. */
  onDrawingOp(listener: DrawingChangeListener): () => void {
    return this.feed.listen(listener)
  }

  /** Milliseconds spent inside the last painted frame. */
  get lastPaintMs(): number {
    return this.core.lastPaintMs
  }

  getSnapshot(): EngineSnapshot {
    if (this.snapshot) return this.snapshot
    const core = this.core
    const st = core.state
    this.snapshot = Object.freeze({
      tool: st.tool,
      magnet: st.magnet,
      magnetMode: st.magnetMode,
      stay: st.stay,
      locked: st.locked,
      hidden: st.hidden,
      hideMode: st.hideMode,
      chartType: this.qz.chartType?.get() ?? 'candles',
      indicators: Object.freeze(st.indicators.map((i) => ({ ...i }))),
      drawings: this.pendingDrawings && core.bars.length === 0 ? this.pendingDrawings.length : st.drawings.length,
      selected: st.selected !== null,
      undo: this.history.topUndo(),
      redo: this.history.topRedo(),
      zoomed: core.view.zoomStack.length > 0,
      autoscale: core.view.priceAuto,
      message: this.message,
      selectedId: st.selected?.id ?? null,
      selectedType: st.selected?.type ?? null,
      settings: core.settings,
      theme: core.theme,
      volume: st.indicators.some((i) => i.id === 'volume' && i.visible !== false),
      kvOrder: core.kvOrder?.phase ?? 'off',
      kvPending: core.kvPending?.phase ?? 'off',
    })
    return this.snapshot
  }

  /** Repaint and tell the change listeners. */
  notify(): void {
    this.requestDraw()
    this.changed()
  }

  requestDraw(): void {
    if (this.disposed) return
    this.core.requestDraw()
  }

  private changed(): void {
    this.snapshot = null
    let failure: unknown = null
    for (const l of [...this.core.changeListeners]) {
      try {
        l()
      } catch (error) {
        failure ??= error
      }
    }
    this.feed.deliver()
    if (failure !== null) throw failure
  }

  flash(key: FlashKey): void {
    const env = this.core.env
    if (this.flashTimer !== null) env.clearTimer(this.flashTimer)
    this.message = key
    this.flashTimer = env.setTimer(() => {
      this.flashTimer = null
      this.message = null
      this.changed()
    }, FLASH_MS)
    this.notify()
  }

  contextKey(): string | null {
    return this.core.context?.key ?? null
  }

  drawingSymbol(): string | null {
    return this.core.context?.symbol ?? null
  }

  leftEdgeIndex(): number | null {
    const core = this.core
    if (core.bars.length === 0 || core.plotW() <= 0) return null
    return core.i(0)
  }

  atRealtime(): boolean {
    const v = this.core.view
    return v.live !== null || v.atLiveEdge(this.core.bars.length)
  }

  data(): readonly EngineBar[] {
    return this.core.bars
  }

  // Data -----------------------------------------------------------------------------------

  setData(context: ChartContext, candles: readonly CandleInput[] | null | undefined, quote: Quote | null): void {
    const core = this.core
    const view = core.view
    const same = core.context !== null && core.context.key === context.key
    const untouched = same && !core.viewMovedSinceMark()
    let switched = false
    if (!same) {
      this.takeAnchor(context)
      if (core.context) {
        this.endGesture()
        this.saveSymbolDrawings()
      }
      core.gesture = null
      core.build = null
      core.measuring = null
      core.hover = null
      core.hoverDrawing = null
      core.ghost = null
      this.trades.contextSwitch()
      this.clearAlertCrosshair()
      core.context = context
      core.resetCrosshairTime()
      core.state.interval = context.interval
      core.bars = []
      core.quote = null
      core.state.drawings = []
      core.state.selected = null
      this.pendingDrawings = (this.drawingsBySymbol.get(context.symbol) ?? []).map((d) => structuredClone(d))
      this.history.clear()
      view.reset(0)
      switched = true
    } else {
      core.context = context
      if (this.anchorTouched()) core.anchor = null
    }
    const prev = core.bars
    const next = this.barsOf(candles)
    const hadBars = prev.length > 0
    if (!switched && hadBars && next.length > 0) this.followData(prev, next)
    core.bars = next
    if (next.length === 0) core.hover = null
    if (next.length > 0 && this.pendingDrawings) {
      const step = core.step()
      core.state.drawings = this.pendingDrawings.map((d) => fromStoredDrawing(d, next, step))
      this.pendingDrawings = null
    }
    if (next.length > 0 && (switched || !hadBars)) {
      view.reset(next.length)
      view.clampRight(next.length)
    }
    if (next.length > 0 && core.anchor && (core.anchor.status === 'pending' || core.anchor.status === 'unavailable')) {
      this.applyAnchor()
    }
    if (switched || untouched) core.markView()
    core.quote = quote
    core.dirty.invalidateEvent('tick', ['data'])
    this.notify()
  }

  /**
   * The bars of `candles`. Leading candles that are the very objects of the previous list keep the
   * bars made of them (a tick only replaces the last candles), as long as every previous candle
   * became a bar; only the rest is read again.
   */
  private barsOf(candles: readonly CandleInput[] | null | undefined): EngineBar[] {
    const prev = this.core.bars
    const input = this.barsInput
    let out: EngineBar[]
    let shared = 0
    if (candles && input && candles !== input && prev.length === input.length) {
      const n = Math.min(candles.length, input.length)
      while (shared < n && candles[shared] === input[shared]) shared++
    }
    if (shared > 0) out = appendBars(prev.slice(0, shared), candles!, shared)
    else out = normalizeBars(candles)
    this.barsInput = candles && out.length === candles.length ? candles : null
    return out
  }

  /** Keeps drawings and the view on their times when bars move under them. */
  private followData(prev: EngineBar[], next: EngineBar[]): void {
    const core = this.core
    const view = core.view
    const step = core.step()
    const wasLive = view.atLiveEdge(prev.length)
    const distance = view.right - (prev.length - 1)
    const offset = alignmentOffset(prev, next)
    const points: ChartPoint[] = []
    for (const d of core.state.drawings) points.push(...d.pts)
    // The construction, the measurement, the clipboard and a drag's starting points move too.
    if (core.build) points.push(...core.build.pts)
    if (core.measuring) points.push(...core.measuring.pts)
    points.push(...this.editor.clipboardPoints())
    const g0 = core.gesture
    if (g0?.kind === 'move') points.push(g0.start, ...g0.startPts)
    if (g0?.kind === 'anchor') points.push(...g0.startPts)
    if (offset === null) {
      for (const pt of points) rebasePoint(pt, prev, next, step)
      const rightTime = core.timeAt(view.right)
      view.right = Number.isFinite(rightTime) ? indexOfTime(next, rightTime, step) : view.right
      view.zoomStack = []
      view.zoom = null
    } else {
      const last = prev.length - 1
      for (const pt of points) {
        if (pt.i >= 0 && pt.i <= last) shiftPoint(pt, offset)
        else rebasePoint(pt, prev, next, step)
      }
      view.shiftIndexes(offset)
      const g = core.gesture
      if (g?.kind === 'pan') g.right0 += offset
    }
    if (wasLive) view.right = next.length - 1 + distance
    if (core.hover) core.hover.i = view.i(core.hover.x)
  }

  private saveSymbolDrawings(): void {
    const core = this.core
    const symbol = core.context?.symbol
    if (symbol === undefined) return
    const list =
      this.pendingDrawings && core.bars.length === 0
        ? this.pendingDrawings
        : core.state.drawings.map((d) => toStoredDrawing(d, core.bars, core.step()))
    if (list.length > 0) this.drawingsBySymbol.set(symbol, list)
    else this.drawingsBySymbol.delete(symbol)
  }

  // View anchor across a timeframe change ----------------------------------------------------

  private takeAnchor(next: ChartContext): void {
    const core = this.core
    const cur = core.context
    const view = core.view
    const a = core.anchor
    const sameSeries =
      cur !== null &&
      keyPrefix(cur.key) === keyPrefix(next.key) &&
      cur.symbol === next.symbol &&
      cur.interval !== next.interval
    if (!sameSeries) {
      core.anchor = null
      return
    }
    if (a && (a.status === 'pending' || a.status === 'unavailable') && !this.anchorTouched()) {
      a.status = 'pending'
      a.appliedRightTime = null
      a.appliedSpacing = null
      return
    }
    if (core.bars.length === 0 || core.plotW() <= 0 || view.atLiveEdge(core.bars.length)) {
      core.anchor = null
      return
    }
    const centre = core.timeAt(core.i(core.plotW() / 2))
    const count = core.plotW() / view.spacing
    core.anchor = {
      status: 'pending',
      time: centre,
      bars: count,
      range: !view.priceAuto && view.range ? [view.range[0], view.range[1]] : null,
      appliedRightTime: null,
      appliedSpacing: null,
    }
  }

  private anchorTouched(): boolean {
    const core = this.core
    const a = core.anchor
    if (!a || a.appliedRightTime === null || a.appliedSpacing === null) return false
    const t = core.timeAt(core.view.right)
    return Math.abs(t - a.appliedRightTime) >= 1 || core.view.spacing !== a.appliedSpacing
  }

  private applyAnchor(): void {
    const core = this.core
    const a = core.anchor
    if (!a) return
    const bars = core.bars
    const step = core.step()
    const first = bars[0]!.t
    const last = bars[bars.length - 1]!.t
    const remember = () => {
      a.appliedRightTime = core.timeAt(core.view.right)
      a.appliedSpacing = core.view.spacing
    }
    if (a.time > last + step) {
      a.status = 'unavailable'
      core.anchor = null
      return
    }
    if (a.time < first - step) {
      a.status = 'unavailable'
      remember()
      return
    }
    const ci = core.indexOf(a.time)
    const fromI = ci - a.bars / 2
    const toI = ci + a.bars / 2
    const ok = this.setTimeWindow({ from: core.timeAt(fromI), to: core.timeAt(toI) })
    a.status = fromI >= 0 ? 'restored' : 'partial'
    if (ok && a.range) {
      core.view.range = [a.range[0], a.range[1]]
      core.view.priceAuto = false
    } else if (!ok) {
      core.view.range = null
      core.view.priceAuto = true
    }
    core.anchor = null
  }

  /** The status of the view anchor taken at the last timeframe change ("none" without one). */
  viewAnchorStatus(): 'none' | 'pending' | 'unavailable' {
    const a = this.core.anchor
    return a ? (a.status === 'unavailable' ? 'unavailable' : 'pending') : 'none'
  }

  // View -----------------------------------------------------------------------------------

  timeWindow(): TimeWindow | null {
    return this.core.timeWindow()
  }

  setTimeWindow(win: { from: number; to: number }): boolean {
    const core = this.core
    const g = core.gesture
    if (core.bars.length === 0 || core.plotW() <= 0) return false
    if (!win || !Number.isFinite(win.from) || !Number.isFinite(win.to) || !(win.to > win.from)) return false
    if (g?.kind === 'pan' || g?.kind === 'timeAxis') return false
    const apply = () => {
      const ia = core.indexOf(win.from)
      const ib = core.indexOf(win.to)
      if (!(ib > ia)) return false
      core.view.setSpacing(core.plotW() / (ib - ia))
      core.view.right = ib
      core.view.clampRight(core.bars.length)
      return true
    }
    if (!apply()) return false
    core.view.zoom = null
    core.view.live = null
    core.view.fling = null
    core.prepare(core.env.now())
    apply()
    core.markView()
    this.requestDraw()
    return true
  }

  onViewChange(listener: (w: TimeWindow, cause: ViewChangeCause) => void): () => void {
    this.core.viewListeners.add(listener)
    return () => this.core.viewListeners.delete(listener)
  }

  onCrosshairTime(listener: (t: number | null) => void): () => void {
    this.core.crosshairListeners.add(listener)
    return () => this.core.crosshairListeners.delete(listener)
  }

  setExternalCrosshair(time: number | null): void {
    const t = typeof time === 'number' && Number.isFinite(time) ? time : null
    if (t === this.core.externalCrosshair) return
    this.core.externalCrosshair = t
    this.core.dirty.invalidate('interaction', 'pointer')
    this.requestDraw()
  }

  nextAnchorTime(symbol?: string | null): number | null {
    const core = this.core
    if (symbol !== undefined && symbol !== null && symbol !== core.context?.symbol) return null
    if (this.anchorTouched()) core.anchor = null
    const a = core.anchor
    if (a && (a.status === 'pending' || a.status === 'unavailable')) return a.time
    if (core.bars.length === 0 || core.plotW() <= 0 || core.view.atLiveEdge(core.bars.length)) return null
    const t = core.timeAt(core.i(core.plotW() / 2))
    return Number.isFinite(t) ? t : null
  }

  autoscale(): void {
    const v = this.core.view
    if (!v.priceAuto) {
      const from = v.range
      v.priceAuto = true
      v.range = null
      v.price = null
      v.autoShown = from && this.core.animated() ? [from[0], from[1]] : null
    }
    this.notify()
  }

  setAutoscale(on: boolean): void {
    if (on) {
      this.autoscale()
      return
    }
    const v = this.core.view
    if (v.priceAuto) {
      const r = this.core.range()
      v.range = [r[0], r[1]]
      v.priceAuto = false
    }
    this.notify()
  }

  toggleAutoscale(): void {
    this.setAutoscale(!this.core.view.priceAuto)
  }

  resetView(): void {
    const core = this.core
    core.view.reset(core.bars.length)
    core.view.clampRight(core.bars.length)
    core.anchor = null
    this.notify()
  }

  zoomOut(): void {
    const v = this.core.view
    const s = v.zoomStack.pop()
    if (!s) return
    v.stopAnimations()
    v.right = s.right
    v.setSpacing(s.spacing)
    if (s.range) {
      v.range = [s.range[0], s.range[1]]
      v.priceAuto = false
    } else {
      v.range = null
      v.priceAuto = true
      v.autoShown = null
    }
    v.clampRight(this.core.bars.length)
    this.notify()
  }

  /** Applies a finished zoom box given as two bar indexes and two prices. */
  applyZoomBox(i0: number, i1: number, p0: number, p1: number): void {
    const core = this.core
    const v = core.view
    const range = core.range()
    v.zoomStack.push({ right: v.right, spacing: v.spacing, range: v.priceAuto ? null : [range[0], range[1]] })
    const a = Math.round(Math.min(i0, i1))
    const b = Math.round(Math.max(i0, i1))
    v.stopAnimations()
    v.setSpacing(core.plotW() / (b - a + 1))
    v.right = b + 0.5
    v.clampRight(core.bars.length)
    v.range = [Math.min(p0, p1), Math.max(p0, p1)]
    v.priceAuto = false
    if (!core.state.stay) core.state.tool = null
    this.notify()
  }

  scrollToRealtime(): void {
    const core = this.core
    const v = core.view
    const to = v.liveRight(core.bars.length)
    const distance = Math.abs(to - v.right)
    if (distance <= 0.01) return
    v.stopAnimations()
    if (!core.animated()) {
      v.right = to
      v.clampRight(core.bars.length)
    } else {
      const duration = Math.min(560, 260 + Math.log2(1 + distance) * 30)
      v.live = { from: v.right, to, start: core.env.now(), duration }
    }
    this.notify()
  }

  axisBox(): { axisW: number; axisH: number } {
    return { axisW: this.core.view.axisW, axisH: this.core.view.axisH }
  }

  axisControlsBox(): { axisW: number; axisH: number } {
    return { axisW: this.core.view.controlsAxisW, axisH: 20 }
  }

  // Trade overlays --------------------------------------------------------------------------

  /** The positions and pending orders of the chart's symbol; the same records in the same order change nothing. */
  setTradeLines(lines: readonly TradeLineRecord[]): void {
    this.trades.setLines(lines)
  }

  /** What the chart shows of trades; unknown values fall back to their defaults. */
  get kvInfo(): TradeDisplayOptions {
    return this.trades.info
  }

  set kvInfo(value: TradeDisplayOptions) {
    this.trades.setInfo(value)
  }

  /** Whether a trade level or pending entry is dragged and has moved. */
  tradeDragging(): boolean {
    return this.trades.dragging()
  }

  /** The tags with close buttons of the last painted frame, in pane pixels. */
  tradeLabelBoxes(): LabelBox[] {
    return this.trades.labelBoxes()
  }

  tradeLevelsShown(): TradeLevelsShown[] {
    return this.trades.levelsShown()
  }

  tradeLinesShown(): TradeLineShown[] {
    return this.trades.linesShown()
  }

  /** Hold-to-confirm progress of a line's close button; `startMs` on the page's performance clock. */
  setTradeHold(deal: number, startMs: number | null): void {
    this.trades.setHold(deal, startMs)
  }

  /** Arms (or leaves) the market-order preview; arming ends the pending preview and any tool. */
  setKvOrder(on: boolean): void {
    this.trades.arm('order', on === true)
  }

  setKvPending(on: boolean): void {
    this.trades.arm('pending', on === true)
  }

  setKvMagnet(on: boolean): void {
    this.trades.setMagnet(on)
  }

  /** The order magnet's run statistics, for diagnostics. */
  magnetStats(): MagnetStats {
    return this.trades.magnetStats()
  }

  contextPending(): ContextPendingOffer | null {
    return this.trades.contextPending()
  }

  placeContextPending(kind: string): boolean {
    return this.trades.placeContextPending(kind)
  }

  /** The closed trades of the chart's symbol, ordered by exit time. */
  setClosedTradeMarkers(list: readonly ClosedTradeMarker[]): void {
    this.trades.setClosedMarkers(list)
  }

  projectAlertMarker(marker: AlertMarker, pixel?: number): ProjectedMarker | null {
    return projectAlertMarker(this.core, marker, pixel)
  }

  projectAlertMarkers(list: readonly AlertMarker[]): ProjectedMarker[] {
    return projectAlertMarkers(this.core, list)
  }

  alertDragAt(kind: 'price' | 'time', pixel: number, minTime: number): AlertDrag | null {
    return alertDragAt(this.core, kind, pixel, minTime)
  }

  nudgeAlertTarget(marker: AlertMarker, steps: number, minTime: number): number | null {
    return nudgeAlertTarget(this.core, marker, steps, minTime)
  }

  alertCoordinateText(marker: AlertMarker): string {
    return alertCoordinateText(this.core, marker)
  }

  /**
   * Draws the crosshair of a dragged alert marker on the host's overlay canvas (sized like the
   * chart's bitmap), whatever the crosshair setting, and keeps the chart's own crosshair off until
   * clearAlertCrosshair.
   */
  paintAlertCrosshair(overlay: HTMLCanvasElement, kind: 'price' | 'time', drag: AlertDrag, x: number, y: number): void {
    const core = this.core
    const ctx = overlay.getContext('2d')
    if (!ctx || !drag) return
    this.alertOverlay = overlay
    this.painter.alertCrosshair = true
    const v = core.view
    ctx.setTransform(1, 0, 0, 1, 0, 0)
    ctx.clearRect(0, 0, overlay.width, overlay.height)
    const sx = v.w > 0 ? overlay.width / v.w : core.dpr
    const sy = v.h > 0 ? overlay.height / v.h : core.dpr
    ctx.setTransform(sx, 0, 0, sy, 0, 0)
    ctx.direction = 'ltr'
    const px = kind === 'time' ? drag.pixel : x
    const py = kind === 'price' ? drag.pixel : y
    this.painter.alertLines(ctx, Math.round(px) + 0.5, Math.round(py) + 0.5)
    if (kind === 'price') this.painter.priceBadge(ctx, py, core.fmtP(drag.target), core.colors.label)
    else this.painter.timeBadge(ctx, px, core.coordinateTime(drag.target), core.colors.label)
    this.requestDraw()
  }

  clearAlertCrosshair(): void {
    const overlay = this.alertOverlay
    const was = this.painter.alertCrosshair
    this.alertOverlay = null
    this.painter.alertCrosshair = false
    if (overlay) {
      const ctx = overlay.getContext('2d')
      if (ctx) {
        ctx.setTransform(1, 0, 0, 1, 0, 0)
        ctx.clearRect(0, 0, overlay.width, overlay.height)
      }
    }
    if (was) this.requestDraw()
  }

  // Tools ----------------------------------------------------------------------------------

  /** Arms a drawing tool, "measure" or "zoom", or the cursor (null); an unknown id does nothing. */
  setTool(id: string | null, extra: string | number | null = null): void {
    const previews = this.core.kvOrder !== null || this.core.kvPending !== null
    this.editor.setTool(id, extra)
    // Arming anything ends the order previews, and the order magnet's work with them.
    if (previews && this.core.kvOrder === null && this.core.kvPending === null) this.trades.endPreviews()
  }

  setHidden(on: boolean, mode?: HideMode): void {
    const st = this.core.state
    if (mode === 'drawings' || mode === 'indicators' || mode === 'all') st.hideMode = mode
    st.hidden = on === true
    if (st.hidden && st.hideMode !== 'indicators') st.selected = null
    this.notify()
  }

  /** Removes the current symbol's drawings, the indicators (with their pane drawings), or both. */
  remove(mode: HideMode): void {
    const core = this.core
    if (mode !== 'drawings' && mode !== 'indicators' && mode !== 'all') return
    if (mode !== 'indicators' && core.state.locked) {
      this.flash('locked')
      return
    }
    const label = mode === 'drawings' ? 'Remove drawings' : mode === 'indicators' ? 'Remove indicators' : 'Remove all'
    this.record(
      label,
      () => {
        if (mode !== 'drawings') for (const ind of [...core.state.indicators]) this.dropIndicator(ind.uid)
        if (mode !== 'indicators') {
          core.state.drawings = []
          core.state.selected = null
          if (this.pendingDrawings) this.pendingDrawings = []
        }
      },
      { clear: mode !== 'indicators' },
    )
  }

  removeSelected(): boolean {
    return this.editor.removeSelected()
  }

  copySelected(): boolean {
    return this.editor.copySelected()
  }

  /** Pastes what was copied last: a drawing (5 bars on from the last paste) or an indicator. */
  paste(): boolean {
    if (this.editor.lastCopied === 'indicator') return this.pasteIndicator() !== null
    if (this.editor.lastCopied === 'drawing') return this.editor.pasteDrawing()
    return false
  }

  cloneSelected(): boolean {
    return this.editor.cloneSelected()
  }

  select(id: number | null): void {
    this.editor.select(id)
  }

  drawingInfo(id: number): DrawingInfo | null {
    return this.editor.drawingInfo(id)
  }

  setDrawingProps(id: number, props: Record<string, unknown>): boolean {
    return this.editor.setDrawingProps(id, props)
  }

  setDrawingType(id: number, type: string): boolean {
    return this.editor.setDrawingType(id, type)
  }

  setDrawingText(id: number, text: string): boolean {
    return this.editor.setDrawingText(id, text)
  }

  drawingCoords(id: number): DrawingCoords | null {
    return this.editor.drawingCoords(id)
  }

  setDrawingCoord(id: number, key: string, price: number): boolean {
    return this.editor.setDrawingCoord(id, key, price)
  }

  endCoordEdit(): void {
    this.editor.endCoordEdit()
  }

  setDrawingVisibility(id: number, value: unknown): boolean {
    return this.editor.setDrawingVisibility(id, value)
  }

  resetDrawingProps(id: number): boolean {
    return this.editor.resetDrawingProps(id)
  }

  setDrawingLocked(id: number, on: boolean): boolean {
    return this.editor.setDrawingLocked(id, on)
  }

  toolSettings(toolId: string): Record<string, unknown> | null {
    return this.editor.toolSettings(toolId)
  }

  setToolSettings(toolId: string, props: Record<string, unknown>): boolean {
    return this.editor.setToolSettings(toolId, props)
  }

  setToolVisibility(toolId: string, value: unknown): boolean {
    return this.editor.setToolVisibility(toolId, value)
  }

  resetToolSettings(toolId: string): void {
    this.editor.resetToolSettings(toolId)
  }

  // Gestures -----------------------------------------------------------------------------------

  /** Ends a move or anchor drag: records and reports it, or puts its points back (dropping a clone). */
  private closeGesture(g: DrawingGesture, cancelled: boolean): void {
    if (g.kind === 'stroke') return
    const core = this.core
    const d = g.drawing
    const title = this.editor.title(d.type)
    if (cancelled) {
      d.pts = g.startPts
      if (g.kind === 'move' && g.cloned) {
        core.state.drawings = core.state.drawings.filter((x) => x !== d)
        if (core.state.selected === d) core.state.selected = g.source ?? null
      }
    } else {
      const now = this.snapshotText()
      const moved = JSON.stringify(g.startPts.map((q) => [q.i, q.p])) !== JSON.stringify(d.pts.map((q) => [q.i, q.p]))
      const label = g.kind === 'move' && g.cloned ? 'Clone ' + title : g.kind === 'move' ? 'Move ' + title : 'Edit point of ' + title
      if ((g.kind === 'move' && g.cloned) || moved) this.history.commit(label, g.snapshot, now, core.env.now())
    }
    this.feed.report(g.mark, g.kind === 'move' && g.cloned ? 'paste' : 'user')
  }

  /** Ends a running drawing gesture as if released (detach, context switch, fullscreen). */
  private endGesture(): void {
    const core = this.core
    const g = core.gesture
    if (!g) return
    core.gesture = null
    if (g.kind === 'move' || g.kind === 'anchor') this.closeGesture(g, false)
    else if (g.kind === 'stroke') this.editor.finishBuild()
  }

  // Undo -----------------------------------------------------------------------------------

  /**
   * The current symbol's drawings in saved form: the pending list while no bars exist; a drawing
   * being moved or edited at its starting points, and a clone still being dragged left out.
   */
  private storedEntries(): StoredEntry[] {
    const core = this.core
    if (this.pendingDrawings && core.bars.length === 0) return this.pendingDrawings.map((d) => ({ stored: d, text: JSON.stringify(d) }))
    const g = core.gesture
    const dragged = g?.kind === 'move' || g?.kind === 'anchor' ? g : null
    const step = core.step()
    const out: StoredEntry[] = []
    for (const d of core.state.drawings) {
      if (dragged && dragged.drawing === d) {
        if (dragged.kind === 'move' && dragged.cloned) continue
        const stored = toStoredDrawing({ ...d, pts: dragged.startPts }, core.bars, step)
        out.push({ stored, text: JSON.stringify(stored) })
      } else out.push(this.memo.entry(d, core.bars, step))
    }
    return out
  }

  private storedDrawings(): StoredDrawing[] {
    return this.storedEntries().map((e) => e.stored)
  }

  private snapshotText(): string {
    const panes: Record<string, PaneStyle> = Object.create(null) as Record<string, PaneStyle>
    for (const [uid, style] of this.core.paneStyles) panes[uid] = style
    // The same text as the whole record written at once, from the drawings' kept texts.
    const drawings = this.storedEntries()
      .map((e) => e.text)
      .join(',')
    return '{"drawings":[' + drawings + '],"indicators":' + JSON.stringify(this.core.state.indicators) + ',"panes":' + JSON.stringify(panes) + '}'
  }

  /** Runs a change, records it for undo when it changed anything, and reports the drawing changes. */
  private record(label: string, change: () => void, options: RecordOptions = {}): boolean {
    const before = this.snapshotText()
    const mark = this.feed.mark()
    change()
    const made = this.history.commit(label, before, this.snapshotText(), this.core.env.now(), options.editKey ?? null, options.sticky === true)
    this.feed.report(mark, options.origin ?? 'user', options.clear === true)
    this.notify()
    return made
  }

  /** The current symbol's drawings from saved records, their values checked again. */
  private setDrawings(list: readonly StoredDrawing[]): void {
    const core = this.core
    const selectedId = core.state.selected?.id ?? null
    if (core.bars.length === 0) {
      this.pendingDrawings = list.map((d) => structuredClone(d))
      core.state.drawings = []
    } else {
      core.state.drawings = list.map((d) => fromStoredDrawing(d, core.bars, core.step()))
      this.pendingDrawings = null
    }
    core.state.selected = core.state.drawings.find((d) => d.id === selectedId) ?? null
  }

  private restoreSnapshot(text: string): void {
    const core = this.core
    const parsed = JSON.parse(text) as {
      drawings: StoredDrawing[]
      indicators: IndicatorInstance[]
      panes: Record<string, PaneStyle>
    }
    this.setDrawings(parsed.drawings.map((d) => this.checkedDrawing(d)).filter((d) => d !== null))
    const restore = core.ext.indicatorRestore
    core.state.indicators = typeof restore === 'function' ? restore(parsed.indicators) : parsed.indicators
    core.paneStyles = new Map(Object.entries(parsed.panes))
  }

  private touchedDrawingIds(text: string): number[] {
    const before = new Map<number, string>()
    for (const d of (JSON.parse(text) as { drawings: StoredDrawing[] }).drawings) before.set(d.id, JSON.stringify(d))
    const now = new Map<number, string>()
    for (const e of this.storedEntries()) now.set(e.stored.id, e.text)
    const ids = new Set<number>()
    for (const [id, t] of before) if (now.get(id) !== t) ids.add(id)
    for (const id of now.keys()) if (!before.has(id)) ids.add(id)
    return [...ids]
  }

  private step(direction: HistoryDirection): boolean {
    if (this.core.gesture || this.core.build) return false
    const from = direction === 'undo' ? this.history.undo : this.history.redo
    const to = direction === 'undo' ? this.history.redo : this.history.undo
    const entry = from[from.length - 1]
    if (!entry) return false
    if (this.historyGuard && !this.historyGuard(this.touchedDrawingIds(entry.snapshot), direction)) {
      this.flash('syncUndoBlocked')
      return false
    }
    const mark = this.feed.mark()
    from.pop()
    to.push({ label: entry.label, snapshot: this.snapshotText() })
    this.history.endMerge()
    this.restoreSnapshot(entry.snapshot)
    this.feed.report(mark, direction)
    this.notify()
    return true
  }

  undo(): boolean {
    return this.step('undo')
  }

  redo(): boolean {
    return this.step('redo')
  }

  /** Before an undo or redo, the guard gets the ids it would touch; false refuses the step. */
  setHistoryGuard(guard: HistoryGuard | null): void {
    this.historyGuard = typeof guard === 'function' ? guard : null
  }

  /** Records a pane resize that a pane-edge drag finished. */
  commitPaneResize(before: string): void {
    this.history.commit('Resize pane', before, this.snapshotText(), this.core.env.now())
    this.notify()
  }

  /** The undo snapshot of the current state, for gestures that record their change at the end. */
  undoSnapshot(): string {
    return this.snapshotText()
  }

  newDrawingId(): number {
    return newDrawingId(this.core.env.wallClock(), this.core.env.random)
  }

  // Saved state ----------------------------------------------------------------------------

  /**
   * A stored drawing as this engine keeps it, or null for a tool it does not know: the
   * properties through the tools' check (only the differences from the factory), the text only
   * for tools with editable text.
   */
  private checkedDrawing(d: StoredDrawing): StoredDrawing | null {
    if (!this.editor.knownTool(d.type)) return null
    return canonicalStored({
      ...d,
      props: mergeToolProps(d.type, undefined, d.props),
      ...(EDITABLE_TEXT_TOOLS.has(d.type) ? {} : { text: undefined }),
    })
  }

  /** Everything set up on this chart as one document; a pure read. */
  exportState(): ChartState {
    const core = this.core
    const st = core.state
    const bySymbol = new Map(this.drawingsBySymbol)
    const symbol = core.context?.symbol
    if (symbol !== undefined) {
      const current = this.storedDrawings()
      if (current.length > 0) bySymbol.set(symbol, current)
      else bySymbol.delete(symbol)
    }
    const drawings = Object.create(null) as Record<string, StoredDrawing[]>
    for (const [sym, list] of bySymbol) {
      if (!DRAWING_SYMBOL.test(sym)) continue
      const kept = list.filter(hasFinitePoints).map(canonicalStored)
      if (kept.length > 0) drawings[sym] = kept
    }
    const toolDefaults = Object.create(null) as Record<string, Record<string, unknown>>
    for (const [id, props] of this.editor.toolDefaults) {
      const clean = sanitizeProps(props)
      if (typeof clean === 'object' && clean !== null && Object.keys(clean).length > 0) toolDefaults[id] = clean as Record<string, unknown>
    }
    const view: ChartStateView = {}
    const minimized = st.indicators.filter((i) => core.minimized.has(i.uid)).map((i) => i.uid)
    if (minimized.length > 0) view.minimized = minimized
    if (core.fullscreen !== null) view.fullscreen = core.fullscreen
    if (core.infoHidden) view.infoHidden = true
    if (core.legendCollapsed) view.legendCollapsed = true
    const paneStyles = Object.create(null) as Record<string, PaneStyle>
    for (const [uid, style] of core.paneStyles) paneStyles[uid] = { ...style }
    return {
      version: 1,
      ...(Object.keys(view).length > 0 ? { view } : {}),
      ...(Object.keys(paneStyles).length > 0 ? { paneStyles } : {}),
      chartType: this.qz.chartType?.get() ?? null,
      settings: structuredClone(core.settings),
      rail: { magnet: st.magnet, magnetMode: st.magnetMode, stay: st.stay, locked: st.locked, hidden: st.hidden, hideMode: st.hideMode },
      indicators: st.indicators.map(sanitizeIndicator).filter((i) => i !== null),
      toolDefaults,
      drawings,
    }
  }

  /** Loads a saved document in place of everything on the chart; null (nothing changed) when refused. */
  importState(document: unknown): ImportReport | null {
    const report = emptyImportReport()
    const doc = sanitizeChartState(document, report)
    if (!doc) return null
    const core = this.core
    const st = core.state
    const mark = this.feed.mark()
    this.drawingsBySymbol.clear()
    const unavailable = new Set<string>()
    for (const [symbol, list] of Object.entries(doc.drawings)) {
      const kept: StoredDrawing[] = []
      for (const d of list) {
        const checked = this.checkedDrawing(d)
        if (checked) kept.push(checked)
        else {
          unavailable.add(d.type)
          report.droppedDrawings += 1
        }
      }
      if (kept.length > 0) this.drawingsBySymbol.set(symbol, kept)
    }
    report.unavailableTools = [...unavailable].sort()

    const restore = core.ext.indicatorRestore
    const restored = typeof restore === 'function' ? restore(doc.indicators) : []
    const left = restored.map((i) => i.id)
    for (const saved of doc.indicators) {
      const k = left.indexOf(saved.id)
      if (k >= 0) left.splice(k, 1)
      else report.droppedIndicators.push(saved.id)
    }
    const uids = new Set<string>()
    const make = core.ext.indicatorDefault
    for (const inst of restored) {
      if (uids.has(inst.uid)) {
        const def = this.definition(inst.id)
        if (def && typeof make === 'function') inst.uid = make(def).uid
      }
      uids.add(inst.uid)
    }
    st.indicators = restored
    const isPane = (uid: string) => core.paneIndicator(uid) !== null
    core.minimized = new Set((doc.view?.minimized ?? []).filter(isPane))
    const full = doc.view?.fullscreen
    core.fullscreen = full !== undefined && isPane(full) && !core.minimized.has(full) ? full : null
    core.infoHidden = doc.view?.infoHidden === true
    core.legendCollapsed = doc.view?.legendCollapsed === true
    core.paneStyles = new Map(Object.entries(doc.paneStyles ?? {}).filter(([uid]) => isPane(uid)))

    const types = this.qz.chartType
    if (doc.chartType !== null) {
      if (types && types.types.some((t) => t.id === doc.chartType)) types.set(doc.chartType)
      else report.skippedChartType = doc.chartType
    }
    Object.assign(st, doc.rail)
    this.editor.toolDefaults.clear()
    for (const [id, props] of Object.entries(doc.toolDefaults)) {
      if (!this.editor.knownTool(id)) continue
      const clean = mergeToolProps(id, undefined, props)
      if (Object.keys(clean).length > 0) this.editor.toolDefaults.set(id, clean)
    }

    core.gesture = null
    core.build = null
    core.measuring = null
    core.hover = null
    core.hoverDrawing = null
    st.selected = null
    this.editor.clearClipboard()
    this.indicatorClipboard = null
    this.menuIndicator = null
    const symbol = core.context?.symbol
    this.setDrawings(symbol !== undefined ? (this.drawingsBySymbol.get(symbol) ?? []) : [])
    this.history.clear()
    this.applySettings(doc.settings, false)
    this.feed.report(mark, 'hydrate')
    this.notify()
    return report
  }

  /** The JSON text of the current symbol's drawings as saved records. */
  drawingsText(): string {
    return '[' + this.storedEntries().map((e) => e.text).join(',') + ']'
  }

  /**
   * Merges drawings from another pane (a JSON list of saved records, at most 1000 taken):
   * "deferred" without a context or while a drawing is built or a gesture runs, "unchanged"
   * when nothing differs (or the text is not a list), else "applied". `removedIds` are local
   * drawings to drop unless the list brings them again.
   */
  mergeDrawings(json: string, removedIds: readonly number[] = []): MergeResult {
    return this.merge(json, () => removedIds)
  }

  /** Takes another pane's list whole: merges it and drops the synced drawings it no longer has. */
  replaceDrawings(json: string): boolean {
    return this.merge(json, (incoming) => this.core.state.drawings.filter((d) => d.pane === undefined && !incoming.has(d.id)).map((d) => d.id)) === 'applied'
  }

  private merge(json: string, removals: (incoming: ReadonlySet<number>) => readonly number[]): MergeResult {
    const core = this.core
    if (!core.context || core.build || core.gesture) return 'deferred'
    let parsed: unknown
    try {
      parsed = JSON.parse(json)
    } catch {
      return 'unchanged'
    }
    if (!Array.isArray(parsed)) return 'unchanged'
    const incoming = new Map<number, StoredDrawing>()
    for (const item of parsed.slice(0, MAX_DRAWINGS)) {
      const d = sanitizeDrawing(item)
      const checked = d ? this.checkedDrawing(d) : null
      if (checked && !incoming.has(checked.id)) incoming.set(checked.id, checked)
    }
    const ids = new Set(incoming.keys())
    const removed = new Set<number>()
    for (const id of removals(ids) ?? []) if (typeof id === 'number' && Number.isFinite(id) && !ids.has(id)) removed.add(id)
    const merged: StoredDrawing[] = []
    for (const d of this.storedDrawings()) {
      if (removed.has(d.id)) continue
      const next = incoming.get(d.id)
      if (next) incoming.delete(d.id)
      merged.push(next ?? d)
    }
    for (const d of incoming.values()) {
      if (merged.length >= MAX_DRAWINGS) break
      merged.push(d)
    }
    if (JSON.stringify(merged) === this.drawingsText()) return 'unchanged'
    const mark = this.feed.mark()
    this.setDrawings(merged)
    core.hover = null
    core.hoverDrawing = null
    this.feed.report(mark, 'remote')
    this.notify()
    return 'applied'
  }

  /** The drawing being built or dragged in the price pane, for other panes to show as a ghost. */
  liveDrawing(): GhostDrawing | null {
    const core = this.core
    if (!core.context || core.bars.length === 0) return null
    const step = core.step()
    const pts = (list: readonly ChartPoint[]) => list.map((q) => ({ t: pointTime(q, core.bars, step), p: q.p }))
    const b = core.build
    if (b && b.pane === undefined) {
      return { type: b.type, pts: pts(b.pts), props: this.editor.newDrawingProps(b.type), ...(b.extra !== null ? { extra: b.extra } : {}) }
    }
    const g = core.gesture
    if ((g?.kind === 'move' || g?.kind === 'anchor') && g.drawing.pane === undefined) {
      const d = g.drawing
      return {
        id: d.id,
        type: d.type,
        pts: pts(d.pts),
        ...(Object.keys(d.props).length > 0 ? { props: structuredClone(d.props) } : {}),
        ...(d.extra !== undefined ? { extra: d.extra } : {}),
      }
    }
    return null
  }

  /** Shows another pane's drawing in progress; anything but a known tool with finite points clears it. */
  setGhostDrawing(ghost: GhostDrawing | null): void {
    const core = this.core
    let next: GhostDrawing | null = null
    if (
      ghost &&
      typeof ghost === 'object' &&
      this.editor.knownTool(ghost.type) &&
      Array.isArray(ghost.pts) &&
      ghost.pts.length > 0 &&
      ghost.pts.every((q) => q && typeof q.t === 'number' && typeof q.p === 'number' && Number.isFinite(q.t) && Number.isFinite(q.p))
    ) {
      next = {
        ...(typeof ghost.id === 'number' && Number.isFinite(ghost.id) ? { id: ghost.id } : {}),
        type: ghost.type,
        pts: ghost.pts.map((q) => ({ t: q.t, p: q.p })),
        props: mergeToolProps(ghost.type, undefined, ghost.props),
        ...(typeof ghost.extra === 'string' || (typeof ghost.extra === 'number' && Number.isFinite(ghost.extra)) ? { extra: ghost.extra } : {}),
      }
    }
    if (next === null && core.ghost === null) return
    core.ghost = next
    core.dirty.invalidate('tools', 'pointer')
    this.requestDraw()
  }

  // Indicators -----------------------------------------------------------------------------

  private definition(id: string): IndicatorDefinitionView | null {
    const f = this.core.ext.indicatorById
    return typeof f === 'function' ? f(id) : null
  }

  private instance(uid: string): IndicatorInstance | null {
    return this.core.state.indicators.find((i) => i.uid === uid) ?? null
  }

  private shortName(def: IndicatorDefinitionView | null, inst: IndicatorInstance): string {
    return def?.short ?? def?.name ?? inst.id
  }

  addIndicator(id: string): IndicatorInstance | null {
    const def = this.definition(id)
    const make = this.core.ext.indicatorDefault
    if (!def || typeof make !== 'function') return null
    const inst = make(def)
    this.record('Add ' + (def.name ?? def.id), () => {
      this.core.state.indicators.push(inst)
    })
    return inst
  }

  private dropIndicator(uid: string): void {
    const core = this.core
    core.state.indicators = core.state.indicators.filter((i) => i.uid !== uid)
    core.paneStyles.delete(uid)
    core.minimized.delete(uid)
    if (core.fullscreen === uid) core.fullscreen = null
    core.state.drawings = core.state.drawings.filter((d) => d.pane !== uid)
    if (this.pendingDrawings) this.pendingDrawings = this.pendingDrawings.filter((d) => d.pane !== uid)
    if (core.state.selected && !core.state.drawings.includes(core.state.selected)) core.state.selected = null
  }

  removeIndicator(uid: string): void {
    if (!this.instance(uid)) return
    this.record('Remove indicator', () => this.dropIndicator(uid))
  }

  toggleIndicator(uid: string): void {
    const inst = this.instance(uid)
    if (!inst) return
    const show = inst.visible === false
    this.record(show ? 'Show indicator' : 'Hide indicator', () => {
      inst.visible = show
    })
  }

  setIndicatorInputs(uid: string, values: Record<string, unknown>): void {
    const inst = this.instance(uid)
    const def = inst ? this.definition(inst.id) : null
    if (!inst || !def || typeof values !== 'object' || values === null) return
    const sources = this.core.ext.SOURCES ?? []
    const next: Record<string, unknown> = { ...(inst.inputs ?? {}) }
    const keys: string[] = []
    for (const input of def.inputs ?? []) {
      if (!Object.prototype.hasOwnProperty.call(values, input.id)) continue
      const v = values[input.id]
      let accepted: unknown = undefined
      switch (input.type) {
        case 'int':
        case 'float': {
          const num = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN
          if (!Number.isFinite(num)) break
          let x = input.type === 'int' ? Math.round(num) : num
          if (typeof input.min === 'number') x = Math.max(input.min, x)
          if (typeof input.max === 'number') x = Math.min(input.max, x)
          accepted = x
          break
        }
        case 'bool':
          accepted = Boolean(v)
          break
        case 'source':
          if (typeof v === 'string' && sources.includes(v)) accepted = v
          break
        case 'select': {
          const opt = (input.options ?? []).find((o) => String(o) === String(v))
          if (opt !== undefined) accepted = opt
          break
        }
        case 'text':
        case 'time':
        case 'color': {
          const s = sanitizeIndicatorInputText(input, v)
          if (s !== null) accepted = s
          break
        }
        default:
          break
      }
      if (accepted !== undefined) {
        next[input.id] = accepted
        keys.push(input.id)
      }
    }
    if (keys.length === 0) return
    this.record(
      'Change ' + this.shortName(def, inst),
      () => {
        inst.inputs = next
      },
      { editKey: 'inputs:' + uid + ':' + keys.sort().join(',') },
    )
  }

  setIndicatorPlot(uid: string, plotId: string, patch: { color?: unknown; visible?: unknown }): void {
    const inst = this.instance(uid)
    if (!inst || !patch) return
    const plots = inst.plots ?? {}
    const cur = Object.prototype.hasOwnProperty.call(plots, plotId) ? plots[plotId] : undefined
    if (!cur) return
    const next: Record<string, unknown> = { ...cur }
    if (typeof patch.color === 'string' && HEX6.test(patch.color)) next.color = patch.color
    if (typeof patch.visible === 'boolean') next.visible = patch.visible
    this.record(
      'Change style',
      () => {
        inst.plots = { ...plots, [plotId]: next }
      },
      { editKey: 'plot:' + uid + ':' + plotId },
    )
  }

  setIndicatorStyle(uid: string, section: StyleSection, rowId: string, value: unknown): boolean {
    const inst = this.instance(uid)
    const def = inst ? this.definition(inst.id) : null
    if (!inst || !def) return false
    const row = indicatorStyleRows(def).find((r) => r.section === section && r.id === rowId)
    if (!row) return false
    const patch = sanitizeIndicatorStyle(row, value) as Record<string, unknown>
    const table = (inst[section] as Record<string, Record<string, unknown>> | undefined) ?? {}
    const cur = table[rowId] ?? {}
    const next = { ...cur, ...patch }
    if (JSON.stringify(next) === JSON.stringify(cur)) return false
    this.record(
      'Change style',
      () => {
        inst[section] = { ...table, [rowId]: next }
      },
      { editKey: 'style:' + uid + ':' + section + ':' + rowId + ':' + Object.keys(patch).sort().join(',') },
    )
    return true
  }

  setIndicatorStatusInputs(uid: string, on: boolean): void {
    const inst = this.instance(uid)
    if (!inst) return
    this.record((on ? 'Show' : 'Hide') + ' inputs in status line', () => {
      inst.statusInputs = on === true
    })
  }

  setIndicatorVisibility(uid: string, value: unknown): boolean {
    const inst = this.instance(uid)
    const vis = sanitizeVisibility(value)
    if (!inst || !vis) return false
    return this.record('Change visibility', () => {
      inst.visibility = vis as Record<string, unknown>
    })
  }

  resetIndicator(uid: string): void {
    const inst = this.instance(uid)
    const def = inst ? this.definition(inst.id) : null
    const merge = this.core.ext.mergeIndicatorSettings
    if (!inst || !def || typeof merge !== 'function') return
    const settings = merge(def, null)
    this.record('Reset ' + this.shortName(def, inst), () => {
      for (const k of Object.keys(inst)) if (k !== 'uid' && k !== 'id' && k !== 'visible') delete inst[k]
      Object.assign(inst, structuredClone(settings))
      this.core.paneStyles.delete(uid)
    })
  }

  copyIndicator(uid: string): void {
    const inst = this.instance(uid)
    const read = this.core.ext.indicatorSettings
    if (!inst || typeof read !== 'function') return
    const style = this.core.paneStyles.get(uid)
    this.indicatorClipboard = { id: inst.id, settings: read(inst), paneStyle: style ? { ...style } : null }
    this.editor.lastCopied = 'indicator'
    this.flash('indicatorCopied')
  }

  /** Adds the copied indicator again (Ctrl+V when an indicator was copied last). */
  pasteIndicator(): IndicatorInstance | null {
    const clip = this.indicatorClipboard
    const def = clip ? this.definition(clip.id) : null
    const make = this.core.ext.indicatorDefault
    const merge = this.core.ext.mergeIndicatorSettings
    if (!clip || !def || typeof make !== 'function' || typeof merge !== 'function') return null
    const fresh = make(def)
    const inst: IndicatorInstance = { ...structuredClone(merge(def, clip.settings)), uid: fresh.uid, id: def.id, visible: true }
    this.record('Paste ' + (def.short ?? def.name ?? def.id), () => {
      this.core.state.indicators.push(inst)
      if (clip.paneStyle) this.core.paneStyles.set(inst.uid, { ...clip.paneStyle })
    })
    return inst
  }

  duplicateIndicator(uid: string): void {
    const inst = this.instance(uid)
    const def = inst ? this.definition(inst.id) : null
    const make = this.core.ext.indicatorDefault
    if (!inst || !def || typeof make !== 'function') return
    const copy: IndicatorInstance = { ...structuredClone(inst), uid: make(def).uid }
    this.record('Duplicate ' + (def.short ?? def.name ?? def.id), () => {
      const list = this.core.state.indicators
      list.splice(list.indexOf(inst) + 1, 0, copy)
      const style = this.core.paneStyles.get(uid)
      if (style) this.core.paneStyles.set(copy.uid, { ...style })
    })
  }

  contextIndicator(): string | null {
    return this.menuIndicator
  }

  /** Remembers the indicator under a context-menu click. */
  setContextIndicator(uid: string | null): void {
    this.menuIndicator = uid
  }

  indicatorTitle(inst: IndicatorInstance): string {
    if (typeof this.core.ext.indicatorTitle === 'function') return this.core.indicatorTitle(inst)
    const def = this.definition(inst.id)
    return def ? this.shortName(def, inst) : (this.core.indicatorTexts?.unknown ?? 'Indicator')
  }

  /**
   * The names the page shows for the indicators' short titles (legends, pane headers, the
   * settings heading); null shows the catalogue's. Undo steps keep the catalogue's titles.
   */
  setIndicatorNames(short: ((id: string, short: string) => string) | null): void {
    const core = this.core
    if (core.indicatorShort === short) return
    core.indicatorShort = short
    core.dirty.invalidateEvent('settings', ['market', 'interaction'])
    this.notify()
  }

  /**
   * The page's texts in indicator titles: input values such as a source's name, and the title of
   * an indicator the catalogue does not know; null shows the catalogue's English.
   */
  setIndicatorTexts(texts: IndicatorTexts | null): void {
    const core = this.core
    if (core.indicatorTexts === texts) return
    core.indicatorTexts = texts
    core.dirty.invalidateEvent('settings', ['market', 'interaction'])
    this.notify()
  }

  /**
   * The text a new drawing of a text tool starts with (the page's name for the tool); null gives
   * the catalogue's title. Drawings already made keep their text.
   */
  setNewDrawingText(text: ((type: string, title: string) => string) | null): void {
    this.core.newDrawingText = text
  }

  legend(): LegendRow[] {
    const core = this.core
    const bars = core.bars
    if (bars.length === 0) return []
    const h = core.hover
    const j = h && h.zone !== 'time' ? Math.max(0, Math.min(bars.length - 1, Math.round(h.i))) : bars.length - 1
    return core.state.indicators.map((inst) => ({
      uid: inst.uid,
      title: this.indicatorTitle(inst),
      visible: inst.visible !== false,
      error: core.ext.indicatorError?.(inst, bars) ?? null,
      values: core.ext.indicatorValues?.(inst, bars, j) ?? [],
    }))
  }

  setVolume(on: boolean): void {
    const list = this.core.state.indicators
    const volumes = list.filter((i) => i.id === 'volume')
    if (on) {
      if (volumes.length === 0) {
        this.addIndicator('volume')
        return
      }
      if (volumes.every((v) => v.visible !== false)) return
      this.record('Show indicator', () => {
        for (const v of volumes) v.visible = true
      })
      return
    }
    if (volumes.length === 0) return
    this.record('Remove Volume', () => {
      for (const v of volumes) this.dropIndicator(v.uid)
    })
  }

  // Panes ----------------------------------------------------------------------------------

  paneStyle(uid: string): PaneStyle {
    return { ...(this.core.paneStyles.get(uid) ?? {}) }
  }

  setPaneStyle(uid: string, patch: Record<string, unknown>): boolean {
    if (!this.core.paneIndicator(uid) || typeof patch !== 'object' || patch === null) return false
    const cur = this.core.paneStyles.get(uid) ?? {}
    const next: PaneStyle = { ...cur }
    for (const k of ['line', 'bgColor', 'bgColor2'] as const) {
      if (!Object.prototype.hasOwnProperty.call(patch, k)) continue
      const v = patch[k]
      if (v === null) delete next[k]
      else if (typeof v === 'string' && HEX6.test(v)) next[k] = v.toLowerCase()
    }
    if (Object.prototype.hasOwnProperty.call(patch, 'bgMode')) {
      const m = patch.bgMode
      if (m === 'glass') delete next.bgMode
      else if (m === 'gradient' || m === 'solid') next.bgMode = m
    }
    if (JSON.stringify(next) === JSON.stringify(cur)) return false
    this.record(
      'Change pane style',
      () => {
        if (Object.keys(next).length === 0) this.core.paneStyles.delete(uid)
        else this.core.paneStyles.set(uid, next)
      },
      { editKey: 'pane:' + uid + ':' + Object.keys(patch).sort().join(',') },
    )
    return true
  }

  movePane(uid: string, target: string): void {
    const core = this.core
    if (uid === target || !core.paneIndicator(uid) || !core.paneIndicator(target)) return
    const list = core.state.indicators
    const slots: number[] = []
    const panes: IndicatorInstance[] = []
    list.forEach((ind, k) => {
      if (core.paneIndicator(ind.uid)) {
        slots.push(k)
        panes.push(ind)
      }
    })
    const from = panes.findIndex((p) => p.uid === uid)
    const to = panes.findIndex((p) => p.uid === target)
    const [moved] = panes.splice(from, 1)
    panes.splice(to, 0, moved!)
    this.record('Move indicator pane', () => {
      const next = list.slice()
      slots.forEach((slot, k) => {
        next[slot] = panes[k]!
      })
      core.state.indicators = next
    })
  }

  setPaneMinimized(uid: string, on: boolean): void {
    const core = this.core
    if (!core.paneIndicator(uid)) return
    if (on) {
      core.minimized.add(uid)
      if (core.fullscreen === uid) core.fullscreen = null
    } else core.minimized.delete(uid)
    this.notify()
  }

  minimizedPanes(): { uid: string; title: string }[] {
    const core = this.core
    return core.state.indicators
      .filter((i) => core.minimized.has(i.uid))
      .map((i) => ({ uid: i.uid, title: this.indicatorTitle(i) }))
  }

  setPaneFullscreen(uid: string | null): void {
    const core = this.core
    const next = uid !== null && core.paneIndicator(uid) && !core.minimized.has(uid) ? uid : null
    if (next === core.fullscreen) return
    this.endGesture()
    core.build = null
    core.measuring = null
    core.fullscreen = next
    this.notify()
  }

  paneFullscreen(): string | null {
    return this.core.fullscreen
  }

  paneBoxes(): PaneBox[] {
    return this.core.layout.panes.map((p) => ({
      uid: p.ind.uid,
      top: p.top,
      h: p.h,
      title: this.indicatorTitle(p.ind),
    }))
  }

  symbolInfoHidden(): boolean {
    return this.core.infoHidden
  }

  setSymbolInfoHidden(on: boolean): void {
    this.core.infoHidden = on === true
    this.notify()
  }

  legendCollapsed(): boolean {
    return this.core.legendCollapsed
  }

  setLegendCollapsed(on: boolean): void {
    this.core.legendCollapsed = on === true
    this.notify()
  }

  // Settings and theme ---------------------------------------------------------------------

  chartSettings(): Readonly<ChartSettings> {
    return this.core.settings
  }

  private applySettings(next: ChartSettings, notify = true): void {
    const core = this.core
    core.settings = next
    this.qz.candleStyle = candleStyleOf(next)
    core.applyAxisVisibility(core.env.now())
    core.dirty.invalidateEvent('settings', ['market', 'interaction'])
    if (notify) this.notify()
  }

  setSettings(partial: unknown): void {
    this.applySettings(sanitizeChartSettings(this.core.settings, partial))
  }

  resetSettings(): void {
    this.applySettings(sanitizeChartSettings(DEFAULT_CHART_SETTINGS, {}))
  }

  setTheme(theme: ThemeName): void {
    if (theme !== 'dark' && theme !== 'light') return
    const core = this.core
    if (core.theme === theme) return
    core.theme = theme
    core.colors = chartColors(theme)
    core.dirty.invalidateEvent('settings', ['market', 'interaction'])
    this.notify()
  }

  setChartType(id: string): void {
    this.qz.chartType?.set(id)
    this.core.dirty.invalidate('data', 'settings')
    this.notify()
  }
}

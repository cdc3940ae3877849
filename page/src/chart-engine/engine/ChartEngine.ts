// One chart pane: data, view, indicators, panes, settings and the host interface the trading
// workspace drives. The engine holds no connection to the host process.

import { alignmentOffset, indexOfTime, normalizeBars } from './bars'
import {
  chartColors,
  DEFAULT_CHART_SETTINGS,
  sanitizeChartSettings,
  type ChartSettings,
  type ThemeName,
} from './constants'
import {
  DRAWING_SYMBOL,
  emptyImportReport,
  hasFinitePoints,
  sanitizeChartState,
  sanitizeIndicator,
  type ChartState,
  type ChartStateView,
  type ImportReport,
} from './chartState'
import { EngineCore } from './core'
import { fromStoredDrawing, newDrawingId, rebasePoint, shiftPoint, toStoredDrawing } from './drawings'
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
  EngineBar,
  EngineSnapshot,
  FlashKey,
  HideMode,
  IndicatorInstance,
  LegendRow,
  PaneBox,
  PaneStyle,
  Quote,
  StoredDrawing,
  TimeWindow,
  ViewChangeCause,
} from './types'
import { sanitizeVisibility } from './visibility'
import { createToolNamespace } from '../scripts/host'
import type { CandleStyle } from '../scripts/candles'
import type { QZNamespace } from '../scripts/types'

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

type DrawingChangeListener = (change: unknown) => void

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
  private indicatorClipboard: IndicatorClipboard | null = null
  private menuIndicator: string | null = null
  private snapshot: EngineSnapshot | null = null
  private message: FlashKey | null = null
  private flashTimer: number | null = null
  private readonly drawingOpListeners = new Set<DrawingChangeListener>()
  private readonly drawingOpQueue: unknown[] = []
  private historyGuard: ((ids: number[], direction: 'undo' | 'redo') => boolean) | null = null
  private resizeObserver: { disconnect(): void } | null = null
  private displayStop: (() => void) | null = null
  private disposed = false

  onTradeLevel: ((deal: number, level: 'sl' | 'tp', price: number) => boolean) | null = null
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
    const painter = new FramePainter(core)
    core.paintFrame = (ctx) => painter.paint(ctx)
    core.afterPaint = () => core.reportFrame()
    this.input = new InputController(this, core)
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
    core.resize(w, h)
  }

  detach(): void {
    const core = this.core
    if (!core.canvas) return
    this.input.detach()
    this.resizeObserver?.disconnect()
    this.resizeObserver = null
    this.displayStop?.()
    this.displayStop = null
    core.gesture = null
    core.hover = null
    core.finishAnimations()
    core.unbindCanvas()
    this.deliverDrawingOps()
  }

  dispose(): void {
    if (this.disposed) return
    this.detach()
    this.setKeysActive(false)
    if (this.flashTimer !== null) this.core.env.clearTimer(this.flashTimer)
    this.flashTimer = null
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

  onDrawingOp(listener: DrawingChangeListener): () => void {
    this.drawingOpListeners.add(listener)
    return () => this.drawingOpListeners.delete(listener)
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
      kvOrder: 'off',
      kvPending: 'off',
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
    this.deliverDrawingOps()
    if (failure !== null) throw failure
  }

  private deliverDrawingOps(): void {
    let failure: unknown = null
    while (this.drawingOpQueue.length > 0) {
      const item = this.drawingOpQueue.shift()
      for (const l of [...this.drawingOpListeners]) {
        if (!this.drawingOpListeners.has(l)) continue
        try {
          l(item)
        } catch (error) {
          failure ??= error
        }
      }
    }
    if (failure !== null) {
      const error = failure
      this.core.env.setTimer(() => {
        throw error
      }, 0)
    }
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
      if (core.context) this.saveSymbolDrawings()
      core.gesture = null
      core.hover = null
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
    const next = normalizeBars(candles)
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

  // Tools ----------------------------------------------------------------------------------

  setTool(id: string | null, extra: string | number | null = null): void {
    const st = this.core.state
    if (id !== null && id !== 'measure' && id !== 'zoom' && !this.core.ext.toolById?.(id)) return
    st.tool = id
    st.toolExtra = id === null ? null : extra
    if (this.core.canvas) this.core.canvas.style.cursor = id === null ? 'default' : 'crosshair'
    this.notify()
  }

  setHidden(on: boolean, mode?: HideMode): void {
    const st = this.core.state
    if (mode === 'drawings' || mode === 'indicators' || mode === 'all') st.hideMode = mode
    st.hidden = on === true
    if (st.hidden && st.hideMode !== 'indicators') st.selected = null
    this.notify()
  }

  // Undo -----------------------------------------------------------------------------------

  private storedDrawings(): StoredDrawing[] {
    const core = this.core
    if (this.pendingDrawings && core.bars.length === 0) return this.pendingDrawings
    return core.state.drawings.map((d) => toStoredDrawing(d, core.bars, core.step()))
  }

  private snapshotText(): string {
    const panes: Record<string, PaneStyle> = Object.create(null) as Record<string, PaneStyle>
    for (const [uid, style] of this.core.paneStyles) panes[uid] = style
    return JSON.stringify({ drawings: this.storedDrawings(), indicators: this.core.state.indicators, panes })
  }

  /** Runs a change and records it for undo when it changed anything. */
  private record(label: string, change: () => void, editKey: string | null = null): boolean {
    const before = this.snapshotText()
    change()
    const made = this.history.commit(label, before, this.snapshotText(), this.core.env.now(), editKey)
    this.notify()
    return made
  }

  private restoreSnapshot(text: string): void {
    const core = this.core
    const parsed = JSON.parse(text) as {
      drawings: StoredDrawing[]
      indicators: IndicatorInstance[]
      panes: Record<string, PaneStyle>
    }
    const selectedId = core.state.selected?.id ?? null
    if (core.bars.length === 0) this.pendingDrawings = parsed.drawings
    else core.state.drawings = parsed.drawings.map((d) => fromStoredDrawing(d, core.bars, core.step()))
    const restore = core.ext.indicatorRestore
    core.state.indicators = typeof restore === 'function' ? restore(parsed.indicators) : parsed.indicators
    core.paneStyles = new Map(Object.entries(parsed.panes))
    core.state.selected = core.state.drawings.find((d) => d.id === selectedId) ?? null
  }

  private touchedDrawingIds(text: string): number[] {
    const before = new Map<number, string>()
    for (const d of (JSON.parse(text) as { drawings: StoredDrawing[] }).drawings) before.set(d.id, JSON.stringify(d))
    const now = new Map<number, string>()
    for (const d of this.storedDrawings()) now.set(d.id, JSON.stringify(d))
    const ids = new Set<number>()
    for (const [id, t] of before) if (now.get(id) !== t) ids.add(id)
    for (const id of now.keys()) if (!before.has(id)) ids.add(id)
    return [...ids]
  }

  private step(direction: 'undo' | 'redo'): boolean {
    if (this.core.gesture) return false
    const from = direction === 'undo' ? this.history.undo : this.history.redo
    const to = direction === 'undo' ? this.history.redo : this.history.undo
    const entry = from[from.length - 1]
    if (!entry) return false
    if (this.historyGuard && !this.historyGuard(this.touchedDrawingIds(entry.snapshot), direction)) {
      this.flash('syncUndoBlocked')
      return false
    }
    from.pop()
    to.push({ label: entry.label, snapshot: this.snapshotText() })
    this.history.endMerge()
    this.restoreSnapshot(entry.snapshot)
    this.notify()
    return true
  }

  undo(): boolean {
    return this.step('undo')
  }

  redo(): boolean {
    return this.step('redo')
  }

  setHistoryGuard(guard: ((ids: number[], direction: 'undo' | 'redo') => boolean) | null): void {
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
    const drawings: Record<string, StoredDrawing[]> = Object.create(null) as Record<string, StoredDrawing[]>
    for (const [sym, list] of bySymbol) {
      if (!DRAWING_SYMBOL.test(sym)) continue
      const kept = list.filter(hasFinitePoints).map((d) => structuredClone(d))
      if (kept.length > 0) drawings[sym] = kept
    }
    const view: ChartStateView = {}
    const minimized = st.indicators.filter((i) => core.minimized.has(i.uid)).map((i) => i.uid)
    if (minimized.length > 0) view.minimized = minimized
    if (core.fullscreen !== null) view.fullscreen = core.fullscreen
    if (core.infoHidden) view.infoHidden = true
    if (core.legendCollapsed) view.legendCollapsed = true
    const paneStyles: Record<string, PaneStyle> = Object.create(null) as Record<string, PaneStyle>
    for (const [uid, style] of core.paneStyles) paneStyles[uid] = { ...style }
    return {
      version: 1,
      ...(Object.keys(view).length > 0 ? { view } : {}),
      ...(Object.keys(paneStyles).length > 0 ? { paneStyles } : {}),
      chartType: this.qz.chartType?.get() ?? null,
      settings: structuredClone(core.settings),
      rail: { magnet: st.magnet, magnetMode: st.magnetMode, stay: st.stay, locked: st.locked, hidden: st.hidden, hideMode: st.hideMode },
      indicators: st.indicators.map(sanitizeIndicator).filter((i) => i !== null),
      toolDefaults: {},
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
    const known = core.ext.toolById
    const unavailable = new Set<string>()
    this.drawingsBySymbol.clear()
    for (const [symbol, list] of Object.entries(doc.drawings)) {
      const kept = typeof known === 'function' ? list.filter((d) => known(d.type) !== null || (unavailable.add(d.type), false)) : list
      report.droppedDrawings += list.length - kept.length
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

    core.gesture = null
    core.hover = null
    st.selected = null
    this.indicatorClipboard = null
    this.menuIndicator = null
    const symbol = core.context?.symbol
    const mine = symbol !== undefined ? (this.drawingsBySymbol.get(symbol) ?? []) : []
    if (core.bars.length > 0) {
      st.drawings = mine.map((d) => fromStoredDrawing(d, core.bars, core.step()))
      this.pendingDrawings = null
    } else {
      st.drawings = []
      this.pendingDrawings = mine.map((d) => structuredClone(d))
    }
    this.history.clear()
    this.applySettings(doc.settings)
    return report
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
      'inputs:' + uid + ':' + keys.sort().join(','),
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
      'plot:' + uid + ':' + plotId,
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
      'style:' + uid + ':' + section + ':' + rowId + ':' + Object.keys(patch).sort().join(','),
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
    const f = this.core.ext.indicatorTitle
    if (typeof f === 'function') return f(inst)
    const def = this.definition(inst.id)
    return def ? this.shortName(def, inst) : 'Indicator'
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
      'pane:' + uid + ':' + Object.keys(patch).sort().join(','),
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
    core.gesture = null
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

  private applySettings(next: ChartSettings): void {
    const core = this.core
    core.settings = next
    this.qz.candleStyle = candleStyleOf(next)
    core.applyAxisVisibility(core.env.now())
    core.dirty.invalidateEvent('settings', ['market', 'interaction'])
    this.notify()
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

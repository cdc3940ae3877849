// The working state of one engine and the geometry every frame is built from: the view, the pane
// layout, the price range and axes, the frame loop and the listeners. The public class
// (ChartEngine) wraps it; the painter and the input controller read and move it.

import { barStep, indexOfTime, nearestBarIndex, priceDigits, timeAtIndex } from './bars'
import {
  chartColors,
  DEFAULT_CHART_SETTINGS,
  type ChartColors,
  type ChartSettings,
  type ThemeName,
} from './constants'
import { DirtyTracker } from './dirty'
import type { EngineEnv } from './env'
import { watchMedia } from './env'
import { CoordinateTimeFormatter, formatBarTime, formatPrice } from './format'
import { scriptMembers, type EngineScriptMembers, type ScriptPaneLayout } from './scriptMembers'
import { computeTimeTicks, priceTicks, priceTickStep, type TimeTick } from './ticks'
import type { FeedMark } from './feed'
import type {
  ChartContext,
  ChartDrawing,
  GhostDrawing,
  ChartPoint,
  EngineBar,
  EngineState,
  IndicatorInstance,
  IndicatorTexts,
  PaneStyle,
  Quote,
  TimeWindow,
  ViewChangeCause,
} from './types'
import {
  AXIS_ANIMATION_MS,
  autoRangeTarget,
  clamp,
  easeOutCubic,
  LEAST_AXIS_W,
  TIME_AXIS_H,
  Viewport,
  type AxisAnimation,
  type PriceRange,
} from './viewport'
import type { QZNamespace } from '../scripts/types'
import type { PendingKind, PendingMove, TradeLevel } from './tradeModel'

export const LABEL_FONT = '11px Segoe UI, sans-serif'
export const LABEL_FONT_BOLD = '600 11px Segoe UI, sans-serif'
export const PANE_ANIMATION_MS = 160
export const PRICE_MIN_H = 60
export const PANE_MIN_H = 24
export const PANE_EDGE_PX = 3

export type Zone = 'plot' | 'price' | 'time' | 'edge'

export interface LayoutPane {
  ind: IndicatorInstance
  top: number
  h: number
}

export interface PaneLayout {
  priceH: number
  panes: LayoutPane[]
}

export interface Hover {
  x: number
  y: number
  i: number
  p: number
  zone: Zone
  /** The indicator pane under the pointer, or null for the price pane. */
  pane: string | null
  /** The edge under the pointer while zone is "edge". */
  edge: string | null
}

/** A linear value scale of an indicator pane, used while a drawing is drawn in that pane. */
export interface PaneScale {
  base: number
  perPx: number
  top: number
  h: number
}

export interface ViewMark {
  from: number
  to: number
  plotW: number
  w: number
  axisW: number
}

export type ViewGesture =
  | { kind: 'priceAxis'; y0: number; mid: number; half: number }
  | { kind: 'timeAxis'; x0: number; spacing0: number }
  | { kind: 'paneEdge'; uid: string; snapshot: string }
  | {
      kind: 'pan'
      x0: number
      y0: number
      right0: number
      range0: PriceRange | null
      moved: boolean
      samples: { x: number; t: number }[]
      /** The closed-trade marker under the press, when the host listens for marker clicks. */
      marker: string | null
    }
  | { kind: 'zoomBox'; x0: number; y0: number; x1: number; y1: number }
  | TradeGesture

/** Drags of a trade line's stop or target, and of a pending order's entry with its levels. */
export type TradeGesture =
  | {
      kind: 'tradeLevel'
      deal: number
      level: TradeLevel
      /** The value the drag started from: the level, or the entry when the level was missing. */
      from: number
      x0: number
      y0: number
      moved: boolean
      price: number
    }
  | {
      kind: 'tradeEntry'
      deal: number
      pendingKind: PendingKind
      start: PendingMove
      /** The price under the press. */
      p0: number
      x0: number
      y0: number
      moved: boolean
      now: PendingMove
    }

/** A drawing being built: its last point follows the pointer while clicking. */
export interface Construction {
  type: string
  extra: string | number | null
  pts: ChartPoint[]
  /** The properties the finished drawing will start with, for painting it meanwhile. */
  props: Record<string, unknown>
  /** The indicator pane it is built in; absent for the price pane. */
  pane?: string
}

export interface Measurement {
  pts: [ChartPoint, ChartPoint]
  done: boolean
}

/** Gestures on drawings. Moves and anchor drags keep the points they started from. */
export type DrawingGesture =
  | {
      kind: 'move'
      drawing: ChartDrawing
      /** The pointer's exact point at the start, in the drawing's scale. */
      start: ChartPoint
      startPts: ChartPoint[]
      snapshot: string
      cloned: boolean
      /** The drawing a Ctrl drag cloned. */
      source?: ChartDrawing
      mark: FeedMark | null
    }
  | { kind: 'anchor'; drawing: ChartDrawing; handle: number; startPts: ChartPoint[]; snapshot: string; mark: FeedMark | null }
  | { kind: 'stroke' }

/** An order preview: armed, or placing with its stop (and a pending order's entry). */
export type OrderPreview =
  | { phase: 'armed' }
  | {
      phase: 'placing'
      sl: number
      /** The pending order's entry; absent for a market order. */
      entry?: number
      /** The unrounded price under the pointer, while the order magnet works. */
      raw: number
    }

export interface ViewAnchor {
  status: 'pending' | 'restored' | 'partial' | 'unavailable'
  time: number
  bars: number
  range: PriceRange | null
  /** The right edge's time and spacing when the anchor was last applied, to see the user move. */
  appliedRightTime: number | null
  appliedSpacing: number | null
}

interface TickCache {
  bars: readonly EngineBar[]
  step: number
  start: number
  end: number
  spacing: number
  display: number
  ticks: TimeTick[]
}

/** The size an axis animation reaches at `now`: its end once the duration is over. */
function axisStep(a: AxisAnimation, now: number): number {
  const k = (now - a.start) / AXIS_ANIMATION_MS
  return k >= 1 ? a.to : a.from + (a.to - a.from) * easeOutCubic(k)
}

export class EngineCore {
  readonly qz: QZNamespace
  readonly ext: EngineScriptMembers
  readonly env: EngineEnv
  readonly view = new Viewport()
  readonly dirty = new DirtyTracker()
  readonly times = new CoordinateTimeFormatter()
  readonly state: EngineState = {
    tool: null,
    toolExtra: null,
    magnet: false,
    magnetMode: 1,
    stay: false,
    locked: false,
    hideMode: 'drawings',
    hidden: false,
    drawings: [],
    indicators: [],
    selected: null,
    interval: '1h',
  }

  settings: ChartSettings = structuredClone(DEFAULT_CHART_SETTINGS) as ChartSettings
  theme: ThemeName = 'dark'
  colors: ChartColors = chartColors('dark')
  /** The page's names for the indicators' short titles (the catalogue's when unset). */
  indicatorShort: ((id: string, short: string) => string) | null = null
  /** The page's texts for input values and unknown indicators in titles (the catalogue's when unset). */
  indicatorTexts: IndicatorTexts | null = null
  /** The text a new drawing of a text tool starts with, from the page (the tool's title when unset). */
  newDrawingText: ((type: string, title: string) => string) | null = null

  bars: EngineBar[] = []
  context: ChartContext | null = null
  quote: Quote | null = null

  minimized = new Set<string>()
  fullscreen: string | null = null
  paneStyles = new Map<string, PaneStyle>()
  infoHidden = false
  legendCollapsed = false

  layout: PaneLayout = { priceH: 0, panes: [] }
  private layoutKey = ''
  private layoutTargetPriceH = 0
  paneAnim: { from: number; start: number } | null = null

  canvas: HTMLCanvasElement | null = null
  container: HTMLElement | null = null
  ctx: CanvasRenderingContext2D | null = null
  dpr = 1
  reducedMotion = false
  private mediaStops: (() => void)[] = []
  private resolutionStop: (() => void) | null = null

  /** Whether the last frame found the market layer stale for a reason other than the pointer. */
  marketStale = true
  frameHandle: number | null = null
  lastPaintMs = 0
  lastFrameAt = 0
  painting = false

  hover: Hover | null = null
  externalCrosshair: number | null = null
  lastCrosshairTime: number | null = null
  activeScale: PaneScale | null = null

  gesture: ViewGesture | DrawingGesture | null = null
  build: Construction | null = null
  measuring: Measurement | null = null
  /** The drawing and handle index under the pointer (-1: the drawing's body). */
  hoverDrawing: ChartDrawing | null = null
  hoverHandle = -1
  ghost: GhostDrawing | null = null
  kvOrder: OrderPreview | null = null
  kvPending: OrderPreview | null = null
  /** The price of the last context menu in the price pane, for the pending-order offer. */
  menuPrice: number | null = null
  anchor: ViewAnchor | null = null
  mark: ViewMark | null = null
  lastPaintedW = 0
  lastPaintedAxisW = 0
  displayVersion = 0

  readonly priceTickList: number[] = []
  priceStep = 1
  private tickCache: TickCache | null = null
  private readonly textWidths = new Map<string, Map<string, number>>()
  private textFont = ''

  readonly changeListeners = new Set<() => void>()
  readonly frameListeners = new Set<() => void>()
  readonly viewListeners = new Set<(w: TimeWindow, cause: ViewChangeCause) => void>()
  readonly crosshairListeners = new Set<(t: number | null) => void>()

  /** Called once per frame after painting, before listeners (the engine reports view changes). */
  afterPaint: (() => void) | null = null
  /** Paints everything of one frame on the context; installed by the engine. */
  paintFrame: ((ctx: CanvasRenderingContext2D) => void) | null = null
  /** Work of the frame before painting (the order magnet's search); installed by the engine. */
  beforePaint: ((now: number) => void) | null = null
  /** Whether the trade overlays still animate (a colour change, a held close button). */
  overlayAnimating: ((now: number) => boolean) | null = null

  constructor(qz: QZNamespace, env: EngineEnv) {
    this.qz = qz
    this.ext = scriptMembers(qz)
    this.env = env
  }

  // Data -----------------------------------------------------------------------------------

  step(): number {
    return barStep(this.context)
  }

  digits(): number {
    return priceDigits(this.context)
  }

  timeAt(i: number): number {
    return timeAtIndex(this.bars, i, this.step())
  }

  indexOf(t: number): number {
    return indexOfTime(this.bars, t, this.step())
  }

  nearestBar(t: number): number {
    return nearestBarIndex(this.bars, t, this.step())
  }

  toDisplay(t: number): number {
    return this.env.displayTime.toDisplay(t)
  }

  fmtP(p: number): string {
    return formatPrice(p, this.digits())
  }

  fmtT(i: number): string {
    const t = this.timeAt(Math.round(i))
    return formatBarTime(this.toDisplay(t), this.step())
  }

  coordinateTime(t: number): string {
    return this.times.format(this.toDisplay(t), this.step(), this.settings.dateFormat)
  }

  lastClose(): number {
    const n = this.bars.length
    return n > 0 ? this.bars[n - 1]!.c : NaN
  }

  bid(): number {
    return this.quote && Number.isFinite(this.quote.bid) ? this.quote.bid : this.lastClose()
  }

  // Geometry -------------------------------------------------------------------------------

  plotW(): number {
    return this.view.plotW()
  }

  fullH(): number {
    return this.view.fullH()
  }

  priceH(): number {
    return this.layout.priceH
  }

  animated(): boolean {
    return this.canvas !== null && this.env.requestFrame !== null && !this.reducedMotion
  }

  x(i: number): number {
    return this.view.x(i)
  }

  i(x: number): number {
    return this.view.i(x)
  }

  /** The shown price range. */
  range(): PriceRange {
    const v = this.view
    if (!v.priceAuto && v.range) return v.range
    return v.autoShown ?? autoRangeTarget(this.bars, v.visibleFirst(), v.visibleLast(this.bars.length))
  }

  yPrice(p: number): number {
    const [lo, hi] = this.range()
    const span = hi - lo || 1
    return ((hi - p) / span) * this.priceH()
  }

  pPrice(y: number): number {
    const [lo, hi] = this.range()
    const span = hi - lo || 1
    const h = this.priceH()
    return h > 0 ? hi - (y / h) * span : hi
  }

  y(p: number): number {
    const s = this.activeScale
    return s ? (p - s.base) / s.perPx : this.yPrice(p)
  }

  p(y: number): number {
    const s = this.activeScale
    return s ? s.base + y * s.perPx : this.pPrice(y)
  }

  pt(point: ChartPoint): [number, number] {
    return [this.x(point.i), this.y(point.p)]
  }

  // Pane layout ----------------------------------------------------------------------------

  /** An indicator's title with its inputs, under the page's name for it. */
  indicatorTitle(inst: IndicatorInstance): string {
    const f = this.ext.indicatorTitle
    if (typeof f !== 'function') return inst.id
    const texts = this.indicatorTexts
    const byId = this.ext.indicatorById
    const def = typeof byId === 'function' ? byId(inst.id) : undefined
    if (texts && def === null) return texts.unknown
    const title = f(inst, true, texts?.input)
    const name = this.indicatorShort
    const short = def?.short
    if (!name || !short || !title.startsWith(short)) return title
    return name(inst.id, short) + title.slice(short.length)
  }

  paneIndicator(uid: string): IndicatorInstance | null {
    const ind = this.state.indicators.find((x) => x.uid === uid)
    if (!ind) return null
    const def = this.ext.indicatorById?.(ind.id)
    return def?.pane ? ind : null
  }

  /** Lays out the price pane and the indicator panes, easing heights when the set changes. */
  computeLayout(now: number): PaneLayout {
    const fullH = this.fullH()
    if (this.fullscreen !== null && !this.paneIndicator(this.fullscreen)) this.fullscreen = null
    let target: ScriptPaneLayout
    if (this.fullscreen !== null) {
      target = { priceH: 0, panes: [{ ind: this.paneIndicator(this.fullscreen)!, top: 0, h: fullH }] }
    } else if (typeof this.ext.indicatorLayout === 'function') {
      const shown = this.state.indicators.filter((ind) => !this.minimized.has(ind.uid))
      target = this.ext.indicatorLayout(shown, fullH)
    } else {
      target = { priceH: fullH, panes: [] }
    }
    const key = target.panes.map((p) => p.ind.uid).join('\u0000') + '|' + String(this.fullscreen)
    if (key !== this.layoutKey) {
      const prev = this.layoutTargetPriceH
      if (this.layoutKey !== '' && Math.abs(target.priceH - prev) >= 1 && this.animated()) {
        this.paneAnim = { from: this.paneAnim ? this.layout.priceH : prev, start: now }
      }
      this.layoutKey = key
    }
    this.layoutTargetPriceH = target.priceH
    let layout: PaneLayout = { priceH: target.priceH, panes: target.panes.map((p) => ({ ...p })) }
    if (this.paneAnim) {
      const k = (now - this.paneAnim.start) / PANE_ANIMATION_MS
      if (k >= 1 || !this.animated()) this.paneAnim = null
      else {
        const e = easeOutCubic(k)
        const priceH = this.paneAnim.from + (target.priceH - this.paneAnim.from) * e
        const rest = fullH - target.priceH
        const f = rest > 0 ? (fullH - priceH) / rest : 1
        layout = {
          priceH,
          panes: target.panes.map((p) => ({ ind: p.ind, top: priceH + (p.top - target.priceH) * f, h: p.h * f })),
        }
      }
    }
    this.layout = layout
    return layout
  }

  /** The zone of a pointer position and the pane edge under it. */
  zoneAt(x: number, y: number): { zone: Zone; edge: string | null } {
    if (y >= this.fullH()) return { zone: 'time', edge: null }
    if (x >= this.plotW()) return { zone: this.fullscreen !== null ? 'plot' : 'price', edge: null }
    if (this.fullscreen === null) {
      for (const p of this.layout.panes) {
        if (Math.abs(y - p.top) <= PANE_EDGE_PX) return { zone: 'edge', edge: p.ind.uid }
      }
    }
    return { zone: 'plot', edge: null }
  }

  paneAtY(y: number): LayoutPane | null {
    for (const p of this.layout.panes) if (y >= p.top && y < p.top + p.h) return p
    return null
  }

  /** The value scale of a laid-out pane for drawings: only while it is visible and taller than 8 px. */
  paneScale(uid: string): PaneScale | null {
    const pane = this.layout.panes.find((p) => p.ind.uid === uid)
    if (!pane || pane.h <= 8 || typeof this.ext.indicatorPaneAt !== 'function') return null
    const at = this.ext.indicatorPaneAt(pane.top + pane.h / 2)
    if (!at || at.ind.uid !== uid) return null
    const base = at.value(0)
    const perPx = at.value(1) - base
    if (!Number.isFinite(base) || !Number.isFinite(perPx) || perPx === 0) return null
    return { base, perPx, top: pane.top, h: pane.h }
  }

  // Frame preparation ----------------------------------------------------------------------

  measure(text: string, font: string): number {
    const ctx = this.ctx
    if (!ctx) return text.length * 6
    let widths = this.textWidths.get(font)
    if (!widths) {
      widths = new Map()
      this.textWidths.set(font, widths)
    }
    let w = widths.get(text)
    if (w === undefined) {
      if (this.textFont !== font || ctx.font !== font) {
        ctx.font = font
        this.textFont = font
      }
      w = ctx.measureText(text).width
      if (widths.size > 1024) widths.clear()
      widths.set(text, w)
    }
    return w
  }

  /** Eases the automatic range towards its target; answers whether it is still moving. */
  private easeAutoRange(now: number): boolean {
    const v = this.view
    const n = this.bars.length
    const target = autoRangeTarget(this.bars, v.visibleFirst(), v.visibleLast(n))
    const shown = v.autoShown
    const dt = Math.min(32, Math.max(0, now - v.autoLast))
    v.autoLast = now
    if (!shown || !this.animated() || !v.priceAuto) {
      v.autoShown = target
      return false
    }
    const tau = v.zoom ? 30 : 60
    const k = Math.exp(-dt / tau)
    const lo = target[0] + (shown[0] - target[0]) * k
    const hi = target[1] + (shown[1] - target[1]) * k
    const span = target[1] - target[0]
    const tol = (span * 0.75) / Math.max(1, this.priceH())
    if (Math.abs(lo - target[0]) <= tol && Math.abs(hi - target[1]) <= tol) {
      v.autoShown = target
      return false
    }
    v.autoShown = [lo, hi]
    return true
  }

  /** Price ticks of the shown range. */
  computePriceTicks(): void {
    const [lo, hi] = this.range()
    this.priceStep = priceTickStep(hi - lo, this.priceH(), this.digits())
    priceTicks(lo, hi, this.priceStep, this.priceTickList)
  }

  /** Measures the price axis; it grows at once and shrinks only by 8 px or more. */
  private fitAxisWidth(): boolean {
    const v = this.view
    if (!this.settings.priceLabels || v.axisWAnim) return false
    let widest = this.measure(this.fmtP(this.lastClose()), LABEL_FONT)
    for (const p of this.priceTickList) widest = Math.max(widest, this.measure(this.fmtP(p), LABEL_FONT))
    const w = Math.max(LEAST_AXIS_W, Math.ceil(widest + 10))
    let changed = false
    if (w > v.axisW || w <= v.axisW - 8) {
      changed = w !== v.axisW
      v.axisW = w
    }
    v.openAxisW = Math.max(v.openAxisW, v.axisW)
    if (this.settings.timeLabels && !v.axisHAnim) v.controlsAxisW = v.openAxisW
    return changed
  }

  /** Layout, price range and axis width of the frame; answers whether the range still eases. */
  prepare(now: number): boolean {
    this.computeLayout(now)
    let easing = this.easeAutoRange(now)
    this.computePriceTicks()
    if (this.fitAxisWidth()) {
      // The plot width changed, so the visible bars and their automatic range may have too.
      this.view.clampRight(this.bars.length)
      easing = this.easeAutoRange(now) || easing
      this.computePriceTicks()
      if (this.hover) this.refreshHover(this.hover.x, this.hover.y)
    }
    return easing
  }

  timeTicks(): TimeTick[] {
    const v = this.view
    const bars = this.bars
    const step = this.step()
    const start = Math.floor(v.i(0))
    const end = Math.ceil(v.right)
    const c = this.tickCache
    if (
      c &&
      c.bars === bars &&
      c.step === step &&
      c.start === start &&
      c.end === end &&
      c.spacing === v.spacing &&
      c.display === this.displayVersion
    ) {
      return c.ticks
    }
    const ticks = computeTimeTicks({
      bars,
      step,
      spacing: v.spacing,
      left: v.i(0),
      right: v.right,
      toDisplay: (t) => this.toDisplay(t),
    })
    this.tickCache = { bars, step, start, end, spacing: v.spacing, display: this.displayVersion, ticks }
    return ticks
  }

  displayChanged(): void {
    this.displayVersion++
    this.tickCache = null
    this.requestDraw()
  }

  // Hover ----------------------------------------------------------------------------------

  refreshHover(x: number, y: number): void {
    const { zone, edge } = this.zoneAt(x, y)
    const pane = y < this.priceH() ? null : this.paneAtY(y)
    let p: number
    if (pane && typeof this.ext.indicatorPaneAt === 'function') {
      const at = this.ext.indicatorPaneAt(y)
      p = at ? at.value(y) : NaN
    } else p = this.pPrice(y)
    this.hover = { x, y, i: this.i(x), p, zone, pane: pane ? pane.ind.uid : null, edge }
  }

  // Animations -----------------------------------------------------------------------------

  /** Steps every view animation; answers whether any still runs. */
  stepAnimations(now: number): boolean {
    const v = this.view
    const n = this.bars.length
    let running = false
    if (v.zoom) {
      const z = v.zoom
      const dt = clamp(now - z.last, 0, 100)
      z.last = now
      const cur = Math.log(v.spacing)
      let next = z.target + (cur - z.target) * Math.exp(-dt / 40)
      let done = false
      if (Math.abs(next - z.target) <= 0.0005) {
        next = z.target
        done = true
      }
      v.setSpacing(Math.exp(next))
      v.right = z.anchorI + (v.plotW() - z.anchorX) / v.spacing
      v.clampRight(n)
      if (done) v.zoom = null
      else running = true
    }
    if (v.live) {
      const l = v.live
      const k = (now - l.start) / l.duration
      if (k >= 1) {
        v.right = l.to
        v.live = null
      } else {
        v.right = l.from + (l.to - l.from) * easeOutCubic(k)
        running = true
      }
      v.clampRight(n)
    }
    if (v.fling) {
      const f = v.fling
      const dt = clamp(now - f.last, 0, 50)
      f.last = now
      const r = Math.exp(-dt / 110)
      const before = v.right
      v.right -= (f.v * 110 * (1 - r)) / v.spacing
      f.v *= r
      const clamped = v.clampRight(n)
      if (Math.abs(f.v) < 0.02 || clamped || v.right === before) v.fling = null
      else running = true
    }
    if (v.price) {
      const pa = v.price
      const dt = clamp(now - pa.last, 0, 100)
      pa.last = now
      const cur = v.range ?? this.range()
      const k = Math.exp(-dt / 40)
      const lo = pa.target[0] + (cur[0] - pa.target[0]) * k
      const hi = pa.target[1] + (cur[1] - pa.target[1]) * k
      const span = pa.target[1] - pa.target[0]
      if (Math.abs(lo - pa.target[0]) <= span * 0.0001 && Math.abs(hi - pa.target[1]) <= span * 0.0001) {
        v.range = [pa.target[0], pa.target[1]]
        v.price = null
      } else {
        v.range = [lo, hi]
        running = true
      }
    }
    if (v.axisWAnim) {
      v.axisW = axisStep(v.axisWAnim, now)
      if (v.axisW === v.axisWAnim.to) v.axisWAnim = null
      else running = true
    }
    if (v.axisHAnim) {
      v.axisH = axisStep(v.axisHAnim, now)
      if (v.axisH === v.axisHAnim.to) v.axisHAnim = null
      else running = true
    }
    if (this.paneAnim) running = true
    if (this.overlayAnimating?.(now)) running = true
    return running
  }

  /** Animates (or sets) the axis sizes after price or time labels were switched. */
  applyAxisVisibility(now: number): void {
    const v = this.view
    const wantW = this.settings.priceLabels ? Math.max(LEAST_AXIS_W, v.openAxisW) : 0
    const wantH = this.settings.timeLabels ? TIME_AXIS_H : 0
    const animate = this.animated()
    const target = (anim: AxisAnimation | null, size: number, want: number): AxisAnimation | null | undefined => {
      if (want === (anim ? anim.to : size)) return undefined
      return animate ? { from: size, to: want, start: now } : null
    }
    const w = target(v.axisWAnim, v.axisW, wantW)
    if (w !== undefined) {
      v.axisWAnim = w
      if (!w) v.axisW = wantW
    }
    const h = target(v.axisHAnim, v.axisH, wantH)
    if (h !== undefined) {
      v.axisHAnim = h
      if (!h) v.axisH = wantH
    }
  }

  /** Ends every running view animation at once at its final state. */
  finishAnimations(): void {
    const v = this.view
    if (v.live) {
      v.right = v.live.to
      v.live = null
    }
    if (v.price) {
      v.range = [v.price.target[0], v.price.target[1]]
      v.price = null
    }
    if (v.axisWAnim) {
      v.axisW = v.axisWAnim.to
      v.axisWAnim = null
    }
    if (v.axisHAnim) {
      v.axisH = v.axisHAnim.to
      v.axisHAnim = null
    }
    v.zoom = null
    v.fling = null
    this.paneAnim = null
  }

  // Frames ---------------------------------------------------------------------------------

  requestDraw(): void {
    if (!this.dirty.hasDirty()) this.dirty.invalidateEvent('settings')
    if (this.frameHandle !== null || this.painting) return
    const raf = this.env.requestFrame
    if (!raf || !this.canvas) {
      this.paintNow()
      return
    }
    this.frameHandle = raf((time) => this.runFrame(time))
  }

  private runFrame(_time: number): void {
    this.frameHandle = null
    const now = this.env.now()
    const running = this.stepAnimations(now)
    const easing = this.paint(now)
    if (running || easing) {
      const raf = this.env.requestFrame
      if (raf && this.canvas) this.frameHandle = raf((t) => this.runFrame(t))
    }
  }

  paintNow(): void {
    const now = this.env.now()
    this.stepAnimations(now)
    this.paint(now)
  }

  cancelFrame(): void {
    if (this.frameHandle !== null) {
      this.env.cancelFrame(this.frameHandle)
      this.frameHandle = null
    }
  }

  /** Paints one frame; answers whether the price range or the pane heights still move. */
  paint(now: number): boolean {
    const ctx = this.ctx
    const v = this.view
    if (!ctx || !this.canvas || v.w <= 0 || v.h <= 0) return false
    this.painting = true
    const started = this.env.now()
    let easing = false
    try {
      this.beforePaint?.(now)
      easing = this.prepare(now)
      this.paintFrame?.(ctx)
    } finally {
      this.painting = false
    }
    this.lastPaintMs = this.env.now() - started
    this.lastFrameAt = now
    this.afterPaint?.()
    for (const l of [...this.frameListeners]) l()
    // A pane animation may have started while laying out this frame.
    return easing || this.paneAnim !== null
  }

  // Canvas and size ------------------------------------------------------------------------

  bindCanvas(canvas: HTMLCanvasElement, container: HTMLElement | null): void {
    this.canvas = canvas
    this.container = container
    this.ctx = canvas.getContext('2d')
    this.dpr = this.env.devicePixelRatio()
    const mm = this.env.matchMedia
    if (mm) {
      const reduce = mm('(prefers-reduced-motion: reduce)')
      this.reducedMotion = reduce.matches
      this.mediaStops.push(
        watchMedia(reduce, () => {
          this.reducedMotion = reduce.matches
          if (this.reducedMotion) this.finishAnimations()
          this.requestDraw()
        }),
      )
      this.watchResolution()
    }
  }

  private watchResolution(): void {
    this.resolutionStop?.()
    this.resolutionStop = null
    const mm = this.env.matchMedia
    if (!mm) return
    const q = mm(`(resolution: ${this.dpr}dppx)`)
    this.resolutionStop = watchMedia(q, () => {
      const dpr = this.env.devicePixelRatio()
      if (dpr !== this.dpr) {
        this.dpr = dpr
        this.sizeBitmap()
        this.dirty.invalidateAll('size')
        this.paintNow()
      }
      this.watchResolution()
    })
  }

  unbindCanvas(): void {
    this.cancelFrame()
    for (const stop of this.mediaStops) stop()
    this.mediaStops = []
    this.resolutionStop?.()
    this.resolutionStop = null
    this.canvas = null
    this.container = null
    this.ctx = null
  }

  sizeBitmap(): void {
    const c = this.canvas
    if (!c) return
    const v = this.view
    const bw = Math.max(1, Math.round(v.w * this.dpr))
    const bh = Math.max(1, Math.round(v.h * this.dpr))
    if (c.width !== bw) c.width = bw
    if (c.height !== bh) c.height = bh
    c.style.width = `${v.w}px`
    c.style.height = `${v.h}px`
  }

  resize(w: number, h: number, paint = true): void {
    const fw = Math.max(0, Math.floor(w))
    const fh = Math.max(0, Math.floor(h))
    const v = this.view
    const dpr = this.env.devicePixelRatio()
    if (fw === v.w && fh === v.h && dpr === this.dpr) return
    v.w = fw
    v.h = fh
    this.dpr = dpr
    this.sizeBitmap()
    v.clampRight(this.bars.length)
    this.dirty.invalidateAll('size')
    if (paint) this.paintNow()
  }

  // Listeners ------------------------------------------------------------------------------

  timeWindow(): TimeWindow | null {
    const plotW = this.plotW()
    if (this.bars.length === 0 || plotW <= 0) return null
    return { from: this.timeAt(this.i(0)), to: this.timeAt(this.view.right), plotW }
  }

  markView(): void {
    const w = this.timeWindow()
    this.mark = w ? { from: w.from, to: w.to, plotW: w.plotW, w: this.view.w, axisW: this.view.axisW } : null
  }

  viewMovedSinceMark(): boolean {
    const w = this.timeWindow()
    const m = this.mark
    if (!w) return false
    if (!m) return true
    return Math.abs(w.from - m.from) >= 1 || Math.abs(w.to - m.to) >= 1 || Math.abs(w.plotW - m.plotW) >= 0.5
  }

  /** After a frame: report a moved view and a changed crosshair time. */
  reportFrame(): void {
    const w = this.timeWindow()
    if (w && this.viewMovedSinceMark()) {
      const m = this.mark
      const resized =
        m !== null && (this.view.w !== m.w || (this.view.axisW !== m.axisW && Math.abs(w.plotW - m.plotW) >= 0.5))
      const cause: ViewChangeCause = resized ? 'resize' : 'view'
      this.markView()
      for (const l of [...this.viewListeners]) l(w, cause)
    }
    let t: number | null = null
    const h = this.hover
    const dragAxis = this.gesture?.kind === 'priceAxis' || this.gesture?.kind === 'timeAxis'
    if (h && h.zone === 'plot' && !dragAxis && this.bars.length > 0) {
      const ti = this.timeAt(Math.round(h.i))
      t = Number.isFinite(ti) ? ti : null
    }
    if (t !== this.lastCrosshairTime) {
      this.lastCrosshairTime = t
      for (const l of [...this.crosshairListeners]) l(t)
    }
  }

  /** Reports a crosshair time of null (a context switch). */
  resetCrosshairTime(): void {
    this.lastCrosshairTime = null
    for (const l of [...this.crosshairListeners]) l(null)
  }

  visibleDrawings(pane: string | null): ChartDrawing[] {
    return this.state.drawings.filter((d) => (d.pane ?? null) === pane)
  }
}

// The account's trades on the chart: position and pending-order lines with their labels, drags
// of their levels and pending entries, position backgrounds, hold progress on a close button, the
// two order previews with the order magnet, the context-menu pending offer and the closed-trade
// markers. The engine only draws and reports; the host decides what is sent.

import type { EngineCore, TradeGesture } from './core'
import { drawingAt } from './hitTest'
import { easeOutCubic } from './viewport'
import { MagnetRunner, snapStopToValidVolume, type MagnetStats, type SnapResult } from './magnet'
import { barHolding, markerAt, visibleMarkers, type MarkerShape } from './closedTrades'
import {
  buildTradeLayout,
  EMPTY_LAYOUT,
  entrySegments,
  labelText,
  touchAt,
  type LayoutInput,
  type LineItem,
  type ShownValues,
  type Touch,
  type TouchKind,
  type TradeLayout,
  type LabelBox,
} from './tradeLayout'
import {
  clampLevel,
  DEFAULT_TRADE_DISPLAY,
  levelOf,
  marketPlan,
  movePending,
  pendingKindOf,
  pendingPlan,
  positive,
  readPrepared,
  roundTo,
  sanitizeTradeDisplay,
  validVolume,
  type ClosedTradeMarker,
  type Market,
  type MarketPlan,
  type MoneyContext,
  type PendingPlan,
  type PendingKind,
  type PreparedView,
  type TradeDisplayOptions,
  type TradeLevel,
  type TradeLineRecord,
  type TradeSide,
} from './tradeModel'

export const TRANSITION_MS = 250
export const HOLD_MS = 2000
const DRAG_THRESHOLD_PX = 2

/** The host callbacks and hooks the overlays call; read at each call (the host may change them). */
export interface TradeHooks {
  onTradeLevel: ((deal: number, level: TradeLevel, price: number) => boolean) | null
  onPendingMove: ((deal: number, entry: number, sl: number, tp: number) => boolean) | null
  onKvOrder: ((plan: unknown) => void) | null
  onKvPending: ((plan: unknown) => void) | null
  onMenuPending: ((kind: string, price: number) => void) | null
  prepareKvOrderPlan: ((plan: unknown) => unknown) | null
  prepareKvPendingPlan: ((plan: unknown) => unknown) | null
  kvOrderVolume: (() => string) | null
  kvMagnetRiskToken: (() => string) | null
  onClosedTradeClick: ((id: string) => void) | null
}

export interface TradeLevelsShown {
  readonly deal: number
  readonly sl: number
  readonly tp: number
}

export interface TradeLineShown {
  readonly deal: number
  readonly price: number
  readonly label: string | null
}

export interface ContextPendingOffer {
  readonly price: number
  readonly priceText: string
  readonly kinds: readonly PendingKind[]
}

/** What the order preview shows this frame. */
export interface PreviewView {
  readonly pending: boolean
  readonly side: TradeSide
  readonly entry: number
  readonly sl: number
  readonly tp: number | null
  readonly kind: PendingKind | null
  readonly volumeText: string
  readonly riskError: string | null
}

type Held = { price?: number; sl?: number; tp?: number }

export type MarketHover = { readonly kind: 'trade'; readonly deal: number; readonly touch: TouchKind } | { readonly kind: 'closed'; readonly id: string }

export class TradeOverlays {
  lines: readonly TradeLineRecord[] = []
  info: TradeDisplayOptions = DEFAULT_TRADE_DISPLAY
  markers: readonly ClosedTradeMarker[] = []
  selected: number | null = null
  hover: MarketHover | null = null
  magnetOn = false
  /** The layout of the last painted frame; what pointer input and the host see. */
  layout: TradeLayout = EMPTY_LAYOUT
  /** The closed-trade markers of the last painted frame. */
  shapes: MarkerShape[] = []
  readonly magnet: MagnetRunner
  private readonly held = new Map<number, Held>()
  private readonly transitions = new Map<number, number>()
  private readonly holds = new Map<number, number>()
  private linesVersion = 0
  private prepared: { key: string; view: PreparedView | null } | null = null

  constructor(
    private readonly core: EngineCore,
    private readonly hooks: TradeHooks,
    private readonly notify: () => void,
  ) {
    this.magnet = new MagnetRunner((raw) => this.search(raw), () => core.env.now())
  }

  // Inputs from the host ------------------------------------------------------------------------

  setLines(list: readonly TradeLineRecord[]): void {
    const next = Array.isArray(list) ? list.filter((l) => l && Number.isFinite(l.deal) && positive(l.price)) : []
    const prev = this.lines
    if (next.length === prev.length && next.every((l, k) => l === prev[k])) return
    const now = this.core.env.now()
    const before = new Map(prev.map((l) => [l.deal, l]))
    const deals = new Set(next.map((l) => l.deal))
    for (const l of next) {
      const old = before.get(l.deal)
      if (old?.pending && !l.pending && this.core.animated()) this.transitions.set(l.deal, now)
    }
    for (const deal of [...this.transitions.keys()]) if (!deals.has(deal)) this.transitions.delete(deal)
    for (const deal of [...this.holds.keys()]) if (!deals.has(deal)) this.holds.delete(deal)
    if (this.selected !== null && !deals.has(this.selected)) this.selected = null
    if (this.hover?.kind === 'trade' && !deals.has(this.hover.deal)) this.hover = null
    this.held.clear()
    this.lines = next
    this.linesVersion++
    const g = this.core.gesture
    if (g && (g.kind === 'tradeLevel' || g.kind === 'tradeEntry')) {
      const line = next.find((l) => l.deal === g.deal)
      if (!line || line.editable !== true || (g.kind === 'tradeEntry' && !line.pending)) this.core.gesture = null
    }
    this.core.dirty.invalidateEvent('tradeLines')
    this.notify()
  }

  setInfo(value: unknown): void {
    const next = sanitizeTradeDisplay(value)
    this.info = next
    const h = this.hover
    if (h?.kind === 'trade' && !next.showLines) this.hover = null
    if (h?.kind === 'closed' && !next.showHistoryOnChart) this.hover = null
    this.core.dirty.invalidate('market', 'settings')
  }

  setHold(deal: number, startMs: number | null): void {
    if (typeof startMs === 'number' && Number.isFinite(startMs)) this.holds.set(deal, startMs)
    else this.holds.delete(deal)
    this.core.dirty.invalidate('market', 'trades')
    this.core.requestDraw()
  }

  setClosedMarkers(list: readonly ClosedTradeMarker[]): void {
    const next = Array.isArray(list) ? list : []
    if (next === this.markers || (next.length === 0 && this.markers.length === 0)) return
    this.markers = next
    const h = this.hover
    if (h?.kind === 'closed' && !next.some((m) => m.id === h.id)) this.hover = null
    this.core.dirty.invalidate('market', 'trades')
    this.core.requestDraw()
  }

  /** A new chart: both previews end, the magnet forgets its work, the markers go. */
  contextSwitch(): void {
    this.core.kvOrder = null
    this.core.kvPending = null
    this.magnet.reset(true)
    this.prepared = null
    this.markers = []
    if (this.hover?.kind === 'closed') this.hover = null
  }

  // What is shown ----------------------------------------------------------------------------

  private showing(): boolean {
    return this.info.showLines && this.lines.length > 0 && this.core.fullscreen === null
  }

  /** A line's values with a running drag and held values applied. */
  shown(line: TradeLineRecord): ShownValues {
    const h = this.held.get(line.deal)
    let price = h?.price ?? line.price
    let sl = h?.sl ?? levelOf(line.sl)
    let tp = h?.tp ?? levelOf(line.tp)
    const g = this.core.gesture
    if (g && (g.kind === 'tradeLevel' || g.kind === 'tradeEntry') && g.deal === line.deal) {
      if (g.kind === 'tradeLevel' && g.moved) {
        if (g.level === 'sl') sl = g.price
        else tp = g.price
      } else if (g.kind === 'tradeEntry' && g.moved) {
        price = g.now.entry
        sl = g.now.sl
        tp = g.now.tp
      }
    }
    return { price, sl, tp }
  }

  levelsShown(): TradeLevelsShown[] {
    if (!this.info.showLines) return []
    return this.lines.map((l) => {
      const s = this.shown(l)
      return { deal: l.deal, sl: s.sl, tp: s.tp }
    })
  }

  linesShown(): TradeLineShown[] {
    if (!this.info.showLines) return []
    const input = this.layoutInput()
    return this.lines.map((l) => {
      const s = this.shown(l)
      return { deal: l.deal, price: s.price, label: this.info.showLabels ? labelText(entrySegments(input, l, s)) : null }
    })
  }

  dragging(): boolean {
    const g = this.core.gesture
    return (g?.kind === 'tradeLevel' || g?.kind === 'tradeEntry') && g.moved
  }

  labelBoxes(): LabelBox[] {
    return this.layout.boxes.map((b) => ({ ...b }))
  }

  // Market data --------------------------------------------------------------------------------

  market(): Market {
    const core = this.core
    const bid = core.bid()
    const q = core.quote?.ask
    const ask = typeof q === 'number' && Number.isFinite(q) ? q : bid
    return { bid, ask }
  }

  money(): MoneyContext | null {
    const c = this.core.context
    if (!c) return null
    return {
      tickSize: c.tickSize ?? null,
      tickValue: c.tickValue ?? null,
      tickValueProfit: c.tickValueProfit ?? null,
      tickValueLoss: c.tickValueLoss ?? null,
      contractSize: c.contractSize ?? null,
    }
  }

  // Layout ------------------------------------------------------------------------------------

  private entryX(line: TradeLineRecord): number {
    const core = this.core
    const t = line.timeMs
    if (typeof t !== 'number' || !Number.isFinite(t) || core.bars.length === 0) return 0
    return core.x(core.indexOf(t))
  }

  private layoutInput(): LayoutInput {
    const core = this.core
    return {
      lines: this.lines,
      shown: (l) => this.shown(l),
      options: this.info,
      selected: this.selected,
      plotW: core.plotW(),
      priceH: core.priceH(),
      y: (p) => core.yPrice(p),
      entryX: (l) => this.entryX(l),
      measure: (t, f) => core.measure(t, f),
      fmtP: (p) => core.fmtP(p),
      market: this.market(),
      money: this.money(),
      backgroundBox: (item) => this.liveBox(item.line, item.shown, item.startX),
    }
  }

  private layoutKey(): string {
    const core = this.core
    const v = core.view
    const [lo, hi] = core.range()
    const m = this.market()
    const g = core.gesture
    const drag = g && (g.kind === 'tradeLevel' || g.kind === 'tradeEntry') ? JSON.stringify(g) : ''
    const last = core.bars[core.bars.length - 1]
    return [
      this.linesVersion,
      JSON.stringify([...this.held]),
      drag,
      this.selected,
      core.plotW(),
      core.priceH(),
      lo,
      hi,
      v.right,
      v.spacing,
      v.w,
      v.h,
      core.dpr,
      m.bid,
      m.ask,
      core.bars.length,
      last ? last.t : 0,
      core.context?.key ?? '',
      JSON.stringify(this.money()),
      core.digits(),
    ].join('|')
  }

  /**
   * The layout of this frame: rebuilt when its geometry or input changed, the previous one when a
   * rebuild would give the same.
   */
  refreshLayout(): TradeLayout {
    if (!this.showing() || this.core.priceH() <= 0) {
      this.layout = EMPTY_LAYOUT
      return this.layout
    }
    const key = this.layoutKey() + '|' + this.infoKey()
    if (key !== this.layout.key) this.layout = buildTradeLayout(this.layoutInput(), key)
    return this.layout
  }

  private infoKeyCache: { info: TradeDisplayOptions; key: string } | null = null
  private infoKey(): string {
    const c = this.infoKeyCache
    if (c && c.info === this.info) return c.key
    const key = JSON.stringify(this.info)
    this.infoKeyCache = { info: this.info, key }
    return key
  }

  /** The box from a position's entry to its live price, across its bars; null when it has none. */
  liveBox(line: TradeLineRecord, shown: ShownValues, startX: number): { x: number; y: number; w: number; h: number } | null {
    const core = this.core
    const n = core.bars.length
    if (n === 0 || line.pending || !this.backgroundShown(line)) return null
    const live = this.livePrice(line)
    if (!positive(live)) return null
    const x1 = core.x(n - 1) + core.view.spacing / 2
    const y0 = core.yPrice(shown.price)
    const y1 = core.yPrice(live)
    return { x: startX, y: Math.min(y0, y1), w: Math.max(0, x1 - startX), h: Math.abs(y1 - y0) }
  }

  livePrice(line: TradeLineRecord): number {
    if (positive(line.currentPrice)) return line.currentPrice
    const m = this.market()
    return line.side === 'buy' ? m.bid : m.ask
  }

  /** Whether a position's background is shown: on, for every position or the selected one, opened before the last bar ends. */
  backgroundShown(line: TradeLineRecord): boolean {
    const o = this.info
    const core = this.core
    if (line.pending || !o.showPositionBackground || !o.showLines) return false
    if (o.positionBackgroundMode === 'selected' && this.selected !== line.deal) return false
    const n = core.bars.length
    if (n === 0) return false
    const t = line.timeMs
    if (typeof t !== 'number' || !Number.isFinite(t)) return true
    return t < core.bars[n - 1]!.t + core.step()
  }

  // Transitions and holds ------------------------------------------------------------------------

  /** 0 while a line is pending-coloured, 1 once it shows as a position. */
  positionShare(line: TradeLineRecord, now: number): number {
    if (line.pending) return 0
    const start = this.transitions.get(line.deal)
    if (start === undefined) return 1
    const k = (now - start) / TRANSITION_MS
    if (k >= 1) {
      this.transitions.delete(line.deal)
      return 1
    }
    return easeOutCubic(Math.max(0, k))
  }

  holdProgress(deal: number, now: number): number | null {
    const start = this.holds.get(deal)
    if (start === undefined) return null
    return Math.max(0, Math.min(1, (now - start) / HOLD_MS))
  }

  animating(now: number): boolean {
    for (const [deal, start] of this.transitions) {
      if (now - start < TRANSITION_MS) return true
      this.transitions.delete(deal)
    }
    for (const start of this.holds.values()) if (now - start < HOLD_MS) return true
    return false
  }

  // Selection and hover --------------------------------------------------------------------------

  select(deal: number | null): void {
    if (this.selected === deal) return
    this.selected = deal
    this.core.dirty.invalidate('market', 'selection')
  }

  setHover(h: MarketHover | null): void {
    const a = this.hover
    const same =
      a === h ||
      (a !== null &&
        h !== null &&
        a.kind === h.kind &&
        (a.kind === 'trade' ? h.kind === 'trade' && a.deal === h.deal && a.touch === h.touch : h.kind === 'closed' && a.id === h.id))
    if (same) return
    this.hover = h
    this.core.dirty.invalidate('market', 'pointer')
  }

  /** The touch area of a trade line under a point, a background ignored over a drawing. */
  touchAt(x: number, y: number): Touch | null {
    const core = this.core
    if (!this.showing() || y < 0 || y >= core.priceH() || x < 0 || x >= core.plotW()) return null
    const t = touchAt(this.layout.touches, x, y)
    if (t?.kind === 'background' && drawingAt(core, x, y)) return null
    return t
  }

  /** The closed-trade marker under a point, when history is shown. */
  markerAt(x: number, y: number): ClosedTradeMarker | null {
    if (!this.info.showHistoryOnChart || this.core.fullscreen !== null) return null
    if (y < 0 || y >= this.core.priceH()) return null
    return markerAt(this.shapes, x, y)
  }

  lineOf(deal: number): TradeLineRecord | null {
    return this.lines.find((l) => l.deal === deal) ?? null
  }

  /** Whether a touch starts a drag: an editable line's level, "Set" tag, or an editable pending entry. */
  draggable(t: Touch): boolean {
    const line = this.lineOf(t.deal)
    if (!line || line.editable !== true) return false
    if (t.kind === 'entry') return line.pending === true && pendingKindOf(line) !== null
    return t.kind === 'sl' || t.kind === 'tp' || t.kind === 'setTp' || t.kind === 'setSl'
  }

  /**
   * A press on a trade line: a drag of a level or pending entry starts ("drag"), or the line is
   * selected and the chart pans ("pan"); null when no line is under the press.
   */
  press(x: number, y: number): 'drag' | 'pan' | null {
    const core = this.core
    const t = this.touchAt(x, y)
    if (!t) return null
    const line = this.lineOf(t.deal)
    if (!line) return null
    this.select(line.deal)
    core.state.selected = null
    const shown = this.shown(line)
    if (this.draggable(t)) {
      if (t.kind === 'entry') {
        const kind = pendingKindOf(line)!
        const start = { entry: shown.price, sl: shown.sl, tp: shown.tp }
        core.gesture = { kind: 'tradeEntry', deal: line.deal, pendingKind: kind, start, p0: core.pPrice(y), x0: x, y0: y, moved: false, now: start }
        return 'drag'
      }
      const level: TradeLevel = t.kind === 'sl' || t.kind === 'setSl' ? 'sl' : 'tp'
      const from = shown[level] > 0 ? shown[level] : shown.price
      core.gesture = { kind: 'tradeLevel', deal: line.deal, level, from, x0: x, y0: y, moved: false, price: from }
      return 'drag'
    }
    return 'pan'
  }

  /** Follows the pointer during a level or entry drag, once it travelled more than 2 px. */
  drag(g: TradeGesture, x: number, y: number): void {
    const core = this.core
    const line = this.lineOf(g.deal)
    if (!line) return
    if (!g.moved && Math.hypot(x - g.x0, y - g.y0) > DRAG_THRESHOLD_PX) g.moved = true
    if (!g.moved) return
    const d = core.digits()
    const p = core.pPrice(y)
    if (g.kind === 'tradeLevel') {
      g.price = clampLevel(line.side, g.level, this.shown(line).price, p, d)
    } else {
      const m = this.market()
      g.now = movePending(g.pendingKind, g.start, p - g.p0, m.bid, m.ask, d)
    }
    core.dirty.invalidate('market', 'drag')
  }

  /** Ends a drag: a moved drag that changed the value is held and handed to the host. */
  release(g: TradeGesture, cancelled: boolean): void {
    const line = this.lineOf(g.deal)
    if (cancelled || !g.moved || !line || line.editable !== true) return
    const before = this.held.get(g.deal)
    const h: Held = { ...before }
    let ok: boolean
    if (g.kind === 'tradeLevel') {
      // The value before the drag: the level, or 0 when it was missing.
      const was = this.shown(line)[g.level]
      if (g.price === was) return
      h[g.level] = g.price
      this.held.set(g.deal, h)
      ok = this.hooks.onTradeLevel?.(g.deal, g.level, g.price) === true
    } else {
      if (!line.pending || g.now.entry === g.start.entry) return
      h.price = g.now.entry
      h.sl = g.now.sl
      h.tp = g.now.tp
      this.held.set(g.deal, h)
      ok = this.hooks.onPendingMove?.(g.deal, g.now.entry, g.now.sl, g.now.tp) === true
    }
    // A refused change snaps back to what was shown before the drag.
    if (!ok) {
      if (before) this.held.set(g.deal, before)
      else this.held.delete(g.deal)
    }
    this.core.dirty.invalidate('market', 'trades')
  }

  // Order previews -----------------------------------------------------------------------------

  /** Arms or leaves one preview; arming ends the other one, the armed tool and the trade selection. */
  arm(which: 'order' | 'pending', on: boolean): void {
    const core = this.core
    if (on) {
      core.kvOrder = which === 'order' ? { phase: 'armed' } : null
      core.kvPending = which === 'pending' ? { phase: 'armed' } : null
      core.state.tool = null
      core.state.toolExtra = null
      core.build = null
      core.measuring = null
      this.select(null)
      this.setHover(null)
      this.magnet.reset(true)
      this.prepared = null
      if (core.canvas) core.canvas.style.cursor = 'crosshair'
    } else {
      if (which === 'order') core.kvOrder = null
      else core.kvPending = null
      this.magnet.reset()
      if (core.canvas) core.canvas.style.cursor = 'default'
    }
    core.dirty.invalidate('market', 'trades')
    this.notify()
  }

  /** Leaves both previews (Escape, the context menu, arming a tool). */
  endPreviews(): void {
    this.core.kvOrder = null
    this.core.kvPending = null
    this.magnet.reset()
  }

  setMagnet(on: boolean): void {
    const next = on === true
    if (next === this.magnetOn) return
    this.magnetOn = next
    if (!next) {
      const core = this.core
      const d = core.digits()
      for (const p of [core.kvOrder, core.kvPending]) {
        if (p?.phase === 'placing') p.sl = roundTo(p.raw, d)
      }
      this.magnet.reset()
      core.dirty.invalidate('market', 'trades')
      core.requestDraw()
    }
  }

  /** The magnet's token: which session, chart, market and risk inputs a search belongs to. */
  private token(pending: boolean, entry: number | null): string | null {
    const core = this.core
    const hook = pending ? this.hooks.prepareKvPendingPlan : this.hooks.prepareKvOrderPlan
    const ctx = core.context
    const m = this.market()
    if (!this.magnetOn || typeof hook !== 'function' || !ctx || !positive(m.bid) || !positive(m.ask)) return null
    if (pending && !positive(entry)) return null
    const risk = typeof this.hooks.kvMagnetRiskToken === 'function' ? this.hooks.kvMagnetRiskToken() : ''
    return [
      pending ? 'pending@' + String(entry) : 'order',
      ctx.key,
      ctx.symbol,
      ctx.interval,
      m.bid,
      m.ask,
      positive(ctx.tickSize) ? ctx.tickSize : '-',
      core.digits(),
      risk,
    ].join('|')
  }

  private placingToken(): string | null {
    const core = this.core
    const o = core.kvOrder
    if (o?.phase === 'placing') return this.token(false, null)
    const p = core.kvPending
    if (p?.phase === 'placing') return this.token(true, p.entry ?? null)
    return null
  }

  /** The magnet's search for the placing preview at a raw price. */
  private search(raw: number): SnapResult {
    const core = this.core
    const ctx = core.context
    const pending = core.kvPending?.phase === 'placing' ? core.kvPending : null
    const entry = pending ? (pending.entry ?? null) : null
    const m = this.market()
    const d = core.digits()
    const [lo, hi] = core.range()
    const h = core.priceH()
    return snapStopToValidVolume({
      pointer: raw,
      pricePerPx: h > 0 ? (hi - lo) / h : NaN,
      bid: m.bid,
      ask: m.ask,
      tickSize: ctx?.tickSize ?? NaN,
      digits: d,
      entry,
      volumeAt: (stop) => {
        const plan = entry !== null ? pendingPlan(entry, stop, m, d) : marketPlan(stop, m, d)
        if (!plan) return null
        const view = this.prepare(plan, entry !== null)
        return validVolume(view) ? view.volumeText : null
      },
    })
  }

  /** A plan through the host's prepare hook (or as it is without one). */
  prepare(plan: MarketPlan, pending: boolean): PreparedView {
    const hook = pending ? this.hooks.prepareKvPendingPlan : this.hooks.prepareKvOrderPlan
    let out: unknown = plan
    if (typeof hook === 'function') {
      try {
        out = hook(plan)
      } catch {
        out = { ...plan, riskError: 'prepare_failed' }
      }
    }
    return readPrepared(plan, out)
  }

  /** The stop for a raw price: the magnet's result when it works for this preview, else the rounded price. */
  private stopFor(raw: number, token: string | null, settle: boolean): number {
    const d = this.core.digits()
    const rounded = roundTo(raw, d)
    if (token === null) return rounded
    const outcome = settle ? this.magnet.settle(raw, token) : this.magnet.current(token)
    if (outcome && outcome.raw === raw && outcome.result.status === 'snapped') return outcome.result.price
    return rounded
  }

  /** A press in the price pane while a preview is armed or placing; answers whether it took it. */
  pressPreview(y: number): boolean {
    const core = this.core
    const o = core.kvOrder
    const p = core.kvPending
    if ((!o && !p) || y < 0 || y >= core.priceH()) return false
    const raw = core.pPrice(y)
    const d = core.digits()
    const m = this.market()
    if (o) {
      if (o.phase === 'armed') {
        core.kvOrder = { phase: 'placing', sl: this.stopFor(raw, this.token(false, null), true), raw }
      } else {
        o.raw = raw
        o.sl = this.stopFor(raw, this.placingToken(), true)
        const plan = marketPlan(o.sl, m, d)
        const view = plan ? this.prepare(plan, false) : null
        if (plan && view && view.riskError === null) {
          core.kvOrder = null
          this.magnet.reset()
          this.hooks.onKvOrder?.(view.plan)
        }
      }
    } else if (p) {
      if (p.phase === 'armed') {
        const entry = roundTo(raw, d)
        core.kvPending = { phase: 'placing', entry, sl: entry, raw }
      } else {
        p.raw = raw
        p.sl = this.stopFor(raw, this.placingToken(), true)
        const plan = pendingPlan(p.entry ?? NaN, p.sl, m, d)
        const view = plan ? this.prepare(plan, true) : null
        if (plan && view && view.riskError === null) {
          core.kvPending = null
          this.magnet.reset()
          this.hooks.onKvPending?.(view.plan)
        }
      }
    }
    core.dirty.invalidate('market', 'trades')
    this.notify()
    return true
  }

  /** The stop of a placing preview follows the pointer (through the magnet when it works). */
  movePreview(y: number): void {
    const core = this.core
    const preview = core.kvOrder?.phase === 'placing' ? core.kvOrder : core.kvPending?.phase === 'placing' ? core.kvPending : null
    if (!preview || preview.phase !== 'placing') return
    const raw = core.pPrice(y)
    preview.raw = raw
    const token = this.placingToken()
    if (token === null) preview.sl = roundTo(raw, core.digits())
    else if (core.env.requestFrame === null) {
      this.magnet.request(raw, token)
      this.applyMagnet()
    } else this.magnet.request(raw, token)
    core.dirty.invalidate('market', 'preview')
  }

  /** Runs the magnet's waiting search (once a frame) and moves the stop to its result. */
  applyMagnet(): void {
    if (!this.magnet.hasWork()) return
    const core = this.core
    const outcome = this.magnet.run(this.placingToken())
    if (!outcome) return
    const preview = core.kvOrder?.phase === 'placing' ? core.kvOrder : core.kvPending?.phase === 'placing' ? core.kvPending : null
    if (!preview || preview.phase !== 'placing' || preview.raw !== outcome.raw) return
    preview.sl = outcome.result.status === 'snapped' ? outcome.result.price : roundTo(outcome.raw, core.digits())
    core.dirty.invalidate('market', 'preview')
  }

  magnetStats(): MagnetStats {
    return { ...this.magnet.stats }
  }

  /** What the placing preview shows, its plan through the host's hook (kept while its inputs hold). */
  previewView(): PreviewView | null {
    const core = this.core
    const o = core.kvOrder
    const p = core.kvPending
    const placing = o?.phase === 'placing' ? o : p?.phase === 'placing' ? p : null
    if (!placing || placing.phase !== 'placing') return null
    const pending = placing === p
    const m = this.market()
    const d = core.digits()
    const sl = placing.sl
    const entry0 = pending ? (placing.entry ?? NaN) : NaN
    const plan = pending ? pendingPlan(entry0, sl, m, d) : marketPlan(sl, m, d)
    const risk = typeof this.hooks.kvMagnetRiskToken === 'function' ? this.hooks.kvMagnetRiskToken() : ''
    const key = JSON.stringify(plan) + '|' + risk + '|' + String(pending)
    let view: PreparedView | null
    if (this.prepared && this.prepared.key === key) view = this.prepared.view
    else {
      view = plan ? this.prepare(plan, pending) : null
      this.prepared = { key, view }
    }
    const side: TradeSide = plan ? plan.side : pending ? (sl > entry0 ? 'sell' : 'buy') : sl > m.bid ? 'sell' : 'buy'
    const entry = plan ? plan.entry : pending ? entry0 : side === 'buy' ? m.ask : m.bid
    const riskError = view?.riskError ?? null
    const volume = typeof this.hooks.kvOrderVolume === 'function' ? this.hooks.kvOrderVolume() : ''
    const volumeText = riskError !== null ? '-' : (view?.volumeText ?? (typeof volume === 'string' ? volume : ''))
    return {
      pending,
      side,
      entry,
      sl,
      tp: plan ? (view ? view.tp : plan.tp) : null,
      kind: plan && 'kind' in plan ? (plan as PendingPlan).kind : null,
      volumeText,
      riskError,
    }
  }

  // Context-menu pending offer --------------------------------------------------------------------

  contextPending(): ContextPendingOffer | null {
    const core = this.core
    const price = core.menuPrice
    if (typeof this.hooks.onMenuPending !== 'function' || !positive(price)) return null
    const m = this.market()
    if (!positive(m.bid) || !positive(m.ask)) return null
    const priceText = core.fmtP(price)
    if (price > m.ask && price > m.bid) return { price, priceText, kinds: ['buy_stop', 'sell_limit'] }
    if (price < m.ask && price < m.bid) return { price, priceText, kinds: ['sell_stop', 'buy_limit'] }
    return null
  }

  placeContextPending(kind: string): boolean {
    const offer = this.contextPending()
    const hook = this.hooks.onMenuPending
    if (!offer || typeof hook !== 'function' || !offer.kinds.includes(kind as PendingKind)) return false
    this.core.menuPrice = null
    hook(kind, offer.price)
    return true
  }

  // Closed trades ---------------------------------------------------------------------------------

  /** The markers that reach into the view, for this frame. */
  refreshShapes(): MarkerShape[] {
    const core = this.core
    if (!this.info.showHistoryOnChart || core.fullscreen !== null || this.markers.length === 0 || core.bars.length === 0) {
      this.shapes = []
      return this.shapes
    }
    this.shapes = visibleMarkers(this.markers, {
      bars: core.bars,
      stepMs: core.step(),
      monthly: core.state.interval === '1M',
      plotW: core.plotW(),
      timeAt: (i) => core.timeAt(i),
      i: (x) => core.i(x),
      x: (i) => core.x(i),
      y: (p) => core.yPrice(p),
    })
    return this.shapes
  }

  /** Whether the bars hold a time (for tests of the marker mapping). */
  holdsTime(t: number): boolean {
    const core = this.core
    return barHolding(core.bars, t, core.step(), core.state.interval === '1M') >= 0
  }

  /** The items of the last layout. */
  items(): readonly LineItem[] {
    return this.layout.items
  }
}

// Pointer, wheel and key input: the view gestures (wheel zoom and scroll, axis and plot drags
// with fling, pane-edge drags, the zoom box) and the drawing gestures (building point by point,
// selecting, moving, anchor drags, Ctrl clones, free-hand strokes, the measurement), with the
// magnet, Shift angle snapping, double clicks, the context menu, cursors and the key table.

import { autoRangeTarget, clamp, MAX_SPACING, MIN_SPACING } from './viewport'
import { EngineCore, PANE_MIN_H, PRICE_MIN_H, type DrawingGesture } from './core'
import type { ChartEngine } from './ChartEngine'
import { TOOL_HOTKEYS } from './constants'
import type { DrawingEditor } from './editor'
import type { FeedMark } from './feed'
import { drawingAt, inPaneScale, paneUnder } from './hitTest'
import { indicatorAt } from './indicatorHit'
import type { ChartDrawing, ChartPoint } from './types'
import type { TradeOverlays } from './trades'

const WHEEL_LIMIT = 150
const WHEEL_RATE = 0.0011
const ZOOM_STEP_LIMIT = Math.log(1.25)
const LINE_PX = 16
const PAN_SAMPLE_MS = 180
const FLING_RECENT_MS = 40
const FLING_WINDOW_MS = 90
const KEY_ZOOM = 1.12
/** The weak magnet's reach in pixels. */
export const MAGNET_PX = 30

/** Tools whose second point (or dragged end) snaps to multiples of 45° with Shift. */
export const ANGLE_SNAP_TOOLS: ReadonlySet<string> = new Set(
  ['TrendLine', 'Ray', 'InfoLine', 'Extended', 'TrendAngle', 'ParallelChannel', 'FlatBottom', 'DisjointAngle'].map((n) => 'LineTool' + n),
)

const R = Math.SQRT1_2
/** Unit directions of the eight snap angles, y upwards. */
const SNAP_DIRS: readonly (readonly [number, number])[] = [
  [1, 0],
  [R, R],
  [0, 1],
  [-R, R],
  [-1, 0],
  [-R, -R],
  [0, -1],
  [R, -R],
]

export interface Modifiers {
  shift: boolean
  ctrl: boolean
  alt: boolean
}

/** What the input needs of the engine besides its public members. */
export interface InputHost {
  readonly editor: DrawingEditor
  readonly trades: TradeOverlays
  /** The undo snapshot and drawing-change mark taken when a drawing gesture starts. */
  snapshot(): string
  mark(): FeedMark | null
  /** Ends a move or anchor drag: records and reports it, or puts the points back when cancelled. */
  endGesture(g: DrawingGesture, cancelled: boolean): void
}

function editableTarget(el: Element | null): boolean {
  if (!el) return false
  const tag = el.tagName
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true
  if ((el as HTMLElement).isContentEditable) return true
  return typeof el.closest === 'function' && el.closest('[role="dialog"]') !== null
}

export class InputController {
  private readonly engine: ChartEngine
  private readonly core: EngineCore
  private readonly host: InputHost
  private canvas: HTMLCanvasElement | null = null
  private keysOn = false
  private shift = false
  /** The last pointer position over the canvas and its modifiers, to re-apply when Shift changes. */
  private last: { x: number; y: number; m: Modifiers } | null = null
  private pointerId: number | null = null
  private readonly stops: (() => void)[] = []
  private keyStops: (() => void)[] = []

  constructor(engine: ChartEngine, core: EngineCore, host: InputHost) {
    this.engine = engine
    this.core = core
    this.host = host
  }

  private get editor(): DrawingEditor {
    return this.host.editor
  }

  attach(canvas: HTMLCanvasElement): void {
    this.detach()
    this.canvas = canvas
    canvas.style.touchAction = 'none'
    const on = <K extends keyof HTMLElementEventMap>(
      type: K,
      fn: (e: HTMLElementEventMap[K]) => void,
      opts?: AddEventListenerOptions,
    ) => {
      canvas.addEventListener(type, fn as EventListener, opts)
      this.stops.push(() => canvas.removeEventListener(type, fn as EventListener, opts))
    }
    on('pointerdown', (e) => this.pointerDown(e))
    on('pointermove', (e) => this.pointerMove(e))
    on('pointerup', (e) => this.pointerUp(e, false))
    on('pointercancel', (e) => this.pointerUp(e, true))
    on('pointerleave', () => this.pointerLeave())
    on('dblclick', (e) => this.doubleClick(e))
    on('contextmenu', (e) => this.contextMenu(e))
    on('wheel', (e) => this.wheel(e), { passive: false })
  }

  detach(): void {
    for (const stop of this.stops.splice(0)) stop()
    this.canvas = null
    this.pointerId = null
  }

  setKeysActive(on: boolean): void {
    if (on === this.keysOn) return
    this.keysOn = on
    for (const stop of this.keyStops.splice(0)) stop()
    const target = this.core.env.keyTarget
    if (!on || !target) return
    const down = (e: Event) => this.keyDown(e as KeyboardEvent)
    const up = (e: Event) => {
      if ((e as KeyboardEvent).key === 'Shift') this.setShift(false)
    }
    const blur = () => this.setShift(false)
    target.addEventListener('keydown', down)
    target.addEventListener('keyup', up)
    target.addEventListener('blur', blur)
    this.keyStops = [
      () => target.removeEventListener('keydown', down),
      () => target.removeEventListener('keyup', up),
      () => target.removeEventListener('blur', blur),
    ]
  }

  private setShift(on: boolean): void {
    if (on === this.shift) return
    this.shift = on
    // Hover, building and anchor drags follow the new Shift state at once.
    const last = this.last
    const g = this.core.gesture
    if (last && (this.core.hover || this.core.build || g?.kind === 'anchor')) this.applyPointer(last.x, last.y, { ...last.m, shift: on })
  }

  private local(e: MouseEvent): { x: number; y: number } {
    const c = this.canvas
    if (!c) return { x: e.offsetX, y: e.offsetY }
    const r = c.getBoundingClientRect()
    return { x: e.clientX - r.left, y: e.clientY - r.top }
  }

  private mods(e: MouseEvent | KeyboardEvent): Modifiers {
    return { shift: e.shiftKey, ctrl: e.ctrlKey || e.metaKey, alt: e.altKey }
  }

  /** Takes the pointer's modifiers; a Shift seen on the pointer counts like a Shift key. */
  private pointerMods(e: MouseEvent): Modifiers {
    const m = this.mods(e)
    this.shift = m.shift
    return m
  }

  // Points from the pointer ------------------------------------------------------------------

  /** Whether Ctrl snaps to the bar's prices now: a tool armed, a drawing built or an anchor dragged. */
  private ctrlSnaps(m: Modifiers): boolean {
    const core = this.core
    return m.ctrl && (core.state.tool !== null || core.build !== null || core.gesture?.kind === 'anchor')
  }

  /** The price of the bar under the pointer that the magnet takes, or null. */
  private magnetPrice(i: number, y: number, strong: boolean): number | null {
    const bar = this.core.bars[i]
    if (!bar) return null
    let best: number | null = null
    let bestD = Infinity
    for (const v of [bar.o, bar.h, bar.l, bar.c]) {
      const d = Math.abs(this.core.yPrice(v) - y)
      if (d < bestD) {
        bestD = d
        best = v
      }
    }
    return strong || bestD < MAGNET_PX ? best : null
  }

  /** The point at 45° steps from the anchor that the pointer projects onto (in the current scale). */
  private angleSnap(a: ChartPoint, x: number, y: number): ChartPoint {
    const core = this.core
    const ax = core.x(a.i)
    const ay = core.y(a.p)
    const dx = x - ax
    const up = ay - y
    const k = (((Math.round(Math.atan2(up, dx) / (Math.PI / 4)) % 8) + 8) % 8) as number
    const [ux, uy] = SNAP_DIRS[k]!
    const len = dx * ux + up * uy
    if (k === 2 || k === 6) return { i: a.i, p: core.p(ay - len * uy) }
    const i = Math.round(core.i(ax + len * ux))
    if (k === 0 || k === 4) return { i, p: a.p }
    const off = core.x(i) - ax
    return { i, p: core.p(ay - (k === 1 || k === 5 ? off : -off)) }
  }

  /**
   * The chart point under the pointer in a pane's scale: the bar index rounded to a whole bar and
   * the price at y, taken by the magnet or snapped from `snapFrom` with Shift; `exact` keeps the
   * exact index and never snaps. Null when the pane has no scale.
   */
  private pointAt(pane: string | null, x: number, y: number, m: Modifiers, exact = false, snapFrom?: ChartPoint): ChartPoint | null {
    const core = this.core
    return (
      inPaneScale(core, pane, () => {
        const ix = core.i(x)
        if (exact) return { i: ix, p: core.p(y) }
        if (snapFrom && m.shift) return this.angleSnap(snapFrom, x, y)
        const i = Math.round(ix)
        let p = core.p(y)
        const ctrl = this.ctrlSnaps(m)
        if (pane === null && (core.state.magnet || ctrl)) {
          const snapped = this.magnetPrice(i, y, ctrl || core.state.magnetMode === 2)
          if (snapped !== null) p = snapped
        }
        return { i, p }
      }) ?? null
    )
  }

  /** The anchor the second point of a construction snaps from, for the angle-snap tools. */
  private buildAnchor(): ChartPoint | undefined {
    const b = this.core.build
    return b && b.pts.length === 2 && ANGLE_SNAP_TOOLS.has(b.type) ? b.pts[0] : undefined
  }

  // Pointer --------------------------------------------------------------------------------

  private pointerDown(e: PointerEvent): void {
    if (e.button !== 0) return
    const core = this.core
    const v = core.view
    const c = this.canvas
    if (c) {
      try {
        c.focus({ preventScroll: true })
        c.setPointerCapture(e.pointerId)
      } catch {
        // A synthetic or already released pointer cannot be captured.
      }
    }
    this.pointerId = e.pointerId
    const { x, y } = this.local(e)
    const m = this.pointerMods(e)
    this.last = { x, y, m }
    if (core.bars.length === 0) return
    v.stopAnimations()
    this.host.trades.setHover(null)
    if (core.measuring?.done) {
      core.measuring = null
      this.engine.requestDraw()
      return
    }
    const { zone, edge } = core.zoneAt(x, y)
    if (zone === 'price') {
      const [lo, hi] = core.range()
      v.range = [lo, hi]
      v.priceAuto = false
      core.gesture = { kind: 'priceAxis', y0: y, mid: (lo + hi) / 2, half: (hi - lo) / 2 }
    } else if (zone === 'time') {
      core.gesture = { kind: 'timeAxis', x0: x, spacing0: v.spacing }
    } else if (zone === 'edge' && edge !== null) {
      const fullH = core.fullH()
      for (const p of core.layout.panes) p.ind.paneRatio = fullH > 0 ? p.h / fullH : p.ind.paneRatio
      core.gesture = { kind: 'paneEdge', uid: edge, snapshot: this.engine.undoSnapshot() }
    } else if (!((core.kvOrder || core.kvPending) && this.host.trades.pressPreview(y))) {
      this.plotDown(x, y, m)
    }
    this.engine.requestDraw()
  }

  private startPan(x: number, y: number): void {
    const core = this.core
    const v = core.view
    const inPrice = y < core.priceH()
    core.gesture = {
      kind: 'pan',
      x0: x,
      y0: y,
      right0: v.right,
      range0: !v.priceAuto && v.range && inPrice && core.fullscreen === null ? [v.range[0], v.range[1]] : null,
      moved: false,
      samples: [{ x, t: core.env.now() }],
      marker: this.engine.onClosedTradeClick && core.state.tool === null ? (this.host.trades.markerAt(x, y)?.id ?? null) : null,
    }
  }

  /** A press on the plot: measure, zoom box, a drawing tool's click, or a selection. */
  private plotDown(x: number, y: number, m: Modifiers): void {
    const core = this.core
    const st = core.state
    const tool = (core.measuring !== null && !core.measuring.done) || (m.shift && st.tool === null) ? 'measure' : st.tool
    const pane = paneUnder(core, y)
    const scaled = pane === null ? core.priceH() > 0 : pane !== undefined && core.paneScale(pane) !== null
    if (pane === undefined || !scaled || ((tool === 'measure' || tool === 'zoom') && pane !== null)) {
      this.startPan(x, y)
      return
    }
    if (core.build && (core.build.pane ?? null) !== pane) return
    if (tool === 'measure') this.measureClick(x, y, m)
    else if (tool === 'zoom') core.gesture = { kind: 'zoomBox', x0: x, y0: y, x1: x, y1: y }
    else if (tool !== null) this.toolClick(tool, pane, x, y, m)
    else {
      // A trade line or its label takes the click before the drawings.
      const press = pane === null ? this.host.trades.press(x, y) : null
      if (press === 'pan') this.startPan(x, y)
      if (press !== null) {
        this.engine.notify()
        return
      }
      this.selectAt(x, y, m)
    }
  }

  private measureClick(x: number, y: number, m: Modifiers): void {
    const core = this.core
    const pt = this.pointAt(null, x, y, m)
    if (!pt) return
    const run = core.measuring
    if (!run) {
      core.measuring = { pts: [pt, { ...pt }], done: false }
    } else {
      run.pts[1] = pt
      run.done = true
      // The finished measurement stays until the next press; only the tool is put down.
      if (core.state.tool === 'measure' && !core.state.stay) {
        core.state.tool = null
        if (this.canvas) this.canvas.style.cursor = 'default'
      }
    }
    this.engine.notify()
  }

  private toolClick(tool: string, pane: string | null, x: number, y: number, m: Modifiers): void {
    const core = this.core
    const st = core.state
    const editor = this.editor
    if (st.locked) {
      this.engine.flash('locked')
      return
    }
    const where = pane === null ? {} : { pane }
    if (editor.isFreehand(tool)) {
      const pt = this.pointAt(pane, x, y, m, true)
      if (!pt) return
      core.build = { type: tool, extra: st.toolExtra, pts: [pt], props: editor.newDrawingProps(tool), ...where }
      core.gesture = { kind: 'stroke' }
      this.engine.requestDraw()
      return
    }
    const pt = this.pointAt(pane, x, y, m, false, this.buildAnchor())
    if (!pt) return
    let b = core.build
    if (!b) {
      b = { type: tool, extra: st.toolExtra, pts: [pt], props: editor.newDrawingProps(tool), ...where }
      core.build = b
    } else {
      b.pts[b.pts.length - 1] = pt
    }
    const n = editor.anchors(tool)
    if (n > 0 && b.pts.length >= n) editor.finishBuild()
    else b.pts.push({ ...pt })
    this.engine.notify()
  }

  /** No tool: the handle or drawing under the pointer is selected and, when editable, dragged. */
  private selectAt(x: number, y: number, m: Modifiers): void {
    const core = this.core
    const st = core.state
    const hit = drawingAt(core, x, y)
    this.host.trades.select(null)
    if (!hit) {
      if (st.selected) {
        st.selected = null
        this.engine.notify()
      }
      this.startPan(x, y)
      return
    }
    const d = hit.drawing
    st.selected = d
    if (!this.editor.editable(d)) {
      if (hit.handle >= 0) this.engine.flash(st.locked ? 'locked' : 'drawingLocked')
      this.engine.notify()
      return
    }
    const pane = d.pane ?? null
    const snapshot = this.host.snapshot()
    const mark = this.host.mark()
    const copy = (pts: readonly ChartPoint[]) => pts.map((q) => ({ ...q }))
    if (hit.handle >= 0) {
      core.gesture = { kind: 'anchor', drawing: d, handle: hit.handle, startPts: copy(d.pts), snapshot, mark }
    } else {
      const start = this.pointAt(pane, x, y, m, true)
      if (!start) return
      let moved = d
      let source: ChartDrawing | undefined
      if (m.ctrl) {
        moved = this.editor.dragClone(d)
        source = d
        st.drawings.push(moved)
        st.selected = moved
      }
      core.gesture = { kind: 'move', drawing: moved, start, startPts: copy(moved.pts), snapshot, cloned: m.ctrl, mark, ...(source ? { source } : {}) }
    }
    this.engine.notify()
  }

  private pointerMove(e: PointerEvent): void {
    const { x, y } = this.local(e)
    const m = this.pointerMods(e)
    this.last = { x, y, m }
    this.applyPointer(x, y, m)
  }

  /** Everything a pointer position does: drags, the construction, the measurement and the hover. */
  private applyPointer(x: number, y: number, m: Modifiers): void {
    const core = this.core
    const v = core.view
    const g = core.gesture
    const n = core.bars.length
    if (g) {
      switch (g.kind) {
        case 'priceAxis': {
          const half = g.half * Math.exp((y - g.y0) / 160)
          v.range = [g.mid - half, g.mid + half]
          break
        }
        case 'timeAxis':
          v.setSpacing(g.spacing0 * Math.exp((x - g.x0) / 200))
          v.clampRight(n)
          break
        case 'paneEdge':
          this.dragPaneEdge(g.uid, y)
          break
        case 'pan': {
          v.right = g.right0 + (g.x0 - x) / v.spacing
          v.clampRight(n)
          if (g.range0) {
            const span = g.range0[1] - g.range0[0]
            const shift = ((y - g.y0) / Math.max(1, core.priceH())) * span
            v.range = [g.range0[0] + shift, g.range0[1] + shift]
          }
          if (x !== g.x0 || y !== g.y0) g.moved = true
          const now = core.env.now()
          g.samples.push({ x, t: now })
          while (g.samples.length > 2 && now - g.samples[0]!.t > PAN_SAMPLE_MS) g.samples.shift()
          break
        }
        case 'zoomBox':
          g.x1 = x
          g.y1 = y
          break
        case 'move':
          this.dragMove(g, x, y, m)
          break
        case 'anchor':
          this.dragAnchor(g, x, y, m)
          break
        case 'stroke': {
          const b = core.build
          const pt = b ? this.pointAt(b.pane ?? null, x, y, m, true) : null
          if (b && pt) b.pts.push(pt)
          break
        }
        case 'tradeLevel':
        case 'tradeEntry':
          this.host.trades.drag(g, x, y)
          break
      }
    } else if (core.kvOrder?.phase === 'placing' || core.kvPending?.phase === 'placing') {
      this.host.trades.movePreview(y)
    } else if (core.build) {
      const b = core.build
      const pt = this.pointAt(b.pane ?? null, x, y, m, false, this.buildAnchor())
      if (pt) b.pts[b.pts.length - 1] = pt
    }
    if (core.measuring && !core.measuring.done) {
      const pt = this.pointAt(null, x, y, m)
      if (pt) core.measuring.pts[1] = pt
    }
    core.refreshHover(x, y)
    if (!g && !core.build && !(core.measuring && !core.measuring.done) && core.state.tool === null) this.hoverAt(x, y)
    else if (!g) this.setHoverDrawing(null, -1)
    core.dirty.invalidateEvent('pointerMove')
    this.engine.requestDraw()
  }

  private setHoverDrawing(d: ChartDrawing | null, handle: number): void {
    const core = this.core
    if (core.hoverDrawing === d && core.hoverHandle === handle) return
    core.hoverDrawing = d
    core.hoverHandle = handle
    core.dirty.invalidate('tools', 'pointer')
  }

  /** The hovered trade line, drawing, handle or closed trade and the cursor, with nothing armed, built or dragged. */
  private hoverAt(x: number, y: number): void {
    const core = this.core
    const trades = this.host.trades
    const zone = core.hover!.zone
    let cursor = 'crosshair'
    if (core.kvOrder || core.kvPending) {
      this.setHoverDrawing(null, -1)
      trades.setHover(null)
      if (this.canvas) this.canvas.style.cursor = cursor
      return
    }
    const touch = zone === 'plot' && !this.shift ? trades.touchAt(x, y) : null
    if (touch) {
      this.setHoverDrawing(null, -1)
      trades.setHover({ kind: 'trade', deal: touch.deal, touch: touch.kind })
      if (this.canvas) this.canvas.style.cursor = trades.draggable(touch) ? 'ns-resize' : 'pointer'
      return
    }
    const hit = zone === 'plot' ? drawingAt(core, x, y) : null
    this.setHoverDrawing(hit?.drawing ?? null, hit?.handle ?? -1)
    const marker = zone === 'plot' && !hit ? trades.markerAt(x, y) : null
    trades.setHover(marker ? { kind: 'closed', id: marker.id } : null)
    if (marker && this.engine.onClosedTradeClick) cursor = 'pointer'
    if (zone === 'price' || zone === 'edge') cursor = 'ns-resize'
    else if (zone === 'time') cursor = 'ew-resize'
    else if (hit && hit.handle >= 0) cursor = this.editor.editable(hit.drawing) ? (hit.cursor ?? 'move') : 'not-allowed'
    else if (hit) cursor = 'pointer'
    if (this.canvas) this.canvas.style.cursor = cursor
  }

  /** Shifts the drawing by the pointer's change: whole bars (exact for free-hand drawings) and price. */
  private dragMove(g: Extract<DrawingGesture, { kind: 'move' }>, x: number, y: number, m: Modifiers): void {
    const d = g.drawing
    const cur = this.pointAt(d.pane ?? null, x, y, m, true)
    if (!cur) return
    const di = this.editor.isFreehand(d.type) ? cur.i - g.start.i : Math.round(cur.i - g.start.i)
    const dp = cur.p - g.start.p
    d.pts = g.startPts.map((q) => ({ ...q, i: q.i + di, p: q.p + dp }))
  }

  /** Puts the starting points back and lets the handle place them for the pointer. */
  private dragAnchor(g: Extract<DrawingGesture, { kind: 'anchor' }>, x: number, y: number, m: Modifiers): void {
    const core = this.core
    const d = g.drawing
    const pane = d.pane ?? null
    d.pts = g.startPts.map((q) => ({ ...q }))
    inPaneScale(core, pane, () => {
      const handle = core.qz.handles?.(d)[g.handle]
      if (!handle?.apply) return
      const other = g.handle === 0 || g.handle === 1 ? d.pts[1 - g.handle] : undefined
      const q = this.pointAt(pane, x, y, m, false, other && ANGLE_SNAP_TOOLS.has(d.type) ? other : undefined)
      if (q) handle.apply(d.pts, q)
    })
  }

  private dragPaneEdge(uid: string, y: number): void {
    const core = this.core
    const panes = core.layout.panes
    const k = panes.findIndex((p) => p.ind.uid === uid)
    if (k < 0) return
    const pane = panes[k]!
    const fullH = core.fullH()
    if (fullH <= 0) return
    const aboveTop = k === 0 ? 0 : panes[k - 1]!.top
    const least = k === 0 ? (core.ext.PRICE_MIN_H ?? PRICE_MIN_H) : (core.ext.PANE_MIN_H ?? PANE_MIN_H)
    const paneMin = core.ext.PANE_MIN_H ?? PANE_MIN_H
    const bottom = pane.top + pane.h
    const top = Math.round(clamp(y, aboveTop + least, Math.max(aboveTop + least, bottom - paneMin)))
    pane.ind.paneRatio = clamp((bottom - top) / fullH, 0.0001, 1)
    if (k > 0) panes[k - 1]!.ind.paneRatio = clamp((top - aboveTop) / fullH, 0.0001, 1)
  }

  private pointerUp(e: PointerEvent, cancelled: boolean): void {
    const core = this.core
    const v = core.view
    const g = core.gesture
    if (this.canvas && this.pointerId !== null) {
      try {
        this.canvas.releasePointerCapture(this.pointerId)
      } catch {
        // Capture was never taken or is already gone.
      }
    }
    this.pointerId = null
    core.gesture = null
    const { x, y } = this.local(e)
    if (g) {
      switch (g.kind) {
        case 'pan':
          if (!cancelled) {
            this.startFling(g.samples)
            this.closedTradeClick(g, x, y)
          }
          break
        case 'tradeLevel':
        case 'tradeEntry':
          this.host.trades.release(g, cancelled)
          break
        case 'paneEdge':
          this.engine.commitPaneResize(g.snapshot)
          break
        case 'zoomBox': {
          if (cancelled) break
          if (Math.abs(g.x1 - g.x0) > 8 && Math.abs(g.y1 - g.y0) > 8) {
            this.engine.applyZoomBox(core.i(g.x0), core.i(g.x1), core.pPrice(g.y0), core.pPrice(g.y1))
          } else if (!core.state.stay) {
            this.engine.setTool(null)
          }
          break
        }
        case 'move':
        case 'anchor':
          this.host.endGesture(g, cancelled)
          break
        case 'stroke':
          if (cancelled) core.build = null
          else this.editor.finishBuild()
          break
      }
    } else if (cancelled) {
      core.build = null
    }
    core.refreshHover(x, y)
    if (v.fling && !core.animated()) v.fling = null
    this.engine.notify()
  }

  /** A press released within 4 px of its start on the same closed-trade marker opens that trade. */
  private closedTradeClick(g: { x0: number; y0: number; marker: string | null }, x: number, y: number): void {
    const hook = this.engine.onClosedTradeClick
    if (g.marker === null || typeof hook !== 'function' || Math.hypot(x - g.x0, y - g.y0) > 4) return
    if (this.host.trades.markerAt(x, y)?.id === g.marker) hook(g.marker)
  }

  private startFling(samples: { x: number; t: number }[]): void {
    const core = this.core
    const now = core.env.now()
    const last = samples[samples.length - 1]
    if (!last || now - last.t > FLING_RECENT_MS || !core.animated()) return
    const recent = samples.filter((s) => last.t - s.t <= FLING_WINDOW_MS)
    const first = recent[0]!
    const dt = last.t - first.t
    if (dt < 8) return
    const vel = clamp((last.x - first.x) / dt, -2.5, 2.5)
    if (Math.abs(vel) < 0.4) return
    core.view.fling = { v: vel * 0.55, last: now }
  }

  private pointerLeave(): void {
    const core = this.core
    if (core.gesture) return
    core.hover = null
    this.last = null
    this.setHoverDrawing(null, -1)
    this.host.trades.setHover(null)
    core.dirty.invalidateEvent('pointerLeave')
    this.engine.requestDraw()
  }

  private doubleClick(e: MouseEvent): void {
    const core = this.core
    if (core.bars.length === 0) return
    const b = core.build
    const editor = this.editor
    if (b && editor.isClickPath(b.type)) {
      // The double click's two presses added a point and a floating copy of it.
      b.pts.pop()
      const n = b.pts.length
      if (n >= 2 && b.pts[n - 1]!.i === b.pts[n - 2]!.i) b.pts.pop()
      if (b.pts.length >= 2) editor.finishBuild()
      else core.build = null
      this.engine.notify()
      return
    }
    if (b || core.state.tool !== null || core.kvOrder || core.kvPending) return
    const { x, y } = this.local(e)
    const { zone } = core.zoneAt(x, y)
    if (zone === 'price') {
      this.engine.autoscale()
      return
    }
    if (zone === 'time') {
      this.engine.resetView()
      return
    }
    const hit = drawingAt(core, x, y)
    if (hit) {
      core.state.selected = hit.drawing
      this.engine.notify()
      this.engine.onDrawingSettings?.(hit.drawing.id)
      return
    }
    const uid = indicatorAt(core, x, y)
    if (uid !== null) this.engine.onIndicatorSettings?.(uid)
  }

  private contextMenu(e: MouseEvent): void {
    e.preventDefault()
    e.stopPropagation()
    const core = this.core
    if (core.kvOrder || core.kvPending) {
      this.host.trades.endPreviews()
      if (this.canvas) this.canvas.style.cursor = 'default'
      this.engine.notify()
      return
    }
    if (core.measuring || core.build || core.state.tool !== null) {
      core.measuring = null
      this.editor.setTool(null)
      return
    }
    if (core.gesture) return
    const { x, y } = this.local(e)
    let plotTarget = null
    const ctx = core.context
    this.engine.setContextIndicator(null)
    core.menuPrice = null
    if (core.bars.length > 0) {
      const inPlot = x >= 0 && x < core.plotW() && y >= 0 && y < core.fullH()
      const d = core.digits()
      const price = inPlot && y < core.priceH() ? Number(core.pPrice(y).toFixed(d)) : null
      core.menuPrice = price
      const hit = inPlot ? drawingAt(core, x, y) : null
      const uid = hit || !inPlot ? null : indicatorAt(core, x, y)
      if (hit) core.state.selected = hit.drawing
      else this.engine.setContextIndicator(uid)
      if (ctx && !hit && uid === null && price !== null && Number.isFinite(price)) {
        const k = Math.round(core.i(x))
        const t = k >= 0 && k < core.bars.length ? core.bars[k]!.t : null
        plotTarget = Object.freeze({ contextKey: ctx.key, symbol: ctx.symbol, digits: d, price, timeMs: t })
      }
      this.engine.notify()
    }
    this.engine.onContextMenu?.({ x, y, clientX: e.clientX, clientY: e.clientY, plotTarget })
  }

  // Wheel ----------------------------------------------------------------------------------

  private wheel(e: WheelEvent): void {
    e.preventDefault()
    const core = this.core
    if (core.bars.length === 0) return
    const unit = e.deltaMode === 1 ? LINE_PX : e.deltaMode === 2 ? core.view.h || 800 : 1
    const dx = e.deltaX * unit
    const dy = e.deltaY * unit
    const { x, y } = this.local(e)
    const m = this.mods(e)
    this.applyWheel(dx, dy, x, y, m)
  }

  /** One wheel step, in pixels. */
  applyWheel(dx: number, dy: number, x: number, y: number, m: Modifiers): void {
    const core = this.core
    const v = core.view
    const n = core.bars.length
    if (m.shift && !m.ctrl) {
      const delta = dy !== 0 ? dy : dx
      if (!v.priceAuto && v.range && core.fullscreen === null && delta !== 0) {
        const span = v.range[1] - v.range[0]
        const shift = (delta < 0 ? 1 : -1) * span * 0.08
        v.range = [v.range[0] + shift, v.range[1] + shift]
        v.price = null
      }
    } else if (Math.abs(dx) > Math.abs(dy)) {
      v.fling = null
      v.live = null
      v.right += dx / v.spacing
      v.clampRight(n)
    } else if (dy !== 0 && core.zoneAt(x, y).zone === 'price') {
      this.zoomPrice(dy, y)
    } else if (dy !== 0) {
      this.zoomTime(dy, x, m.ctrl)
    }
    this.engine.requestDraw()
  }

  private zoomTime(delta: number, x: number, ctrl: boolean): void {
    const core = this.core
    const v = core.view
    const n = core.bars.length
    const now = core.env.now()
    let z = v.zoom
    if (!z || z.ctrl !== ctrl || (ctrl && Math.abs(x - z.pointerX) > 2)) {
      let anchorI: number
      if (ctrl) {
        const exact = core.i(x)
        const k = Math.round(exact)
        anchorI = k >= 0 && k < n && Math.abs(core.x(k) - x) <= v.spacing / 2 ? k : exact
      } else {
        anchorI = clamp(Math.floor(v.right - 0.5), 0, n - 1)
      }
      z = { target: Math.log(v.spacing), ctrl, anchorI, anchorX: core.x(anchorI), pointerX: x, last: now }
      v.zoom = z
    }
    const cur = Math.log(v.spacing)
    let target = z.target - clamp(delta, -WHEEL_LIMIT, WHEEL_LIMIT) * WHEEL_RATE
    target = clamp(target, cur - ZOOM_STEP_LIMIT, cur + ZOOM_STEP_LIMIT)
    target = clamp(target, Math.log(MIN_SPACING), Math.log(MAX_SPACING))
    z.target = target
    v.live = null
    v.fling = null
    if (!core.animated()) {
      v.setSpacing(Math.exp(target))
      v.right = z.anchorI + (v.plotW() - z.anchorX) / v.spacing
      v.clampRight(n)
      v.zoom = null
    }
  }

  private zoomPrice(delta: number, y: number): void {
    const core = this.core
    const v = core.view
    const now = core.env.now()
    const p = core.pPrice(y)
    const [lo, hi] = v.price ? v.price.target : core.range()
    const f = Math.exp(clamp(delta, -WHEEL_LIMIT, WHEEL_LIMIT) * WHEEL_RATE)
    let next: [number, number] = [p - (p - lo) * f, p + (hi - p) * f]
    const auto = autoRangeTarget(core.bars, v.visibleFirst(), v.visibleLast(core.bars.length))
    const autoSpan = auto[1] - auto[0]
    const span = next[1] - next[0]
    const wanted = clamp(span, autoSpan / 1e6, autoSpan * 1e6)
    if (wanted !== span) {
      const mid = (next[0] + next[1]) / 2
      next = [mid - wanted / 2, mid + wanted / 2]
    }
    if (v.priceAuto || !v.range) {
      const r = core.range()
      v.range = [r[0], r[1]]
    }
    v.priceAuto = false
    if (core.animated()) v.price = { target: next, last: now }
    else {
      v.range = next
      v.price = null
    }
  }

  // Keys -----------------------------------------------------------------------------------

  private keyDown(e: KeyboardEvent): void {
    if (e.key === 'Shift') {
      this.setShift(true)
      return
    }
    if (e.defaultPrevented) return
    const active = typeof document !== 'undefined' ? document.activeElement : null
    if (editableTarget(active)) return
    if (this.handleKey(e.key, e.code, this.mods(e))) e.preventDefault()
  }

  /** Escape, step by step: a drag, the order previews, a click path, the construction or tool. */
  private escape(): boolean {
    const core = this.core
    const editor = this.editor
    this.setShift(false)
    const g = core.gesture
    if (g?.kind === 'move' || g?.kind === 'anchor') {
      core.gesture = null
      this.host.endGesture(g, true)
      this.engine.notify()
      return true
    }
    if (core.kvOrder) {
      this.host.trades.arm('order', false)
      return true
    }
    if (core.kvPending) {
      this.host.trades.arm('pending', false)
      return true
    }
    const b = core.build
    if (b && editor.isClickPath(b.type) && b.pts.length > 2) {
      b.pts.pop()
      editor.finishBuild()
      return true
    }
    if (b || core.state.tool !== null || core.measuring) {
      if (g?.kind === 'stroke') core.gesture = null
      core.measuring = null
      editor.setTool(null)
      return true
    }
    return false
  }

  /** The key table, in its order; answers whether the key was handled. */
  handleKey(key: string, code: string, m: Modifiers): boolean {
    const core = this.core
    const v = core.view
    const n = core.bars.length
    const st = core.state
    if (m.ctrl && !m.alt && (code === 'KeyZ' || code === 'KeyY')) {
      if (code === 'KeyY' || m.shift) this.engine.redo()
      else this.engine.undo()
      return true
    }
    if (m.ctrl && code === 'KeyC' && st.selected) {
      this.engine.copySelected()
      return true
    }
    if (m.ctrl && code === 'KeyV' && this.editor.lastCopied !== null) {
      this.engine.paste()
      return true
    }
    if (key === 'Escape') return this.escape()
    if ((key === 'Delete' || key === 'Backspace') && st.selected) {
      this.engine.removeSelected()
      return true
    }
    if (m.alt && !m.ctrl) {
      if (code === 'KeyR') {
        if (m.shift) this.engine.setTool('LineToolRectangle')
        else this.engine.resetView()
        return true
      }
      const tool = Object.prototype.hasOwnProperty.call(TOOL_HOTKEYS, code) ? TOOL_HOTKEYS[code] : undefined
      if (tool) {
        this.engine.setTool(tool)
        return true
      }
    }
    if (m.ctrl || m.alt) return false
    if (key === 'ArrowLeft' || key === 'ArrowRight') {
      const bars = m.shift ? 10 : 1
      v.stopAnimations()
      v.right += key === 'ArrowLeft' ? -bars : bars
      v.clampRight(n)
      this.engine.requestDraw()
      return true
    }
    if (key === 'ArrowUp' || key === 'ArrowDown') {
      if (m.shift) {
        if (!v.priceAuto && v.range && core.fullscreen === null) {
          const span = v.range[1] - v.range[0]
          const shift = (key === 'ArrowUp' ? 1 : -1) * span * 0.05
          v.range = [v.range[0] + shift, v.range[1] + shift]
          v.price = null
          this.engine.requestDraw()
        }
        return true
      }
      v.stopAnimations()
      v.setSpacing(key === 'ArrowUp' ? v.spacing * KEY_ZOOM : v.spacing / KEY_ZOOM)
      v.clampRight(n)
      this.engine.requestDraw()
      return true
    }
    return false
  }
}

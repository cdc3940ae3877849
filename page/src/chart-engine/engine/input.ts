// Pointer, wheel and key input that moves the view: wheel zoom and scroll, axis and plot drags
// with fling, pane-edge drags, the zoom box, double clicks on the axes and the view keys.

import { autoRangeTarget, clamp, MAX_SPACING, MIN_SPACING } from './viewport'
import { EngineCore, PANE_MIN_H, PRICE_MIN_H } from './core'
import type { ChartEngine } from './ChartEngine'

const WHEEL_LIMIT = 150
const WHEEL_RATE = 0.0011
const ZOOM_STEP_LIMIT = Math.log(1.25)
const LINE_PX = 16
const PAN_SAMPLE_MS = 180
const FLING_RECENT_MS = 40
const FLING_WINDOW_MS = 90
const KEY_ZOOM = 1.12

interface Modifiers {
  shift: boolean
  ctrl: boolean
  alt: boolean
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
  private canvas: HTMLCanvasElement | null = null
  private keysOn = false
  private shift = false
  private pointerId: number | null = null
  private readonly stops: (() => void)[] = []
  private keyStops: (() => void)[] = []

  constructor(engine: ChartEngine, core: EngineCore) {
    this.engine = engine
    this.core = core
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
    this.shift = on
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
    if (core.bars.length === 0) return
    v.stopAnimations()
    const { x, y } = this.local(e)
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
    } else if (core.state.tool === 'zoom' && y < core.priceH()) {
      core.gesture = { kind: 'zoomBox', x0: x, y0: y, x1: x, y1: y }
    } else {
      const inPrice = y < core.priceH()
      core.gesture = {
        kind: 'pan',
        x0: x,
        y0: y,
        right0: v.right,
        range0: !v.priceAuto && v.range && inPrice && core.fullscreen === null ? [v.range[0], v.range[1]] : null,
        moved: false,
        samples: [{ x, t: core.env.now() }],
      }
    }
    this.engine.requestDraw()
  }

  private pointerMove(e: PointerEvent): void {
    const core = this.core
    const v = core.view
    const { x, y } = this.local(e)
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
      }
    }
    core.refreshHover(x, y)
    if (this.canvas && !g) this.canvas.style.cursor = this.cursorFor(core.hover!.zone)
    core.dirty.invalidateEvent('pointerMove')
    this.engine.requestDraw()
  }

  private cursorFor(zone: string): string {
    if (zone === 'price' || zone === 'edge') return 'ns-resize'
    if (zone === 'time') return 'ew-resize'
    return 'crosshair'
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
    if (!g) return
    switch (g.kind) {
      case 'pan':
        if (!cancelled) this.startFling(g.samples)
        break
      case 'paneEdge':
        this.engine.commitPaneResize(g.snapshot)
        break
      case 'zoomBox': {
        if (Math.abs(g.x1 - g.x0) > 8 && Math.abs(g.y1 - g.y0) > 8) {
          this.engine.applyZoomBox(core.i(g.x0), core.i(g.x1), core.pPrice(g.y0), core.pPrice(g.y1))
        } else if (!core.state.stay) {
          this.engine.setTool(null)
        }
        break
      }
      default:
        break
    }
    const { x, y } = this.local(e)
    core.refreshHover(x, y)
    if (v.fling && !core.animated()) v.fling = null
    this.engine.notify()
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
    core.dirty.invalidateEvent('pointerLeave')
    this.engine.requestDraw()
  }

  private doubleClick(e: MouseEvent): void {
    const core = this.core
    if (core.bars.length === 0 || core.state.tool !== null) return
    const { x, y } = this.local(e)
    const { zone } = core.zoneAt(x, y)
    if (zone === 'price') this.engine.autoscale()
    else if (zone === 'time') this.engine.resetView()
  }

  private contextMenu(e: MouseEvent): void {
    e.preventDefault()
    e.stopPropagation()
    const core = this.core
    if (core.gesture) return
    if (core.state.tool !== null) {
      this.engine.setTool(null)
      return
    }
    const { x, y } = this.local(e)
    let plotTarget = null
    const ctx = core.context
    if (ctx && core.bars.length > 0 && x < core.plotW() && y < core.priceH()) {
      const d = core.digits()
      const price = Number(core.pPrice(y).toFixed(d))
      const k = Math.round(core.i(x))
      const t = k >= 0 && k < core.bars.length ? core.bars[k]!.t : null
      plotTarget = Object.freeze({ contextKey: ctx.key, symbol: ctx.symbol, digits: d, price, timeMs: t })
    }
    this.engine.setContextIndicator(null)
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

  /** The view keys; answers whether the key was handled. */
  handleKey(key: string, code: string, m: Modifiers): boolean {
    const core = this.core
    const v = core.view
    const n = core.bars.length
    if (key === 'Escape') {
      if (core.state.tool !== null) {
        this.engine.setTool(null)
        return true
      }
      return false
    }
    if (m.alt && !m.ctrl && code === 'KeyR' && !m.shift) {
      this.engine.resetView()
      return true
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

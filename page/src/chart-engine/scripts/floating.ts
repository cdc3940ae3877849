// floating.js: toolbars that float over the trading shell. A bar is dragged by its grip, kept
// inside the shell, snapped to the toolbar, the chart frame and other bars while Ctrl is held, or
// docked into the chart toolbar; arrow keys on the grip move it, a double click puts it back.

import type { RailEnv } from './railEnv'

export const FLOAT_MARGIN = 8
export const FLOAT_GAP = 6
export const SNAP_RANGE = 16
export const DOCK_REACH = 28
export const DRAG_THRESHOLD = 3

export interface Point {
  readonly x: number
  readonly y: number
}

export interface Box {
  readonly x: number
  readonly y: number
  readonly w: number
  readonly h: number
}

export interface Bounds {
  readonly minX: number
  readonly maxX: number
  readonly minY: number
  readonly maxY: number
}

export type FloatState = { readonly x: number; readonly y: number } | { readonly docked: true }

/** A saved state: {x, y} of finite numbers or {docked: true}; anything else is none. */
export function parseFloatState(text: string | null): FloatState | null {
  let v: unknown
  try {
    v = text === null ? null : JSON.parse(text)
  } catch {
    return null
  }
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return null
  const r = v as { x?: unknown; y?: unknown; docked?: unknown }
  if (r.docked === true) return { docked: true }
  if (typeof r.x === 'number' && Number.isFinite(r.x) && typeof r.y === 'number' && Number.isFinite(r.y)) return { x: r.x, y: r.y }
  return null
}

/** Where a bar's top-left corner may go inside a shell: 8 px from every edge. */
export function floatBounds(shellW: number, shellH: number, w: number, h: number): Bounds {
  return {
    minX: FLOAT_MARGIN,
    maxX: Math.max(FLOAT_MARGIN, shellW - w - FLOAT_MARGIN),
    minY: FLOAT_MARGIN,
    maxY: Math.max(FLOAT_MARGIN, shellH - h - FLOAT_MARGIN),
  }
}

export function clampPoint(p: Point, b: Bounds): Point {
  return { x: Math.round(Math.min(b.maxX, Math.max(b.minX, p.x))), y: Math.round(Math.min(b.maxY, Math.max(b.minY, p.y))) }
}

export interface SnapScene {
  /** The chart toolbar's box, when there is one. */
  readonly toolbar: Box | null
  readonly chart: Box | null
  /** The header's floating chips and the other floating bars that are not docked. */
  readonly others: readonly Box[]
}

export interface SnapCandidates {
  readonly x: number[]
  readonly y: number[]
}

/** The snap positions of a bar of size w by h at p: per axis, where it would line up. */
export function snapCandidates(p: Point, w: number, h: number, scene: SnapScene): SnapCandidates {
  const x: number[] = []
  const y: number[] = []
  if (scene.toolbar) y.push(scene.toolbar.y + scene.toolbar.h + FLOAT_GAP)
  const c = scene.chart
  if (c) {
    x.push(c.x + FLOAT_MARGIN, c.x + c.w - FLOAT_MARGIN - w)
    y.push(c.y + FLOAT_MARGIN, c.y + c.h - FLOAT_MARGIN - h)
  }
  for (const o of scene.others) {
    // Beside or aligned with another bar, where the two overlap on the other axis.
    if (p.y < o.y + o.h + SNAP_RANGE && p.y + h > o.y - SNAP_RANGE) x.push(o.x - FLOAT_GAP - w, o.x + o.w + FLOAT_GAP, o.x, o.x + o.w - w)
    if (p.x < o.x + o.w + SNAP_RANGE && p.x + w > o.x - SNAP_RANGE) y.push(o.y - FLOAT_GAP - h, o.y + o.h + FLOAT_GAP, o.y, o.y + o.h - h)
  }
  return { x, y }
}

/** For each axis the nearest candidate within 16 px wins; answers the point and whether it snapped. */
export function snapPoint(p: Point, candidates: SnapCandidates): { point: Point; snapped: boolean } {
  const pick = (v: number, list: readonly number[]) => {
    let best: number | null = null
    for (const c of list) if (Math.abs(c - v) <= SNAP_RANGE && (best === null || Math.abs(c - v) < Math.abs(best - v))) best = c
    return best
  }
  const sx = pick(p.x, candidates.x)
  const sy = pick(p.y, candidates.y)
  return { point: { x: sx ?? p.x, y: sy ?? p.y }, snapped: sx !== null || sy !== null }
}

/** Whether a bar's top lies within reach below the toolbar, and the start section has room for it. */
export function dockTarget(barTop: number, barW: number, toolbar: Box | null, freeWidth: number): boolean {
  if (!toolbar) return false
  const bottom = toolbar.y + toolbar.h
  return barTop <= bottom + DOCK_REACH && freeWidth - 12 >= barW
}

export interface FloatingOptions {
  /** The selector of the drag handle inside the bar. */
  readonly grip: string
  /** The storage key of its state. */
  readonly key: string
  /** The automatic place when nothing is saved. */
  readonly place: (w: number, h: number) => Point
}

export interface FloatingBar {
  apply(): void
  reset(): void
  moveTo(p: Point): void
  isDocked(): boolean
  isPinned(): boolean
}

export interface FloatingApi {
  (bar: HTMLElement, options: FloatingOptions): FloatingBar
  rel(element: Element): Box
  bounds(w: number, h: number): Bounds
}

declare module './types' {
  interface QZNamespace {
    floating?: FloatingApi
  }
}

export function installFloating(env: RailEnv, dockLabel: string): void {
  const doc = env.document
  const shellOf = () => doc.querySelector('.kv4')
  const rel = (el: Element): Box => {
    const shell = shellOf()
    const r = el.getBoundingClientRect()
    if (!shell) return { x: r.left, y: r.top, w: r.width, h: r.height }
    const s = shell.getBoundingClientRect()
    return { x: r.left - s.left - shell.clientLeft, y: r.top - s.top - shell.clientTop, w: r.width, h: r.height }
  }
  const bounds = (w: number, h: number): Bounds => {
    const shell = shellOf()
    return floatBounds(shell?.clientWidth ?? 0, shell?.clientHeight ?? 0, w, h)
  }

  const floating = ((bar: HTMLElement, options: FloatingOptions): FloatingBar => {
    const storage = env.localStorage
    let saved = parseFloatState(storage.getItem(options.key))
    let dragging = false
    const shell = shellOf()
    if (shell && bar.parentElement !== shell) shell.append(bar)
    bar.classList.add('is-floating')

    const toolbar = () => doc.querySelector('.kv2-toolbar')
    const start = () => doc.querySelector('.kv2-toolbar-start')
    const dockOf = (make: boolean): HTMLElement | null => {
      const s = start()
      if (!s) return null
      let d = s.querySelector<HTMLElement>(':scope > .kv4-dock')
      if (!d && make) {
        d = doc.createElement('div')
        d.className = 'kv4-dock'
        d.setAttribute('role', 'group')
        d.setAttribute('aria-label', dockLabel)
        s.append(d)
      }
      return d
    }
    /** The start section's width that its other content leaves free. */
    const freeWidth = (): number => {
      const s = start()
      if (!s) return 0
      const r = s.getBoundingClientRect()
      let used = r.left
      for (const child of Array.from(s.children)) {
        if (child.classList.contains('kv4-dock')) continue
        used = Math.max(used, child.getBoundingClientRect().right)
      }
      return r.right - used
    }
    const size = () => ({ w: bar.offsetWidth, h: bar.offsetHeight })
    const setPos = (p: Point) => {
      bar.style.left = p.x + 'px'
      bar.style.top = p.y + 'px'
    }
    const isDocked = () => bar.classList.contains('is-docked')
    const dock = () => {
      const d = dockOf(true)
      if (!d) return
      d.querySelector('.kv4-dock-ghost')?.remove()
      d.append(bar)
      bar.classList.add('is-docked')
      bar.classList.remove('is-floating', 'is-snapping')
      bar.style.removeProperty('left')
      bar.style.removeProperty('top')
    }
    /** Takes a docked bar out of the dock, at the given place or where it sits now. */
    const undock = (at?: Point) => {
      if (!isDocked()) return
      const here = rel(bar)
      const sh = shellOf()
      if (sh) sh.append(bar)
      bar.classList.remove('is-docked')
      bar.classList.add('is-floating')
      const { w, h } = size()
      setPos(clampPoint(at ?? { x: here.x, y: here.y }, bounds(w, h)))
      const d = dockOf(false)
      if (d && d.children.length === 0) d.remove()
    }
    const save = (state: FloatState | null) => {
      saved = state
      if (state) storage.setItem(options.key, JSON.stringify(state))
      else storage.removeItem(options.key)
    }
    const apply = () => {
      if (saved && 'docked' in saved) {
        dock()
        return
      }
      undock()
      if (bar.hidden) return
      const { w, h } = size()
      const p = saved ?? options.place(w, h)
      setPos(clampPoint(p, bounds(w, h)))
    }
    const current = (): Point => {
      const b = rel(bar)
      return { x: Math.round(b.x), y: Math.round(b.y) }
    }
    const moveTo = (p: Point) => {
      undock()
      const { w, h } = size()
      const q = clampPoint(p, bounds(w, h))
      setPos(q)
      save({ x: q.x, y: q.y })
    }
    const reset = () => {
      save(null)
      apply()
    }

    // Dragging by the grip ------------------------------------------------------------------
    const ghost = (): HTMLElement | null => dockOf(false)?.querySelector<HTMLElement>('.kv4-dock-ghost') ?? null
    const showGhost = (on: boolean) => {
      const g = ghost()
      if (!on) {
        g?.remove()
        toolbar()?.classList.remove('is-dock-target')
        const d = dockOf(false)
        if (d && d.children.length === 0) d.remove()
        return
      }
      if (g) return
      const d = dockOf(true)
      if (!d) return
      const el = doc.createElement('div')
      el.className = 'kv4-dock-ghost'
      el.setAttribute('aria-hidden', 'true')
      el.style.width = bar.offsetWidth + 'px'
      el.style.height = bar.offsetHeight + 'px'
      d.append(el)
      toolbar()?.classList.add('is-dock-target')
    }
    const scene = (): SnapScene => {
      const tb = toolbar()
      const chart = doc.querySelector('.kv2-chart')
      const others: Box[] = []
      const seen = new Set<Element>()
      for (const el of [...doc.querySelectorAll('.kv2-chart-header .kv2-float'), ...doc.querySelectorAll('.kv2-float')]) {
        if (el === bar || seen.has(el) || el.hidden || el.classList.contains('is-docked') || el.closest('.kv4-dock')) continue
        seen.add(el)
        others.push(rel(el))
      }
      return { toolbar: tb ? rel(tb) : null, chart: chart ? rel(chart) : null, others }
    }

    let drag: { x0: number; y0: number; from: Point; wasDocked: boolean; last: { x: number; y: number; ctrl: boolean } } | null = null
    const place = (px: number, py: number, ctrl: boolean) => {
      if (!drag) return
      const { w, h } = size()
      let p = clampPoint({ x: drag.from.x + px - drag.x0, y: drag.from.y + py - drag.y0 }, bounds(w, h))
      let snapped = false
      let docking = false
      if (ctrl) {
        const s = scene()
        docking = dockTarget(p.y, w, s.toolbar, freeWidth())
        if (!docking) {
          const r = snapPoint(p, snapCandidates(p, w, h, s))
          p = clampPoint(r.point, bounds(w, h))
          snapped = r.snapped
        }
      }
      showGhost(docking)
      bar.classList.toggle('is-snapping', snapped)
      setPos(p)
    }
    const onMove = (e: Event) => {
      const m = e as PointerEvent
      if (!drag) return
      drag.last = { x: m.clientX, y: m.clientY, ctrl: m.ctrlKey || m.metaKey }
      if (!dragging) {
        if (Math.hypot(m.clientX - drag.x0, m.clientY - drag.y0) <= DRAG_THRESHOLD) return
        dragging = true
        bar.classList.add('is-dragging')
        if (drag.wasDocked) {
          const here = current()
          undock(here)
          drag.from = current()
        }
      }
      place(m.clientX, m.clientY, drag.last.ctrl)
    }
    const end = (commit: boolean) => {
      const d = drag
      drag = null
      env.window.removeEventListener('pointermove', onMove)
      env.window.removeEventListener('pointerup', onUp)
      env.window.removeEventListener('pointercancel', onCancel)
      env.window.removeEventListener('keydown', onKey, true)
      env.window.removeEventListener('keyup', onKey, true)
      if (!d) return
      const was = dragging
      dragging = false
      bar.classList.remove('is-dragging', 'is-snapping')
      if (!was) return
      const docking = ghost() !== null
      showGhost(false)
      if (!commit) {
        // Back where it was: docked again, or at its starting place.
        if (d.wasDocked) dock()
        else setPos(d.from)
        return
      }
      if (docking) {
        dock()
        save({ docked: true })
      } else {
        const p = current()
        save({ x: p.x, y: p.y })
      }
    }
    const onUp = () => end(true)
    const onCancel = () => end(false)
    const onKey = (e: Event) => {
      const k = e as KeyboardEvent
      if (!drag) return
      if (k.type === 'keydown' && k.key === 'Escape') {
        k.preventDefault()
        k.stopPropagation()
        end(false)
        return
      }
      if (k.key === 'Control' || k.key === 'Meta') {
        const ctrl = k.type === 'keydown'
        drag.last = { ...drag.last, ctrl }
        if (dragging) place(drag.last.x, drag.last.y, ctrl)
      }
    }
    // The bar's owner may rebuild its contents (grip included), so the grip's events are taken on the bar.
    const gripOf = (e: Event): HTMLElement | null => {
      const t = e.target as Element | null
      const g = t && typeof t.closest === 'function' ? t.closest<HTMLElement>(options.grip) : null
      return g && bar.contains(g) ? g : null
    }
    bar.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || !gripOf(e)) return
      e.preventDefault()
      const docked = isDocked()
      drag = { x0: e.clientX, y0: e.clientY, from: current(), wasDocked: docked, last: { x: e.clientX, y: e.clientY, ctrl: e.ctrlKey || e.metaKey } }
      env.window.addEventListener('pointermove', onMove)
      env.window.addEventListener('pointerup', onUp)
      env.window.addEventListener('pointercancel', onCancel)
      env.window.addEventListener('keydown', onKey, true)
      env.window.addEventListener('keyup', onKey, true)
    })
    bar.addEventListener('dblclick', (e) => {
      if (!gripOf(e)) return
      e.preventDefault()
      reset()
    })
    bar.addEventListener('keydown', (e) => {
      const grip = gripOf(e)
      if (!grip) return
      const ctrl = e.ctrlKey || e.metaKey
      const arrows: Record<string, [number, number]> = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] }
      const dir = arrows[e.key]
      if (!dir) return
      // These keys belong to the bar, never to the chart.
      e.preventDefault()
      e.stopPropagation()
      if (ctrl && e.key === 'ArrowUp') {
        if (isDocked() || !start() || freeWidth() - 12 < size().w) return
        dock()
        save({ docked: true })
        grip.focus()
        return
      }
      if (ctrl && e.key === 'ArrowDown') {
        if (!isDocked()) return
        const here = current()
        undock({ x: here.x, y: here.y + bar.offsetHeight + 12 })
        const p = current()
        save({ x: p.x, y: p.y })
        grip.focus()
        return
      }
      if (ctrl || isDocked()) return
      const step = e.shiftKey ? 40 : 10
      const p = current()
      moveTo({ x: p.x + dir[0] * step, y: p.y + dir[1] * step })
    })
    const ro = new env.ResizeObserver(() => {
      if (!dragging) apply()
    })
    if (shell) ro.observe(shell)
    const chart = doc.querySelector('.kv2-chart')
    if (chart) ro.observe(chart)
    apply()
    return { apply, reset, moveTo, isDocked, isPinned: () => saved !== null }
  }) as FloatingApi
  floating.rel = rel
  floating.bounds = bounds
  env.window.QZ.floating = floating
}

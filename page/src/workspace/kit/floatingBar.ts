// Floating toolbars over the pane area: where they sit, how they are dragged and moved by keys,
// and the one saved position of this window.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react'
import { clearOfBoxes, KEEP_CLEAR_GAP_PX } from '../../frame/keepClear'
import { pageStorage, readJson, writeText, type PageStorage } from '../../frame/storage'
import { CHART_TOOLBAR_CLASS, CHART_SHELL_CLASS, KEEP_CLEAR_SELECTOR, TAB_STRIP_SELECTOR, chartShellOf, isDragHandle } from './dom'
import { followDrag } from './drag'
import { clampPoint, dragTracker, type Box, type DragBounds, type Point, type Size } from './geometry'

export const FLOAT_POSITION_KEY = 'kestrelvane.trading.tool-settings-position.v1'
const FLOAT_LIMIT = 100_000

/** A stored position, or null for anything but {v: 1, x, y} with finite x, y within 100,000. */
export function parseFloatPosition(value: unknown): Point | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null
  const r = value as { v?: unknown; x?: unknown; y?: unknown }
  if (r.v !== 1) return null
  const ok = (n: unknown): n is number => typeof n === 'number' && Number.isFinite(n) && Math.abs(n) <= FLOAT_LIMIT
  return ok(r.x) && ok(r.y) ? { x: r.x, y: r.y } : null
}

export interface FloatPositionStore {
  get(): Point | null
  /** Saves the position rounded to whole pixels. */
  save(position: Point): void
}

/** A position store over a storage: the first read and every save are cached, nothing else is followed. */
export function createFloatPositionStore(storage: PageStorage | null, key = FLOAT_POSITION_KEY): FloatPositionStore {
  let cached: { value: Point | null } | null = null
  return {
    get() {
      cached ??= { value: parseFloatPosition(readJson(storage, key)) }
      return cached.value
    },
    save(position) {
      const value = { x: Math.round(position.x), y: Math.round(position.y) }
      cached = { value }
      writeText(storage, key, JSON.stringify({ v: 1, x: value.x, y: value.y }))
    },
  }
}

let windowStore: FloatPositionStore | null = null

/** This window's floating toolbar position (created on first use). */
export function floatPositionStore(): FloatPositionStore {
  return (windowStore ??= createFloatPositionStore(pageStorage()))
}

/** The bar's range inside its container; the top never above the tab strip's bottom. */
export function floatBounds(container: Size, bar: Size, tabStripBottom: number | null): DragBounds {
  const minX = 8
  const minY = Math.max(8, tabStripBottom ?? 8)
  return {
    minX,
    maxX: Math.max(minX, container.width - bar.width - 8),
    minY,
    maxY: Math.max(minY, container.height - bar.height - 8),
  }
}

/** Centred across, 12 px below the chart toolbar when there is one (else 8 from the top), clamped. */
export function defaultFloatPosition(container: Size, bar: Size, toolbarBottom: number | null, bounds: DragBounds): Point {
  return clampPoint({ x: (container.width - bar.width) / 2, y: toolbarBottom === null ? 8 : toolbarBottom + 12 }, bounds)
}

export { KEEP_CLEAR_GAP_PX, clearOfBoxes }

/** What floating bars keep clear of in the chart shell of `container`. */
function keepClearElements(container: HTMLElement): NodeListOf<Element> {
  return (chartShellOf(container) ?? container.ownerDocument).querySelectorAll(KEEP_CLEAR_SELECTOR)
}

/** The boxes (relative to `container`) of what floating bars keep clear of in its chart shell. */
export function keepClearBoxes(container: HTMLElement, except?: Element | null): Box[] {
  const c = container.getBoundingClientRect()
  const out: Box[] = []
  for (const el of keepClearElements(container)) {
    if (except && (el === except || except.contains(el))) continue
    const r = el.getBoundingClientRect()
    out.push({ left: r.left - c.left, top: r.top - c.top, width: r.width, height: r.height })
  }
  return out
}

export interface FloatContext {
  readonly container: Size
  readonly bar: Size
  readonly bounds: DragBounds
}

/** Changes the position until the user moves the bar (for example to keep clear of a marker). */
export type FloatAdjuster = (position: Point, context: FloatContext) => Point

/**
 * Where a bar the user has not moved goes: the adjuster's place, then stepped off `keepClear`
 * (when given) to a place the adjuster would leave as it is: what the adjuster avoids comes first.
 */
export function unmovedPosition(position: Point, context: FloatContext, adjust?: FloatAdjuster, keepClear?: readonly Box[]): Point {
  if (!adjust) return keepClear ? clearOfBoxes(position, context.bar, keepClear, context.bounds) : position
  const a = (q: Point) => clampPoint(adjust(q, context), context.bounds)
  const p = a(position)
  if (!keepClear) return p
  return clearOfBoxes(p, context.bar, keepClear, context.bounds, (q) => {
    const again = a(q)
    return again.x === q.x && again.y === q.y
  })
}

export interface FloatingBar {
  /** Where the bar goes, or null before it was measured. */
  position: Point | null
  dragging: boolean
  /** Attach to the bar element. */
  barRef: (element: HTMLElement | null) => void
  onPointerDown: (e: PointerEvent<HTMLElement>) => void
  onKeyDown: (e: KeyboardEvent<HTMLElement>) => void
}

function bottomWithin(selector: string, scope: ParentNode, containerTop: number): number | null {
  const el = scope.querySelector(selector)
  return el ? el.getBoundingClientRect().bottom - containerTop : null
}

/**
 * A floating bar in `container` at the window's saved position. Until the user moves it, `adjust`
 * may move it, and with `keepClear` it also steps off what floating bars keep clear of where the
 * adjuster lets it, laid out
 * again whenever one of those changes size.
 */
export function useFloatingBar(
  container: HTMLElement | null,
  store: FloatPositionStore,
  adjust?: FloatAdjuster,
  keepClear = false,
): FloatingBar {
  const [bar, setBar] = useState<HTMLElement | null>(null)
  const [position, setPosition] = useState<Point | null>(null)
  const [dragging, setDragging] = useState(false)
  const moved = useRef(false)
  const drag = useRef<{ stop: () => void } | null>(null)
  const live = useRef({ adjust, store })
  live.current = { adjust, store }
  const observer = useRef<{ ro: ResizeObserver; seen: WeakSet<Element> } | null>(null)

  // Observes what the bar keeps clear of, including what appeared since the last look.
  const watchKeepClear = useCallback(() => {
    const o = observer.current
    if (!keepClear || !o || !container) return
    for (const el of keepClearElements(container)) {
      if (o.seen.has(el)) continue
      o.seen.add(el)
      o.ro.observe(el)
    }
  }, [container, keepClear])

  const context = useCallback((): FloatContext | null => {
    if (!container || !bar) return null
    const c = container.getBoundingClientRect()
    const size = { width: container.clientWidth || c.width, height: container.clientHeight || c.height }
    const barSize = { width: bar.offsetWidth, height: bar.offsetHeight }
    const doc = container.ownerDocument
    return { container: size, bar: barSize, bounds: floatBounds(size, barSize, bottomWithin(TAB_STRIP_SELECTOR, doc, c.top)) }
  }, [container, bar])

  const layout = useCallback(() => {
    if (drag.current || !container) return
    const ctx = context()
    if (!ctx) return
    const c = container.getBoundingClientRect()
    const scope = container.closest('.' + CHART_SHELL_CLASS)?.parentElement ?? container.ownerDocument
    const saved = live.current.store.get()
    let p = saved ?? defaultFloatPosition(ctx.container, ctx.bar, bottomWithin('.' + CHART_TOOLBAR_CLASS, scope, c.top), ctx.bounds)
    p = clampPoint(p, ctx.bounds)
    if (!moved.current) p = unmovedPosition(p, ctx, live.current.adjust, keepClear ? keepClearBoxes(container, bar) : undefined)
    watchKeepClear()
    setPosition((old) => (old && old.x === p.x && old.y === p.y ? old : p))
  }, [container, bar, context, keepClear, watchKeepClear])

  useLayoutEffect(layout)

  useEffect(() => {
    if (!container) return
    window.addEventListener('resize', layout)
    let ro: ResizeObserver | null = null
    if (typeof ResizeObserver === 'function') {
      ro = new ResizeObserver(() => layout())
      ro.observe(container)
      if (bar) ro.observe(bar)
      observer.current = { ro, seen: new WeakSet() }
      watchKeepClear()
    }
    return () => {
      window.removeEventListener('resize', layout)
      ro?.disconnect()
      observer.current = null
    }
  }, [container, bar, layout, watchKeepClear])

  useEffect(() => () => drag.current?.stop(), [])

  const onPointerDown = (e: PointerEvent<HTMLElement>) => {
    const ctx = context()
    if (e.button !== 0 || drag.current || !ctx || !position || !isDragHandle(e.target, bar)) return
    e.preventDefault()
    e.stopPropagation()
    const start = position
    const tracker = dragTracker({ x: e.clientX, y: e.clientY }, start, ctx.bounds)
    let last = start
    const end = () => {
      drag.current = null
      setDragging(false)
    }
    const stop = followDrag(
      e.pointerId,
      {
        move(x, y) {
          const at = tracker.move(x, y)
          if (!at) return
          last = at
          setDragging(true)
          setPosition(at)
        },
        drop() {
          end()
          if (!tracker.moved) return
          moved.current = true
          live.current.store.save(last)
          setPosition({ x: Math.round(last.x), y: Math.round(last.y) })
        },
        putBack() {
          end()
          setPosition(start)
        },
      },
      e.currentTarget,
    )
    drag.current = {
      stop: () => {
        stop()
        end()
      },
    }
  }

  const onKeyDown = (e: KeyboardEvent<HTMLElement>) => {
    const step = e.shiftKey ? 40 : 8
    const d =
      e.key === 'ArrowLeft' ? { x: -step, y: 0 } : e.key === 'ArrowRight' ? { x: step, y: 0 } : e.key === 'ArrowUp' ? { x: 0, y: -step } : e.key === 'ArrowDown' ? { x: 0, y: step } : null
    const ctx = context()
    if (!d || !ctx || !position || drag.current || !isDragHandle(e.target, bar)) return
    e.preventDefault()
    e.stopPropagation()
    const next = clampPoint({ x: position.x + d.x, y: position.y + d.y }, ctx.bounds)
    moved.current = true
    live.current.store.save(next)
    setPosition({ x: Math.round(next.x), y: Math.round(next.y) })
  }

  return { position, dragging, barRef: setBar, onPointerDown, onKeyDown }
}

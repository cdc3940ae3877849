// The dividers between chart panes as separators: dragged with the primary pointer or moved by
// keys, each move dispatching a resize of the divider's index.
import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent, type RefObject } from 'react'
import { useLocale } from '../../i18n/context'
import { cx } from '../../frame/kit'
import { LAYOUT_TEXT } from './layoutText'
import { MAX_FRACTION, MIN_FRACTION, clampFraction } from './layouts'
import type { DividerOrientation, GridDivider, LayoutGrid } from './grid'
import './layoutDividers.css'

const KEY_STEP = 0.02
const SHIFT_STEP = 0.1

/**
 * The pointer's place along the divider's axis as a fraction of the container's whole scrollable
 * box, clamped to the split limits; 0.5 for an axis without size.
 */
export function pointerFraction(box: HTMLElement, orientation: DividerOrientation, clientX: number, clientY: number): number {
  const r = box.getBoundingClientRect()
  const vertical = orientation === 'vertical'
  const size = vertical ? Math.max(r.width, box.scrollWidth) : Math.max(r.height, box.scrollHeight)
  if (!(size > 0)) return 0.5
  const start = vertical ? r.left - box.scrollLeft : r.top - box.scrollTop
  const x = ((vertical ? clientX : clientY) - start) / size
  return Number.isFinite(x) ? clampFraction(x) : 0.5
}

/** The value a key moves the divider to, or null for other keys. */
export function keyedValue(orientation: DividerOrientation, key: string, shift: boolean, value: number): number | null {
  const step = shift ? SHIFT_STEP : KEY_STEP
  if (key === 'Home') return MIN_FRACTION
  if (key === 'End') return MAX_FRACTION
  const [less, more] = orientation === 'vertical' ? ['ArrowLeft', 'ArrowRight'] : ['ArrowUp', 'ArrowDown']
  if (key === less) return value - step
  if (key === more) return value + step
  return null
}

/** One drag at a time across the page. */
let dragOwner: object | null = null

export interface LayoutDividersProps {
  readonly grid: LayoutGrid
  /** The panes container whose box the fractions are taken of. */
  readonly container: RefObject<HTMLElement | null>
  readonly onResize: (index: number, value: number) => void
  /** Any change ends a running drag: the layout, the maximized pane, the workspace's visibility. */
  readonly endKey: string
}

export function LayoutDividers({ grid, container, onResize, endKey }: LayoutDividersProps) {
  const label = LAYOUT_TEXT[useLocale().locale].resizeCharts
  return (
    <>
      {grid.dividers.map((d) => (
        <Divider key={d.area} divider={d} container={container} onResize={onResize} endKey={endKey} label={label} />
      ))}
    </>
  )
}

interface DividerProps {
  readonly divider: GridDivider
  readonly container: RefObject<HTMLElement | null>
  readonly onResize: (index: number, value: number) => void
  readonly endKey: string
  readonly label: string
}

function Divider({ divider, container, onResize, endKey, label }: DividerProps) {
  const ref = useRef<HTMLDivElement>(null)
  const stopRef = useRef<(() => void) | null>(null)
  const [dragging, setDragging] = useState(false)
  const latest = useRef({ divider, onResize })
  latest.current = { divider, onResize }

  // A new layout, maximized pane or visibility, and the divider leaving, end the drag.
  useEffect(() => () => stopRef.current?.(), [endKey])

  const onPointerDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    const el = ref.current
    if (!el || !e.isPrimary || e.button !== 0 || dragOwner !== null) return
    e.preventDefault()
    const owner = {}
    dragOwner = owner
    const pointerId = e.pointerId
    const win = el.ownerDocument.defaultView ?? window
    const doc = el.ownerDocument
    const move = (ev: PointerEvent) => {
      if (ev.pointerId !== pointerId) return
      if ((ev.buttons & 1) === 0 || !el.isConnected) {
        stop()
        return
      }
      const box = container.current
      if (!box) return
      const { divider: d, onResize: resize } = latest.current
      resize(d.index, pointerFraction(box, d.orientation, ev.clientX, ev.clientY))
    }
    const up = (ev: PointerEvent) => {
      if (ev.pointerId === pointerId) stop()
    }
    const hidden = () => {
      if (doc.visibilityState === 'hidden') stop()
    }
    const listeners: [EventTarget, string, EventListener][] = [
      [win, 'pointermove', move as EventListener],
      [win, 'pointerup', up as EventListener],
      [win, 'pointercancel', up as EventListener],
      [win, 'blur', () => stop()],
      [doc, 'visibilitychange', hidden],
      [el, 'lostpointercapture', () => stop()],
    ]
    const stop = () => {
      if (stopRef.current !== stop) return
      stopRef.current = null
      if (dragOwner === owner) dragOwner = null
      for (const [target, type, fn] of listeners) target.removeEventListener(type, fn)
      try {
        if (el.hasPointerCapture?.(pointerId)) el.releasePointerCapture(pointerId)
      } catch {
        // the pointer is gone already
      }
      setDragging(false)
    }
    stopRef.current = stop
    for (const [target, type, fn] of listeners) target.addEventListener(type, fn)
    try {
      el.setPointerCapture?.(pointerId)
    } catch {
      // without capture the window still hears the moves
    }
    setDragging(true)
  }

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const next = keyedValue(divider.orientation, e.key, e.shiftKey, divider.value)
    if (next === null) return
    e.preventDefault()
    onResize(divider.index, next)
  }

  return (
    <div
      ref={ref}
      role="separator"
      tabIndex={0}
      aria-orientation={divider.orientation}
      aria-label={label}
      aria-valuemin={15}
      aria-valuemax={85}
      aria-valuenow={Math.round(divider.value * 100)}
      className={cx('kvw-divider', divider.orientation === 'vertical' ? 'is-vertical' : 'is-horizontal', dragging && 'is-dragging')}
      style={{ gridArea: divider.area }}
      onPointerDown={onPointerDown}
      onKeyDown={onKeyDown}
    />
  )
}

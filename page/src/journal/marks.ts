// Keyboard rules shared by the trade marks of the journal charts: one mark in the tab order,
// arrows to the previous or next trade, Home and End to the ends, and a mark revealed while it
// has visible keyboard focus.
import { useCallback, useRef, useState, type FocusEvent, type KeyboardEvent } from 'react'
import { arrowStep } from '../frame/kit'

/** True when the element shows keyboard focus (never for a focus from a pointer press). */
function showsFocus(el: Element): boolean {
  try {
    return el.matches(':focus-visible')
  } catch {
    return false
  }
}

/** The mark a key moves to from `from` of `count`, or null for a key the marks ignore. */
export function markKeyTarget(key: string, from: number, count: number): number | null {
  if (count <= 0) return null
  if (key === 'Home') return 0
  if (key === 'End') return count - 1
  const step = arrowStep(key)
  if (step === 0) return null
  return Math.min(count - 1, Math.max(0, from + step))
}

export interface RovingMarks {
  /** The mark in the tab order. */
  tabStop: number
  /** The mark revealed by visible keyboard focus, or null. */
  focused: number | null
  ref: (i: number) => (el: HTMLElement | null) => void
  onKeyDown: (i: number) => (e: KeyboardEvent<HTMLElement>) => void
  onFocus: (i: number) => (e: FocusEvent<HTMLElement>) => void
  onBlur: () => void
}

/** `onMove` runs before the newly chosen mark takes focus (the charts clear their hover there). */
export function useRovingMarks(count: number, onMove?: () => void): RovingMarks {
  const [stop, setStop] = useState(0)
  const [focused, setFocused] = useState<number | null>(null)
  const els = useRef<(HTMLElement | null)[]>([])
  const moved = useRef(onMove)
  moved.current = onMove
  const tabStop = Math.min(stop, Math.max(0, count - 1))

  const ref = useCallback((i: number) => (el: HTMLElement | null) => void (els.current[i] = el), [])
  const onKeyDown = (i: number) => (e: KeyboardEvent<HTMLElement>) => {
    const to = markKeyTarget(e.key, i, count)
    if (to === null) return
    e.preventDefault()
    moved.current?.()
    setStop(to)
    els.current[to]?.focus()
  }
  const onFocus = (i: number) => (e: FocusEvent<HTMLElement>) => {
    setStop(i)
    setFocused(showsFocus(e.currentTarget) ? i : null)
  }
  const onBlur = () => setFocused(null)
  return { tabStop, focused, ref, onKeyDown, onFocus, onBlur }
}

// Size hooks of the glass surfaces: an element's size followed with a resize observer, and a
// number measured from an element (a capped width, a content height).
import { useLayoutEffect, useRef, useState, type RefObject } from 'react'

export interface ElementSize {
  readonly width: number
  readonly height: number
}

const ZERO: ElementSize = { width: 0, height: 0 }

/** The element's size, followed as it changes. */
export function useElementSize(ref: RefObject<HTMLElement | null>): ElementSize {
  return useMeasured(ref, (el) => ({ width: el.offsetWidth, height: el.offsetHeight }), ZERO, sameSize)
}

function sameSize(a: ElementSize, b: ElementSize): boolean {
  return a.width === b.width && a.height === b.height
}

/**
 * A value read from the element on mount and after each resize of it (for example its width
 * capped at 720 px); `initial` until the element exists.
 */
export function useMeasured<T>(
  ref: RefObject<HTMLElement | null>,
  read: (element: HTMLElement) => T,
  initial: T,
  same: (a: T, b: T) => boolean = Object.is,
): T {
  const [value, setValue] = useState<T>(initial)
  const rule = useRef({ read, same })
  rule.current = { read, same }
  useLayoutEffect(() => {
    const el = ref.current
    if (!el) return
    const measure = () => {
      const next = rule.current.read(el)
      setValue((old) => (rule.current.same(old, next) ? old : next))
    }
    measure()
    window.addEventListener('resize', measure)
    let observer: ResizeObserver | null = null
    if (typeof ResizeObserver === 'function') {
      observer = new ResizeObserver(measure)
      observer.observe(el)
    }
    return () => {
      window.removeEventListener('resize', measure)
      observer?.disconnect()
    }
  }, [ref])
  return value
}

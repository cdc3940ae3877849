// A sliding indicator (thumb, pill, bar) that follows the active child of a list.
import { useLayoutEffect, type DependencyList, type RefObject } from 'react'

/**
 * Places style variables on the list for its child marked data-active="true": --ind-x, --ind-y
 * (offset position), --ind-w, --ind-h (size) and --ind-o (1, or 0 when nothing is active).
 * Measures again on every size change and whenever the dependencies change; data-ready="true"
 * arrives one frame after the first measurement so the first placement does not animate.
 */
export function useActiveIndicator(list: RefObject<HTMLElement | null>, deps: DependencyList): void {
  useLayoutEffect(() => {
    const el = list.current
    if (!el) return
    let frame = 0
    let first = true
    const measure = () => {
      const active = [...el.children].find(
        (c): c is HTMLElement => c instanceof HTMLElement && c.dataset.active === 'true',
      )
      if (active) {
        el.style.setProperty('--ind-x', active.offsetLeft + 'px')
        el.style.setProperty('--ind-y', active.offsetTop + 'px')
        el.style.setProperty('--ind-w', active.offsetWidth + 'px')
        el.style.setProperty('--ind-h', active.offsetHeight + 'px')
        el.style.setProperty('--ind-o', '1')
      } else {
        el.style.setProperty('--ind-o', '0')
      }
      if (first) {
        first = false
        if (el.dataset.ready !== 'true' && typeof requestAnimationFrame === 'function') {
          frame = requestAnimationFrame(() => {
            el.dataset.ready = 'true'
          })
        }
      }
    }
    measure()
    let observer: ResizeObserver | null = null
    if (typeof ResizeObserver === 'function') {
      observer = new ResizeObserver(measure)
      observer.observe(el)
      // A child can change size (a font arriving, a longer label) while the list keeps its own.
      for (const c of el.children) observer.observe(c)
    }
    return () => {
      observer?.disconnect()
      if (frame && typeof cancelAnimationFrame === 'function') cancelAnimationFrame(frame)
    }
    // The caller names what moves the indicator.
  }, deps)
}

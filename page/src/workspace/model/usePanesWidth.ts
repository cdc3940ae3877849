// The panes container's width as far as the compact rule needs it: measured by a resize
// observer and capped, so that widths beyond the limit cause no re-render.
import { useEffect, useState, type RefObject } from 'react'
import { COMPACT_WIDTH } from './grid'

export function usePanesWidth(container: RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(0)
  useEffect(() => {
    const el = container.current
    if (!el || typeof ResizeObserver === 'undefined') return
    const take = (w: number) => {
      if (w > 0) setWidth(Math.min(COMPACT_WIDTH, w))
    }
    const ro = new ResizeObserver((entries) => {
      for (const entry of entries) take(entry.contentRect.width)
    })
    ro.observe(el)
    take(el.getBoundingClientRect().width)
    return () => ro.disconnect()
  }, [container])
  return width
}

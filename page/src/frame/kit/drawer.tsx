// Closing a drawer from outside it: Escape, or a press anywhere that is not the drawer or a trigger.
import { useEffect, useRef, type RefObject } from 'react'
import { CrossIcon } from './icons'

type DrawerTarget = RefObject<Element | null> | Element | null

function resolve(target: DrawerTarget): Element | null {
  if (!target) return null
  return target instanceof Element ? target : target.current
}

/**
 * While enabled, Escape (unless an inner control already handled it) and a primary-button press
 * outside the drawer close it. Presses inside an element marked data-drawer-trigger do not, so
 * the button that opens the drawer never closes and reopens it.
 */
export function useDrawerDismiss(drawer: DrawerTarget, close: () => void, enabled: boolean): void {
  const latest = useRef({ drawer, close })
  latest.current = { drawer, close }
  useEffect(() => {
    if (!enabled || typeof document === 'undefined') return
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape' && !e.defaultPrevented) latest.current.close()
    }
    const onPress = (e: PointerEvent | MouseEvent) => {
      if (e.button !== 0) return
      const el = resolve(latest.current.drawer)
      const target = e.target instanceof Element ? e.target : e.target instanceof Node ? e.target.parentElement : null
      if (!el || !target) return
      if (el.contains(target) || target.closest('[data-drawer-trigger]')) return
      latest.current.close()
    }
    // Key events in the bubble phase, so an inner handler can claim Escape first; presses in the
    // capture phase, before any other handler can stop them.
    document.addEventListener('keydown', onKey)
    document.addEventListener('pointerdown', onPress, true)
    return () => {
      document.removeEventListener('keydown', onKey)
      document.removeEventListener('pointerdown', onPress, true)
    }
  }, [enabled])
}

/** The same rule as a component, for trees that prefer one. Renders nothing. */
export function DrawerDismiss({ drawer, close, enabled }: { drawer: DrawerTarget; close: () => void; enabled: boolean }) {
  useDrawerDismiss(drawer, close, enabled)
  return null
}

/** The round close button of a drawer; its label is its accessible name and tooltip. */
export function DrawerCloseButton({ label, onClose }: { label: string; onClose: () => void }) {
  return (
    <button type="button" className="kvd-drawer-close" aria-label={label} title={label} onClick={onClose}>
      <CrossIcon />
    </button>
  )
}

// Hold-to-confirm for lists of buttons: in hold mode a button acts only after it has been held
// (pointer or Enter/Space) for the whole time; anything that ends the press early cancels it.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent, type MouseEvent, type PointerEvent } from 'react'

/** What a hold button does, as the hold hint names it. */
export type HoldHint = 'open' | 'close' | 'delete'

/** How long the order and close buttons are held. */
export const HOLD_MS = 2000
/** How long a template's delete control is held. */
export const DELETE_HOLD_MS = 1000

/** The hold time of a button by its hint. */
export const holdTimeOf = (hint: HoldHint) => (hint === 'delete' ? DELETE_HOLD_MS : HOLD_MS)

export interface HoldButtonProps {
  onClick?: () => void
  onPointerDown?: (e: PointerEvent<HTMLElement>) => void
  onPointerUp?: () => void
  onPointerLeave?: () => void
  onPointerCancel?: () => void
  onKeyDown?: (e: KeyboardEvent<HTMLElement>) => void
  onKeyUp?: (e: KeyboardEvent<HTMLElement>) => void
  onBlur?: () => void
  onContextMenu?: (e: MouseEvent<HTMLElement>) => void
  'data-hold-hint'?: HoldHint
}

export interface HoldButtons<K> {
  /** The button being held, or null. */
  holdingKey: K | null
  /** When its hold started (ms), for a progress drawn elsewhere. */
  holdingSince: number | null
  /** The handlers of one button: a click in click mode, the hold in hold mode. */
  bind(key: K, action: () => void): HoldButtonProps
  cancel(): void
}

export interface HoldOptions {
  readonly ms?: number
  readonly hint?: HoldHint
}

const isHoldKey = (key: string) => key === 'Enter' || key === ' '

export function useHoldButtons<K extends string | number>(hold: boolean, { ms = HOLD_MS, hint = 'close' }: HoldOptions = {}): HoldButtons<K> {
  const [held, setHeld] = useState<{ key: K; since: number } | null>(null)
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null)
  const current = useRef<K | null>(null)
  const actions = useRef(new Map<K, () => void>())

  const cancel = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current)
    timer.current = null
    if (current.current === null) return
    current.current = null
    setHeld(null)
  }, [])

  const start = useCallback(
    (key: K) => {
      cancel()
      current.current = key
      setHeld({ key, since: Date.now() })
      timer.current = setTimeout(() => {
        timer.current = null
        current.current = null
        setHeld(null)
        actions.current.get(key)?.()
      }, ms)
    },
    [cancel, ms],
  )

  // Leaving hold mode, or the buttons going away, ends a hold under way.
  useEffect(() => {
    if (!hold) cancel()
  }, [hold, cancel])
  useEffect(() => cancel, [cancel])

  const bind = (key: K, action: () => void): HoldButtonProps => {
    actions.current.set(key, action)
    if (!hold) return { onClick: action }
    const end = () => {
      if (current.current === key) cancel()
    }
    return {
      'data-hold-hint': hint,
      onPointerDown(e) {
        if (e.button === 0 && e.isPrimary) start(key)
      },
      onPointerUp: end,
      onPointerLeave: end,
      onPointerCancel: end,
      onBlur: end,
      onKeyDown(e) {
        if (!isHoldKey(e.key)) return
        // A held key repeats; the hold it started goes on.
        e.preventDefault()
        if (!e.repeat) start(key)
      },
      onKeyUp(e) {
        if (isHoldKey(e.key)) end()
      },
      onContextMenu(e) {
        e.preventDefault()
      },
    }
  }

  return { holdingKey: held?.key ?? null, holdingSince: held?.since ?? null, bind, cancel }
}

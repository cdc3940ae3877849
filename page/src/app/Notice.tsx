// Transient notices: shown, faded after 2.6 s and gone after 3 s.
import { useEffect, useState, type ReactNode } from 'react'
import { cx } from '../frame/kit'

export const NOTICE_FADE_MS = 2600
export const NOTICE_HIDE_MS = 3000

/** Shown from a change of `trigger` until it fades and goes; nothing for an empty trigger. */
function useTransient(trigger: string): { shown: boolean; fading: boolean } {
  const [state, setState] = useState({ trigger, phase: 'shown' as 'shown' | 'fading' | 'gone' })
  // A new trigger shows at once, in the same render.
  let phase = state.phase
  if (state.trigger !== trigger) {
    phase = 'shown'
    setState({ trigger, phase })
  }
  useEffect(() => {
    if (!trigger) return
    const fade = setTimeout(() => setState({ trigger, phase: 'fading' }), NOTICE_FADE_MS)
    const hide = setTimeout(() => setState({ trigger, phase: 'gone' }), NOTICE_HIDE_MS)
    return () => {
      clearTimeout(fade)
      clearTimeout(hide)
    }
  }, [trigger])
  return { shown: trigger !== '' && phase !== 'gone', fading: phase === 'fading' }
}

/** A short text in a status element; each new text restarts its time. */
export function Notice({ text, className }: { text: string; className?: string }) {
  const { shown, fading } = useTransient(text)
  if (!shown) return null
  return (
    <div className={cx('kvd-notice', className, fading && 'is-fading')} role="status">
      {text}
    </div>
  )
}

export interface OutcomeNoticeProps {
  /** Each new id restarts the time. */
  id: string
  className?: string
  /** The outcome word, carried as `data-outcome` for the look. */
  outcome: string
  children: ReactNode
}

/** The result of one operation, timed like `Notice`. */
export function OutcomeNotice({ id, className, outcome, children }: OutcomeNoticeProps) {
  const { shown, fading } = useTransient(id)
  if (!shown) return null
  return (
    <p className={cx('kvd-notice', className, fading && 'is-fading')} role="status" data-outcome={outcome}>
      {children}
    </p>
  )
}

// When the chart menu's alert rows may create a rule, and when a time row has to be looked at again.
import type { AlertTarget } from '../pane/paneModel'

/** The longest delay a browser timer keeps; longer ones fire at once. */
export const MAX_TIMER_MS = 2 ** 31 - 1

export interface AlertRowInput {
  /** The click's target, null when the pane had no alert scope. */
  readonly target: AlertTarget | null
  /** The context key of the active pane's feed. */
  readonly contextKey: string | null
  /** The broker offset of this account's terminal and server when it is the active one and known. */
  readonly offsetMs: number | null
  readonly now: number
}

/** The target when it belongs to the pane's current context, else null (its rows show "—"). */
export function ownTarget(input: AlertRowInput): AlertTarget | null {
  const t = input.target
  return t && input.contextKey !== null && t.contextKey === input.contextKey ? t : null
}

export function priceRowEnabled(input: AlertRowInput): boolean {
  const t = ownTarget(input)
  return t !== null && Number.isFinite(t.price) && t.price > 0 && t.isCurrent()
}

export function timeRowEnabled(input: AlertRowInput): boolean {
  const t = ownTarget(input)
  if (!t || t.timeMs === null || !Number.isFinite(t.timeMs)) return false
  const open = t.currentCandleTimeMs
  if (open === null || !(t.timeMs > open)) return false
  if (t.quoteTimeMs !== null && !(t.timeMs > t.quoteTimeMs)) return false
  if (input.offsetMs === null || !Number.isFinite(input.offsetMs)) return false
  if (!(t.timeMs - input.offsetMs > input.now)) return false
  return t.isCurrent('time')
}

/**
 * Milliseconds until an enabled time row's target passes, when a timer can wait that long
 * (1 ms to 2^31 - 1 ms); else null.
 */
export function timeRowDelay(input: AlertRowInput): number | null {
  const t = ownTarget(input)
  if (!t || t.timeMs === null || input.offsetMs === null) return null
  const delay = Math.ceil(t.timeMs - input.offsetMs - input.now)
  return delay >= 1 && delay <= MAX_TIMER_MS ? delay : null
}

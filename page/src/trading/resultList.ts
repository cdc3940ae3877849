// The order bar's results: one entry per request id, newest first, at most five once the
// finished ones are let go; a request still sending, and one whose outcome is unknown, always
// stays.
import type { OrderEntry } from './runners'

export const MAX_RESULTS = 5
/** A finished entry starts fading here, and is gone here. */
export const RESULT_FADE_MS = 2700
export const RESULT_GONE_MS = 3000

export const isSending = (e: OrderEntry) => e.status.kind === 'sending'

/**
 * An entry whose outcome is unknown stays until dismissed: it is the only trace of an order
 * that may have executed, and it asks the user to check MT5 first.
 */
export const staysUntilDismissed = (e: OrderEntry) => e.status.kind === 'done' && e.status.result.outcome === 'unknown'

/**
 * A report replaces its request's entry or goes first; then the oldest finished entries beyond
 * five go, never one still sending. Entries that wait to be dismissed stay and are not counted,
 * so that however many there are, the next result still shows.
 */
export function applyResult(list: readonly OrderEntry[], entry: OrderEntry): readonly OrderEntry[] {
  const at = list.findIndex((e) => e.requestId === entry.requestId)
  const next = at >= 0 ? list.map((e, i) => (i === at ? entry : e)) : [entry, ...list]
  let over = next.filter((e) => !staysUntilDismissed(e)).length - MAX_RESULTS
  if (over <= 0) return next
  const kept: OrderEntry[] = []
  for (let i = next.length - 1; i >= 0; i--) {
    const e = next[i]!
    if (over > 0 && !isSending(e) && !staysUntilDismissed(e)) over--
    else kept.push(e)
  }
  return kept.reverse()
}

/** Dismissing leaves a sending entry in place. */
export function dismissResult(list: readonly OrderEntry[], requestId: string): readonly OrderEntry[] {
  const e = list.find((x) => x.requestId === requestId)
  return e && !isSending(e) ? list.filter((x) => x !== e) : list
}

// What the dock reads of the order client: the latest close and cancel statuses, the tickets
// being closed, and the lines it shows for them.
import type { Locale } from '../i18n/locale'
import type { DockText } from './dockText'

export interface CloseResult {
  outcome: 'closed' | 'partial' | 'rejected' | 'unknown'
  ticket: number
  retcode: number | null
  order: number | null
  deal: number | null
  comment: string | null
  remainingVolume: number | null
}

export interface CancelResult {
  outcome: 'cancelled' | 'rejected' | 'unknown'
  ticket: number
  retcode: number | null
  comment: string | null
}

/** The progress of one ticket request, as the accounts store holds the latest of each kind. */
export type TicketStatus<R> = { readonly ticket: number; readonly accountKey: string } & (
  | { readonly kind: 'sending' }
  | { readonly kind: 'failed'; readonly code: string }
  | { readonly kind: 'not_sent'; readonly code: string }
  | { readonly kind: 'done'; readonly result: R }
)

export interface ClosingTicketSet {
  readonly accountKey: string
  readonly tickets: ReadonlySet<number>
}

export interface StatusLine {
  tone: 'info' | 'warn' | 'error'
  text: string
  /** The error code or the known details of the answer. */
  detail: string | null
  /** A finished request's info line fades and goes. */
  fades: boolean
  /** A different result restarts the fade. */
  key: string
}

const details = (parts: (string | null)[]) => {
  const known = parts.filter((p): p is string => p !== null && p !== '')
  return known.length > 0 ? known.join(' · ') : null
}

export function closeStatusLine(status: TicketStatus<CloseResult>, t: DockText, loc: Locale): StatusLine {
  const n = loc.ltr(String(status.ticket))
  const c = t.close
  if (status.kind === 'sending') return { tone: 'info', text: c.sending(n), detail: null, fades: false, key: 'sending|' + status.ticket }
  if (status.kind === 'failed' || status.kind === 'not_sent') {
    return { tone: 'error', text: c.failed(n), detail: t.error(loc.ltr(status.code)), fades: false, key: 'failed|' + status.ticket + '|' + status.code }
  }
  const r = status.result
  const detail = details([
    r.retcode === null ? null : t.detail.retcode(loc.ltr(String(r.retcode))),
    r.order ? t.detail.order(loc.ltr(String(r.order))) : null,
    r.deal ? t.detail.deal(loc.ltr(String(r.deal))) : null,
    r.comment,
  ])
  const key = 'done|' + status.ticket + '|' + (r.order ?? '') + '|' + (r.deal ?? '') + '|' + r.outcome
  switch (r.outcome) {
    case 'closed':
      return { tone: 'info', text: c.closed(n), detail, fades: true, key }
    case 'partial':
      return {
        tone: 'warn',
        text: c.partial(n) + (r.remainingVolume === null ? c.openUnknown : c.stillOpen(loc.fixed(r.remainingVolume, 2))),
        detail,
        fades: false,
        key,
      }
    case 'rejected':
      return { tone: 'error', text: c.rejected(n), detail, fades: false, key }
    case 'unknown':
      return { tone: 'warn', text: c.unknown(n), detail, fades: false, key }
  }
}

export function cancelStatusLine(status: TicketStatus<CancelResult>, t: DockText, loc: Locale): StatusLine {
  const n = loc.ltr(String(status.ticket))
  const c = t.cancel
  if (status.kind === 'sending') return { tone: 'info', text: c.sending(n), detail: null, fades: false, key: 'sending|' + status.ticket }
  if (status.kind === 'failed' || status.kind === 'not_sent') {
    return { tone: 'error', text: c.failed(n), detail: t.error(loc.ltr(status.code)), fades: false, key: 'failed|' + status.ticket + '|' + status.code }
  }
  const r = status.result
  const detail = details([r.retcode === null ? null : t.detail.retcode(loc.ltr(String(r.retcode))), r.comment])
  const key = 'done|' + status.ticket + '|' + (r.retcode ?? '') + '|' + r.outcome
  switch (r.outcome) {
    case 'cancelled':
      return { tone: 'info', text: c.cancelled(n), detail, fades: true, key }
    case 'rejected':
      return { tone: 'error', text: c.rejected(n), detail, fades: false, key }
    case 'unknown':
      return { tone: 'warn', text: c.unknown(n), detail, fades: false, key }
  }
}

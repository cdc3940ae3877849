// The status line under a trade label: what became of the last close, SL/TP change, pending
// change or cancel of that ticket, and the pane's own refusals.
import type { ChartTradeText } from './chartTradeText'
import { PENDING_LABEL_TEXT } from './chartTradeText'
import type { CancelStatus, CloseStatus, PendingChangeStatus, SltpStatus } from './orderModel'

export type LabelTone = 'info' | 'error' | 'warn'

export interface LabelStatus {
  readonly text: string
  readonly tone: LabelTone
}

/** A refusal of the pane's own checks, for one deal. */
export interface LocalError {
  readonly deal: number
  readonly code: string
}

interface Known {
  readonly retcode: number | null
  readonly comment: string | null
}

const suffix = (t: ChartTradeText, r: Known, withComment: boolean) =>
  (r.retcode !== null ? t.retcode(r.retcode) : '') + (withComment && r.comment ? ' (' + r.comment + ')' : '')

const mine = (s: { accountKey: string; ticket: number } | null, accountKey: string, ticket: number) => s !== null && s.accountKey === accountKey && s.ticket === ticket

export function closeStatusText(
  t: ChartTradeText,
  status: CloseStatus | null,
  own: LocalError | null,
  accountKey: string,
  ticket: number,
  volume: (v: number) => string,
): LabelStatus | null {
  if (own && own.deal === ticket) return { text: t.closeFailed(ticket, own.code), tone: 'error' }
  if (!status || !mine(status, accountKey, ticket)) return null
  if (status.kind === 'sending') return { text: t.closeSending(ticket), tone: 'info' }
  if (status.kind !== 'done') return { text: t.closeFailed(ticket, status.code), tone: 'error' }
  const r = status.result
  const tail = suffix(t, r, false)
  switch (r.outcome) {
    case 'closed':
      return null
    case 'rejected':
      return { text: t.closeRejected(ticket) + tail, tone: 'error' }
    case 'partial':
      return { text: t.partial(ticket) + (r.remainingVolume !== null ? t.stillOpen(volume(r.remainingVolume)) : t.volumeUnknown) + tail, tone: 'warn' }
    default:
      return { text: t.closeUnknown(ticket) + tail, tone: 'warn' }
  }
}

export function sltpStatusText(t: ChartTradeText, status: SltpStatus | null, own: LocalError | null, accountKey: string, ticket: number): LabelStatus | null {
  if (own && own.deal === ticket) return { text: t.sltpFailed(ticket, own.code), tone: 'error' }
  if (!status || !mine(status, accountKey, ticket)) return null
  if (status.kind === 'sending') return { text: t.sltpSending(ticket), tone: 'info' }
  if (status.kind !== 'done') return { text: t.sltpFailed(ticket, status.code), tone: 'error' }
  const r = status.result
  if (r.outcome === 'done') return null
  const tail = suffix(t, r, true)
  return r.outcome === 'rejected' ? { text: t.sltpRejected(ticket) + tail, tone: 'error' } : { text: t.sltpUnknown(ticket) + tail, tone: 'warn' }
}

/** Under a pending order's label: the pending-change text before the cancel text. */
export function pendingStatusText(
  t: ChartTradeText,
  change: PendingChangeStatus | null,
  cancel: CancelStatus | null,
  accountKey: string,
  ticket: number,
): LabelStatus | null {
  if (change && mine(change, accountKey, ticket)) {
    const p = PENDING_LABEL_TEXT
    if (change.kind === 'sending') return { text: p.sending(ticket), tone: 'info' }
    if (change.kind !== 'done') return { text: p.failed(ticket, change.code), tone: 'error' }
    const r = change.result
    if (r.outcome !== 'done') {
      const tail = suffix(t, r, true)
      return r.outcome === 'rejected' ? { text: p.rejected(ticket) + tail, tone: 'error' } : { text: p.unknown(ticket) + tail, tone: 'warn' }
    }
  }
  if (!cancel || !mine(cancel, accountKey, ticket)) return null
  if (cancel.kind === 'sending') return { text: t.cancelSending(ticket), tone: 'info' }
  if (cancel.kind !== 'done') return { text: t.cancelFailed(ticket, cancel.code), tone: 'error' }
  const r = cancel.result
  if (r.outcome === 'cancelled') return null
  const tail = suffix(t, r, true)
  return r.outcome === 'rejected' ? { text: t.cancelRejected(ticket) + tail, tone: 'error' } : { text: t.cancelUnknown(ticket) + tail, tone: 'warn' }
}

// The seven order commands, each sent with exactly its arguments and read by its reader. They go
// straight to the host, never through the connect queue; the host's trade queue orders them.
import { invoke } from '../frame/host'
import { errorCodeOf } from '../account/errors'
import {
  readCancelAnswer,
  readCloseAllAnswer,
  readCloseAnswer,
  readOpenAnswer,
  readPendingAnswer,
  readPendingChangeAnswer,
  readSltpAnswer,
  unknownCancel,
  unknownClose,
  unknownOpen,
  unknownPending,
  unknownPendingChange,
  unknownSltp,
} from './readers'
import type {
  AccountFields,
  CancelOutcome,
  CancelRequest,
  CloseAllEntry,
  CloseAllRequest,
  CloseOutcome,
  CloseRequest,
  OpenOutcome,
  OpenRequest,
  PendingChangeOutcome,
  PendingChangeRequest,
  PendingOutcome,
  PendingRequest,
  SltpOutcome,
  SltpRequest,
} from './orderModel'

/** The host's answer as read, or the code of a call it refused (nothing was sent). */
export type CallResult<T> = { readonly ok: true; readonly outcome: T } | { readonly ok: false; readonly code: string }

/** How a call reaches the host: the frame's `invoke` unless a test gives another. */
export type Invoke = (cmd: string, args: Record<string, unknown>) => Promise<unknown>

const account = (r: AccountFields) => ({ context: r.context, terminalPath: r.terminalPath, login: r.login, server: r.server })

async function call<T>(
  send: Invoke,
  cmd: string,
  args: Record<string, unknown>,
  read: (answer: unknown) => T,
  unknown: () => T,
): Promise<CallResult<T>> {
  let answer: unknown
  try {
    answer = await send(cmd, args)
  } catch (e) {
    return { ok: false, code: errorCodeOf(e) }
  }
  // An answer the reader cannot take apart proves nothing.
  try {
    return { ok: true, outcome: read(answer) }
  } catch {
    return { ok: true, outcome: unknown() }
  }
}

export function sendOpen(r: OpenRequest, send: Invoke = invoke): Promise<CallResult<OpenOutcome>> {
  const args = { ...account(r), symbol: r.symbol, side: r.side, volumeText: r.volumeText, requestId: r.requestId, sl: r.sl, tp: r.tp }
  return call(send, 'open_mt5_position', args, (a) => readOpenAnswer(a, r), () => unknownOpen(r))
}

export function sendPending(r: PendingRequest, send: Invoke = invoke): Promise<CallResult<PendingOutcome>> {
  const args = {
    ...account(r),
    symbol: r.symbol,
    kind: r.kind,
    volumeText: r.volumeText,
    requestId: r.requestId,
    price: r.price,
    sl: r.sl,
    tp: r.tp,
    expiration: r.expiration,
  }
  return call(send, 'place_mt5_pending', args, (a) => readPendingAnswer(a, r), () => unknownPending(r))
}

export function sendClose(r: CloseRequest, send: Invoke = invoke): Promise<CallResult<CloseOutcome>> {
  return call(send, 'close_mt5_position', { ...account(r), ticket: r.ticket }, (a) => readCloseAnswer(a, r), () => unknownClose(r.ticket))
}

export function sendCloseAll(r: CloseAllRequest, send: Invoke = invoke): Promise<CallResult<CloseAllEntry[]>> {
  return call(
    send,
    'close_all_mt5_positions',
    { ...account(r), tickets: [...r.tickets] },
    (a) => readCloseAllAnswer(a, r),
    () => r.tickets.map((ticket): CloseAllEntry => ({ kind: 'done', result: unknownClose(ticket) })),
  )
}

export function sendSltp(r: SltpRequest, send: Invoke = invoke): Promise<CallResult<SltpOutcome>> {
  return call(send, 'modify_mt5_sltp', { ...account(r), ticket: r.ticket, sl: r.sl, tp: r.tp }, (a) => readSltpAnswer(a, r), () => unknownSltp(r))
}

export function sendPendingChange(r: PendingChangeRequest, send: Invoke = invoke): Promise<CallResult<PendingChangeOutcome>> {
  const args = { ...account(r), ticket: r.ticket, price: r.price, sl: r.sl, tp: r.tp }
  return call(send, 'modify_mt5_pending', args, (a) => readPendingChangeAnswer(a, r), () => unknownPendingChange(r))
}

export function sendCancel(r: CancelRequest, send: Invoke = invoke): Promise<CallResult<CancelOutcome>> {
  return call(send, 'cancel_mt5_order', { ...account(r), ticket: r.ticket }, (a) => readCancelAnswer(a, r), () => unknownCancel(r.ticket))
}

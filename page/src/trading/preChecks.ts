// The checks a request passes before anything is sent: the accounts state, then its own fields,
// each refusal named by its code. A passing check gives the request with the active account's
// identity and context.
import { activeAccount, type LiveAccount, type LiveAccountsState } from '../account/accountsState'
import {
  isId,
  isLevel,
  isPendingKind,
  isPositivePrice,
  isRequestId,
  isSymbolText,
  isVolumeText,
  pendingKindOfType,
  sideOfKind,
  type AccountFields,
  type CancelRequest,
  type Checked,
  type CloseAllRequest,
  type CloseRequest,
  type OpenIntent,
  type OpenRequest,
  type PendingChangeRequest,
  type PendingIntent,
  type PendingKind,
  type PendingRequest,
  type SltpRequest,
} from './orderModel'

type AccountCheck = { readonly account: LiveAccount; readonly fields: AccountFields } | { readonly error: string }

/** The first three account checks; `snapshot` adds the fourth (a snapshot of this very account). */
function checkAccount(state: LiveAccountsState, snapshot: boolean): AccountCheck {
  if (state.restoring || state.switching) return { error: 'switch_in_progress' }
  const account = activeAccount(state)
  if (!account) return { error: 'account_unavailable' }
  if (account.mismatch) return { error: 'account_identity_mismatch' }
  const { identity, accountContext } = account.session
  if (snapshot) {
    const s = account.snapshot
    if (
      !s ||
      s.account.terminalPath.toLowerCase() !== identity.terminalPath.toLowerCase() ||
      s.account.login !== identity.login ||
      s.account.server !== identity.server
    ) {
      return { error: 'account_identity_mismatch' }
    }
  }
  return {
    account,
    fields: {
      accountKey: account.key,
      epoch: state.epoch,
      terminalPath: identity.terminalPath,
      login: identity.login,
      server: identity.server,
      context: accountContext,
    },
  }
}

const isStop = (v: unknown): v is number | null => v === null || isPositivePrice(v)

/** Stop levels on their side of the price, strictly; null and 0 (none) pass. */
function stopsOnSide(kind: PendingKind, price: number, sl: number | null, tp: number | null): boolean {
  const slSet = sl !== null && sl !== 0
  const tpSet = tp !== null && tp !== 0
  if (sideOfKind(kind) === 'buy') return (!slSet || sl < price) && (!tpSet || tp > price)
  return (!slSet || sl > price) && (!tpSet || tp < price)
}

export function checkOpenRequest(state: LiveAccountsState, intent: OpenIntent, requestId: string): Checked<OpenRequest> {
  const a = checkAccount(state, false)
  if ('error' in a) return a
  if (!isSymbolText(intent.symbol)) return { error: 'symbol_invalid' }
  if (intent.side !== 'buy' && intent.side !== 'sell') return { error: 'side_invalid' }
  if (!isVolumeText(intent.volumeText)) return { error: 'volume_invalid' }
  if (!isRequestId(requestId)) return { error: 'request_id_invalid' }
  if (!isStop(intent.sl) || !isStop(intent.tp)) return { error: 'stop_invalid' }
  return {
    ...a.fields,
    symbol: intent.symbol,
    side: intent.side,
    volumeText: intent.volumeText,
    volume: Number(intent.volumeText),
    requestId,
    sl: intent.sl,
    tp: intent.tp,
  }
}

export function checkPendingRequest(state: LiveAccountsState, intent: PendingIntent, requestId: string): Checked<PendingRequest> {
  const a = checkAccount(state, false)
  if ('error' in a) return a
  const { kind, price, sl, tp, expiration } = intent
  if (!isSymbolText(intent.symbol)) return { error: 'symbol_invalid' }
  if (!isPendingKind(kind)) return { error: 'kind_invalid' }
  if (!isVolumeText(intent.volumeText)) return { error: 'volume_invalid' }
  if (!isRequestId(requestId)) return { error: 'request_id_invalid' }
  if (!isPositivePrice(price)) return { error: 'price_invalid' }
  if (!isStop(sl) || !isStop(tp)) return { error: 'stop_invalid' }
  if (expiration !== null && !isId(expiration)) return { error: 'expiration_invalid' }
  if (!stopsOnSide(kind, price, sl, tp)) return { error: 'stop_side_invalid' }
  return {
    ...a.fields,
    symbol: intent.symbol,
    kind,
    volumeText: intent.volumeText,
    volume: Number(intent.volumeText),
    requestId,
    price,
    sl,
    tp,
    expiration,
  }
}

export function checkCloseRequest(state: LiveAccountsState, ticket: number): Checked<CloseRequest> {
  if (!isId(ticket)) return { error: 'close_request_invalid' }
  const a = checkAccount(state, true)
  if ('error' in a) return a
  if (!a.account.snapshot!.positions.some((p) => p.ticket === ticket)) return { error: 'position_not_found' }
  return { ...a.fields, ticket }
}

export function checkCloseAllRequest(state: LiveAccountsState): Checked<CloseAllRequest> {
  const a = checkAccount(state, true)
  if ('error' in a) return a
  const positions = a.account.snapshot!.positions
  if (positions.length === 0) return { error: 'no_positions' }
  return { ...a.fields, tickets: positions.map((p) => p.ticket) }
}

const sameLevel = (a: number, b: number) => Math.abs(a - b) <= 1e-9 * Math.max(1, Math.abs(a))

export function checkSltpRequest(state: LiveAccountsState, ticket: number, sl: number, tp: number): Checked<SltpRequest> {
  if (!isId(ticket) || !isLevel(sl) || !isLevel(tp)) return { error: 'sltp_request_invalid' }
  const a = checkAccount(state, true)
  if ('error' in a) return a
  const p = a.account.snapshot!.positions.find((x) => x.ticket === ticket)
  if (!p) return { error: 'position_not_found' }
  const open = p.openPrice
  const wrong = p.side === 'buy' ? (sl > 0 && sl > open) || (tp > 0 && tp < open) : (tp > 0 && tp > open) || (sl > 0 && sl < open)
  if (wrong) return { error: 'sltp_wrong_side' }
  if (sameLevel(sl, p.sl) && sameLevel(tp, p.tp)) return { error: 'sltp_unchanged' }
  return { ...a.fields, ticket, sl, tp, currency: a.account.session.identity.currency }
}

const near = (a: number, b: number) => Math.abs(a - b) <= 1e-9 * Math.max(1, Math.abs(a), Math.abs(b))

export function checkPendingChangeRequest(
  state: LiveAccountsState,
  ticket: number,
  price: number,
  sl: number,
  tp: number,
): Checked<PendingChangeRequest> {
  if (!isId(ticket) || !isPositivePrice(price) || !isLevel(sl) || !isLevel(tp)) return { error: 'modify_pending_request_invalid' }
  const a = checkAccount(state, true)
  if ('error' in a) return a
  const order = a.account.snapshot!.orders.find((o) => o.ticket === ticket)
  if (!order) return { error: 'order_not_found' }
  const kind = pendingKindOfType(order.type)
  if (!kind) return { error: 'order_not_pending' }
  const market = order.currentPrice
  const onSide =
    isPositivePrice(market) &&
    (kind === 'buy_limit' || kind === 'sell_stop' ? price < market : price > market)
  if (!onSide) return { error: 'price_side_invalid' }
  if (!stopsOnSide(kind, price, sl, tp)) return { error: 'stop_side_invalid' }
  if (near(price, order.price) && near(sl, order.sl) && near(tp, order.tp)) return { error: 'modify_pending_unchanged' }
  return { ...a.fields, ticket, kind, price, sl, tp }
}

export function checkCancelRequest(state: LiveAccountsState, ticket: number): Checked<CancelRequest> {
  if (!isId(ticket)) return { error: 'cancel_request_invalid' }
  const a = checkAccount(state, true)
  if ('error' in a) return a
  if (!a.account.snapshot!.orders.some((o) => o.ticket === ticket)) return { error: 'order_not_found' }
  return { ...a.fields, ticket }
}

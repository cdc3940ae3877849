// The trade history hook's state, the read target it follows in the live accounts state, and
// what the history pages make of the two.
import { buildClosedTrades, type ClosedTrade } from './closedTrades'
import type { HistoryIdentity, HistorySession, TradeHistory } from './history'

// ---- The live accounts state as far as the history needs it ---------------------------------

export interface HistoryLiveIdentity extends HistoryIdentity {
  accountEnvironment: string
}

export interface HistoryLiveSession extends HistorySession {
  identity: HistoryLiveIdentity
}

export interface HistoryLiveAccount {
  key: string
  /** The lower-cased terminal path. */
  terminalKey: string
  session: HistoryLiveSession
  /** What the terminal reports instead of this account. */
  mismatch: { login: number; server: string } | null
}

export interface HistoryLiveState<A extends HistoryLiveAccount = HistoryLiveAccount> {
  accounts: readonly A[]
  activeKey: string | null
  restoring: boolean
  switching: object | null
  epoch: number
}

export interface HistoryTarget {
  key: string
  epoch: number
}

function activeOf<A extends HistoryLiveAccount>(live: HistoryLiveState<A>): A | null {
  return live.activeKey === null ? null : (live.accounts.find((a) => a.key === live.activeKey) ?? null)
}

/** The active account the history is read for: none while restoring or switching, without one, or while it mismatches its terminal. */
export function historyTarget(live: HistoryLiveState): HistoryTarget | null {
  if (live.restoring || live.switching) return null
  const account = activeOf(live)
  return account && !account.mismatch ? { key: account.key, epoch: live.epoch } : null
}

/** The session of the target while it is still the active, matching account of that epoch, else null. */
export function targetSession(live: HistoryLiveState, target: HistoryTarget): HistorySession | null {
  const now = historyTarget(live)
  if (!now || now.key !== target.key || now.epoch !== target.epoch) return null
  return activeOf(live)?.session ?? null
}

// ---- Load state --------------------------------------------------------------------------------

interface LoadMeta {
  key: string
  epoch: number
  /** The run this state belongs to. */
  request: number
  /** The reload token it was read for. */
  token: number
  recentOnly: boolean
}

export type HistoryLoadState =
  | { status: 'idle' }
  | (LoadMeta & { status: 'loading' })
  | (LoadMeta & { status: 'refreshing'; history: TradeHistory })
  | (LoadMeta & { status: 'ready'; history: TradeHistory })
  | (LoadMeta & { status: 'error'; code: string; last: TradeHistory | null })

export const IDLE_HISTORY: HistoryLoadState = Object.freeze({ status: 'idle' })

export type HistoryLoadAction =
  | { type: 'clear' }
  | { type: 'start'; key: string; epoch: number; request: number; token: number; recentOnly: boolean }
  | { type: 'loaded'; request: number; history: TradeHistory }
  | { type: 'failed'; request: number; code: string }
  /** The run was superseded; `token` is the one its fallback state keeps. */
  | { type: 'cancelled'; request: number; token: number }

/** True when the state belongs to this account, epoch and mode. */
export function loadStateFor(state: HistoryLoadState, key: string, epoch: number, recentOnly: boolean): boolean {
  return state.status !== 'idle' && state.key === key && state.epoch === epoch && state.recentOnly === recentOnly
}

/** The history a state holds: the loaded one, the one being refreshed, or the last good one beside an error. */
export function historyOf(state: HistoryLoadState): TradeHistory | null {
  switch (state.status) {
    case 'ready':
    case 'refreshing':
      return state.history
    case 'error':
      return state.last
    default:
      return null
  }
}

export function historyLoadReducer(state: HistoryLoadState, action: HistoryLoadAction): HistoryLoadState {
  switch (action.type) {
    case 'clear':
      return IDLE_HISTORY
    case 'start': {
      const { key, epoch, request, token, recentOnly } = action
      const kept = loadStateFor(state, key, epoch, recentOnly) ? historyOf(state) : null
      return kept ? { status: 'refreshing', key, epoch, request, token, recentOnly, history: kept } : { status: 'loading', key, epoch, request, token, recentOnly }
    }
    case 'loaded':
    case 'failed':
    case 'cancelled': {
      if ((state.status !== 'loading' && state.status !== 'refreshing') || state.request !== action.request) return state
      const { key, epoch, request, token, recentOnly } = state
      const meta = { key, epoch, request, token, recentOnly }
      if (action.type === 'loaded') return { ...meta, status: 'ready', history: action.history }
      if (action.type === 'failed') return { ...meta, status: 'error', code: action.code, last: state.status === 'refreshing' ? state.history : null }
      return state.status === 'refreshing' ? { ...meta, status: 'ready', token: action.token, history: state.history } : IDLE_HISTORY
    }
  }
}

// ---- What the pages make of it -----------------------------------------------------------------

export type HistoryViewKind<A extends HistoryLiveAccount = HistoryLiveAccount> =
  | { kind: 'waiting' }
  | { kind: 'no-account' }
  | { kind: 'loading'; account: A }
  | { kind: 'unavailable'; account: A; reason: 'mismatch' }
  | { kind: 'unavailable'; account: A; reason: 'error'; code: string }
  | { kind: 'ready'; account: A; history: TradeHistory }

/** What a history page shows for the accounts state and the (full) history's load state. */
export function historyViewKind<A extends HistoryLiveAccount>(live: HistoryLiveState<A>, load: HistoryLoadState): HistoryViewKind<A> {
  if (live.switching) return { kind: 'waiting' }
  const account = activeOf(live)
  if (!account) return { kind: live.restoring ? 'waiting' : 'no-account' }
  if (account.mismatch) return { kind: 'unavailable', account, reason: 'mismatch' }
  if (load.status === 'idle' || load.status === 'loading' || load.recentOnly || load.key !== account.key || load.epoch !== live.epoch) {
    return { kind: 'loading', account }
  }
  if (load.status === 'error') return { kind: 'unavailable', account, reason: 'error', code: load.code }
  const { history } = load
  const identity = account.session.identity
  const same =
    history.account.terminalPath.toLowerCase() === account.terminalKey &&
    history.account.login === identity.login &&
    history.account.server === identity.server &&
    history.currency === identity.currency
  return same ? { kind: 'ready', account, history } : { kind: 'unavailable', account, reason: 'mismatch' }
}

const tradesCache = new WeakMap<TradeHistory, ClosedTrade[]>()

/** The closed trades of a history, built once per history. */
export function closedTradesOfHistory(history: TradeHistory): ClosedTrade[] {
  let trades = tradesCache.get(history)
  if (!trades) {
    trades = buildClosedTrades(history.deals)
    tradesCache.set(history, trades)
  }
  return trades
}

/** The closed trades of the loaded (or last good) full history; none for a recent-only or missing one. */
export function closedTradesOf(load: HistoryLoadState): readonly ClosedTrade[] {
  if (load.status === 'idle' || load.recentOnly) return []
  const history = historyOf(load)
  return history ? closedTradesOfHistory(history) : []
}

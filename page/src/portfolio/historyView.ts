// The dock's History view: the account's closed positions and balance operations of a range,
// or the state that keeps them from being shown.
import { activeAccount, errorCategory, type LiveAccount, type LiveAccountsState } from '../account'
import type { SampleSnapshot } from '../frame/sampleData'
import {
  historyOf,
  inWindow,
  resolveJournalRange,
  type HistoryLoadState,
  type JournalRange,
  type JournalRangeError,
  type JournalRangeField,
  type TradeHistory,
} from '../journal'
import { buildHistoryRows, type HistoryLimit, type HistoryRow, type LevelsLookup } from './historyRows'
import { liveTradeData, snapshotMatches } from './tradeView'

export interface HistoryViewData {
  rows: HistoryRow[]
  /** Shown rows of the whole read, before the range. */
  total: number
  readAt: number
  currency: string
  /** Where the read starts; null when unknown. */
  fromMs: number | null
  /** The distinct limits of the shown rows. */
  limits: HistoryLimit[]
}

export type HistoryStale = { reason: 'disconnected' | 'error'; code: string } | null

export type HistoryView =
  | { kind: 'waiting' }
  | { kind: 'no-account' }
  | { kind: 'mismatch' }
  | { kind: 'loading' }
  | { kind: 'disconnected' }
  | { kind: 'unavailable'; code: string }
  | { kind: 'invalid'; error: JournalRangeError; fields: JournalRangeField[] }
  | { kind: 'ready'; source: 'live' | 'sample'; stale: HistoryStale; data: HistoryViewData }

/** Of the rows the table shows: closed positions and the deals of no side (balance, credit, other). */
const shown = (r: HistoryRow) => (r.source === 'position' && r.status === 'closed') || (r.source === 'deal' && r.side === null)

function viewData(all: readonly HistoryRow[], range: JournalRange, readAt: number, currency: string, fromMs: number | null): HistoryView {
  const resolved = resolveJournalRange(range, readAt)
  if (!resolved.ok) return { kind: 'invalid', error: resolved.error, fields: resolved.fields }
  const candidates = all.filter(shown)
  const rows = candidates.filter((r) => inWindow(r.time, resolved.window))
  const limits: HistoryLimit[] = []
  for (const r of rows) if (r.limit && !limits.includes(r.limit)) limits.push(r.limit)
  return { kind: 'ready', source: 'live', stale: null, data: { rows, total: candidates.length, readAt, currency, fromMs, limits } }
}

/** The sample account's closed trades as closed position rows. */
export function sampleHistoryRows(sample: SampleSnapshot): HistoryRow[] {
  const trades = [...sample.trades].sort((a, b) => a.openedAt - b.openedAt || (a.id < b.id ? -1 : 1))
  const numbers = new Map(trades.map((t, i) => [t.id, i + 1]))
  return sample.trades.map((t) => ({
    key: 't-' + t.id,
    source: 'position',
    tradeNo: numbers.get(t.id) ?? null,
    ticket: null,
    orderIds: [],
    dealIds: [],
    positionId: null,
    symbol: t.symbol,
    side: t.side,
    orderType: null,
    dealType: null,
    status: 'closed',
    volume: t.volume,
    openAt: t.openedAt,
    entryPrice: t.openPrice,
    sl: t.stopLoss,
    tp: t.takeProfit,
    closedBy: t.closedBy === 'sl' && t.stopLoss !== null ? 'sl' : t.closedBy === 'tp' && t.takeProfit !== null ? 'tp' : null,
    closeAt: t.closedAt,
    exitPrice: t.closePrice,
    commission: null,
    swap: null,
    fee: null,
    profit: t.profit,
    limit: null,
    time: t.closedAt,
  }))
}

export interface HistoryViewInput {
  state: LiveAccountsState
  history: HistoryLoadState
  range: JournalRange
  live: boolean
  sample: SampleSnapshot
  /** The sample clock. */
  sampleTime: number
  /** The position levels store's lookup for an account. */
  levels?: (account: LiveAccount) => LevelsLookup | null
}

const sameIdentity = (account: LiveAccount, history: TradeHistory) => {
  const id = account.session.identity
  return (
    history.account.terminalPath.toLowerCase() === account.terminalKey &&
    history.account.login === id.login &&
    history.account.server === id.server &&
    history.currency === id.currency
  )
}

const rowsCache = new WeakMap<TradeHistory, { key: unknown; rows: HistoryRow[] }>()

export function historyView({ state, history, range, live, sample, sampleTime, levels }: HistoryViewInput): HistoryView {
  if (!live) {
    const view = viewData(sampleHistoryRows(sample), range, sampleTime, sample.account.currency, null)
    return view.kind === 'ready' ? { ...view, source: 'sample' } : view
  }
  if (state.switching) return { kind: 'waiting' }
  const account = activeAccount(state)
  if (!account) return { kind: state.restoring ? 'waiting' : 'no-account' }
  if (account.mismatch) return { kind: 'mismatch' }

  // Only a full history of this account and epoch counts; a recent-only read is not one.
  const counts = history.status !== 'idle' && !history.recentOnly && history.key === account.key && history.epoch === state.epoch
  const data = counts ? historyOf(history) : null
  const accountDisconnected = account.error !== null && errorCategory(account.error) === 'disconnected'
  if (!data) {
    if (accountDisconnected) return { kind: 'disconnected' }
    if (counts && history.status === 'error') return { kind: 'unavailable', code: history.code }
    return { kind: 'loading' }
  }
  if (!sameIdentity(account, data)) return { kind: 'mismatch' }

  let stale: HistoryStale = null
  if (history.status === 'error') stale = { reason: errorCategory(history.code) === 'disconnected' ? 'disconnected' : 'error', code: history.code }
  else if (accountDisconnected) stale = { reason: 'disconnected', code: account.error! }

  const snapshot = account.snapshot && snapshotMatches(account, account.snapshot) ? account.snapshot : null
  // The rows of one read change only with the snapshot they are joined with.
  const cached = rowsCache.get(data)
  let rows: HistoryRow[]
  if (cached && cached.key === snapshot) rows = cached.rows
  else {
    const current = snapshot ? liveTradeData(account, snapshot, null, 0) : null
    rows = buildHistoryRows(data.deals, data.orders, current, levels?.(account) ?? null)
    rowsCache.set(data, { key: snapshot, rows })
  }
  const view = viewData(rows, range, data.readAt, data.currency, data.fromMs)
  return view.kind === 'ready' ? { ...view, stale } : view
}

// What the journal pages show for one history and one range.
import { computeAnalytics, dealReport, type DealReport, type TradeAnalytics } from './analytics'
import { balanceAfterDeals, balanceCurve, clipCurve, tradeRewards, type BalancePoint, type ClosedTrade } from './closedTrades'
import { orderTime, type HistoryOrder, type TradeHistory } from './history'
import { closedTradesOfHistory } from './historyState'
import { inWindow, resolveJournalRange, type JournalRange, type JournalRangeError, type JournalRangeField, type TimeWindow } from './range'

export interface TradeMarker {
  trade: ClosedTrade
  number: number
  /** Balance after the trade's closing deal, or the current balance. */
  balanceAfter: number
  /** The live history has no equity samples. */
  equitySample: null
}

export interface ReadyJournalView {
  status: 'ready'
  window: TimeWindow
  /** Closed in the window, newest first. */
  trades: ClosedTrade[]
  analytics: TradeAnalytics<ClosedTrade>
  report: DealReport
  balance: BalancePoint[]
  /** Trade id → trade number. */
  numbers: Map<string, number>
  /** One per trade in the window, oldest first. */
  markers: TradeMarker[]
  /** Closed trades of the whole history read. */
  accountTradeCount: number
  /** In the window, newest first (equal times by higher ticket first). */
  orders: HistoryOrder[]
  /** The window reaches back before the oldest history read. */
  startsBeforeRead: boolean
  /** Trade id → risk multiple. */
  rewards: Map<string, number>
}

export interface InvalidJournalView {
  status: 'invalid'
  error: JournalRangeError
  fields: JournalRangeField[]
}

export type JournalView = ReadyJournalView | InvalidJournalView

/**
 * The view of a history for a range, resolved at the history's read time. Trades are numbered
 * 1, 2, … in closing order, or by their position's number when `positionNumbers` (position id →
 * number) has one.
 */
export function buildJournalView(history: TradeHistory, range: JournalRange, positionNumbers?: ReadonlyMap<number, number>): JournalView {
  const resolved = resolveJournalRange(range, history.readAt)
  if (!resolved.ok) return { status: 'invalid', error: resolved.error, fields: resolved.fields }
  const window = resolved.window

  const all = closedTradesOfHistory(history)
  const numbers = new Map<string, number>()
  const inRange: ClosedTrade[] = []
  all.forEach((trade, i) => {
    numbers.set(trade.id, positionNumbers?.get(trade.positionId) ?? i + 1)
    if (inWindow(trade.closedAt, window)) inRange.push(trade)
  })

  const after = balanceAfterDeals(history)
  const markers = inRange.map((trade) => ({ trade, number: numbers.get(trade.id)!, balanceAfter: after.get(trade.ticket) ?? history.balance, equitySample: null }))
  const trades = inRange.reverse()

  const orders = history.orders.filter((o) => inWindow(orderTime(o), window))
  orders.sort((a, b) => orderTime(b) - orderTime(a) || b.ticket - a.ticket)

  return {
    status: 'ready',
    window,
    trades,
    analytics: computeAnalytics(trades),
    report: dealReport(history.deals, window),
    balance: clipCurve(balanceCurve(history, after), window),
    numbers,
    markers,
    accountTradeCount: all.length,
    orders,
    startsBeforeRead: window.start === null || window.start < history.fromMs,
    rewards: tradeRewards(trades, history),
  }
}

export interface SymbolCount {
  symbol: string
  trades: number
}

/** Up to n symbols by trade count, then by name; blank symbols are skipped. */
export function topSymbols(trades: readonly { symbol: string }[], n = 3): SymbolCount[] {
  if (n <= 0) return []
  const counts = new Map<string, number>()
  for (const t of trades) {
    if (t.symbol.trim() === '') continue
    counts.set(t.symbol, (counts.get(t.symbol) ?? 0) + 1)
  }
  return [...counts]
    .map(([symbol, count]) => ({ symbol, trades: count }))
    .sort((a, b) => b.trades - a.trades || (a.symbol < b.symbol ? -1 : a.symbol > b.symbol ? 1 : 0))
    .slice(0, n)
}

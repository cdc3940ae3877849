// The symbols the Dashboard watches: those of the most closed trades, and how far each has moved
// since the day's open.

/** What the Dashboard reads of the trade history's state. */
interface HistoryDeals {
  deals: readonly { symbol: string; type: number; entry: number }[]
}

export type DashboardHistoryState =
  | { status: 'idle' }
  | { status: 'loading' | 'refreshing' | 'ready' | 'error'; history?: HistoryDeals; last?: HistoryDeals | null }

/**
 * The closed trades of the history state: from the loaded history while it is ready or refreshing,
 * from the last good one after an error, else none. Each deal that closes a buy or sell position
 * (any entry but "in") closes one trade.
 */
export function closedTradesOf(state: DashboardHistoryState): { symbol: string }[] {
  const history = state.status === 'ready' || state.status === 'refreshing' ? state.history : state.status === 'error' ? state.last : null
  if (!history) return []
  return history.deals.filter((d) => (d.type === 0 || d.type === 1) && d.entry !== 0).map((d) => ({ symbol: d.symbol }))
}

export interface SymbolCount {
  symbol: string
  trades: number
}

/** Trades per symbol (blank symbols skipped), most first, ties by symbol in locale order; the first n. */
export function mostTradedSymbols(trades: readonly { symbol: string }[], n = 3): SymbolCount[] {
  if (!(n > 0)) return []
  const counts = new Map<string, number>()
  for (const { symbol } of trades) {
    if (symbol.trim() === '') continue
    counts.set(symbol, (counts.get(symbol) ?? 0) + 1)
  }
  return [...counts]
    .map(([symbol, count]) => ({ symbol, trades: count }))
    .sort((a, b) => b.trades - a.trades || a.symbol.localeCompare(b.symbol))
    .slice(0, n)
}

/** (bid − day open) ÷ day open × 100; 0 when the day open is missing or 0. */
export function dayMove(bid: number, dayOpen: number | null): number {
  if (dayOpen === null || dayOpen === 0 || !Number.isFinite(dayOpen)) return 0
  return ((bid - dayOpen) / dayOpen) * 100
}

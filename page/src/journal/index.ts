// The journal's public module: the trade history, closed trades, ranges, views and analytics
// that the app root, the Dashboard, the dock, the charts and the alerts use.
export * from './history'
export * from './closedTrades'
export * from './range'
export * from './historyState'
export * from './journalView'
export * from './analytics'
export * from './useTradeHistory'

// The trade history the charts' closed-trade markers draw from, chosen without the chart engine.
import type { TradeHistory } from '../journal/history'
import type { HistoryLoadState } from '../journal/historyState'
import type { OrderSource } from './orderModel'

/** The history while it is loaded for the ready account it belongs to, else null. */
export function loadedHistory(state: HistoryLoadState, account: OrderSource['account']): TradeHistory | null {
  if (account.kind !== 'ready' || (state.status !== 'ready' && state.status !== 'refreshing')) return null
  return state.key === account.key && state.epoch === account.epoch ? state.history : null
}

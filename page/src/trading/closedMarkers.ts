// The closed-trade markers of the charts: each closed trade of the loaded history whose opening
// deal is known, with its number, its R, and its result in dollars (USD accounts) and in percent
// of the balance before it opened.
import type { ClosedTradeMarker } from '../chart-engine'
import { balanceAfterDeals, buildClosedTrades, tradeRewards, type ClosedTrade, type HistoryDeal, type TradeHistory } from '../journal'

export interface ChartClosedTrade extends ClosedTradeMarker {
  readonly trade: ClosedTrade
  readonly number: number
  readonly reward: number | null
}

/** Two decimals, "+" above 0, "−" below, no sign when it rounds to 0.00. */
export function signedAmount(value: number): string {
  const text = Math.abs(value).toFixed(2)
  if (text === '0.00') return text
  return (value > 0 ? '+' : '\u2212') + text
}

const positive = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0

/** The markers of every symbol, each symbol's ordered by exit time. */
export function buildTradeMarkers(history: TradeHistory): Map<string, ChartClosedTrade[]> {
  const trades = buildClosedTrades(history.deals)
  const rewards = tradeRewards(trades, history)
  const after = balanceAfterDeals(history)
  const byTicket = new Map<number, HistoryDeal>()
  for (const d of history.deals) byTicket.set(d.ticket, d)
  const usd = history.currency.toUpperCase() === 'USD'
  const out = new Map<string, ChartClosedTrade[]>()
  trades.forEach((trade, i) => {
    const open = trade.openingTicket === null ? undefined : byTicket.get(trade.openingTicket)
    if (!open || open.symbol !== trade.symbol || !(trade.positionId > 0)) return
    if (!positive(open.time) || open.time > trade.closedAt) return
    if (!positive(trade.volume) || !positive(open.volume) || !positive(open.price) || !positive(trade.closePrice)) return
    const balanceAfter = after.get(open.ticket)
    const before = balanceAfter === undefined ? NaN : balanceAfter - (open.profit + open.swap + open.commission + open.fee)
    const marker: ChartClosedTrade = {
      id: trade.id,
      side: trade.side,
      entryTime: open.time,
      entryPrice: open.price,
      exitTime: trade.closedAt,
      exitPrice: trade.closePrice,
      netProfit: trade.profit,
      dollars: usd ? '$' + signedAmount(trade.profit) : null,
      percent: before > 0 ? signedAmount((trade.profit / before) * 100) + '%' : null,
      trade,
      number: i + 1,
      reward: rewards.get(trade.id) ?? null,
    }
    const list = out.get(trade.symbol)
    if (list) list.push(marker)
    else out.set(trade.symbol, [marker])
  })
  for (const list of out.values()) list.sort((a, b) => a.exitTime - b.exitTime)
  return out
}

// Closed trades rebuilt from the deals, the balance deal by deal, and risk multiples from the
// entry orders' stop-losses.
import { priceDecimals } from '../account'
import { roundCents, tradeStatus, type TradeStatus } from '../frame/money'
import type { Side } from '../frame/sampleData'
import { byTimeThenTicket, type HistoryDeal, type TradeHistory } from './history'
import { inWindow, type TimeWindow } from './range'

/** One closing deal of a buy or sell position. */
export interface ClosedTrade {
  /** "d" and the closing deal's ticket: the journal's trade key. */
  id: string
  ticket: number
  positionId: number
  order: number
  symbol: string
  magic: number
  comment: string
  /** The closed position's side. */
  side: Side
  volume: number
  openingTicket: number | null
  openPrice: number | null
  closePrice: number
  openedAt: number | null
  closedAt: number
  grossProfit: number
  swap: number
  commission: number
  fee: number
  /** profit + swap + commission + fee of the closing deal's own share. */
  closingDealNet: number
  /** The trade's net result. */
  profit: number
  status: TradeStatus
  durationMs: number | null
  openComment: string | null
  digits: number
}

/** Volumes at or below this count as none. */
const LOT_EPSILON = 1e-9

interface EntryRecord {
  openingTicket: number
  side: Side
  volume: number
  /** Σ price × volume. */
  value: number
  openedAt: number
  commission: number
  fee: number
  comment: string
}

/** Deals in time and ticket order; a list that already is (as every read history's) is not copied. */
export function inDealOrder(deals: readonly HistoryDeal[]): readonly HistoryDeal[] {
  for (let i = 1; i < deals.length; i++) {
    if (byTimeThenTicket(deals[i - 1]!, deals[i]!) > 0) return [...deals].sort(byTimeThenTicket)
  }
  return deals
}

const dealSide = (deal: HistoryDeal): Side => (deal.type === 0 ? 'buy' : 'sell')

/** One trade per closing deal, oldest first. Only buy and sell deals take part. */
export function buildClosedTrades(deals: readonly HistoryDeal[]): ClosedTrade[] {
  const records = new Map<number, EntryRecord>()
  const trades: ClosedTrade[] = []
  for (const deal of inDealOrder(deals)) {
    if (deal.type !== 0 && deal.type !== 1) continue
    const side = dealSide(deal)
    const record = records.get(deal.positionId)

    if (deal.entry === 0) {
      if (record && record.volume > LOT_EPSILON && record.side === side) {
        record.volume += deal.volume
        record.value += deal.price * deal.volume
        record.commission += deal.commission
        record.fee += deal.fee
      } else {
        records.set(deal.positionId, {
          openingTicket: deal.ticket,
          side,
          volume: deal.volume,
          value: deal.price * deal.volume,
          openedAt: deal.time,
          commission: deal.commission,
          fee: deal.fee,
          comment: deal.comment,
        })
      }
      continue
    }

    const positionSide: Side = side === 'buy' ? 'sell' : 'buy'
    const matched = record && record.volume > LOT_EPSILON && record.side === positionSide ? record : null
    const closed = deal.entry === 2 && matched ? Math.min(matched.volume, deal.volume) : deal.volume
    const dealShare = deal.volume > LOT_EPSILON ? closed / deal.volume : 1
    const matchedVolume = matched ? Math.min(closed, matched.volume) : 0
    const recordShare = matched ? matchedVolume / matched.volume : 0
    const average = matched ? matched.value / matched.volume : null
    const commission = roundCents(deal.commission * dealShare + (matched ? matched.commission * recordShare : 0))
    const fee = roundCents(deal.fee * dealShare + (matched ? matched.fee * recordShare : 0))
    const profit = roundCents(deal.profit + deal.swap + commission + fee)
    trades.push({
      id: 'd' + deal.ticket,
      ticket: deal.ticket,
      positionId: deal.positionId,
      order: deal.order,
      symbol: deal.symbol,
      magic: deal.magic,
      comment: deal.comment,
      side: positionSide,
      volume: closed,
      openingTicket: matched && closed <= matched.volume + LOT_EPSILON ? matched.openingTicket : null,
      openPrice: average,
      closePrice: deal.price,
      openedAt: matched ? matched.openedAt : null,
      closedAt: deal.time,
      grossProfit: deal.profit,
      swap: deal.swap,
      commission,
      fee,
      closingDealNet: roundCents(deal.profit + deal.swap + (deal.commission + deal.fee) * dealShare),
      profit,
      status: tradeStatus(profit),
      durationMs: matched ? Math.max(0, deal.time - matched.openedAt) : null,
      openComment: matched ? matched.comment : null,
      digits: priceDecimals(average ?? deal.price, deal.price),
    })

    if (matched && average !== null) {
      matched.commission -= matched.commission * recordShare
      matched.fee -= matched.fee * recordShare
      matched.volume -= matchedVolume
      matched.value -= average * matchedVolume
    }
    // The rest of a reversal opens the position the other way.
    if (deal.entry === 2 && deal.volume - closed > LOT_EPSILON) {
      const rest = deal.volume - closed
      records.set(deal.positionId, {
        openingTicket: deal.ticket,
        side,
        volume: rest,
        value: deal.price * rest,
        openedAt: deal.time,
        commission: deal.commission * (1 - dealShare),
        fee: deal.fee * (1 - dealShare),
        comment: deal.comment,
      })
    }
  }
  return trades
}

/** A deal's net: profit + swap + commission + fee. */
export const dealNet = (deal: HistoryDeal) => deal.profit + deal.swap + deal.commission + deal.fee

/** Deal ticket → the balance after that deal, walking back from the current balance. Credit deals never move it. */
export function balanceAfterDeals(history: Pick<TradeHistory, 'balance' | 'deals'>): Map<number, number> {
  const after = new Map<number, number>()
  const deals = inDealOrder(history.deals)
  let running = history.balance
  for (let i = deals.length - 1; i >= 0; i--) {
    const deal = deals[i]!
    after.set(deal.ticket, roundCents(running))
    if (deal.type !== 3) running -= dealNet(deal)
  }
  return after
}

export interface BalancePoint {
  t: number
  v: number
  /** The deal of this point, or null for the start and end points. */
  ticket: number | null
}

/** A start point before the first deal, one point per deal with the balance after it, and the current balance at the read time. */
export function balanceCurve(history: Pick<TradeHistory, 'balance' | 'deals' | 'fromMs' | 'readAt'>, after: Map<number, number> = balanceAfterDeals(history)): BalancePoint[] {
  const deals = inDealOrder(history.deals)
  const firstDeal = deals[0]
  let startValue = history.balance
  if (firstDeal) startValue = roundCents(after.get(firstDeal.ticket)! - (firstDeal.type === 3 ? 0 : dealNet(firstDeal)))
  const points: BalancePoint[] = [{ t: firstDeal ? Math.min(history.fromMs, firstDeal.time) : history.fromMs, v: startValue, ticket: null }]
  for (const deal of deals) points.push({ t: deal.time, v: after.get(deal.ticket)!, ticket: deal.ticket })
  points.push({ t: Math.max(history.readAt, points[points.length - 1]!.t), v: history.balance, ticket: null })
  return points
}

/** The points inside the window, led by a point at its start holding the value in force there. */
export function clipCurve(points: readonly BalancePoint[], window: TimeWindow): BalancePoint[] {
  const out: BalancePoint[] = []
  let before: BalancePoint | null = null
  for (const p of points) {
    if (window.start !== null && p.t < window.start) before = p
    else if (inWindow(p.t, window)) out.push(p)
  }
  if (window.start !== null && before) out.unshift({ t: window.start, v: before.v, ticket: null })
  return out
}

/** Trade id → risk multiple, from the stop-loss of each position's first entry order that had one. */
export function tradeRewards(trades: readonly ClosedTrade[], history: Pick<TradeHistory, 'deals' | 'orders'>): Map<string, number> {
  const orderSl = new Map<number, number>()
  for (const o of history.orders) orderSl.set(o.ticket, o.sl)
  const stops = new Map<number, number>()
  for (const deal of inDealOrder(history.deals)) {
    if ((deal.type !== 0 && deal.type !== 1) || deal.entry !== 0 || stops.has(deal.positionId)) continue
    const sl = orderSl.get(deal.order)
    if (sl !== undefined && sl > 0) stops.set(deal.positionId, sl)
  }
  const rewards = new Map<string, number>()
  for (const trade of trades) {
    const sl = stops.get(trade.positionId)
    if (sl === undefined || trade.openPrice === null) continue
    const risk = Math.abs(trade.openPrice - sl)
    if (risk > 0) rewards.set(trade.id, ((trade.closePrice - trade.openPrice) * (trade.side === 'buy' ? 1 : -1)) / risk)
  }
  return rewards
}

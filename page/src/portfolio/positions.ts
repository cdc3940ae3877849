// Open positions as the tables show them: one row per position, its price taken from a live
// quote only while that quote is newer than the snapshot and fresh.
import type { LivePosition } from '../account'

export type Side = 'buy' | 'sell'

export interface PositionRow {
  /** "p" and the ticket; rows without a ticket carry a key of their own. */
  key: string
  ticket: number | null
  symbol: string
  side: Side
  volume: number
  openPrice: number
  currentPrice: number
  /** Null when the position has none. */
  stopLoss: number | null
  takeProfit: number | null
  profit: number
  /** Milliseconds; 0 when unknown. */
  openedAt: number
  digits: number
}

const level = (price: number) => (price === 0 ? null : price)

export function positionRow(position: LivePosition, digits: number, currentPrice: number): PositionRow {
  return {
    key: 'p' + position.ticket,
    ticket: position.ticket,
    symbol: position.symbol,
    side: position.side,
    volume: position.volume,
    openPrice: position.openPrice,
    currentPrice,
    stopLoss: level(position.sl),
    takeProfit: level(position.tp),
    profit: position.profit,
    openedAt: position.openedAt,
    digits,
  }
}

/** A quote older than this on arrival no longer moves a position's price. */
export const LIVE_QUOTE_MS = 2000

/** What a position's price needs of a live quote. */
export interface PositionQuote {
  bid: number
  ask: number | null
  /** The host's read time. */
  readAt: number
  /** The page's clock when the reply arrived. */
  receivedAt: number
}

/**
 * The quote's bid (buy) or ask (sell) when the quote was read after the snapshot and arrived 0 to
 * 2000 ms before `now`; otherwise the snapshot's own current price.
 */
export function livePositionPrice(
  position: Pick<LivePosition, 'side' | 'currentPrice'>,
  quote: PositionQuote | null | undefined,
  snapshotReadAt: number,
  now: number,
): number {
  if (!quote || !(quote.readAt > snapshotReadAt)) return position.currentPrice
  const age = now - quote.receivedAt
  if (!(age >= 0 && age <= LIVE_QUOTE_MS)) return position.currentPrice
  const price = position.side === 'buy' ? quote.bid : quote.ask
  return typeof price === 'number' && Number.isFinite(price) && price > 0 ? price : position.currentPrice
}

/**
 * The move in the position's favour in units of its risk to the stop-loss; 0 without a stop-loss,
 * without risk or without a move in its favour.
 */
export function rrLive(row: Pick<PositionRow, 'side' | 'openPrice' | 'currentPrice' | 'stopLoss'>): number {
  if (row.stopLoss === null) return 0
  const risk = Math.abs(row.openPrice - row.stopLoss)
  const move = row.side === 'buy' ? row.currentPrice - row.openPrice : row.openPrice - row.currentPrice
  return risk > 0 && move > 0 && Number.isFinite(move / risk) ? move / risk : 0
}

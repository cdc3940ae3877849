// The dock's Trade view: the active account's positions with live prices, its pending orders and
// a summary, or the state that keeps them from being shown.
import { accountFigures, activeAccount, errorCategory, type LiveAccount, type LiveAccountsState, type LiveSnapshot } from '../account'
import { roundCents } from '../frame/money'
import type { SampleSnapshot } from '../frame/sampleData'
import type { CurrentOrder, CurrentPosition } from './historyRows'
import { LIVE_QUOTE_MS } from './positions'

export type QuoteStatus = 'live' | 'stale' | 'unavailable'

export interface DockPosition extends CurrentPosition {
  currentPrice: number
  currentPriceSource: 'live' | 'official'
  profitSource: 'provisional' | 'official'
  quoteStatus: QuoteStatus
  currentPriceChangedAt: number
  profitChangedAt: number
}

export interface DockOrder extends CurrentOrder {
  currentPrice: number
  state: number
}

export interface TradeSummary {
  equity: number
  freeMargin: number
  floating: number
  currency: string
  floatingSource?: 'provisional'
}

export interface TradeData {
  positions: DockPosition[]
  orders: DockOrder[]
  summary: TradeSummary
  readAt: number
  renderedAt: number
}

export type TradeView =
  | { kind: 'waiting' }
  | { kind: 'no-account' }
  | { kind: 'mismatch' }
  | { kind: 'loading' }
  | { kind: 'disconnected' }
  | { kind: 'unavailable'; code: string }
  | { kind: 'stale'; data: TradeData; reason: 'disconnected' | 'error'; code: string }
  | { kind: 'ready'; data: TradeData; source: 'live' | 'sample' }

/** What a position's price needs of a live quote. */
export interface DockQuote {
  bid: number
  ask: number | null
  /** The host's read time. */
  readAt: number
  /** The page clock when the reply arrived. */
  receivedAt: number
  /** When the bid or ask last changed. */
  changedAt: number
}

export type QuoteSource = ReadonlyMap<string, DockQuote> | null

/** Read after the snapshot and received at most 2,000 ms ago, not in the future. */
export function isFreshQuote(quote: DockQuote, snapshotReadAt: number, now: number): boolean {
  const age = now - quote.receivedAt
  return quote.readAt > snapshotReadAt && age >= 0 && age <= LIVE_QUOTE_MS
}

const level = (x: number) => (x > 0 ? x : null)
const validPrice = (x: number | null | undefined): x is number => typeof x === 'number' && Number.isFinite(x) && x > 0
const TINY_MOVE = 2 ** -52

export interface SnapshotPosition {
  ticket: number | null
  key?: string
  symbol: string
  side: 'buy' | 'sell'
  volume: number
  openPrice: number
  currentPrice: number
  profit: number
  sl: number
  tp: number
  openedAt: number
}

/**
 * The position's row: with a fresh quote and a usable live price (bid for a buy, ask for a sell)
 * the live price and a provisional profit moved by the snapshot's money per price unit, rounded
 * to 10 decimals; otherwise the snapshot's price and profit.
 */
export function dockPosition(p: SnapshotPosition, quote: DockQuote | null | undefined, snapshotReadAt: number, now: number): DockPosition {
  const base = {
    key: p.key ?? 'p' + p.ticket,
    ticket: p.ticket,
    symbol: p.symbol,
    side: p.side,
    volume: p.volume,
    openPrice: p.openPrice,
    sl: level(p.sl),
    tp: level(p.tp),
    openedAt: p.openedAt,
  }
  const fresh = !!quote && isFreshQuote(quote, snapshotReadAt, now)
  const live = quote ? (p.side === 'buy' ? quote.bid : quote.ask) : null
  if (quote && fresh && validPrice(live)) {
    const move = p.currentPrice - p.openPrice
    const perUnit = Math.abs(move) > TINY_MOVE ? p.profit / move : null
    const profit = perUnit !== null && Number.isFinite(perUnit) ? Number((p.profit + (live - p.currentPrice) * perUnit).toFixed(10)) : p.profit
    return {
      ...base,
      currentPrice: live,
      currentPriceSource: 'live',
      profit,
      profitSource: 'provisional',
      quoteStatus: 'live',
      currentPriceChangedAt: quote.changedAt,
      profitChangedAt: quote.changedAt,
    }
  }
  return {
    ...base,
    currentPrice: p.currentPrice,
    currentPriceSource: 'official',
    profit: p.profit,
    profitSource: 'official',
    quoteStatus: !quote || fresh ? 'unavailable' : 'stale',
    currentPriceChangedAt: snapshotReadAt,
    profitChangedAt: snapshotReadAt,
  }
}

/** The snapshot as the dock shows it; without quotes every value is the snapshot's own. */
export function liveTradeData(account: LiveAccount, snapshot: LiveSnapshot, quotes: QuoteSource, now: number): TradeData {
  const figures = accountFigures(account.session, snapshot)
  const positions = snapshot.positions.map((p) => dockPosition(p, quotes?.get(p.symbol), snapshot.readAt, now))
  let moved = 0
  let provisional = false
  positions.forEach((row, i) => {
    if (row.profitSource !== 'provisional') return
    provisional = true
    moved += row.profit - snapshot.positions[i]!.profit
  })
  const orders: DockOrder[] = snapshot.orders.map((o) => ({
    key: 'o' + o.ticket,
    ticket: o.ticket,
    symbol: o.symbol,
    type: o.type,
    volume: o.volume,
    price: o.price,
    currentPrice: o.currentPrice,
    sl: level(o.sl),
    tp: level(o.tp),
    state: o.state,
    setupAt: o.setupAt > 0 ? o.setupAt : null,
  }))
  const summary: TradeSummary = {
    equity: figures.equity,
    freeMargin: figures.freeMargin,
    floating: provisional ? roundCents(figures.floating + moved) : figures.floating,
    currency: figures.currency,
  }
  if (provisional) summary.floatingSource = 'provisional'
  return { positions, orders, summary, readAt: snapshot.readAt, renderedAt: now }
}

const KIND_TYPES: Readonly<Record<string, number>> = { buy_limit: 2, sell_limit: 3, buy_stop: 4, sell_stop: 5 }

/** The sample account's positions and orders, no ticket on any. */
export function sampleTradeData(sample: SampleSnapshot, now: number, readAt: number): TradeData {
  const positions = sample.positions.map((p) =>
    dockPosition(
      {
        key: p.id,
        ticket: null,
        symbol: p.symbol,
        side: p.side,
        volume: p.volume,
        openPrice: p.openPrice,
        currentPrice: p.currentPrice,
        profit: p.pl,
        sl: p.stopLoss ?? 0,
        tp: p.takeProfit ?? 0,
        openedAt: p.openedAt,
      },
      null,
      readAt,
      now,
    ),
  )
  const orders: DockOrder[] = sample.orders.map((o) => ({
    key: o.id,
    ticket: null,
    symbol: o.symbol,
    type: KIND_TYPES[o.type] ?? 8,
    volume: o.volume,
    price: o.price,
    currentPrice: o.side === 'buy' ? o.instrument.ask : o.instrument.bid,
    sl: o.stopLoss,
    tp: o.takeProfit,
    state: 1,
    setupAt: o.createdAt > 0 ? o.createdAt : null,
  }))
  const { summary } = sample
  return {
    positions,
    orders,
    summary: { equity: summary.equity, freeMargin: summary.freeMargin, floating: summary.floating, currency: sample.account.currency },
    readAt,
    renderedAt: now,
  }
}

/** Whether a snapshot belongs to the account's session (terminal, login and server). */
export function snapshotMatches(account: Pick<LiveAccount, 'terminalKey' | 'session'>, snapshot: LiveSnapshot): boolean {
  const id = account.session.identity
  return snapshot.account.terminalPath.toLowerCase() === account.terminalKey && snapshot.account.login === id.login && snapshot.account.server === id.server
}

export interface TradeViewInput {
  state: LiveAccountsState
  live: boolean
  sample: SampleSnapshot
  /** The sample clock. */
  sampleTime: number
  quotes: QuoteSource
  now: number
}

export function tradeView({ state, live, sample, sampleTime, quotes, now }: TradeViewInput): TradeView {
  if (!live) return { kind: 'ready', data: sampleTradeData(sample, now, sampleTime), source: 'sample' }
  if (state.switching) return { kind: 'waiting' }
  const account = activeAccount(state)
  if (!account) return { kind: state.restoring ? 'waiting' : 'no-account' }
  if (account.mismatch) return { kind: 'mismatch' }
  const snapshot = account.snapshot
  const usable = snapshot !== null && snapshotMatches(account, snapshot)
  if (account.error !== null) {
    const disconnected = errorCategory(account.error) === 'disconnected'
    if (usable) return { kind: 'stale', data: liveTradeData(account, snapshot, quotes, now), reason: disconnected ? 'disconnected' : 'error', code: account.error }
    return disconnected ? { kind: 'disconnected' } : { kind: 'unavailable', code: account.error }
  }
  if (!snapshot) return { kind: 'loading' }
  if (!usable) return { kind: 'unavailable', code: 'account_identity_mismatch' }
  return { kind: 'ready', data: liveTradeData(account, snapshot, quotes, now), source: 'live' }
}

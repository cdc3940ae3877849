// What the Portfolio page shows of the accounts state: its state, position and order rows, the
// summary, and the sample account's exposure.
import {
  accountFigures,
  activeAccount,
  orderTypeText,
  priceDecimals,
  type LiveAccount,
  type LiveAccountsState,
  type LiveOrder,
  type LiveSnapshot,
} from '../account'
import type { LanguageCode } from '../i18n/languages'
import { accountSummary, exposureBySymbol, type Exposure, type SampleOrder, type SampleSnapshot } from '../frame/sampleData'
import { orderTypeSide } from './historyRows'
import { livePositionPrice, positionRow, type PositionQuote, type PositionRow, type Side } from './positions'
import { snapshotMatches } from './tradeView'

export type PortfolioState =
  | { kind: 'waiting' }
  | { kind: 'no-account' }
  | { kind: 'unavailable'; account: LiveAccount; reason: 'mismatch' | 'error' }
  | { kind: 'loading'; account: LiveAccount }
  | { kind: 'ready'; account: LiveAccount; snapshot: LiveSnapshot; current: boolean }

export function portfolioState(state: LiveAccountsState): PortfolioState {
  if (state.switching) return { kind: 'waiting' }
  const account = activeAccount(state)
  if (!account) return { kind: state.restoring ? 'waiting' : 'no-account' }
  if (account.mismatch) return { kind: 'unavailable', account, reason: 'mismatch' }
  const snapshot = account.snapshot
  if (!snapshot) return account.error !== null ? { kind: 'unavailable', account, reason: 'error' } : { kind: 'loading', account }
  // A snapshot of another account is never shown as this one.
  if (!snapshotMatches(account, snapshot)) return { kind: 'unavailable', account, reason: 'mismatch' }
  return { kind: 'ready', account, snapshot, current: account.error === null }
}

export interface SummaryFigures {
  balance: number
  equity: number
  margin: number
  freeMargin: number
  floating: number
  marginLevel: number | null
  currency: string
  positions: number
}

export function liveSummary(account: LiveAccount, snapshot: LiveSnapshot): SummaryFigures {
  const f = accountFigures(account.session, snapshot)
  return { ...f, positions: snapshot.positions.length }
}

/** The snapshot's positions, each priced by a fresh live quote of its symbol when there is one. */
export function livePositionRows(snapshot: LiveSnapshot, quotes: ReadonlyMap<string, PositionQuote> | null, now: number): PositionRow[] {
  return snapshot.positions.map((p) =>
    positionRow(p, priceDecimals(p.openPrice, p.currentPrice, p.sl, p.tp), livePositionPrice(p, quotes?.get(p.symbol), snapshot.readAt, now)),
  )
}

export interface PortfolioOrder {
  key: string
  symbol: string
  description: string | null
  side: Side
  typeLabel: string
  volume: number
  entryPrice: number
  /** The market reference: the order's current price when above 0. */
  referencePrice: number | null
  referenceLabel: 'ask' | 'bid'
  stopLoss: number | null
  takeProfit: number | null
  statusLabel: string
  createdAt: number | null
  digits: number
}

export interface OrderStatusTexts {
  placed: string
  partial: string
  processing: string
}

const level = (x: number | null) => (x !== null && x > 0 ? x : null)

export function liveOrderRow(o: LiveOrder, language: LanguageCode, status: OrderStatusTexts): PortfolioOrder {
  // Close-by (and any other type) has no side of its own; it is read as a buy.
  const side = orderTypeSide(o.type) ?? 'buy'
  return {
    key: 'o' + o.ticket,
    symbol: o.symbol,
    description: null,
    side,
    typeLabel: orderTypeText(o.type, language),
    volume: o.volume,
    entryPrice: o.price,
    referencePrice: o.currentPrice > 0 ? o.currentPrice : null,
    referenceLabel: side === 'buy' ? 'ask' : 'bid',
    stopLoss: level(o.sl),
    takeProfit: level(o.tp),
    statusLabel: o.state === 1 ? status.placed : o.state === 3 ? status.partial : status.processing,
    createdAt: o.setupAt > 0 ? o.setupAt : null,
    digits: priceDecimals(o.price, o.currentPrice, o.sl, o.tp),
  }
}

export function sampleOrderRow(o: SampleOrder, typeLabel: string, statusLabel: string): PortfolioOrder {
  const reference = o.side === 'buy' ? o.instrument.ask : o.instrument.bid
  return {
    key: o.id,
    symbol: o.symbol,
    description: o.instrument.description,
    side: o.side,
    typeLabel,
    volume: o.volume,
    entryPrice: o.price,
    referencePrice: reference,
    referenceLabel: o.side === 'buy' ? 'ask' : 'bid',
    stopLoss: o.stopLoss,
    takeProfit: o.takeProfit,
    statusLabel,
    createdAt: o.createdAt > 0 ? o.createdAt : null,
    digits: o.instrument.digits,
  }
}

export function samplePositionRows(sample: SampleSnapshot): PositionRow[] {
  return sample.positions.map((p) => ({
    key: 'p-' + p.id,
    ticket: null,
    symbol: p.symbol,
    side: p.side,
    volume: p.volume,
    openPrice: p.openPrice,
    currentPrice: p.currentPrice,
    stopLoss: p.stopLoss,
    takeProfit: p.takeProfit,
    profit: p.pl,
    openedAt: p.openedAt,
    digits: p.instrument.digits,
  }))
}

export type SampleScenario = 'sample' | 'noPositions' | 'noOrders' | 'loading' | 'unavailable'
export const SAMPLE_SCENARIOS: readonly SampleScenario[] = ['sample', 'noPositions', 'noOrders', 'loading', 'unavailable']

export interface SampleView {
  summary: SummaryFigures
  positions: SampleSnapshot['positions']
  orders: SampleSnapshot['orders']
  exposure: Exposure
}

/** The sample account as a scenario shows it: "No positions" keeps the orders with a summary of no positions. */
export function sampleView(sample: SampleSnapshot, scenario: SampleScenario): SampleView {
  const positions = scenario === 'noPositions' ? [] : sample.positions
  const orders = scenario === 'noOrders' ? [] : sample.orders
  const s = scenario === 'noPositions' ? accountSummary([], 0, sample.account.balance) : sample.summary
  return {
    summary: {
      balance: s.balance,
      equity: s.equity,
      margin: s.margin,
      freeMargin: s.freeMargin,
      floating: s.floating,
      marginLevel: s.marginLevel,
      currency: sample.account.currency,
      positions: s.positions,
    },
    positions,
    orders,
    exposure: exposureBySymbol(positions),
  }
}

/** Share of a total in percent; 0 of nothing. */
export const shareOf = (part: number, total: number) => (total > 0 ? (part / total) * 100 : 0)

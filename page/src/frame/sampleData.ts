// Built-in sample data, shown when the page runs outside the host: three accounts with positions,
// pending orders, closed trades, journal notes and thirty days of equity and balance history, all
// fixed to one sample clock so every run shows the same figures.
import { groupByKey, roundCents, tradeStatus, type TradeStatus } from './money'

export const MINUTE_MS = 60_000
export const HOUR_MS = 60 * MINUTE_MS
export const DAY_MS = 24 * HOUR_MS

/** The sample clock: 2026-10-20T16:58:12Z. */
export const SAMPLE_TIME = Date.UTC(2026, 9, 20, 16, 58, 12)
export const SAMPLE_USER = 'demo_trader'
export const DEFAULT_SAMPLE_ACCOUNT = 'acc-1'

export type Side = 'buy' | 'sell'
export type AccountEnvironment = 'demo' | 'real' | 'unknown'
export type ConnectionState = 'connected' | 'disconnected' | 'unknown'
export type PendingOrderType = 'buy_limit' | 'sell_limit' | 'buy_stop' | 'sell_stop'

export interface SampleAccount {
  id: string
  name: string
  terminalPath: string
  login: number
  server: string
  broker: string
  currency: string
  environment: AccountEnvironment
  connection: ConnectionState
  balance: number
  margin: number
  /** Equity history: the first hourly point, the largest hourly step and the walk's seed. */
  historyStart: number
  historySwing: number
  historySeed: number
}

export const SAMPLE_ACCOUNTS: readonly SampleAccount[] = [
  {
    id: 'acc-1',
    name: 'Main demo',
    terminalPath: 'C:\\Program Files\\Sample Markets MT5\\terminal64.exe',
    login: 5012345,
    server: 'SampleMarkets-Demo',
    broker: 'Sample Markets Ltd',
    currency: 'USD',
    environment: 'demo',
    connection: 'connected',
    balance: 10250,
    margin: 412.6,
    historyStart: 10120,
    historySwing: 14,
    historySeed: 29,
  },
  {
    id: 'acc-2',
    name: 'Live USD',
    terminalPath: 'D:\\MT5\\Northwind\\terminal64.exe',
    login: 8800417,
    server: 'Northwind-Live01',
    broker: 'Northwind Brokerage Inc.',
    currency: 'USD',
    environment: 'real',
    connection: 'connected',
    balance: 24800,
    margin: 1180.4,
    historyStart: 24310,
    historySwing: 26,
    historySeed: 41,
  },
  {
    id: 'acc-3',
    name: 'EUR demo',
    terminalPath: 'C:\\Program Files\\Sample Markets MT5 (EUR)\\terminal64.exe',
    login: 5098120,
    server: 'SampleMarkets-Demo2',
    broker: 'Sample Markets Ltd',
    currency: 'EUR',
    environment: 'demo',
    connection: 'connected',
    balance: 5000,
    margin: 108.5,
    historyStart: 5040,
    historySwing: 6,
    historySeed: 7,
  },
]

export interface SampleInstrument {
  symbol: string
  description: string
  digits: number
  contractSize: number
  baseCurrency: string
  quoteCurrency: string
  bid: number
  ask: number
  /** Day change in percent. */
  changePct: number
}

export const SAMPLE_INSTRUMENTS: readonly SampleInstrument[] = [
  inst('EURUSD', 'Euro vs US Dollar', 5, 100000, 'EUR', 'USD', 1.08542, 1.08551, 0.42),
  inst('XAUUSD', 'Gold vs US Dollar', 2, 100, 'XAU', 'USD', 2384.15, 2384.45, -0.18),
  inst('BTCUSD', 'Bitcoin vs US Dollar', 2, 1, 'BTC', 'USD', 67245.1, 67262.3, 1.16),
  inst('GBPUSD', 'Pound vs US Dollar', 5, 100000, 'GBP', 'USD', 1.27318, 1.2733, 0.12),
  inst('USDJPY', 'US Dollar vs Yen', 3, 100000, 'USD', 'JPY', 151.842, 151.856, -0.27),
]

function inst(
  symbol: string,
  description: string,
  digits: number,
  contractSize: number,
  baseCurrency: string,
  quoteCurrency: string,
  bid: number,
  ask: number,
  changePct: number,
): SampleInstrument {
  return { symbol, description, digits, contractSize, baseCurrency, quoteCurrency, bid, ask, changePct }
}

export function sampleInstrument(symbol: string): SampleInstrument {
  const found = SAMPLE_INSTRUMENTS.find((i) => i.symbol === symbol)
  if (!found) throw new Error('Mock data: unknown symbol ' + symbol)
  return found
}

export function sampleAccount(id: string): SampleAccount {
  const found = SAMPLE_ACCOUNTS.find((a) => a.id === id)
  if (!found) throw new Error('Mock data: unknown account ' + id)
  return found
}

const ago = (days: number, hours: number, minutes: number) =>
  SAMPLE_TIME - days * DAY_MS - hours * HOUR_MS - minutes * MINUTE_MS

// ---- Raw tables ----------------------------------------------------------------------------

/** What open positions and closed trades have in common. */
interface SampleDeal {
  id: string
  accountId: string
  symbol: string
  side: Side
  volume: number
  openPrice: number
  stopLoss: number | null
  takeProfit: number | null
  openedAt: number
}

type RawPosition = SampleDeal

const POSITIONS: readonly RawPosition[] = [
  { id: 'p1', accountId: 'acc-1', symbol: 'EURUSD', side: 'buy', volume: 0.3, openPrice: 1.08212, stopLoss: 1.08, takeProfit: 1.09, openedAt: ago(0, 5, 26) },
  { id: 'p2', accountId: 'acc-1', symbol: 'XAUUSD', side: 'sell', volume: 0.05, openPrice: 2381.2, stopLoss: 2395, takeProfit: null, openedAt: ago(0, 2, 8) },
  { id: 'p3', accountId: 'acc-1', symbol: 'BTCUSD', side: 'buy', volume: 0.05, openPrice: 64253.1, stopLoss: null, takeProfit: 70000, openedAt: ago(2, 3, 0) },
  { id: 'p4', accountId: 'acc-2', symbol: 'GBPUSD', side: 'sell', volume: 0.5, openPrice: 1.27612, stopLoss: 1.2795, takeProfit: 1.268, openedAt: ago(0, 7, 40) },
  { id: 'p5', accountId: 'acc-2', symbol: 'USDJPY', side: 'buy', volume: 0.4, openPrice: 151.204, stopLoss: 150.6, takeProfit: null, openedAt: ago(1, 5, 0) },
  { id: 'p6', accountId: 'acc-2', symbol: 'XAUUSD', side: 'buy', volume: 0.2, openPrice: 2391.6, stopLoss: 2372, takeProfit: 2410, openedAt: ago(0, 0, 55) },
  { id: 'p7', accountId: 'acc-3', symbol: 'EURUSD', side: 'buy', volume: 0.1, openPrice: 1.08901, stopLoss: null, takeProfit: 1.095, openedAt: ago(0, 3, 5) },
]

export interface SampleOrder {
  id: string
  accountId: string
  symbol: string
  type: PendingOrderType
  side: Side
  volume: number
  price: number
  stopLoss: number | null
  takeProfit: number | null
  status: 'placed'
  createdAt: number
  instrument: SampleInstrument
}

/** "buy" for the order types beginning with "buy", else "sell". */
export function orderSide(type: string): Side {
  return type.startsWith('buy') ? 'buy' : 'sell'
}

const ORDERS: readonly SampleOrder[] = [
  order('o1', 'acc-1', 'GBPUSD', 'buy_limit', 0.2, 1.27, 1.266, 1.278, ago(0, 3, 12)),
  order('o2', 'acc-1', 'USDJPY', 'sell_stop', 0.1, 151.5, 152.1, null, ago(0, 0, 41)),
  order('o3', 'acc-2', 'XAUUSD', 'buy_limit', 0.1, 2370, 2355, 2400, ago(0, 6, 0)),
]

function order(
  id: string,
  accountId: string,
  symbol: string,
  type: PendingOrderType,
  volume: number,
  price: number,
  stopLoss: number | null,
  takeProfit: number | null,
  createdAt: number,
): SampleOrder {
  const instrument = sampleInstrument(symbol)
  const side = orderSide(type)
  return { id, accountId, symbol, type, side, volume, price, stopLoss, takeProfit, status: 'placed', createdAt, instrument }
}

interface RawTrade extends SampleDeal {
  closePrice: number
  closedAt: number
  closedBy: 'sl' | 'tp' | null
}

const TRADES: readonly RawTrade[] = [
  { id: 't1', accountId: 'acc-1', symbol: 'GBPUSD', side: 'buy', volume: 0.1, openPrice: 1.26936, closePrice: 1.27318,
    openedAt: ago(0, 6, 0), closedAt: ago(0, 0, 60), stopLoss: 1.266, takeProfit: 1.27318, closedBy: 'tp' },
  { id: 't2', accountId: 'acc-1', symbol: 'EURUSD', side: 'sell', volume: 0.2, openPrice: 1.0871, closePrice: 1.0859,
    openedAt: ago(0, 9, 0), closedAt: ago(0, 3, 20), stopLoss: 1.0895, takeProfit: 1.084, closedBy: null },
  { id: 't3', accountId: 'acc-1', symbol: 'XAUUSD', side: 'buy', volume: 0.1, openPrice: 2376.4, closePrice: 2381.9,
    openedAt: ago(0, 14, 0), closedAt: ago(0, 9, 0), stopLoss: null, takeProfit: null, closedBy: null },
  { id: 't4', accountId: 'acc-1', symbol: 'BTCUSD', side: 'sell', volume: 0.02, openPrice: 66120, closePrice: 66480,
    openedAt: ago(2, 6, 0), closedAt: ago(2, 0, 0), stopLoss: null, takeProfit: null, closedBy: null },
  { id: 't5', accountId: 'acc-1', symbol: 'USDJPY', side: 'buy', volume: 0.3, openPrice: 150.62, closePrice: 151.34,
    openedAt: ago(6, 0, 0), closedAt: ago(5, 0, 0), stopLoss: null, takeProfit: null, closedBy: null },
  { id: 't6', accountId: 'acc-1', symbol: 'EURUSD', side: 'buy', volume: 0.5, openPrice: 1.0912, closePrice: 1.0861,
    openedAt: ago(13, 0, 0), closedAt: ago(12, 0, 0), stopLoss: 1.0861, takeProfit: 1.096, closedBy: 'sl' },
  { id: 't7', accountId: 'acc-2', symbol: 'GBPUSD', side: 'sell', volume: 0.3, openPrice: 1.2771, closePrice: 1.2749,
    openedAt: ago(0, 10, 0), closedAt: ago(0, 4, 0), stopLoss: null, takeProfit: null, closedBy: null },
  { id: 't8', accountId: 'acc-2', symbol: 'XAUUSD', side: 'sell', volume: 0.2, openPrice: 2399.1, closePrice: 2402.6,
    openedAt: ago(1, 9, 0), closedAt: ago(1, 2, 0), stopLoss: null, takeProfit: null, closedBy: null },
  { id: 't9', accountId: 'acc-2', symbol: 'USDJPY', side: 'sell', volume: 0.5, openPrice: 152.31, closePrice: 151.66,
    openedAt: ago(7, 0, 0), closedAt: ago(6, 0, 0), stopLoss: null, takeProfit: null, closedBy: null },
  { id: 't10', accountId: 'acc-2', symbol: 'EURUSD', side: 'buy', volume: 1, openPrice: 1.079, closePrice: 1.0832,
    openedAt: ago(21, 0, 0), closedAt: ago(20, 0, 0), stopLoss: null, takeProfit: null, closedBy: null },
  { id: 't11', accountId: 'acc-3', symbol: 'EURUSD', side: 'sell', volume: 0.1, openPrice: 1.089, closePrice: 1.0868,
    openedAt: ago(0, 11, 0), closedAt: ago(0, 7, 0), stopLoss: null, takeProfit: null, closedBy: null },
  { id: 't12', accountId: 'acc-3', symbol: 'EURUSD', side: 'buy', volume: 0.2, openPrice: 1.0841, closePrice: 1.0822,
    openedAt: ago(4, 0, 0), closedAt: ago(3, 0, 0), stopLoss: null, takeProfit: null, closedBy: null },
]

export interface JournalNote {
  entryReason: string
  exitReason: string
  note: string
  tags: readonly string[]
}

export const SAMPLE_JOURNAL_NOTES: Readonly<Record<string, JournalNote>> = {
  t1: note('GBPUSD momentum continuation', 'Target reached', 'Clean follow-through after the London open.', 'London', 'Momentum'),
  t2: note('EURUSD resistance rejection', 'Manual close', 'Closed after the move slowed near support.', 'EURUSD', 'Reversal'),
  t3: note('Gold breakout', 'Target reached', 'Breakout held above the prior session high.', 'Breakout', 'Metals'),
  t4: note('BTCUSD range fade', 'Stop protection', 'Small controlled loss inside a volatile range.', 'Crypto', 'Risk'),
  t5: note('USDJPY trend pullback', 'Target reached', 'Pullback entry aligned with the higher-timeframe trend.', 'Trend', 'JPY'),
  t6: note('EURUSD reversal attempt', 'Risk limit', 'The reversal did not confirm; risk was contained.', 'Reversal', 'Risk'),
  t7: note('GBPUSD rejection', 'Target reached', 'Sell setup completed near the planned target.', 'GBPUSD', 'Short'),
  t8: note('Gold resistance fade', 'Stop protection', 'Stopped after resistance held longer than expected.', 'Metals', 'Risk'),
  t9: note('USDJPY continuation', 'Target reached', 'Trend continuation delivered the planned move.', 'Trend', 'JPY'),
  t10: note('EURUSD base breakout', 'Target reached', 'Breakout from the multi-day base.', 'Breakout', 'EURUSD'),
  t11: note('EURUSD intraday fade', 'Target reached', 'Short trade closed into the intraday move.', 'EURUSD', 'Short'),
  t12: note('EURUSD dip buy', 'Risk limit', 'Price failed to reclaim the opening level.', 'EURUSD', 'Risk'),
}

export const DEFAULT_JOURNAL_NOTE: JournalNote = note('Sample entry', 'Sample exit', 'Prototype journal note.', 'Sample')

function note(entryReason: string, exitReason: string, text: string, ...tags: string[]): JournalNote {
  return { entryReason, exitReason, note: text, tags }
}

// ---- Derived records -----------------------------------------------------------------------

/**
 * A value in the instrument's quote currency converted to the account currency: unchanged when
 * they are the same, divided by the price when the base currency is the account currency.
 */
export function toAccountCurrency(value: number, instrument: SampleInstrument, price: number, currency: string): number {
  if (instrument.quoteCurrency === currency) return value
  if (instrument.baseCurrency === currency) return value / price
  throw new Error(
    'Mock data: no ' + instrument.quoteCurrency + ' to ' + currency + ' rate for ' + instrument.symbol,
  )
}

const sideSign = (side: Side) => (side === 'buy' ? 1 : -1)

export interface SamplePosition extends RawPosition {
  /** Bid for a buy, Ask for a sell. */
  currentPrice: number
  pl: number
  priceMovePct: number
  notional: number
  instrument: SampleInstrument
}

export function samplePosition(raw: RawPosition, currency: string): SamplePosition {
  const instrument = sampleInstrument(raw.symbol)
  const currentPrice = raw.side === 'buy' ? instrument.bid : instrument.ask
  const move = (currentPrice - raw.openPrice) * sideSign(raw.side)
  const units = raw.volume * instrument.contractSize
  return {
    ...raw,
    currentPrice,
    pl: roundCents(toAccountCurrency(move * units, instrument, currentPrice, currency)),
    priceMovePct: (move / raw.openPrice) * 100,
    notional: toAccountCurrency(units, instrument, currentPrice, currency) * currentPrice,
    instrument,
  }
}

export type { TradeStatus }

export interface SampleTrade extends RawTrade {
  profit: number
  durationMs: number
  status: TradeStatus
  instrument: { description: string; digits: number; quoteCurrency: string }
  entryReason: string
  exitReason: string
  note: string
  tags: readonly string[]
}

export function sampleTrade(raw: RawTrade, currency: string): SampleTrade {
  const instrument = sampleInstrument(raw.symbol)
  const gross = (raw.closePrice - raw.openPrice) * sideSign(raw.side) * raw.volume * instrument.contractSize
  const profit = roundCents(toAccountCurrency(gross, instrument, raw.closePrice, currency))
  const n = SAMPLE_JOURNAL_NOTES[raw.id] ?? DEFAULT_JOURNAL_NOTE
  return {
    ...raw,
    profit,
    durationMs: Math.max(0, raw.closedAt - raw.openedAt),
    status: tradeStatus(profit),
    instrument: {
      description: instrument.description,
      digits: instrument.digits,
      quoteCurrency: instrument.quoteCurrency,
    },
    entryReason: n.entryReason,
    exitReason: n.exitReason,
    note: n.note,
    tags: n.tags,
  }
}

export interface AccountSummary {
  balance: number
  floating: number
  equity: number
  margin: number
  freeMargin: number
  /** Equity ÷ margin × 100, or null without margin. */
  marginLevel: number | null
  positions: number
  buyPositions: number
  sellPositions: number
}

export function accountSummary(
  positions: readonly { pl: number; side: Side }[],
  margin: number,
  balance: number,
): AccountSummary {
  const floating = roundCents(positions.reduce((sum, p) => sum + p.pl, 0))
  const equity = roundCents(balance + floating)
  return {
    balance,
    floating,
    equity,
    margin,
    freeMargin: roundCents(equity - margin),
    marginLevel: margin > 0 ? (equity / margin) * 100 : null,
    positions: positions.length,
    buyPositions: positions.filter((p) => p.side === 'buy').length,
    sellPositions: positions.filter((p) => p.side === 'sell').length,
  }
}

export interface ExposureRow {
  symbol: string
  buy: number
  sell: number
  total: number
}

export interface Exposure {
  rows: ExposureRow[]
  buy: number
  sell: number
  total: number
}

/** Buy and sell notional per symbol, largest total first. */
export function exposureBySymbol(positions: readonly { symbol: string; side: Side; notional: number }[]): Exposure {
  const rows = [...groupByKey(positions, (p) => p.symbol)].map(([symbol, group]) => {
    let buy = 0
    let sell = 0
    for (const p of group) {
      if (p.side === 'buy') buy += p.notional
      else sell += p.notional
    }
    return { symbol, buy, sell, total: buy + sell }
  })
  rows.sort((a, b) => b.total - a.total)
  const buy = rows.reduce((s, r) => s + r.buy, 0)
  const sell = rows.reduce((s, r) => s + r.sell, 0)
  return { rows, buy, sell, total: buy + sell }
}

export interface Mover extends SampleInstrument {
  /** Bid ÷ (1 + change ÷ 100). */
  dayOpen: number
}

/** The sample instruments by absolute day change, largest first; the first n. */
export function topMovers(n: number): Mover[] {
  return SAMPLE_INSTRUMENTS.map((i) => ({ ...i, dayOpen: i.bid / (1 + i.changePct / 100) }))
    .sort((a, b) => Math.abs(b.changePct) - Math.abs(a.changePct))
    .slice(0, Math.max(0, n))
}

/** The balance at a time: today's balance less every profit booked after it. */
export function balanceAt(trades: readonly { profit: number; closedAt: number }[], balance: number, time: number): number {
  let later = 0
  for (const t of trades) if (t.closedAt > time) later += t.profit
  return roundCents(balance - later)
}

/** The published Mulberry32 generator: numbers in [0, 1) from a 32-bit seed. */
export function mulberry32(seed: number): () => number {
  let state = seed >>> 0
  return () => {
    state = (state + 0x6d2b79f5) >>> 0
    let x = state
    x = Math.imul(x ^ (x >>> 15), x | 1)
    x ^= x + Math.imul(x ^ (x >>> 7), x | 61)
    return ((x ^ (x >>> 14)) >>> 0) / 4294967296
  }
}

export interface Point {
  t: number
  v: number
}

export type SeriesRange = '1D' | '1W' | '1M'

export interface HistorySeries {
  equity: Point[]
  balance: Point[]
}

const HOURLY_POINTS = 721
const RANGE_STEPS: Readonly<Record<SeriesRange, { step: number; count: number }>> = {
  '1D': { step: 1, count: 25 },
  '1W': { step: 4, count: 43 },
  '1M': { step: 24, count: 31 },
}

/** A random walk from `start`, bent so that its last point lands on `target`. */
export function equityWalk(start: number, swing: number, seed: number, target: number, points = HOURLY_POINTS): number[] {
  if (points <= 0) return []
  const random = mulberry32(seed)
  const walk = [start]
  for (let i = 1; i < points; i++) walk.push(walk[i - 1]! + (random() - 0.5) * 2 * swing)
  const n = walk.length - 1
  if (n === 0) return [roundCents(target)]
  const d = target - walk[n]!
  return walk.map((p, t) => roundCents(p + (d * t) / n))
}

export interface SampleSnapshot {
  account: SampleAccount
  positions: SamplePosition[]
  orders: SampleOrder[]
  /** Newest close first. */
  trades: SampleTrade[]
  summary: AccountSummary
  hourly: HistorySeries
  series: Record<SeriesRange, HistorySeries>
}

export function sampleSnapshot(account: SampleAccount): SampleSnapshot {
  const positions = POSITIONS.filter((p) => p.accountId === account.id).map((p) => samplePosition(p, account.currency))
  const orders = ORDERS.filter((o) => o.accountId === account.id)
  const trades = TRADES.filter((t) => t.accountId === account.id)
    .map((t) => sampleTrade(t, account.currency))
    .sort((a, b) => b.closedAt - a.closedAt)
  const summary = accountSummary(positions, account.margin, account.balance)

  const times = Array.from({ length: HOURLY_POINTS }, (_, i) => SAMPLE_TIME - (HOURLY_POINTS - 1 - i) * HOUR_MS)
  const walk = equityWalk(account.historyStart, account.historySwing, account.historySeed, summary.equity)
  const hourly: HistorySeries = {
    equity: times.map((t, i) => ({ t, v: walk[i]! })),
    balance: times.map((t) => ({ t, v: balanceAt(trades, account.balance, t) })),
  }
  const last = HOURLY_POINTS - 1
  const pick = (points: Point[], step: number, count: number) =>
    Array.from({ length: count }, (_, i) => points[last - (count - 1 - i) * step]!)
  const series = Object.fromEntries(
    (Object.keys(RANGE_STEPS) as SeriesRange[]).map((range) => {
      const { step, count } = RANGE_STEPS[range]
      return [range, { equity: pick(hourly.equity, step, count), balance: pick(hourly.balance, step, count) }]
    }),
  ) as Record<SeriesRange, HistorySeries>
  return { account, positions, orders, trades, summary, hourly, series }
}

/**
 * The snapshot of every sample account, each computed the first time it is read and kept (the
 * page's start computes only the account it shows).
 */
export const SAMPLE_SNAPSHOTS: Readonly<Record<string, SampleSnapshot>> = Object.freeze(
  Object.defineProperties(
    {} as Record<string, SampleSnapshot>,
    Object.fromEntries(
      SAMPLE_ACCOUNTS.map((a) => {
        let snapshot: SampleSnapshot | undefined
        return [a.id, { enumerable: true, get: () => (snapshot ??= sampleSnapshot(a)) }]
      }),
    ),
  ),
)

/** The snapshot of a sample account by id. */
export function sampleSnapshotOf(id: string): SampleSnapshot {
  const found = SAMPLE_SNAPSHOTS[id]
  if (!found) throw new Error('Mock data: unknown account ' + id)
  return found
}

/** The start of a range ending now: none for "All", one day, seven days, or thirty days. */
export function rangeStart(range: string, now: number = SAMPLE_TIME): number | null {
  if (range === 'All') return null
  if (range === '1D') return now - DAY_MS
  if (range === '1W') return now - 7 * DAY_MS
  return now - 30 * DAY_MS
}

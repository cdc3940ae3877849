// What the sample Journal & Analytics page shows for the built-in sample account and a range.
import { roundCents } from '../frame/money'
import { SAMPLE_TIME, type Point, type SampleSnapshot, type SampleTrade } from '../frame/sampleData'
import { computeAnalytics, type TradeAnalytics } from './analytics'
import { inWindow, resolveJournalRange, type JournalRange, type JournalRangeError, type JournalRangeField, type TimeWindow } from './range'

export interface SampleMarker {
  trade: SampleTrade
  number: number
  /** The account balance less the profits of the trades closed after this one. */
  balanceAfter: number
  /** The last hourly equity point at or before the close. */
  equitySample: Point | null
}

export interface SampleCandle {
  trade: SampleTrade
  number: number
  /** Equity points at or before the open and the close. */
  open: Point
  close: Point
  high: number
  low: number
  /** Hourly points from the open point to the close point, both included. */
  samples: number
}

export interface SampleJournalView {
  status: 'ready'
  window: TimeWindow
  /** Closed in the window, newest first. */
  trades: SampleTrade[]
  analytics: TradeAnalytics<SampleTrade>
  /** Trade id → number, over all of the account's trades. */
  numbers: Map<string, number>
  /** The trades in the window in number order. */
  markers: SampleMarker[]
  accountTradeCount: number
  equity: Point[]
  balance: Point[]
  candles: SampleCandle[]
}

export type SampleViewResult = SampleJournalView | { status: 'invalid'; error: JournalRangeError; fields: JournalRangeField[] }

/** The index of the last point at or before t, or -1. */
function lastAtOrBefore(points: readonly Point[], t: number): number {
  let lo = 0
  let hi = points.length - 1
  let found = -1
  while (lo <= hi) {
    const mid = (lo + hi) >> 1
    if (points[mid]!.t <= t) {
      found = mid
      lo = mid + 1
    } else hi = mid - 1
  }
  return found
}

export function buildSampleView(snapshot: SampleSnapshot, range: JournalRange, now: number = SAMPLE_TIME): SampleViewResult {
  const resolved = resolveJournalRange(range, now)
  if (!resolved.ok) return { status: 'invalid', error: resolved.error, fields: resolved.fields }
  const window = resolved.window

  const trades = snapshot.trades.filter((t) => inWindow(t.closedAt, window))
  const ordered = [...snapshot.trades].sort((a, b) => a.closedAt - b.closedAt || a.openedAt - b.openedAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0))
  const numbers = new Map(ordered.map((t, i) => [t.id, i + 1]))

  const hourly = snapshot.hourly
  let series: { equity: Point[]; balance: Point[] }
  if (range.range === 'All') series = hourly
  else if (range.range === 'Custom') series = { equity: hourly.equity.filter((p) => inWindow(p.t, window)), balance: hourly.balance.filter((p) => inWindow(p.t, window)) }
  else series = snapshot.series[range.range]

  const hourlyEquity = hourly.equity
  const markers: SampleMarker[] = ordered
    .filter((t) => inWindow(t.closedAt, window))
    .map((trade) => {
      let later = 0
      for (const other of snapshot.trades) if (other.closedAt > trade.closedAt) later += other.profit
      const at = lastAtOrBefore(hourlyEquity, trade.closedAt)
      return {
        trade,
        number: numbers.get(trade.id)!,
        balanceAfter: roundCents(snapshot.account.balance - later),
        equitySample: at < 0 ? null : hourlyEquity[at]!,
      }
    })

  const candles: SampleCandle[] = []
  for (const m of markers) {
    const from = lastAtOrBefore(hourlyEquity, m.trade.openedAt)
    const to = lastAtOrBefore(hourlyEquity, m.trade.closedAt)
    if (from < 0 || to < 0) continue
    let high = -Infinity
    let low = Infinity
    for (let i = from; i <= to; i++) {
      const v = hourlyEquity[i]!.v
      if (v > high) high = v
      if (v < low) low = v
    }
    candles.push({ trade: m.trade, number: m.number, open: hourlyEquity[from]!, close: hourlyEquity[to]!, high, low, samples: to - from + 1 })
  }

  return {
    status: 'ready',
    window,
    trades,
    analytics: computeAnalytics(trades),
    numbers,
    markers,
    accountTradeCount: snapshot.trades.length,
    equity: series.equity,
    balance: series.balance,
    candles,
  }
}

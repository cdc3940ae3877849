// Statistics of closed trades, for sample and live history alike, and the terminal-style report
// over the raw deals of a range.
import { groupByKey, roundCents } from '../frame/money'
import { inWindow, type TimeWindow } from './range'
import type { HistoryDeal } from './history'

export { groupByKey, roundCents }

export interface AnalyticsTrade {
  id: string
  profit: number
  closedAt: number
  symbol: string
  side: string
  ticket?: number | null
  /** The net result of the closing deal, when known; runs follow it instead of `profit`. */
  closingDealNet?: number | null
}

export interface TradeRun {
  count: number
  totalPl: number
}

export interface TradeRecords {
  largestWin: number | null
  largestLoss: number | null
  winningRun: TradeRun
  losingRun: TradeRun
}

export interface DailyPl {
  /** UTC midnight of the day, in milliseconds. */
  day: number
  profit: number
  cumulative: number
}

export interface GroupStats {
  trades: number
  totalPl: number
  winRate: number
}

export interface TradeAnalytics<T extends AnalyticsTrade = AnalyticsTrade> {
  trades: readonly T[]
  totalPl: number
  wins: number
  losses: number
  breakeven: number
  winRate: number
  averageWin: number
  averageLoss: number
  /** Gross win ÷ gross loss; without losses null (unbounded) when there are wins, else 0. */
  profitFactor: number | null
  dailyPl: DailyPl[]
  maxDrawdown: number
  bySymbol: (GroupStats & { symbol: string })[]
  bySide: (GroupStats & { side: string })[]
  records: TradeRecords
}

const DAY_MS = 86_400_000


function groupStats(trades: readonly AnalyticsTrade[]): GroupStats {
  let total = 0
  let wins = 0
  for (const t of trades) {
    total += t.profit
    if (t.profit > 0) wins++
  }
  return { trades: trades.length, totalPl: roundCents(total), winRate: trades.length ? (wins / trades.length) * 100 : 0 }
}

function signOf(x: number): -1 | 0 | 1 {
  return x > 0 ? 1 : x < 0 ? -1 : 0
}

export function tradeRecords(trades: readonly AnalyticsTrade[]): TradeRecords {
  const ordered = [...trades].sort(
    (a, b) => a.closedAt - b.closedAt || (a.ticket ?? 0) - (b.ticket ?? 0) || a.id.localeCompare(b.id),
  )
  let largestWin: number | null = null
  let largestLoss: number | null = null
  for (const t of ordered) {
    if (t.profit > 0 && (largestWin === null || t.profit > largestWin)) largestWin = t.profit
    if (t.profit < 0 && (largestLoss === null || t.profit < largestLoss)) largestLoss = t.profit
  }

  let winningRun: TradeRun = { count: 0, totalPl: 0 }
  let losingRun: TradeRun = { count: 0, totalPl: 0 }
  let sign = 0
  let run: TradeRun = { count: 0, totalPl: 0 }
  for (const t of ordered) {
    const net = t.closingDealNet ?? t.profit
    const s = signOf(net)
    if (s !== sign) {
      sign = s
      run = { count: 0, totalPl: 0 }
    }
    // A flat trade only ends the run.
    if (s === 0) continue
    run = { count: run.count + 1, totalPl: roundCents(run.totalPl + net) }
    const best = s > 0 ? winningRun : losingRun
    const better =
      Math.abs(run.totalPl) > Math.abs(best.totalPl) || (run.totalPl === best.totalPl && run.count > best.count)
    if (better) {
      if (s > 0) winningRun = run
      else losingRun = run
    }
  }
  return { largestWin, largestLoss, winningRun, losingRun }
}

export function computeAnalytics<T extends AnalyticsTrade>(trades: readonly T[]): TradeAnalytics<T> {
  let wins = 0
  let losses = 0
  let breakeven = 0
  let grossWin = 0
  let grossLoss = 0
  let total = 0
  const daily = new Map<number, number>()
  for (const t of trades) {
    total += t.profit
    if (t.profit > 0) {
      wins++
      grossWin += t.profit
    } else if (t.profit < 0) {
      losses++
      grossLoss += -t.profit
    } else {
      breakeven++
    }
    const day = Math.floor(t.closedAt / DAY_MS) * DAY_MS
    daily.set(day, roundCents((daily.get(day) ?? 0) + t.profit))
  }

  const dailyPl: DailyPl[] = []
  let cumulative = 0
  let peak = 0
  let drawdown = 0
  for (const day of [...daily.keys()].sort((a, b) => a - b)) {
    const profit = daily.get(day)!
    cumulative = roundCents(cumulative + profit)
    peak = Math.max(peak, cumulative)
    drawdown = Math.max(drawdown, peak - cumulative)
    dailyPl.push({ day, profit, cumulative })
  }

  const bySymbol = [...groupByKey(trades, (t) => t.symbol)]
    .map(([symbol, group]) => ({ symbol, ...groupStats(group) }))
    // Stable: equal totals keep their first-seen order.
    .sort((a, b) => b.totalPl - a.totalPl)
  const bySide = [...groupByKey(trades, (t) => t.side)].map(([side, group]) => ({ side, ...groupStats(group) }))

  return {
    trades,
    totalPl: roundCents(total),
    wins,
    losses,
    breakeven,
    winRate: trades.length ? (wins / trades.length) * 100 : 0,
    averageWin: wins ? roundCents(grossWin / wins) : 0,
    averageLoss: losses ? roundCents(grossLoss / losses) : 0,
    profitFactor: grossLoss > 0 ? grossWin / grossLoss : wins > 0 ? null : 0,
    dailyPl,
    maxDrawdown: roundCents(drawdown),
    bySymbol,
    bySide,
    records: tradeRecords(trades),
  }
}

/** A report's profit factor without losses but with gains. */
export const UNBOUNDED = 'unbounded'

export interface DealReport {
  /** Buy and sell deals in the window, entries included. */
  dealCount: number
  nonnegativeCloses: number
  negativeCloses: number
  /** Closes only: entries are never counted as trades. */
  count: number
  totalPl: number
  /** Null without closes. */
  winRate: number | null
  averageWin: number | null
  averageLoss: number | null
  /** Gains ÷ losses; `UNBOUNDED` with gains and no losses, null with neither. */
  profitFactor: number | typeof UNBOUNDED | null
  maxDrawdown: number
}

/**
 * The range's trading deals as the terminal's own report counts them: costs when booked (entry
 * deals' commissions and fees in the sums, the running total and the drawdown), closes by their
 * net, a close of exactly 0 with the non-negative ones. Balance, credit and other deals are left out.
 */
export function dealReport(deals: readonly HistoryDeal[], window: TimeWindow): DealReport {
  let dealCount = 0
  let nonnegativeCloses = 0
  let negativeCloses = 0
  let gains = 0
  let losses = 0
  let total = 0
  let peak = 0
  let drawdown = 0
  for (const d of deals) {
    if ((d.type !== 0 && d.type !== 1) || !inWindow(d.time, window)) continue
    dealCount++
    const net = roundCents(d.profit + d.swap + d.commission + d.fee)
    if (d.entry !== 0) {
      if (net >= 0) nonnegativeCloses++
      else negativeCloses++
    }
    if (net > 0) gains += net
    else if (net < 0) losses -= net
    total = roundCents(total + net)
    if (total > peak) peak = total
    if (peak - total > drawdown) drawdown = peak - total
  }
  const count = nonnegativeCloses + negativeCloses
  return {
    dealCount,
    nonnegativeCloses,
    negativeCloses,
    count,
    totalPl: total,
    winRate: count > 0 ? (nonnegativeCloses / count) * 100 : null,
    averageWin: nonnegativeCloses > 0 ? roundCents(gains / nonnegativeCloses) : null,
    averageLoss: negativeCloses > 0 ? roundCents(losses / negativeCloses) : null,
    profitFactor: losses > 0 ? gains / losses : gains > 0 ? UNBOUNDED : null,
    maxDrawdown: roundCents(drawdown),
  }
}

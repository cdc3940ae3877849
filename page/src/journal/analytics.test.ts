import { UNBOUNDED, computeAnalytics, dealReport, groupByKey, roundCents, tradeRecords, type AnalyticsTrade, type DealReport } from './analytics'
import { deal } from './fixtures'
import type { HistoryDeal } from './history'

const DAY = 86_400_000
let n = 0
function tr(profit: number, closedAt: number, extra: Partial<AnalyticsTrade> = {}): AnalyticsTrade {
  n += 1
  return { id: 't' + String(n).padStart(2, '0'), profit, closedAt, symbol: 'EURUSD', side: 'buy', ...extra }
}

describe('computeAnalytics', () => {
  it('of no trades gives zeros, empty groups and no records', () => {
    expect(computeAnalytics([])).toEqual({
      trades: [],
      totalPl: 0,
      wins: 0,
      losses: 0,
      breakeven: 0,
      winRate: 0,
      averageWin: 0,
      averageLoss: 0,
      profitFactor: 0,
      dailyPl: [],
      maxDrawdown: 0,
      bySymbol: [],
      bySide: [],
      records: { largestWin: null, largestLoss: null, winningRun: { count: 0, totalPl: 0 }, losingRun: { count: 0, totalPl: 0 } },
    })
  })

  it('of wins only has an unbounded profit factor', () => {
    const a = computeAnalytics([tr(10, 1), tr(0, 2)])
    expect(a.profitFactor).toBeNull()
    expect(a.breakeven).toBe(1)
    expect(a.winRate).toBe(50)
  })

  it('sums per day, keeps the running peak from 0 and rounds money to cents', () => {
    const a = computeAnalytics([
      tr(0.1, 3 * DAY + 5, { symbol: 'XAUUSD', side: 'sell' }),
      tr(0.2, 3 * DAY + 9),
      tr(99.7, 3 * DAY + 100),
      tr(-30, 4 * DAY, { symbol: 'XAUUSD', side: 'sell' }),
    ])
    expect(a.dailyPl).toEqual([
      { day: 3 * DAY, profit: 100, cumulative: 100 },
      { day: 4 * DAY, profit: -30, cumulative: 70 },
    ])
    expect(a.maxDrawdown).toBe(30)
    expect(a.totalPl).toBe(70)
    expect(a.averageWin).toBe(33.33)
    expect(a.averageLoss).toBe(30)
    expect(a.profitFactor).toBeCloseTo(100 / 30, 12)
    expect(a.bySymbol).toEqual([
      { symbol: 'EURUSD', trades: 2, totalPl: 99.9, winRate: 100 },
      { symbol: 'XAUUSD', trades: 2, totalPl: -29.9, winRate: 50 },
    ])
    expect(a.bySide.map((s) => s.side)).toEqual(['sell', 'buy'])
  })

  it('rounds the day sum after each addition', () => {
    // Rounded once, 0.004 + 0.004 would give 0.01.
    const a = computeAnalytics([tr(0.004, DAY + 1), tr(0.004, DAY + 2), tr(0.1, 2 * DAY)])
    expect(a.dailyPl).toEqual([
      { day: DAY, profit: 0, cumulative: 0 },
      { day: 2 * DAY, profit: 0.1, cumulative: 0.1 },
    ])
  })

  it('counts a first losing day as drawdown below the starting peak', () => {
    expect(computeAnalytics([tr(-12.5, DAY), tr(20, 2 * DAY)]).maxDrawdown).toBe(12.5)
  })

  it('keeps first-seen order for equal symbol totals', () => {
    const a = computeAnalytics([tr(5, 1, { symbol: 'B' }), tr(5, 2, { symbol: 'A' }), tr(9, 3, { symbol: 'C' })])
    expect(a.bySymbol.map((s) => s.symbol)).toEqual(['C', 'B', 'A'])
  })
})

describe('tradeRecords', () => {
  it('keeps the run with the largest absolute total', () => {
    const r = tradeRecords([tr(10, 1), tr(20, 2), tr(-5, 3), tr(50, 4)])
    expect(r).toEqual({ largestWin: 50, largestLoss: -5, winningRun: { count: 1, totalPl: 50 }, losingRun: { count: 1, totalPl: -5 } })
  })

  it('prefers the longer of two runs with the same total', () => {
    const r = tradeRecords([tr(30, 1), tr(-1, 2), tr(10, 3), tr(20, 4)])
    expect(r.winningRun).toEqual({ count: 2, totalPl: 30 })
  })

  it('ends a run at a breakeven trade and follows the closing deal net when given', () => {
    expect(tradeRecords([tr(10, 1), tr(0, 2), tr(10, 3)]).winningRun).toEqual({ count: 1, totalPl: 10 })
    const r = tradeRecords([tr(10, 1, { closingDealNet: -2 }), tr(10, 2, { closingDealNet: -3 })])
    expect(r.losingRun).toEqual({ count: 2, totalPl: -5 })
    expect(r.largestWin).toBe(10)
  })

  it('orders by close time, then ticket, then id', () => {
    const r = tradeRecords([
      tr(-4, 5, { ticket: 2, id: 'b' }),
      tr(7, 5, { ticket: 1, id: 'z' }),
      tr(-4, 5, { ticket: 2, id: 'a' }),
      tr(7, 4, { id: 'y' }),
    ])
    expect(r.winningRun).toEqual({ count: 2, totalPl: 14 })
    expect(r.losingRun).toEqual({ count: 2, totalPl: -8 })
  })

  it('rounds the run total at every step', () => {
    expect(tradeRecords([tr(0.1, 1), tr(0.2, 2)]).winningRun.totalPl).toBe(0.3)
  })
})

describe('helpers', () => {
  it('rounds halves toward positive infinity and never gives −0', () => {
    expect([roundCents(-0.125), roundCents(0.125), roundCents(-0.375), roundCents(-2.5), roundCents(10.004)]).toEqual([-0.12, 0.13, -0.37, -2.5, 10])
    expect(Object.is(roundCents(-0.004), 0)).toBe(true)
  })

  it('groups in first-seen order', () => {
    expect([...groupByKey(['b1', 'a1', 'b2'], (s) => s[0])]).toEqual([
      ['b', ['b1', 'b2']],
      ['a', ['a1']],
    ])
  })
})

describe('dealReport', () => {
  const open = (ticket: number, time: number, commission: number) => deal(ticket, time, { entry: 0, commission })
  const close = (ticket: number, time: number, profit: number, fields: Partial<HistoryDeal> = {}) => deal(ticket, time, { type: 1, entry: 1, profit, ...fields })
  const ALL = { start: null, end: null }

  it.each<[string, HistoryDeal[], Partial<DealReport>]>([
    ['nothing in the window', [], { dealCount: 0, count: 0, totalPl: 0, winRate: null, averageWin: null, averageLoss: null, profitFactor: null, maxDrawdown: 0 }],
    [
      'an entry cost and its close: costs when booked, the entry not a trade',
      [open(1, 1, -2), close(2, 2, 10)],
      { dealCount: 2, count: 1, nonnegativeCloses: 1, negativeCloses: 0, totalPl: 8, winRate: 100, averageWin: 10, averageLoss: null, profitFactor: 5, maxDrawdown: 2 },
    ],
    [
      'a close of exactly 0 counts with the non-negative ones',
      [close(1, 1, 0.004, { commission: -0.004 }), close(2, 2, -4), open(3, 3, 0)],
      { dealCount: 3, count: 2, nonnegativeCloses: 1, negativeCloses: 1, winRate: 50, averageWin: 0, averageLoss: 4, profitFactor: 0, maxDrawdown: 4 },
    ],
    ['gains only: unbounded', [close(1, 1, 3), close(2, 2, 4.5, { swap: -0.5, fee: -1 })], { count: 2, totalPl: 6, averageWin: 3, profitFactor: UNBOUNDED }],
    [
      'balance, credit and other deals are left out; the running sum is rounded at each deal',
      [deal(1, 1, { type: 2, profit: 1000 }), close(2, 2, 0.104), close(3, 3, 0.104), deal(4, 4, { type: 3, profit: -50 }), close(5, 5, -1)],
      { dealCount: 3, totalPl: -0.8, maxDrawdown: 1, negativeCloses: 1, averageLoss: 1, averageWin: 0.1 },
    ],
  ])('%s', (_, deals, expected) => {
    expect(dealReport(deals, ALL)).toMatchObject(expected)
  })

  it('keeps to the window, start inclusive and end exclusive', () => {
    const deals = [close(1, 99, 100), close(2, 100, 1), close(3, 199, -2), close(4, 200, 100)]
    expect(dealReport(deals, { start: 100, end: 200 })).toMatchObject({ dealCount: 2, totalPl: -1, maxDrawdown: 2 })
  })
})

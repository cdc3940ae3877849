import { UNBOUNDED } from './analytics'
import { DAY, IDENTITY, NOW, SESSION, deal, history, order } from './fixtures'
import type { HistoryDeal } from './history'
import { closedTradesOf, historyViewKind, type HistoryLiveAccount, type HistoryLiveState, type HistoryLoadState } from './historyState'
import { buildJournalView, topSymbols, type ReadyJournalView } from './journalView'

const H = 3_600_000
const DEFAULT = { range: 'All', customStart: '', customEnd: '' } as const
const trade = (position: number, opened: number, closed: number, profit: number, fields: Partial<HistoryDeal> = {}) => [
  deal(position * 10, opened, { positionId: position, order: position * 10, commission: -1, ...fields }),
  deal(position * 10 + 1, closed, { positionId: position, order: position * 10 + 1, type: 1, entry: 1, profit, commission: -1, ...fields }),
]

function ready(view: ReturnType<typeof buildJournalView>): ReadyJournalView {
  if (view.status !== 'ready') throw new Error('not ready: ' + view.error)
  return view
}

describe('buildJournalView', () => {
  const deals = [
    deal(1, NOW - 40 * DAY, { type: 2, profit: 5000 }),
    ...trade(1, NOW - 35 * DAY, NOW - 31 * DAY, 50),
    ...trade(2, NOW - 20 * DAY, NOW - 10 * DAY, -30, { symbol: 'XAUUSD' }),
    ...trade(3, NOW - 5 * DAY, NOW - 2 * DAY, 80),
  ].sort((a, b) => a.time - b.time)
  const orders = [order(20, NOW - 20 * DAY, { sl: 1.05 }), order(21, NOW - 10 * DAY), order(31, NOW - 2 * DAY), order(9, NOW - 3 * DAY, { doneAt: NOW - 2 * DAY }), order(10, NOW - 50 * DAY)]
  const h = history(deals, { orders, balance: 5094, fromMs: NOW - 60 * DAY })

  it('fills every field for a range', () => {
    const v = ready(buildJournalView(h, { range: '1M', customStart: '', customEnd: '' }))
    expect(v.window).toEqual({ start: NOW - 30 * DAY, end: null })
    expect(v.trades.map((t) => t.id)).toEqual(['d31', 'd21'])
    expect(v.analytics.trades).toBe(v.trades)
    expect(v.analytics.totalPl).toBe(78 - 32)
    expect(v.report).toMatchObject({ dealCount: 4, count: 2, totalPl: 46, maxDrawdown: 33 })
    expect(v.balance).toEqual([
      { t: NOW - 30 * DAY, v: 5048, ticket: null },
      { t: NOW - 20 * DAY, v: 5047, ticket: 20 },
      { t: NOW - 10 * DAY, v: 5016, ticket: 21 },
      { t: NOW - 5 * DAY, v: 5015, ticket: 30 },
      { t: NOW - 2 * DAY, v: 5094, ticket: 31 },
      { t: NOW, v: 5094, ticket: null },
    ])
    expect([...v.numbers]).toEqual([
      ['d11', 1],
      ['d21', 2],
      ['d31', 3],
    ])
    expect(v.markers.map((m) => [m.trade.id, m.number, m.balanceAfter, m.equitySample])).toEqual([
      ['d21', 2, 5016, null],
      ['d31', 3, 5094, null],
    ])
    expect(v.accountTradeCount).toBe(3)
    expect(v.orders.map((o) => o.ticket)).toEqual([31, 9, 21, 20])
    expect(v.startsBeforeRead).toBe(false)
    expect([...v.rewards.keys()]).toEqual(['d21'])
  })

  it('numbers trades by their position when given, reaches before the read for All and refuses a bad range', () => {
    const v = ready(buildJournalView(h, { range: 'All', customStart: '', customEnd: '' }, new Map([[2, 7]])))
    expect(v.trades).toHaveLength(3)
    expect([...v.numbers.values()]).toEqual([1, 7, 3])
    expect(v.startsBeforeRead).toBe(true)
    expect(v.balance[0]).toEqual({ t: NOW - 60 * DAY, v: 0, ticket: null })
    expect(buildJournalView(h, { range: 'Custom', customStart: '2026-02-30', customEnd: '' })).toEqual({ status: 'invalid', error: 'missing-end', fields: ['end'] })
    expect(buildJournalView(h, { range: 'Custom', customStart: '2026-02-30', customEnd: '2026-03-01' })).toEqual({ status: 'invalid', error: 'invalid-start', fields: ['start'] })
  })

  it('gives an empty range its balance line and no trades', () => {
    const v = ready(buildJournalView(h, { range: '1D', customStart: '', customEnd: '' }))
    expect(v.trades).toEqual([])
    expect(v.markers).toEqual([])
    expect(v.balance).toEqual([
      { t: NOW - DAY, v: 5094, ticket: null },
      { t: NOW, v: 5094, ticket: null },
    ])
    expect(v.report.count).toBe(0)
    expect(v.accountTradeCount).toBe(3)
  })
})

describe('analytics of a rebuilt history', () => {
  it('runs follow the closing deal, sides come in order of the newest trade', () => {
    // Position 1 gains on its closing deal but loses once its entry cost is counted.
    const deals = [
      ...trade(1, NOW - 9 * H, NOW - 8 * H, 6, { commission: -5 }),
      ...trade(2, NOW - 7 * H, NOW - 6 * H, 4, { commission: -1 }),
      ...trade(3, NOW - 5 * H, NOW - 4 * H, -20, { type: 1, commission: 0 }).map((d) => (d.entry === 1 ? { ...d, type: 0 } : d)),
    ]
    const v = ready(buildJournalView(history(deals), { range: 'All', customStart: '', customEnd: '' }))
    expect(v.trades.map((t) => [t.id, t.side, t.profit, t.closingDealNet])).toEqual([
      ['d31', 'sell', -20, -20],
      ['d21', 'buy', 2, 3],
      ['d11', 'buy', -4, 1],
    ])
    const a = v.analytics
    expect(a.records.winningRun).toEqual({ count: 2, totalPl: 4 })
    expect(a.records.losingRun).toEqual({ count: 1, totalPl: -20 })
    expect(a.records.largestLoss).toBe(-20)
    expect(a.bySide).toEqual([
      { side: 'sell', trades: 1, totalPl: -20, winRate: 0 },
      { side: 'buy', trades: 2, totalPl: -2, winRate: 50 },
    ])
    expect(a.profitFactor).toBeCloseTo(2 / 24, 12)
  })

  it('counts entry costs in the report, not in the trades', () => {
    const deals = [deal(1, NOW - 2 * H, { positionId: 1, commission: -2 }), deal(2, NOW - H, { positionId: 1, type: 1, entry: 1, profit: 10 })]
    const v = ready(buildJournalView(history(deals), DEFAULT))
    expect(v.report).toEqual({
      dealCount: 2,
      nonnegativeCloses: 1,
      negativeCloses: 0,
      count: 1,
      totalPl: 8,
      winRate: 100,
      averageWin: 10,
      averageLoss: null,
      profitFactor: 5,
      maxDrawdown: 2,
    })
    expect(v.analytics).toMatchObject({ totalPl: 8, wins: 1, averageWin: 8, profitFactor: null, maxDrawdown: 0 })
    expect(v.trades[0]).toMatchObject({ profit: 8, closingDealNet: 10, commission: -2 })
    expect(ready(buildJournalView(history(deals.slice(1)), DEFAULT)).report.profitFactor).toBe(UNBOUNDED)
  })
})
describe('historyViewKind', () => {
  const account: HistoryLiveAccount = { key: 'k1', terminalKey: IDENTITY.terminalPath.toLowerCase(), session: { ...SESSION, identity: { ...IDENTITY, accountEnvironment: 'Demo' } }, mismatch: null }
  const live = (fields: Partial<HistoryLiveState> = {}): HistoryLiveState => ({ accounts: [account], activeKey: 'k1', restoring: false, switching: null, epoch: 2, ...fields })
  const meta = { key: 'k1', epoch: 2, request: 1, token: 0, recentOnly: false }
  const h = history([])

  it.each<[string, HistoryLiveState, HistoryLoadState, string]>([
    ['a switch runs', live({ switching: {} }), { ...meta, status: 'ready', history: h }, 'waiting'],
    ['restoring without an active account', live({ activeKey: null, restoring: true }), { status: 'idle' }, 'waiting'],
    ['no active account', live({ activeKey: null }), { status: 'idle' }, 'no-account'],
    ['the terminal reports another account', live({ accounts: [{ ...account, mismatch: { login: 1, server: 'x' } }] }), { ...meta, status: 'ready', history: h }, 'unavailable:mismatch'],
    ['idle', live(), { status: 'idle' }, 'loading'],
    ['loading', live(), { ...meta, status: 'loading' }, 'loading'],
    ['only the recent window loaded', live(), { ...meta, recentOnly: true, status: 'ready', history: h }, 'loading'],
    ['another epoch', live({ epoch: 3 }), { ...meta, status: 'ready', history: h }, 'loading'],
    ['an error, even with the last history', live(), { ...meta, status: 'error', code: 'connector_timeout', last: h }, 'unavailable:error:connector_timeout'],
    ['ready', live(), { ...meta, status: 'ready', history: h }, 'ready'],
    ['refreshing', live(), { ...meta, status: 'refreshing', history: h }, 'ready'],
    ['a history of the terminal in another letter case', live(), { ...meta, status: 'ready', history: { ...h, account: { ...h.account, terminalPath: 'C:\\mt5\\TERMINAL64.EXE' } } }, 'ready'],
    ['a history in another currency', live(), { ...meta, status: 'ready', history: { ...h, currency: 'EUR' } }, 'unavailable:mismatch'],
  ])('%s', (_, state, load, expected) => {
    const v = historyViewKind(state, load)
    const text = v.kind === 'unavailable' ? ['unavailable', v.reason, ...(v.reason === 'error' ? [v.code] : [])].join(':') : v.kind
    expect(text).toBe(expected)
    if (v.kind === 'ready') expect(v.history).toBe(load.status === 'ready' || load.status === 'refreshing' ? load.history : null)
  })
})

describe('closedTradesOf and topSymbols', () => {
  const meta = { key: 'k1', epoch: 0, request: 1, token: 0, recentOnly: false }
  const h = history([...trade(1, 1, 2, 5), ...trade(2, 3, 4, 5, { symbol: 'XAUUSD' })])

  it('takes the full history, loaded or last, and builds it once', () => {
    const first = closedTradesOf({ ...meta, status: 'ready', history: h })
    expect(first.map((t) => t.id)).toEqual(['d11', 'd21'])
    expect(closedTradesOf({ ...meta, status: 'error', code: 'x', last: h })).toBe(first)
    expect(closedTradesOf({ ...meta, status: 'ready', recentOnly: true, history: h })).toEqual([])
    expect(closedTradesOf({ ...meta, status: 'error', code: 'x', last: null })).toEqual([])
    expect(closedTradesOf({ status: 'idle' })).toEqual([])
  })

  it('counts trades per symbol, skipping blank ones, by count and then name', () => {
    const t = (symbol: string) => ({ symbol })
    const trades = ['GBPUSD', 'XAUUSD', ' ', 'EURUSD', 'XAUUSD', 'EURUSD', 'US500', ''].map(t)
    expect(topSymbols(trades)).toEqual([
      { symbol: 'EURUSD', trades: 2 },
      { symbol: 'XAUUSD', trades: 2 },
      { symbol: 'GBPUSD', trades: 1 },
    ])
    expect(topSymbols(trades, 0)).toEqual([])
    expect(topSymbols(trades, 10)).toHaveLength(4)
  })
})

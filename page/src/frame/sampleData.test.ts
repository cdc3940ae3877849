import {
  HOUR_MS,
  SAMPLE_ACCOUNTS,
  SAMPLE_INSTRUMENTS,
  SAMPLE_SNAPSHOTS,
  SAMPLE_TIME,
  accountSummary,
  balanceAt,
  equityWalk,
  exposureBySymbol,
  mulberry32,
  orderSide,
  rangeStart,
  sampleInstrument,
  samplePosition,
  sampleSnapshotOf,
  sampleTrade,
  toAccountCurrency,
  topMovers,
} from './sampleData'
import { roundCents } from './money'

const snap = (id: string) => sampleSnapshotOf(id)

describe('sample accounts', () => {
  it('derives each position from the quotes and the account currency', () => {
    const rows = (id: string) => snap(id).positions.map((p) => [p.id, p.currentPrice, p.pl])
    expect(rows('acc-1')).toEqual([
      ['p1', 1.08542, 99], // buy at the Bid
      ['p2', 2384.45, -16.25], // sell at the Ask
      ['p3', 67245.1, 149.6],
    ])
    expect(rows('acc-2')).toEqual([
      ['p4', 1.2733, 141],
      ['p5', 151.842, 168.07], // a yen result divided by the price
      ['p6', 2384.15, -149],
    ])
    // The EUR account's EURUSD position converts its USD result by dividing by the price.
    expect(rows('acc-3')).toEqual([['p7', 1.08542, -33.07]])
    expect(snap('acc-3').positions[0]!.notional).toBeCloseTo(10000, 9)
    expect(snap('acc-1').positions[0]!.priceMovePct).toBeCloseTo((0.0033 / 1.08212) * 100, 12)
  })

  it('sums the account figures', () => {
    expect(snap('acc-1').summary).toEqual({
      balance: 10250,
      floating: 232.35,
      equity: 10482.35,
      margin: 412.6,
      freeMargin: 10069.75,
      marginLevel: (10482.35 / 412.6) * 100,
      positions: 3,
      buyPositions: 2,
      sellPositions: 1,
    })
    expect(snap('acc-2').summary.equity).toBe(24960.07)
    expect(snap('acc-3').summary.freeMargin).toBe(4858.43)
    expect(accountSummary([], 0, 100).marginLevel).toBeNull()
  })

  it('books closed trades in the account currency, newest first, with their journal notes', () => {
    const t = snap('acc-1').trades
    expect(t.map((x) => [x.id, x.profit, x.status])).toEqual([
      ['t1', 38.2, 'Win'],
      ['t2', 24, 'Win'],
      ['t3', 55, 'Win'],
      ['t4', -7.2, 'Loss'],
      ['t5', 142.72, 'Win'],
      ['t6', -255, 'Loss'],
    ])
    expect(t[0]).toMatchObject({
      durationMs: 5 * HOUR_MS,
      closedBy: 'tp',
      entryReason: 'GBPUSD momentum continuation',
      tags: ['London', 'Momentum'],
      instrument: { description: 'Pound vs US Dollar', digits: 5, quoteCurrency: 'USD' },
    })
    expect(snap('acc-3').trades.map((x) => x.profit)).toEqual([20.24, -35.11])
    expect(snap('acc-2').trades.map((x) => x.profit)).toEqual([66, -70, 214.3, 420])
  })

  it('gives a trade without a note the placeholder note', () => {
    const t = sampleTrade(
      { id: 'tx', accountId: 'acc-1', symbol: 'EURUSD', side: 'buy', volume: 0.1, openPrice: 1.1, closePrice: 1.1,
        openedAt: 10, closedAt: 5, stopLoss: null, takeProfit: null, closedBy: null },
      'USD',
    )
    expect(t).toMatchObject({ profit: 0, status: 'Breakeven', durationMs: 0, entryReason: 'Sample entry', exitReason: 'Sample exit', note: 'Prototype journal note.', tags: ['Sample'] })
  })

  it('lists the pending orders with their sides', () => {
    expect(snap('acc-1').orders.map((o) => [o.id, o.type, o.side, o.status])).toEqual([
      ['o1', 'buy_limit', 'buy', 'placed'],
      ['o2', 'sell_stop', 'sell', 'placed'],
    ])
    expect(snap('acc-2').orders.map((o) => o.createdAt)).toEqual([SAMPLE_TIME - 6 * HOUR_MS])
    expect(snap('acc-3').orders).toEqual([])
    expect(orderSide('buy_stop_limit')).toBe('buy')
  })

  it('fails on an unknown account or a missing conversion rate', () => {
    expect(() => sampleSnapshotOf('acc-9')).toThrow('Mock data: unknown account acc-9')
    const gbp = sampleInstrument('GBPUSD')
    expect(() => toAccountCurrency(10, gbp, gbp.bid, 'EUR')).toThrow('Mock data: no USD to EUR rate for GBPUSD')
    expect(() =>
      samplePosition({ id: 'x', accountId: 'acc-3', symbol: 'GBPUSD', side: 'buy', volume: 1, openPrice: 1.2,
        stopLoss: null, takeProfit: null, openedAt: 0 }, 'EUR'),
    ).toThrow('Mock data: no USD to EUR rate for GBPUSD')
  })
})

describe('equity and balance history', () => {
  it('has 721 hourly points ending at the sample time and at the current equity', () => {
    for (const a of SAMPLE_ACCOUNTS) {
      const { hourly, summary } = snap(a.id)
      expect(hourly.equity).toHaveLength(721)
      expect(hourly.equity[0]).toEqual({ t: SAMPLE_TIME - 720 * HOUR_MS, v: a.historyStart })
      expect(hourly.equity[720]).toEqual({ t: SAMPLE_TIME, v: summary.equity })
      expect(hourly.balance[720]!.v).toBe(a.balance)
      for (const p of hourly.equity) expect(roundCents(p.v)).toBe(p.v)
    }
  })

  it('takes the balance back by every profit booked after each hour', () => {
    const { hourly, trades } = snap('acc-1')
    // t1 (+38.20) closed 60 min ago, t2 (+24) 3 h 20 min ago.
    expect(hourly.balance[719]!.v).toBe(10250)
    expect(hourly.balance[718]!.v).toBe(roundCents(10250 - 38.2))
    expect(hourly.balance[716]!.v).toBe(roundCents(10250 - 38.2 - 24))
    expect(hourly.balance[0]!.v).toBe(roundCents(10250 - trades.reduce((s, t) => s + t.profit, 0)))
    expect(balanceAt(trades, 10250, SAMPLE_TIME)).toBe(10250)
  })

  it.each([
    ['1D', 25, 1],
    ['1W', 43, 4],
    ['1M', 31, 24],
  ] as const)('%s series: %d points %d h apart ending at the last hourly point', (range, count, step) => {
    const { hourly, series } = snap('acc-2')
    const s = series[range]
    expect(s.equity).toHaveLength(count)
    expect(s.balance).toHaveLength(count)
    expect(s.equity[count - 1]).toBe(hourly.equity[720])
    expect(s.equity[0]).toBe(hourly.equity[720 - (count - 1) * step])
    for (let i = 1; i < count; i++) expect(s.equity[i]!.t - s.equity[i - 1]!.t).toBe(step * HOUR_MS)
  })

  it('walks deterministically from the published generator', () => {
    // Reference outputs of Mulberry32 for seed 1.
    const r = mulberry32(1)
    expect([r(), r(), r()]).toEqual([0.6270739405881613, 0.002735721180215478, 0.5274470399599522])
    expect(equityWalk(100, 10, 29, 150, 5)).toEqual(equityWalk(100, 10, 29, 150, 5))
    expect(equityWalk(100, 10, 29, 150, 1)).toEqual([150])
    const walk = equityWalk(100, 10, 29, 150, 5)
    expect(walk[0]).toBe(100)
    expect(walk[4]).toBe(150)
    expect(snap('acc-1').hourly.equity.map((p) => p.v)).not.toEqual(snap('acc-2').hourly.equity.map((p) => p.v))
  })
})

describe('derived views', () => {
  it('orders movers by absolute day change with their day open', () => {
    const movers = topMovers(3)
    expect(movers.map((m) => m.symbol)).toEqual(['BTCUSD', 'EURUSD', 'USDJPY'])
    expect(movers[0]!.dayOpen).toBeCloseTo(67245.1 / 1.0116, 9)
    expect(topMovers(10)).toHaveLength(SAMPLE_INSTRUMENTS.length)
    expect(topMovers(-1)).toEqual([])
  })

  it('totals exposure per symbol, largest first', () => {
    const e = exposureBySymbol([
      { symbol: 'A', side: 'buy', notional: 10 },
      { symbol: 'B', side: 'sell', notional: 30 },
      { symbol: 'A', side: 'sell', notional: 5 },
    ])
    expect(e).toEqual({
      rows: [
        { symbol: 'B', buy: 0, sell: 30, total: 30 },
        { symbol: 'A', buy: 10, sell: 5, total: 15 },
      ],
      buy: 10,
      sell: 35,
      total: 45,
    })
    expect(exposureBySymbol(snap('acc-2').positions).rows.map((r) => r.symbol)).toEqual(['GBPUSD', 'XAUUSD', 'USDJPY'])
  })

  it('starts ranges back from now', () => {
    expect(rangeStart('All')).toBeNull()
    expect(rangeStart('1D')).toBe(SAMPLE_TIME - 24 * HOUR_MS)
    expect(rangeStart('1W', 1e9)).toBe(1e9 - 7 * 24 * HOUR_MS)
    expect(rangeStart('1M')).toBe(SAMPLE_TIME - 30 * 24 * HOUR_MS)
    expect(rangeStart('Custom')).toBe(SAMPLE_TIME - 30 * 24 * HOUR_MS)
  })

  it('computes every snapshot once', () => {
    expect(Object.keys(SAMPLE_SNAPSHOTS)).toEqual(['acc-1', 'acc-2', 'acc-3'])
    expect(sampleSnapshotOf('acc-1')).toBe(SAMPLE_SNAPSHOTS['acc-1'])
    expect(SAMPLE_TIME).toBe(Date.parse('2026-10-20T16:58:12Z'))
  })
})

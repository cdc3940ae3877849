import { balanceAfterDeals, balanceCurve, buildClosedTrades, clipCurve, tradeRewards, type ClosedTrade } from './closedTrades'
import { NOW, deal, history, order } from './fixtures'
import type { HistoryDeal } from './history'

const T = NOW - 10 * 3_600_000
const H = 3_600_000
const BUY = 0
const SELL = 1
const IN = 0
const OUT = 1
const INOUT = 2
const OUT_BY = 3

const pos = (positionId: number) => (ticket: number, hour: number, fields: Partial<HistoryDeal>) =>
  deal(ticket, T + hour * H, { positionId, order: ticket, ...fields })

describe('buildClosedTrades', () => {
  const p = pos(100)
  it.each<[string, HistoryDeal[], Partial<ClosedTrade>[]]>([
    [
      'two entries closed by one deal: weighted open price and both entry commissions',
      [
        p(1, 0, { type: BUY, entry: IN, volume: 1, price: 1.1, commission: -3.5, comment: 'first' }),
        p(2, 1, { type: BUY, entry: IN, volume: 1, price: 1.2, commission: -3.5 }),
        p(3, 2, { type: SELL, entry: OUT, volume: 2, price: 1.25, commission: -7, profit: 25, swap: -1.2 }),
      ],
      [{ id: 'd3', side: 'buy', volume: 2, openingTicket: 1, openedAt: T, commission: -14, fee: 0, profit: 9.8, closingDealNet: 16.8, durationMs: 2 * H, openComment: 'first', status: 'Win' }],
    ],
    [
      'a 3-lot reversal closes the 1-lot buy and opens a 2-lot sell with two thirds of its commission',
      [
        p(1, 0, { type: BUY, entry: IN, volume: 1, price: 1.1, commission: -3 }),
        p(2, 1, { type: SELL, entry: INOUT, volume: 3, price: 1.2, commission: -9, profit: 100 }),
        p(3, 2, { type: BUY, entry: OUT, volume: 2, price: 1.15, commission: -6, profit: 100 }),
      ],
      [
        { id: 'd2', side: 'buy', volume: 1, openingTicket: 1, openPrice: 1.1, commission: -6, profit: 94, closingDealNet: 97 },
        { id: 'd3', side: 'sell', volume: 2, openingTicket: 2, openPrice: 1.2, openedAt: T + H, commission: -12, profit: 88, closingDealNet: 94 },
      ],
    ],
    [
      'a close without entry deals in the history carries only its own costs',
      [p(5, 3, { type: BUY, entry: OUT, volume: 0.5, price: 1.3, commission: -1.75, fee: -0.25, profit: -20 })],
      [{ side: 'sell', openingTicket: null, openPrice: null, openedAt: null, durationMs: null, openComment: null, commission: -1.75, fee: -0.25, profit: -22, status: 'Loss', digits: 1 }],
    ],
    [
      'two partial closes share the entry costs by volume',
      [
        p(1, 0, { type: BUY, entry: IN, volume: 2, price: 1.1, commission: -7, fee: -1 }),
        p(2, 1, { type: SELL, entry: OUT, volume: 0.5, price: 1.2, commission: -1.75, profit: 50 }),
        p(3, 2, { type: SELL, entry: OUT_BY, volume: 1.5, price: 1.3, commission: -5.25, profit: 300 }),
      ],
      [
        { volume: 0.5, openingTicket: 1, commission: -3.5, fee: -0.25, profit: 46.25 },
        { volume: 1.5, openingTicket: 1, commission: -10.5, fee: -0.75, profit: 288.75 },
      ],
    ],
    [
      'a close larger than the entry record keeps the open price but names no opening deal',
      [
        p(1, 0, { type: SELL, entry: IN, volume: 1, price: 1.3, commission: -2 }),
        p(2, 1, { type: BUY, entry: OUT, volume: 1.5, price: 1.2, commission: -3, profit: 150 }),
      ],
      [{ side: 'sell', volume: 1.5, openingTicket: null, openPrice: 1.3, commission: -5, profit: 145 }],
    ],
    [
      'a cost-heavy close: the closing deal gains, the trade loses',
      [
        p(1, 0, { type: BUY, entry: IN, commission: -10 }),
        p(2, 1, { type: SELL, entry: OUT, profit: 6, commission: -1 }),
      ],
      [{ closingDealNet: 5, profit: -5, status: 'Loss' }],
    ],
    [
      'an entry on the other side replaces the record; balance deals and costs cancelling out give breakeven',
      [
        p(1, 0, { type: BUY, entry: IN, price: 1.1 }),
        p(2, 1, { type: SELL, entry: IN, price: 1.4, commission: -1 }),
        deal(9, T + 1.5 * H, { type: 2, positionId: 100, profit: 500 }),
        p(3, 2, { type: BUY, entry: OUT, price: 1.123456789, profit: 2 }),
      ],
      [{ openingTicket: 2, openPrice: 1.4, commission: -1, profit: 1, digits: 6 }],
    ],
    [
      'a wrong-side close leaves the record for the right one',
      [
        p(1, 0, { type: BUY, entry: IN, price: 1.1 }),
        p(2, 1, { type: BUY, entry: OUT, price: 1.2 }),
        p(3, 2, { type: SELL, entry: OUT, price: 1.15, profit: 0 }),
      ],
      [
        { id: 'd2', side: 'sell', openPrice: null },
        { id: 'd3', side: 'buy', openPrice: 1.1, openingTicket: 1, status: 'Breakeven', digits: 2 },
      ],
    ],
  ])('%s', (_, deals, expected) => {
    const trades = buildClosedTrades(deals)
    expect(trades).toHaveLength(expected.length)
    trades.forEach((t, i) => {
      const { openPrice, ...rest } = expected[i]!
      expect(t).toMatchObject(rest)
      if (openPrice === null) expect(t.openPrice).toBeNull()
      else if (openPrice !== undefined) expect(t.openPrice).toBeCloseTo(openPrice, 12)
    })
  })

  it('takes the deals in time and ticket order and keeps every closing deal field', () => {
    const trades = buildClosedTrades([
      deal(8, T + H, { type: SELL, entry: OUT, positionId: 4, order: 81, symbol: 'XAUUSD', magic: 7, comment: '[tp 2400.5]', price: 2400.5, profit: 12.5 }),
      deal(3, T, { type: BUY, entry: IN, positionId: 4, order: 31, symbol: 'XAUUSD', price: 2390.25 }),
    ])
    expect(trades).toEqual([
      {
        id: 'd8',
        ticket: 8,
        positionId: 4,
        order: 81,
        symbol: 'XAUUSD',
        magic: 7,
        comment: '[tp 2400.5]',
        side: 'buy',
        volume: 1,
        openingTicket: 3,
        openPrice: 2390.25,
        closePrice: 2400.5,
        openedAt: T,
        closedAt: T + H,
        grossProfit: 12.5,
        swap: 0,
        commission: 0,
        fee: 0,
        closingDealNet: 12.5,
        profit: 12.5,
        status: 'Win',
        durationMs: H,
        openComment: '',
        digits: 2,
      },
    ])
  })
})

describe('balance', () => {
  const deals = [
    deal(1, T, { type: 2, profit: 1000 }),
    deal(2, T + H, { type: 3, profit: 500 }),
    deal(3, T + 2 * H, { type: BUY, entry: IN, commission: -2 }),
    deal(4, T + 3 * H, { type: SELL, entry: OUT, profit: 10.004, swap: -0.001 }),
  ]
  const h = history(deals, { balance: 1008, fromMs: T + H / 2, readAt: NOW })

  it('walks back from the current balance; a credit never moves it, a deposit does', () => {
    expect([...balanceAfterDeals(h)]).toEqual([
      [4, 1008],
      [3, 998],
      [2, 1000],
      [1, 1000],
    ])
    expect(balanceCurve(h)).toEqual([
      { t: T, v: 0, ticket: null },
      { t: T, v: 1000, ticket: 1 },
      { t: T + H, v: 1000, ticket: 2 },
      { t: T + 2 * H, v: 998, ticket: 3 },
      { t: T + 3 * H, v: 1008, ticket: 4 },
      { t: NOW, v: 1008, ticket: null },
    ])
  })

  it('of no deals is flat from the oldest window to the read time', () => {
    expect(balanceCurve(history([], { balance: 50, fromMs: 10, readAt: 20 }))).toEqual([
      { t: 10, v: 50, ticket: null },
      { t: 20, v: 50, ticket: null },
    ])
  })

  it('is clipped to a window with a point at its start holding the value in force', () => {
    const curve = balanceCurve(h)
    expect(clipCurve(curve, { start: T + 2.5 * H, end: NOW })).toEqual([
      { t: T + 2.5 * H, v: 998, ticket: null },
      { t: T + 3 * H, v: 1008, ticket: 4 },
    ])
    expect(clipCurve(curve, { start: null, end: T + H })).toEqual(curve.slice(0, 2))
    expect(clipCurve(curve, { start: T, end: null })).toEqual(curve)
  })
})

describe('tradeRewards', () => {
  it('uses the stop-loss of the first entry order that had one', () => {
    const deals = [
      deal(1, T, { positionId: 10, order: 51, type: BUY, price: 1.1 }),
      deal(2, T + 1, { positionId: 10, order: 52, type: BUY, price: 1.1 }),
      deal(3, T + 2, { positionId: 10, order: 53, type: BUY, price: 1.1 }),
      deal(4, T + 3, { positionId: 10, order: 54, type: SELL, entry: OUT, volume: 3, price: 1.12 }),
      deal(5, T, { positionId: 20, order: 55, type: SELL, price: 1.1 }),
      deal(6, T + 4, { positionId: 20, order: 56, type: BUY, entry: OUT, price: 1.12 }),
      deal(7, T, { positionId: 30, order: 57, type: BUY, price: 1.1 }),
      deal(8, T + 4, { positionId: 30, order: 58, type: SELL, entry: OUT, price: 1.2 }),
      deal(9, T + 5, { positionId: 40, order: 59, type: SELL, entry: OUT, price: 1.2 }),
    ]
    const orders = [
      order(51, T, { sl: 0 }),
      order(52, T, { sl: 1.09 }),
      order(53, T, { sl: 1.05 }),
      order(55, T, { sl: 1.11 }),
      order(57, T, { sl: 1.1 }),
      order(59, T, { sl: 1.1 }),
    ]
    const h = history(deals, { orders })
    const rewards = tradeRewards(buildClosedTrades(deals), h)
    expect([...rewards.keys()]).toEqual(['d4', 'd6'])
    expect(rewards.get('d4')).toBeCloseTo(2, 9)
    expect(rewards.get('d6')).toBeCloseTo(-2, 9)
  })
})

import { deal, order } from '../journal/fixtures'
import { buildHistoryRows, commentLevel, type CurrentPosition, type HistoryRow } from './historyRows'

const T = Date.UTC(2026, 9, 1)
const H = 3_600_000

const buyIn = (ticket: number, position: number, at: number, fields = {}) => deal(ticket, at, { positionId: position, order: ticket, type: 0, entry: 0, ...fields })
const sellOut = (ticket: number, position: number, at: number, fields = {}) => deal(ticket, at, { positionId: position, order: ticket, type: 1, entry: 1, ...fields })

const only = (rows: HistoryRow[], key: string) => {
  const row = rows.find((r) => r.key === key)
  if (!row) throw new Error('no row ' + key)
  return row
}

const current = (over: Partial<CurrentPosition> = {}): CurrentPosition => ({
  key: 'p70',
  ticket: 70,
  symbol: 'EURUSD',
  side: 'buy',
  volume: 0.5,
  openPrice: 1.1,
  profit: 4.25,
  sl: 1.09,
  tp: null,
  openedAt: T,
  ...over,
})

describe('buildHistoryRows: one position from its deals', () => {
  it.each([
    {
      name: 'opened before the read: no entry price or open time, the exits make the volume',
      deals: [sellOut(2, 10, T + H, { volume: 0.3, price: 1.2 }), sellOut(3, 10, T + 2 * H, { volume: 0.2, price: 1.21 })],
      want: { status: 'closed', limit: 'opened-before-read', side: 'buy', volume: 0.5, entryPrice: null, openAt: null, exitPrice: 1.204, closeAt: T + 2 * H },
    },
    {
      name: 'reversed by an in/out deal: one row',
      deals: [buyIn(1, 10, T), deal(2, T + H, { positionId: 10, type: 1, entry: 2, volume: 2 }), deal(3, T + 2 * H, { positionId: 10, type: 0, entry: 1 })],
      want: { status: 'closed', limit: 'reversal', side: 'buy', dealIds: [1, 2, 3] },
    },
    {
      name: '1.0 in and 0.4 out, no longer in the snapshot: partly closed',
      deals: [buyIn(1, 10, T, { volume: 1 }), sellOut(2, 10, T + H, { volume: 0.4, profit: 9 })],
      want: { status: 'partial', limit: 'partial', volume: 0.6, profit: 'na', exitPrice: null, closeAt: null, time: T },
    },
    {
      name: 'two entries at their volume-weighted price, costs summed to cents',
      deals: [
        buyIn(1, 10, T, { volume: 1, price: 1.5, commission: -3.333 }),
        buyIn(2, 10, T + H, { volume: 3, price: 2.5, commission: -3.333 }),
        sellOut(3, 10, T + 2 * H, { volume: 4, price: 1.25, profit: 100.004, swap: -0.506, fee: -0.1 }),
      ],
      want: { status: 'closed', limit: null, volume: 4, entryPrice: 2.25, commission: -6.67, swap: -0.51, fee: -0.1, profit: 100, time: T + 2 * H },
    },
    {
      name: 'volumes that do not add up in binary still close at 8 decimals',
      deals: [buyIn(1, 10, T, { volume: 0.1 }), buyIn(2, 10, T + 1, { volume: 0.2 }), sellOut(3, 10, T + H, { volume: 0.3 })],
      want: { status: 'closed', volume: 0.3 },
    },
  ])('$name', ({ deals, want }) => {
    const rows = buildHistoryRows(deals, [])
    expect(rows).toHaveLength(1)
    expect(rows[0]).toMatchObject({ key: 'p10', source: 'position', ticket: 10, positionId: 10, tradeNo: 1, ...want })
  })

  const tpClose = (fields = {}) => [buyIn(1, 10, T, { price: 1.2 }), sellOut(2, 10, T + H, { order: 999, reason: 5, comment: ' [TP 1.2345] ', ...fields })]
  it.each([
    ['a TP tag in any case, its order missing', tpClose(), [], { closedBy: 'tp', tp: 1.2345, sl: 1.19 }],
    ['the exit order in the history gives its price first', tpClose(), [order(999, T + H, { price: 1.2346 })], { closedBy: 'tp', tp: 1.2346, sl: 1.19 }],
    ['an order price of 0 falls back to the tag', tpClose(), [order(999, T + H, { price: 0 })], { closedBy: 'tp', tp: 1.2345 }],
    ['a tag naming the other level gives no price', tpClose({ comment: '[sl 1.19]' }), [], { closedBy: 'tp', tp: 1.25, sl: 1.19 }],
    ['a closing by hand keeps both remembered levels', tpClose({ reason: 3 }), [], { closedBy: null, tp: 1.25, sl: 1.19 }],
  ])('%s', (_name, deals, orders, want) => {
    const lookup = vi.fn(() => ({ sl: 1.19, tp: 1.25 }))
    const rows = buildHistoryRows(deals, orders, null, lookup)
    expect(rows[0]).toMatchObject(want)
    expect(lookup).toHaveBeenCalledWith(10, 'EURUSD', 'buy')
  })

  it('takes side, volume, price, levels and profit of the position still open', () => {
    const rows = buildHistoryRows([buyIn(1, 70, T, { volume: 1 }), sellOut(2, 70, T + H, { volume: 0.5 })], [], { positions: [current()], orders: [] }, () => ({ sl: 9, tp: 9 }))
    expect(rows).toHaveLength(1)
    expect(rows[0]).toMatchObject({ status: 'partial', volume: 0.5, entryPrice: 1.1, sl: 1.09, tp: null, profit: 4.25, openAt: T })
  })
})

describe('buildHistoryRows: the other rows', () => {
  it('makes deal rows of operations and of trades without a position, and order rows no deal names', () => {
    const rows = buildHistoryRows(
      [
        deal(5, T, { type: 2, positionId: 0, symbol: '', volume: 0, price: 0, profit: 500, order: 0 }),
        deal(6, T + H, { type: 0, positionId: 0, entry: 0 }),
        buyIn(7, 11, T + 2 * H),
      ],
      [order(7, T + 2 * H), order(8, T + 3 * H, { state: 2, sl: 1.05, tp: 0 }), order(9, T + 4 * H, { state: 1 }), order(40, T)],
      { positions: [], orders: [{ key: 'o40', ticket: 40, symbol: 'GBPUSD', type: 3, volume: 0.1, price: 1.3, sl: null, tp: null, setupAt: null }] },
    )
    expect(only(rows, 'd5')).toMatchObject({ source: 'deal', status: 'balance', side: null, volume: null, entryPrice: null, profit: 500, time: T })
    expect(only(rows, 'd6')).toMatchObject({ source: 'deal', status: 'other', side: 'buy', volume: 1, entryPrice: 1.1 })
    expect(only(rows, 'o8')).toMatchObject({ source: 'order', status: 'canceled', sl: 1.05, tp: null, closeAt: T + 3 * H, profit: null })
    expect(only(rows, 'o9')).toMatchObject({ status: 'pending', closeAt: null })
    expect(only(rows, 'o40')).toMatchObject({ status: 'pending', side: 'sell', orderType: 3, time: 0 })
    // The filled order of position 11 and the current order 40 are not listed twice.
    expect(rows.filter((r) => r.key === 'o7' || r.key === 'o40')).toHaveLength(1)
  })

  it('numbers positions by open time and lists what is still open first, then newest first', () => {
    const rows = buildHistoryRows(
      [buyIn(1, 10, T), sellOut(2, 10, T + 5 * H), buyIn(3, 20, T + H), sellOut(4, 20, T + 2 * H), buyIn(5, 30, T + 3 * H)],
      [],
      { positions: [current({ key: 's1', ticket: null, openedAt: T - H }), current({ ticket: 80, key: 'p80', openedAt: 0 })], orders: [] },
    )
    expect(rows.map((r) => [r.key, r.status, r.tradeNo])).toEqual([
      ['p30', 'open', 5],
      ['p-s1', 'open', 2],
      ['p80', 'open', 1],
      ['p10', 'closed', 3],
      ['p20', 'closed', 4],
    ])
    expect(only(rows, 'p80')).toMatchObject({ openAt: null, commission: 'na', swap: 'na', fee: 'na', profit: 4.25 })
  })
})

it.each([
  ['[tp 1.2345]', 'tp', 1.2345],
  ['[TP\t2]', 'tp', 2],
  ['[sl 1.2345]', 'tp', null],
  ['close [tp 1.2345]', 'tp', null],
  ['[tp 0]', 'tp', null],
  ['[tp1.2]', 'tp', null],
] as const)('commentLevel(%j, %s) = %s', (comment, by, want) => {
  expect(commentLevel(comment, by)).toBe(want)
})

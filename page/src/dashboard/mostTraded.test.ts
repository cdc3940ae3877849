import { closedTradesOf, dayMove, mostTradedSymbols, type DashboardHistoryState } from './mostTraded'

const trades = (...symbols: string[]) => symbols.map((symbol) => ({ symbol }))

describe('mostTradedSymbols', () => {
  it.each([
    [
      'most first, a tie by symbol',
      trades('XAUUSD', 'EURUSD', 'GBPUSD', 'XAUUSD', 'EURUSD', 'XAUUSD', 'EURUSD', 'EURUSD', 'XAUUSD'),
      3,
      [
        { symbol: 'EURUSD', trades: 4 },
        { symbol: 'XAUUSD', trades: 4 },
        { symbol: 'GBPUSD', trades: 1 },
      ],
    ],
    ['blank symbols skipped', trades('  ', '', 'USDJPY'), 3, [{ symbol: 'USDJPY', trades: 1 }]],
    ['the first n only', trades('A', 'B', 'B', 'C', 'C', 'C'), 2, [{ symbol: 'C', trades: 3 }, { symbol: 'B', trades: 2 }]],
    ['none for n 0', trades('A'), 0, []],
    ['none for a negative n', trades('A'), -1, []],
  ])('%s', (_name, list, n, expected) => {
    expect(mostTradedSymbols(list, n)).toEqual(expected)
  })
})

describe('closedTradesOf', () => {
  // One buy in, its close, a balance deal and a sell in: one closed trade.
  const history = {
    deals: [
      { symbol: 'EURUSD', type: 0, entry: 0 },
      { symbol: 'EURUSD', type: 1, entry: 1 },
      { symbol: '', type: 2, entry: 0 },
      { symbol: 'XAUUSD', type: 1, entry: 0 },
      { symbol: 'GBPUSD', type: 0, entry: 2 },
    ],
  }
  it.each<[string, DashboardHistoryState, string[]]>([
    ['idle', { status: 'idle' }, []],
    ['loading', { status: 'loading' }, []],
    ['ready', { status: 'ready', history }, ['EURUSD', 'GBPUSD']],
    ['refreshing keeps the history', { status: 'refreshing', history }, ['EURUSD', 'GBPUSD']],
    ['an error keeps the last good history', { status: 'error', last: history }, ['EURUSD', 'GBPUSD']],
    ['an error without one', { status: 'error', last: null }, []],
  ])('%s', (_name, state, symbols) => {
    expect(closedTradesOf(state).map((t) => t.symbol)).toEqual(symbols)
  })
})

it.each([
  ['up from the open', 101, 100, 1],
  ['down from the open', 99, 100, -1],
  ['a day open of 0', 1.2, 0, 0],
  ['no day open', 1.2, null, 0],
])('dayMove: %s', (_name, bid, open, move) => {
  expect(dayMove(bid, open)).toBeCloseTo(move, 9)
})

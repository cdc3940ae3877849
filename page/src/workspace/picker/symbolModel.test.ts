import { describe, expect, it } from 'vitest'
import { pickerLists, slotQuotes, symbolCategory, symbolRows, type SymbolRow } from './symbolModel'

describe('symbol categories', () => {
  it.each([
    ['EURUSD', 'forex'],
    ['EURUSD.m', 'forex'],
    ['eur/usd', 'forex'],
    ['USDCNH', 'forex'],
    ['EURXYZ', 'other'],
    ['EURUS', 'other'],
    ['XAUUSD', 'metals'],
    ['GOLD.spot', 'metals'],
    ['BTCUSD', 'crypto'],
    ['DOGEUSDT', 'crypto'],
    ['US30.cash', 'indices'],
    ['GER40', 'indices'],
    ['DXY', 'indices'],
    ['XBRUSD', 'energies'],
    ['UKOIL', 'energies'],
    ['NVDA', 'other'],
    ['', 'other'],
  ])('%s is %s', (name, category) => {
    expect(symbolCategory(name)).toBe(category)
  })
})

const views = [
  { status: 'ready', data: { symbol: 'EURUSD', tick: { bid: 1.1, ask: 1.2 } } },
  { status: 'ready', data: { symbol: 'XAUUSD', tick: null } },
  { status: 'ready', data: { symbol: 'GBPUSD', tick: { bid: NaN, ask: 1 } } },
  { status: 'ready', data: { symbol: 'GBPUSD', tick: { bid: 1.27, ask: Infinity } } },
  { status: 'loading', data: { symbol: 'USDJPY', tick: null } },
]

describe('symbol rows', () => {
  const source = [
    { name: 'EURUSD', description: 'Euro vs US Dollar', digits: 5, visible: true },
    { name: 'EURUSD', description: 'again' },
    { name: '' },
    { name: 7 },
    { description: 'no name' },
    { name: 'XAUUSD', digits: 2.5, visible: false },
    { name: 'GBPUSD', digits: -1 },
    { name: 'USDJPY', digits: 3 },
  ]

  it('keep one row per named symbol with its quote state from the ready slot views', () => {
    const rows = symbolRows(source, slotQuotes(views), false)
    expect(rows.map((r) => [r.name, r.description, r.digits, r.hidden, r.category, r.feed, r.quote])).toEqual([
      ['EURUSD', 'Euro vs US Dollar', 5, false, 'forex', 'live', { bid: 1.1, ask: 1.2 }],
      ['XAUUSD', '', null, true, 'metals', 'noTick', null],
      // One view without a tick does not mark a symbol another view quoted.
      ['GBPUSD', '', null, false, 'forex', 'live', { bid: 1.27, ask: null }],
      ['USDJPY', '', 3, false, 'forex', 'unknown', null],
    ])
  })

  it('carry the sample quote of every sample symbol in sample mode', () => {
    const rows = symbolRows(source, slotQuotes(views), true, (n) => (n === 'USDJPY' ? { bid: 151.842, ask: 151.856 } : null))
    expect(rows.map((r) => r.feed)).toEqual(['unknown', 'unknown', 'unknown', 'sample'])
  })
})

const row = (name: string, description = '', category: SymbolRow['category'] = symbolCategory(name)): SymbolRow => ({
  name,
  description,
  digits: null,
  hidden: false,
  category,
  feed: 'unknown',
  quote: null,
})
const ROWS = [row('EURUSD', 'Euro vs US Dollar'), row('XAUUSD', 'Gold vs US Dollar'), row('BTCUSD', 'Bitcoin'), row('US30', 'Dow Jones'), row('NVDA', 'Nvidia')]
const names = (rows: readonly SymbolRow[]) => rows.map((r) => r.name)

describe('picker sections', () => {
  it.each([
    // filter, query, favourites → favourite section, list, shows favourites, titled list, empty text, distinct
    ['all', '', [], [], ['EURUSD', 'XAUUSD', 'BTCUSD', 'US30', 'NVDA'], true, true, null, 5],
    ['all', '', ['XAUUSD'], ['XAUUSD'], ['EURUSD', 'XAUUSD', 'BTCUSD', 'US30', 'NVDA'], true, true, null, 5],
    ['all', '  US dOLLar ', ['XAUUSD'], ['XAUUSD'], ['EURUSD', 'XAUUSD'], true, true, null, 2],
    ['all', 'us', [], [], ['EURUSD', 'XAUUSD', 'BTCUSD', 'US30'], false, false, null, 4],
    ['all', 'zzz', ['XAUUSD'], [], [], false, false, 'noMatch', 0],
    ['favorites', '', [], [], [], true, false, null, 0],
    ['favorites', '', ['NVDA', 'GONE', 'EURUSD'], ['NVDA', 'EURUSD'], [], true, false, null, 2],
    ['favorites', 'gold', ['NVDA'], [], [], false, false, 'noMatch', 0],
    ['forex', '', ['EURUSD'], [], ['EURUSD'], false, false, null, 1],
    ['stocks', '', [], [], [], false, false, 'empty', 0],
    ['indices', 'dow', [], [], ['US30'], false, false, null, 1],
  ] as const)('%s "%s" with favourites %j', (filter, query, favorites, favRows, list, showFavorites, titled, empty, distinct) => {
    const l = pickerLists(ROWS, favorites, query, filter)
    expect(names(l.favorites)).toEqual(favRows)
    expect(names(l.list)).toEqual(list)
    expect([l.showFavorites, l.listTitled, l.empty, l.distinct]).toEqual([showFavorites, titled, empty, distinct])
  })

  it('count every filter over the matching rows; stocks has no name rule', () => {
    expect(pickerLists(ROWS, ['BTCUSD', 'NVDA'], '', 'all').counts).toEqual({
      all: 5,
      favorites: 2,
      forex: 1,
      metals: 1,
      crypto: 1,
      indices: 1,
      energies: 0,
      stocks: 0,
      other: 1,
    })
    expect(pickerLists(ROWS, ['BTCUSD', 'NVDA'], 'dollar', 'metals').counts).toMatchObject({ all: 2, favorites: 0, forex: 1, metals: 1 })
  })

  it('say "No symbols to show." without rows, and never under the favourites filter with an empty query', () => {
    expect(pickerLists([], [], '', 'all')).toMatchObject({ showFavorites: true, empty: 'empty' })
    expect(pickerLists([], [], '', 'favorites')).toMatchObject({ showFavorites: true, empty: null })
  })
})

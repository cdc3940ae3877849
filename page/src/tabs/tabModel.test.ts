import {
  defaultTabState,
  newInstance,
  newWindowLabel,
  normalizeTabName,
  tabsReducer,
  type Tab,
  type TabAction,
  type TabState,
} from './tabModel'

/** Tabs numbered 1… with ids "w-N"; "d" is a dashboard tab, "t" a trading tab on EURUSD. */
function state(pages: string, active = 0, nextNo = pages.length + 1): TabState {
  const tabs: Tab[] = [...pages].map((p, i) => ({
    key: i + 1,
    id: 'w-' + (i + 1),
    no: i + 1,
    name: null,
    page: p === 't' ? 'trading' : 'dashboard',
    symbol: p === 't' ? 'EURUSD' : null,
  }))
  return { tabs, active, nextNo, instance: 'w' }
}

const keys = (s: TabState) => s.tabs.map((t) => t.key)

describe('normalizeTabName', () => {
  it.each([
    ['  Gold   desk ', 'Gold desk'],
    ['\tLine\nbreak\u00a0and\u2003spaces ', 'Line break and spaces'],
    ['', null],
    ['   \n ', null],
    ['x'.repeat(40), 'x'.repeat(32)],
    // Cut first, then trimmed again: the blank at place 32 does not stay.
    ['a'.repeat(31) + ' bcd', 'a'.repeat(31)],
    // Characters, not UTF-16 units.
    ['😀'.repeat(33), '😀'.repeat(32)],
  ])('%j → %j', (input, expected) => {
    expect(normalizeTabName(input)).toBe(expected)
  })
})

describe('tabsReducer', () => {
  type Case = [name: string, before: TabState, action: TabAction, check: (after: TabState, before: TabState) => void]
  const unchanged = (after: TabState, before: TabState) => expect(after).toBe(before)

  const cases: Case[] = [
    ['select makes a tab active', state('ddd'), { type: 'select', key: 3 }, (s) => expect(s.active).toBe(2)],
    ['select of the active tab changes nothing', state('dd', 1), { type: 'select', key: 2 }, unchanged],
    ['select of an unknown key changes nothing', state('dd'), { type: 'select', key: 9 }, unchanged],
    [
      'add appends an active dashboard tab numbered nextNo',
      state('dt', 0, 7),
      { type: 'add' },
      (s) => {
        expect(s.tabs[2]).toEqual({ key: 7, id: 'w-7', no: 7, name: null, page: 'dashboard', symbol: null })
        expect([s.active, s.nextNo]).toEqual([2, 8])
      },
    ],
    ['add is ignored at 100 tabs', state('d'.repeat(100)), { type: 'add' }, unchanged],
    [
      'closing the active last tab selects its left neighbour',
      state('ddd', 2),
      { type: 'close', key: 3 },
      (s) => expect([keys(s), s.active]).toEqual([[1, 2], 1]),
    ],
    [
      'closing the active middle tab selects its right neighbour',
      state('ddd', 1),
      { type: 'close', key: 2 },
      (s) => expect([keys(s), s.active]).toEqual([[1, 3], 1]),
    ],
    [
      'closing a tab before the active one keeps the same tab active',
      state('ddd', 2),
      { type: 'close', key: 1 },
      (s) => expect([keys(s), s.active]).toEqual([[2, 3], 1]),
    ],
    [
      'closing a tab after the active one keeps the index',
      state('ddd', 0),
      { type: 'close', key: 3 },
      (s) => expect([keys(s), s.active]).toEqual([[1, 2], 0]),
    ],
    ['the only tab cannot be closed', state('t'), { type: 'close', key: 1 }, unchanged],
    ['the only tab cannot be detached', state('t'), { type: 'detach', key: 1 }, unchanged],
    [
      'detach removes like close',
      state('ddd', 1),
      { type: 'detach', key: 2 },
      (s) => expect([keys(s), s.active]).toEqual([[1, 3], 1]),
    ],
    ['rename normalises the name', state('dd'), { type: 'rename', key: 2, name: '  Gold  ' }, (s) => expect(s.tabs[1]!.name).toBe('Gold')],
    [
      'a rename to blanks only gives the default title back',
      { ...state('d'), tabs: [{ ...state('d').tabs[0]!, name: 'Desk' }] },
      { type: 'rename', key: 1, name: '   ' },
      (s) => expect(s.tabs[0]!.name).toBeNull(),
    ],
    [
      'an unchanged name changes nothing',
      { ...state('d'), tabs: [{ ...state('d').tabs[0]!, name: 'Desk' }] },
      { type: 'rename', key: 1, name: ' Desk ' },
      unchanged,
    ],
    [
      'open-trading turns the active tab into a trading tab',
      state('dd', 1),
      { type: 'open-trading', symbol: 'XAUUSD' },
      (s) => expect(s.tabs[1]).toMatchObject({ page: 'trading', symbol: 'XAUUSD' }),
    ],
    [
      'open-trading without a symbol lets the workspace choose',
      state('d'),
      { type: 'open-trading', symbol: null },
      (s) => expect(s.tabs[0]).toMatchObject({ page: 'trading', symbol: null }),
    ],
    ['exit-trading returns a trading tab to the dashboard', state('t'), { type: 'exit-trading' }, (s) => expect(s.tabs[0]).toMatchObject({ page: 'dashboard', symbol: null })],
    ['exit-trading on a dashboard tab changes nothing', state('d'), { type: 'exit-trading' }, unchanged],
    ['set-symbol changes a trading tab', state('t'), { type: 'set-symbol', key: 1, symbol: 'GBPUSD' }, (s) => expect(s.tabs[0]!.symbol).toBe('GBPUSD')],
    ['set-symbol is ignored on a dashboard tab', state('d'), { type: 'set-symbol', key: 1, symbol: 'GBPUSD' }, unchanged],
    ['set-symbol ignores a text that is not a symbol', state('t'), { type: 'set-symbol', key: 1, symbol: ' EUR USD' }, unchanged],
    [
      'move keeps the active tab active',
      state('dddd', 1),
      { type: 'move', key: 1, to: 3 },
      (s) => expect([keys(s), s.active]).toEqual([[2, 3, 4, 1], 0]),
    ],
    [
      'move rounds and clamps the target',
      state('ddd', 0),
      { type: 'move', key: 3, to: -4.6 },
      (s) => expect([keys(s), s.active]).toEqual([[3, 1, 2], 1]),
    ],
    ['move to its own place changes nothing', state('ddd'), { type: 'move', key: 2, to: 1.4 }, unchanged],
    [
      'adopt inserts an active tab keeping its free number',
      state('dd', 0, 3),
      { type: 'adopt', tab: { id: 'x-9', no: 9, name: 'Gold', page: 'trading', symbol: 'XAUUSD' }, at: 0.6 },
      (s) => {
        expect(s.tabs[1]).toEqual({ key: 3, id: 'x-9', no: 9, name: 'Gold', page: 'trading', symbol: 'XAUUSD' })
        expect([s.active, s.nextNo]).toEqual([1, 10])
      },
    ],
    [
      'adopt renumbers a tab whose number the window uses',
      state('dd', 0, 5),
      { type: 'adopt', tab: { id: 'x-2', no: 2, name: null, page: 'dashboard', symbol: null }, at: Infinity },
      (s) => {
        expect(s.tabs[2]).toMatchObject({ key: 5, id: 'x-2', no: 5 })
        expect([s.active, s.nextNo]).toEqual([2, 6])
      },
    ],
    [
      'adopt appends when the place is not a number',
      state('dd'),
      { type: 'adopt', tab: { id: 'x-1', no: 7, name: null, page: 'dashboard', symbol: null }, at: NaN },
      (s) => expect(s.tabs.map((t) => t.id)).toEqual(['w-1', 'w-2', 'x-1']),
    ],
    ['adopt ignores a tab the window already has', state('dd'), { type: 'adopt', tab: { id: 'w-2', no: 8, name: null, page: 'dashboard', symbol: null }, at: 0 }, unchanged],
    ['adopt is ignored at 100 tabs', state('d'.repeat(100)), { type: 'adopt', tab: { id: 'x-1', no: 500, name: null, page: 'dashboard', symbol: null }, at: 0 }, unchanged],
  ]

  it.each(cases)('%s', (_name, before, action, check) => {
    check(tabsReducer(before, action), before)
  })
})

describe('new states, instances and labels', () => {
  it('starts a window with one dashboard tab', () => {
    expect(defaultTabState('abc')).toEqual({
      tabs: [{ key: 1, id: 'abc-1', no: 1, name: null, page: 'dashboard', symbol: null }],
      active: 0,
      nextNo: 2,
      instance: 'abc',
    })
  })

  it('makes instances and window labels of the allowed characters', () => {
    expect(newInstance()).toMatch(/^[A-Za-z0-9-]{1,64}$/)
    expect(newWindowLabel()).toMatch(/^tab-[A-Za-z0-9-]{1,40}$/)
  })

  it('falls back to the time where no UUID can be made', () => {
    const uuid = vi.spyOn(globalThis.crypto, 'randomUUID').mockImplementation(() => {
      throw new Error('no')
    })
    try {
      expect(newInstance()).toMatch(/^t[0-9a-z]{9,63}$/)
      expect(newWindowLabel()).toMatch(/^tab-[0-9a-z]+$/)
    } finally {
      uuid.mockRestore()
    }
  })
})

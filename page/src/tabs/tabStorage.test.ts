import { memoryStorage, type PageStorage } from '../frame/storage'
import { tabWindowUrl } from './tabWindows'
import {
  TABS_KEY,
  TAB_HANDOFF_KEY,
  clearTabHandoff,
  collectLiveTabIds,
  handoffIds,
  loadTabState,
  markTabHandoff,
  parseTabState,
  parseTransferTab,
  removeWindowTabs,
  saveTabState,
  storedByOtherWindow,
  storedTabText,
  tabStorageKey,
} from './tabStorage'
import type { TabState } from './tabModel'

const doc = (over: Record<string, unknown> = {}, tabs: unknown[] = [{ id: 'w-1', no: 1, name: null, page: 'dashboard', symbol: null }]) =>
  JSON.stringify({ schemaVersion: 1, instance: 'w', active: 0, nextNo: 2, tabs, ...over })

const tab = (no: number, extra: Record<string, unknown> = {}) => ({ id: 'w-' + no, no, name: null, page: 'dashboard', symbol: null, ...extra })

describe('parseTabState', () => {
  it.each([
    ['not JSON', '{"schemaVersion":1'],
    ['not an object', '[1]'],
    ['another schema version', doc({ schemaVersion: 2 })],
    ['an instance with a blank', doc({ instance: 'a b' })],
    ['an instance of 65 characters', doc({ instance: 'x'.repeat(65) })],
    ['no tabs', doc({}, [])],
    ['101 tabs', doc({ nextNo: 102 }, Array.from({ length: 101 }, (_, i) => tab(i + 1)))],
    ['a tab that is not an object', doc({}, [tab(1), 'tab'])],
    ['two tabs with the same number', doc({}, [tab(1), { ...tab(1), id: 'other' }])],
    ['a number of 0', doc({}, [tab(0)])],
    ['a number of 1,000,000', doc({}, [tab(1_000_000)])],
    ['a fractional number', doc({}, [tab(1.5)])],
    // The second id is rebuilt from its number, which the first tab already uses.
    ['a rebuilt id that is taken', doc({}, [{ ...tab(1), id: 'w-2' }, { ...tab(2), id: 'bad id' }])],
  ])('discards %s', (_name, text) => {
    expect(parseTabState(text)).toBeNull()
  })

  it.each([
    ['a symbol on a dashboard tab is dropped', [tab(1, { symbol: 'EURUSD' })], { page: 'dashboard', symbol: null }],
    ['a symbol outside the rule is dropped', [tab(1, { page: 'trading', symbol: '-EUR' })], { page: 'trading', symbol: null }],
    ['a symbol within the rule stays', [tab(1, { page: 'trading', symbol: 'XAU.m#1' })], { page: 'trading', symbol: 'XAU.m#1' }],
    ['an unknown page reads as dashboard', [tab(1, { page: 'replay' })], { page: 'dashboard' }],
    ['the name is normalised', [tab(1, { name: '  Gold   desk ' })], { name: 'Gold desk' }],
    ['a name that is not a text is dropped', [tab(1, { name: 42 })], { name: null }],
    ['an invalid id is rebuilt from the number', [tab(1, { id: 'bad/id' })], { id: 'w-1' }],
  ])('repairs a tab: %s', (_name, tabs, expected) => {
    expect(parseTabState(doc({}, tabs))?.tabs[0]).toMatchObject(expected)
  })

  it('rebuilds a repeated id and keys every tab by its number', () => {
    const s = parseTabState(doc({ nextNo: 9 }, [tab(4), { ...tab(7), id: 'w-4' }]))!
    expect(s.tabs.map((t) => [t.key, t.id])).toEqual([
      [4, 'w-4'],
      [7, 'w-7'],
    ])
    expect(s.nextNo).toBe(9)
  })

  it.each([
    ['not above every number', { nextNo: 3 }, [tab(1), tab(3)], { nextNo: 4, active: 0 }],
    ['1,000,000', { nextNo: 1_000_000 }, [tab(5)], { nextNo: 6, active: 0 }],
    ['not an integer', { nextNo: 2.5 }, [tab(1)], { nextNo: 2, active: 0 }],
    ['an active index past the end', { active: 2 }, [tab(1), tab(2)], { nextNo: 2 + 1, active: 0 }],
    ['a valid active index', { active: 1, nextNo: 3 }, [tab(1), tab(2)], { nextNo: 3, active: 1 }],
  ])('repairs nextNo and active: %s', (_name, over, tabs, expected) => {
    expect(parseTabState(doc(over, tabs))).toMatchObject(expected)
  })

  it('reads back what it writes', () => {
    const s: TabState = {
      instance: 'abc',
      active: 1,
      nextNo: 12,
      tabs: [
        { key: 3, id: 'abc-3', no: 3, name: 'Desk', page: 'dashboard', symbol: null },
        { key: 11, id: 'x-5', no: 11, name: null, page: 'trading', symbol: 'BTCUSD' },
      ],
    }
    expect(parseTabState(storedTabText(s))).toEqual(s)
  })
})

describe('parseTransferTab', () => {
  it.each([
    [null, null],
    [{ id: 'a', no: 0 }, null],
    [{ id: 'a b', no: 1 }, null],
    [{ id: 'x'.repeat(81), no: 1 }, null],
    [{ id: 'a', no: 2 }, { id: 'a', no: 2, name: null, page: 'dashboard', symbol: null }],
    [{ id: 'a', no: 2, name: ' N ', page: 'trading', symbol: 'EURUSD' }, { id: 'a', no: 2, name: 'N', page: 'trading', symbol: 'EURUSD' }],
    [{ id: 'a', no: 2, page: 'dashboard', symbol: 'EURUSD' }, { id: 'a', no: 2, name: null, page: 'dashboard', symbol: null }],
  ])('%j → %j', (value, expected) => {
    expect(parseTransferTab(value)).toEqual(expected)
  })
})

describe('loadTabState', () => {
  const moving = { id: 'm-4', no: 4, name: 'Gold', page: 'trading' as const, symbol: 'XAUUSD' }
  const query = new URL('http://x' + tabWindowUrl(moving)).search

  it('gives the main window its stored tabs and ignores a tab in its address', () => {
    const storage = memoryStorage({ [TABS_KEY]: doc() })
    const s = loadTabState(storage, 'main', query)
    expect(s.tabs.map((t) => t.id)).toEqual(['w-1'])
  })

  it('opens a new tab window on the tab of its address', () => {
    const s = loadTabState(memoryStorage(), 'tab-abc', query)
    expect(s.tabs).toEqual([{ key: 1, ...moving }])
    expect([s.active, s.nextNo]).toEqual([0, 5])
    expect(s.instance).toMatch(/^[A-Za-z0-9-]{1,64}$/)
  })

  it('adds the tab of its address at the end of a reloaded tab window unless it has it', () => {
    const storage = memoryStorage({ [tabStorageKey('tab-abc')]: doc({ nextNo: 3 }, [tab(1), tab(2)]) })
    const s = loadTabState(storage, 'tab-abc', query)
    expect(s.tabs.map((t) => [t.key, t.id, t.no])).toEqual([
      [1, 'w-1', 1],
      [2, 'w-2', 2],
      [3, 'm-4', 4],
    ])
    expect(s.active).toBe(2)
    const again = loadTabState(memoryStorage({ [tabStorageKey('tab-abc')]: storedTabText(s) }), 'tab-abc', query)
    expect(again.tabs).toHaveLength(3)
  })

  it('falls back to the default state for damaged tabs and a damaged address', () => {
    const storage = memoryStorage({ [tabStorageKey('tab-abc')]: '{' })
    const s = loadTabState(storage, 'tab-abc', '?tab=%7Bnot-json')
    expect(s.tabs).toHaveLength(1)
    expect(s.tabs[0]).toMatchObject({ key: 1, no: 1, page: 'dashboard', id: s.instance + '-1' })
  })
})

function failing(base: PageStorage, fail: 'read' | 'write'): PageStorage {
  return {
    get length() {
      return base.length
    },
    key: (i) => base.key(i),
    getItem: (k) => {
      if (fail === 'read') throw new Error('denied')
      return base.getItem(k)
    },
    setItem: (k, v) => {
      if (fail === 'write') throw new Error('full')
      base.setItem(k, v)
    },
    removeItem: (k) => base.removeItem(k),
  }
}

describe('saveTabState', () => {
  const s = parseTabState(doc())!

  it('writes only what differs from the stored text', () => {
    const storage = memoryStorage()
    const set = vi.spyOn(storage, 'setItem')
    expect(saveTabState(storage, s, TABS_KEY)).toBe(true)
    expect(saveTabState(storage, s, TABS_KEY)).toBe(true)
    expect(set).toHaveBeenCalledTimes(1)
  })

  it('reports a storage that is missing or refuses the write', () => {
    expect(saveTabState(null, s, TABS_KEY)).toBe(false)
    expect(saveTabState(failing(memoryStorage(), 'write'), s, TABS_KEY)).toBe(false)
    // An unreadable storage may still take the write.
    const base = memoryStorage()
    expect(saveTabState(failing(base, 'read'), s, TABS_KEY)).toBe(true)
    expect(base.getItem(TABS_KEY)).toBe(storedTabText(s))
  })
})

describe('tab hand-off list', () => {
  const NOW = 1_800_000_000_000
  const stored = (storage: PageStorage) => JSON.parse(storage.getItem(TAB_HANDOFF_KEY) ?? 'null') as unknown

  it('keeps entries for a minute, drops expired, far-future and invalid ones on the next write', () => {
    const storage = memoryStorage({
      [TAB_HANDOFF_KEY]: JSON.stringify({
        fresh: NOW - 59_999,
        old: NOW - 60_000,
        ahead: NOW + 60_000,
        far: NOW + 60_001,
        'bad id': NOW,
        text: String(NOW),
      }),
    })
    expect(handoffIds(storage, NOW).sort()).toEqual(['ahead', 'fresh'])
    expect(markTabHandoff(storage, 'new', NOW)).toBe(true)
    expect(stored(storage)).toEqual({ fresh: NOW - 59_999, ahead: NOW + 60_000, new: NOW })
  })

  it('ignores an invalid id and rewrites on clear only when it named the tab', () => {
    const storage = memoryStorage()
    expect(markTabHandoff(storage, 'a b', NOW)).toBe(false)
    expect(storage.getItem(TAB_HANDOFF_KEY)).toBeNull()
    markTabHandoff(storage, 'a', NOW)
    markTabHandoff(storage, 'b', NOW)
    const set = vi.spyOn(storage, 'setItem')
    expect(clearTabHandoff(storage, 'c', NOW)).toBe(false)
    expect(set).not.toHaveBeenCalled()
    clearTabHandoff(storage, 'a', NOW)
    expect(stored(storage)).toEqual({ b: NOW })
    // An empty list removes the key.
    clearTabHandoff(storage, 'b', NOW)
    expect(storage.getItem(TAB_HANDOFF_KEY)).toBeNull()
  })

  it("keep this window's mark and clear when another window stores the list before hearing of them", () => {
    const storage = memoryStorage()
    const now = Date.now()
    const otherWindowWrote = (list: Record<string, number>) => {
      const text = JSON.stringify(list)
      storage.setItem(TAB_HANDOFF_KEY, text)
      window.dispatchEvent(new StorageEvent('storage', { key: TAB_HANDOFF_KEY, newValue: text, storageArea: localStorage }))
    }
    markTabHandoff(storage, 'gone', now)
    markTabHandoff(storage, 'mine', now)
    clearTabHandoff(storage, 'gone', now)
    otherWindowWrote({ gone: now, theirs: now })
    expect(stored(storage)).toEqual({ theirs: now, mine: now })
    const set = vi.spyOn(storage, 'setItem')
    otherWindowWrote({ theirs: now, mine: now })
    expect(set).toHaveBeenCalledTimes(1)
  })
})

describe('collectLiveTabIds and removeWindowTabs', () => {
  const NOW = 1_800_000_000_000
  const windows = () => ({
    [TABS_KEY]: doc({}, [tab(1), { ...tab(2), id: 'main-2' }]),
    [tabStorageKey('tab-x1')]: doc({}, [{ ...tab(1), id: 'tx-1' }]),
    // Not a window's key: the label is not a window label, or names the main window.
    [TABS_KEY + '.other']: '{',
    [TABS_KEY + '.main']: doc({}, [{ ...tab(1), id: 'stray-2' }]),
    [TAB_HANDOFF_KEY]: JSON.stringify({ moving: NOW, expired: NOW - 70_000 }),
  })

  it('collects the tabs of every window and the tabs in transit', () => {
    expect([...collectLiveTabIds(memoryStorage(windows()), NOW)!].sort()).toEqual(['main-2', 'moving', 'tx-1', 'w-1'])
    // Absent lists count as no tabs.
    expect([...collectLiveTabIds(memoryStorage({}), NOW)!]).toEqual([])
  })

  it.each<[string, (s: PageStorage) => void]>([
    ['a window list that does not parse', (s) => s.setItem(tabStorageKey('tab-bad'), '{')],
    ['a window list that fails its check', (s) => s.setItem(tabStorageKey('tab-bad'), doc({ schemaVersion: 2 }))],
    ['a transit list that does not parse', (s) => s.setItem(TAB_HANDOFF_KEY, '[')],
    [
      'a window list that cannot be read',
      (s) => {
        const get = s.getItem.bind(s)
        s.getItem = (k) => {
          if (k === tabStorageKey('tab-x1')) throw new Error('denied')
          return get(k)
        }
      },
    ],
    [
      'a storage that cannot be listed',
      (s) => {
        s.key = () => {
          throw new Error('denied')
        }
      },
    ],
  ])('cannot tell the live tabs with %s', (_, spoil) => {
    const storage = memoryStorage(windows())
    spoil(storage)
    expect(collectLiveTabIds(storage, NOW)).toBeNull()
  })

  it('tells whether another window has stored a tab', () => {
    const storage = memoryStorage({
      [TABS_KEY]: doc({}, [tab(1), { ...tab(2), id: 'moved' }]),
      [tabStorageKey('tab-x1')]: doc({}, [{ ...tab(1), id: 'moved' }]),
      [TABS_KEY + '.other']: doc({}, [{ ...tab(1), id: 'stray' }]),
    })
    expect(storedByOtherWindow(storage, 'moved', 'main')).toBe(true)
    expect(storedByOtherWindow(storage, 'moved', 'tab-x1')).toBe(true)
    expect(storedByOtherWindow(storage, 'w-1', 'main')).toBe(false)
    expect(storedByOtherWindow(storage, 'stray', 'main')).toBe(false)
    expect(storedByOtherWindow(null, 'moved', 'main')).toBe(false)
  })

  it('removes a tab window stored tabs but never the main window ones', () => {
    const storage = memoryStorage({ [TABS_KEY]: doc(), [tabStorageKey('tab-x1')]: doc() })
    expect(removeWindowTabs(storage, 'main')).toBe(false)
    expect(removeWindowTabs(storage, 'tab-x1')).toBe(true)
    expect([storage.getItem(TABS_KEY) !== null, storage.getItem(tabStorageKey('tab-x1'))]).toEqual([true, null])
  })
})

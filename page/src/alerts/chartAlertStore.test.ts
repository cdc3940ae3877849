import { memoryStorage, storedKeys, type PageStorage } from '../frame/storage'
import type { NewPlatformAlert } from './alertModel'
import { CHART_ALERT_KEY_PREFIX, chartAlertKey, type ChartAlertRule } from './chartAlertRule'
import { chartAlertStore, type ChartAlertPatch } from './chartAlertStore'
import { DEFAULT_SOUND_KEY } from './soundTemplates'
import { TEST_ACCOUNT } from './fixtures'

const A = TEST_ACCOUNT
const B = JSON.stringify(['c:\\mt5\\terminal64.exe', 222, 'Demo'])
const T = Date.UTC(2026, 9, 20, 9, 0, 0)
const H = 3_600_000

/** A storage whose writes or removals can be made to fail, and whose read-back can be altered. */
function faultyStorage() {
  const inner = memoryStorage()
  // `readBack` replaces what the first read after a write returns.
  const faults = { write: false, remove: false, readBack: null as string | null }
  let justWrote = false
  const storage: PageStorage = {
    get length() {
      return inner.length
    },
    key: (i) => inner.key(i),
    getItem(k) {
      const altered = justWrote && faults.readBack !== null
      justWrote = false
      return altered ? faults.readBack : inner.getItem(k)
    },
    setItem(k, v) {
      if (faults.write) throw new Error('QuotaExceededError')
      inner.setItem(k, v)
      justWrote = true
    },
    removeItem(k) {
      if (faults.remove) throw new Error('denied')
      inner.removeItem(k)
    },
  }
  return { storage, faults, inner }
}

let ids = 0
const newId = () => 'id-' + ++ids
beforeEach(() => {
  ids = 0
})

function storeOver(storage: PageStorage | null = memoryStorage()) {
  const store = chartAlertStore(storage, { newId })
  const heard = vi.fn()
  store.subscribe(heard)
  return { store, heard, storage }
}

const rulesOf = (store: ReturnType<typeof chartAlertStore>) => store.snapshot()
const stored = (storage: PageStorage) => storedKeys(storage, CHART_ALERT_KEY_PREFIX).map((k) => JSON.parse(storage.getItem(k)!) as ChartAlertRule)

describe('arming', () => {
  it('arms a price rule with the default sound, once per account, kind, symbol and target', () => {
    const { store, heard, storage } = storeOver()
    storage!.setItem(DEFAULT_SOUND_KEY, JSON.stringify({ tone: 'harp', repeats: 3, volume: 40, alertName: 'Breakout' }))
    store.arm(A, 'price', 'EURUSD', 1.1, null, T)
    const expected: ChartAlertRule = {
      accountKey: A,
      id: 'id-1',
      kind: 'price',
      symbol: 'EURUSD',
      target: 1.1,
      armedAt: T,
      dueAt: null,
      sound: 'harp',
      repeats: 3,
      volume: 40,
      alertName: 'Breakout',
    }
    expect(rulesOf(store)).toEqual([expected])
    expect(stored(storage!)).toEqual([expected])
    expect(heard).toHaveBeenCalledTimes(1)

    store.arm(A, 'price', 'EURUSD', 1.1, null, T + 1)
    store.arm(A, 'price', '  ', 1.2, null, T)
    store.arm(A, 'price', 'EURUSD', -1, null, T)
    expect(rulesOf(store)).toHaveLength(1)
    store.arm(B, 'price', 'EURUSD', 1.1, null, T)
    store.arm(A, 'price', 'EURUSD', 1.2, null, T)
    expect(rulesOf(store).map((r) => [r.accountKey, r.target])).toEqual([
      [A, 1.1],
      [B, 1.1],
      [A, 1.2],
    ])
  })

  it('arms a time rule only with a whole half-hour offset within 14 hours', () => {
    const { store } = storeOver()
    const target = Date.UTC(2026, 9, 20, 15, 0, 0)
    for (const offset of [null, 3 * H + 60_000, 14.5 * H]) store.arm(A, 'time', 'EURUSD', target, offset, T)
    expect(rulesOf(store)).toEqual([])
    store.arm(A, 'time', 'EURUSD', target, 3 * H, T)
    expect(rulesOf(store)).toMatchObject([{ kind: 'time', target, dueAt: Date.UTC(2026, 9, 20, 12, 0, 0), sound: 'bell', repeats: 1 }])
    // Already due when armed: nothing.
    store.arm(A, 'time', 'GBPUSD', T + 3 * H, 3 * H, T)
    expect(rulesOf(store)).toHaveLength(1)
  })

  it('without storage holds the rule for this page and refuses renames', () => {
    const { store } = storeOver(null)
    store.arm(A, 'price', 'EURUSD', 1.1, null, T)
    expect(store.update(A, 'id-1', { sound: 'glass' }, null, T)).toBe(true)
    expect(store.update(A, 'id-1', { alertName: 'Top' }, null, T)).toBe(false)
    expect(rulesOf(store)).toMatchObject([{ sound: 'glass' }])
    expect(rulesOf(store)[0]!.alertName).toBeUndefined()
  })
})

describe('updating', () => {
  const setup = () => {
    const s = storeOver(faultyStorage().storage)
    s.store.arm(A, 'price', 'EURUSD', 1.1, null, T)
    s.store.arm(A, 'price', 'EURUSD', 1.2, null, T)
    s.store.arm(A, 'time', 'EURUSD', T + 5 * H, 3 * H, T)
    return s
  }
  const price = (store: ReturnType<typeof chartAlertStore>) => rulesOf(store)[0]!
  const timeRule = (store: ReturnType<typeof chartAlertStore>) => rulesOf(store)[2]!

  it.each<[string, string, ChartAlertPatch, number | null, number, Partial<ChartAlertRule> | null]>([
    ['a new price target', 'id-1', { target: 1.15 }, null, T, { target: 1.15 }],
    ['the target of another rule (a duplicate)', 'id-1', { target: 1.2 }, null, T, null],
    ['a missing rule', 'id-9', { sound: 'glass' }, null, T, null],
    ['a sound, play count and volume', 'id-1', { sound: 'glass', repeats: 5, volume: 0 }, null, T, { sound: 'glass', repeats: 5, volume: 0 }],
    ['six plays', 'id-1', { repeats: 6 }, null, T, null],
    ['a name, trimmed', 'id-1', { alertName: '  Top ' }, null, T, { alertName: 'Top' }],
    ['a name with a right-to-left mark', 'id-1', { alertName: 'To\u200fp' }, null, T, null],
    ['an invalid time', 'id-1', { sound: 'glass' }, null, 0, null],
    ['a time target with the offset', 'id-3', { target: T + 6 * H }, 3 * H, T, { target: T + 6 * H, dueAt: T + 3 * H }],
    ['a time target without an offset', 'id-3', { target: T + 6 * H }, null, T, null],
    ['a time target due already', 'id-3', { target: T + 3 * H }, 3 * H, T, null],
    ['the sound of a time rule due now', 'id-3', { sound: 'glass' }, null, T + 2 * H, null],
    ['the sound of a time rule without an offset', 'id-3', { sound: 'glass' }, null, T, { sound: 'glass' }],
  ])('%s', (_, id, patch, offset, now, change) => {
    const { store } = setup()
    const before = rulesOf(store).find((r) => r.id === id)
    const ok = store.update(A, id, patch, offset, now)
    expect(ok).toBe(change !== null)
    const after = rulesOf(store).find((r) => r.id === id)
    expect(after).toEqual(change === null ? before : { ...before, ...change })
  })

  it('acts only on the rule as the caller last saw it, and writes nothing when nothing changes', () => {
    const { store, heard } = setup()
    const seen = price(store)
    expect(store.update(A, 'id-1', { sound: 'glass' }, null, T, { ...seen, id: 'id-2' })).toBe(false)
    expect(store.update(A, 'id-1', { sound: 'glass' }, null, T, { ...seen, repeats: 2 })).toBe(false)
    heard.mockClear()
    expect(store.update(A, 'id-1', { sound: 'bell', repeats: 1 }, null, T, seen)).toBe(true)
    expect(price(store)).toBe(seen)
    expect(heard).not.toHaveBeenCalled()
    expect(store.update(A, 'id-1', { sound: 'glass' }, null, T, seen)).toBe(true)
    expect(store.update(A, 'id-1', { sound: 'harp' }, null, T, seen)).toBe(false)
  })

  it('removes the name on blanks, and a rename must read back as written', () => {
    const { storage, faults } = faultyStorage()
    const { store } = storeOver(storage)
    store.arm(A, 'price', 'EURUSD', 1.1, null, T)
    expect(store.update(A, 'id-1', { alertName: 'Top' }, null, T)).toBe(true)
    expect(store.update(A, 'id-1', { alertName: '   ' }, null, T)).toBe(true)
    expect('alertName' in price(store)).toBe(false)
    expect(stored(storage)[0]).not.toHaveProperty('alertName')

    faults.readBack = '{}'
    expect(store.update(A, 'id-1', { alertName: 'Lost' }, null, T)).toBe(false)
    faults.readBack = null
    expect(price(store).alertName).toBeUndefined()
    // A stored rule whose write fails is left as it was; so is a duplicate by sound alone.
    faults.write = true
    expect(store.update(A, 'id-1', { sound: 'glass' }, null, T)).toBe(false)
    expect(price(store).sound).toBe('bell')
  })

  it('keeps a rule whose first write failed in memory, and changes it there', () => {
    const { storage, faults } = faultyStorage()
    const { store } = storeOver(storage)
    faults.write = true
    store.arm(A, 'price', 'EURUSD', 1.1, null, T)
    expect(rulesOf(store)).toHaveLength(1)
    expect(store.update(A, 'id-1', { sound: 'glass' }, null, T)).toBe(true)
    expect(store.update(A, 'id-1', { alertName: 'Top' }, null, T)).toBe(false)
    expect(stored(storage)).toEqual([])
    expect(store.remove(A, 'id-1')).toBe(true)
  })
})

describe('removing', () => {
  it('removes a held rule and its key; a failing removal keeps both', () => {
    const { storage, faults } = faultyStorage()
    const { store } = storeOver(storage)
    store.arm(A, 'price', 'EURUSD', 1.1, null, T)
    expect(store.remove(A, 'id-9')).toBe(false)
    faults.remove = true
    expect(store.remove(A, 'id-1')).toBe(false)
    expect(rulesOf(store)).toHaveLength(1)
    faults.remove = false
    expect(store.remove(A, 'id-1')).toBe(true)
    expect(rulesOf(store)).toEqual([])
    expect(stored(storage)).toEqual([])
  })
})

describe('reading storage', () => {
  it('follows a changed, a damaged and a new key, and leaves rules it never stored alone', () => {
    const storage = memoryStorage()
    const { store, heard } = storeOver(storage)
    store.arm(A, 'price', 'EURUSD', 1.1, null, T)
    const key = chartAlertKey(A, 'id-1')
    const rule = rulesOf(store)[0]!
    heard.mockClear()

    store.sync(key)
    expect(heard).not.toHaveBeenCalled()
    storage.setItem(key, JSON.stringify({ ...rule, sound: 'sonar' }))
    store.sync(key)
    expect(rulesOf(store)).toMatchObject([{ sound: 'sonar' }])
    storage.setItem(key, JSON.stringify({ ...rule, id: 'elsewhere' }))
    store.sync(key)
    expect(rulesOf(store)).toEqual([])
    expect(heard).toHaveBeenCalledTimes(2)

    const other = { ...rule, id: 'id-7', target: 1.3 }
    storage.setItem(chartAlertKey(A, 'id-7'), JSON.stringify(other))
    storage.setItem('kestrelvane.other', JSON.stringify(other))
    store.sync(null)
    expect(rulesOf(store)).toEqual([other])
    storage.removeItem(chartAlertKey(A, 'id-7'))
    store.sync(null)
    expect(rulesOf(store)).toEqual([])
  })
})

describe('firing', () => {
  const T2 = T + 60_000
  const armed = () => {
    const storage = memoryStorage()
    const a = storeOver(storage)
    a.store.arm(A, 'price', 'EURUSD', 1.1, null, T)
    a.store.update(A, 'id-1', { alertName: 'Top', volume: 60, sound: 'glass', repeats: 2 }, null, T)
    const b = storeOver(storage)
    b.store.sync(null)
    return { storage, a, b, rule: rulesOf(a.store)[0]! }
  }

  it('hands one platform alert to the sink, then removes the rule and its key', () => {
    const { storage, a, rule } = armed()
    const sink = vi.fn((alert: NewPlatformAlert) => {
      // While the sink runs, storage still holds the key; a read meanwhile must not bring it back.
      expect(storage.getItem(chartAlertKey(A, 'id-1'))).not.toBeNull()
      a.store.sync(null)
      expect(rulesOf(a.store)).toEqual([])
      return alert
    })
    a.heard.mockClear()
    a.store.hit(rule, T2, '1.1 · Bid 1.0999 → 1.1', sink)
    expect(sink.mock.calls).toEqual([
      [
        {
          id: 'chart:id-1',
          accountKey: A,
          category: 'price',
          kind: 'chart-price-crossed',
          at: T2,
          symbol: 'EURUSD',
          detail: '1.1 · Bid 1.0999 → 1.1',
          alertName: 'Top',
          chartSound: { tone: 'glass', repeats: 2, volume: 60 },
        },
      ],
    ])
    expect(a.heard).toHaveBeenCalledTimes(1)
    expect(stored(storage)).toEqual([])
    a.store.hit(rule, T2, 'again', sink)
    expect(sink).toHaveBeenCalledTimes(1)
  })

  it('fires nothing for an invalid time or for a rule another window changed', () => {
    const { a, b, rule } = armed()
    const sink = vi.fn()
    a.store.hit(rule, 0, '', sink)
    b.store.update(A, 'id-1', { target: 1.105 }, null, T)
    a.store.hit(rule, T2, '', sink)
    expect(sink).not.toHaveBeenCalled()
    expect(rulesOf(a.store)).toMatchObject([{ target: 1.105 }])
  })

  it('a second window over the same storage finds the rule fired and raises nothing', () => {
    const { a, b, rule } = armed()
    const first = vi.fn()
    const second = vi.fn()
    a.store.hit(rule, T2, 'x', first)
    // The second window has not heard of the removal yet and still holds the rule.
    expect(rulesOf(b.store)).toHaveLength(1)
    b.store.hit(rulesOf(b.store)[0]!, T2 + 5, 'x', second)
    expect(first).toHaveBeenCalledTimes(1)
    expect(second).not.toHaveBeenCalled()
    expect(rulesOf(b.store)).toEqual([])
  })

  it('fires a time rule as a time alert', () => {
    const { store } = storeOver()
    store.arm(A, 'time', 'XAUUSD', T + 5 * H, 2 * H, T)
    const sink = vi.fn()
    const rule = rulesOf(store)[0]!
    store.hit(rule, rule.dueAt!, new Date(rule.dueAt!).toISOString(), sink)
    expect(sink).toHaveBeenCalledWith(
      expect.objectContaining({ category: 'time', kind: 'chart-time-crossed', at: T + 3 * H, detail: '2026-10-20T12:00:00.000Z', chartSound: { tone: 'bell', repeats: 1 } }),
    )
  })
})

import { act, cleanup, renderHook } from '@testing-library/react'
import { memoryStorage, storedKeys, type PageStorage } from '../frame/storage'
import { ALERT_KEY_PREFIX, alertKey, type NewPlatformAlert, type PlatformAlert } from './alertModel'
import { TEST_ACCOUNT, testAlert } from './fixtures'
import { ALERT_RETENTION_MS, platformAlertStore, useAlertStore } from './alertStore'

afterEach(() => {
  cleanup()
  vi.restoreAllMocks()
})

const A = TEST_ACCOUNT
const B = JSON.stringify(['c:\\mt5\\terminal64.exe', 222, 'Demo'])
const T = 1_700_000_000_000

const alert = (id: string, at = T, more: Partial<NewPlatformAlert> = {}): NewPlatformAlert => testAlert(id, at, more)
const stored = (a: NewPlatformAlert, read = false) => JSON.stringify({ ...a, read })
const ids = (list: readonly PlatformAlert[]) => list.map((a) => a.id)

describe('platform alert store', () => {
  it('lists newest first with ties by id, per account, and keeps the list until it changes', () => {
    const store = platformAlertStore(memoryStorage())
    store.add(alert('b', T))
    store.add(alert('c', T + 1))
    store.add(alert('a', T))
    store.add(alert('x', T + 5, { accountKey: B }))
    const first = store.list(A)
    expect(ids(first)).toEqual(['c', 'a', 'b'])
    expect(store.list(A)).toBe(first)
    expect(store.list(null)).toEqual([])
    store.add(alert('x', T + 9, { accountKey: B }))
    expect(store.list(A)).toBe(first)
    store.markRead(A, ['a'])
    expect(store.list(A)).not.toBe(first)
    expect(store.list(A).map((a) => a.read)).toEqual([false, true, false])
  })

  it('stores each alert unread under its own key and reads them back after a reload', () => {
    const storage = memoryStorage()
    const store = platformAlertStore(storage)
    expect(store.add({ ...alert('deal:1'), read: true })).toBe(true)
    expect(store.add(alert('deal:1'))).toBe(false)
    expect(store.add(alert('bad', 0))).toBe(false)
    expect(JSON.parse(storage.getItem(alertKey(A, 'deal:1'))!)).toMatchObject({ id: 'deal:1', read: false })
    storage.setItem(alertKey(A, 'forged'), stored(alert('other')))
    expect(ids(platformAlertStore(storage).list(A))).toEqual(['deal:1'])
  })

  it('keeps alerts in memory when the storage refuses writes', () => {
    const storage = memoryStorage()
    storage.setItem = () => {
      throw new Error('QuotaExceededError')
    }
    const store = platformAlertStore(storage)
    expect(store.add(alert('deal:1'))).toBe(true)
    expect(ids(store.list(A))).toEqual(['deal:1'])
  })

  describe('two windows over one storage', () => {
    it('takes in an alert the other window stored instead of adding it', () => {
      const storage = memoryStorage()
      const one = platformAlertStore(storage)
      const two = platformAlertStore(storage)
      expect(two.list(A)).toEqual([])
      expect(one.add(alert('chart:r1'))).toBe(true)
      expect(two.add(alert('chart:r1'))).toBe(false)
      expect(ids(two.list(A))).toEqual(['chart:r1'])
    })

    it.each<[string, boolean | null, boolean, boolean, boolean]>([
      // held (null: none), incoming read, changed, held read afterwards
      ['a new alert is taken in', null, false, true, false],
      ['a read copy replaces an unread one', false, true, true, true],
      ['an unread copy never replaces an unread one', false, false, false, false],
      ['an unread copy never replaces a read one', true, false, false, true],
      ['a read alert never changes', true, true, false, true],
    ])('restore: %s', (_name, held, incomingRead, changed, readAfter) => {
      const store = platformAlertStore(memoryStorage())
      if (held !== null) {
        store.add(alert('deal:1'))
        if (held) store.markRead(A)
      }
      const key = alertKey(A, 'deal:1')
      expect(store.restore(key, stored(alert('deal:1', T, { detail: 'new' }), incomingRead))).toBe(changed)
      expect(store.list(A)[0]?.read).toBe(readAfter)
      expect(store.list(A)[0]?.detail).toBe(changed ? 'new' : '')
    })

    it('ignores damaged copies and drops an alert the other window removed', () => {
      const storage = memoryStorage()
      const one = platformAlertStore(storage)
      one.add(alert('deal:1'))
      const key = alertKey(A, 'deal:1')
      expect(one.restore(key, '{')).toBe(false)
      expect(one.restore(alertKey(A, 'deal:2'), stored(alert('deal:1')))).toBe(false)
      expect(one.restore(key, null)).toBe(true)
      expect(one.list(A)).toEqual([])
    })
  })

  describe('pruning', () => {
    it('keeps the 1,000 newest alerts of an account, on add and when it first lists the account', () => {
      const storage = memoryStorage()
      for (let i = 0; i < 1003; i++) storage.setItem(alertKey(A, 'a' + i), stored(alert('a' + i, T + i)))
      storage.setItem(alertKey(B, 'b'), stored(alert('b', T - 1, { accountKey: B })))
      const store = platformAlertStore(storage)
      const list = store.list(A)
      expect(list).toHaveLength(1000)
      expect(list[999]?.id).toBe('a3')
      expect(storage.getItem(alertKey(A, 'a2'))).toBeNull()
      expect(storage.getItem(alertKey(A, 'a3'))).not.toBeNull()
      expect(store.add(alert('newest', T + 5000))).toBe(true)
      expect(storage.getItem(alertKey(A, 'a3'))).toBeNull()
      // An alert older than all 1,000 kept ones would go at once: it is not added.
      expect(store.add(alert('ancient', T - 1))).toBe(false)
      expect(storedKeys(storage, ALERT_KEY_PREFIX)).toHaveLength(1001)
    })

    it('drops alerts more than 90 days older than the account newest', () => {
      const storage = memoryStorage()
      const store = platformAlertStore(storage)
      store.add(alert('edge', T - ALERT_RETENTION_MS))
      store.add(alert('old', T - ALERT_RETENTION_MS - 1))
      store.add(alert('other-account', T - ALERT_RETENTION_MS - 1, { accountKey: B }))
      store.add(alert('now', T))
      expect(ids(store.list(A))).toEqual(['now', 'edge'])
      expect(storage.getItem(alertKey(A, 'old'))).toBeNull()
      expect(ids(store.list(B))).toEqual(['other-account'])
    })
  })
})

/** Another window's write as this one meets it: in the shared storage, then its event. */
function otherWindowWrites(storage: PageStorage, key: string, newValue: string | null) {
  if (newValue === null) storage.removeItem(key)
  else storage.setItem(key, newValue)
  window.dispatchEvent(new StorageEvent('storage', { key, newValue, storageArea: localStorage }))
}

describe('useAlertStore', () => {
  it('sounds only what this window added first and logs a chart alert it already knew', () => {
    const storage = memoryStorage()
    storage.setItem(alertKey(A, 'chart:r1'), stored(alert('chart:r1', T, { category: 'price', kind: 'chart-price-crossed' })))
    const info = vi.spyOn(console, 'info').mockImplementation(() => {})
    const onAdded = vi.fn()
    const { result } = renderHook(() => useAlertStore(storage, onAdded))
    act(() => {
      result.current.add([alert('chart:r1', T, { category: 'price', kind: 'chart-price-crossed' }), alert('deal:1')])
      result.current.addOne(alert('deal:1'))
    })
    expect(onAdded.mock.calls.map(([a]) => (a as PlatformAlert).id)).toEqual(['deal:1'])
    expect(info).toHaveBeenCalledTimes(1)
    expect(info).toHaveBeenCalledWith('[chart-alert-audio]', {
      kind: 'chart-price-crossed',
      stage: 'already-logged',
      reason: 'no-replay-in-this-window',
    })
    expect(ids(result.current.list(A))).toEqual(['chart:r1', 'deal:1'])
  })

  it('follows the other windows through storage events, read marks included', () => {
    const storage = memoryStorage()
    const { result } = renderHook(() => useAlertStore(storage, () => {}))
    act(() => result.current.addOne(alert('deal:1')))
    const before = result.current.list
    act(() => otherWindowWrites(storage, alertKey(A, 'deal:1'), stored(alert('deal:1'), true)))
    expect(result.current.list).not.toBe(before)
    expect(result.current.list(A)[0]?.read).toBe(true)
    act(() => otherWindowWrites(storage, alertKey(A, 'deal:2'), stored(alert('deal:2', T + 1))))
    expect(ids(result.current.list(A))).toEqual(['deal:2', 'deal:1'])
    act(() => otherWindowWrites(storage, alertKey(A, 'deal:2'), null))
    expect(ids(result.current.list(A))).toEqual(['deal:1'])
  })

  it("keeps an alert another window removed when that window's older copy is heard after the removal", () => {
    const storage = memoryStorage()
    const { result } = renderHook(() => useAlertStore(storage, () => {}))
    act(() => otherWindowWrites(storage, alertKey(A, 'deal:2'), stored(alert('deal:2'))))
    storage.removeItem(alertKey(A, 'deal:2'))
    act(() => window.dispatchEvent(new StorageEvent('storage', { key: alertKey(A, 'deal:2'), newValue: stored(alert('deal:2')), storageArea: localStorage })))
    expect(ids(result.current.list(A))).toEqual([])
  })

  it('works in memory without a storage', () => {
    const { result } = renderHook(() => useAlertStore(null, () => {}))
    act(() => result.current.addOne(alert('deal:1')))
    act(() => result.current.markRead(A))
    expect(result.current.list(A)).toMatchObject([{ id: 'deal:1', read: true }])
  })
})

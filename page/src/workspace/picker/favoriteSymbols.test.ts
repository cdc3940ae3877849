import { afterEach, describe, expect, it, vi } from 'vitest'
import { memoryStorage } from '../../frame/storage'
import { FAVORITE_SYMBOLS_KEY, createFavoriteSymbolStore, readFavoriteSymbols } from './favoriteSymbols'

const stored = (storage: ReturnType<typeof memoryStorage>) => JSON.parse(storage.getItem(FAVORITE_SYMBOLS_KEY) ?? 'null')
const record = (symbols: unknown) => JSON.stringify({ version: 1, symbols })

/** Another window's write as this window's storage event reports it. */
function otherWindowWrites(storage: ReturnType<typeof memoryStorage>, text: string | null) {
  const oldValue = storage.getItem(FAVORITE_SYMBOLS_KEY)
  if (text === null) storage.removeItem(FAVORITE_SYMBOLS_KEY)
  else storage.setItem(FAVORITE_SYMBOLS_KEY, text)
  window.dispatchEvent(new StorageEvent('storage', { key: FAVORITE_SYMBOLS_KEY, newValue: text, oldValue, storageArea: localStorage }))
}

afterEach(() => vi.restoreAllMocks())

describe('favourite symbols', () => {
  it('read only valid, unique names, at most 200, and treat anything unreadable as none', () => {
    expect(readFavoriteSymbols(record(['EURUSD', 'EURUSD', ' ', 7, 'A\u0007', 'x'.repeat(257), 'x'.repeat(256), 'GOLD']))).toEqual(['EURUSD', 'x'.repeat(256), 'GOLD'])
    expect(readFavoriteSymbols(record(Array.from({ length: 250 }, (_, i) => 'S' + i)))).toHaveLength(200)
    for (const bad of ['{', 'null', '[]', '{"symbols":"EURUSD"}']) expect(readFavoriteSymbols(bad)).toEqual([])
  })

  it('toggle against the list as stored now, so another window\'s star is never lost', () => {
    const storage = memoryStorage({ [FAVORITE_SYMBOLS_KEY]: record(['EURUSD']) })
    const mine = createFavoriteSymbolStore(storage, false)
    expect(mine.get()).toEqual(['EURUSD'])
    // Another window stars XAUUSD; this window never heard of it.
    storage.setItem(FAVORITE_SYMBOLS_KEY, record(['EURUSD', 'XAUUSD']))
    mine.toggle('BTCUSD')
    expect(stored(storage)).toEqual({ version: 1, symbols: ['EURUSD', 'XAUUSD', 'BTCUSD'] })
    expect(mine.get()).toEqual(['EURUSD', 'XAUUSD', 'BTCUSD'])
    mine.toggle('EURUSD')
    expect(stored(storage).symbols).toEqual(['XAUUSD', 'BTCUSD'])
  })

  it('follow other windows through the storage event and tell the subscribers', () => {
    const storage = memoryStorage()
    const store = createFavoriteSymbolStore(storage)
    expect(store.get()).toEqual([])
    const heard = vi.fn()
    store.subscribe(heard)
    otherWindowWrites(storage, record(['GBPUSD']))
    expect(store.get()).toEqual(['GBPUSD'])
    expect(heard).toHaveBeenCalledTimes(1)
    otherWindowWrites(storage, null)
    expect(store.get()).toEqual([])
  })

  it("keep this window's later toggle when another window's older write is heard after it", () => {
    const storage = memoryStorage()
    const store = createFavoriteSymbolStore(storage)
    store.toggle('EURUSD')
    window.dispatchEvent(new StorageEvent('storage', { key: FAVORITE_SYMBOLS_KEY, newValue: record(['GBPUSD']), storageArea: localStorage }))
    expect(store.get()).toEqual(['EURUSD'])
    expect(stored(storage).symbols).toEqual(['EURUSD'])
  })

  it("keep this window's star when another window stores its list before hearing of it", () => {
    const storage = memoryStorage()
    const store = createFavoriteSymbolStore(storage)
    store.toggle('EURUSD')
    storage.setItem(FAVORITE_SYMBOLS_KEY, record(['GBPUSD']))
    window.dispatchEvent(new StorageEvent('storage', { key: FAVORITE_SYMBOLS_KEY, newValue: record(['GBPUSD']), storageArea: localStorage }))
    expect([store.get(), stored(storage).symbols]).toEqual([['GBPUSD', 'EURUSD'], ['GBPUSD', 'EURUSD']])
  })

  it('ignore a bad name and a 201st star; a failing write keeps the change in memory', () => {
    const storage = memoryStorage({ [FAVORITE_SYMBOLS_KEY]: record(Array.from({ length: 200 }, (_, i) => 'S' + i)) })
    const store = createFavoriteSymbolStore(storage, false)
    store.toggle('S200')
    store.toggle('\u0000')
    expect(stored(storage).symbols).toHaveLength(200)
    expect(store.get()).toHaveLength(200)

    const full = memoryStorage()
    const failing = createFavoriteSymbolStore(full, false)
    vi.spyOn(full, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError')
    })
    failing.toggle('EURUSD')
    expect(failing.get()).toEqual(['EURUSD'])
  })

  it('keep the list in memory when the storage cannot be read', () => {
    const storage = memoryStorage({ [FAVORITE_SYMBOLS_KEY]: record(['EURUSD']) })
    const store = createFavoriteSymbolStore(storage, false)
    expect(store.get()).toEqual(['EURUSD'])
    vi.spyOn(storage, 'getItem').mockImplementation(() => {
      throw new Error('gone')
    })
    store.toggle('XAUUSD')
    expect(store.get()).toEqual(['EURUSD', 'XAUUSD'])
  })

  it('take a star off again after a refused write, and keep the list over a damaged read', () => {
    // Found by the storage fault runs: the second click read the empty storage and starred the
    // symbol once more, and a damaged stored list emptied the one in memory.
    const storage = memoryStorage()
    const store = createFavoriteSymbolStore(storage, false)
    const setItem = vi.spyOn(storage, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError')
    })
    store.toggle('EURUSD')
    setItem.mockRestore()
    store.toggle('EURUSD')
    expect(store.get()).toEqual([])
    expect(stored(storage).symbols).toEqual([])

    store.toggle('XAUUSD')
    storage.setItem(FAVORITE_SYMBOLS_KEY, '{')
    store.toggle('US500')
    expect(store.get()).toEqual(['XAUUSD', 'US500'])
    expect(stored(storage).symbols).toEqual(['XAUUSD', 'US500'])
  })
})

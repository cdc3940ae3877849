import {
  memoryStorage,
  onStorageChange,
  pageStorage,
  readJson,
  readStored,
  readText,
  recordKey,
  removeStored,
  listStoredKeys,
  storedKeys,
  writeJson,
  writeText,
  type PageStorage,
} from './storage'

/** A storage whose every operation fails, as a disabled or full storage does. */
function failingStorage(): PageStorage {
  const fail = () => {
    throw new DOMException('denied', 'SecurityError')
  }
  return {
    get length(): number {
      return fail()
    },
    key: fail,
    getItem: fail,
    setItem: () => {
      throw new DOMException('full', 'QuotaExceededError')
    },
    removeItem: fail,
  }
}

describe('guarded storage access', () => {
  it('reads, writes, lists and removes through a working storage', () => {
    const s = memoryStorage({ 'kestrelvane.a': '1', other: 'x' })
    expect(readStored(s, 'kestrelvane.a')).toEqual({ ok: true, text: '1' })
    expect(readStored(s, 'missing')).toEqual({ ok: true, text: null })
    expect(writeJson(s, 'kestrelvane.b', { v: 1 })).toBe(true)
    expect(readJson(s, 'kestrelvane.b')).toEqual({ v: 1 })
    expect(storedKeys(s, 'kestrelvane.').sort()).toEqual(['kestrelvane.a', 'kestrelvane.b'])
    expect(listStoredKeys(s, 'none.')).toEqual([])
    expect(removeStored(s, 'kestrelvane.a')).toBe(true)
    expect(readText(s, 'kestrelvane.a')).toBeNull()
  })

  it.each([
    ['no storage', null],
    ['a failing storage', failingStorage()],
  ])('only loses persistence with %s', (_name, s) => {
    expect(readStored(s, 'k')).toEqual({ ok: false })
    expect(readText(s, 'k')).toBeNull()
    expect(readJson(s, 'k')).toBeUndefined()
    expect(writeText(s, 'k', 'v')).toBe(false)
    expect(writeJson(s, 'k', { v: 1 })).toBe(false)
    expect(removeStored(s, 'k')).toBe(false)
    expect(storedKeys(s)).toEqual([])
    // A listing that failed is told apart from an empty one.
    expect(listStoredKeys(s)).toBeNull()
  })

  it('treats damaged or unencodable values as absent instead of throwing', () => {
    const s = memoryStorage({ bad: '{"v":', empty: '' })
    expect(readJson(s, 'bad')).toBeUndefined()
    expect(readJson(s, 'empty')).toBeUndefined()
    const cyclic: { self?: unknown } = {}
    cyclic.self = cyclic
    expect(writeJson(s, 'c', cyclic)).toBe(false)
    expect(writeJson(s, 'u', undefined)).toBe(false)
    expect(writeJson(s, 'n', 10n)).toBe(false)
    expect(readText(s, 'c')).toBeNull()
  })

  it('gives null when the storage object itself cannot be obtained', () => {
    const desc = Object.getOwnPropertyDescriptor(globalThis, 'localStorage')
    expect(pageStorage()).not.toBeNull()
    Object.defineProperty(globalThis, 'localStorage', {
      configurable: true,
      get() {
        throw new DOMException('denied', 'SecurityError')
      },
    })
    try {
      expect(pageStorage()).toBeNull()
    } finally {
      if (desc) Object.defineProperty(globalThis, 'localStorage', desc)
    }
  })

  it('builds record keys from the JSON of the identifying values', () => {
    expect(recordKey('kestrelvane.alerts.v1:', ['["c:\\\\mt5\\\\terminal64.exe",5012345,"Demo"]', 'deal:7'])).toBe(
      'kestrelvane.alerts.v1:["[\\"c:\\\\\\\\mt5\\\\\\\\terminal64.exe\\",5012345,\\"Demo\\"]","deal:7"]',
    )
    expect(recordKey('p:', ['a', 1])).toBe('p:["a",1]')
  })
})

describe('storage events', () => {
  it('passes on changes of the shared storage only, until stopped', () => {
    const seen: (string | null)[] = []
    const stop = onStorageChange((c) => seen.push(c.key))
    window.dispatchEvent(new StorageEvent('storage', { key: 'a', newValue: '1', storageArea: localStorage }))
    window.dispatchEvent(new StorageEvent('storage', { key: 'b', newValue: '1', storageArea: sessionStorage }))
    window.dispatchEvent(new StorageEvent('storage', { key: null }))
    stop()
    window.dispatchEvent(new StorageEvent('storage', { key: 'c', storageArea: localStorage }))
    expect(seen).toEqual(['a', null])
  })
})

import { memoryStorage, storedKeys, type PageStorage } from '../../frame/storage'
import { CUSTOM_COLORS_KEY, createCustomColorStore, parseCustomColors } from './customColors'

const stored = (colors: unknown, version: unknown = 1) => JSON.stringify({ version, colors })
const hexes = (n: number) => Array.from({ length: n }, (_, i) => '#' + i.toString(16).padStart(6, '0'))

/** Another window's write as this one meets it: in the shared storage, then its event. */
function otherWindowWrote(storage: PageStorage, key: string | null, newValue: string | null) {
  if (key === null) for (const k of storedKeys(storage)) storage.removeItem(k)
  else if (newValue === null) storage.removeItem(key)
  else storage.setItem(key, newValue)
  window.dispatchEvent(new StorageEvent('storage', { key, newValue, storageArea: localStorage }))
}

describe('reading custom colours', () => {
  it.each([
    ['a missing value', null, []],
    ['bad JSON', '{"version":1,', []],
    ['another version', stored(['#ff0000'], 2), []],
    ['a list that is not one', stored('#ff0000'), []],
    ['a value that is not an object', '"#ff0000"', []],
    ['repeats and other forms', stored(['#FF0000', '#ff0000', 'red', '#abc', 5, '#00ff0080', '#00FF0080', '#1234567']), ['#ff0000', '#00ff0080']],
    ['more than 50', stored(hexes(60)), hexes(50)],
  ])('%s', (_, text, expected) => {
    expect(parseCustomColors(text)).toEqual(expected)
  })

  it('ignores a stored text longer than 8192 characters', () => {
    const long = stored(['#ff0000', 'x'.repeat(8200)])
    expect(long.length).toBeGreaterThan(8192)
    expect(parseCustomColors(long)).toEqual([])
    const base = JSON.stringify({ version: 1, colors: ['#ff0000'], pad: '' })
    const fits = JSON.stringify({ version: 1, colors: ['#ff0000'], pad: 'x'.repeat(8192 - base.length) })
    expect(fits.length).toBe(8192)
    expect(parseCustomColors(fits)).toEqual(['#ff0000'])
  })
})

describe('the custom colour store', () => {
  it('stores each colour once by its key and refuses a 51st', () => {
    const storage = memoryStorage()
    const store = createCustomColorStore(storage)
    expect(store.add({ hex: '#2962ff', alpha: 0.4 })).toBe(true)
    expect(store.add({ hex: '#2962ff', alpha: 0.4 })).toBe(false)
    expect(store.get()).toEqual(['#2962ff66'])
    expect(JSON.parse(storage.getItem(CUSTOM_COLORS_KEY)!)).toEqual({ version: 1, colors: ['#2962ff66'] })
    storage.setItem(CUSTOM_COLORS_KEY, stored(hexes(50)))
    expect(store.add({ hex: '#fedcba', alpha: 1 })).toBe(false)
    expect(store.get()).toEqual(hexes(50))
  })

  it("keeps a colour another window added meanwhile when it adds or removes", () => {
    const storage = memoryStorage()
    const here = createCustomColorStore(storage)
    const there = createCustomColorStore(storage)
    here.add({ hex: '#111111', alpha: 1 })
    // The other window has not heard of it yet (its storage event is still on the way).
    there.add({ hex: '#222222', alpha: 1 })
    here.add({ hex: '#333333', alpha: 1 })
    expect(JSON.parse(storage.getItem(CUSTOM_COLORS_KEY)!).colors).toEqual(['#111111', '#222222', '#333333'])
    there.remove('#111111')
    expect(JSON.parse(storage.getItem(CUSTOM_COLORS_KEY)!).colors).toEqual(['#222222', '#333333'])
    expect(there.get()).toEqual(['#222222', '#333333'])
  })

  it("follows other windows' writes and a cleared storage", () => {
    const storage = memoryStorage()
    const store = createCustomColorStore(storage)
    expect(store.get()).toEqual([])
    const heard = vi.fn()
    store.subscribe(heard)
    otherWindowWrote(storage, CUSTOM_COLORS_KEY, stored(['#abcdef']))
    expect(store.get()).toEqual(['#abcdef'])
    otherWindowWrote(storage, 'kestrelvane.other', stored(['#000000']))
    expect(store.get()).toEqual(['#abcdef'])
    otherWindowWrote(storage, null, null)
    expect(store.get()).toEqual([])
    expect(heard).toHaveBeenCalledTimes(2)
  })

  it("keep this window's new colour when another window stores its list before hearing of it, and follow storage over a late event", () => {
    const storage = memoryStorage()
    const store = createCustomColorStore(storage)
    store.add({ hex: '#111111', alpha: 1 })
    otherWindowWrote(storage, CUSTOM_COLORS_KEY, stored(['#222222']))
    expect(store.get()).toEqual(['#222222', '#111111'])
    expect(parseCustomColors(storage.getItem(CUSTOM_COLORS_KEY))).toEqual(['#222222', '#111111'])
    // An older write heard after the stored list moved on says nothing of what is stored now.
    window.dispatchEvent(new StorageEvent('storage', { key: CUSTOM_COLORS_KEY, newValue: stored(['#222222']), storageArea: localStorage }))
    expect(store.get()).toEqual(['#222222', '#111111'])
  })

  it('keeps its colours for the session while the storage refuses writes', () => {
    const storage = memoryStorage()
    storage.setItem = () => {
      throw new Error('full')
    }
    const store = createCustomColorStore(storage)
    store.add({ hex: '#111111', alpha: 1 })
    store.add({ hex: '#222222', alpha: 1 })
    expect(store.get()).toEqual(['#111111', '#222222'])
    store.remove('#111111')
    expect(store.get()).toEqual(['#222222'])
  })

  it('keeps its colours when the stored list reads back damaged, and writes them whole again', () => {
    // Found by the storage fault runs: a damaged read emptied the list, and the next add stored one colour.
    const storage = memoryStorage()
    const store = createCustomColorStore(storage)
    store.add({ hex: '#112233', alpha: 1 })
    otherWindowWrote(storage, CUSTOM_COLORS_KEY, '{')
    expect(store.get()).toEqual(['#112233'])
    store.add({ hex: '#445566', alpha: 1 })
    expect(store.get()).toEqual(['#112233', '#445566'])
    expect(JSON.parse(storage.getItem(CUSTOM_COLORS_KEY)!).colors).toEqual(['#112233', '#445566'])
  })

  it('works without any storage', () => {
    const store = createCustomColorStore(null)
    store.add({ hex: '#111111', alpha: 1 })
    expect(store.get()).toEqual(['#111111'])
  })
})

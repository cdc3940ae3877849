import { afterEach, describe, expect, it, vi } from 'vitest'
import { followStoredList, recentChanges, textListRules, toggledText, type EntryRules } from './recentChanges'
import { memoryStorage, type PageStorage } from './storage'

interface Item {
  readonly id: string
  readonly v: number
}

const rules: EntryRules<Item> = {
  idOf: (e) => e.id,
  same: (a, b) => a.v === b.v,
  put: (list, e) => [...list.filter((x) => x.id !== e.id), e],
  drop: (list, id) => list.filter((x) => x.id !== id),
}

const settle = () => new Promise((done) => setTimeout(done, 20))
let n = 0
const key = () => 'test.list.' + ++n

describe('recent changes of a shared list', () => {
  it("put back this window's changes that another window's list lacks, and nothing when it has them all", () => {
    let now = 1000
    const mine = recentChanges(key(), rules, () => now)
    mine.note([{ id: 'a', v: 1 }, { id: 'b', v: 1 }], [{ id: 'a', v: 2 }, { id: 'c', v: 1 }])
    // Another window stored its list before it had heard of these changes.
    const theirs = [{ id: 'b', v: 1 }, { id: 'd', v: 1 }]
    expect(mine.rebase(theirs)).toEqual([{ id: 'd', v: 1 }, { id: 'a', v: 2 }, { id: 'c', v: 1 }])
    const merged = [{ id: 'd', v: 1 }, { id: 'a', v: 2 }, { id: 'c', v: 1 }]
    expect(mine.rebase(merged)).toBe(merged)
    // Long after, another window's list is its own choice.
    now += 60_000
    expect(mine.rebase(theirs)).toBe(theirs)
  })

  it("give way to another window's later change of the same entry, never to an earlier one", async () => {
    const name = key()
    let now = 1000
    const here = recentChanges(name, rules, () => now)
    const there = recentChanges(name, rules, () => now)
    here.noteEntry('x', { id: 'x', v: 1 })
    here.noteEntry('y', { id: 'y', v: 1 })
    now += 5
    // The other window removes x after it heard of it.
    there.noteEntry('x', null)
    await settle()
    expect(here.rebase([])).toEqual([{ id: 'y', v: 1 }])
    // And the other window keeps its removal against this window's older change.
    expect(there.rebase([{ id: 'x', v: 1 }, { id: 'y', v: 1 }])).toEqual([{ id: 'y', v: 1 }])
  })

  it('leave the stored list as it is where windows cannot tell each other the time of a change', () => {
    vi.stubGlobal('BroadcastChannel', undefined)
    try {
      const mine = recentChanges(key(), rules)
      mine.noteEntry('x', { id: 'x', v: 1 })
      const theirs: Item[] = []
      expect(mine.rebase(theirs)).toBe(theirs)
    } finally {
      vi.unstubAllGlobals()
    }
  })

  it('forget every change when the storage is cleared', () => {
    const mine = recentChanges(key(), rules)
    mine.noteEntry('x', { id: 'x', v: 1 })
    mine.forget()
    const empty: Item[] = []
    expect(mine.rebase(empty)).toBe(empty)
  })
})

describe('a list of distinct texts', () => {
  it.each([
    [['a', 'b'], 'a', 3, ['b']],
    [['a', 'b'], 'c', 3, ['a', 'b', 'c']],
    [['a', 'b', 'c'], 'd', 3, ['a', 'b', 'c']],
    [['a', 'b', 'c'], 'b', 3, ['a', 'c']],
  ])('toggles %o with %s (at most %i)', (list, text, limit, want) => {
    expect(toggledText(list, text, limit)).toEqual(want)
  })

  it('keeps the same list when it is full', () => {
    const full = ['a', 'b']
    expect(toggledText(full, 'c', 2)).toBe(full)
  })
})

describe('following a stored list', () => {
  const heard = (k: string | null) => window.dispatchEvent(new StorageEvent('storage', { key: k, storageArea: localStorage }))
  const stops: (() => void)[] = []
  afterEach(() => stops.splice(0).forEach((stop) => stop()))

  /** A window that starred "mine" a moment ago, following `name` in `storage`. */
  function follow(storage: PageStorage, name: string, write = true) {
    const mine = recentChanges(name, textListRules(10))
    mine.note([], ['mine'])
    const log = { writes: [] as string[][], taken: [] as [readonly string[], boolean][] }
    stops.push(
      followStoredList(storage, name, mine, {
        read: (text) => (text === null ? [] : text === 'damaged' ? null : (JSON.parse(text) as string[])),
        write: (list) => (log.writes.push([...list]), write),
        take: (list, saved) => log.taken.push([list, saved]),
      }),
    )
    return log
  }

  it("puts this window's recent change back into another window's list and takes it, saved or refused", () => {
    for (const saves of [true, false]) {
      const name = key()
      const storage = memoryStorage({ [name]: '["theirs"]' })
      const log = follow(storage, name, saves)
      heard(name)
      expect(log.writes).toEqual([['theirs', 'mine']])
      expect(log.taken).toEqual([[['theirs', 'mine'], saves]])
    }
  })

  it('takes a list that holds every change as it is, without writing', () => {
    const name = key()
    const log = follow(memoryStorage({ [name]: '["mine","theirs"]' }), name)
    heard(name)
    expect([log.writes, log.taken]).toEqual([[], [[['mine', 'theirs'], true]]])
  })

  it("leaves this window's list where the stored one is damaged or cannot be read, or another key changed", () => {
    const name = key()
    const damaged = follow(memoryStorage({ [name]: 'damaged' }), name)
    const failing = memoryStorage({ [name]: '["theirs"]' })
    failing.getItem = () => {
      throw new DOMException('refused', 'SecurityError')
    }
    const unreadable = follow(failing, name)
    heard(name)
    const other = follow(memoryStorage({ [name]: '["theirs"]' }), name)
    heard(name + '.other')
    for (const log of [damaged, unreadable, other]) expect([log.writes, log.taken]).toEqual([[], []])
  })

  it("takes an empty list after a clear and forgets this window's changes, reading nothing", () => {
    const name = key()
    const storage = memoryStorage({ [name]: '["theirs"]' })
    const read = vi.spyOn(storage, 'getItem')
    const log = follow(storage, name)
    heard(null)
    expect([log.writes, log.taken, read.mock.calls.length]).toEqual([[], [[[], true]], 0])
    // What this window did before the clear stays gone.
    heard(name)
    expect(log.taken.at(-1)).toEqual([['theirs'], true])
  })
})

import { describe, expect, it, vi } from 'vitest'
import { recentChanges, type EntryRules } from './recentChanges'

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

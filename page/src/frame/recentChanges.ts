// A window's own recent changes to a list that several windows share in storage. A browser may
// serve each window its own cached copy of the storage, so a window can write its list before
// another window's change has reached it, and that change is lost. Each window therefore keeps
// what it changed itself for a while and, when another window's write is heard without it,
// puts it back into the newly stored list (which the store then writes once more). The windows
// tell each other the time of every change to an entry, so that a later change to the same
// entry from another window is never undone: the later change wins.

import { onStorageChange, readAfterChange, type PageStorage } from './storage'

/** How a list's entries are told apart and changed. */
export interface EntryRules<E> {
  /** The entry's identity within the list. */
  idOf(entry: E): string
  /** True when two entries of one identity hold the same. */
  same(a: E, b: E): boolean
  /** The list with the entry put in place of the one of its identity (or added); the same list when it cannot be. */
  put(list: readonly E[], entry: E): readonly E[]
  /** The list without the entry of this identity. */
  drop(list: readonly E[], id: string): readonly E[]
}

/** The rules of a list of distinct texts of at most `limit` entries, new ones appended. */
export function textListRules(limit: number): EntryRules<string> {
  return {
    idOf: (t) => t,
    same: () => true,
    put: (list, t) => (list.includes(t) || list.length >= limit ? list : [...list, t]),
    drop: (list, t) => list.filter((x) => x !== t),
  }
}

/** The list with the text removed, or appended when absent (the same list when it is full). */
export function toggledText(list: readonly string[], text: string, limit: number): readonly string[] {
  if (list.includes(text)) return list.filter((t) => t !== text)
  return list.length >= limit ? list : [...list, text]
}

export interface RecentChanges<E> {
  /** Notes this window's changes that turned `before` into `after`. */
  note(before: readonly E[], after: readonly E[]): void
  /** Notes one change of this window: the entry stored under `id`, or null for its removal. */
  noteEntry(id: string, entry: E | null): void
  /** The list with this window's recent changes that it lacks put back; the same list when it has them all. */
  rebase(list: readonly E[]): readonly E[]
  /** Forgets every change (the storage was cleared). */
  forget(): void
}

/** How long a change is kept: far longer than storage takes to reach the other windows. */
export const RECENT_CHANGE_MS = 10_000

interface Change<E> {
  readonly entry: E | null
  readonly at: number
}

interface ChangeMessage {
  readonly id: string
  readonly at: number
  readonly from: string
}

function isChangeMessage(value: unknown): value is ChangeMessage {
  if (typeof value !== 'object' || value === null) return false
  const m = value as Record<string, unknown>
  return typeof m.id === 'string' && typeof m.at === 'number' && Number.isFinite(m.at) && typeof m.from === 'string'
}

function openChannel(name: string): BroadcastChannel | null {
  try {
    return typeof BroadcastChannel === 'function' ? new BroadcastChannel(name) : null
  } catch {
    return null
  }
}

/**
 * This window's recent changes to the list stored under `key`. `clock` gives the time in
 * milliseconds (the windows of one computer share it).
 */
export function recentChanges<E>(key: string, rules: EntryRules<E>, clock: () => number = Date.now, keepMs = RECENT_CHANGE_MS): RecentChanges<E> {
  const own = new Map<string, Change<E>>()
  const self = Math.random().toString(36).slice(2) + clock().toString(36)
  // Whether another window's change to an entry came after this window's (ties go by window).
  const later = (m: ChangeMessage, mine: Change<E>) => m.at > mine.at || (m.at === mine.at && m.from > self)
  const channel = openChannel('kestrelvane.changes:' + key)
  if (channel) {
    // A runtime that would stay alive for an open channel (a test runner's) need not.
    ;(channel as { unref?: () => void }).unref?.()
    channel.onmessage = (e: MessageEvent<unknown>) => {
      const m = e.data
      if (!isChangeMessage(m) || m.from === self) return
      const mine = own.get(m.id)
      if (mine && later(m, mine)) own.delete(m.id)
    }
  }
  const noteEntry = (id: string, entry: E | null) => {
    const at = clock()
    own.set(id, { entry, at })
    try {
      channel?.postMessage({ id, at, from: self } satisfies ChangeMessage)
    } catch {
      // Without the channel a later change elsewhere is only known from the stored list.
    }
  }
  return {
    noteEntry,
    note(before, after) {
      const was = new Map(before.map((e) => [rules.idOf(e), e]))
      const now = new Map(after.map((e) => [rules.idOf(e), e]))
      for (const [id, e] of now) {
        const old = was.get(id)
        if (old === undefined || !rules.same(old, e)) noteEntry(id, e)
      }
      for (const id of was.keys()) if (!now.has(id)) noteEntry(id, null)
    },
    rebase(list) {
      // Without the channel a later change of the same entry elsewhere cannot be told from a
      // stale list, and putting this window's change back could undo it: the stored list stands.
      if (!channel) return list
      const now = clock()
      let out = list
      for (const [id, change] of own) {
        if (now - change.at > keepMs || change.at - now > keepMs) {
          own.delete(id)
          continue
        }
        const held = out.find((e) => rules.idOf(e) === id)
        if (change.entry === null) {
          if (held !== undefined) out = rules.drop(out, id)
        } else if (held === undefined || !rules.same(held, change.entry)) {
          out = rules.put(out, change.entry)
        }
      }
      return out
    },
    forget() {
      own.clear()
    },
  }
}

/** How a window's copy of a shared list is read from storage, written back and taken in. */
export interface FollowedList<E> {
  /** The list a stored text holds (null text: the key is absent); null when the text says nothing of it. */
  read(text: string | null): readonly E[] | null
  /** Writes the list back; false when the storage refused it. */
  write(list: readonly E[]): boolean
  /** Takes the list as this window's; `saved` is false when writing it back was refused. */
  take(list: readonly E[], saved: boolean): void
}

/**
 * Follows other windows' writes of the list under `key`. A heard change is read from storage
 * itself, not from the event (another window's older write can be heard after a later one); a
 * cleared storage holds no list and forgets this window's changes. This window's recent changes
 * that the stored list lacks are put back and the result written again. A list that cannot be
 * read, or says nothing, leaves this window's copy as it is. Returns the function that stops.
 */
export function followStoredList<E>(storage: PageStorage | null, key: string, mine: RecentChanges<E>, list: FollowedList<E>): () => void {
  return onStorageChange((change) => {
    if (change.key !== key && change.key !== null) return
    if (change.key === null) mine.forget()
    const read = readAfterChange(storage, change, key)
    const stored = read.ok ? list.read(read.text) : null
    if (stored === null) return
    const next = mine.rebase(stored)
    const saved = next === stored || list.write(next)
    list.take(next, saved)
  })
}

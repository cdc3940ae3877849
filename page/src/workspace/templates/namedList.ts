// Stored lists of named templates: the name rule, the list operations and a store per window,
// shared by the tab templates and the risk templates.
import { isRecord } from '../../frame/check'
import { followStoredList, recentChanges } from '../../frame/recentChanges'
import { readText, writeText, type PageStorage } from '../../frame/storage'
import { createStore } from '../../frame/store'

const NAME_LENGTH = 60

/** A template name: white space runs as one blank, trimmed, at most 60 characters; null when empty. */
export function templateName(text: unknown): string | null {
  if (typeof text !== 'string') return null
  const name = [...text.replace(/\s+/gu, ' ').trim()].slice(0, NAME_LENGTH).join('').trim()
  return name === '' ? null : name
}

export function sameTemplateName(a: string, b: string): boolean {
  return a.toLocaleLowerCase() === b.toLocaleLowerCase()
}

export interface Named {
  readonly name: string
}

export type TemplateNameError = 'empty' | 'missing' | 'exists'

/**
 * A stored {templates: [...]} document read back: the first `limit` entries looked at, entries
 * that are not objects, have no name, repeat a name in any case or fail `read` skipped.
 */
export function readNamedList<T extends Named>(text: string | null, limit: number, read: (name: string, entry: Record<string, unknown>) => T | null): T[] {
  if (text === null) return []
  let doc: unknown
  try {
    doc = JSON.parse(text)
  } catch {
    return []
  }
  return isRecord(doc) ? readNamedEntries(doc.templates, limit, read) : []
}

/** The entries of a stored list, the first `limit` looked at, each checked on its own. */
export function readNamedEntries<T extends Named>(list: unknown, limit: number, read: (name: string, entry: Record<string, unknown>) => T | null): T[] {
  if (!Array.isArray(list)) return []
  const out: T[] = []
  for (const entry of list.slice(0, limit)) {
    if (!isRecord(entry)) continue
    const name = templateName(entry.name)
    if (name === null || out.some((t) => sameTemplateName(t.name, name))) continue
    const item = read(name, entry)
    if (item) out.push(item)
  }
  return out
}

// List operations: pure, returning the list unchanged when they cannot act --------------------

/** Appends, replacing an entry of the same name in any case; the last `limit` stay. */
export function addNamed<T extends Named>(list: readonly T[], item: T, limit: number): readonly T[] {
  return [...list.filter((t) => !sameTemplateName(t.name, item.name)), item].slice(-limit)
}

/** Removes by the exact name. */
export function removeNamed<T extends Named>(list: readonly T[], name: string): readonly T[] {
  return list.some((t) => t.name === name) ? list.filter((t) => t.name !== name) : list
}

export type NamedRename<T> =
  | { readonly ok: true; readonly list: readonly T[]; readonly name: string }
  | { readonly ok: false; readonly error: TemplateNameError }

/** Renames in place under the cleaned name, unless it is empty, the old name is gone or another has it. */
export function renameNamed<T extends Named>(list: readonly T[], from: string, to: string): NamedRename<T> {
  const clean = templateName(to)
  if (clean === null) return { ok: false, error: 'empty' }
  const index = list.findIndex((t) => t.name === from)
  if (index < 0) return { ok: false, error: 'missing' }
  if (list.some((t, k) => k !== index && sameTemplateName(t.name, clean))) return { ok: false, error: 'exists' }
  return { ok: true, name: clean, list: list.map((t, k) => (k === index ? { ...t, name: clean } : t)) }
}

export interface NamedListStore<T> {
  get(): readonly T[]
  subscribe(listener: () => void): () => void
  /**
   * Replaces the list by `change(list)`. True when it was stored or nothing changed; false when
   * the write failed, the list in memory holding the change all the same.
   */
  update(change: (list: readonly T[]) => readonly T[]): boolean
}

/**
 * A window's list under `key`, written as {schema: 1, templates}, at most `limit` entries;
 * `follow` takes up other windows' writes and a cleared storage, putting back this window's own
 * recent changes that another window's write lacks.
 */
export function createNamedListStore<T extends Named>(storage: PageStorage | null, key: string, parse: (text: string | null) => T[], follow = true, limit = Infinity): NamedListStore<T> {
  const store = createStore<readonly T[]>(() => parse(readText(storage, key)))
  const write = (list: readonly T[]) => writeText(storage, key, JSON.stringify({ schema: 1, templates: list }))
  const same = (a: T, b: T) => a.name === b.name && JSON.stringify(a) === JSON.stringify(b)
  const mine = follow
    ? recentChanges<T>(key, {
        idOf: (t) => t.name.toLocaleLowerCase(),
        same,
        put: (list, t) => addNamed(list, t, limit),
        drop: (list, id) => list.filter((t) => t.name.toLocaleLowerCase() !== id),
      })
    : null
  if (mine) followStoredList(storage, key, mine, { read: parse, write, take: store.set })
  return {
    get: store.get,
    subscribe: store.subscribe,
    update(change) {
      const current = store.get()
      const next = change(current)
      if (next === current) return true
      mine?.note(current, next)
      store.set(next)
      return write(next)
    },
  }
}

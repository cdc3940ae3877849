// The user's custom colours, shared by every colour picker of every window through the page's
// storage. Each change starts from what is stored now, so a colour another window added
// meanwhile is kept; other windows' writes are followed through storage events.
import { useSyncExternalStore } from 'react'
import { createStore } from '../../frame/store'
import { followStoredList, recentChanges, textListRules } from '../../frame/recentChanges'
import { pageStorage, readStored, writeText, type PageStorage } from '../../frame/storage'
import { colorKey, type ColorValue } from './model'

export const CUSTOM_COLORS_KEY = 'kestrelvane.trading.customColors'
export const CUSTOM_COLOR_LIMIT = 50
const MAX_STORED_TEXT = 8192
const STORED_COLOR = /^#[0-9a-f]{6}(?:[0-9a-f]{2})?$/

/** The stored list, checked: lower-case #rrggbb or #rrggbbaa texts, no repeats, at most 50. */
export function parseCustomColors(text: string | null): readonly string[] {
  return text === null ? [] : (parseColorDocument(text) ?? [])
}

/** The list of a stored text, or null when the text is no list document at all (damaged or foreign). */
function parseColorDocument(text: string): readonly string[] | null {
  if (text.length > MAX_STORED_TEXT) return null
  let value: unknown
  try {
    value = JSON.parse(text)
  } catch {
    return null
  }
  if (typeof value !== 'object' || value === null) return null
  const record = value as { version?: unknown; colors?: unknown }
  if (record.version !== 1 || !Array.isArray(record.colors)) return null
  const out: string[] = []
  for (const c of record.colors) {
    if (typeof c !== 'string') continue
    const lower = c.toLowerCase()
    if (!STORED_COLOR.test(lower) || out.includes(lower)) continue
    out.push(lower)
    if (out.length === CUSTOM_COLOR_LIMIT) break
  }
  return out
}

export interface CustomColorStore {
  get(): readonly string[]
  subscribe(listener: () => void): () => void
  /** Stores the colour's key; false when it is already there or the list is full. */
  add(color: ColorValue): boolean
  /** Removes a stored text. */
  remove(text: string): void
}

export function createCustomColorStore(storage: PageStorage | null): CustomColorStore {
  // While the storage refuses writes, this window's list is the only copy and must not be
  // replaced by the older stored one.
  let unsaved = false
  // A storage that cannot be read, or a damaged document, says nothing of the list: this window's
  // copy stays (and the next change writes it whole). A removed key is an empty list.
  const readable = (text: string | null): readonly string[] | null => (text === null ? [] : parseColorDocument(text))
  const stored = (): readonly string[] | null => {
    const read = readStored(storage, CUSTOM_COLORS_KEY)
    return read.ok ? readable(read.text) : null
  }
  const store = createStore<readonly string[]>(() => stored() ?? [])
  const same = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((c, i) => c === b[i])
  const latest = (): readonly string[] => {
    const now = unsaved ? null : stored()
    if (now && !same(now, store.get())) store.set(now)
    return store.get()
  }
  const write = (next: readonly string[]) => writeText(storage, CUSTOM_COLORS_KEY, JSON.stringify({ version: 1, colors: next }))
  // This window's own recent additions and removals, put back when another window stores its
  // list before it heard of them.
  const mine = recentChanges(CUSTOM_COLORS_KEY, textListRules(CUSTOM_COLOR_LIMIT))
  const commit = (next: readonly string[]) => {
    mine.note(store.get(), next)
    unsaved = !write(next)
    store.set(next)
  }
  followStoredList(storage, CUSTOM_COLORS_KEY, mine, {
    read: readable,
    write,
    take(next, saved) {
      unsaved = !saved
      if (!same(next, store.get())) store.set(next)
    },
  })
  return {
    get: store.get,
    subscribe: store.subscribe,
    add(color) {
      const key = colorKey(color)
      const list = latest()
      if (!STORED_COLOR.test(key) || list.includes(key) || list.length >= CUSTOM_COLOR_LIMIT) return false
      commit([...list, key])
      return true
    },
    remove(text) {
      const list = latest()
      const lower = text.toLowerCase()
      if (!list.includes(lower)) return
      commit(list.filter((c) => c !== lower))
    },
  }
}

let windowStore: CustomColorStore | null = null

/** This window's custom colours (created on first use). */
export function customColorStore(): CustomColorStore {
  return (windowStore ??= createCustomColorStore(pageStorage()))
}

export function useCustomColors(store: CustomColorStore = customColorStore()): readonly string[] {
  return useSyncExternalStore(store.subscribe, store.get, store.get)
}

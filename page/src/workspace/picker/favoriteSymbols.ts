// The favourite symbols, shared by every workspace of every window through the page storage.
// Each star reads the stored list again before writing and the store follows other windows'
// writes, so a window never puts back a list that another window has changed since.
import { useSyncExternalStore } from 'react'
import { createStore } from '../../frame/store'
import { followStoredList, recentChanges, textListRules, toggledText } from '../../frame/recentChanges'
import { pageStorage, readStored, readText, writeText, type PageStorage } from '../../frame/storage'

export const FAVORITE_SYMBOLS_KEY = 'kestrelvane.trading.favoriteSymbols'
export const MAX_FAVORITE_SYMBOLS = 200
const MAX_NAME = 256

/** Not blank, at most 256 characters, no control characters. */
export function isFavoriteName(value: unknown): value is string {
  // eslint-disable-next-line no-control-regex
  return typeof value === 'string' && value.trim() !== '' && value.length <= MAX_NAME && !/[\u0000-\u001f\u007f-\u009f]/.test(value)
}

/** The stored list, checked name by name: valid, unique, at most 200; anything unreadable is empty. */
export function readFavoriteSymbols(text: string | null): readonly string[] {
  return favoriteDocument(text) ?? []
}

/** The stored list; null when the text is no list document at all (damaged or foreign). */
function favoriteDocument(text: string | null): readonly string[] | null {
  if (text === null) return []
  let value: unknown
  try {
    value = JSON.parse(text)
  } catch {
    return null
  }
  if (typeof value !== 'object' || value === null || !Array.isArray((value as { symbols?: unknown }).symbols)) return null
  const out: string[] = []
  for (const n of (value as { symbols: unknown[] }).symbols) {
    if (out.length >= MAX_FAVORITE_SYMBOLS) break
    if (isFavoriteName(n) && !out.includes(n)) out.push(n)
  }
  return out
}

/** The list with the name removed, or appended when new (unchanged for a bad name or at 200). */
export function toggledFavorites(list: readonly string[], name: string): readonly string[] {
  return isFavoriteName(name) ? toggledText(list, name, MAX_FAVORITE_SYMBOLS) : list
}

export interface FavoriteSymbolStore {
  get(): readonly string[]
  subscribe(listener: () => void): () => void
  /** Removes a favourite or appends a new one to the list as stored now; write errors are ignored. */
  toggle(name: string): void
}

export function createFavoriteSymbolStore(storage: PageStorage | null, follow = true): FavoriteSymbolStore {
  const read = () => readFavoriteSymbols(readText(storage, FAVORITE_SYMBOLS_KEY))
  const store = createStore<readonly string[]>(read)
  const same = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((n, i) => n === b[i])
  const take = (next: readonly string[]) => {
    if (!same(next, store.get())) store.set(next)
  }
  // While the storage refuses writes, this window's list is the only copy and must not be
  // replaced by the older stored one.
  let unsaved = false
  const write = (list: readonly string[]) => writeText(storage, FAVORITE_SYMBOLS_KEY, JSON.stringify({ version: 1, symbols: list }))
  // This window's own recent stars and unstars, put back into a list another window stored
  // before it heard of them.
  const mine = recentChanges(FAVORITE_SYMBOLS_KEY, textListRules(MAX_FAVORITE_SYMBOLS))
  if (follow) {
    // A damaged list says nothing and this window's stays; a list read from storage is the
    // saved one unless writing it back was refused.
    followStoredList(storage, FAVORITE_SYMBOLS_KEY, mine, {
      read: favoriteDocument,
      write,
      take(next, saved) {
        unsaved = !saved
        take(next)
      },
    })
  }
  return {
    get: store.get,
    subscribe: store.subscribe,
    toggle(name) {
      // A storage that cannot be read, or a damaged list, leaves the list in memory as the only
      // one there is.
      const stored = unsaved ? null : readStored(storage, FAVORITE_SYMBOLS_KEY)
      const current = (stored?.ok ? favoriteDocument(stored.text) : null) ?? store.get()
      const next = toggledFavorites(current, name)
      if (next !== current) {
        mine.note(current, next)
        unsaved = !write(next)
      }
      take(next)
    },
  }
}

let windowStore: FavoriteSymbolStore | null = null

/** The window's favourite symbols, read on first use. */
export function favoriteSymbolStore(): FavoriteSymbolStore {
  windowStore ??= createFavoriteSymbolStore(pageStorage())
  return windowStore
}

export function useFavoriteSymbols(): [readonly string[], FavoriteSymbolStore] {
  const store = favoriteSymbolStore()
  return [useSyncExternalStore(store.subscribe, store.get, store.get), store]
}

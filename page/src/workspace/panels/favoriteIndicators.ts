// The favourite indicators of the menu's star buttons. The store follows other windows' writes and
// reads the stored list again before it writes, so a window that has not seen another window's
// stars never writes them away.
import { useSyncExternalStore } from 'react'
import { createStore } from '../../frame/store'
import { followStoredList, recentChanges, textListRules, toggledText } from '../../frame/recentChanges'
import { pageStorage, readStored, readText, writeText, type PageStorage } from '../../frame/storage'

export const FAVORITE_INDICATORS_KEY = 'kestrelvane.trading.favoriteIndicators'
export const MAX_FAVORITE_INDICATORS = 200

/** The stored list: known ids only, no repeats, at most 200; anything unreadable is empty. */
export function readFavoriteIndicators(text: string | null, known: ReadonlySet<string>): readonly string[] {
  if (text === null) return []
  let value: unknown
  try {
    value = JSON.parse(text)
  } catch {
    return []
  }
  if (typeof value !== 'object' || value === null) return []
  const doc = value as { version?: unknown; indicators?: unknown }
  if (doc.version !== 1 || !Array.isArray(doc.indicators)) return []
  const out: string[] = []
  for (const id of doc.indicators) {
    if (out.length >= MAX_FAVORITE_INDICATORS) break
    if (typeof id === 'string' && known.has(id) && !out.includes(id)) out.push(id)
  }
  return out
}

/** The list with `id` removed, or appended when absent (unchanged for an unknown id or at 200). */
export function toggledFavoriteIndicators(list: readonly string[], id: string, known: ReadonlySet<string>): readonly string[] {
  return known.has(id) ? toggledText(list, id, MAX_FAVORITE_INDICATORS) : list
}

export interface FavoriteIndicatorStore {
  get(): readonly string[]
  subscribe(listener: () => void): () => void
  toggle(id: string): void
}

export function createFavoriteIndicatorStore(storage: PageStorage | null, known: ReadonlySet<string>, follow = true): FavoriteIndicatorStore {
  const read = (text: string | null) => readFavoriteIndicators(text, known)
  const store = createStore<readonly string[]>(() => read(readText(storage, FAVORITE_INDICATORS_KEY)))
  const same = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((n, i) => n === b[i])
  const take = (next: readonly string[]) => {
    if (!same(next, store.get())) store.set(next)
  }
  const write = (list: readonly string[]) => writeText(storage, FAVORITE_INDICATORS_KEY, JSON.stringify({ version: 1, indicators: list }))
  const mine = recentChanges(FAVORITE_INDICATORS_KEY, textListRules(MAX_FAVORITE_INDICATORS))
  // This window's own recent stars and unstars go back into a list another window stored before
  // hearing of them.
  if (follow) followStoredList(storage, FAVORITE_INDICATORS_KEY, mine, { read, write, take })
  return {
    get: store.get,
    subscribe: store.subscribe,
    toggle(id) {
      // A storage that cannot be read leaves the list in memory as the only one there is.
      const stored = readStored(storage, FAVORITE_INDICATORS_KEY)
      const current = stored.ok ? read(stored.text) : store.get()
      const next = toggledFavoriteIndicators(current, id, known)
      if (next !== current) {
        mine.note(current, next)
        write(next)
      }
      take(next)
    },
  }
}

let windowStore: FavoriteIndicatorStore | null = null

/** The window's favourite indicators, created on first use with the engine's known ids. */
export function favoriteIndicatorStore(known: () => ReadonlySet<string>): FavoriteIndicatorStore {
  windowStore ??= createFavoriteIndicatorStore(pageStorage(), known())
  return windowStore
}

export function useFavoriteIndicators(known: () => ReadonlySet<string>): [readonly string[], FavoriteIndicatorStore] {
  const store = favoriteIndicatorStore(known)
  return [useSyncExternalStore(store.subscribe, store.get, store.get), store]
}

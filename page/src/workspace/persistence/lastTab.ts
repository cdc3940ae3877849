// The last open sub-tab of each dialog, remembered across sessions.
import { useCallback, useState } from 'react'
import { pageStorage, readText, writeText, type PageStorage } from '../../frame/storage'

export const LAST_TABS_KEY = 'kestrelvane.trading.lastTabs'
export const MAX_LAST_TABS = 300
const MAX_TEXT = 120
const MAX_STORED = 64_000

const fits = (v: unknown): v is string => typeof v === 'string' && v.length >= 1 && v.length <= MAX_TEXT

export interface LastTabStore {
  get(scope: string): string | null
  /** Remembers the tab; a change moves the scope to the end, and the oldest beyond 300 go. */
  set(scope: string, tab: string): void
}

/** The store over the storage, read once; storage errors are ignored. */
export function createLastTabStore(storage: PageStorage | null): LastTabStore {
  const tabs = new Map<string, string>()
  const text = readText(storage, LAST_TABS_KEY)
  if (text !== null && text.length <= MAX_STORED) {
    try {
      const doc = JSON.parse(text) as unknown
      const raw = typeof doc === 'object' && doc !== null ? (doc as { tabs?: unknown }).tabs : null
      if (typeof raw === 'object' && raw !== null && !Array.isArray(raw)) {
        for (const [scope, tab] of Object.entries(raw).slice(0, MAX_LAST_TABS)) if (fits(scope) && fits(tab)) tabs.set(scope, tab)
      }
    } catch {
      // an unreadable store starts empty
    }
  }
  return {
    get: (scope) => tabs.get(scope) ?? null,
    set(scope, tab) {
      if (!fits(scope) || !fits(tab) || tabs.get(scope) === tab) return
      tabs.delete(scope)
      tabs.set(scope, tab)
      for (const oldest of tabs.keys()) {
        if (tabs.size <= MAX_LAST_TABS) break
        tabs.delete(oldest)
      }
      writeText(storage, LAST_TABS_KEY, JSON.stringify({ version: 1, tabs: Object.fromEntries(tabs) }))
    },
  }
}

let pageStore: LastTabStore | null = null

export function lastTabStore(): LastTabStore {
  pageStore ??= createLastTabStore(pageStorage())
  return pageStore
}

/**
 * A dialog's current sub-tab: `initial` when given, else the remembered one when still allowed,
 * else `fallback`. Setting it shows and remembers it.
 */
export function useLastTab<T extends string>(scope: string, allowed: readonly T[], fallback: T, initial?: T): [T, (tab: T) => void] {
  const [tab, setTabState] = useState<T>(() => {
    if (initial !== undefined) return initial
    const remembered = lastTabStore().get(scope)
    return remembered !== null && (allowed as readonly string[]).includes(remembered) ? (remembered as T) : fallback
  })
  const setTab = useCallback(
    (next: T) => {
      setTabState(next)
      lastTabStore().set(scope, next)
    },
    [scope],
  )
  return [tab, setTab]
}

// The rail's storage: the scripts' keys under "qzReplica." live in the page's storage under
// "qzShell4.", with a memory map of the rail host taking over when the page's storage fails, and
// the favourites seeded from the workspace's favourite-tools record when the rail has none.

import { readJson, type PageStorage } from '../../frame/storage'
import type { ScriptStorage } from './types'
import { GROUPS, toolById } from '../tools/catalogue'

export const SCRIPT_PREFIX = 'qzReplica.'
export const PAGE_PREFIX = 'qzShell4.'
export const FAVORITE_TOOLS_KEY = 'kestrelvane.trading.favoriteTools'
export const FAVORITES_KEY = SCRIPT_PREFIX + 'favorites'
export const FAV_VISIBLE_KEY = SCRIPT_PREFIX + 'favBarVisible'
export const LAST_TOOLS_KEY = SCRIPT_PREFIX + 'lastTools'
export const FAV_POS_KEY = SCRIPT_PREFIX + 'favBarPos'
const FAVORITES_MAX = 24

export const DEFAULT_FAVORITE_TOOLS: readonly string[] = Object.freeze([
  'LineToolTrendLine',
  'LineToolHorzLine',
  'LineToolFibRetracement',
  'LineToolRectangle',
])

/** The page key of a script key: "qzReplica." becomes "qzShell4."; other keys stay. */
export function pageKey(key: string): string {
  return key.startsWith(SCRIPT_PREFIX) ? PAGE_PREFIX + key.slice(SCRIPT_PREFIX.length) : key
}

const EMOJI_TOOLS: ReadonlySet<string> = new Set(
  GROUPS.filter((g) => g.picker).flatMap((g) => g.sections.flatMap((s) => s.tools.map((t) => t.id))),
)

export interface FavoriteSeed {
  readonly tools: readonly string[]
  readonly visible: boolean
}

/**
 * The favourites of the workspace's record {version 1, tools, visible}: known tool ids outside the
 * emoji group, without repeats, at most 24; visible unless false. Anything else gives the four
 * default tools, shown.
 */
export function favoriteSeed(record: unknown): FavoriteSeed {
  const r = record as { version?: unknown; tools?: unknown; visible?: unknown } | null
  if (typeof r !== 'object' || r === null || Array.isArray(r) || r.version !== 1) {
    return { tools: DEFAULT_FAVORITE_TOOLS, visible: true }
  }
  const tools: string[] = []
  for (const id of Array.isArray(r.tools) ? r.tools : []) {
    if (tools.length >= FAVORITES_MAX) break
    if (typeof id === 'string' && toolById(id) && !EMOJI_TOOLS.has(id) && !tools.includes(id)) tools.push(id)
  }
  return { tools, visible: r.visible !== false }
}

/**
 * The scripts' storage over the page's: reads and writes under the page key; a write that fails
 * goes to the memory map, which later reads prefer; missing favourites come from the seed.
 */
export function createRailStorage(storage: PageStorage | null, memory: Map<string, string>, seed: () => FavoriteSeed): ScriptStorage {
  let seeded: FavoriteSeed | null = null
  const seedOf = () => (seeded ??= seed())
  const read = (key: string): string | null => {
    if (memory.has(key)) return memory.get(key)!
    if (!storage) return null
    try {
      const v = storage.getItem(key)
      return typeof v === 'string' ? v : null
    } catch {
      return null
    }
  }
  return {
    getItem(raw) {
      const key = pageKey(String(raw))
      const v = read(key)
      if (v !== null) return v
      if (key === pageKey(FAVORITES_KEY)) return JSON.stringify(seedOf().tools)
      if (key === pageKey(FAV_VISIBLE_KEY)) return JSON.stringify(seedOf().visible)
      return null
    },
    setItem(raw, value) {
      const key = pageKey(String(raw))
      const text = String(value)
      try {
        if (!storage) throw new Error('no storage')
        storage.setItem(key, text)
        memory.delete(key)
      } catch {
        memory.set(key, text)
      }
    },
    removeItem(raw) {
      const key = pageKey(String(raw))
      memory.delete(key)
      try {
        storage?.removeItem(key)
      } catch {
        // The memory copy is gone; the page's storage keeps what it had.
      }
    },
  }
}

/** The workspace's favourite-tools record as the rail seeds from it. */
export function readFavoriteSeed(storage: PageStorage | null): FavoriteSeed {
  return favoriteSeed(readJson(storage, FAVORITE_TOOLS_KEY))
}

/**
 * Last tools by group, as read: a value that is not a JSON object counts as none (not passed
 * through), and entries whose value is not a known tool id are dropped.
 */
export function readLastTools(text: string | null): Record<string, string> {
  let v: unknown
  try {
    v = text === null ? null : JSON.parse(text)
  } catch {
    v = null
  }
  const out: Record<string, string> = Object.create(null) as Record<string, string>
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return out
  for (const [group, id] of Object.entries(v as Record<string, unknown>)) {
    if (typeof id === 'string' && toolById(id)) out[group] = id
  }
  return out
}

/** The favourites list as read: known tool ids without repeats. */
export function readFavorites(text: string | null): string[] {
  let v: unknown
  try {
    v = text === null ? null : JSON.parse(text)
  } catch {
    v = null
  }
  if (!Array.isArray(v)) return []
  const out: string[] = []
  for (const id of v) if (typeof id === 'string' && toolById(id) && !out.includes(id)) out.push(id)
  return out
}

export function readBoolean(text: string | null, fallback: boolean): boolean {
  try {
    const v: unknown = text === null ? null : JSON.parse(text)
    return typeof v === 'boolean' ? v : fallback
  } catch {
    return fallback
  }
}

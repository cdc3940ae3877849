// Each window's tabs in the shared page storage, and the list of tabs in transit between windows.
import { isRecord } from '../frame/check'
import { MAIN_WINDOW_LABEL, isTabWindow, isWindowLabel } from '../frame/host'
import { followStoredList, recentChanges, type RecentChanges } from '../frame/recentChanges'
import { jsonOf, listStoredKeys, onStorageChange, readStored, readText, removeStored, storedKeys, writeText, type PageStorage } from '../frame/storage'
import {
  MAX_TABS,
  defaultTabState,
  MAX_TAB_NO,
  isInstance,
  isTabId,
  isTabNo,
  isTabSymbol,
  newInstance,
  normalizeTabName,
  tabsReducer,
  type Tab,
  type TabState,
  type TransferTab,
} from './tabModel'

export const TABS_KEY = 'kestrelvane.app.tabs'
export const TAB_HANDOFF_KEY = 'kestrelvane.app.tabHandoff'
/** How long a tab in transit keeps its workspace from being pruned. */
export const HANDOFF_TTL_MS = 60_000

/** The main window's key, or that key followed by "." and the label for a tab window. */
export function tabStorageKey(label: string): string {
  return label === MAIN_WINDOW_LABEL ? TABS_KEY : TABS_KEY + '.' + label
}

function parseName(value: unknown): string | null {
  return typeof value === 'string' ? normalizeTabName(value) : null
}

function parseSymbol(page: Tab['page'], value: unknown): string | null {
  return page === 'trading' && isTabSymbol(value) ? value : null
}

/**
 * A stored tab state, repaired where a field can be repaired; null (use the default state) when
 * the document cannot be trusted as a whole.
 */
export function parseTabState(text: string | null): TabState | null {
  if (text === null) return null
  let doc: unknown
  try {
    doc = JSON.parse(text)
  } catch {
    return null
  }
  if (!isRecord(doc) || doc.schemaVersion !== 1 || !isInstance(doc.instance)) return null
  const instance = doc.instance
  const raw = doc.tabs
  if (!Array.isArray(raw) || raw.length < 1 || raw.length > MAX_TABS) return null
  const tabs: Tab[] = []
  const ids = new Set<string>()
  const nos = new Set<number>()
  for (const item of raw) {
    if (!isRecord(item) || !isTabNo(item.no) || nos.has(item.no)) return null
    const no = item.no
    const page = item.page === 'trading' ? 'trading' : 'dashboard'
    const id = isTabId(item.id) && !ids.has(item.id) ? item.id : instance + '-' + no
    if (ids.has(id)) return null
    nos.add(no)
    ids.add(id)
    tabs.push({ key: no, id, no, name: parseName(item.name), page, symbol: parseSymbol(page, item.symbol) })
  }
  const highest = Math.max(...nos)
  const nextNo =
    typeof doc.nextNo === 'number' && Number.isInteger(doc.nextNo) && doc.nextNo > highest && doc.nextNo <= MAX_TAB_NO
      ? doc.nextNo
      : highest + 1
  const active =
    typeof doc.active === 'number' && Number.isInteger(doc.active) && doc.active >= 0 && doc.active < tabs.length
      ? doc.active
      : 0
  return { tabs, active, nextNo, instance }
}

/** A tab in transfer form, or null unless it has a valid id and number. */
export function parseTransferTab(value: unknown): TransferTab | null {
  if (!isRecord(value) || !isTabId(value.id) || !isTabNo(value.no)) return null
  const page = value.page === 'trading' ? 'trading' : 'dashboard'
  return { id: value.id, no: value.no, name: parseName(value.name), page, symbol: parseSymbol(page, value.symbol) }
}

/** The tab a tab window was opened with (the `tab` query parameter), or null. */
export function urlTab(search: string): TransferTab | null {
  const value = new URLSearchParams(search).get('tab')
  if (value === null) return null
  try {
    return parseTransferTab(JSON.parse(value))
  } catch {
    return null
  }
}

/** The window's tabs at page load: stored ones (plus a tab window's own tab), or a fresh state. */
export function loadTabState(storage: PageStorage | null, label: string, search: string): TabState {
  const stored = parseTabState(readText(storage, tabStorageKey(label)))
  const incoming = isTabWindow(label) ? urlTab(search) : null
  if (stored) {
    return incoming ? tabsReducer(stored, { type: 'adopt', tab: incoming, at: Infinity }) : stored
  }
  if (incoming) {
    return {
      tabs: [{ ...incoming, key: 1 }],
      active: 0,
      nextNo: Math.max(2, incoming.no + 1),
      instance: newInstance(),
    }
  }
  return defaultTabState()
}

export function storedTabText(state: TabState): string {
  return JSON.stringify({
    schemaVersion: 1,
    instance: state.instance,
    active: state.active,
    nextNo: state.nextNo,
    tabs: state.tabs.map((t) => ({
      id: t.id,
      no: t.no,
      name: t.name,
      page: t.page,
      symbol: t.page === 'trading' ? t.symbol : null,
    })),
  })
}

/** Writes the state unless the same text is stored; true when written or equal. */
export function saveTabState(storage: PageStorage | null, state: TabState, key: string): boolean {
  const text = storedTabText(state)
  const current = readStored(storage, key)
  if (current.ok && current.text === text) return true
  return writeText(storage, key, text)
}

/** Removes a tab window's stored tabs; never the main window's. */
export function removeWindowTabs(storage: PageStorage | null, label: string): boolean {
  if (!isTabWindow(label)) return false
  return removeStored(storage, tabStorageKey(label))
}

interface Handoff {
  readonly raw: Record<string, unknown>
  readonly live: Map<string, number>
}

function readHandoff(storage: PageStorage | null, now: number): Handoff {
  return handoffOf(readText(storage, TAB_HANDOFF_KEY), now)
}

/** The list of tabs in transit in a stored text: every entry as stored, and the live ones. */
function handoffOf(text: string | null, now: number): Handoff {
  const doc = jsonOf(text)
  const raw = isRecord(doc) ? doc : {}
  const live = new Map<string, number>()
  for (const [id, at] of Object.entries(raw)) {
    if (isTabId(id) && typeof at === 'number' && Number.isFinite(at) && now - at < HANDOFF_TTL_MS && at - now <= HANDOFF_TTL_MS) {
      live.set(id, at)
    }
  }
  return { raw, live }
}

function writeHandoff(storage: PageStorage | null, live: Map<string, number>): boolean {
  if (live.size === 0) return removeStored(storage, TAB_HANDOFF_KEY)
  return writeText(storage, TAB_HANDOFF_KEY, JSON.stringify(Object.fromEntries(live)))
}

/** Ids of the tabs in transit (entries younger than a minute). */
export function handoffIds(storage: PageStorage | null, now: number = Date.now()): string[] {
  return [...readHandoff(storage, now).live.keys()]
}

type HandoffEntry = readonly [string, number]

// This window's own marks and clears of the list, per storage, put back when another window
// stores the list before it heard of them (a tab in transit must keep its entry).
const handoffChanges = new WeakMap<PageStorage, RecentChanges<HandoffEntry>>()

function ownHandoffChanges(storage: PageStorage): RecentChanges<HandoffEntry> {
  const known = handoffChanges.get(storage)
  if (known) return known
  const mine = recentChanges<HandoffEntry>(TAB_HANDOFF_KEY, {
    idOf: (e) => e[0],
    same: (a, b) => a[1] === b[1],
    put: (list, e) => [...list.filter((x) => x[0] !== e[0]), e],
    drop: (list, id) => list.filter((x) => x[0] !== id),
  })
  followStoredList(storage, TAB_HANDOFF_KEY, mine, {
    read: (text) => [...handoffOf(text, Date.now()).live],
    write: (list) => writeHandoff(storage, new Map(list)),
    // The list lives in storage only.
    take: () => {},
  })
  handoffChanges.set(storage, mine)
  return mine
}

/** Records a tab as in transit; expired entries go with the same write. */
export function markTabHandoff(storage: PageStorage | null, id: string, now: number = Date.now()): boolean {
  if (!isTabId(id)) return false
  const { live } = readHandoff(storage, now)
  live.set(id, now)
  if (storage) ownHandoffChanges(storage).noteEntry(id, [id, now])
  return writeHandoff(storage, live)
}

/** Ends a tab's transit; the list is rewritten only when it named the tab. */
export function clearTabHandoff(storage: PageStorage | null, id: string, now: number = Date.now()): boolean {
  const { raw, live } = readHandoff(storage, now)
  if (!Object.prototype.hasOwnProperty.call(raw, id)) return false
  live.delete(id)
  if (storage) ownHandoffChanges(storage).noteEntry(id, null)
  return writeHandoff(storage, live)
}

/** The stored tab state of every window that has one, by label. */
function storedWindowStates(storage: PageStorage | null): Array<[string, TabState]> {
  const states: Array<[string, TabState]> = []
  for (const key of storedKeys(storage, TABS_KEY)) {
    const label = key === TABS_KEY ? MAIN_WINDOW_LABEL : key.startsWith(TABS_KEY + '.') ? key.slice(TABS_KEY.length + 1) : ''
    if (!isWindowLabel(label) || tabStorageKey(label) !== key) continue
    const state = parseTabState(readText(storage, key))
    if (state) states.push([label, state])
  }
  return states
}

/**
 * Every tab id some window still knows: all stored tab states and the tabs in transit. Null when
 * that cannot be known: the storage cannot be listed, or a window's stored tab list (or the list
 * of tabs in transit) is present but cannot be read or fails its check. An absent list counts as
 * no tabs.
 */
export function collectLiveTabIds(storage: PageStorage | null, now: number = Date.now()): Set<string> | null {
  const keys = listStoredKeys(storage, TABS_KEY)
  if (keys === null) return null
  const ids = new Set<string>()
  for (const key of keys) {
    const label = key === TABS_KEY ? MAIN_WINDOW_LABEL : key.slice(TABS_KEY.length + 1)
    if (!isWindowLabel(label) || tabStorageKey(label) !== key) continue
    const read = readStored(storage, key)
    if (!read.ok) return null
    if (read.text === null) continue
    const state = parseTabState(read.text)
    if (!state) return null
    for (const tab of state.tabs) ids.add(tab.id)
  }
  const transit = readStored(storage, TAB_HANDOFF_KEY)
  if (!transit.ok) return null
  if (transit.text !== null) {
    let doc: unknown
    try {
      doc = JSON.parse(transit.text)
    } catch {
      return null
    }
    if (!isRecord(doc)) return null
  }
  for (const id of handoffIds(storage, now)) ids.add(id)
  return ids
}

/**
 * Resolves once the window labelled `label` has stored its tabs, which its page does as soon as it
 * is up, or after `ms` at the latest; at once without storage.
 */
export function whenWindowTabsStored(storage: PageStorage | null, label: string, ms: number): Promise<void> {
  const key = tabStorageKey(label)
  if (!storage || readText(storage, key) !== null) return Promise.resolve()
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer)
      stop()
      resolve()
    }
    const timer = setTimeout(done, ms)
    const stop = onStorageChange((change) => {
      if (change.key === key && change.newValue !== null) done()
    })
  })
}

/** Whether a window other than `label` already has the tab among its stored tabs. */
export function storedByOtherWindow(storage: PageStorage | null, id: string, label: string): boolean {
  return storedWindowStates(storage).some(([other, state]) => other !== label && state.tabs.some((t) => t.id === id))
}

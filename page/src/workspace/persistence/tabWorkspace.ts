// Reading, writing and pruning the stored workspaces of trading tabs.
import { listStoredKeys, onStorageChange, readStored, readText, removeStored, writeText, type PageStorage } from '../../frame/storage'
import type { WorkspaceLayoutState } from '../model'
import { WORKSPACE_KEY_PREFIX, isWorkspaceTabId, parseWorkspaceText, workspaceKey, workspaceText, type EngineOf, type LoadedWorkspace } from './document'

/** The tab's stored workspace, or null (no storage, bad tab id, nothing stored, unreadable). */
export function loadTabWorkspace(storage: PageStorage | null, tabId: string | null): LoadedWorkspace | null {
  if (!storage || !isWorkspaceTabId(tabId)) return null
  return parseWorkspaceText(readText(storage, workspaceKey(tabId)))
}

/**
 * Stores the tab's workspace with every pane's exported chart; writes only when the text differs
 * from the stored one. True when stored or already equal; false for a bad tab id, without
 * storage, or when the write failed (a full storage).
 */
export function saveTabWorkspace(storage: PageStorage | null, tabId: string | null, state: WorkspaceLayoutState, engineOf: EngineOf): boolean {
  if (!storage || !isWorkspaceTabId(tabId)) return false
  const key = workspaceKey(tabId)
  const text = workspaceText(state, engineOf)
  const current = readStored(storage, key)
  if (current.ok && current.text === text) return true
  if (!writeText(storage, key, text)) return false
  pageWriteLog().note(key)
  return true
}

/** How long a document seen written is spared by pruning. */
export const RECENT_WRITE_MS = 60_000

/** When each workspace document was last seen written, by this window or, through storage events, another. */
export class WriteLog {
  private readonly seen = new Map<string, number>()

  constructor(private readonly clock: () => number = Date.now) {}

  note(key: string, at: number = this.clock()): void {
    this.seen.set(key, at)
  }

  forget(key: string): void {
    this.seen.delete(key)
  }

  recent(key: string, now: number = this.clock()): boolean {
    const at = this.seen.get(key)
    if (at === undefined) return false
    if (now - at < RECENT_WRITE_MS) return true
    this.seen.delete(key)
    return false
  }

  /** Notes other windows' writes of workspace documents; returns the function that stops. */
  follow(): () => void {
    return onStorageChange((change) => {
      if (change.key !== null && change.key.startsWith(WORKSPACE_KEY_PREFIX) && change.newValue !== null) this.note(change.key)
    })
  }
}

let pageLog: WriteLog | null = null

/** The window's write log, following other windows from its first use for the page's life. */
export function pageWriteLog(): WriteLog {
  if (!pageLog) {
    pageLog = new WriteLog()
    pageLog.follow()
  }
  return pageLog
}

/**
 * Forgets that this window wrote a tab's document: a workspace that went away (its tab closed or
 * moved) no longer keeps it from pruning; a moved tab stays live through its hand-off or its new
 * window's list.
 */
export function forgetTabWrite(tabId: string | null): void {
  if (isWorkspaceTabId(tabId)) pageWriteLog().forget(workspaceKey(tabId))
}

export interface PruneOptions {
  /** The calling window's own current tabs: live even when its own list could not be stored. */
  readonly own?: Iterable<string>
  readonly now?: number
  readonly writes?: WriteLog
}

/**
 * Removes the stored workspace of every tab no window knows any more, and returns how many went.
 * Nothing goes when the live ids are unknown (null) or empty, or the storage cannot be listed;
 * the calling window's own tabs and documents seen written in the last minute always stay.
 */
export function pruneWorkspaces(storage: PageStorage | null, liveIds: Iterable<string> | null, options: PruneOptions = {}): number {
  if (!storage || liveIds === null) return 0
  const live = new Set(liveIds)
  if (live.size === 0) return 0
  for (const id of options.own ?? []) live.add(id)
  const keys = listStoredKeys(storage, WORKSPACE_KEY_PREFIX)
  if (keys === null) return 0
  const writes = options.writes ?? pageWriteLog()
  const now = options.now ?? Date.now()
  let removed = 0
  for (const key of keys) {
    if (live.has(key.slice(WORKSPACE_KEY_PREFIX.length)) || writes.recent(key, now)) continue
    if (removeStored(storage, key)) removed += 1
  }
  return removed
}

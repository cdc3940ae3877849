// The shared defaults of the workspace sync switches: what the user last chose in the layout
// menu, kept for every new or reopened workspace.
import { readStored, writeText, type PageStorage } from '../../frame/storage'
import {
  SYNC_DEFAULTS,
  isSyncKey,
  reducePaneMaps,
  reduceOverrides,
  sameOverrides,
  withWorkspaceSync,
  type PaneSyncKey,
  type SyncOverrides,
  type WorkspaceLayoutState,
} from '../model'

export const SHARED_SYNC_KEY = 'kestrelvane.trading.sharedSync'

/** The stored switches that differ from the defaults; null when missing, not an object or unreadable. */
export function readSharedSync(storage: PageStorage | null): SyncOverrides | null {
  const read = readStored(storage, SHARED_SYNC_KEY)
  if (!read.ok || read.text === null) return null
  let value: unknown
  try {
    value = JSON.parse(read.text)
  } catch {
    return null
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null
  return reduceOverrides(value, SYNC_DEFAULTS)
}

/** Stores one switch into the shared defaults; storage errors are ignored. */
export function writeSharedSync(storage: PageStorage | null, key: PaneSyncKey, on: boolean): void {
  if (!isSyncKey(key) || typeof on !== 'boolean') return
  const map = reduceOverrides({ ...readSharedSync(storage), [key]: on }, SYNC_DEFAULTS)
  writeText(storage, SHARED_SYNC_KEY, JSON.stringify(map))
}

/**
 * The state with the shared defaults as its workspace switches (null keeps it); the panes' maps
 * are reduced again so that no override repeats the new workspace value.
 */
export function applySharedSync(state: WorkspaceLayoutState, shared: SyncOverrides | null): WorkspaceLayoutState {
  if (shared === null) return state
  const map = reduceOverrides(shared, SYNC_DEFAULTS)
  if (sameOverrides(map, state.sync)) return state
  return reducePaneMaps(withWorkspaceSync(state, map))
}

// A trading tab's workspace: its layout, panes, split sizes and sync switches. States are never
// changed in place; a change is a new object, and an unchanged state keeps its identity.
import { defaultSizes, isLayoutId, paneCount, sizeFamily, type LayoutId } from './layouts'
import { SYNC_DEFAULTS, isEmptyMap, mergeSync, type SyncOverrides, type SyncValues } from './sync'

export interface WorkspacePane {
  /** "p" and a number from 1 to 9999. */
  readonly id: string
  /** Null lets a live pane show the account's first visible symbol. */
  readonly symbol: string | null
  /** An interval text of the timeframe table, such as "1m", "4h" or "1D". */
  readonly tf: string
  /** The pane's switches that differ from the workspace's; absent when none does. */
  readonly sync?: SyncOverrides
}

export interface WorkspaceLayoutState {
  readonly layout: LayoutId
  /** In slot order; as many as the layout has slots. */
  readonly panes: readonly WorkspacePane[]
  readonly active: string
  readonly maximized: string | null
  readonly sizes: readonly number[]
  readonly nextId: number
  /** The drawing-tool rail is collapsed; absent while it is open. */
  readonly railClosed?: true
  /** The workspace's switches that differ from the defaults; absent when none does. */
  readonly sync?: SyncOverrides
}

export const DEFAULT_TF = '1h'
export const MAX_PANE_NUMBER = 9999
const PANE_ID = /^p[1-9]\d{0,3}$/

export function isPaneId(value: unknown): value is string {
  return typeof value === 'string' && PANE_ID.test(value)
}

/** The number of a pane id ("p12" → 12). */
export function paneNumber(id: string): number {
  return Number(id.slice(1))
}

export function paneIdOf(n: number): string {
  return 'p' + String(n)
}

/**
 * The first number from `start` on that no pane uses, going round to 1 past 9999, so that a
 * new pane id always stays within the id pattern.
 */
export function freePaneNumber(used: ReadonlySet<number>, start: number): number {
  let k = Number.isSafeInteger(start) && start >= 1 && start <= MAX_PANE_NUMBER ? start : 1
  for (let tries = 0; tries < MAX_PANE_NUMBER; tries++) {
    if (!used.has(k)) return k
    k = k >= MAX_PANE_NUMBER ? 1 : k + 1
  }
  return k
}

export function usedPaneNumbers(panes: readonly WorkspacePane[]): Set<number> {
  return new Set(panes.map((p) => paneNumber(p.id)))
}

export function defaultWorkspace(symbol: string | null = null, tf: string = DEFAULT_TF): WorkspaceLayoutState {
  return {
    layout: '1',
    panes: [{ id: 'p1', symbol, tf }],
    active: 'p1',
    maximized: null,
    sizes: defaultSizes(sizeFamily('1')),
    nextId: 2,
  }
}

/** The workspace's switch values: the defaults with its own map over them. */
export function workspaceSync(state: WorkspaceLayoutState): SyncValues {
  return mergeSync(SYNC_DEFAULTS, state.sync)
}

/** A pane's switch values: its own override where it has one, else the workspace's. */
export function paneSync(state: WorkspaceLayoutState, pane: WorkspacePane): SyncValues {
  return mergeSync(workspaceSync(state), pane.sync)
}

export function findPane(state: WorkspaceLayoutState, id: string): WorkspacePane | undefined {
  return state.panes.find((p) => p.id === id)
}

/** The pane with its override map, the field left out when the map is empty. */
export function withPaneSync(pane: WorkspacePane, map: SyncOverrides): WorkspacePane {
  const { sync: _drop, ...rest } = pane
  return isEmptyMap(map) ? rest : { ...rest, sync: map }
}

/** The state with its workspace map, the field left out when the map is empty. */
export function withWorkspaceSync(state: WorkspaceLayoutState, map: SyncOverrides): WorkspaceLayoutState {
  const { sync: _drop, ...rest } = state
  return isEmptyMap(map) ? rest : { ...rest, sync: map }
}

export function withRail(state: WorkspaceLayoutState, closed: boolean): WorkspaceLayoutState {
  const { railClosed: _drop, ...rest } = state
  return closed ? { ...rest, railClosed: true } : rest
}

/** Known layout, a pane per slot, unique ids, and active and maximized naming panes. */
export function isWellFormed(value: unknown): value is WorkspaceLayoutState {
  if (typeof value !== 'object' || value === null) return false
  const s = value as Partial<WorkspaceLayoutState>
  if (!isLayoutId(s.layout) || !Array.isArray(s.panes) || s.panes.length !== paneCount(s.layout)) return false
  const ids = new Set<string>()
  for (const p of s.panes as unknown[]) {
    if (typeof p !== 'object' || p === null) return false
    const id = (p as { id?: unknown }).id
    if (typeof id !== 'string' || ids.has(id)) return false
    ids.add(id)
  }
  return typeof s.active === 'string' && ids.has(s.active) && (s.maximized === null || (typeof s.maximized === 'string' && ids.has(s.maximized)))
}

// Derived tests ----------------------------------------------------------------------------

/** The pane exists and is on screen: nothing is maximized, or it is the maximized pane. */
export function paneShown(state: WorkspaceLayoutState, id: string): boolean {
  return findPane(state, id) !== undefined && (state.maximized === null || state.maximized === id)
}

/** The slot's pane should read chart data: the workspace is visible and the pane is shown. */
export function slotReading(state: WorkspaceLayoutState, visible: boolean, slot: number): boolean {
  const pane = state.panes[slot]
  return visible && pane !== undefined && paneShown(state, pane.id)
}

/** The pane's chart takes keyboard input: the flag is on and the pane is active and shown. */
export function keysActive(state: WorkspaceLayoutState, on: boolean, id: string): boolean {
  return on && state.active === id && paneShown(state, id)
}

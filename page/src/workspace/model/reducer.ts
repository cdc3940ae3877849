// Every change of a workspace's layout state. An action whose condition fails returns the very
// state it was given, so callers can tell "no change" by identity.
import { parseTimeframe } from '../../chart-engine/index'
import {
  clampFraction,
  isLayoutId,
  paneCount,
  round6,
  sizeFamily,
  sizesForLayout,
  stepLayout,
  usableSizes,
  MIN_FRACTION,
  type LayoutId,
  type SizeFamily,
} from './layouts'
import { SYNC_DEFAULTS, isSyncKey, mergeSync, reduceOverrides, sameOverrides, type PaneSyncKey } from './sync'
import {
  findPane,
  freePaneNumber,
  isWellFormed,
  paneIdOf,
  paneSync,
  usedPaneNumbers,
  withPaneSync,
  withRail,
  withWorkspaceSync,
  workspaceSync,
  type WorkspaceLayoutState,
  type WorkspacePane,
} from './state'

export type WorkspaceAction =
  | { readonly type: 'set-layout'; readonly layout: string }
  | { readonly type: 'remove-pane'; readonly id: string }
  | { readonly type: 'activate'; readonly id: string }
  | { readonly type: 'toggle-maximize'; readonly id: string }
  | { readonly type: 'resize'; readonly index: number; readonly value: number }
  | { readonly type: 'set-symbol'; readonly id: string; readonly symbol: string }
  | { readonly type: 'set-tf'; readonly id: string; readonly tf: string }
  | { readonly type: 'set-global-sync'; readonly key: PaneSyncKey; readonly on: boolean }
  | { readonly type: 'set-pane-sync'; readonly id: string; readonly key: PaneSyncKey; readonly on: boolean }
  | { readonly type: 'set-rail'; readonly open: boolean }
  | { readonly type: 'load'; readonly state: WorkspaceLayoutState }

export function workspaceReducer(state: WorkspaceLayoutState, action: WorkspaceAction): WorkspaceLayoutState {
  switch (action.type) {
    case 'set-layout': {
      const layout = action.layout
      if (!isLayoutId(layout)) return state
      if (layout === state.layout && state.maximized === null) return state
      return relayout(state, layout)
    }
    case 'remove-pane':
      return removePane(state, action.id)
    case 'activate': {
      const id = action.id
      if (!findPane(state, id) || state.active === id) return state
      if (state.maximized !== null && state.maximized !== id) return state
      return { ...state, active: id }
    }
    case 'toggle-maximize': {
      const id = action.id
      if (!findPane(state, id) || state.panes.length < 2) return state
      if (state.maximized === id) return { ...state, maximized: null }
      return { ...state, maximized: id, active: id }
    }
    case 'resize': {
      const { index, value } = action
      if ((index !== 0 && index !== 1 && index !== 2) || typeof value !== 'number' || !Number.isFinite(value)) return state
      const sizes = resizeSizes(sizeFamily(state.layout), usableSizes(state.layout, state.sizes), index, value)
      if (!sizes || (sizes.length === state.sizes.length && sizes.every((v, k) => v === state.sizes[k]))) return state
      return { ...state, sizes }
    }
    case 'set-symbol': {
      if (typeof action.symbol !== 'string') return state
      const symbol = action.symbol.trim()
      if (symbol === '') return state
      return applyToGroup(state, action.id, 'symbol', (p) => p.symbol !== symbol, (p) => ({ ...p, symbol }))
    }
    case 'set-tf': {
      const tf = action.tf
      if (!parseTimeframe(tf)) return state
      return applyToGroup(state, action.id, 'timeframe', (p) => p.tf !== tf, (p) => ({ ...p, tf }))
    }
    case 'set-global-sync':
      return setGlobalSync(state, action.key, action.on)
    case 'set-pane-sync':
      return setPaneSync(state, action.id, action.key, action.on)
    case 'set-rail': {
      if (typeof action.open !== 'boolean') return state
      const closed = state.railClosed === true
      if (closed === !action.open) return state
      return withRail(state, !action.open)
    }
    case 'load':
      return isWellFormed(action.state) && isLayoutId(action.state.layout) ? action.state : state
    default:
      return state
  }
}

/** The panes of a re-layout to `layout`: grown from the active pane or cut from the end. */
function relayout(state: WorkspaceLayoutState, layout: LayoutId): WorkspaceLayoutState {
  const n = paneCount(layout)
  const panes = [...state.panes]
  const template = findPane(state, state.active) ?? panes[0]!
  let nextId = state.nextId
  const used = usedPaneNumbers(panes)
  while (panes.length < n) {
    const k = freePaneNumber(used, nextId)
    used.add(k)
    panes.push({ id: paneIdOf(k), symbol: template.symbol, tf: template.tf })
    nextId = k + 1
  }
  while (panes.length > n) {
    const last = panes.length - 1
    panes.splice(panes[last]!.id === state.active ? last - 1 : last, 1)
  }
  return {
    ...state,
    layout,
    panes,
    maximized: null,
    sizes: sizesForLayout(state.layout, layout, usableSizes(state.layout, state.sizes)),
    nextId,
  }
}

function removePane(state: WorkspaceLayoutState, id: string): WorkspaceLayoutState {
  const index = state.panes.findIndex((p) => p.id === id)
  if (index < 0 || state.panes.length <= 1) return state
  const panes = state.panes.filter((_, k) => k !== index)
  const active = state.active === id ? panes[Math.min(index, panes.length - 1)]!.id : state.active
  const maximized = state.maximized === id || panes.length < 2 ? null : state.maximized
  const layout = stepLayout(state.layout, panes.length)
  return {
    ...state,
    layout,
    panes,
    active,
    maximized,
    sizes: sizesForLayout(state.layout, layout, usableSizes(state.layout, state.sizes)),
  }
}

/** Moves strip divider `i` to the absolute position `value`, keeping its neighbour's far edge. */
function moveStripDivider(f: readonly number[], i: number, value: number): number[] {
  const out = [...f]
  let before = 0
  for (let k = 0; k < i; k++) before += f[k]!
  const last = i === f.length - 1
  const room = last ? 1 - before : f[i]! + f[i + 1]!
  out[i] = round6(Math.min(room - MIN_FRACTION, Math.max(MIN_FRACTION, value - before)))
  if (!last) out[i + 1] = round6(room - out[i]!)
  return out
}

/** The sizes after dragging divider `index` to `value`, or null when that divider does not exist. */
export function resizeSizes(family: SizeFamily, sizes: readonly number[], index: number, value: number): number[] | null {
  if (family === 'two') {
    if (index > 1) return null
    const out = [...sizes]
    out[index] = round6(clampFraction(value))
    return out
  }
  if (family === 'big3') {
    if (index === 0) return [round6(clampFraction(value)), sizes[1]!, sizes[2]!]
    return [sizes[0]!, ...moveStripDivider(sizes.slice(1), index - 1, value)]
  }
  return index < sizes.length ? moveStripDivider(sizes, index, value) : null
}

/**
 * Gives the change to the pane and, when its switch for `key` is on, to every pane whose switch
 * is on too; only panes that need it change.
 */
function applyToGroup(
  state: WorkspaceLayoutState,
  id: string,
  key: PaneSyncKey,
  needs: (pane: WorkspacePane) => boolean,
  change: (pane: WorkspacePane) => WorkspacePane,
): WorkspaceLayoutState {
  const start = findPane(state, id)
  if (!start) return state
  const grouped = paneSync(state, start)[key]
  let changed = false
  const panes = state.panes.map((p) => {
    const target = p.id === id || (grouped && paneSync(state, p)[key])
    if (!target || !needs(p)) return p
    changed = true
    return change(p)
  })
  return changed ? { ...state, panes } : state
}

/** Every pane in the symbol group shows the reference pane's symbol (see the anchor rule). */
export function alignSymbols(state: WorkspaceLayoutState, anchor: string): WorkspaceLayoutState {
  const group = state.panes.filter((p) => paneSync(state, p).symbol)
  if (group.length < 2) return state
  const reference =
    group.find((p) => p.id === state.active) ?? group.find((p) => p.id !== anchor) ?? group[0]!
  const symbol = reference.symbol
  if (symbol === null) return state
  let changed = false
  const inGroup = new Set(group.map((p) => p.id))
  const panes = state.panes.map((p) => {
    if (!inGroup.has(p.id) || p.symbol === symbol) return p
    changed = true
    return { ...p, symbol }
  })
  return changed ? { ...state, panes } : state
}

/** Every pane map reduced again against the workspace's current values. */
export function reducePaneMaps(state: WorkspaceLayoutState, drop?: PaneSyncKey): WorkspaceLayoutState {
  const values = workspaceSync(state)
  let changed = false
  const panes = state.panes.map((p) => {
    if (!p.sync) return p
    const source = { ...p.sync }
    if (drop) delete source[drop]
    const reduced = reduceOverrides(source, values)
    if (sameOverrides(reduced, p.sync)) return p
    changed = true
    return withPaneSync(p, reduced)
  })
  return changed ? { ...state, panes } : state
}

function setGlobalSync(state: WorkspaceLayoutState, key: unknown, on: unknown): WorkspaceLayoutState {
  if (!isSyncKey(key) || typeof on !== 'boolean') return state
  const overridden = state.panes.some((p) => p.sync !== undefined && Object.prototype.hasOwnProperty.call(p.sync, key))
  if (workspaceSync(state)[key] === on && !overridden) return state
  const map = reduceOverrides({ ...state.sync, [key]: on }, SYNC_DEFAULTS)
  const next = reducePaneMaps(withWorkspaceSync(state, map), key)
  return key === 'symbol' && on ? alignSymbols(next, next.active) : next
}

function setPaneSync(state: WorkspaceLayoutState, id: string, key: unknown, on: unknown): WorkspaceLayoutState {
  const pane = findPane(state, id)
  if (!pane || !isSyncKey(key) || typeof on !== 'boolean') return state
  if (paneSync(state, pane)[key] === on) return state
  const map = reduceOverrides({ ...pane.sync, [key]: on }, mergeSync(SYNC_DEFAULTS, state.sync))
  const next = { ...state, panes: state.panes.map((p) => (p.id === id ? withPaneSync(p, map) : p)) }
  return key === 'symbol' && on ? alignSymbols(next, id) : next
}

// The panes of one workspace following each other's crosshair and time window, directly and
// without messages. The window is in absolute time, so panes of other symbols and timeframes
// follow too; only panes whose chart belongs to the workspace session take part.
import type { TimeWindow, ViewChangeCause } from '../../chart-engine/index'
import type { SyncEngine } from './engine'
import { contextInSession } from './session'

export interface PaneSyncMember {
  readonly id: string
  /** The workspace is visible and the pane is shown. */
  readonly visible: boolean
  readonly crosshair: boolean
  readonly move: boolean
}

interface EventBase {
  readonly pane: string
  /** The source engine's context key when it reported. */
  readonly contextKey: string | null
  /** The group's session when the source reported. */
  readonly session: string
}

export type PaneSyncEvent =
  | (EventBase & { readonly kind: 'cross'; readonly time: number | null })
  | (EventBase & { readonly kind: 'view'; readonly window: TimeWindow; readonly cause: ViewChangeCause })

export interface PaneSyncGroup {
  register(pane: string, engine: SyncEngine): () => void
  setMembers(members: readonly PaneSyncMember[]): void
  setSession(session: string): void
  session(): string
  dispatch(event: PaneSyncEvent): void
  crosshairOwner(): string | null
  lastWindow(): TimeWindow | null
}

interface Registered {
  readonly engine: SyncEngine
  readonly stop: () => void
}

export function createPaneSyncGroup(): PaneSyncGroup {
  const panes = new Map<string, Registered>()
  let members = new Map<string, PaneSyncMember>()
  let current = ''
  let owner: string | null = null
  let last: TimeWindow | null = null
  let handling = false
  /** Panes showing an external crosshair that this group set. */
  const showing = new Set<string>()

  const takesPart = (id: string) => panes.has(id) && members.get(id)?.visible === true
  const crossSynced = (id: string) => takesPart(id) && members.get(id)?.crosshair === true
  const moveSynced = (id: string) => takesPart(id) && members.get(id)?.move === true
  const belongs = (id: string) => contextInSession(panes.get(id)?.engine.contextKey() ?? null, current)

  function setCross(id: string, time: number | null): void {
    if (time === null && !showing.has(id)) return
    panes.get(id)?.engine.setExternalCrosshair(time)
    if (time === null) showing.delete(id)
    else showing.add(id)
  }

  function clearCrosshairs(): void {
    owner = null
    for (const id of [...showing]) setCross(id, null)
  }

  function visibleMoveIds(): string {
    return [...members.values()]
      .filter((m) => m.visible && m.move)
      .map((m) => m.id)
      .sort()
      .join(' ')
  }

  function handle(event: PaneSyncEvent): void {
    const source = event.pane
    if (event.kind === 'cross') {
      if (event.time === null) {
        if (owner === source) clearCrosshairs()
        return
      }
      if (!crossSynced(source)) return
      owner = source
      setCross(source, null)
      for (const id of panes.keys()) {
        if (id === source) continue
        setCross(id, crossSynced(id) && belongs(id) ? event.time : null)
      }
      return
    }
    if (!moveSynced(source)) return
    const engine = panes.get(source)!.engine
    if (event.cause === 'view') {
      last = event.window
      for (const [id, p] of panes) {
        if (id !== source && moveSynced(id) && belongs(id)) p.engine.setTimeWindow(event.window)
      }
      return
    }
    // A resized pane takes the group's window instead of imposing its own.
    for (const [id, p] of panes) {
      if (id === source || !moveSynced(id) || !belongs(id)) continue
      const w = p.engine.timeWindow()
      if (w) {
        engine.setTimeWindow(w)
        return
      }
    }
    if (last) engine.setTimeWindow(last)
  }

  function dispatch(event: PaneSyncEvent): void {
    if (handling) return
    const p = panes.get(event.pane)
    if (!p || event.session !== current) return
    const key = p.engine.contextKey()
    if (event.contextKey === null || event.contextKey !== key || !contextInSession(key, current)) {
      // The owner that lost its chart still takes its crosshair away.
      if (event.kind === 'cross' && event.time === null && owner === event.pane && key === null) clearCrosshairs()
      return
    }
    handling = true
    try {
      handle(event)
    } finally {
      handling = false
    }
  }

  function unregister(pane: string, entry: Registered): void {
    if (panes.get(pane) !== entry) return
    entry.stop()
    setCross(pane, null)
    panes.delete(pane)
    showing.delete(pane)
    if (owner === pane) clearCrosshairs()
  }

  return {
    register(pane, engine) {
      const old = panes.get(pane)
      if (old) unregister(pane, old)
      const stops = [
        engine.onViewChange((window, cause) =>
          dispatch({ kind: 'view', pane, contextKey: engine.contextKey(), session: current, window, cause }),
        ),
        engine.onCrosshairTime((time) => dispatch({ kind: 'cross', pane, contextKey: engine.contextKey(), session: current, time })),
      ]
      const entry: Registered = { engine, stop: () => stops.forEach((s) => s()) }
      panes.set(pane, entry)
      return () => unregister(pane, entry)
    },
    setMembers(list) {
      const before = visibleMoveIds()
      members = new Map(list.map((m) => [m.id, { ...m }]))
      for (const id of [...showing]) if (!crossSynced(id)) setCross(id, null)
      if (owner !== null && !crossSynced(owner)) clearCrosshairs()
      if (visibleMoveIds() !== before) last = null
    },
    setSession(session) {
      if (session === current) return
      current = session
      last = null
      clearCrosshairs()
    },
    session: () => current,
    dispatch,
    crosshairOwner: () => owner,
    lastWindow: () => last,
  }
}

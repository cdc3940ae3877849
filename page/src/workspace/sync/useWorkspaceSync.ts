// A workspace's share of pane and window sync: its pane sync group and tab-sync hub, made once,
// their session and scope following the workspace's, every pane's engine registered, members set
// on every change, and the in-window relays running while two or more shown panes share tools.
import { useEffect, useLayoutEffect, useRef, useState } from 'react'
import type { ChartTarget } from '../../account/index'
import { invoke, isLiveShell } from '../../frame/host'
import { listenEvent } from '../../frame/shell'
import { paneShown, paneSync, type WorkspaceAction, type WorkspaceLayoutState } from '../model'
import { tabSyncBus } from './bus'
import type { StoreEngine, SyncEngine } from './engine'
import { createTabSyncHub, type HubMember, type TabSyncHub } from './hub'
import { createPaneSyncGroup, type PaneSyncMember } from './paneGroup'
import { createPaneDrawingRelay, createPaneGhostRelay } from './relays'
import { drawingScope, workspaceSessionKey } from './session'
import { createWorkspaceDrawingSync, type StoreHost, type WorkspaceDrawingSync } from './storeClient'
import { workspaceStoreSyncEnabled } from './storeSwitch'

export interface WorkspaceSyncOptions {
  /** The tab record's id, or null for a workspace that has none. */
  readonly tabId: string | null
  /** The workspace's per-instance suffix. */
  readonly suffix: string
  readonly live: boolean
  readonly account: ChartTarget
  readonly visible: boolean
  readonly state: WorkspaceLayoutState
  /** The pane's engine (made on first use, the same one while the pane lives). */
  readonly engineOf: (pane: string) => SyncEngine & StoreEngine
  /** Each pane's shown symbol, for the drawing store's clients. */
  readonly symbolOf: (pane: string) => string | null
  readonly dispatch: (action: WorkspaceAction) => void
}

/** What the page publishes after a user choice on the active pane. */
export type WorkspaceSyncPublish = Pick<TabSyncHub, 'publishSymbol' | 'publishTimeframe' | 'publishSync'>

const STORE_HOST: StoreHost = {
  get isDesktop() {
    return isLiveShell()
  },
  invoke,
  listen: listenEvent,
}

export function useWorkspaceSync(o: WorkspaceSyncOptions): WorkspaceSyncPublish {
  const { state, visible } = o
  const dispatch = useRef(o.dispatch)
  dispatch.current = o.dispatch
  const engineOf = useRef(o.engineOf)
  engineOf.current = o.engineOf
  // Receivers take tab ids of letters, digits and hyphens only.
  const tab = o.tabId ?? 'local-' + o.suffix.replace(/[^A-Za-z0-9-]/g, '').slice(0, 64)
  const [group] = useState(createPaneSyncGroup)
  const [hub] = useState(() =>
    createTabSyncHub(
      tabSyncBus(),
      tab,
      {
        symbol: (id, symbol) => dispatch.current({ type: 'set-symbol', id, symbol }),
        timeframe: (id, tf) => dispatch.current({ type: 'set-tf', id, tf }),
        sync: (key, on) => dispatch.current({ type: 'set-global-sync', key, on }),
      },
      Date.now,
      workspaceStoreSyncEnabled,
    ),
  )

  const session = workspaceSessionKey(o.live, o.account)
  const scope = drawingScope(session)
  useLayoutEffect(() => {
    group.setSession(session)
    hub.setScope(scope)
  }, [group, hub, session, scope])
  useEffect(() => hub.attach(), [hub])

  // Every pane's engine, registered while the pane exists.
  const registered = useRef(new Map<string, { engine: SyncEngine; stop: () => void }>())
  const ids = state.panes.map((p) => p.id)
  const idsKey = ids.join(' ')
  useLayoutEffect(() => {
    const now = new Set(idsKey.split(' '))
    for (const [id, r] of [...registered.current]) {
      if (now.has(id) && engineOf.current(id) === r.engine) continue
      r.stop()
      registered.current.delete(id)
    }
    for (const id of now) {
      if (registered.current.has(id)) continue
      const engine = engineOf.current(id)
      const stops = [group.register(id, engine), hub.register(id, engine)]
      registered.current.set(id, { engine, stop: () => stops.forEach((s) => s()) })
    }
  }, [group, hub, idsKey])
  useEffect(() => {
    const all = registered.current
    return () => {
      for (const r of all.values()) r.stop()
      all.clear()
    }
  }, [])

  // Members: shown panes of a visible workspace, with their effective switches.
  const members: HubMember[] = state.panes.map((p) => ({ id: p.id, visible: visible && paneShown(state, p.id), sync: paneSync(state, p) }))
  const membersKey = JSON.stringify(members)
  useLayoutEffect(() => {
    const list = JSON.parse(membersKey) as HubMember[]
    group.setMembers(list.map((m): PaneSyncMember => ({ id: m.id, visible: m.visible, crosshair: m.sync.crosshair, move: m.sync.move })))
    hub.setMembers(list)
  }, [group, hub, membersKey])

  // The panes that share drawings in this window: shown, with tools on.
  const toolPanes = state.panes.filter((p) => paneShown(state, p.id) && paneSync(state, p).tools).map((p) => p.id)
  const toolKey = toolPanes.join(' ')
  useEffect(() => {
    if (workspaceStoreSyncEnabled) return
    const list = toolKey === '' ? [] : toolKey.split(' ')
    if (list.length < 2) return
    const stops = [createPaneDrawingRelay(list, (id) => engineOf.current(id)), createPaneGhostRelay(list, (id) => engineOf.current(id))]
    return () => stops.forEach((s) => s())
  }, [toolKey])

  // Were the store switch on, each such pane with a symbol would share through the host's store.
  const paneNumbers = useRef(new Map<string, number>())
  const storeKey = workspaceStoreSyncEnabled ? toolPanes.map((id) => id + '=' + (o.symbolOf(id) ?? '')).join(' ') : ''
  useEffect(() => {
    if (!workspaceStoreSyncEnabled || storeKey === '') return
    const clients: WorkspaceDrawingSync[] = []
    for (const entry of storeKey.split(' ')) {
      const [id = '', symbol = ''] = entry.split('=')
      if (symbol === '') continue
      if (!paneNumbers.current.has(id)) paneNumbers.current.set(id, paneNumbers.current.size + 1)
      const chart = { tab_id: tab, pane_id: id, session_id: session + '|' + String(paneNumbers.current.get(id)) }
      clients.push(createWorkspaceDrawingSync({ engine: engineOf.current(id), chart, scope, symbol, host: STORE_HOST, enabled: true }))
    }
    return () => clients.forEach((c) => c.cleanup())
  }, [storeKey, tab, session, scope])

  return hub
}


// One hub per workspace: it tells the workspaces of other tabs (in this window and in others)
// what its panes do, and applies what they tell it. Only workspaces of the same drawing scope
// change each other's panes; sync switches travel between all of them. Whatever it applies, it
// applies quietly and re-reads afterwards, so nothing it receives is sent back out.
import type { GhostDrawing, TimeWindow } from '../../chart-engine/index'
import type { PaneSyncKey, SyncValues } from '../model'
import type { TabSyncBus } from './bus'
import { drawingDiff } from './diff'
import type { SyncEngine } from './engine'
import { cleanGhost } from './ghost'
import { MAX_GHOST_POINTS, type TabSyncBody, type TabSyncMessage } from './message'

export interface TabSyncHandlers {
  symbol(pane: string, symbol: string): void
  timeframe(pane: string, tf: string): void
  sync(key: PaneSyncKey, on: boolean): void
}

export interface HubMember {
  readonly id: string
  /** The workspace is visible and the pane is shown. */
  readonly visible: boolean
  /** The pane's effective switches. */
  readonly sync: SyncValues
}

export interface TabSyncHub {
  attach(): () => void
  register(pane: string, engine: SyncEngine): () => void
  setMembers(members: readonly HubMember[]): void
  setScope(scope: string | null): void
  publishSymbol(pane: string, symbol: string): void
  publishTimeframe(pane: string, tf: string): void
  publishSync(key: PaneSyncKey, on: boolean, active: { readonly symbol: string | null; readonly tf: string | null }): void
  peers(): number
  onPeers(listener: (count: number) => void): () => void
}

interface Deferred {
  readonly text: string
  readonly removed: readonly number[]
  readonly symbol: string
  readonly generation: number
}

interface HubPane {
  readonly engine: SyncEngine
  text: string
  symbol: string | null
  queue: Deferred[]
  generation: number
  /** The drawing in progress as last seen (symbol, line feed, JSON), or null. */
  liveKey: string | null
  /** The symbol of the drawing in progress this pane announced, until it announces its end. */
  announced: string | null
  readonly stop: () => void
}

export function createTabSyncHub(
  bus: TabSyncBus,
  tab: string,
  handlers: TabSyncHandlers,
  clock: () => number = Date.now,
  storeSyncEnabled = false,
): TabSyncHub {
  const panes = new Map<string, HubPane>()
  let members = new Map<string, HubMember>()
  let order: string[] = []
  let scope: string | null = null
  let attached = false
  let unsubscribe: (() => void) | null = null
  let quiet = false
  let generations = 0
  let lastRemoteWindow: TimeWindow | null = null
  /** The remote pane (tab, line feed, pane) whose crosshair is shown, and where. */
  let crossOwner: string | null = null
  const crossShown = new Set<string>()
  /** Panes of this workspace whose crosshair the others see. */
  const localCross = new Set<string>()
  /** Pane → the remote pane whose ghost it shows. */
  const ghosts = new Map<string, string>()
  const peerScopes = new Map<string, string>()
  let peerCount = 0
  const peerListeners = new Set<(count: number) => void>()

  const member = (id: string) => members.get(id)
  const synced = (id: string, key: PaneSyncKey, visible = false) => {
    const m = member(id)
    return panes.has(id) && m !== undefined && m.sync[key] && (!visible || m.visible)
  }
  const firstMember = () => order[0] ?? null
  const firstWith = (key: PaneSyncKey) => order.find((id) => member(id)?.sync[key] === true) ?? null

  function publish(pane: string, body: TabSyncBody, messageScope: string): void {
    bus.publish({ win: bus.win, tab, pane, scope: messageScope, at: clock(), ...body } as TabSyncMessage)
  }

  function send(pane: string, body: TabSyncBody): void {
    if (quiet || scope === null) return
    publish(pane, body, scope)
  }

  function rereadTexts(): void {
    for (const p of panes.values()) {
      p.text = p.engine.drawingsText()
      p.symbol = p.engine.drawingSymbol()
    }
  }

  /**
   * Runs `fn` without sending anything; where it may have merged drawings, every pane's drawings
   * are taken as they are afterwards, so that they are not sent back out as edits.
   */
  function quietly(fn: () => void, merges = false): void {
    if (quiet) return fn()
    quiet = true
    try {
      fn()
    } finally {
      quiet = false
      if (merges) rereadTexts()
    }
  }

  function recount(): void {
    let n = 0
    if (scope !== null) for (const s of peerScopes.values()) if (s === scope) n++
    if (n === peerCount) return
    peerCount = n
    for (const l of [...peerListeners]) l(n)
  }

  function clearCross(): void {
    crossOwner = null
    for (const id of crossShown) panes.get(id)?.engine.setExternalCrosshair(null)
    crossShown.clear()
  }

  function clearGhost(id: string): void {
    if (!ghosts.delete(id)) return
    panes.get(id)?.engine.setGhostDrawing(null)
  }

  function sendHere(reply: boolean): void {
    send(firstMember() ?? 'p1', { kind: 'here', reply })
  }

  /** Merges what waits for each pane; false when nothing waited. */
  function flushDeferred(): boolean {
    let any = false
    for (const [id, p] of panes) {
      if (p.queue.length === 0) continue
      any = true
      if (!synced(id, 'tools')) {
        p.queue = []
        continue
      }
      const symbol = p.engine.drawingSymbol()
      if (symbol === null) continue
      const left: Deferred[] = []
      for (const e of p.queue) {
        if (e.generation !== p.generation || e.symbol !== symbol) continue
        if (left.length > 0 || p.engine.mergeDrawings(e.text, e.removed) === 'deferred') left.push(e)
      }
      p.queue = left
    }
    return any
  }

  function engineChanged(id: string): void {
    const p = panes.get(id)
    if (quiet || !p) return
    const text = p.engine.drawingsText()
    const symbol = p.engine.drawingSymbol()
    // The user's own edit goes out before anything waiting is merged over it.
    if (text !== p.text && symbol === p.symbol && symbol !== null && synced(id, 'tools') && !storeSyncEnabled) {
      const { changed, removed } = drawingDiff(p.text, text)
      if (changed !== '[]' || removed.length > 0) send(id, { kind: 'tools', symbol, text: changed, removed })
    }
    p.text = text
    p.symbol = symbol
    if ([...panes.values()].some((x) => x.queue.length > 0)) quietly(flushDeferred, true)
  }

  function framed(id: string): void {
    const p = panes.get(id)
    if (!p) return
    const live = p.engine.liveDrawing()
    const symbol = p.engine.drawingSymbol()
    const key = live && symbol !== null && live.pts.length <= MAX_GHOST_POINTS ? symbol + '\n' + JSON.stringify(live) : null
    if (key === p.liveKey) return
    p.liveKey = key
    if (storeSyncEnabled) return
    if (key !== null && live && symbol !== null && synced(id, 'tools')) {
      p.announced = symbol
      send(id, { kind: 'ghost', symbol, live: live as GhostDrawing & { [key: string]: unknown } })
    } else if (key === null && p.announced !== null) {
      send(id, { kind: 'ghost', symbol: p.announced, live: null })
      p.announced = null
    }
  }

  function forgetSender(senderTab: string): void {
    const prefix = senderTab + '\n'
    if (crossOwner?.startsWith(prefix)) clearCross()
    for (const [id, from] of [...ghosts]) if (from.startsWith(prefix)) clearGhost(id)
  }

  function apply(m: TabSyncMessage): void {
    const source = m.tab + '\n' + m.pane
    switch (m.kind) {
      case 'view':
        lastRemoteWindow = m.window
        for (const [id, p] of panes) if (synced(id, 'move', true)) p.engine.setTimeWindow(m.window)
        return
      case 'cross':
        if (m.time === null) {
          if (crossOwner === source) clearCross()
          return
        }
        crossOwner = source
        for (const [id, p] of panes) {
          if (!synced(id, 'crosshair', true)) continue
          p.engine.setExternalCrosshair(m.time)
          crossShown.add(id)
        }
        return
      case 'symbol': {
        const id = firstWith('symbol')
        if (id !== null) handlers.symbol(id, m.symbol)
        return
      }
      case 'timeframe': {
        const id = firstWith('timeframe')
        if (id !== null) handlers.timeframe(id, m.tf)
        return
      }
      case 'tools':
        if (storeSyncEnabled) return
        flushDeferred()
        for (const [id, p] of panes) {
          if (!synced(id, 'tools')) continue
          const symbol = p.engine.drawingSymbol()
          const entry: Deferred = { text: m.text, removed: m.removed, symbol: m.symbol, generation: p.generation }
          if (symbol === null) p.queue.push(entry)
          else if (symbol === m.symbol && (p.queue.length > 0 || p.engine.mergeDrawings(m.text, m.removed) === 'deferred')) p.queue.push(entry)
        }
        return
      case 'ghost': {
        if (storeSyncEnabled) return
        const ghost = m.live === null ? null : cleanGhost(m.live)
        for (const [id, p] of panes) {
          if (ghost !== null && synced(id, 'tools') && p.engine.drawingSymbol() === m.symbol) {
            p.engine.setGhostDrawing(ghost)
            ghosts.set(id, source)
          } else if (ghosts.get(id) === source) clearGhost(id)
        }
        return
      }
      default:
        return
    }
  }

  function receive(m: TabSyncMessage): void {
    if (m.tab === tab) return
    switch (m.kind) {
      case 'sync':
        quietly(() => {
          handlers.sync(m.key, m.on)
          const first = firstMember()
          if (!m.on || first === null) return
          if (m.key === 'timeframe' && m.tf !== null) handlers.timeframe(first, m.tf)
          // Another account's symbol never reaches a pane.
          if (m.key === 'symbol' && m.symbol !== null && scope !== null && m.scope === scope) handlers.symbol(first, m.symbol)
        })
        return
      case 'here':
        peerScopes.set(m.tab, m.scope)
        recount()
        if (!m.reply && scope !== null && m.scope === scope) sendHere(true)
        return
      case 'bye':
        peerScopes.delete(m.tab)
        recount()
        quietly(() => forgetSender(m.tab))
        return
      default:
        if (scope === null || m.scope !== scope) return
        quietly(() => apply(m), m.kind === 'tools')
    }
  }

  function unregister(id: string, p: HubPane): void {
    if (panes.get(id) !== p) return
    if (localCross.delete(id)) send(id, { kind: 'cross', time: null })
    if (p.announced !== null) send(id, { kind: 'ghost', symbol: p.announced, live: null })
    clearGhost(id)
    if (crossShown.delete(id)) p.engine.setExternalCrosshair(null)
    p.stop()
    panes.delete(id)
  }

  return {
    attach() {
      if (!attached) {
        attached = true
        unsubscribe = bus.subscribe(receive)
        sendHere(false)
      }
      return () => {
        if (!attached) return
        send(firstMember() ?? 'p1', { kind: 'bye' })
        attached = false
        unsubscribe?.()
        unsubscribe = null
      }
    },
    register(id, engine) {
      const old = panes.get(id)
      if (old) unregister(id, old)
      const stops = [
        engine.onViewChange((w, cause) => {
          if (quiet || cause !== 'view' || !synced(id, 'move', true)) return
          lastRemoteWindow = w
          send(id, { kind: 'view', window: { from: w.from, to: w.to, plotW: w.plotW } })
        }),
        engine.onCrosshairTime((time) => {
          if (quiet) return
          if (time !== null) {
            if (!synced(id, 'crosshair', true)) return
            localCross.add(id)
            send(id, { kind: 'cross', time })
          } else if (localCross.delete(id)) send(id, { kind: 'cross', time: null })
        }),
        engine.subscribe(() => engineChanged(id)),
        engine.onFrame(() => framed(id)),
      ]
      const p: HubPane = {
        engine,
        text: engine.drawingsText(),
        symbol: engine.drawingSymbol(),
        queue: [],
        generation: ++generations,
        liveKey: null,
        announced: null,
        stop: () => stops.forEach((s) => s()),
      }
      panes.set(id, p)
      return () => unregister(id, p)
    },
    setMembers(list) {
      const before = members
      members = new Map(list.map((m) => [m.id, m]))
      order = list.map((m) => m.id)
      const moveShown = (map: Map<string, HubMember>, id: string) => map.get(id)?.visible === true && map.get(id)?.sync.move === true
      quietly(() => {
        for (const [id, p] of panes) {
          const was = before.get(id)?.sync.tools === true
          const now = member(id)?.sync.tools === true
          if (was !== now) {
            p.generation = ++generations
            if (!now) p.queue = []
          }
          if (lastRemoteWindow && !moveShown(before, id) && moveShown(members, id)) p.engine.setTimeWindow(lastRemoteWindow)
        }
        for (const id of [...crossShown]) {
          if (synced(id, 'crosshair')) continue
          crossShown.delete(id)
          panes.get(id)?.engine.setExternalCrosshair(null)
        }
        for (const id of [...ghosts.keys()]) if (!synced(id, 'tools')) clearGhost(id)
      })
      for (const id of [...localCross]) {
        if (synced(id, 'crosshair', true)) continue
        localCross.delete(id)
        send(id, { kind: 'cross', time: null })
      }
    },
    setScope(next) {
      if (next === scope) return
      if (attached && scope !== null) send(firstMember() ?? 'p1', { kind: 'bye' })
      lastRemoteWindow = null
      quietly(() => {
        clearCross()
        for (const id of [...ghosts.keys()]) clearGhost(id)
      })
      localCross.clear()
      scope = next
      if (attached) sendHere(false)
      recount()
    },
    publishSymbol(pane, symbol) {
      const s = typeof symbol === 'string' ? symbol.trim() : ''
      if (s !== '' && s.length <= 64 && synced(pane, 'symbol')) send(pane, { kind: 'symbol', symbol: s })
    },
    publishTimeframe(pane, tf) {
      if (typeof tf === 'string' && tf.length >= 1 && tf.length <= 16 && synced(pane, 'timeframe')) send(pane, { kind: 'timeframe', tf })
    },
    publishSync(key, on, active) {
      if (quiet) return
      const fit = (v: string | null, max: number) => (typeof v === 'string' && v.length >= 1 && v.length <= max ? v : null)
      publish(
        firstMember() ?? 'p1',
        { kind: 'sync', key, on, symbol: key === 'symbol' ? fit(active.symbol, 64) : null, tf: key === 'timeframe' ? fit(active.tf, 16) : null },
        scope ?? 'none',
      )
    },
    peers: () => (scope === null ? 0 : peerCount),
    onPeers(listener) {
      peerListeners.add(listener)
      return () => {
        peerListeners.delete(listener)
      }
    },
  }
}

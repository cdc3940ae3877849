// The page's client of the host's drawing store for one chart pane: it joins the pane's chart,
// loads what the store shares with it, sends the user's own drawing changes, applies other
// panes' changes from the store's event and re-reads a snapshot when it missed one.
import type { DrawingChange, StoredDrawing } from '../../chart-engine/index'
import type { StoreEngine } from './engine'

export const WORKSPACE_DRAWINGS_EVENT = 'kvw://workspace-drawings'
const PREFIX = '[WorkspaceDrawings] '
export const MAX_OWN_OPS = 512
export const MAX_RESYNCS = 5

/** One chart pane as the store names it. */
export interface ChartKey {
  readonly tab_id: string
  readonly pane_id: string
  readonly session_id: string
}

export interface StoreHost {
  readonly isDesktop: boolean
  /** Rejects with the host's failure value unchanged ({ok: false, error} for a store refusal). */
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>
  listen(event: string, handler: (payload: unknown) => void): (() => void) | Promise<() => void>
}

export interface WorkspaceDrawingSyncOptions {
  readonly engine: StoreEngine
  readonly chart: ChartKey
  /** "sample" or "live|" and the account key. */
  readonly scope: string | null
  readonly symbol: string | null
  readonly host: StoreHost
  readonly enabled: boolean
  readonly now?: () => number
  readonly random?: () => number
}

export interface DrawingSyncStats {
  readonly mapped: number
  readonly detached: number
  readonly unsupported: number
  readonly failed: number
  readonly applied: number
  readonly deferred: number
  readonly stale: number
  readonly resynced: number
}

export interface WorkspaceDrawingSync {
  cleanup(): void
  storeIdOf(localId: number): number | null
  stats(): DrawingSyncStats
}

const ZERO: DrawingSyncStats = Object.freeze({ mapped: 0, detached: 0, unsupported: 0, failed: 0, applied: 0, deferred: 0, stale: 0, resynced: 0 })

/** What a client that does not start gives back. */
export const INERT_DRAWING_SYNC: WorkspaceDrawingSync = Object.freeze({
  cleanup: () => {},
  storeIdOf: () => null,
  stats: () => ZERO,
})

/** Per chart key: the promise that every client of it so far has left the store. */
const leaving = new Map<string, Promise<void>>()

type Effect = 'created' | 'updated' | 'deleted'

interface Change {
  readonly effect: Effect
  readonly storeId: number
  readonly revision: number
  readonly body?: unknown
  /** A create's local id, kept from its first attempt. */
  localId?: number
}

type Work = Change | { readonly effect: 'drop'; readonly localId: number }

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v)
const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v)

function detailOf(value: unknown): string {
  if (isObject(value) && 'error' in value) return String(value.error)
  if (value instanceof Error) return value.message
  return String(value)
}

function sameChart(a: unknown, b: ChartKey): boolean {
  return isObject(a) && a.tab_id === b.tab_id && a.pane_id === b.pane_id && a.session_id === b.session_id
}

/** This chart's sequence number in an event, or null when the event does not name it. */
function seqFor(payload: Record<string, unknown>, chart: ChartKey): number | null | undefined {
  if (!Array.isArray(payload.seq)) return undefined
  for (const pair of payload.seq) {
    if (Array.isArray(pair) && sameChart(pair[0], chart)) return isNumber(pair[1]) ? pair[1] : null
  }
  return undefined
}

function bodyOf(d: Readonly<StoredDrawing>): Record<string, unknown> {
  const { id: _id, ...rest } = d
  return rest
}

export function createWorkspaceDrawingSync(o: WorkspaceDrawingSyncOptions): WorkspaceDrawingSync {
  const { engine, chart, host } = o
  if (!o.enabled || !host.isDesktop || typeof o.scope !== 'string' || o.scope === '' || typeof o.symbol !== 'string' || o.symbol.trim() === '') {
    return INERT_DRAWING_SYNC
  }
  const scope = o.scope
  const symbol = o.symbol
  const now = o.now ?? Date.now
  const random = o.random ?? Math.random

  const localToStore = new Map<number, { storeId: number; revision: number }>()
  const storeToLocal = new Map<number, number>()
  const tombstones = new Map<number, number>()
  const locallyDeleted = new Set<number>()
  const pending = new Map<number, { deleted: boolean; body: Record<string, unknown> | null }>()
  const ownOps = new Set<string>()
  let early: unknown[] = []
  let queue: Work[] = []
  let lastSeq = 0
  let resyncs = 0
  let resyncRunning = false
  let resyncWanted: 'gap' | 'stale' | null = null
  let alive = true
  let joined = false
  let joining = false
  let ready = false
  /** The first snapshot failed: nothing received can be applied, so nothing is kept. */
  let blind = false
  let retrying = false
  let opCounter = 0
  const counts = { detached: 0, unsupported: 0, failed: 0, applied: 0, deferred: 0, stale: 0, resynced: 0 }
  const stops: (() => void)[] = []

  const keyText = chart.tab_id + '\u0001' + chart.pane_id + '\u0001' + chart.session_id
  const previous = leaving.get(keyText)
  let markLeft: () => void = () => {}
  const left = new Promise<void>((resolve) => {
    markLeft = resolve
  })

  const warn = (what: string, detail: unknown) => console.warn(PREFIX + what + ' failed:', detail)

  function opId(): string {
    const id = [chart.tab_id, chart.pane_id, String(now()), String(++opCounter), random().toString(36).slice(2, 10)].join('|')
    ownOps.add(id)
    if (ownOps.size > MAX_OWN_OPS) ownOps.delete(ownOps.values().next().value as string)
    return id
  }

  /** Sends one command; the success step gets an answer whose `ok` is true. */
  function call(cmd: string, args: Record<string, unknown>, onOk: (answer: Record<string, unknown>) => void, onFail?: (detail: string) => void): void {
    const failed = (detail: string) => {
      counts.failed++
      warn(cmd, detail)
      onFail?.(detail)
    }
    let sent: Promise<unknown>
    try {
      sent = Promise.resolve(host.invoke(cmd, args))
    } catch (error) {
      sent = Promise.reject(error)
    }
    sent.then(
      (answer) => {
        if (!alive) return
        if (isObject(answer) && answer.ok === true) onOk(answer)
        else failed(detailOf(answer))
      },
      (error) => {
        if (alive) failed(detailOf(error))
      },
    )
  }

  function map(local: number, storeId: number, revision: number): void {
    localToStore.set(local, { storeId, revision })
    storeToLocal.set(storeId, local)
  }

  function unmap(local: number): void {
    const m = localToStore.get(local)
    if (!m) return
    localToStore.delete(local)
    if (storeToLocal.get(m.storeId) === local) storeToLocal.delete(m.storeId)
  }

  function tomb(storeId: number, revision: number): void {
    tombstones.set(storeId, Math.max(revision, tombstones.get(storeId) ?? -Infinity))
  }

  /** The drawing a body makes under a local id, or null (counted) when it cannot be one. */
  function drawingFrom(body: unknown, local: number): Record<string, unknown> | null {
    if (!isObject(body)) {
      warn('apply', 'bad-body')
      return null
    }
    if (body.pane !== undefined && body.pane !== null) {
      counts.unsupported++
      return null
    }
    return { ...body, id: local }
  }

  function applyWork(c: Work): 'deferred' | 'done' {
    if (c.effect === 'drop') return engine.mergeDrawings('[]', [c.localId]) === 'deferred' ? 'deferred' : 'done'
    const mapped = storeToLocal.get(c.storeId)
    if (c.effect === 'created' && mapped === undefined) {
      if ((tombstones.get(c.storeId) ?? -Infinity) >= c.revision) return 'done'
      c.localId ??= engine.newDrawingId()
      const d = drawingFrom(c.body, c.localId)
      if (!d) return 'done'
      const r = engine.mergeDrawings(JSON.stringify([d]), [])
      if (r === 'deferred') return 'deferred'
      map(c.localId, c.storeId, c.revision)
      if (r === 'applied') counts.applied++
      return 'done'
    }
    if (c.effect === 'created' || c.effect === 'updated') {
      const m = mapped === undefined ? undefined : localToStore.get(mapped)
      if (mapped === undefined || !m || c.revision <= m.revision) return 'done'
      const d = drawingFrom(c.body, mapped)
      if (!d) return 'done'
      const r = engine.mergeDrawings(JSON.stringify([d]), [])
      if (r === 'deferred') return 'deferred'
      m.revision = c.revision
      if (r === 'applied') counts.applied++
      return 'done'
    }
    if (mapped === undefined) {
      tomb(c.storeId, c.revision)
      return 'done'
    }
    const m = localToStore.get(mapped)
    if (!m || c.revision <= m.revision) return 'done'
    const r = engine.mergeDrawings('[]', [mapped])
    if (r === 'deferred') return 'deferred'
    unmap(mapped)
    locallyDeleted.add(mapped)
    tomb(c.storeId, c.revision)
    if (r === 'applied') counts.applied++
    return 'done'
  }

  function enqueue(c: Work): void {
    if (queue.length === 0 && !retrying && applyWork(c) === 'done') return
    queue.push(c)
    counts.deferred++
  }

  function retry(): void {
    if (retrying || !alive) return
    retrying = true
    try {
      while (queue.length > 0 && applyWork(queue[0]!) === 'done') queue.shift()
    } finally {
      retrying = false
    }
  }

  /** Queues a snapshot's drawings; gives its revision. */
  function applySnapshot(answer: Record<string, unknown>, resync: boolean): number {
    const revision = isNumber(answer.revision) ? answer.revision : 0
    const listed = new Set<number>()
    for (const item of Array.isArray(answer.drawings) ? answer.drawings : []) {
      if (!isObject(item) || !isNumber(item.id) || !isNumber(item.revision) || !('body' in item)) continue
      listed.add(item.id)
      enqueue({ effect: 'created', storeId: item.id, revision: item.revision, body: item.body })
    }
    if (resync) {
      for (const m of [...localToStore.values()]) {
        if (!listed.has(m.storeId) && m.revision < revision) enqueue({ effect: 'deleted', storeId: m.storeId, revision })
      }
    }
    return revision
  }

  function resync(reason: 'gap' | 'stale'): void {
    if (!alive || !joined || !ready) return
    if (resyncRunning) {
      resyncWanted = reason
      return
    }
    if (resyncs >= MAX_RESYNCS) {
      console.warn(PREFIX + reason + ': resync limit (' + String(MAX_RESYNCS) + ') reached; not resyncing again')
      return
    }
    resyncs++
    counts.resynced++
    resyncRunning = true
    const done = () => {
      resyncRunning = false
      const again = resyncWanted
      resyncWanted = null
      if (again !== null) resync(again)
    }
    call(
      'ws_chart_snapshot',
      { chart },
      (answer) => {
        applySnapshot(answer, true)
        done()
      },
      done,
    )
  }

  function handleEvent(payload: unknown): void {
    if (!alive || !joined || !isObject(payload)) return
    if (payload.scope !== scope || payload.symbol !== symbol || !isNumber(payload.id) || !isNumber(payload.revision)) return
    const n = seqFor(payload, chart)
    if (typeof n !== 'number' || n <= lastSeq) return
    if (n > lastSeq + 1 && ready) resync('gap')
    lastSeq = n
    if (typeof payload.op_id === 'string' && ownOps.has(payload.op_id)) return
    if ((tombstones.get(payload.id) ?? -Infinity) >= payload.revision) return
    const effect = payload.effect
    if (effect === 'deleted') enqueue({ effect, storeId: payload.id, revision: payload.revision })
    else if ((effect === 'created' || effect === 'updated') && 'body' in payload) enqueue({ effect, storeId: payload.id, revision: payload.revision, body: payload.body })
  }

  function onEvent(payload: unknown): void {
    if (!alive || blind) return
    if (ready) handleEvent(payload)
    else early.push(payload)
  }

  function staleCheck(kind: 'update' | 'delete', storeId: number, base: number) {
    return (detail: string) => {
      if (!/stale/i.test(detail)) return
      counts.stale++
      console.warn(PREFIX + kind + ' of drawing ' + String(storeId) + ' rejected: stale base_revision ' + String(base) + '; not retried')
      resync('stale')
    }
  }

  const request = (fields: Record<string, unknown>) => ({ req: { chart, scope, symbol, op_id: opId(), ...fields } })

  function sendUpdate(local: number, body: Record<string, unknown>): void {
    const m = localToStore.get(local)
    if (!m) return
    const { storeId, revision } = m
    call(
      'ws_update_drawing',
      request({ id: storeId, base_revision: revision, body }),
      (answer) => {
        const now = localToStore.get(local)
        if (isNumber(answer.revision) && now && now.storeId === storeId) now.revision = answer.revision
      },
      staleCheck('update', storeId, revision),
    )
  }

  function sendDelete(local: number): void {
    const m = localToStore.get(local)
    if (!m) return
    unmap(local)
    locallyDeleted.add(local)
    tomb(m.storeId, m.revision)
    call('ws_delete_drawing', request({ id: m.storeId, base_revision: m.revision }), () => {}, staleCheck('delete', m.storeId, m.revision))
  }

  function sendCreate(local: number, body: Record<string, unknown>): void {
    call(
      'ws_create_drawing',
      request({ body }),
      (answer) => {
        const entry = pending.get(local)
        pending.delete(local)
        if (!isNumber(answer.id) || !isNumber(answer.revision)) {
          warn('ws_create_drawing', 'bad-reply')
          return
        }
        // A snapshot may have brought the new drawing in under another local id first.
        const other = storeToLocal.get(answer.id)
        if (other !== undefined && other !== local) {
          unmap(other)
          enqueue({ effect: 'drop', localId: other })
        }
        map(local, answer.id, answer.revision)
        if (entry?.deleted) sendDelete(local)
        else if (entry?.body) sendUpdate(local, entry.body)
      },
      // A refused create leaves the drawing local, and its undo free again.
      () => pending.delete(local),
    )
  }

  function touchedIds(change: DrawingChange): number[] {
    if (change.operation === 'clear') return (change.batch ?? []).map((d) => d.id)
    return change.drawingId === null ? [] : [change.drawingId]
  }

  function onOp(change: DrawingChange): void {
    if (!alive || !joined) return
    if (change.origin === 'undo' || change.origin === 'redo') {
      for (const id of touchedIds(change)) {
        if (!localToStore.has(id)) continue
        unmap(id)
        counts.detached++
        console.warn(PREFIX + change.origin + ' touched drawing ' + String(id) + ': detached from the Store')
      }
      return
    }
    if (change.origin === 'paste') {
      counts.unsupported++
      return
    }
    if (change.origin !== 'user' || change.symbol !== symbol) return
    const id = change.drawingId
    switch (change.operation) {
      case 'clear':
        counts.unsupported++
        console.warn(PREFIX + 'clear operation is unsupported')
        return
      case 'create':
      case 'update': {
        const after = change.after
        if (id === null || !after) return
        // Drawings of an indicator pane stay out of the store.
        if (after.pane !== undefined && after.pane !== null) {
          counts.unsupported++
          return
        }
        const p = pending.get(id)
        if (change.operation === 'create') {
          pending.set(id, { deleted: false, body: null })
          sendCreate(id, bodyOf(after))
        } else if (p) p.body = bodyOf(after)
        else if (localToStore.has(id)) sendUpdate(id, bodyOf(after))
        return
      }
      case 'delete': {
        if (id === null) return
        const p = pending.get(id)
        if (p) p.deleted = true
        else if (localToStore.has(id)) sendDelete(id)
        return
      }
    }
  }

  function stopAll(): void {
    for (const s of stops.splice(0)) s()
  }

  async function start(): Promise<void> {
    if (previous) await previous
    if (!alive) return
    let stopListening: () => void
    try {
      stopListening = await host.listen(WORKSPACE_DRAWINGS_EVENT, onEvent)
    } catch (error) {
      if (alive) warn('init', detailOf(error))
      return
    }
    if (!alive) return stopListening()
    stops.push(stopListening)
    joining = true
    let answer: unknown
    try {
      answer = await host.invoke('ws_join_chart', { chart, scope, symbol, syncToolsEnabled: true })
    } catch (error) {
      joining = false
      if (!alive) return markLeft()
      counts.failed++
      warn('init', detailOf(error))
      return stopAll()
    }
    joining = false
    const ok = isObject(answer) && answer.ok === true
    if (!alive) {
      // Cleaned up while joining: leave again if the join went through.
      if (ok) void Promise.resolve(host.invoke('ws_leave_chart', { chart })).catch(() => {}).finally(markLeft)
      else markLeft()
      return
    }
    if (!ok) {
      counts.failed++
      warn('ws_join_chart', detailOf(answer))
      return stopAll()
    }
    joined = true
    lastSeq = isNumber((answer as Record<string, unknown>).seq) ? ((answer as Record<string, unknown>).seq as number) : 0
    stops.push(engine.onDrawingOp(onOp))
    engine.setHistoryGuard((ids) => !ids.some((id) => localToStore.has(id) || locallyDeleted.has(id) || pending.has(id)))
    let snapshot: unknown
    try {
      snapshot = await host.invoke('ws_chart_snapshot', { chart })
    } catch (error) {
      if (!alive) return
      counts.failed++
      warn('init', detailOf(error))
      // Joined and sending its own changes, but never ready: what arrives could not be applied.
      blind = true
      early = []
      return
    }
    if (!alive) return
    let revision = 0
    if (isObject(snapshot) && snapshot.ok === true) revision = applySnapshot(snapshot, false)
    else {
      counts.failed++
      warn('ws_chart_snapshot', detailOf(snapshot))
    }
    const kept = early
    early = []
    for (const e of kept) {
      if (isObject(e) && isNumber(e.revision) && e.revision > revision) handleEvent(e)
      else if (isObject(e)) {
        const n = seqFor(e, chart)
        if (typeof n === 'number' && n > lastSeq) lastSeq = n
      }
    }
    ready = true
    for (const e of early.splice(0)) handleEvent(e)
    stops.push(engine.subscribe(retry))
    retry()
  }

  void start()

  let cleaned = false
  return {
    cleanup() {
      if (cleaned) return
      cleaned = true
      alive = false
      if (joined) engine.setHistoryGuard(null)
      stopAll()
      if (joined) void Promise.resolve(host.invoke('ws_leave_chart', { chart })).catch(() => {}).finally(markLeft)
      else if (!joining) markLeft()
      const all = Promise.all([leaving.get(keyText), left]).then(() => {})
      leaving.set(keyText, all)
      void all.then(() => {
        if (leaving.get(keyText) === all) leaving.delete(keyText)
      })
      localToStore.clear()
      storeToLocal.clear()
      tombstones.clear()
      locallyDeleted.clear()
      pending.clear()
      ownOps.clear()
      early = []
      queue = []
    },
    storeIdOf: (local) => localToStore.get(local)?.storeId ?? null,
    stats: () => ({ mapped: localToStore.size, ...counts }),
  }
}

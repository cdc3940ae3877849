import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeEngine, line } from './fakeEngine'
import { WORKSPACE_DRAWINGS_EVENT, createWorkspaceDrawingSync, type ChartKey, type StoreHost } from './storeClient'
import { workspaceStoreSyncEnabled } from './storeSwitch'

const CHART: ChartKey = { tab_id: 't1', pane_id: 'p1', session_id: 'sample|1' }
let chartCount = 0

type Answer = unknown | ((args: Record<string, unknown>) => unknown)

/** A drawing store that answers each command from a script; unscripted commands answer ok. */
function scriptedHost(script: Record<string, Answer[]> = {}) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = []
  const handlers = new Set<(p: unknown) => void>()
  const host: StoreHost = {
    isDesktop: true,
    invoke(cmd, args) {
      calls.push({ cmd, args })
      const next = script[cmd]?.shift()
      const value = typeof next === 'function' ? (next as (a: Record<string, unknown>) => unknown)(args) : next
      if (value instanceof Error) return Promise.reject(value)
      if (value && typeof value === 'object' && (value as { reject?: unknown }).reject !== undefined) return Promise.reject((value as { reject: unknown }).reject)
      return Promise.resolve(value ?? { ok: true })
    },
    listen(event, handler) {
      expect(event).toBe(WORKSPACE_DRAWINGS_EVENT)
      handlers.add(handler)
      return Promise.resolve(() => handlers.delete(handler))
    },
  }
  const emit = (payload: unknown) => handlers.forEach((h) => h(payload))
  return { host, calls, emit, handlers, cmds: () => calls.map((c) => c.cmd) }
}

const settle = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve()
}

/** A fresh chart key per test, so the page-wide leave map never links two tests. */
function start(script: Record<string, Answer[]> = {}, symbol = 'EURUSD') {
  const chart = { ...CHART, session_id: 'sample|' + String(++chartCount) }
  const h = scriptedHost(script)
  const engine = new FakeEngine('p1', symbol)
  const sync = createWorkspaceDrawingSync({ engine, chart, scope: 'sample', symbol, host: h.host, enabled: true, now: () => 42, random: () => 0.5 })
  const event = (seq: number, fields: Record<string, unknown>) =>
    h.emit({ scope: 'sample', symbol, chart, seq: [[{ tab_id: 'other', pane_id: 'p9', session_id: 'x' }, 99], [chart, seq]], ...fields })
  return { ...h, engine, sync, chart, event }
}

let warn: ReturnType<typeof vi.spyOn>
beforeEach(() => {
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => vi.restoreAllMocks())
const warned = () => warn.mock.calls.map((c) => c.map(String).join(' '))

describe('drawing store client', () => {
  it('ships switched off, and stays inert without a shell, a scope or a symbol', async () => {
    expect(workspaceStoreSyncEnabled).toBe(false)
    const h = scriptedHost()
    const engine = new FakeEngine('p1', 'EURUSD')
    for (const o of [
      { enabled: false, scope: 'sample', symbol: 'EURUSD', host: h.host },
      { enabled: true, scope: null, symbol: 'EURUSD', host: h.host },
      { enabled: true, scope: 'sample', symbol: '  ', host: h.host },
      { enabled: true, scope: 'sample', symbol: 'EURUSD', host: { ...h.host, isDesktop: false } },
    ]) {
      const s = createWorkspaceDrawingSync({ engine, chart: CHART, ...o })
      expect(s.storeIdOf(1)).toBeNull()
      expect(s.stats().failed).toBe(0)
      s.cleanup()
    }
    await settle()
    expect(h.calls).toEqual([])
    expect(h.handlers.size).toBe(0)
    expect(engine.listeners()).toBe(0)
  })

  it('joins, applies the snapshot and the early events after it, and guards undo of synced drawings', async () => {
    let early: (() => void) | null = null
    const c = start({
      ws_join_chart: [{ ok: true, seq: 3 }],
      ws_chart_snapshot: [
        () => {
          early?.()
          return { ok: true, revision: 5, drawings: [{ id: 70, revision: 5, body: { type: 'LineToolTrendLine', pts: [{ t: 1, p: 1 }] } }, { id: 71, revision: 2, body: { type: 'X', pts: [], pane: 'ind-1' } }] }
        },
      ],
    })
    early = () => {
      // Already in the snapshot, then a newer one.
      c.event(4, { effect: 'updated', id: 70, revision: 4, body: { type: 'LineToolTrendLine', pts: [{ t: 1, p: 0 }] } })
      c.event(5, { effect: 'updated', id: 70, revision: 6, body: { type: 'LineToolTrendLine', pts: [{ t: 1, p: 9 }] } })
    }
    await settle()
    expect(c.cmds()).toEqual(['ws_join_chart', 'ws_chart_snapshot'])
    expect(c.calls[0]!.args).toEqual({ chart: c.chart, scope: 'sample', symbol: 'EURUSD', syncToolsEnabled: true })
    const local = c.engine.drawings[0]!.id
    expect(c.engine.drawings).toEqual([{ id: local, type: 'LineToolTrendLine', pts: [{ t: 1, p: 9 }] }])
    expect(c.sync.storeIdOf(local)).toBe(70)
    expect(c.sync.stats()).toMatchObject({ mapped: 1, unsupported: 1, applied: 2 })
    expect(c.engine.guard!([local], 'undo')).toBe(false)
    expect(c.engine.guard!([12345], 'undo')).toBe(true)
  })

  it('ignores other charts, its own operations and tombstoned drawings, and resyncs once on a gap', async () => {
    const c = start({
      ws_join_chart: [{ ok: true, seq: 0 }],
      ws_create_drawing: [{ ok: true, id: 10, revision: 1 }],
      ws_chart_snapshot: [{ ok: true, revision: 0, drawings: [] }, { ok: true, revision: 9, drawings: [] }],
    })
    await settle()
    const body = { type: 'LineToolTrendLine', pts: [{ t: 1, p: 1 }] }
    // Same scope and symbol, but this chart is not in seq.
    c.emit({ scope: 'sample', symbol: 'EURUSD', effect: 'created', id: 50, revision: 1, body, seq: [[{ tab_id: 't1', pane_id: 'p2', session_id: c.chart.session_id }, 1]] })
    expect(c.engine.drawings).toEqual([])
    // Its own create coming back.
    c.engine.drawings = [line(1)]
    c.engine.op({ operation: 'create', drawingId: 1, after: line(1) })
    await settle()
    const op = (c.calls.at(-1)!.args.req as { op_id: string }).op_id
    expect(op).toBe('t1|p1|42|1|i')
    c.event(1, { effect: 'created', id: 10, revision: 1, body, op_id: op })
    expect(c.engine.drawings).toEqual([line(1)])
    // A delete of its own drawing, then a late update of it.
    c.engine.op({ operation: 'delete', drawingId: 1, before: line(1) })
    await settle()
    c.event(2, { effect: 'updated', id: 10, revision: 1, body })
    expect(c.engine.merges).toEqual([])
    // Two above the last: one resync.
    c.event(4, { effect: 'created', id: 11, revision: 3, body })
    await settle()
    expect(c.cmds().filter((x) => x === 'ws_chart_snapshot')).toHaveLength(2)
    expect(c.sync.stats().resynced).toBe(1)
  })

  it('sends an update made before the create was answered with the store revision as base', async () => {
    let answer: (v: unknown) => void = () => {}
    const c = start({
      ws_join_chart: [{ ok: true, seq: 0 }],
      ws_chart_snapshot: [{ ok: true, revision: 0, drawings: [] }],
      ws_create_drawing: [() => new Promise((r) => (answer = r))],
      ws_update_drawing: [{ ok: true, revision: 3 }],
    })
    await settle()
    c.engine.op({ operation: 'create', drawingId: 1, after: line(1) })
    c.engine.op({ operation: 'update', drawingId: 1, after: line(1, 1.5) })
    c.engine.op({ operation: 'update', drawingId: 1, after: line(1, 1.6) })
    await settle()
    expect(c.cmds()).toEqual(['ws_join_chart', 'ws_chart_snapshot', 'ws_create_drawing'])
    expect((c.calls[2]!.args.req as { body: unknown }).body).toEqual({ type: 'LineToolTrendLine', pts: line(1).pts })
    answer({ ok: true, id: 20, revision: 2 })
    await settle()
    const update = c.calls[3]!.args.req as Record<string, unknown>
    expect([c.calls[3]!.cmd, update.id, update.base_revision, (update.body as { pts: { p: number }[] }).pts[0]!.p]).toEqual(['ws_update_drawing', 20, 2, 1.6])
    expect(c.engine.guard!([1], 'undo')).toBe(false)
  })

  it('leaves a drawing whose create is refused local and undoable', async () => {
    const c = start({
      ws_join_chart: [{ ok: true, seq: 0 }],
      ws_chart_snapshot: [{ ok: true, revision: 0, drawings: [] }],
      ws_create_drawing: [{ reject: { ok: false, error: 'limit' } }],
    })
    await settle()
    c.engine.op({ operation: 'create', drawingId: 1, after: line(1) })
    await settle()
    expect(c.engine.guard!([1], 'undo')).toBe(true)
    expect(c.sync.stats().failed).toBe(1)
    expect(warned()).toContain('[WorkspaceDrawings] ws_create_drawing failed: limit')
  })

  it('refuses a sixth resync, and a stale refusal asks for one without resending', async () => {
    const c = start({
      ws_join_chart: [{ ok: true, seq: 0 }],
      ws_chart_snapshot: [{ ok: true, revision: 0, drawings: [{ id: 5, revision: 1, body: line(0) }] }],
      ws_update_drawing: [{ reject: { ok: false, error: 'STALE base' } }],
    })
    await settle()
    const local = c.engine.drawings[0]!.id
    c.engine.op({ operation: 'update', drawingId: local, after: { ...line(0, 2), id: local } })
    await settle()
    expect(c.sync.stats()).toMatchObject({ stale: 1, resynced: 1 })
    expect(warned()).toContain('[WorkspaceDrawings] update of drawing 5 rejected: stale base_revision 1; not retried')
    for (let n = 2; n <= 12; n += 2) {
      c.event(n, { effect: 'deleted', id: 99, revision: n })
      await settle()
    }
    expect(c.sync.stats().resynced).toBe(5)
    expect(c.cmds().filter((x) => x === 'ws_update_drawing')).toHaveLength(1)
    expect(warned()).toContain('[WorkspaceDrawings] gap: resync limit (5) reached; not resyncing again')
  })

  it('detaches drawings an undo touches and never sends a paste or a clear', async () => {
    const c = start({
      ws_join_chart: [{ ok: true, seq: 0 }],
      ws_chart_snapshot: [{ ok: true, revision: 0, drawings: [{ id: 5, revision: 1, body: line(0) }] }],
    })
    await settle()
    const local = c.engine.drawings[0]!.id
    c.engine.op({ operation: 'create', origin: 'paste', drawingId: 3, after: line(3) })
    c.engine.op({ operation: 'clear', batch: [line(3)] })
    c.engine.op({ operation: 'delete', origin: 'undo', drawingId: local })
    await settle()
    expect(c.cmds()).toEqual(['ws_join_chart', 'ws_chart_snapshot'])
    expect(c.sync.stats()).toMatchObject({ unsupported: 2, detached: 1, mapped: 0 })
    expect(warned()).toContain('[WorkspaceDrawings] clear operation is unsupported')
  })

  it('waits out a gesture, keeps order, and applies a resync that lost a drawing as a delete', async () => {
    const c = start({
      ws_join_chart: [{ ok: true, seq: 0 }],
      ws_chart_snapshot: [
        { ok: true, revision: 1, drawings: [{ id: 5, revision: 1, body: line(0) }] },
        { ok: true, revision: 7, drawings: [] },
      ],
    })
    await settle()
    c.engine.busy = true
    c.event(1, { effect: 'created', id: 6, revision: 2, body: line(0, 2) })
    c.event(2, { effect: 'updated', id: 6, revision: 3, body: line(0, 3) })
    expect(c.sync.stats().deferred).toBe(2)
    c.engine.busy = false
    c.engine.changed()
    expect(c.engine.drawings.map((d) => d.pts[0]!.p)).toEqual([1.1, 3])
    c.event(4, { effect: 'updated', id: 6, revision: 4, body: line(0, 4) })
    await settle()
    // The resync's snapshot has neither drawing: both go.
    expect(c.engine.drawings).toEqual([])
  })

  it('keeps nothing after a rejected first snapshot, and leaves on cleanup before a new client joins', async () => {
    const c = start({ ws_join_chart: [{ ok: true, seq: 0 }], ws_chart_snapshot: [new Error('host gone')] })
    await settle()
    c.event(1, { effect: 'created', id: 6, revision: 2, body: line(0, 2) })
    expect(c.engine.merges).toEqual([])
    expect(warned()).toContain('[WorkspaceDrawings] init failed: host gone')
    // Still joined: its own drawings go out.
    c.engine.op({ operation: 'create', drawingId: 1, after: line(1) })
    await settle()
    expect(c.cmds().at(-1)).toBe('ws_create_drawing')
    c.calls.length = 0
    const h2 = scriptedHost({ ws_join_chart: [{ ok: false, error: 'nope' }] })
    c.sync.cleanup()
    expect(c.engine.guard).toBeNull()
    expect(c.engine.listeners()).toBe(0)
    expect(c.cmds()).toEqual(['ws_leave_chart'])
    const next = createWorkspaceDrawingSync({ engine: c.engine, chart: c.chart, scope: 'sample', symbol: 'EURUSD', host: h2.host, enabled: true })
    await settle()
    expect(h2.cmds()).toEqual(['ws_join_chart'])
    expect(warned()).toContain('[WorkspaceDrawings] ws_join_chart failed: nope')
    next.cleanup()
  })

  it('joins a key again only after the client before it has left', async () => {
    let leave: (v: unknown) => void = () => {}
    const c = start({ ws_join_chart: [{ ok: true, seq: 0 }], ws_chart_snapshot: [{ ok: true, revision: 0, drawings: [] }], ws_leave_chart: [() => new Promise((r) => (leave = r))] })
    await settle()
    c.sync.cleanup()
    const h2 = scriptedHost()
    const next = createWorkspaceDrawingSync({ engine: c.engine, chart: c.chart, scope: 'sample', symbol: 'EURUSD', host: h2.host, enabled: true })
    await settle()
    expect(h2.calls).toEqual([])
    leave({ ok: true })
    await settle()
    expect(h2.cmds()).toEqual(['ws_join_chart', 'ws_chart_snapshot'])
    next.cleanup()
  })
})

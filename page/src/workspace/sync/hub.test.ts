import { afterEach, describe, expect, it, vi } from 'vitest'
import { SYNC_KEYS, type PaneSyncKey, type SyncValues } from '../model'
import { createTabSyncBus, type TabSyncBus, type TabSyncTransport } from './bus'
import { FakeEngine, line } from './fakeEngine'
import { createTabSyncHub, type HubMember, type TabSyncHandlers } from './hub'
import { TAB_SYNC_EVENT, type TabSyncMessage } from './message'

/** The shell's page events between windows: every window hears every event, the sender too. */
function fakeShell() {
  const listeners = new Map<string, Set<(p: unknown) => void>>()
  const wire: Record<string, unknown>[] = []
  let queued: (() => void)[] = []
  const transport = (win: string): TabSyncTransport => ({
    emit(event, payload) {
      expect(event).toBe(TAB_SYNC_EVENT)
      wire.push(payload as Record<string, unknown>)
      // What crosses windows is text.
      const copy: unknown = JSON.parse(JSON.stringify(payload))
      for (const set of listeners.values()) for (const h of set) h(copy)
    },
    listen(_event, handler) {
      const set = listeners.get(win) ?? new Set()
      set.add(handler)
      listeners.set(win, set)
      return () => set.delete(handler)
    },
  })
  const bus = (win: string): TabSyncBus => createTabSyncBus({ win, transport: transport(win), schedule: (run) => void queued.push(run) })
  /** Runs the pending frame of every window. */
  const frame = () => {
    const runs = queued
    queued = []
    runs.forEach((r) => r())
  }
  /** A payload as another program's page could send it. */
  const forge = (payload: unknown) => {
    for (const set of listeners.values()) for (const h of set) h(payload)
  }
  return { bus, frame, wire, forge }
}

const ALL_ON: SyncValues = Object.fromEntries(SYNC_KEYS.map((k) => [k, true])) as unknown as SyncValues
const on = (over: Partial<Record<PaneSyncKey, boolean>> = {}): SyncValues => ({ ...ALL_ON, ...over })

function handlers() {
  const calls: string[] = []
  const h: TabSyncHandlers = {
    symbol: (pane, s) => void calls.push('symbol ' + pane + ' ' + s),
    timeframe: (pane, tf) => void calls.push('tf ' + pane + ' ' + tf),
    sync: (key, value) => void calls.push('sync ' + key + ' ' + String(value)),
  }
  return { h, calls }
}

/** A workspace: its hub and one fake engine per pane, all members shown with every switch on. */
function workspace(bus: TabSyncBus, tab: string, scope: string | null, symbols: (string | null)[], session = 'sample') {
  const { h, calls } = handlers()
  const hub = createTabSyncHub(bus, tab, h, () => 7)
  const engines = symbols.map((s, i) => new FakeEngine('p' + (i + 1), s, session))
  const stops = engines.map((e, i) => hub.register('p' + (i + 1), e))
  const members = (over: Record<string, Partial<HubMember> & { sync?: SyncValues }> = {}) =>
    hub.setMembers(engines.map((_, i) => ({ id: 'p' + (i + 1), visible: true, sync: ALL_ON, ...over['p' + (i + 1)] })))
  members()
  hub.setScope(scope)
  const detach = hub.attach()
  return { hub, engines, stops, calls, members, detach }
}

afterEach(() => vi.restoreAllMocks())

describe('tab-sync hub across windows', () => {
  it('follows the crosshair and the view of a workspace in another window, and ends them', () => {
    const shell = fakeShell()
    const a = workspace(shell.bus('main'), 't1', 'sample', ['EURUSD'])
    const b = workspace(shell.bus('tab-w2'), 't2', 'sample', ['XAUUSD', 'EURUSD'])
    b.members({ p2: { sync: on({ move: false, crosshair: false }) } })
    shell.frame()
    const [a1] = a.engines as [FakeEngine]
    const [b1, b2] = b.engines as [FakeEngine, FakeEngine]
    a1.view({ from: 1000, to: 5000, plotW: 400 })
    a1.cross(3000)
    shell.frame()
    expect([b1.window, b1.external, b2.window, b2.external]).toEqual([{ from: 1000, to: 5000, plotW: 600 }, 3000, null, null])
    // A resize is the pane's own business.
    a1.view({ from: 0, to: 100, plotW: 200 }, 'resize')
    a1.cross(null)
    shell.frame()
    expect([b1.window?.from, b1.external]).toEqual([1000, null])
    // A pane that becomes move-synced takes the last window it heard.
    b.members()
    expect(b2.window).toEqual({ from: 1000, to: 5000, plotW: 600 })
    // A hub never hears itself: nothing went back on the wire from b.
    expect(shell.wire.filter((m) => m.tab === 't2').map((m) => m.kind)).toEqual(['here', 'here'])
  })

  it('lets sample and live tabs share sync switches only, and a foreign sync moves no pane', () => {
    const shell = fakeShell()
    const a = workspace(shell.bus('main'), 't1', 'sample', ['EURUSD'])
    const b = workspace(shell.bus('tab-w2'), 't2', 'live|srv|5', ['EURUSD'], 'live|srv|5|1')
    shell.frame()
    expect([a.hub.peers(), b.hub.peers()]).toEqual([0, 0])
    const [a1] = a.engines as [FakeEngine]
    const [b1] = b.engines as [FakeEngine]
    a1.view({ from: 1, to: 2, plotW: 10 })
    a1.cross(1)
    a1.put(line(1))
    a.hub.publishSymbol('p1', 'XAUUSD')
    a.hub.publishTimeframe('p1', '4h')
    a.hub.publishSync('symbol', true, { symbol: 'XAUUSD', tf: '1h' })
    a.hub.publishSync('timeframe', true, { symbol: 'XAUUSD', tf: '4h' })
    shell.frame()
    expect([b1.window, b1.external, b1.drawings]).toEqual([null, null, []])
    expect(b.calls).toEqual(['sync symbol true', 'sync timeframe true', 'tf p1 4h'])
  })

  it('counts peers of its scope through here and bye, and answers an announcement once', () => {
    const shell = fakeShell()
    const a = workspace(shell.bus('main'), 't1', 'sample', ['EURUSD'])
    const seen: number[] = []
    a.hub.onPeers((n) => seen.push(n))
    const b = workspace(shell.bus('tab-w2'), 't2', 'sample', ['EURUSD'])
    shell.frame()
    shell.frame()
    expect([a.hub.peers(), b.hub.peers()]).toEqual([1, 1])
    b.hub.setScope('live|k')
    shell.frame()
    expect([a.hub.peers(), b.hub.peers()]).toEqual([0, 0])
    b.hub.setScope('sample')
    shell.frame()
    shell.frame()
    b.detach()
    shell.frame()
    expect(a.hub.peers()).toBe(0)
    expect(seen).toEqual([1, 0, 1, 0])
  })

  it('relays drawings to tools-synced panes of the same symbol, without an echo', () => {
    const shell = fakeShell()
    const a = workspace(shell.bus('main'), 't1', 'sample', ['EURUSD'])
    const b = workspace(shell.bus('tab-w2'), 't2', 'sample', ['EURUSD', 'XAUUSD', 'EURUSD'])
    b.members({ p3: { sync: on({ tools: false }) } })
    const [a1] = a.engines as [FakeEngine]
    const [b1, b2, b3] = b.engines as [FakeEngine, FakeEngine, FakeEngine]
    a1.put(line(1))
    a1.put(line(2, 1.3))
    shell.frame()
    expect([b1.drawings, b2.drawings, b3.drawings]).toEqual([[line(1), line(2, 1.3)], [], []])
    a1.remove(1)
    shell.frame()
    expect(b1.drawings).toEqual([line(2, 1.3)])
    // Only what changed travels, and nothing came back.
    const tools = shell.wire.filter((m) => m.kind === 'tools')
    expect(tools.map((m) => [m.tab, m.text, m.removed])).toEqual([
      ['t1', JSON.stringify([line(1)]), []],
      ['t1', JSON.stringify([line(2, 1.3)]), []],
      ['t1', '[]', [1]],
    ])
    // b's own edit goes out as an edit.
    b1.put(line(2, 1.4))
    shell.frame()
    expect(a1.drawings).toEqual([line(2, 1.4)])
  })

  it('gives drawings to a pane that loads later only on the same symbol and the same tools switch', () => {
    const shell = fakeShell()
    const a = workspace(shell.bus('main'), 't1', 'sample', ['EURUSD'])
    const b = workspace(shell.bus('tab-w2'), 't2', 'sample', [null, null, null])
    const [a1] = a.engines as [FakeEngine]
    const [b1, b2, b3] = b.engines as [FakeEngine, FakeEngine, FakeEngine]
    a1.put(line(1))
    shell.frame()
    // p3's tools switch goes off and on again while it loads.
    b.members({ p3: { sync: on({ tools: false }) } })
    b.members()
    b1.show('EURUSD', [line(9)])
    b2.show('XAUUSD')
    b3.show('EURUSD')
    expect([b1.drawings, b2.drawings, b3.drawings]).toEqual([[line(9), line(1)], [], []])
    // A gesture defers a merge until the pane's next change.
    b1.busy = true
    a1.put(line(3))
    shell.frame()
    expect(b1.drawings).toHaveLength(2)
    b1.busy = false
    b1.changed()
    expect(b1.drawings).toEqual([line(9), line(1), line(3)])
    expect(shell.wire.filter((m) => m.tab === 't2' && m.kind === 'tools')).toEqual([])
  })

  it('shows a drawing in progress as a ghost, cleans it, and clears it when it ends or fails the checks', () => {
    const shell = fakeShell()
    const a = workspace(shell.bus('main'), 't1', 'sample', ['EURUSD'])
    const b = workspace(shell.bus('tab-w2'), 't2', 'sample', ['EURUSD', 'XAUUSD'])
    const [a1] = a.engines as [FakeEngine]
    const [b1, b2] = b.engines as [FakeEngine, FakeEngine]
    a1.live = { type: 'LineToolTrendLine', pts: [{ t: 1, p: 2 }], props: { linecolor: '#ff0000', evil: { deep: 1 } } } as never
    a1.frame()
    shell.frame()
    expect(b1.ghost?.type).toBe('LineToolTrendLine')
    expect(b1.ghost?.pts).toEqual([{ t: 1, p: 2 }])
    expect(b2.ghost).toBeNull()
    a1.live = null
    a1.frame()
    shell.frame()
    expect(b1.ghost).toBeNull()
    a1.live = { type: 'LineToolTrendLine', pts: [{ t: 1, p: 2 }] }
    a1.frame()
    shell.frame()
    expect(b1.ghost).not.toBeNull()
    // A forged ghost from the same pane that is no drawing takes the ghost away.
    shell.forge({ kind: 'ghost', win: 'main', tab: 't1', pane: 'p1', scope: 'sample', at: 1, symbol: 'EURUSD', live: { type: '<script>', pts: [] } })
    expect(b1.ghost).toBeNull()
    // The source pane going away ends its ghost too.
    a1.frame()
    a1.live = { type: 'LineToolTrendLine', pts: [{ t: 5, p: 2 }] }
    a1.frame()
    shell.frame()
    expect(b1.ghost).not.toBeNull()
    a.stops[0]!()
    shell.frame()
    expect(b1.ghost).toBeNull()
  })

  it('changes nothing on forged messages: own window, foreign scope, bad sender', () => {
    const shell = fakeShell()
    const b = workspace(shell.bus('tab-w2'), 't2', 'sample', ['EURUSD'])
    const [b1] = b.engines as [FakeEngine]
    const base = { kind: 'view', tab: 't9', pane: 'p1', scope: 'sample', at: 1, window: { from: 1, to: 2, plotW: 3 } }
    shell.forge({ ...base, win: 'tab-w2' })
    shell.forge({ ...base, win: 'main', scope: 'live|x' })
    shell.forge({ ...base, win: 'evil' })
    shell.forge({ ...base, win: 'main', tab: '../t' })
    shell.forge({ ...base, win: 'main', pane: 'p1; drop' })
    shell.forge({ ...base, win: 'main', tab: 't2' })
    shell.forge({ kind: 'tools', win: 'main', tab: 't9', pane: 'p1', scope: 'live|x', at: 1, symbol: 'EURUSD', text: JSON.stringify([line(1)]), removed: [] })
    shell.forge({ kind: 'sync', win: 'main', tab: 't9', pane: 'p1', scope: 'live|x', at: 1, key: 'symbol', on: true, symbol: 'XAUUSD', tf: null })
    expect([b1.window, b1.drawings]).toEqual([null, []])
    expect(b.calls).toEqual(['sync symbol true'])
  })

  it('follows a sync switch of its own scope with the sender symbol', () => {
    const shell = fakeShell()
    const a = workspace(shell.bus('main'), 't1', null, ['EURUSD'])
    const b = workspace(shell.bus('tab-w2'), 't2', 'sample', ['EURUSD'])
    a.hub.publishSync('symbol', true, { symbol: 'XAUUSD', tf: null })
    a.hub.setScope('sample')
    a.hub.publishSync('symbol', true, { symbol: 'XAUUSD', tf: null })
    a.hub.publishSync('tools', false, { symbol: 'XAUUSD', tf: '4h' })
    shell.frame()
    expect(b.calls).toEqual(['sync symbol true', 'sync symbol true', 'symbol p1 XAUUSD', 'sync tools false'])
    expect(shell.wire.filter((m) => m.kind === 'sync').map((m) => [m.scope, m.symbol, m.tf])).toEqual([
      ['none', 'XAUUSD', null],
      ['sample', 'XAUUSD', null],
      ['sample', null, null],
    ])
  })
})

describe('tab-sync bus', () => {
  const msg = (over: Partial<TabSyncMessage> = {}): TabSyncMessage =>
    ({ kind: 'view', win: 'main', tab: 't1', pane: 'p1', scope: 'sample', at: 1, window: { from: 1, to: 2, plotW: 3 }, ...over }) as TabSyncMessage

  it('delivers locally first and leaves one view per pane on the wire each frame', () => {
    const shell = fakeShell()
    const bus = shell.bus('main')
    const got: number[] = []
    bus.subscribe((m) => m.kind === 'view' && got.push(m.window.from))
    for (let i = 0; i < 20; i++) bus.publish(msg({ window: { from: i, to: 100, plotW: 3 } } as Partial<TabSyncMessage>))
    bus.publish(msg({ pane: 'p2' }))
    bus.publish(msg({ kind: 'bye' } as Partial<TabSyncMessage>))
    bus.publish(msg({ kind: 'bye' } as Partial<TabSyncMessage>))
    expect(got).toHaveLength(21)
    expect(shell.wire).toEqual([])
    shell.frame()
    expect(shell.wire.map((m) => [m.kind, m.pane, m.kind === 'view' ? (m.window as { from: number }).from : undefined])).toEqual([
      ['view', 'p1', 19],
      ['view', 'p2', 1],
      ['bye', 'p1', undefined],
      ['bye', 'p1', undefined],
    ])
    // Its own messages coming back from the shell are not delivered again.
    expect(got).toHaveLength(21)
  })

  it('keeps delivering past a throwing subscriber, logs it, and retries a failed listen', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    let fail = true
    const handlers: ((p: unknown) => void)[] = []
    const bus = createTabSyncBus({
      win: 'main',
      schedule: (run) => run(),
      transport: {
        emit: () => Promise.reject(new Error('gone')),
        listen: (_e, h) => {
          if (fail) return Promise.reject(new Error('no shell'))
          handlers.push(h)
          return () => {}
        },
      },
    })
    const seen: string[] = []
    bus.subscribe(() => {
      throw new Error('boom')
    })
    await Promise.resolve()
    fail = false
    bus.subscribe((m) => seen.push(m.tab))
    expect(handlers).toHaveLength(1)
    bus.publish(msg())
    handlers[0]!(msg({ win: 'tab-x', tab: 't5' }))
    expect(seen).toEqual(['t1', 't5'])
    expect(error).toHaveBeenCalledWith('tab sync handler failed', expect.any(Error))
  })

  it('stays in its window outside the shell', () => {
    const bus = createTabSyncBus({ win: 'main', transport: null })
    const seen: string[] = []
    bus.subscribe((m) => seen.push(m.kind))
    bus.publish(msg({ kind: 'bye' } as Partial<TabSyncMessage>))
    expect(seen).toEqual(['bye'])
  })
})

import { describe, expect, it } from 'vitest'
import { FakeEngine, line } from './fakeEngine'
import { createPaneSyncGroup, type PaneSyncMember } from './paneGroup'
import { createPaneDrawingRelay, createPaneGhostRelay } from './relays'

const W = { from: 1_000, to: 9_000, plotW: 600 }
const member = (id: string, over: Partial<PaneSyncMember> = {}): PaneSyncMember => ({ id, visible: true, crosshair: true, move: true, ...over })

function group(symbols: (string | null)[], members?: PaneSyncMember[]) {
  const g = createPaneSyncGroup()
  g.setSession('sample')
  const engines = symbols.map((s, i) => new FakeEngine('p' + (i + 1), s))
  const stops = engines.map((e, i) => g.register('p' + (i + 1), e))
  g.setMembers(members ?? engines.map((_, i) => member('p' + (i + 1))))
  return { g, engines, stops }
}

describe('pane sync group', () => {
  it('shows the owner crosshair on the other synced panes of the session, whatever their symbol', () => {
    const { g, engines } = group(['EURUSD', 'XAUUSD', 'EURUSD'], [member('p1'), member('p2'), member('p3', { crosshair: false })])
    const [a, b, c] = engines as [FakeEngine, FakeEngine, FakeEngine]
    a.cross(5_000)
    expect([a.external, b.external, c.external, g.crosshairOwner()]).toEqual([null, 5_000, null, 'p1'])
    b.cross(6_000)
    expect([a.external, b.external, g.crosshairOwner()]).toEqual([6_000, null, 'p2'])
    a.cross(null)
    expect(a.external).toBe(6_000)
    b.cross(null)
    expect([a.external, b.external, g.crosshairOwner()]).toEqual([null, null, null])
  })

  it('moves every move-synced pane of the session with the source view, and a resized pane adopts the group window', () => {
    const { g, engines } = group(['EURUSD', 'XAUUSD', 'GBPUSD'], [member('p1'), member('p2'), member('p3', { move: false })])
    const [a, b, c] = engines as [FakeEngine, FakeEngine, FakeEngine]
    a.view(W)
    expect([b.window, c.window, g.lastWindow()]).toEqual([W, null, W])
    b.window = { from: 2_000, to: 8_000, plotW: 600 }
    a.view({ from: 0, to: 1, plotW: 300 }, 'resize')
    expect(a.window).toEqual({ from: 2_000, to: 8_000, plotW: 300 })
    expect(g.lastWindow()).toEqual(W)
  })

  it('ignores panes outside the session, stale context keys, and events raised while it applies one', () => {
    const { g, engines } = group(['EURUSD', 'EURUSD'])
    const [a, b] = engines as [FakeEngine, FakeEngine]
    b.key = 'p2|live|acc|1|EURUSD|H1'
    a.view(W)
    expect(b.window).toBeNull()
    g.dispatch({ kind: 'cross', pane: 'p1', contextKey: 'p1|sample|XAUUSD|1h', session: 'sample', time: 1 })
    g.dispatch({ kind: 'cross', pane: 'p1', contextKey: a.key, session: 'live|acc|1', time: 1 })
    expect(g.crosshairOwner()).toBeNull()
    // A pane that follows and reports the new view back does not start a ping-pong.
    b.key = 'p2|sample|EURUSD|1h'
    b.setTimeWindow = (w) => {
      b.view({ ...w, plotW: 600 })
      return true
    }
    a.view(W)
    expect(a.window).toEqual(W)
  })

  it('lets go of crosshairs and the last window when members, session or registration change', () => {
    const { g, engines, stops } = group(['EURUSD', 'EURUSD', 'EURUSD'])
    const [a, b, c] = engines as [FakeEngine, FakeEngine, FakeEngine]
    a.cross(7)
    a.view(W)
    g.setMembers([member('p1'), member('p2', { crosshair: false }), member('p3')])
    expect([b.external, c.external, g.lastWindow()]).toEqual([null, 7, W])
    g.setMembers([member('p1', { crosshair: false }), member('p2'), member('p3', { visible: false })])
    expect([c.external, g.crosshairOwner(), g.lastWindow()]).toEqual([null, null, null])
    g.setMembers([member('p1'), member('p2'), member('p3')])
    b.cross(9)
    stops[1]!()
    expect([a.external, c.external, g.crosshairOwner()]).toEqual([null, null, null])
    a.cross(3)
    g.setSession('live|acc|1')
    expect([c.external, g.crosshairOwner()]).toEqual([null, null])
  })

  it('clears the crosshairs when the owner reports null after losing its chart', () => {
    const { g, engines } = group(['EURUSD', 'EURUSD'])
    const [a, b] = engines as [FakeEngine, FakeEngine]
    a.cross(4)
    a.key = null
    a.cross(null)
    expect([b.external, g.crosshairOwner()]).toEqual([null, null])
  })
})

function relayOf(engines: FakeEngine[]) {
  const map = new Map(engines.map((e, i) => ['p' + (i + 1), e]))
  return createPaneDrawingRelay([...map.keys()], (id) => map.get(id))
}

describe('pane drawing relay', () => {
  it('copies an edit to the panes of the same symbol only, and a removal too', () => {
    const a = new FakeEngine('p1', 'EURUSD')
    const b = new FakeEngine('p2', 'EURUSD')
    const c = new FakeEngine('p3', 'XAUUSD')
    const stop = relayOf([a, b, c])
    a.put(line(1))
    expect(b.drawings).toEqual([line(1)])
    expect(c.drawings).toEqual([])
    b.put(line(1, 1.5))
    expect(a.drawings).toEqual([line(1, 1.5)])
    a.remove(1)
    expect(b.drawings).toEqual([])
    stop()
    a.put(line(2))
    expect(b.drawings).toEqual([])
  })

  it('ends a bounce: the copy is not relayed back, and merging it again changes nothing', () => {
    const a = new FakeEngine('p1', 'EURUSD')
    const b = new FakeEngine('p2', 'EURUSD')
    relayOf([a, b])
    a.put(line(1))
    const merges = a.merges.length
    // The copy's own change notice, had it come later, finds nothing new.
    b.changed()
    expect(a.merges.length).toBe(merges)
    expect(b.mergeDrawings(JSON.stringify([line(1)]))).toBe('unchanged')
  })

  it('holds an edit for a pane still loading and gives it after the load only on the same symbol', () => {
    const a = new FakeEngine('p1', 'EURUSD')
    const b = new FakeEngine('p2', null)
    const c = new FakeEngine('p3', null)
    relayOf([a, b, c])
    a.put(line(1))
    b.show('EURUSD', [line(9)])
    c.show('XAUUSD')
    expect(b.drawings).toEqual([line(9), line(1)])
    expect(c.drawings).toEqual([])
  })

  it('waits out a gesture on the receiving pane, and the receiver\'s own edit wins over what waits', () => {
    const a = new FakeEngine('p1', 'EURUSD')
    const b = new FakeEngine('p2', 'EURUSD')
    relayOf([a, b])
    b.busy = true
    a.put(line(1, 1.1))
    a.put(line(2, 1.2))
    expect(b.drawings).toEqual([])
    // The gesture ends with the user moving line 1 on this pane.
    b.busy = false
    b.put(line(1, 1.9))
    expect(b.drawings).toEqual([line(1, 1.9), line(2, 1.2)])
    expect(a.drawings).toEqual([line(1, 1.9), line(2, 1.2)])
  })

  it('takes a symbol switch for no edit', () => {
    const a = new FakeEngine('p1', 'EURUSD')
    const b = new FakeEngine('p2', 'XAUUSD')
    relayOf([a, b])
    a.show('XAUUSD', [line(5)])
    expect(b.drawings).toEqual([])
  })
})

describe('pane ghost relay', () => {
  it('shows a drawing in progress on the same symbol, and clears it at the end or on dispose', () => {
    const a = new FakeEngine('p1', 'EURUSD')
    const b = new FakeEngine('p2', 'EURUSD')
    const c = new FakeEngine('p3', 'XAUUSD')
    const map = new Map([['p1', a], ['p2', b], ['p3', c]])
    const stop = createPaneGhostRelay([...map.keys()], (id) => map.get(id))
    const live = { type: 'LineToolTrendLine', pts: [{ t: 1, p: 1.1 }] }
    a.live = live
    a.frame()
    expect([b.ghost, c.ghost]).toEqual([live, null])
    a.live = null
    a.frame()
    expect(b.ghost).toBeNull()
    a.live = live
    a.frame()
    stop()
    expect(b.ghost).toBeNull()
  })
})

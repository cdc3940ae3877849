import { describe, expect, it } from 'vitest'
import type { NewPlatformAlert } from '../alerts/alertModel'
import { createLevelTracker, createLevelTracking, type TrackedSnapshot } from './levelTracker'
import type { SltpConfirmation } from './orderModel'

const KEY = '["c:/mt5/terminal64.exe",1001,"Demo"]'

type Pos = TrackedSnapshot['positions'][number]
const pos = (sl: number, tp: number, extra: Partial<Pos> = {}): Pos => ({ positionId: 7, symbol: 'EURUSD', sl, tp, ...extra })
const snap = (readAt: number, positions: Pos[], extra: Partial<TrackedSnapshot> = {}): TrackedSnapshot => ({ readAt, currency: 'USD', positions, ...extra })

function setup() {
  const alerts: NewPlatformAlert[] = []
  const tracker = createLevelTracker(KEY, (a) => alerts.push(a))
  return { alerts, tracker, feed: (s: TrackedSnapshot) => tracker.snapshot(KEY, s) }
}

const confirmation = (over: Partial<SltpConfirmation> = {}): SltpConfirmation => ({
  positionId: 7,
  symbol: 'EURUSD',
  before: { sl: 1.1, tp: 1.2 },
  after: { sl: 1.1, tp: 0 },
  sendAt: 150,
  readAt: 200,
  ...over,
})

describe('level tracker', () => {
  it('builds its records from the first snapshot, then announces a change once per read time', () => {
    const { alerts, feed } = setup()
    feed(snap(100, [pos(1.1, 1.2)]))
    expect(alerts).toEqual([])
    feed(snap(200, [pos(1.1, 1.3, { levelMoney: { sl: -10, tp: 20 }, levelMoneyBefore: { sl: 1.1, tp: 1.2, money: { sl: -10, tp: 10 } } })]))
    feed(snap(200, [pos(1.1, 1.4)]))
    feed(snap(150, [pos(1.1, 1.5)]))
    expect(alerts).toEqual([
      {
        accountKey: KEY,
        id: 'levels:7:r200:1.1:1.3:1',
        kind: 'position-levels-changed',
        category: 'orders',
        positionId: 7,
        at: 200,
        symbol: 'EURUSD',
        detail: '',
        levelImpact: { currency: 'USD', before: { sl: -10, tp: 10 }, after: { sl: -10, tp: 20 } },
        levels: { before: { sl: 1.1, tp: 1.2 }, after: { sl: 1.1, tp: 1.3 } },
      },
    ])
  })

  it('reads the positions read time first and skips positions updated earlier than the record', () => {
    const { alerts, feed } = setup()
    feed(snap(100, [pos(1, 2, { updatedAt: 50 })], { positionsReadAt: 90 }))
    feed(snap(300, [pos(1, 3, { updatedAt: 40 })], { positionsReadAt: 95 }))
    expect(alerts).toEqual([])
    feed(snap(300, [pos(1, 3, { updatedAt: 60 })], { positionsReadAt: 96 }))
    expect(alerts.map((a) => [a.id, a.at])).toEqual([['levels:7:m60:1:3:1', 96]])
  })

  it('announces a change made here once, from the confirmation, when the next snapshot reads it back', () => {
    const { alerts, tracker, feed } = setup()
    feed(snap(100, [pos(1.1, 1.2)]))
    const finish = tracker.startLocal()
    feed(snap(140, [pos(1.1, 1.2)])) // before the send: processed without the confirmation
    feed(snap(180, [pos(1.1, 0)])) // after the send: the confirmation announces it
    feed(snap(260, [pos(1.1, 0)])) // after the confirmation: stays queued, then changes nothing
    expect(alerts).toEqual([])
    finish(confirmation({ levelImpact: { currency: 'USD', before: { sl: -5, tp: 9 }, after: { sl: -5, tp: null } } }))
    finish(null)
    expect(alerts.map((a) => [a.id, a.levels, a.levelImpact])).toEqual([
      ['levels:7:r200:1.1:0:1', { before: { sl: 1.1, tp: 1.2 }, after: { sl: 1.1, tp: 0 } }, { currency: 'USD', before: { sl: -5, tp: 9 }, after: { sl: -5, tp: null } }],
    ])
    feed(snap(300, [pos(1.1, 0)]))
    expect(alerts).toHaveLength(1)
  })

  it('processes a snapshot read before the send that already shows another change', () => {
    const { alerts, tracker, feed } = setup()
    feed(snap(100, [pos(1.1, 1.2)]))
    const finish = tracker.startLocal()
    feed(snap(140, [pos(1.0, 1.2)])) // changed in MT5 before the send
    finish(confirmation({ before: { sl: 1.0, tp: 1.2 }, after: { sl: 1.0, tp: 0 } }))
    expect(alerts.map((a) => a.id)).toEqual(['levels:7:r140:1:1.2:1', 'levels:7:r200:1:0:1'])
  })

  it('gives identical changes under one stamp ids ending in 1 and 2', () => {
    const { alerts, tracker, feed } = setup()
    feed(snap(100, [pos(1, 2, { updatedAt: 50 })]))
    tracker.startLocal()(confirmation({ before: { sl: 1, tp: 2 }, after: { sl: 1, tp: 3 }, updatedAt: 77, readAt: 110 }))
    tracker.startLocal()(confirmation({ before: { sl: 1, tp: 2 }, after: { sl: 1, tp: 3 }, updatedAt: 77, readAt: 120 }))
    expect(alerts.map((a) => a.id)).toEqual(['levels:7:m77:1:3:1', 'levels:7:m77:1:3:2'])
  })

  it('forgets a position that leaves; its return announces nothing; a new symbol only re-bases', () => {
    const { alerts, feed } = setup()
    feed(snap(100, [pos(1, 2)]))
    feed(snap(200, []))
    feed(snap(300, [pos(1, 5)]))
    feed(snap(400, [pos(1, 6, { symbol: 'GBPUSD' })]))
    expect(alerts).toEqual([])
    feed(snap(500, [pos(1, 7, { symbol: 'GBPUSD' })]))
    expect(alerts.map((a) => a.symbol)).toEqual(['GBPUSD'])
  })

  it('keeps the sink out: a throwing sink and a finisher after a reset change nothing', () => {
    const tracker = createLevelTracker(KEY, () => {
      throw new Error('full')
    })
    tracker.snapshot(KEY, snap(100, [pos(1, 2)]))
    expect(() => tracker.snapshot(KEY, snap(200, [pos(1, 3)]))).not.toThrow()
    const { alerts, tracker: t2, feed } = setup()
    feed(snap(100, [pos(1, 2)]))
    const finish = t2.startLocal()
    t2.reset()
    finish(confirmation({ before: { sl: 1, tp: 2 }, after: { sl: 1, tp: 3 } }))
    expect(alerts).toEqual([])
    feed(snap(50, [pos(1, 2)])) // a reset forgets the last read time too
    feed(snap(60, [pos(1, 4)]))
    expect(alerts).toHaveLength(1)
  })
})

describe('level tracking of the accounts hook', () => {
  const target = { key: KEY, terminalPath: 'C:/MT5/terminal64.exe', login: 1001, server: 'Demo', epoch: 2 }
  const snapshotAction = (readAt: number, positions: Pos[], epoch = 2) =>
    ({ type: 'snapshot', key: KEY, epoch, snapshot: { ...snap(readAt, positions), positions } }) as never

  it('follows the loop target, feeds only its snapshots read since its start and drops on a switch', () => {
    const alerts: NewPlatformAlert[] = []
    const tracking = createLevelTracking((a) => alerts.push(a), () => 100)
    expect(tracking.current()).toBeNull()
    tracking.onLoopChange(target)
    expect(tracking.current()).toMatchObject({ accountKey: KEY, epoch: 2 })
    const state = {} as never
    tracking.onAction(snapshotAction(50, [pos(1, 2)]), state) // read before the start
    tracking.onAction(snapshotAction(120, [pos(1, 3)]), state)
    tracking.onAction(snapshotAction(130, [pos(1, 4)], 1), state) // an older epoch
    tracking.onAction(snapshotAction(140, [pos(1, 5)]), state)
    expect(alerts.map((a) => a.id)).toEqual(['levels:7:r140:1:5:1'])
    tracking.onPassFailed(target, 'terminal_disconnected')
    tracking.onAction(snapshotAction(150, [pos(1, 6)]), state)
    expect(alerts).toHaveLength(1)
    tracking.onAction({ type: 'switchStarted', target: { terminalPath: 'x', login: 1, server: 's' } } as never, state)
    expect(tracking.current()).toBeNull()
  })
})

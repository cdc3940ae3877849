// The level tracker: every change of an open position's stop loss or take profit becomes one
// "position-levels-changed" alert, whether it was made here or in MT5. It learns the levels from
// the account snapshots and from the confirmation of a change made here, which arrives between
// two snapshots; snapshots read while such a change is in flight wait for its confirmation, so
// that the change is announced once, by the confirmation.
import type { LiveAccountsAction, LiveAccountsState } from '../account/accountsState'
import type { LevelMoneyBefore, LivePosition, LiveSnapshot } from '../account/client'
import { checkLevelImpact, type LevelImpact, type LevelMoney } from '../account/figures'
import type { LoopTarget } from '../account/sessionLoop'
import { terminalKey } from '../account/terminalInput'
import type { NewPlatformAlert } from '../alerts/alertModel'
import { isId, type SltpConfirmation } from './orderModel'
import type { LevelChangeTracker } from './ticketActions'

/** The snapshot fields the tracker reads. */
export type TrackedSnapshot = Pick<LiveSnapshot, 'readAt' | 'positionsReadAt' | 'currency'> & {
  readonly positions: readonly Pick<LivePosition, 'positionId' | 'symbol' | 'sl' | 'tp' | 'updatedAt' | 'levelMoney' | 'levelMoneyBefore'>[]
}

export type LevelAlertSink = (alert: NewPlatformAlert) => void

export interface LevelTracker {
  snapshot(key: string, snapshot: TrackedSnapshot): void
  /** A change made here begins; the finisher acts once, with the confirmation or nothing. */
  startLocal(): (confirmation?: SltpConfirmation | null) => void
  reset(): void
}

interface LevelRecord {
  readonly symbol: string
  readonly sl: number
  readonly tp: number
  readonly updatedAt?: number
  readonly readAt: number
  readonly currency?: string
  readonly levelMoney?: LevelMoney
}

const NO_MONEY: LevelMoney = { sl: null, tp: null }

const isLevelValue = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v >= 0

export function readTimeOf(snapshot: Pick<TrackedSnapshot, 'readAt' | 'positionsReadAt'>): number {
  return typeof snapshot.positionsReadAt === 'number' ? snapshot.positionsReadAt : snapshot.readAt
}

export function createLevelTracker(accountKey: string, sink: LevelAlertSink): LevelTracker {
  let tracked = new Map<number, LevelRecord>()
  let stamps = new Map<number, { stamp: string; counts: Map<string, number> }>()
  let lastRead = -Infinity
  let inFlight = 0
  let queue: TrackedSnapshot[] = []
  let generation = 0

  function announce(positionId: number, a: LevelRecord | Omit<LevelRecord, 'symbol' | 'readAt'>, b: LevelRecord): void {
    if (a.sl === b.sl && a.tp === b.tp) return
    let impact: LevelImpact | undefined
    if (a.currency === b.currency && (a.levelMoney || b.levelMoney)) {
      impact = checkLevelImpact({ currency: b.currency, before: a.levelMoney ?? NO_MONEY, after: b.levelMoney ?? NO_MONEY })
    }
    const stamp = b.updatedAt !== undefined ? 'm' + b.updatedAt : 'r' + b.readAt
    let held = stamps.get(positionId)
    if (!held || held.stamp !== stamp) {
      held = { stamp, counts: new Map() }
      stamps.set(positionId, held)
    }
    const text = b.sl + ':' + b.tp
    const count = (held.counts.get(text) ?? 0) + 1
    held.counts.set(text, count)
    const alert: NewPlatformAlert = {
      accountKey,
      id: 'levels:' + positionId + ':' + stamp + ':' + text + ':' + count,
      kind: 'position-levels-changed',
      category: 'orders',
      positionId,
      at: b.readAt,
      symbol: b.symbol,
      detail: '',
      ...(impact ? { levelImpact: impact } : {}),
      levels: { before: { sl: a.sl, tp: a.tp }, after: { sl: b.sl, tp: b.tp } },
    }
    try {
      sink(alert)
    } catch {
      // the alert store's trouble is not the tracker's
    }
  }

  const baseMoney = (before: LevelMoneyBefore | undefined, a: LevelRecord): LevelMoney | undefined =>
    before && before.sl === a.sl && before.tp === a.tp ? before.money : a.levelMoney

  function process(snapshot: TrackedSnapshot, c: SltpConfirmation | null): void {
    const t = readTimeOf(snapshot)
    if (!(typeof t === 'number' && t > lastRead)) return
    lastRead = t
    const seen = new Set<number>()
    for (const p of snapshot.positions) {
      const id = p.positionId
      if (!isId(id) || !isLevelValue(p.sl) || !isLevelValue(p.tp)) continue
      seen.add(id)
      if (c && id === c.positionId && (p.sl !== c.before.sl || p.tp !== c.before.tp)) continue
      const a = tracked.get(id)
      if (a && a.readAt >= t) continue
      if (a && a.updatedAt !== undefined && p.updatedAt !== undefined && p.updatedAt < a.updatedAt) continue
      const b: LevelRecord = {
        symbol: p.symbol,
        sl: p.sl,
        tp: p.tp,
        ...(p.updatedAt !== undefined ? { updatedAt: p.updatedAt } : {}),
        readAt: t,
        currency: snapshot.currency,
        ...(p.levelMoney ? { levelMoney: p.levelMoney } : {}),
      }
      // A position that changed its symbol is only re-based.
      if (a && a.symbol === b.symbol) {
        const money = baseMoney(p.levelMoneyBefore, a)
        announce(id, { ...a, ...(money ? { levelMoney: money } : {}) }, b)
      }
      tracked.set(id, b)
    }
    for (const [id, rec] of tracked) {
      if (seen.has(id) || (c && id === c.positionId) || rec.readAt >= t) continue
      tracked.delete(id)
      stamps.delete(id)
    }
  }

  function drain(): void {
    const held = queue
    queue = []
    for (const s of held) process(s, null)
  }

  function reset(): void {
    tracked = new Map()
    stamps = new Map()
    lastRead = -Infinity
    inFlight = 0
    queue = []
    generation++
  }

  return {
    snapshot(key, snapshot) {
      if (key !== accountKey) {
        reset()
        return
      }
      if (inFlight > 0) queue.push(snapshot)
      else process(snapshot, null)
    },
    startLocal() {
      inFlight++
      const gen = generation
      let done = false
      return (c) => {
        if (done || gen !== generation) return
        done = true
        inFlight--
        if (c) {
          const later: TrackedSnapshot[] = []
          for (const s of queue) {
            const t = readTimeOf(s)
            if (t <= c.readAt) process(s, t >= c.sendAt ? c : null)
            else later.push(s)
          }
          queue = later
          const impact = c.levelImpact
          const currency = impact ? { currency: impact.currency } : {}
          const b: LevelRecord = {
            symbol: c.symbol,
            sl: c.after.sl,
            tp: c.after.tp,
            ...(c.updatedAt !== undefined ? { updatedAt: c.updatedAt } : {}),
            readAt: c.readAt,
            ...currency,
            ...(impact ? { levelMoney: impact.after } : {}),
          }
          announce(c.positionId, { sl: c.before.sl, tp: c.before.tp, ...currency, ...(impact ? { levelMoney: impact.before } : {}) }, b)
          tracked.set(c.positionId, b)
        }
        if (inFlight === 0) drain()
      }
    },
    reset,
  }
}

/** What the accounts hook tells the level tracking, and the tracker the SL/TP runner reports to. */
export interface LevelTracking {
  onAction(action: LiveAccountsAction, state: LiveAccountsState): void
  onLoopChange(target: LoopTarget | null): void
  onPassFailed(target: LoopTarget, code: string): void
  current(): LevelChangeTracker | null
}

/**
 * One tracker per active connection (the session loop's account and epoch): fed every snapshot of
 * that account read at or after its start, reset when its terminal connects again, its pass fails
 * or the terminal reports another login, and dropped on a switch, on activating another account
 * and on removing the account or its terminal.
 */
export function createLevelTracking(sink: LevelAlertSink, now: () => number = Date.now): LevelTracking {
  type Held = { key: string; epoch: number; terminalKey: string; login: number; server: string; start: number; tracker: LevelTracker; handle: LevelChangeTracker }
  let held: Held | null = null

  const drop = () => {
    held = null
  }
  const reset = (h: Held) => {
    h.tracker.reset()
    h.start = now()
  }

  return {
    onLoopChange(target) {
      if (!target) return drop()
      if (held && held.key === target.key && held.epoch === target.epoch) return
      const tracker = createLevelTracker(target.key, sink)
      held = {
        key: target.key,
        epoch: target.epoch,
        terminalKey: terminalKey(target.terminalPath),
        login: target.login,
        server: target.server,
        start: now(),
        tracker,
        handle: { accountKey: target.key, epoch: target.epoch, beginLocalChange: () => tracker.startLocal() },
      }
    },
    onPassFailed(target) {
      if (held && held.key === target.key && held.epoch === target.epoch) reset(held)
    },
    onAction(action) {
      const h = held
      if (!h) return
      switch (action.type) {
        case 'snapshot':
          if (action.key === h.key && action.epoch === h.epoch && readTimeOf(action.snapshot) >= h.start) h.tracker.snapshot(h.key, action.snapshot)
          return
        case 'connected':
          if (terminalKey(action.session.identity.terminalPath) === h.terminalKey) reset(h)
          return
        case 'refreshed': {
          const id = action.session.identity
          if (action.key === h.key && (id.login !== h.login || id.server !== h.server)) reset(h)
          return
        }
        case 'switchStarted':
          return drop()
        case 'activate':
          if (action.key !== h.key) drop()
          return
        case 'remove':
          if (action.key === h.key) drop()
          return
        case 'removeTerminal':
          if (action.terminalKey === h.terminalKey) drop()
          return
      }
    },
    current: () => held?.handle ?? null,
  }
}

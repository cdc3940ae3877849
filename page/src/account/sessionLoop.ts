// The session loop: keeps the active account fresh, one pass every few seconds, for as long as
// its target (account, terminal path, login, server and epoch) stays the same.
import type { LiveAccountsAction, ReadyChartTarget } from './accountsState'
import type { LiveSession, LiveSnapshot } from './client'
import { errorCodeOf } from './errors'

/** The pause between passes. */
export const SESSION_PAUSE_MS = 3000
/** A confirmed terminal is discovered again once this much time has passed. */
export const RECONFIRM_MS = 240_000

/** Codes that end a pass without marking the account: the next pass discovers again. */
export const QUIET_CODES: readonly string[] = ['account_context_stale', 'switch_in_progress']

export function isQuietCode(code: string): boolean {
  return QUIET_CODES.includes(code)
}

/**
 * What the chart data store does inside the loop. Until the store joins, the loop runs with
 * `idleChartSteps()`: no chart work and a plain wake-able pause.
 */
export interface ChartSteps {
  /** One refresh of the charts of the target; rejects only with a quiet code, which ends the pass. */
  refreshCharts(session: LiveSession, target: ReadyChartTarget, alive: () => boolean): Promise<void>
  /** Starts the tick loop and returns its stop. */
  runTickLoop(session: LiveSession, target: ReadyChartTarget, alive: () => boolean): () => void
  /** The open positions' symbols, after every snapshot. */
  setPositionSymbols(target: ReadyChartTarget, symbols: string[]): void
  /** The pause: at once when a wake-up is pending, else after `ms` or at the next wake-up. */
  waitForWake(ms: number): Promise<void>
  /** A wake-up: the pause running now (or the next one) ends at once. */
  wake(): void
}

export interface WakeSource {
  wait(ms: number): Promise<void>
  wake(): void
}

/** A pause that a wake-up cuts short; a wake-up with no pause running is kept for the next. */
export function createWakeSource(): WakeSource {
  let pending = false
  const waiters = new Set<() => void>()
  return {
    wake() {
      pending = true
      for (const w of [...waiters]) w()
    },
    wait(ms) {
      if (pending) {
        pending = false
        return Promise.resolve()
      }
      return new Promise((resolve) => {
        const done = () => {
          clearTimeout(timer)
          waiters.delete(done)
          pending = false
          resolve()
        }
        const timer = setTimeout(done, ms)
        waiters.add(done)
      })
    },
  }
}

/** The loop's chart step before the chart data store exists: nothing to refresh, nothing to tick. */
export function idleChartSteps(): ChartSteps {
  const wake = createWakeSource()
  return {
    refreshCharts: () => Promise.resolve(),
    runTickLoop: () => () => {},
    setPositionSymbols: () => {},
    waitForWake: (ms) => wake.wait(ms),
    wake: () => wake.wake(),
  }
}

/** The account the loop keeps fresh. */
export interface LoopTarget {
  key: string
  terminalPath: string
  login: number
  server: string
  epoch: number
}

export interface SessionLoopServices {
  /** Discovery through the connect queue. */
  connect(terminalPath: string): Promise<LiveSession>
  /** The account snapshot through the connect queue. */
  read(session: LiveSession): Promise<LiveSnapshot>
  wait(ms: number): Promise<void>
  now(): number
  chart: ChartSteps['refreshCharts']
  tick: ChartSteps['runTickLoop']
  setPositionSymbols: ChartSteps['setPositionSymbols']
}

export interface SessionLoopEvents {
  dispatch(action: LiveAccountsAction): void
  /** A pass failed (quiet codes included): whatever follows the account's changes starts afresh. */
  onFailure?(code: string): void
}

/** Starts the loop; returns its stop, which also ends a pause at once and stops the tick loop. */
export function runSessionLoop(target: LoopTarget, services: SessionLoopServices, events: SessionLoopEvents): () => void {
  const { key, epoch } = target
  const scope: ReadyChartTarget = { kind: 'ready', key, epoch }
  let running = true
  const alive = () => running
  let endPause = () => {}
  const stopped = new Promise<void>((resolve) => (endPause = resolve))
  let stopTick: (() => void) | null = null
  const haltTick = () => {
    const stop = stopTick
    stopTick = null
    stop?.()
  }
  let session: LiveSession | null = null
  let confirmedAt = 0

  const pass = async () => {
    try {
      if (!session || services.now() - confirmedAt > RECONFIRM_MS) {
        haltTick()
        session = null
        const found = await services.connect(target.terminalPath)
        if (!running) return
        events.dispatch({ type: 'refreshed', key, session: found, epoch })
        if (found.identity.login === target.login && found.identity.server === target.server) {
          session = found
          confirmedAt = services.now()
        }
      }
      if (!session) return
      const snapshot = await services.read(session)
      if (!running) return
      events.dispatch({ type: 'snapshot', key, snapshot, epoch })
      try {
        await services.chart(session, scope, alive)
      } catch (e) {
        if (isQuietCode(errorCodeOf(e))) throw e
      }
      if (!running) return
      services.setPositionSymbols(scope, [...new Set(snapshot.positions.map((p) => p.symbol))])
      if (!stopTick) stopTick = services.tick(session, scope, alive)
    } catch (e) {
      if (!running) return
      const code = errorCodeOf(e)
      haltTick()
      session = null
      events.onFailure?.(code)
      if (!isQuietCode(code)) events.dispatch({ type: 'failed', key, code, epoch })
    }
  }

  void (async () => {
    while (running) {
      await pass()
      if (!running) return
      await Promise.race([services.wait(SESSION_PAUSE_MS), stopped])
    }
  })()

  return () => {
    if (!running) return
    running = false
    endPause()
    haltTick()
  }
}

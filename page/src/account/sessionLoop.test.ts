import type { LiveAccountsAction } from './accountsState'
import { checkSnapshotReply, type LiveSession } from './client'
import { TerminalError } from './errors'
import { LOGIN, PATH, SERVER, session, snapshotReply } from './fixtures'
import { createWakeSource, runSessionLoop, type LoopTarget, type SessionLoopServices } from './sessionLoop'

const TARGET: LoopTarget = { key: 'k', terminalPath: PATH, login: LOGIN, server: SERVER, epoch: 3 }

/** A loop over scripted services; each log line is one call or one dispatched action. */
function loop(
  script: { connect?: (n: number) => LiveSession | Promise<LiveSession>; read?: (n: number) => unknown; chart?: (n: number) => void } = {},
) {
  const log: string[] = []
  const actions: LiveAccountsAction[] = []
  const wake = createWakeSource()
  let connects = 0
  let reads = 0
  let charts = 0
  let ticking = 0
  const s = session()
  const services: SessionLoopServices = {
    connect: async (path) => {
      log.push('connect ' + (path === PATH ? 'path' : path))
      return script.connect ? script.connect(++connects) : s
    },
    read: async (held) => {
      log.push('read')
      await script.read?.(++reads)
      return checkSnapshotReply(snapshotReply(held), held)
    },
    wait: (ms) => wake.wait(ms),
    now: () => Date.now(),
    chart: async (_session, target) => {
      log.push('chart ' + target.key + '@' + target.epoch)
      script.chart?.(++charts)
    },
    tick: () => {
      log.push('tick start')
      ticking++
      return () => {
        log.push('tick stop')
        ticking--
      }
    },
    setPositionSymbols: (_target, symbols) => log.push('symbols ' + symbols.join(',')),
  }
  const failures: string[] = []
  const stop = runSessionLoop(TARGET, services, {
    dispatch: (a) => {
      actions.push(a)
      log.push(a.type + ('code' in a ? ' ' + a.code : '') + ('epoch' in a ? ' @' + a.epoch : ''))
    },
    onFailure: (code) => failures.push(code),
  })
  return { log, actions, stop, wake, failures, ticking: () => ticking }
}

const fail = (code: string) => {
  throw new TerminalError(code)
}

beforeEach(() => {
  vi.useFakeTimers()
})
afterEach(() => {
  vi.useRealTimers()
})

describe('the session loop', () => {
  it('discovers first, then reads every 3 s with the chart step, the symbols and one tick loop', async () => {
    const l = loop()
    await vi.advanceTimersByTimeAsync(0)
    expect(l.log).toEqual(['connect path', 'refreshed @3', 'read', 'snapshot @3', 'chart k@3', 'symbols EURUSD', 'tick start'])
    l.log.length = 0
    await vi.advanceTimersByTimeAsync(2999)
    expect(l.log).toEqual([])
    await vi.advanceTimersByTimeAsync(1)
    expect(l.log).toEqual(['read', 'snapshot @3', 'chart k@3', 'symbols EURUSD'])
    expect(l.ticking()).toBe(1)
    l.stop()
  })

  it('confirms the terminal again once more than 240 s have passed', async () => {
    const l = loop()
    await vi.advanceTimersByTimeAsync(240_000)
    expect(l.log.filter((x) => x.startsWith('connect'))).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(3000)
    const since = l.log.slice(l.log.lastIndexOf('connect path') - 1)
    expect(since).toEqual(['tick stop', 'connect path', 'refreshed @3', 'read', 'snapshot @3', 'chart k@3', 'symbols EURUSD', 'tick start'])
    l.stop()
  })

  it('after a failure forgets the session and discovers again every pass, about every 3 s, until it answers', async () => {
    const l = loop({
      read: (n) => n === 2 && fail('terminal_disconnected'),
      connect: (n) => (n >= 2 && n <= 3 ? fail('terminal_init_failed') : session()),
    })
    await vi.advanceTimersByTimeAsync(3000)
    expect(l.log.slice(-3)).toEqual(['read', 'tick stop', 'failed terminal_disconnected @3'])
    expect(l.failures).toEqual(['terminal_disconnected'])
    l.log.length = 0
    await vi.advanceTimersByTimeAsync(6000)
    expect(l.log).toEqual(['connect path', 'failed terminal_init_failed @3', 'connect path', 'failed terminal_init_failed @3'])
    l.log.length = 0
    await vi.advanceTimersByTimeAsync(3000)
    expect(l.log).toEqual(['connect path', 'refreshed @3', 'read', 'snapshot @3', 'chart k@3', 'symbols EURUSD', 'tick start'])
    l.stop()
  })

  it('ends a pass quietly on a stale context or a running switch, also from the chart step', async () => {
    const l = loop({
      read: (n) => n === 1 && fail('account_context_stale'),
      chart: (n) => (n === 1 ? fail('switch_in_progress') : n === 2 ? fail('chart_answer_invalid') : undefined),
    })
    await vi.advanceTimersByTimeAsync(0)
    expect(l.log).toEqual(['connect path', 'refreshed @3', 'read'])
    await vi.advanceTimersByTimeAsync(3000)
    expect(l.log.slice(3)).toEqual(['connect path', 'refreshed @3', 'read', 'snapshot @3', 'chart k@3'])
    expect(l.failures).toEqual(['account_context_stale', 'switch_in_progress'])
    l.log.length = 0
    // Any other chart failure is swallowed: the pass goes on.
    await vi.advanceTimersByTimeAsync(3000)
    expect(l.log).toEqual(['connect path', 'refreshed @3', 'read', 'snapshot @3', 'chart k@3', 'symbols EURUSD', 'tick start'])
    expect(l.actions.some((a) => a.type === 'failed')).toBe(false)
    l.stop()
  })

  it('rediscovers every pass while the terminal reports another account, reading nothing', async () => {
    const l = loop({ connect: () => session({ login: 222 }) })
    await vi.advanceTimersByTimeAsync(6000)
    expect(l.log).toEqual(['connect path', 'refreshed @3', 'connect path', 'refreshed @3', 'connect path', 'refreshed @3'])
    l.stop()
  })

  it('is woken early, and skips the pause for a wake-up that came during the pass', async () => {
    let release = () => {}
    const l = loop({ read: (n) => (n === 3 ? new Promise<void>((r) => (release = r)) : undefined) })
    await vi.advanceTimersByTimeAsync(1000)
    l.wake.wake()
    await vi.advanceTimersByTimeAsync(0)
    expect(l.log.filter((x) => x === 'read')).toHaveLength(2)
    await vi.advanceTimersByTimeAsync(3000)
    expect(l.log.filter((x) => x === 'read')).toHaveLength(3)
    l.wake.wake()
    release()
    await vi.advanceTimersByTimeAsync(0)
    expect(l.log.filter((x) => x === 'read')).toHaveLength(4)
    l.stop()
  })

  it('stops at once: the pause ends, the tick loop stops and a late answer dispatches nothing', async () => {
    const l = loop()
    await vi.advanceTimersByTimeAsync(1000)
    l.stop()
    expect([l.ticking(), l.log.at(-1)]).toEqual([0, 'tick stop'])
    const lines = l.log.length
    await vi.advanceTimersByTimeAsync(10_000)
    expect(l.log).toHaveLength(lines)

    let answer: (s: LiveSession) => void = () => {}
    const late = loop({ connect: () => new Promise<LiveSession>((r) => (answer = r)) })
    await vi.advanceTimersByTimeAsync(0)
    late.stop()
    answer(session())
    await vi.advanceTimersByTimeAsync(10_000)
    expect([late.log, late.actions]).toEqual([['connect path'], []])
  })
})

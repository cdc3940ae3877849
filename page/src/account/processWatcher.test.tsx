import { renderHook } from '@testing-library/react'
import { installFakeShell, type FakeShell } from '../frame/fakeShell'
import { initialLiveAccountsState, liveAccountsReducer, type LiveAccountsState } from './accountsState'
import { PATH, SERVER, session } from './fixtures'
import { readObservation, startProcessWatch, useTerminalProcessWatcher, type TerminalProcessAlert } from './processWatcher'

const running = (pid: number, created = '134428296024400000') => ({ status: 'running', pid, created })

describe('reading an observation', () => {
  it.each([
    [{ status: 'stopped' }, { status: 'stopped' }],
    [running(17438), { status: 'running', instance: '17438:134428296024400000' }],
    [running(4294967295, '1'), { status: 'running', instance: '4294967295:1' }],
    [{ status: 'stopped', pid: null }, null],
    [{ status: 'stopped', created: '1' }, null],
    [running(0), null],
    [running(4294967296), null],
    [running(1.5), null],
    [running(7, '0123'), null],
    [running(7, '0'), null],
    [running(7, '1'.repeat(21)), null],
    [{ status: 'running', pid: 7, created: 134428296024400000 }, null],
    [{ status: 'Running', pid: 7, created: '1' }, null],
    ['stopped', null],
  ])('%o reads as %o', (reply, expected) => {
    expect(readObservation(reply)).toEqual(expected)
  })
})

/** A watch over scripted answers: each poll takes the next one (an Error rejects the poll). */
function watch(answers: unknown[]) {
  const batches: TerminalProcessAlert[][] = []
  let polls = 0
  let inFlight = 0
  let most = 0
  const stop = startProcessWatch('acc', PATH, {
    observe: async () => {
      inFlight++
      most = Math.max(most, inFlight)
      await new Promise((r) => setTimeout(r, 500))
      inFlight--
      const a = answers[polls++]
      if (a instanceof Error) throw a
      return a
    },
    now: () => 1000,
    addAlerts: (alerts) => batches.push(alerts),
  })
  return { batches, stop, polls: () => polls, most: () => most }
}

const ids = (batches: TerminalProcessAlert[][]) => batches.map((b) => b.map((a) => a.id))

describe('the process watcher', () => {
  beforeEach(() => {
    vi.useFakeTimers()
  })
  afterEach(() => {
    vi.useRealTimers()
  })

  it('polls at once, then 3 s after each answer, never two at once; the first answer is only the baseline', async () => {
    const w = watch([running(1), running(1), running(1), running(1)])
    await vi.advanceTimersByTimeAsync(500)
    expect(w.polls()).toBe(1)
    await vi.advanceTimersByTimeAsync(2999)
    expect(w.polls()).toBe(1)
    await vi.advanceTimersByTimeAsync(501)
    expect(w.polls()).toBe(2)
    await vi.advanceTimersByTimeAsync(7000)
    expect([w.polls(), w.most(), w.batches]).toEqual([4, 1, []])
    w.stop()
  })

  it('reports a terminal closed and restarted between two polls in one batch, stopped first', async () => {
    const w = watch([running(1, '100'), running(2, '200')])
    await vi.advanceTimersByTimeAsync(4000)
    expect(w.batches).toEqual([
      [
        { accountKey: 'acc', id: 'terminal-stopped:1:100', category: 'connection', kind: 'terminal-stopped', at: 1000, detail: '' },
        { accountKey: 'acc', id: 'terminal-started:2:200', category: 'connection', kind: 'terminal-started', at: 1000, detail: '' },
      ],
    ])
    w.stop()
  })

  it('a reused pid with a new creation time is a new run', async () => {
    const w = watch([running(9, '100'), running(9, '101')])
    await vi.advanceTimersByTimeAsync(4000)
    expect(ids(w.batches)).toEqual([['terminal-stopped:9:100', 'terminal-started:9:101']])
    w.stop()
  })

  it('stopped, then failed and unreadable polls, then running: one start, nothing for the gaps', async () => {
    const w = watch([running(1), { status: 'stopped' }, new Error('terminal_process_unknown'), { status: 'stopped', pid: null }, 'x', running(2)])
    await vi.advanceTimersByTimeAsync(6 * 3500)
    expect(ids(w.batches)).toEqual([['terminal-stopped:1:134428296024400000'], ['terminal-started:2:134428296024400000']])
    w.stop()
  })

  it('stopping cancels the next poll and a poll under way ends without effect', async () => {
    const w = watch([{ status: 'stopped' }, running(1), running(2)])
    await vi.advanceTimersByTimeAsync(3600)
    expect(w.polls()).toBe(1)
    w.stop()
    await vi.advanceTimersByTimeAsync(10_000)
    expect([w.polls(), w.batches]).toEqual([2, []])
  })
})

describe('the watcher hook', () => {
  let fake: FakeShell
  beforeEach(() => {
    vi.useFakeTimers()
  })
  afterEach(() => {
    fake.uninstall()
    vi.useRealTimers()
  })

  const connected: LiveAccountsState = liveAccountsReducer(initialLiveAccountsState(), { type: 'connected', session: session(), activate: true })

  it('watches the active terminal only while live and neither restoring nor switching; a new epoch starts afresh', async () => {
    const answers = [running(1), running(2)]
    fake = installFakeShell(() => answers.shift() ?? { status: 'stopped' })
    const batches: TerminalProcessAlert[][] = []
    const { rerender, unmount } = renderHook((p: { state: LiveAccountsState; live: boolean }) => useTerminalProcessWatcher(p.state, p.live, (a) => batches.push(a)), {
      initialProps: { state: connected, live: false },
    })
    await vi.advanceTimersByTimeAsync(5000)
    rerender({ state: { ...connected, restoring: true }, live: true })
    await vi.advanceTimersByTimeAsync(5000)
    expect(fake.calls).toEqual([])

    rerender({ state: connected, live: true })
    await vi.advanceTimersByTimeAsync(0)
    expect(fake.calls).toEqual([{ cmd: 'observe_mt5_terminal_process', args: { terminalPath: PATH } }])
    const target = { key: 'k', terminalPath: PATH, login: 5120342, server: SERVER }
    const switching = liveAccountsReducer(connected, { type: 'switchStarted', target })
    rerender({ state: switching, live: true })
    await vi.advanceTimersByTimeAsync(10_000)
    expect(fake.calls).toHaveLength(1)

    // Back under epoch 1: a new watch whose first answer (another run) raises nothing.
    rerender({ state: liveAccountsReducer(switching, { type: 'switchFailed', target, code: 'switch_unknown' }), live: true })
    await vi.advanceTimersByTimeAsync(0)
    expect([fake.calls.length, batches]).toEqual([2, []])
    await vi.advanceTimersByTimeAsync(3000)
    expect(batches.map((b) => b.map((a) => a.id))).toEqual([['terminal-stopped:2:134428296024400000']])
    unmount()
    await vi.advanceTimersByTimeAsync(10_000)
    expect(fake.calls).toHaveLength(3)
  })
})

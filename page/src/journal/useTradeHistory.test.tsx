import { act, renderHook } from '@testing-library/react'
import { IDENTITY, NOW, SESSION, answerFor, deal } from './fixtures'
import type { Schedule, SnapshotCall, SnapshotHistoryRequest } from './history'
import type { HistoryLiveAccount, HistoryLiveState } from './historyState'
import { useTradeHistory, type TradeHistoryOptions } from './useTradeHistory'

const account: HistoryLiveAccount = {
  key: 'k1',
  terminalKey: IDENTITY.terminalPath.toLowerCase(),
  session: { ...SESSION, identity: { ...IDENTITY, accountEnvironment: 'Demo' } },
  mismatch: null,
}
const other: HistoryLiveAccount = {
  ...account,
  key: 'k2',
  session: { identity: { ...account.session.identity, login: 99 }, accountContext: { ...IDENTITY, login: 99, sessionId: 's-2' } },
}
const live = (fields: Partial<HistoryLiveState> = {}): HistoryLiveState => ({ accounts: [account, other], activeKey: 'k1', restoring: false, switching: null, epoch: 0, ...fields })

/** A terminal whose answers wait until the test gives them. */
function pendingTerminal() {
  const waiting: { request: SnapshotHistoryRequest; answer: (profit: number) => void; fail: (code: string) => void }[] = []
  const call: SnapshotCall = (request) =>
    new Promise((resolve, reject) => {
      waiting.push({ request, answer: (profit) => resolve(answerFor(request, [deal(1, request.toTimeSec * 1000 - 1, { profit })])), fail: reject })
    })
  return { call, waiting }
}

const flush = () => act(async () => {})
// Each test's reads in a queue of their own, so a read a test leaves unanswered holds up no other.
const direct: Schedule = (task) => task()

function setup(initial: { state?: HistoryLiveState; enabled?: boolean; options?: TradeHistoryOptions } = {}) {
  const terminal = pendingTerminal()
  const hook = renderHook(
    ({ state, enabled, options }: { state: HistoryLiveState; enabled: boolean; options: TradeHistoryOptions }) => useTradeHistory(state, enabled, { call: terminal.call, schedule: direct, ...options }),
    { initialProps: { state: initial.state ?? live(), enabled: initial.enabled ?? true, options: initial.options ?? { recentOnly: true } } },
  )
  return { ...terminal, hook, status: () => hook.result.current.state.status }
}

const profitOf = (state: ReturnType<typeof useTradeHistory>['state']) =>
  state.status === 'ready' || state.status === 'refreshing' ? state.history.deals[0]?.profit : state.status === 'error' ? ['error', state.code, state.last?.deals[0]?.profit] : state.status

describe('useTradeHistory', () => {
  afterEach(() => vi.useRealTimers())

  it('reads the active account and refreshes after each result, keeping the history meanwhile', async () => {
    vi.useFakeTimers({ now: NOW })
    const t = setup({ options: { recentOnly: true, refreshMs: 5000 } })
    expect(t.hook.result.current.state).toMatchObject({ status: 'loading', key: 'k1', epoch: 0, recentOnly: true })
    await flush()
    expect(t.waiting).toHaveLength(1)
    t.waiting[0]!.answer(1)
    await flush()
    expect(profitOf(t.hook.result.current.state)).toBe(1)
    await act(() => vi.advanceTimersByTimeAsync(4999))
    expect(t.waiting).toHaveLength(1)
    await act(() => vi.advanceTimersByTimeAsync(1))
    expect(t.status()).toBe('refreshing')
    expect(t.waiting).toHaveLength(2)
    t.waiting[1]!.fail('connector_timeout')
    await flush()
    expect(profitOf(t.hook.result.current.state)).toEqual(['error', 'connector_timeout', 1])
    await act(() => vi.advanceTimersByTimeAsync(5000))
    t.waiting[2]!.answer(3)
    await flush()
    expect(profitOf(t.hook.result.current.state)).toBe(3)
  })

  it('clears to idle when the account, its epoch or the mode changes, and drops the old run', async () => {
    const t = setup()
    await flush()
    t.waiting[0]!.answer(1)
    await flush()
    expect(t.status()).toBe('ready')

    t.hook.rerender({ state: live({ epoch: 1 }), enabled: true, options: { recentOnly: true } })
    expect(t.hook.result.current.state).toMatchObject({ status: 'loading', epoch: 1 })
    await flush()
    t.hook.rerender({ state: live({ epoch: 1, activeKey: 'k2' }), enabled: true, options: { recentOnly: true } })
    expect(t.hook.result.current.state).toMatchObject({ status: 'loading', key: 'k2' })
    await flush()
    // The superseded read of epoch 1 ended quietly before its answer.
    t.waiting[1]!.answer(2)
    await flush()
    expect(t.hook.result.current.state).toMatchObject({ status: 'loading', key: 'k2' })
    t.waiting[2]!.answer(3)
    await flush()
    expect(t.hook.result.current.state).toMatchObject({ status: 'ready', key: 'k2' })
    expect(t.waiting[2]!.request.context).toBe(other.session.accountContext)

    t.hook.rerender({ state: live({ epoch: 1, activeKey: 'k2' }), enabled: true, options: { recentOnly: false } })
    expect(t.hook.result.current.state).toMatchObject({ status: 'loading', recentOnly: false })
  })

  it.each<[string, Partial<HistoryLiveState>]>([
    ['a switch', { switching: {} }],
    ['a restore', { restoring: true }],
    ['no active account', { activeKey: null }],
    ['a terminal signed in elsewhere', { accounts: [{ ...account, mismatch: { login: 5, server: 'x' } }] }],
  ])('reads nothing during %s', async (_, fields) => {
    const t = setup({ state: live(fields) })
    await flush()
    expect(t.status()).toBe('idle')
    expect(t.waiting).toHaveLength(0)
  })

  it('reads nothing while disabled; a refresh cut short falls back to the history it had', async () => {
    const t = setup({ enabled: false })
    await flush()
    expect(t.waiting).toHaveLength(0)
    t.hook.rerender({ state: live(), enabled: true, options: { recentOnly: true } })
    await flush()
    t.waiting[0]!.answer(1)
    await flush()
    act(() => t.hook.result.current.reload())
    expect(t.status()).toBe('refreshing')
    t.hook.rerender({ state: live(), enabled: false, options: { recentOnly: true } })
    await flush()
    expect(profitOf(t.hook.result.current.state)).toBe(1)
    expect(t.status()).toBe('ready')
    t.waiting[1]!.answer(2)
    await flush()
    expect(profitOf(t.hook.result.current.state)).toBe(1)
    // Enabled again, it reads afresh.
    t.hook.rerender({ state: live(), enabled: true, options: { recentOnly: true } })
    await flush()
    expect(t.waiting).toHaveLength(3)
  })

  it('never shows a cancelled read: an account gone mid-read leaves no error', async () => {
    const t = setup()
    await flush()
    t.hook.rerender({ state: live({ switching: {} }), enabled: true, options: { recentOnly: true } })
    t.waiting[0]!.fail('switch_in_progress')
    await flush()
    expect(t.status()).toBe('idle')
    t.hook.rerender({ state: live({ epoch: 1 }), enabled: true, options: { recentOnly: true } })
    await flush()
    t.waiting[1]!.answer(4)
    await flush()
    expect(t.hook.result.current.state).toMatchObject({ status: 'ready', epoch: 1 })
  })
})

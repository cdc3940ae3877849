import { afterEach, describe, expect, it, vi } from 'vitest'
import { createLiveAccountsStore } from '../account/useLiveAccounts'
import { checkSnapshotReply } from '../account/client'
import { createConnectQueue, type ConnectQueue } from '../account/connectQueue'
import { session, snapshotReply } from '../account/fixtures'
import type { NewPlatformAlert } from '../alerts/alertModel'
import { POSITION, closeAnswer, liveSource, openAnswer, readyState, sltpAnswer, tradeResult } from './fixtures'
import type { OrderSource } from './orderModel'
import { raiseRejectedAlert, submitMarketOrder, submitPendingOrder, type MarketEntry } from './runners'
import { createTicketActions, type LevelChangeTracker } from './ticketActions'

afterEach(() => {
  vi.useRealTimers()
})

const plan = { side: 'buy' as const, symbol: 'EURUSD', volumeText: '0.1', sl: null, tp: null }

function submitWith(source: OrderSource, answer: () => Promise<unknown>, over: Partial<typeof plan> & { riskError?: string; calculatedVolumeText?: string } = {}) {
  const reports: MarketEntry[] = []
  const send = vi.fn(answer)
  const ids = ['req-1', 'req-2']
  const done = submitMarketOrder({ ...plan, ...over }, source, (e) => reports.push(e), { send, newId: () => ids.shift()! })
  return { reports, send, done }
}

describe('market order submission', () => {
  it('sends once with exactly the listed arguments and reports sending, then the outcome', async () => {
    const { reports, send, done } = submitWith(liveSource(), () => Promise.resolve(openAnswer()))
    await done
    const s = session()
    expect(send.mock.calls).toEqual([
      [
        'open_mt5_position',
        {
          context: s.accountContext,
          terminalPath: s.identity.terminalPath,
          login: s.identity.login,
          server: s.identity.server,
          symbol: 'EURUSD',
          side: 'buy',
          volumeText: '0.1',
          requestId: 'req-1',
          sl: null,
          tp: null,
        },
      ],
    ])
    expect(reports.map((r) => [r.requestId, r.status.kind, r.status.kind === 'done' && r.status.result.outcome])).toEqual([
      ['req-1', 'sending', false],
      ['req-1', 'done', 'filled'],
    ])
  })

  const ready = readyState()
  it.each([
    ['sample mode', { ...liveSource(), mode: 'sample' as const }, 'sample', 'sample_mode'],
    ['a busy account', { ...liveSource(), account: { kind: 'busy' as const } }, 'none', 'switch_in_progress'],
    ['a mismatch', { ...liveSource(), account: { kind: 'mismatch' as const } }, 'none', 'account_identity_mismatch'],
    ['no account', { ...liveSource(), account: { kind: 'none' as const } }, 'none', 'account_unavailable'],
    ['an older epoch', { ...liveSource(), account: { kind: 'ready' as const, key: ready.activeKey!, epoch: 3 } }, ready.activeKey, 'account_context_stale'],
    ['a refused pre-check', liveSource({ ...ready, restoring: true }), ready.activeKey, 'switch_in_progress'],
  ])('reports %s as not sent and sends nothing', async (_, source, accountKey, code) => {
    const { reports, send, done } = submitWith(source, () => Promise.resolve(openAnswer()))
    await done
    expect(send).not.toHaveBeenCalled()
    expect(reports.map((r) => r.status)).toEqual([{ requestId: 'req-1', accountKey, kind: 'not_sent', code }])
  })

  it('returns nothing for an unsendable volume, and reports a risk error with the calculated volume', async () => {
    for (const volumeText of ['0.009', '', '٠٫١']) expect(submitWith(liveSource(), () => Promise.resolve(null), { volumeText }).done).toBeUndefined()
    const risky = submitWith(liveSource(), () => Promise.resolve(null), { riskError: 'volume_below_min', calculatedVolumeText: '0.5', volumeText: 'x' })
    await risky.done
    expect(risky.send).not.toHaveBeenCalled()
    expect(risky.reports).toEqual([
      { requestId: 'req-1', side: 'buy', symbol: 'EURUSD', volumeText: '0.5', status: { requestId: 'req-1', accountKey: readyState().activeKey, kind: 'not_sent', code: 'volume_below_min' } },
    ])
  })

  it('turns a refused call into not sent, and a refused order into one alert', async () => {
    const refused = submitWith(liveSource(), () => Promise.reject('trade_queue_timeout'))
    await refused.done
    expect(refused.reports.at(-1)!.status).toMatchObject({ kind: 'not_sent', code: 'trade_queue_timeout' })

    const alerts: NewPlatformAlert[] = []
    const source = liveSource(readyState(), (a) => alerts.push(a))
    const rejected = openAnswer({ outcome: 'rejected', result: tradeResult({ retcode: 10019, volume: 0, deal: 0, order: 0, comment: 'No money' }) })
    await submitWith(source, () => Promise.resolve(rejected)).done
    expect(alerts).toEqual([
      {
        accountKey: source.state.activeKey,
        id: 'request-rejected:req-1',
        at: expect.any(Number),
        category: 'orders',
        kind: 'request-rejected',
        symbol: 'EURUSD',
        detail: 'MT5 10019 · No money',
      },
    ])
  })

  it('gives every action a fresh platform UUID', async () => {
    const seen: string[] = []
    for (let i = 0; i < 2; i++) await submitMarketOrder(plan, { ...liveSource(), mode: 'sample' }, (e) => seen.push(e.requestId))
    expect(seen[0]).toMatch(/^[0-9a-f-]{36}$/)
    expect(seen[0]).not.toBe(seen[1])
  })

  it('sends a pending order with its price and expiry', async () => {
    const send = vi.fn((_cmd: string, _args: Record<string, unknown>) => Promise.resolve({}))
    await submitPendingOrder(
      { kind: 'buy_limit', symbol: 'EURUSD', volumeText: '0.1', entry: 1.05, sl: 1.04, tp: null, expiration: 1798400000 },
      liveSource(),
      () => {},
      { send, newId: () => 'p-1' },
    )
    expect(send.mock.calls[0]![1]).toMatchObject({ symbol: 'EURUSD', kind: 'buy_limit', volumeText: '0.1', requestId: 'p-1', price: 1.05, sl: 1.04, tp: null, expiration: 1798400000 })
  })
})

describe('rejected alerts', () => {
  const refusedClose = { ticket: 5, accountKey: 'k', kind: 'done' as const, result: { ...closeAnswer(), outcome: 'rejected' as const, ticket: 5, retcode: 10013, order: 0, deal: 0, comment: '', remainingVolume: 0.1 } }
  it('names the ticket first, and swallows a failing sink', () => {
    const sink = vi.fn((_: NewPlatformAlert) => {
      throw new Error('full')
    })
    raiseRejectedAlert(refusedClose, sink, { newId: () => 'u-1', now: () => 42 })
    expect(sink.mock.calls[0]![0]).toEqual({ accountKey: 'k', id: 'request-rejected:u-1', at: 42, category: 'orders', kind: 'request-rejected', symbol: 'EURUSD', detail: '#5 · MT5 10013' })
  })

  it('raises nothing but for a done, rejected status with a sink', () => {
    const sink = vi.fn()
    raiseRejectedAlert({ ...refusedClose, result: { ...refusedClose.result, outcome: 'unknown' } }, sink)
    raiseRejectedAlert({ ticket: 5, accountKey: 'k', kind: 'failed', code: 'x' }, sink)
    raiseRejectedAlert(refusedClose, null)
    expect(sink).not.toHaveBeenCalled()
  })
})

function ticketSetup(answer: (cmd: string, args: Record<string, unknown>) => Promise<unknown>, tracker?: LevelChangeTracker) {
  const store = createLiveAccountsStore(readyState())
  const alerts: NewPlatformAlert[] = []
  const reads: number[] = []
  const send = vi.fn(answer)
  const read = vi.fn(async () => {
    reads.push(Date.now())
    const s = session()
    return checkSnapshotReply(snapshotReply(s, 1798356009000), s)
  })
  const own = createConnectQueue()
  const queued = vi.fn()
  const queue: ConnectQueue = (task) => {
    queued()
    return own(task)
  }
  const actions = createTicketActions({
    accounts: store,
    alertSink: (a) => alerts.push(a),
    queue,
    send,
    read,
    levelTracker: tracker ? () => tracker : undefined,
  })
  const closeKinds: string[] = []
  actions.subscribe(() => {
    const s = actions.get().closeStatus
    if (s) closeKinds.push(s.ticket + ':' + (s.kind === 'done' ? s.result.outcome : s.kind === 'failed' ? s.code : s.kind))
  })
  return { store, alerts, reads, send, read, actions, closeKinds, queued }
}

describe('ticket commands in the accounts store', () => {
  it('closes, marks the ticket closing and reads the account again 220 ms later', async () => {
    vi.useFakeTimers({ now: 1_000_000 })
    const t = ticketSetup(() => Promise.resolve(closeAnswer()))
    const running = t.actions.closePosition(POSITION)
    await vi.advanceTimersByTimeAsync(219)
    expect(t.closeKinds).toEqual([POSITION + ':sending', POSITION + ':closed'])
    expect(t.read).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    await running
    expect(t.reads).toEqual([1_000_220])
    // The read waits its turn behind the session loop's; the order itself never queued.
    expect(t.queued).toHaveBeenCalledTimes(1)
    expect(t.actions.get().closingTickets).toEqual({ accountKey: t.store.get().activeKey, tickets: new Set([POSITION]) })
    expect(t.store.get().accounts[0]!.snapshot!.readAt).toBe(1798356009000)
  })

  it('reports a pre-check refusal as failed, sends nothing and raises nothing', async () => {
    const t = ticketSetup(() => Promise.resolve(null))
    await t.actions.closePosition(7)
    await t.actions.cancelOrder(0)
    expect(t.send).not.toHaveBeenCalled()
    expect(t.actions.get().closeStatus).toEqual({ ticket: 7, accountKey: t.store.get().activeKey, kind: 'failed', code: 'position_not_found' })
    expect(t.actions.get().cancelStatus).toMatchObject({ kind: 'failed', code: 'cancel_request_invalid' })
    t.store.dispatch({ type: 'snapshot', key: t.store.get().activeKey!, snapshot: { ...t.store.get().accounts[0]!.snapshot!, positions: [] }, epoch: 0 })
    await t.actions.closeAllPositions()
    expect(t.send).not.toHaveBeenCalled()
    expect(t.actions.get().closeStatus?.ticket).toBe(7)
  })

  it('reads nothing after a refused call, and drops the read when the account switched meanwhile', async () => {
    const t = ticketSetup(() => Promise.reject('account_context_stale'))
    await t.actions.closePosition(POSITION)
    expect(t.closeKinds.at(-1)).toBe(POSITION + ':account_context_stale')
    expect(t.read).not.toHaveBeenCalled()

    let release: (v: unknown) => void = () => {}
    const u = ticketSetup(() => new Promise((r) => (release = r)))
    const running = u.actions.modifySltp(POSITION, 1.055, 1.08499)
    u.store.dispatch({ type: 'switchStarted', target: { key: 'x', terminalPath: 'p', login: 1, server: 's' } })
    release(sltpAnswer(1.055, 1.08499))
    await running
    expect(u.actions.get().sltpStatus).toMatchObject({ kind: 'done', sl: 1.055, tp: 1.08499 })
    expect(u.read).not.toHaveBeenCalled()
  })

  it('tells the level tracker of its own account and epoch about an SL/TP change once', async () => {
    const finish = vi.fn()
    const begin = vi.fn(() => finish)
    const state = readyState()
    const t = ticketSetup(() => Promise.resolve(sltpAnswer(1.055, 1.08499)), { accountKey: state.activeKey!, epoch: 0, beginLocalChange: begin })
    await t.actions.modifySltp(POSITION, 1.055, 1.08499)
    expect(begin.mock.calls).toEqual([[POSITION, 1.055, 1.08499]])
    expect(finish.mock.calls).toEqual([[expect.objectContaining({ positionId: POSITION, after: { sl: 1.055, tp: 1.08499 } })]])

    const other = vi.fn(() => finish)
    const u = ticketSetup(() => Promise.resolve(sltpAnswer(1.06, 1.08499)), { accountKey: state.activeKey!, epoch: 4, beginLocalChange: other })
    await u.actions.modifySltp(POSITION, 1.055, 1.08499)
    expect(other).not.toHaveBeenCalled()
    expect(u.actions.get().sltpStatus).toMatchObject({ kind: 'done', result: { outcome: 'unknown' } })
  })

  it('closes all in one call and reports each ticket 40 ms apart, then reads the account once', async () => {
    vi.useFakeTimers({ now: 2_000_000 })
    const state = readyState()
    const s = state.accounts[0]!.snapshot!
    const second = { ...s.positions[0]!, ticket: 61 }
    const third = { ...s.positions[0]!, ticket: 62 }
    const store3 = { ...state, accounts: [{ ...state.accounts[0]!, snapshot: { ...s, positions: [s.positions[0]!, second, third] } }] }
    const rejected = closeAnswer({ ticket: 62, outcome: 'rejected', remainingVolume: 0.1, result: tradeResult({ retcode: 10013 }) })
    const t = ticketSetup(() => Promise.resolve({ results: [closeAnswer(), { sent: false, ticket: 61, error: 'position_not_found' }, rejected] }))
    t.store.dispatch({ type: 'snapshot', key: state.activeKey!, snapshot: store3.accounts[0]!.snapshot, epoch: 0 })
    const running = t.actions.closeAllPositions()
    await vi.advanceTimersByTimeAsync(0)
    expect(t.send.mock.calls.map((c) => [c[0], c[1].tickets])).toEqual([['close_all_mt5_positions', [POSITION, 61, 62]]])
    expect(t.alerts.map((a) => a.detail)).toEqual(['#62 · MT5 10013 · Request executed'])
    expect(t.closeKinds).toEqual([POSITION + ':sending', '61:sending', '62:sending', POSITION + ':closed'])
    await vi.advanceTimersByTimeAsync(40)
    expect(t.closeKinds.at(-1)).toBe('61:position_not_found')
    await vi.advanceTimersByTimeAsync(40)
    expect(t.closeKinds.at(-1)).toBe('62:rejected')
    expect(t.read).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(220)
    await running
    expect(t.reads).toEqual([2_000_300])
    expect(t.alerts).toHaveLength(1)
    expect([...t.actions.get().closingTickets.tickets]).toEqual([POSITION])
  })
})

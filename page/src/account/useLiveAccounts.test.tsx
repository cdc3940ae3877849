import { act, renderHook } from '@testing-library/react'
import { installFakeShell, type FakeShell } from '../frame/fakeShell'
import { memoryStorage, type PageStorage } from '../frame/storage'
import { accountKey, activeAccount } from './accountsState'
import { createConnectQueue } from './connectQueue'
import { errorCodeOf } from './errors'
import { LOGIN, PATH, SERVER, sessionReply, snapshotReply, storedReply } from './fixtures'
import { LIVE_TERMINALS_KEY } from './storedTerminals'
import { SWITCH_LIMIT_MS, useLiveAccounts } from './useLiveAccounts'
import { createWakeSource, type ChartSteps } from './sessionLoop'
import { checkSessionReply } from './client'

const PATH_B = 'D:\\Other\\terminal64.exe'
const EURO_KEY = accountKey(PATH, 5120342, SERVER)

interface Host {
  fake: FakeShell
  /** Paths whose discovery fails with this code ("read": every snapshot read). */
  failing: Map<string, string>
  /** Answers of switches, released by the test. */
  switches: Array<{ args: Record<string, unknown>; answer: (ok: boolean) => void }>
  sent: (cmd: string) => Array<Record<string, unknown>>
}

let host: Host | null = null
afterEach(() => {
  // A switch left hanging would hold the queue of the next test.
  for (const s of host?.switches ?? []) s.answer(false)
  host?.fake.uninstall()
  host = null
  vi.useRealTimers()
})

function installHost(): Host {
  const failing = new Map<string, string>()
  const switches: Host['switches'] = []
  // What each terminal is signed in to; a confirmed switch moves it.
  const signedIn = new Map<string, number>()
  const reply = (path: string) => {
    const login = signedIn.get(path) ?? LOGIN
    return sessionReply({ path, login, currency: login === LOGIN ? 'USD' : 'EUR' })
  }
  const fake = installFakeShell((cmd, args) => {
    const path = String(args.terminalPath ?? '')
    switch (cmd) {
      case 'discover_mt5_terminal':
        if (failing.has(path)) throw failing.get(path)
        return reply(path)
      case 'list_mt5_stored_accounts':
        return storedReply(path)
      case 'read_mt5_account_snapshot': {
        if (failing.has('read')) throw failing.get('read')
        const { terminalPath } = args.context as { terminalPath: string }
        return snapshotReply(checkSessionReply(reply(terminalPath), terminalPath))
      }
      case 'switch_mt5_account':
        return new Promise((resolve, reject) =>
          switches.push({
            args,
            answer: (ok) => {
              if (!ok) return reject('switch_not_applied')
              signedIn.set(path, Number(args.login))
              resolve({ ...reply(path), switched: true })
            },
          }),
        )
      case 'cancel_mt5_order':
        return {
          ...(args.context as object),
          ticket: args.ticket,
          outcome: 'cancelled',
          symbol: 'GBPUSD',
          side: 'buy',
          volume: 0.1,
          orderType: 2,
          result: { retcode: 10009, order: args.ticket, deal: 0, volume: 0, price: 0, comment: 'Request executed' },
        }
      default:
        throw 'unexpected ' + cmd
    }
  })
  host = { fake, failing, switches, sent: (cmd) => fake.calls.filter((c) => c.cmd === cmd).map((c) => c.args) }
  return host
}

function mount(storage: PageStorage, live = true) {
  return renderHook(() => useLiveAccounts(live, storage, undefined, { queue: createConnectQueue() }))
}

const settle = () => act(() => vi.advanceTimersByTimeAsync(0))
const storedDoc = (storage: PageStorage) => JSON.parse(storage.getItem(LIVE_TERMINALS_KEY) ?? 'null') as unknown

beforeEach(() => {
  vi.useFakeTimers()
})

describe('useLiveAccounts', () => {
  it('restores the stored terminals in order, activating the stored active one, and rewrites the list after', async () => {
    const h = installHost()
    h.failing.set(PATH_B, 'terminal_init_failed')
    const third = 'E:\\MT5\\terminal64.exe'
    const storage = memoryStorage({ [LIVE_TERMINALS_KEY]: JSON.stringify({ paths: [PATH_B, PATH, third], active: PATH }) })
    const { result } = mount(storage)
    expect(result.current.state.restoring).toBe(true)
    await settle()
    const s = result.current.state
    expect(h.fake.calls.map((c) => c.cmd + ' ' + String(c.args.terminalPath ?? ''))).toEqual([
      'list_mt5_stored_accounts ' + PATH_B,
      'discover_mt5_terminal ' + PATH_B,
      'list_mt5_stored_accounts ' + PATH,
      'discover_mt5_terminal ' + PATH,
      'list_mt5_stored_accounts ' + third,
      'discover_mt5_terminal ' + third,
      // The loop starts once restoring ends.
      'discover_mt5_terminal ' + PATH,
      'read_mt5_account_snapshot ',
    ])
    expect([s.restoring, s.activeKey, s.failures]).toEqual([false, accountKey(PATH, LOGIN, SERVER), [{ terminalPath: PATH_B, code: 'terminal_init_failed' }]])
    expect(s.terminals.map((t) => [t.terminalPath, t.stored.length])).toEqual([
      [PATH_B, 3],
      [PATH, 3],
      [third, 3],
    ])
    expect(activeAccount(s)?.snapshot?.positions).toHaveLength(1)
    expect(storedDoc(storage)).toEqual({ paths: [PATH_B, PATH, third], active: PATH })
  })

  it('outside the host holds the empty state, sends nothing and writes no list', async () => {
    const h = installHost()
    const doc = JSON.stringify({ paths: [PATH], active: PATH })
    const storage = memoryStorage({ [LIVE_TERMINALS_KEY]: doc })
    const { result } = mount(storage, false)
    await settle()
    expect(result.current.state).toMatchObject({ restoring: false, terminals: [], accounts: [], activeKey: null })
    expect(await act(() => result.current.connect(PATH).catch(errorCodeOf))).toBe('sample_mode')
    act(() => result.current.activate(accountKey(PATH, LOGIN, SERVER)))
    await settle()
    expect(h.fake.calls).toEqual([])
    expect(storage.getItem(LIVE_TERMINALS_KEY)).toBe(doc)
  })

  it('connects a typed path, refusing bad paths, a running switch and an eleventh terminal', async () => {
    const h = installHost()
    const storage = memoryStorage()
    const { result } = mount(storage)
    const connect = (text: string) => act(() => result.current.connect(text).then((s) => 'ok ' + s.identity.login, errorCodeOf))
    expect(await connect('  ')).toBe('terminal_path_empty')
    expect(await connect('C:\\MT5\\terminal.exe')).toBe('terminal_path_invalid')
    expect(await connect(' "' + PATH + '" ')).toBe('ok ' + LOGIN)
    expect(h.sent('discover_mt5_terminal')[0]).toEqual({ terminalPath: PATH })
    for (let i = 2; i <= 10; i++) h.failing.set(`C:\\T${i}\\terminal64.exe`, 'terminal_init_failed')
    for (let i = 2; i <= 10; i++) expect(await connect(`C:\\T${i}\\terminal64.exe`)).toBe('terminal_init_failed')
    expect(await connect('C:\\T11\\terminal64.exe')).toBe('too_many_terminals')
    // A known terminal in other letter case is the same one, even at ten.
    expect(await connect(PATH.toUpperCase())).toBe('ok ' + LOGIN)
    const s = result.current.state
    expect([s.terminals.length, s.terminals[0]!.terminalPath, s.accounts.length]).toEqual([10, PATH.toUpperCase(), 1])
    // Terminals whose discovery failed stay listed, and stored.
    expect((storedDoc(storage) as { paths: string[] }).paths).toHaveLength(10)

    act(() => result.current.activate(EURO_KEY))
    expect(await connect(PATH_B)).toBe('switch_in_progress')
  })

  it('switches to a stored account, the epoch raised and old results dropped', async () => {
    const h = installHost()
    const { result } = mount(memoryStorage())
    await act(() => result.current.connect(PATH))
    await settle()
    act(() => result.current.activate(EURO_KEY))
    expect([result.current.state.switching?.login, result.current.state.epoch]).toEqual([5120342, 1])
    await settle()
    expect(h.switches.map((s) => s.args)).toEqual([{ terminalPath: PATH, login: 5120342, server: SERVER }])
    // A second choice while it runs is ignored.
    act(() => result.current.activate(accountKey(PATH, 80012345, 'KestrelMarkets-Live')))
    h.switches[0]!.answer(true)
    await settle()
    const s = result.current.state
    expect([s.switching, s.activeKey, activeAccount(s)?.session.identity.currency, s.epoch]).toEqual([null, EURO_KEY, 'EUR', 1])
    expect(h.switches).toHaveLength(1)
    // The loop starts again for the new account under the new epoch.
    expect(h.fake.calls.at(-1)?.cmd).toBe('read_mt5_account_snapshot')
    expect((h.fake.calls.at(-1)?.args.context as { login: number }).login).toBe(5120342)
  })

  it('gives a switch up after 150 s as "switch_unknown"; its late answer changes nothing and held the queue', async () => {
    const h = installHost()
    const { result } = mount(memoryStorage())
    await act(() => result.current.connect(PATH))
    await settle()
    const mainKey = accountKey(PATH, LOGIN, SERVER)
    act(() => result.current.activate(EURO_KEY))
    await act(() => vi.advanceTimersByTimeAsync(SWITCH_LIMIT_MS - 1))
    expect(result.current.state.switching).not.toBeNull()
    const sentBefore = h.fake.calls.length
    await act(() => vi.advanceTimersByTimeAsync(1))
    let s = result.current.state
    expect([s.switching, s.switchFailure?.code, s.activeKey]).toEqual([null, 'switch_unknown', mainKey])
    // The loop of the old account waits behind the switch that still holds the queue.
    await act(() => vi.advanceTimersByTimeAsync(10_000))
    expect(h.fake.calls.length).toBe(sentBefore)
    h.switches[0]!.answer(true)
    await settle()
    s = result.current.state
    expect([s.activeKey, s.switchFailure?.code]).toEqual([mainKey, 'switch_unknown'])
    // Then the old account's loop goes on: the terminal now reports the other login.
    expect(h.fake.calls.slice(sentBefore).map((c) => c.cmd)).toEqual(['discover_mt5_terminal'])
    expect(activeAccount(s)?.mismatch).toEqual({ login: 5120342, server: SERVER })
  })

  it('makes a signed-in account active without a command, and wakes the loop on request', async () => {
    const h = installHost()
    const { result } = mount(memoryStorage())
    await act(() => result.current.connect(PATH))
    await act(() => result.current.connect(PATH_B).then(() => undefined))
    expect(result.current.state.activeKey).toBe(accountKey(PATH_B, LOGIN, SERVER))
    await settle()
    const sent = h.fake.calls.length
    act(() => result.current.activate(accountKey(PATH, LOGIN, SERVER)))
    expect(result.current.state.activeKey).toBe(accountKey(PATH, LOGIN, SERVER))
    await settle()
    expect(h.sent('switch_mt5_account')).toEqual([])
    // The loop restarted for the newly active account: discovery, then a read.
    expect(h.fake.calls.slice(sent).map((c) => c.cmd + ' ' + String(c.args.terminalPath ?? ''))).toEqual(['discover_mt5_terminal ' + PATH, 'read_mt5_account_snapshot '])
    const reads = h.sent('read_mt5_account_snapshot').length
    act(() => result.current.requestRefresh())
    await settle()
    expect(h.sent('read_mt5_account_snapshot').length).toBe(reads + 1)
  })

  it('hands the loop its chart steps and tells the joined parts about actions, loops and failed passes', async () => {
    const h = installHost()
    const wake = createWakeSource()
    const seen: string[] = []
    const chart: ChartSteps = {
      refreshCharts: async (_s, target) => void seen.push('chart ' + target.kind + '@' + target.epoch),
      runTickLoop: () => (seen.push('tick start'), () => seen.push('tick stop')),
      setPositionSymbols: (_t, symbols) => void seen.push('symbols ' + symbols.join(',')),
      waitForWake: (ms) => wake.wait(ms),
      wake: () => (seen.push('wake'), wake.wake()),
    }
    const { result } = renderHook(() =>
      useLiveAccounts(true, memoryStorage(), undefined, {
        queue: createConnectQueue(),
        chart,
        onAction: (a) => seen.push('action ' + a.type),
        onLoopChange: (t) => seen.push('loop ' + (t ? t.login + '@' + t.epoch : 'stopped')),
        onPassFailed: (_t, code) => seen.push('failed pass ' + code),
      }),
    )
    await act(() => result.current.connect(PATH))
    await settle()
    expect(seen).toEqual([
      'action terminalAdded',
      'action listed',
      'action connected',
      'loop 5120341@0',
      'action refreshed',
      'action snapshot',
      'chart ready@0',
      'symbols EURUSD',
      'tick start',
    ])
    seen.length = 0
    h.failing.set('read', 'terminal_disconnected')
    act(() => result.current.requestRefresh())
    await settle()
    expect(seen).toEqual(['wake', 'tick stop', 'failed pass terminal_disconnected', 'action failed'])
    seen.length = 0
    act(() => result.current.remove(accountKey(PATH, LOGIN, SERVER)))
    expect(seen).toEqual(['action remove', 'loop stopped'])
  })

  it('runs the ticket commands of the active account and holds the latest status of each kind', async () => {
    const h = installHost()
    const { result } = mount(memoryStorage({ [LIVE_TERMINALS_KEY]: JSON.stringify({ paths: [PATH], active: PATH }) }))
    await settle()
    const reads = h.sent('read_mt5_account_snapshot').length
    expect([result.current.cancelStatus, result.current.closingTickets.tickets.size]).toEqual([null, 0])
    await act(() => result.current.cancelOrder(51200163))
    expect(result.current.cancelStatus).toMatchObject({ ticket: 51200163, kind: 'done', result: { outcome: 'cancelled', symbol: 'GBPUSD' } })
    expect(h.sent('cancel_mt5_order')).toHaveLength(1)
    // The snapshot is read once more after the change.
    expect(h.sent('read_mt5_account_snapshot')).toHaveLength(reads + 1)
    await act(() => result.current.closePosition(7))
    expect(result.current.closeStatus).toMatchObject({ ticket: 7, kind: 'failed', code: 'position_not_found' })
  })
})

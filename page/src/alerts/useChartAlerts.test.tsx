import { act, cleanup, renderHook } from '@testing-library/react'
import { accountKey, initialLiveAccountsState, liveAccountsReducer, type LiveAccountsAction, type LiveAccountsState } from '../account'
import { LOGIN, PATH, SERVER, session } from '../account/fixtures'
import { memoryStorage } from '../frame/storage'
import { brokerOffsetKey, type BrokerOffsetReading, type Quote } from '../market'
import { chartAlertKey } from './chartAlertRule'
import { chartAlertStore, type ChartAlertStore } from './chartAlertStore'
import { useChartAlerts, type ChartAlertsOptions } from './useChartAlerts'

const KEY = accountKey(PATH, LOGIN, SERVER)
const H = 3_600_000

const stateOf = (actions: LiveAccountsAction[], from = initialLiveAccountsState()): LiveAccountsState => actions.reduce(liveAccountsReducer, from)
const CONNECTED = stateOf([
  { type: 'terminalAdded', terminalPath: PATH },
  { type: 'connected', session: session(), activate: true },
])
const IN_ERROR = stateOf([{ type: 'failed', key: KEY, code: 'terminal_disconnected', epoch: 0 }], CONNECTED)
const MISMATCH = stateOf([{ type: 'refreshed', key: KEY, session: session({ login: 222 }), epoch: 0 }], CONNECTED)
const SWITCHING = stateOf([{ type: 'switchStarted', target: { key: 'x', terminalPath: PATH, login: 5120342, server: SERVER } }], CONNECTED)

function harness(initial: LiveAccountsState, live = true, offset: BrokerOffsetReading = { activeKey: brokerOffsetKey(PATH, SERVER), offsetMs: 2 * H }) {
  const storage = memoryStorage()
  const store: ChartAlertStore = chartAlertStore(storage)
  const sink = vi.fn()
  const subscribed: (readonly string[])[] = []
  const options: ChartAlertsOptions = {
    store,
    quotes: { get: () => ({ target: null, quotes: new Map<string, Quote>() }), subscribe: () => () => {} },
    subscribeTickSymbols: (_, symbols) => {
      subscribed.push(symbols)
      return () => {}
    },
    offsets: { get: () => offset },
  }
  const view = renderHook(({ state, isLive }) => useChartAlerts(state, isLive, sink, options), { initialProps: { state: initial, isLive: live } })
  return { ...view, store, storage, sink, subscribed }
}

afterEach(cleanup)

describe('useChartAlerts', () => {
  it('arms, changes and removes the active account’s rules while it is connected', () => {
    const { result, subscribed } = harness(CONNECTED)
    act(() => result.current.add('price', 'EURUSD', 1.1))
    act(() => result.current.add('time', 'EURUSD', Date.now() + 5 * H))
    expect(result.current.rules).toMatchObject([
      { accountKey: KEY, kind: 'price', symbol: 'EURUSD', target: 1.1 },
      { kind: 'time', dueAt: expect.any(Number) },
    ])
    const [priceRule, timeRule] = result.current.rules
    expect(timeRule!.target - timeRule!.dueAt!).toBe(2 * H)
    expect(subscribed).toEqual([['EURUSD']])
    let ok = false
    act(() => void (ok = result.current.update(priceRule!.id, { alertName: 'Top' }, priceRule)))
    expect(ok).toBe(true)
    act(() => void (ok = result.current.remove(priceRule!.id)))
    expect(ok).toBe(true)
    expect(result.current.rules.map((r) => r.kind)).toEqual(['time'])
  })

  it('without a known offset for the session’s terminal arms no time rule', () => {
    const { result } = harness(CONNECTED, true, { activeKey: brokerOffsetKey('C:\\other\\terminal64.exe', SERVER), offsetMs: 2 * H })
    act(() => result.current.add('time', 'EURUSD', Date.now() + 5 * H))
    expect(result.current.rules).toEqual([])
  })

  it('while the account is in error allows only sound changes', () => {
    const { result, rerender } = harness(CONNECTED)
    act(() => result.current.add('price', 'EURUSD', 1.1))
    const rule = result.current.rules[0]!
    rerender({ state: IN_ERROR, isLive: true })
    act(() => result.current.add('price', 'GBPUSD', 1.3))
    expect(result.current.rules).toHaveLength(1)
    expect(result.current.update(rule.id, { alertName: 'Top' })).toBe(false)
    expect(result.current.update(rule.id, { target: 1.2 })).toBe(false)
    act(() => void expect(result.current.update(rule.id, { sound: 'glass', volume: 30 })).toBe(true))
    expect(result.current.remove(rule.id)).toBe(false)
    expect(result.current.rules).toMatchObject([{ sound: 'glass', volume: 30 }])
  })

  it.each<[string, LiveAccountsState, boolean]>([
    ['outside the host', CONNECTED, false],
    ['with a mismatch', MISMATCH, true],
    ['during a switch', SWITCHING, true],
    ['while restoring', initialLiveAccountsState(true), true],
  ])('has no rules and arms nothing %s', (_, state, live) => {
    const { result, store } = harness(state, live)
    store.arm(KEY, 'price', 'EURUSD', 1.1, null, Date.now())
    expect(result.current.rules).toEqual([])
    act(() => result.current.add('price', 'GBPUSD', 1.3))
    expect(result.current.remove(store.snapshot()[0]!.id)).toBe(false)
    expect(store.snapshot()).toHaveLength(1)
  })

  it('a handle of an earlier scope does nothing', () => {
    const { result, rerender } = harness(CONNECTED)
    const old = result.current
    rerender({ state: stateOf([{ type: 'switchStarted', target: { key: 'x', terminalPath: PATH, login: 5120342, server: SERVER } }, { type: 'switchFailed', target: { key: 'x', terminalPath: PATH, login: 5120342, server: SERVER }, code: 'x' }], CONNECTED), isLive: true })
    act(() => old.add('price', 'EURUSD', 1.1))
    expect(result.current.rules).toEqual([])
    act(() => result.current.add('price', 'EURUSD', 1.1))
    expect(result.current.rules).toHaveLength(1)
  })

  it('follows other windows: a changed key reads that key, a removal or a clear reads all', () => {
    const { result, storage, store } = harness(CONNECTED)
    const rule = { accountKey: KEY, id: 'w2', kind: 'price', symbol: 'EURUSD', target: 1.1, armedAt: Date.now(), dueAt: null, sound: 'bell', repeats: 1 }
    const key = chartAlertKey(KEY, 'w2')
    const sync = vi.spyOn(store, 'sync')
    const event = (k: string | null, newValue: string | null) =>
      act(() => void window.dispatchEvent(new StorageEvent('storage', { key: k, newValue, storageArea: window.localStorage })))
    storage.setItem(key, JSON.stringify(rule))
    event(key, JSON.stringify(rule))
    expect(result.current.rules.map((r) => r.id)).toEqual(['w2'])
    storage.removeItem(key)
    event(key, null)
    expect(result.current.rules).toEqual([])
    event(null, null)
    event('kestrelvane.app.tabs', '{}')
    expect(sync.mock.calls).toEqual([[key], [null], [null]])
  })
})

import { renderHook } from '@testing-library/react'
import {
  IDLE_ALERT_ACCOUNTS,
  IDLE_ALERT_HISTORY,
  activeBrokerOffset,
  connectionStatusOf,
  platformAlertGenerator,
  positionExitOf,
  useAlertGenerator,
  type AlertAccountInput,
  type AlertAccountsInput,
  type AlertHistoryDeal,
  type AlertHistoryOrder,
  type AlertHistoryState,
  type AlertSnapshotInput,
  type AlertSnapshotOrder,
} from './alertGenerator'

const PATH = 'C:\\MT5\\terminal64.exe'
const KEY = JSON.stringify([PATH.toLowerCase(), 111, 'Demo'])
const T0 = 1_750_000_000_000
const DAY = 86_400_000
const H3 = 3 * 3_600_000

const session = { identity: { terminalPath: PATH, login: 111, server: 'Demo', currency: 'USD' } }
const snap = (readAt: number, orders: AlertSnapshotOrder[] = []): AlertSnapshotInput => ({
  account: { terminalPath: PATH, login: 111, server: 'Demo' },
  orders,
  readAt,
})
const account = (over: Partial<AlertAccountInput> = {}): AlertAccountInput => ({
  key: KEY,
  terminalKey: PATH.toLowerCase(),
  session,
  snapshot: snap(T0 - 500),
  error: null,
  mismatch: null,
  ...over,
})
const state = (acc: AlertAccountInput = account(), over: Partial<AlertAccountsInput> = {}): AlertAccountsInput => ({
  accounts: [acc],
  activeKey: KEY,
  restoring: false,
  switching: null,
  epoch: 0,
  ...over,
})
const order = (ticket: number, st = 1, type = 2): AlertSnapshotOrder => ({ ticket, symbol: 'EURUSD', type, volume: 0.1, price: 1.0845, state: st })
const deal = (ticket: number, time: number, over: Partial<AlertHistoryDeal> = {}): AlertHistoryDeal => ({
  ticket,
  order: ticket,
  positionId: ticket,
  symbol: 'EURUSD',
  type: 0,
  entry: 0,
  reason: 0,
  volume: 0.1,
  price: 1.1,
  time,
  ...over,
})
const ready = (
  readAt: number,
  deals: AlertHistoryDeal[],
  orders: AlertHistoryOrder[] = [],
  over: { recentOnly?: boolean; fromMs?: number; toMs?: number; currency?: string; epoch?: number } = {},
): AlertHistoryState => ({
  status: 'ready',
  key: KEY,
  epoch: over.epoch ?? 0,
  recentOnly: over.recentOnly ?? true,
  history: {
    readAt,
    fromMs: over.fromMs ?? readAt - 2 * DAY,
    toMs: over.toMs ?? readAt + DAY,
    account: { terminalPath: PATH, login: 111, server: 'Demo' },
    currency: over.currency ?? 'USD',
    deals,
    orders,
  },
})
const kinds = (alerts: { kind: string }[]) => alerts.map((a) => a.kind)

describe('connection status', () => {
  it.each<[string | null, boolean, string]>([
    [null, false, 'reconnected'],
    [null, true, 'account-mismatch'],
    ['account_login_mismatch', false, 'account-mismatch'],
    ['terminal_identity_mismatch', false, 'account-mismatch'],
    ['terminal_disconnected', false, 'disconnected'],
    ['connector_timeout', false, 'connection-error'],
  ])('error %s with mismatch %s is %s', (error, mismatch, status) => {
    expect(connectionStatusOf({ error, mismatch: mismatch ? { login: 222, server: 'Demo' } : null })).toBe(status)
  })
})

describe('connection alerts', () => {
  it('raises a disconnection and then one reconnection once a fresh snapshot is in', () => {
    const g = platformAlertGenerator()
    const before = snap(T0 - 500)
    expect(g(state(account({ snapshot: before })), IDLE_ALERT_HISTORY, T0, null)).toEqual([])
    const down = g(state(account({ snapshot: before, error: 'terminal_disconnected' })), IDLE_ALERT_HISTORY, T0 + 3000, null)
    expect(down).toEqual([
      {
        accountKey: KEY,
        id: 'connection:' + (T0 + 3000) + ':1',
        category: 'connection',
        kind: 'disconnected',
        at: T0 + 3000,
        detail: 'terminal_disconnected',
      },
    ])
    expect(g(state(account({ snapshot: before, error: 'terminal_disconnected' })), IDLE_ALERT_HISTORY, T0 + 6000, null)).toEqual([])
    // The session is back but the snapshot is still the one from before the trouble.
    expect(g(state(account({ snapshot: before })), IDLE_ALERT_HISTORY, T0 + 9000, null)).toEqual([])
    const up = g(state(account({ snapshot: snap(T0 + 9500) })), IDLE_ALERT_HISTORY, T0 + 9600, null)
    expect(up).toMatchObject([{ id: 'connection:' + (T0 + 9600) + ':2', kind: 'reconnected', detail: '' }])
    expect(g(state(account({ snapshot: snap(T0 + 12_000) })), IDLE_ALERT_HISTORY, T0 + 12_100, null)).toEqual([])
  })

  it('keeps only an error code shaped like one as the detail', () => {
    const g = platformAlertGenerator()
    g(state(), IDLE_ALERT_HISTORY, T0, null)
    expect(g(state(account({ error: 'The selected file is gone' })), IDLE_ALERT_HISTORY, T0 + 1, null)).toMatchObject([
      { kind: 'connection-error', detail: '' },
    ])
  })

  it('raises none in a window that leaves them to the main window, yet still waits for the fresh snapshot', () => {
    const g = platformAlertGenerator({ connectionAlerts: false })
    const before = snap(T0 - 500)
    g(state(account({ snapshot: before })), IDLE_ALERT_HISTORY, T0, null)
    expect(g(state(account({ snapshot: before, error: 'terminal_disconnected' })), IDLE_ALERT_HISTORY, T0 + 1, null)).toEqual([])
    g(state(account({ snapshot: snap(T0 + 10, [order(5001)]) })), IDLE_ALERT_HISTORY, T0 + 20, null)
    // The reconnection's snapshot only marked its orders seen; the next one raises a new order.
    const next = g(state(account({ snapshot: snap(T0 + 30, [order(5001), order(5002)]) })), IDLE_ALERT_HISTORY, T0 + 40, null)
    expect(next).toMatchObject([{ id: 'pending:5002:1' }])
  })

  it('raises nothing without an active account, while restoring or switching', () => {
    const g = platformAlertGenerator()
    for (const s of [IDLE_ALERT_ACCOUNTS, state(account(), { restoring: true }), state(account(), { switching: {} })]) {
      expect(g(s, IDLE_ALERT_HISTORY, T0, null)).toEqual([])
    }
  })
})

describe('pending orders from snapshots', () => {
  it('marks the first snapshot seen and raises each new ticket and state once', () => {
    const g = platformAlertGenerator()
    const at = (readAt: number, orders: AlertSnapshotOrder[]) => g(state(account({ snapshot: snap(readAt, orders) })), IDLE_ALERT_HISTORY, readAt + 5, null)
    // A snapshot read before the generator's baseline is not looked at.
    expect(at(T0 - 10, [order(4999)])).toEqual([])
    expect(at(T0 + 1000, [order(4999), order(5000)])).toEqual([])
    expect(at(T0 + 4000, [order(5000), order(5001), order(5002, 1, 0)])).toEqual([
      {
        accountKey: KEY,
        id: 'pending:5001:1',
        category: 'orders',
        kind: 'pending-placed',
        at: T0 + 4000,
        symbol: 'EURUSD',
        detail: '#5001 · 0.1 @ 1.0845',
      },
    ])
    expect(kinds(at(T0 + 7000, [order(5000, 3), order(5001)]))).toEqual(['pending-partial'])
    expect(at(T0 + 7000, [order(5003)])).toEqual([]) // not a later read
  })

  it('starts afresh for a new epoch and ignores a snapshot of another account', () => {
    const g = platformAlertGenerator()
    g(state(account({ snapshot: snap(T0 + 1000, [order(1)]) })), IDLE_ALERT_HISTORY, T0, null)
    const other = { ...snap(T0 + 2000, [order(2)]), account: { terminalPath: PATH, login: 222, server: 'Demo' } }
    expect(g(state(account({ snapshot: other })), IDLE_ALERT_HISTORY, T0 + 2001, null)).toEqual([])
    expect(g(state(account({ snapshot: snap(T0 + 3000, [order(3)]) }), { epoch: 1 }), IDLE_ALERT_HISTORY, T0 + 2500, null)).toEqual([])
    expect(g(state(account({ snapshot: snap(T0 + 4000, [order(3), order(4)]) }), { epoch: 1 }), IDLE_ALERT_HISTORY, T0 + 4001, null)).toMatchObject([
      { id: 'pending:4:1' },
    ])
  })
})

describe('order alerts from the trade history', () => {
  /** A generator that has seen the account connected at T0. */
  const started = () => {
    const g = platformAlertGenerator()
    g(state(), IDLE_ALERT_HISTORY, T0, null)
    return (history: AlertHistoryState, offset: number | null = null, now = T0 + 100_000) => g(state(), history, now, offset)
  }

  it('raises nothing for the first history and a new fill of the next one once, at its read time', () => {
    const g = started()
    const recent = deal(1, T0 - 60_000)
    expect(g(ready(T0 + 1000, [recent]))).toEqual([])
    const fill = deal(2, T0 + 3000, { volume: 0.25, price: 1.0921 })
    expect(g(ready(T0 + 6000, [recent, fill]))).toEqual([
      {
        accountKey: KEY,
        id: 'deal:2',
        category: 'orders',
        kind: 'fill',
        at: T0 + 6000,
        symbol: 'EURUSD',
        detail: '#2 · 0.25 @ 1.0921',
        positionId: 2,
      },
    ])
    expect(g(ready(T0 + 11_000, [recent, fill]))).toEqual([])
  })

  it('with a broker offset, converts times and raises only what happened after the series began', () => {
    const g = started()
    expect(g(ready(T0 + 1000, [deal(1, T0 - 60_000 + H3)]), H3)).toEqual([])
    const late = deal(2, T0 + 500 + H3) // executed before the first read, arrived after it
    const fresh = deal(3, T0 + 3000 + H3)
    const out = g(ready(T0 + 6000, [deal(1, T0 - 60_000 + H3), late, fresh]), H3)
    expect(out.map((a) => [a.id, a.at])).toEqual([['deal:3', T0 + 3000]])
  })

  it.each<[string, (h: AlertHistoryState) => AlertHistoryState]>([
    ['another recent-only mode', (h) => ({ ...h, recentOnly: false }) as AlertHistoryState],
    ['another epoch', (h) => ({ ...h, epoch: 1 }) as AlertHistoryState],
    ['another currency', (h) => ready(T0 + 6000, h.status === 'ready' ? [...h.history!.deals] : [], [], { currency: 'EUR' })],
  ])('raises nothing from a history of %s', (_name, change) => {
    const g = started()
    g(ready(T0 + 1000, []))
    expect(g(change(ready(T0 + 6000, [deal(2, T0 + 3000)])))).toEqual([])
  })

  it('waits while the history refreshes, and starts a new series after an error', () => {
    const g = started()
    g(ready(T0 + 1000, []))
    const withFill = ready(T0 + 6000, [deal(2, T0 + 3000)])
    expect(g({ ...withFill, status: 'refreshing' } as AlertHistoryState)).toEqual([])
    expect(kinds(g(withFill))).toEqual(['fill'])
    expect(g({ status: 'error', key: KEY, epoch: 0, recentOnly: true })).toEqual([])
    expect(g(ready(T0 + 11_000, [deal(2, T0 + 3000), deal(3, T0 + 9000)]))).toEqual([])
  })

  it('raises only inside both windows, and never an event more than a day before the baseline', () => {
    const g = started()
    g(ready(T0 + 1000, [], [], { fromMs: T0 - DAY / 2, toMs: T0 + DAY }))
    const out = g(
      ready(T0 + 6000, [deal(2, T0 - DAY / 2 - 1), deal(3, T0 - DAY - 1), deal(4, T0 + 3000)], [], { fromMs: T0 - 2 * DAY, toMs: T0 + DAY }),
    )
    expect(out.map((a) => a.id)).toEqual(['deal:4'])
  })

  it('names stop-loss and take-profit exits and pending-order outcomes, oldest first', () => {
    const g = started()
    g(ready(T0 + 1000, [deal(10, T0 - 1000, { type: 0 })]))
    const orders: AlertHistoryOrder[] = [
      { ticket: 20, symbol: 'GBPUSD', type: 3, state: 2, volumeInitial: 0.3, price: 1.27, setupAt: T0 - 5000, doneAt: T0 + 2500 },
      { ticket: 21, symbol: 'GBPUSD', type: 4, state: 1, volumeInitial: 0.2, price: 1.28, setupAt: T0 + 2000, doneAt: 0 },
      { ticket: 22, symbol: 'GBPUSD', type: 1, state: 4, volumeInitial: 0.2, price: 1.28, setupAt: T0 + 2000, doneAt: T0 + 2100 },
    ]
    const out = g(
      ready(
        T0 + 6000,
        [
          deal(10, T0 - 1000, { type: 0 }),
          deal(11, T0 + 4000, { positionId: 10, order: 11, type: 1, entry: 1, reason: 4 }),
          deal(12, T0 + 4500, { positionId: 12, type: 1, entry: 1, reason: 5 }),
          deal(13, T0 + 4600, { type: 2, symbol: '' }),
        ],
        orders,
      ),
      0, // a known offset of 0: alerts carry the event times
    )
    expect(out.map((a) => [a.kind, a.id, a.at])).toEqual([
      ['pending-placed', 'pending:21:1', T0 + 2000],
      ['pending-canceled', 'pending:20:2', T0 + 2500],
      ['stop-loss', 'deal:11', T0 + 4000],
      ['take-profit', 'deal:12', T0 + 4500],
    ])
    expect(out[2]).toMatchObject({ positionId: 10, exit: 'closed' })
    expect(out[3]).toMatchObject({ positionId: 12, exit: 'out' })
  })
})

describe('position exits', () => {
  const exitsOf = (deals: Partial<AlertHistoryDeal>[]) => {
    const nets = new Map<number, number>()
    return deals.map((d, i) => positionExitOf(deal(100 + i, T0 + i, { positionId: 7, order: 7, ...d }), nets).exit ?? (d.positionId === 0 ? 'none' : 'in'))
  }
  it.each<[string, Partial<AlertHistoryDeal>[], string[]]>([
    ['a full close', [{ volume: 1 }, { type: 1, entry: 1, volume: 1, order: 8 }], ['in', 'closed']],
    ['a close leaving 1e-8', [{ volume: 1 }, { type: 1, entry: 1, volume: 0.99999999, order: 8 }], ['in', 'closed']],
    ['a close leaving 2e-8', [{ volume: 1 }, { type: 1, entry: 1, volume: 0.99999998, order: 8 }], ['in', 'partial']],
    ['two partial closes', [{ volume: 0.3 }, { type: 1, entry: 1, volume: 0.1, order: 8 }, { type: 1, entry: 1, volume: 0.2, order: 9 }], ['in', 'partial', 'closed']],
    ['a sell closed by a buy', [{ type: 1, volume: 2 }, { type: 0, entry: 1, volume: 2, order: 8 }], ['in', 'closed']],
    ['a close-by that closes', [{ volume: 1 }, { type: 1, entry: 3, volume: 1, order: 8 }], ['in', 'closed']],
    ['a close-by of an unseen position', [{ type: 1, entry: 3, volume: 1, order: 8 }], ['out-by']],
    ['a reversal', [{ volume: 1 }, { type: 1, entry: 2, volume: 3, order: 8 }, { type: 0, entry: 1, volume: 2, order: 9 }], ['in', 'reversal', 'closed']],
    ['an exit whose entry was not this order', [{ volume: 1, order: 99 }, { type: 1, entry: 1, volume: 1, order: 8 }], ['in', 'out']],
    ['an unknown entry forgets the position', [{ volume: 1 }, { entry: 7, order: 8 }, { type: 1, entry: 1, volume: 1, order: 9 }], ['in', 'in', 'out']],
    ['no position id', [{ positionId: 0 }], ['none']],
  ])('%s', (_name, deals, expected) => {
    expect(exitsOf(deals)).toEqual(expected)
  })
})

describe('broker offset', () => {
  it('counts only while the offset store is active for the session terminal and server', () => {
    const s = state()
    const key = JSON.stringify([PATH.toLowerCase(), 'Demo'])
    expect(activeBrokerOffset(s, { activeKey: key, offsetMs: H3 })).toBe(H3)
    expect(activeBrokerOffset(s, { activeKey: JSON.stringify([PATH.toLowerCase(), 'Live']), offsetMs: H3 })).toBeNull()
    expect(activeBrokerOffset(s, { activeKey: key, offsetMs: null })).toBeNull()
    expect(activeBrokerOffset(s, null)).toBeNull()
  })
})

describe('useAlertGenerator', () => {
  afterEach(() => vi.useRealTimers())

  it('runs on every change of either state with the active broker offset and hands over only what is new', () => {
    vi.useFakeTimers()
    vi.setSystemTime(T0)
    const add = vi.fn()
    const offset = { activeKey: JSON.stringify([PATH.toLowerCase(), 'Demo']), offsetMs: H3 }
    const { rerender } = renderHook(
      ({ accounts, history }) => useAlertGenerator(accounts, history, add, { brokerOffset: offset, connectionAlerts: true }),
      { initialProps: { accounts: state(), history: IDLE_ALERT_HISTORY } },
    )
    rerender({ accounts: state(), history: ready(T0 + 1000, []) })
    rerender({ accounts: state(), history: ready(T0 + 6000, [deal(2, T0 + 3000 + H3)]) })
    expect(add).toHaveBeenCalledTimes(1)
    expect(add.mock.calls[0]![0]).toMatchObject([{ id: 'deal:2', at: T0 + 3000 }])
    rerender({ accounts: state(account({ error: 'terminal_disconnected' })), history: ready(T0 + 6000, [deal(2, T0 + 3000 + H3)]) })
    expect(add.mock.calls[1]![0]).toMatchObject([{ kind: 'disconnected', at: T0 }])
  })
})

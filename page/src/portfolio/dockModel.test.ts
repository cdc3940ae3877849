import { accountKey, checkSnapshotReply, initialLiveAccountsState, liveAccountsReducer, type LiveAccountsAction, type LiveSnapshot } from '../account'
import { LOGIN, PATH, SERVER, positionItem, session, snapshotReply } from '../account/fixtures'
import { memoryStorage } from '../frame/storage'
import { SAMPLE_TIME, sampleSnapshotOf } from '../frame/sampleData'
import { deal, history as tradeHistory } from '../journal/fixtures'
import { DEFAULT_JOURNAL_RANGE, type HistoryLoadState } from '../journal'
import { DOCK_COLUMNS_KEY, createColumnWidthStore, gripDragWidth, gripKeyWidth, normalizeColumnWidths } from './columnWidths'
import { dockBounds, dockKeyHeight, dockPanelReducer, INITIAL_DOCK_PANEL, shownDockHeight } from './dockPanel'
import { historyView } from './historyView'
import { POSITION_LEVELS_KEY, createPositionLevelsStore, readPositionLevels } from './positionLevels'
import { dockPosition, tradeView, type DockQuote } from './tradeView'

const KEY = accountKey(PATH, LOGIN, SERVER)
const READ_AT = 1798356003022

function snapshot(positions = [positionItem()], readAt = READ_AT, over: { login?: number } = {}): LiveSnapshot {
  const s = session(over)
  return checkSnapshotReply({ ...snapshotReply(s, readAt), positions: { items: positions, receiptTimeMsc: readAt } }, s)
}

const stateOf = (...actions: LiveAccountsAction[]) => actions.reduce(liveAccountsReducer, initialLiveAccountsState())
const connected: LiveAccountsAction = { type: 'connected', session: session(), activate: true }
const snap = (s: LiveSnapshot = snapshot()): LiveAccountsAction => ({ type: 'snapshot', key: KEY, snapshot: s, epoch: 0 })
const failed = (code: string): LiveAccountsAction => ({ type: 'failed', key: KEY, code, epoch: 0 })

describe('column widths', () => {
  it('reads only two-part keys of known columns with widths of 48 to 480, rounded', () => {
    expect(
      normalizeColumnWidths({
        'positions:ticket': 30,
        'positions:symbol': 479.6,
        'positions:volume': 47.6,
        'positions:ticket:x': 100,
        'positions:nope': 100,
        'tables:ticket': 100,
        'journal:details': '120',
        'openTrades:rrLive': Infinity,
        'history:journal': 60,
      }),
    ).toEqual({ 'positions:symbol': 480, 'positions:volume': 48, 'history:journal': 60 })
    expect(normalizeColumnWidths([1, 2])).toEqual({})
    expect(normalizeColumnWidths('x')).toEqual({})
  })

  it('is read once, saves each change normalised, and a reset removes only that table', () => {
    const storage = memoryStorage({ [DOCK_COLUMNS_KEY]: JSON.stringify({ 'orders:type': 120, 'positions:time': 200 }) })
    const read = vi.spyOn(storage, 'getItem')
    const store = createColumnWidthStore(() => storage)
    store.setWidth('positions', 'ticket', 1000)
    store.setWidth('positions', 'ticket', 480)
    store.reset('positions')
    expect(read).toHaveBeenCalledTimes(1)
    expect(JSON.parse(storage.getItem(DOCK_COLUMNS_KEY)!)).toEqual({ 'orders:type': 120 })
    // A storage that refuses writes still keeps the widths for this window.
    const broken = { ...memoryStorage(), setItem: () => { throw new Error('full') } }
    const kept = createColumnWidthStore(() => broken)
    kept.setWidth('journal', 'rr', 100.4)
    expect(kept.get()).toEqual({ 'journal:rr': 100 })
  })

  it.each([
    // startWidth, startPx, dx, T, others → weight
    ['the dragged pixels become the share of the table: 150 px of 1000', 96, 100, 50, 1000, 900, 159],
    ['narrower than 48 stops at 48', 96, 100, -90, 1000, 900, 48],
    ['the column cannot take more than T − 48', 96, 100, 5000, 1000, 900, 480],
    ['without the table width the travel adds to the stored width', 96, null, 20, null, 900, 116],
    ['rounded', 96, 100, 0.4, 1000, 900, 100],
  ])('grip drag: %s', (_n, startWidth, startPx, dx, tableWidth, others, want) => {
    expect(gripDragWidth({ startWidth, startPx, dx, tableWidth, others })).toBe(want)
  })

  it.each([
    ['ArrowRight', false, 104],
    ['ArrowLeft', false, 88],
    ['ArrowRight', true, 88],
    ['Home', false, 48],
    ['End', false, 480],
    ['Enter', false, null],
  ])('grip key %s (rtl %s) from 96', (key, rtl, want) => {
    expect(gripKeyWidth(key, 96, rtl)).toBe(want)
  })
})

describe('dock panel', () => {
  it.each([
    [800, 492],
    [500, 270],
    [300, 140],
  ])('a body of %i px allows up to %i px', (h, max) => {
    expect(dockBounds(h)).toEqual({ min: 140, max })
  })

  it('toggles views, keeps finite heights of at least 140, and clamps what it shows', () => {
    let s = dockPanelReducer(INITIAL_DOCK_PANEL, { type: 'toggle', view: 'trade' })
    expect(s.open).toBe('trade')
    s = dockPanelReducer(s, { type: 'toggle', view: 'history' })
    expect(s.open).toBe('history')
    expect(dockPanelReducer(s, { type: 'toggle', view: 'history' }).open).toBe(null)
    expect(dockPanelReducer(s, { type: 'resize', height: NaN })).toBe(s)
    expect(dockPanelReducer(s, { type: 'resize', height: 20 }).height).toBe(140)
    expect(dockPanelReducer(s, { type: 'resize', height: 333.6 }).height).toBe(334)
    const bounds = dockBounds(500)
    expect(shownDockHeight(900, bounds)).toBe(270)
    expect([dockKeyHeight('ArrowUp', 200, bounds), dockKeyHeight('PageDown', 200, bounds), dockKeyHeight('End', 200, bounds), dockKeyHeight('Home', 200, bounds)]).toEqual([216, 140, 270, 140])
  })
})

describe('trade view positions', () => {
  const NOW = 5_000_000
  const buy = { ticket: 7, symbol: 'EURUSD', side: 'buy' as const, volume: 1, openPrice: 1.1, currentPrice: 1.101, profit: 10, sl: 0, tp: 1.2, openedAt: 1 }
  const quote = (over: Partial<DockQuote> = {}): DockQuote => ({ bid: 1.1015, ask: 1.1017, readAt: READ_AT + 1, receivedAt: NOW - 2000, changedAt: NOW - 2500, ...over })

  it.each([
    ['2.0 s old counts: live price, provisional profit', quote(), { currentPrice: 1.1015, profit: 15, quoteStatus: 'live', profitSource: 'provisional', currentPriceChangedAt: NOW - 2500 }],
    ['2.1 s old leaves the snapshot', quote({ receivedAt: NOW - 2100 }), { currentPrice: 1.101, profit: 10, quoteStatus: 'stale', profitSource: 'official', currentPriceChangedAt: READ_AT }],
    ['read before the snapshot is stale', quote({ readAt: READ_AT - 1, receivedAt: NOW }), { currentPrice: 1.101, quoteStatus: 'stale' }],
    ['a fresh quote without a valid bid', quote({ bid: 0 }), { currentPrice: 1.101, quoteStatus: 'unavailable' }],
    ['no quote', undefined, { currentPrice: 1.101, quoteStatus: 'unavailable', sl: null, tp: 1.2 }],
  ])('%s', (_n, q, want) => {
    expect(dockPosition(buy, q, READ_AT, NOW)).toMatchObject(want)
  })

  it('keeps the snapshot profit, still provisional, when the snapshot has no price move', () => {
    expect(dockPosition({ ...buy, currentPrice: 1.1 }, quote(), READ_AT, NOW)).toMatchObject({ profit: 10, profitSource: 'provisional', currentPrice: 1.1015 })
  })

  it('adds the provisional moves to the floating P/L', () => {
    const s = snapshot([{ ...positionItem(), price_open: 1.1, price_current: 1.101, profit: 10 }])
    const quotes = new Map([['EURUSD', quote({ receivedAt: READ_AT + 10 })]])
    const view = tradeView({ state: stateOf(connected, snap(s)), live: true, sample: sampleSnapshotOf('acc-1'), sampleTime: SAMPLE_TIME, quotes, now: READ_AT + 20 })
    expect(view.kind).toBe('ready')
    if (view.kind !== 'ready') return
    expect(view.data.positions[0]).toMatchObject({ key: 'p51200159', profit: 15 })
    expect(view.data.summary).toEqual({ equity: 9826.5, freeMargin: 9272, floating: 70.49, currency: 'USD', floatingSource: 'provisional' })
  })
})

describe('trade view states', () => {
  const input = (state = stateOf(), live = true) => ({ state, live, sample: sampleSnapshotOf('acc-1'), sampleTime: SAMPLE_TIME, quotes: null, now: SAMPLE_TIME })
  it.each([
    ['restoring without an account', { ...initialLiveAccountsState(true) }, 'waiting'],
    ['no account', stateOf(), 'no-account'],
    ['no snapshot yet', stateOf(connected), 'loading'],
    ['an error without a snapshot', stateOf(connected, failed('connector_timeout')), 'unavailable'],
    ['disconnected without a snapshot', stateOf(connected, failed('terminal_disconnected')), 'disconnected'],
    ['a snapshot of another login', stateOf(connected, snap(snapshot(undefined, READ_AT, { login: 42 }))), 'unavailable'],
    ['an error beside a good snapshot', stateOf(connected, snap(), failed('terminal_disconnected')), 'stale'],
    ['a good snapshot', stateOf(connected, snap()), 'ready'],
  ])('%s', (_n, state, kind) => {
    expect(tradeView(input(state)).kind).toBe(kind)
  })

  it('shows the sample account outside the host, its orders priced at the ask for buys and the bid for sells', () => {
    const view = tradeView(input(stateOf(), false))
    expect(view.kind === 'ready' && view.source).toBe('sample')
    if (view.kind !== 'ready') return
    expect(view.data.positions.map((p) => [p.key, p.ticket])).toEqual([['p1', null], ['p2', null], ['p3', null]])
    expect(view.data.orders.map((o) => [o.key, o.type, o.currentPrice, o.state])).toEqual([
      ['o1', 2, 1.2733, 1],
      ['o2', 5, 151.842, 1],
    ])
  })
})

describe('history view', () => {
  const T = READ_AT - 3_600_000
  const balance = deal(900, T, { type: 2, positionId: 0, order: 0, symbol: '', volume: 0, price: 0, profit: 250 })
  const stray = deal(901, T, { type: 0, positionId: 0 })
  const closed = [deal(10, T - 5 * 86_400_000, { positionId: 10 }), deal(11, T, { positionId: 10, type: 1, entry: 1, reason: 4, comment: '[sl 1.09]' })]
  const ready = (over: Partial<Parameters<typeof tradeHistory>[1]> = {}, recentOnly = false): HistoryLoadState => ({
    status: 'ready',
    key: KEY,
    epoch: 0,
    request: 1,
    token: 0,
    recentOnly,
    history: tradeHistory([...closed, balance, stray], {
      account: { terminalPath: PATH.toUpperCase(), login: LOGIN, server: SERVER },
      readAt: READ_AT,
      ...over,
    }),
  })
  const view = (history: HistoryLoadState, range = DEFAULT_JOURNAL_RANGE, state = stateOf(connected, snap())) =>
    historyView({ state, history, range, live: true, sample: sampleSnapshotOf('acc-1'), sampleTime: SAMPLE_TIME })

  it('shows closed positions and balance deals of the range, not a trade deal without a position', () => {
    const v = view(ready())
    expect(v.kind).toBe('ready')
    if (v.kind !== 'ready') return
    expect(v.data.rows.map((r) => r.key)).toEqual(['d900', 'p10'])
    expect(v.data.rows[1]).toMatchObject({ sl: 1.09, closedBy: 'sl' })
    expect(v.data).toMatchObject({ total: 2, readAt: READ_AT, currency: 'USD', limits: [] })
    const day = view(ready(), { range: '1D', customStart: '', customEnd: '' })
    expect(day.kind === 'ready' && day.data.rows.length).toBe(2)
    const custom = view(ready(), { range: 'Custom', customStart: '', customEnd: '2026-01-01' })
    expect(custom).toEqual({ kind: 'invalid', error: 'missing-start', fields: ['start'] })
  })

  it.each([
    ['a recent-only read is still loading', ready({}, true), 'loading'],
    ['another epoch is still loading', { ...ready(), epoch: 3 }, 'loading'],
    ['a failed first read', { status: 'error', key: KEY, epoch: 0, request: 1, token: 0, recentOnly: false, code: 'connector_timeout', last: null } as HistoryLoadState, 'unavailable'],
    ['a read of another server', ready({ account: { terminalPath: PATH, login: LOGIN, server: 'Other' } }), 'mismatch'],
  ])('%s', (_n, history, kind) => {
    expect(view(history).kind).toBe(kind)
  })

  it('keeps the last good read beside a failed refresh, marked stale', () => {
    const last = (ready() as Extract<HistoryLoadState, { status: 'ready' }>).history
    const v = view({ status: 'error', key: KEY, epoch: 0, request: 2, token: 1, recentOnly: false, code: 'terminal_disconnected', last })
    expect(v.kind === 'ready' && v.stale).toEqual({ reason: 'disconnected', code: 'terminal_disconnected' })
  })
})

describe('position levels store', () => {
  const identity = { terminalPath: PATH, login: LOGIN, server: SERVER }
  const item = (over: Record<string, unknown> = {}) => ({ ...positionItem(), ...over })

  it('writes only when a level, the volume, symbol or side changed, and skips older reads', () => {
    const storage = memoryStorage()
    const write = vi.spyOn(storage, 'setItem')
    const store = createPositionLevelsStore(() => storage)
    store.record(identity, snapshot([item()], READ_AT))
    store.record(identity, snapshot([item()], READ_AT + 3000))
    expect(write).toHaveBeenCalledTimes(1)
    expect(store.lookup(identity, 51200159, 'EURUSD', 'buy')).toMatchObject({ sl: 1.05302, tp: 1.08499, seenAt: READ_AT + 3000 })
    store.record(identity, snapshot([item({ tp: 0 })], READ_AT + 6000))
    expect(write).toHaveBeenCalledTimes(2)
    store.record(identity, snapshot([item({ tp: 1.5 })], READ_AT + 1))
    expect(store.lookup(identity, 51200159, 'EURUSD', null)?.tp).toBe(null)
    // Another account's snapshot is not this identity's.
    store.record({ ...identity, login: 1 }, snapshot([item({ ticket: 5, identifier: 5 })]))
    expect(write).toHaveBeenCalledTimes(2)
    expect(store.lookup(identity, 51200159, 'GBPUSD', null)).toBe(null)
    expect(store.lookup(identity, 51200159, 'EURUSD', 'sell')).toBe(null)
    expect(store.lookup({ ...identity, terminalPath: PATH.toUpperCase() }, 51200159, 'EURUSD', 'buy')).not.toBe(null)
  })

  it('keeps 90 days and at most 1,000 entries, newest first, and drops bad stored entries', () => {
    const entry = (ticket: number, seenAt: number) => ({ terminalKey: PATH.toLowerCase(), login: LOGIN, server: SERVER, ticket, symbol: 'EURUSD', side: 'buy', volume: 1, sl: null, tp: 2, seenAt })
    const old = Array.from({ length: 1005 }, (_, i) => entry(i + 1, READ_AT - i * 1000))
    const stored = { version: 1, entries: [...old, entry(99_999, READ_AT - 91 * 86_400_000), { ...entry(5000, READ_AT), side: 'long' }, { ...entry(5001, READ_AT), sl: 0 }] }
    expect(readPositionLevels(stored)).toHaveLength(1006)
    expect(readPositionLevels({ ...stored, version: 2 })).toEqual([])
    const storage = memoryStorage({ [POSITION_LEVELS_KEY]: JSON.stringify(stored) })
    const store = createPositionLevelsStore(() => storage)
    store.record(identity, snapshot([item({ ticket: 77, identifier: 77 })], READ_AT + 10))
    const written = readPositionLevels(JSON.parse(storage.getItem(POSITION_LEVELS_KEY)!))
    expect(written).toHaveLength(1000)
    expect(written[0]!.ticket).toBe(77)
    expect(written.some((e) => e.ticket === 99_999)).toBe(false)
  })
})

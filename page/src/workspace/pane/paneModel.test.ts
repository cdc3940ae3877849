import { describe, expect, it } from 'vitest'
import { accountKey, initialLiveAccountsState, type LiveAccount, type LiveAccountsState } from '../../account/index'
import { session as liveSession } from '../../account/fixtures'
import { liveChartData, sampleChartData, timeframeRecord, type PlotTarget } from '../../chart-engine/index'
import { brokerOffsetKey, type ChartData, type ChartViewStatus } from '../../market/index'
import { WORKSPACE_TEXT } from '../text/workspaceText'
import { alertTarget, alertTiming, dataStatusParts, ownFeed, paneAlertScope, paneFeed, type AlertScopeInput } from './paneModel'

const H = 3_600_000
const H1 = timeframeRecord('1h')
const SESSION = liveSession()
const { terminalPath, login, server } = SESSION.identity
const KEY = accountKey(terminalPath, login, server)
const EPOCH = 2
/** The local clock of the fixtures; the broker runs at UTC+2. */
const NOW = Date.UTC(2027, 0, 4, 10, 30, 0)
const OFFSET = 2 * H
const OPEN = NOW + OFFSET - 30 * 60_000

function chartData(over: Partial<ChartData> = {}): ChartData {
  const bars = [
    { t: OPEN - H, o: 1.1, h: 1.2, l: 1, c: 1.15, tickVolume: null, realVolume: null },
    { t: OPEN, o: 1.15, h: 1.2, l: 1.1, c: 1.12, tickVolume: null, realVolume: null },
  ]
  return {
    symbol: 'EURUSD',
    timeframe: 'H1',
    digits: 5,
    description: 'Euro vs US Dollar',
    candles: bars.slice(0, 1),
    currentCandle: bars[1]!,
    bars,
    tick: { bid: 1.12, ask: 1.1202, timeMsc: NOW + OFFSET - 800 },
    sessionGeneration: EPOCH + 1,
    readAt: NOW - 3000,
    readDurationMs: null,
    nativeTiming: null,
    timing: { requestedAt: NOW - 3100, receivedAt: NOW - 3000, previousAt: null },
    tickReadAt: NOW - 1000,
    tickReadDurationMs: null,
    tickNativeTiming: null,
    tickTiming: { requestedAt: NOW - 1100, receivedAt: NOW - 1000, previousAt: null },
    origin: 'live',
    lastSyncTimeMsc: NOW - 3000,
    history: 'idle',
    cacheWriteFailed: false,
    ...over,
  }
}

const account = { kind: 'ready', key: KEY, epoch: EPOCH } as const
function accountsState(over: Partial<LiveAccountsState> = {}, record: Partial<LiveAccount> = {}): LiveAccountsState {
  const entry = { key: KEY, terminalKey: terminalPath.toLowerCase(), terminalPath, session: SESSION, snapshot: null, error: null, mismatch: null, ...record } as LiveAccount
  return { ...initialLiveAccountsState(false), accounts: [entry], activeKey: KEY, epoch: EPOCH, ...over }
}
function view(data: ChartData | null = chartData(), over: Partial<ChartViewStatus> = {}): ChartViewStatus {
  return { status: 'ready', symbols: null, symbol: 'EURUSD', data, ...over }
}
function scopeInput(over: Partial<AlertScopeInput> = {}): AlertScopeInput {
  const v = over.view ?? view()
  return {
    paneId: 'p2',
    visible: true,
    reading: true,
    live: true,
    liveOrders: true,
    account,
    accounts: accountsState(),
    view: v,
    shownSymbol: 'EURUSD',
    feed: paneFeed('p2', liveChartData({ ready: true, accountKey: KEY, epoch: EPOCH }, v, H1)),
    timeframe: H1,
    ...over,
  }
}

describe('the pane feed', () => {
  it('carries the pane id in front of the feed key and is shown only by that pane', () => {
    const feed = paneFeed('p2', sampleChartData('XAUUSD', H1))!
    expect(feed.context.key).toBe('p2|sample|XAUUSD|1h')
    expect(ownFeed('p2', feed)).toBe(feed)
    expect(ownFeed('p20', feed)).toBeNull()
    expect(ownFeed('p1', feed)).toBeNull()
    expect(paneFeed('p2', null)).toBeNull()
    expect(scopeInput().feed!.context.key).toBe('p2|live|' + KEY + '|2|EURUSD|H1')
  })
})

describe('the alert scope', () => {
  it('holds the feed key, the data and the offset key of the account terminal and server', () => {
    const input = scopeInput()
    expect(paneAlertScope(input)).toEqual({
      key: 'p2|live|' + KEY + '|2|EURUSD|H1',
      data: input.view.data,
      timeframe: H1,
      offsetKey: brokerOffsetKey(terminalPath, server),
    })
  })

  const cached = view(chartData({ origin: 'cache' }))
  it.each<[string, Partial<AlertScopeInput>]>([
    ['a hidden workspace', { visible: false }],
    ['a slot that does not read', { reading: false }],
    ['sample mode', { live: false }],
    ['orders not live', { liveOrders: false }],
    ['an account that is not ready', { account: { kind: 'busy' } }],
    ['another active account', { accounts: accountsState({ activeKey: 'other' }) }],
    ['another epoch in the store', { accounts: accountsState({ epoch: EPOCH + 1 }) }],
    ['a restore under way', { accounts: accountsState({ restoring: true }) }],
    ['a switch under way', { accounts: accountsState({ switching: { key: KEY, terminalPath, login, server } }) }],
    ['no accounts state', { accounts: null }],
    ['a view still loading', { view: view(chartData(), { status: 'loading' }) }],
    ['another shown symbol', { shownSymbol: 'XAUUSD' }],
    ['cached data', { view: cached, feed: paneFeed('p2', liveChartData({ ready: true, accountKey: KEY, epoch: EPOCH }, cached, H1)) }],
    ['data of another timeframe', { view: view(chartData({ timeframe: 'M5' })) }],
    ['data of an older session', { view: view(chartData({ sessionGeneration: EPOCH })) }],
    ['no feed', { feed: null }],
    ['a feed of another pane', { paneId: 'p3' }],
    ['a feed with other bars', { feed: paneFeed('p2', { ...scopeInput().feed!, bars: [] }) }],
    ['an account record in mismatch', { accounts: accountsState({}, { mismatch: { login: 1, server: 'S' } }) }],
    ['no account record', { accounts: accountsState({ accounts: [] }) }],
  ])('is null with %s', (_, over) => {
    expect(paneAlertScope(scopeInput(over))).toBeNull()
  })
})

describe('alert timing', () => {
  it('gives the fresh quote and the current candle with a known offset', () => {
    expect(alertTiming(chartData(), H1, NOW, OFFSET)).toEqual({ fresh: true, bid: 1.12, quoteTimeMs: NOW + OFFSET - 800, currentCandleTimeMs: OPEN })
  })

  it.each([
    // what changes, then the timing fields (fresh, bid, current candle)
    ['data older than 5 s', { tickTiming: null, tickReadAt: null, timing: null, readAt: NOW - 5000 }, OFFSET, [false, null, null]],
    ['data received in the future', { tickTiming: { requestedAt: 0, receivedAt: NOW + 10, previousAt: null } }, OFFSET, [false, null, null]],
    ['a tick 6 s away from the broker now', { tick: { bid: 1.12, ask: null, timeMsc: NOW + OFFSET - 6000 } }, OFFSET, [true, null, OPEN]],
    ['a bid of 0', { tick: { bid: 0, ask: null, timeMsc: NOW + OFFSET } }, OFFSET, [true, null, OPEN]],
    ['no tick and no offset', { tick: null }, null, [true, null, null]],
    ['a tick a whole half hour off without a known offset', { tick: { bid: 1.12, ask: null, timeMsc: NOW + 2.5 * H + 3000 } }, null, [true, 1.12, null]],
    ['a tick off a half hour by more than 5 s', { tick: { bid: 1.12, ask: null, timeMsc: NOW + 2 * H + 9000 } }, null, [true, null, OPEN]],
    ['a tick more than 14 h away', { tick: { bid: 1.12, ask: null, timeMsc: NOW + 14.5 * H } }, null, [true, null, null]],
    ['a current candle that is not the last bar', { currentCandle: { t: OPEN - H, o: 1, h: 1, l: 1, c: 1, tickVolume: null, realVolume: null } }, OFFSET, [true, 1.12, null]],
  ] as const)('%s', (_, over, offset, [fresh, bid, candle]) => {
    const t = alertTiming(chartData(over as Partial<ChartData>), H1, NOW, offset)
    expect([t.fresh, t.bid, t.currentCandleTimeMs]).toEqual([fresh, bid, candle])
  })

  it('takes the tick time as the reference without an offset, and a calendar month for MN1', () => {
    // Without the offset the tick time (broker clock) places the candle.
    expect(alertTiming(chartData(), H1, NOW, null).currentCandleTimeMs).toBe(OPEN)
    const mn1 = timeframeRecord('1M')
    const feb = Date.UTC(2027, 1, 1)
    const data = (now: number) =>
      chartData({
        timeframe: 'MN1',
        bars: [{ t: feb, o: 1, h: 1, l: 1, c: 1, tickVolume: null, realVolume: null }],
        currentCandle: { t: feb, o: 1, h: 1, l: 1, c: 1, tickVolume: null, realVolume: null },
        tickTiming: { requestedAt: 0, receivedAt: now, previousAt: null },
      })
    // 27 February lies inside February's candle (28 days, shorter than the 30-day step would make it).
    const late = Date.UTC(2027, 1, 27, 12)
    expect(alertTiming(data(late), mn1, late, 0).currentCandleTimeMs).toBe(feb)
    const march = Date.UTC(2027, 2, 1, 0, 0, 1)
    expect(alertTiming(data(march), mn1, march, 0).currentCandleTimeMs).toBeNull()
  })
})

describe('the alert target', () => {
  const plot: PlotTarget = { contextKey: 'p2|live|' + KEY + '|2|EURUSD|H1', symbol: 'EURUSD', digits: 5, price: 1.13, timeMs: OPEN + H }
  const clock = (now: number) => ({ now: () => now, offsetFor: (k: string) => (k === brokerOffsetKey(terminalPath, server) ? OFFSET : null) })

  it('extends the engine target with the timing and answers whether it is still current', () => {
    let scope = paneAlertScope(scopeInput())
    const target = alertTarget(plot, scope, () => scope, clock(NOW))!
    expect(target).toMatchObject({ ...plot, bid: 1.12, quoteTimeMs: NOW + OFFSET - 800, currentCandleTimeMs: OPEN })
    expect(Object.isFrozen(target)).toBe(true)
    expect([target.isCurrent(), target.isCurrent('price'), target.isCurrent('time')]).toEqual([true, true, true])
    const past = alertTarget({ ...plot, timeMs: OPEN }, scope, () => scope, clock(NOW))!
    expect(past.isCurrent('time')).toBe(false)
    scope = null
    expect([target.isCurrent(), target.isCurrent('price')]).toEqual([false, false])
  })

  it('has no bid and no current price once the data is older than 5 seconds', () => {
    const scope = paneAlertScope(scopeInput())
    const target = alertTarget(plot, scope, () => scope, clock(NOW + 6000))!
    expect(target.bid).toBeNull()
    expect(target.isCurrent('price')).toBe(false)
  })

  it('is null without a scope (cached data) or for another context or symbol', () => {
    const scope = paneAlertScope(scopeInput())
    expect(alertTarget(plot, null, () => null, clock(NOW))).toBeNull()
    expect(alertTarget({ ...plot, contextKey: 'p1|x' }, scope, () => scope, clock(NOW))).toBeNull()
    expect(alertTarget({ ...plot, symbol: 'XAUUSD' }, scope, () => scope, clock(NOW))).toBeNull()
    expect(alertTarget(null, scope, () => scope, clock(NOW))).toBeNull()
  })
})

describe('the data status line', () => {
  const t = WORKSPACE_TEXT.en.status
  const at = (ms: number) => 'T' + String(ms)
  it.each([
    ['live data, nothing to say', {}, []],
    ['cached data', { origin: 'cache', lastSyncTimeMsc: 42 }, ['Saved candles', 'Last MT5 sync: T42', 'Updating from MT5…']],
    ['cached data never synced', { origin: 'cache', lastSyncTimeMsc: 0 }, ['Saved candles', 'Updating from MT5…']],
    ['older candles loading', { history: 'loading' }, ['Reading older candles from MT5…']],
    ['no older candles', { history: 'noMore' }, ['MT5 has no older candles for this chart. Its "Max bars in chart" setting can limit the history.']],
    [
      'a failed page and a failed cache write',
      { history: 'failed', cacheWriteFailed: true },
      ['Older candles could not be read from MT5. Retrying automatically…', 'Candles could not be saved on this computer. The chart still reads MT5.'],
    ],
  ] as const)('%s', (_, over, want) => {
    expect(dataStatusParts(chartData(over as Partial<ChartData>), t, at)).toEqual(want)
  })
})

import { act, renderHook } from '@testing-library/react'
import type { ChartTarget, LiveSession } from '../account'
import { memoryStorage } from '../frame/storage'
import { brokerOffsetKey, createBrokerOffsetStore } from './brokerTime'
import { chartViewStatus, createChartDataStore, nextQuote, type ChartDataStore } from './chartDataStore'
import { HOUR, PATH, SERVER, SimMarket, T0, cacheKeyFor, candleSeries, liveSession, readyTarget, symbolRecord } from './fixtures'
import { chartDataHooks } from './hooks'
import { chartKey, chartKeyString, type ChartView, type PageCandle, type Quote } from './records'

const EURUSD_H1: ChartView = { symbol: 'EURUSD', timeframe: 'H1' }

interface Setup {
  session: LiveSession
  sim: SimMarket
  store: ChartDataStore
  target: Extract<ChartTarget, { kind: 'ready' }>
  offsets: ReturnType<typeof createBrokerOffsetStore>
  pass(alive?: () => boolean): Promise<void>
  data(symbol?: string, timeframe?: string): NonNullable<ReturnType<ChartDataStore['get']>['charts'] extends ReadonlyMap<string, infer E> ? E : never>['data']
  /** The commands of the simulated host, without ticks. */
  cmds(): string[]
}

function setup({ history = 300, wait }: { history?: number; wait?: (ms: number) => Promise<void> } = {}): Setup {
  const session = liveSession()
  const sim = new SimMarket(session)
  sim.setSeries('EURUSD', 'H1', candleSeries(history))
  const offsets = createBrokerOffsetStore(() => memoryStorage())
  const store = createChartDataStore({ refresh: sim.refreshAdapter(), tick: sim.tickAdapter(wait), offsets })
  const target = readyTarget(session)
  return {
    session,
    sim,
    store,
    target,
    offsets,
    pass: (alive = () => true) => store.refreshCharts(session, target, alive),
    data: (symbol = 'EURUSD', timeframe = 'H1') => store.get().charts.get(chartKey(symbol, timeframe))?.data ?? null,
    cmds: () => sim.calls.filter((c) => c.cmd !== 'read_mt5_tick').map((c) => c.cmd + (c.args.beforeTimestamp ? ' older' : '')),
  }
}

const times = (list: readonly PageCandle[]) => list.map((k) => k.t)
const written = (sim: SimMarket) => sim.calls.filter((c) => c.cmd === 'write_chart_cache').map((c) => c.args.cache as { closedCandles: unknown[] })

describe('refreshCharts', () => {
  it('reads symbols, misses the cache, reads the latest page and writes it once; unchanged candles are not written again', async () => {
    const s = setup()
    s.store.registerView('p1', EURUSD_H1)
    await s.pass()
    expect(s.cmds()).toEqual(['read_mt5_chart_symbols', 'read_chart_cache', 'read_mt5_chart', 'write_chart_cache'])
    const chart = s.sim.calls.find((c) => c.cmd === 'read_mt5_chart')!.args
    expect(chart).toEqual({ context: s.session.accountContext, symbol: 'EURUSD', timeframe: 'H1', sessionGeneration: 1, beforeTimestamp: null })
    expect(s.sim.calls.find((c) => c.cmd === 'read_chart_cache')!.args.key).toEqual(cacheKeyFor('EURUSD', 'H1'))

    const data = s.data()!
    expect([data.origin, data.history, data.candles.length, data.bars.length, data.currentCandle?.t, data.sessionGeneration]).toEqual(['live', 'idle', 100, 101, T0, 1])
    expect([data.description, data.digits, data.lastSyncTimeMsc, data.timing]).toEqual(['EURUSD description', 5, T0, { requestedAt: T0, receivedAt: T0, previousAt: null }])
    expect(written(s.sim)[0]!.closedCandles).toHaveLength(100)
    expect(chartViewStatus(s.store.get(), s.target, EURUSD_H1)).toMatchObject({ status: 'ready', symbol: 'EURUSD', data })

    // The same candles again: one more page read, no symbols (within a minute), no write.
    s.sim.clock += 59_000
    await s.pass()
    expect(s.cmds().slice(4)).toEqual(['read_mt5_chart'])
    expect(s.data()!.candles).toBe(data.candles)
    expect(s.data()!.timing).toEqual({ requestedAt: T0 + 59_000, receivedAt: T0 + 59_000, previousAt: T0 })
    // A minute after the last symbol read they are read again; a new closed candle is written.
    s.sim.clock += 1000
    s.sim.setSeries('EURUSD', 'H1', candleSeries(301, T0 - 300 * HOUR))
    await s.pass()
    expect(s.cmds().slice(5)).toEqual(['read_mt5_chart_symbols', 'read_mt5_chart', 'write_chart_cache'])
  })

  it('does nothing without views or dashboard symbols', async () => {
    const s = setup()
    await s.pass()
    expect(s.sim.calls).toEqual([])
    expect(s.store.get().target).toEqual(s.target)
  })

  it('shows cached candles first, then joins the live page and writes nothing for unchanged candles', async () => {
    const s = setup()
    const all = candleSeries(300)
    s.sim.putCache(cacheKeyFor('EURUSD', 'H1'), all)
    const release = s.sim.hold('read_mt5_chart')
    s.store.registerView('p1', EURUSD_H1)
    const running = s.pass()
    await vi.waitFor(() => expect(s.cmds()).toContain('read_mt5_chart'))
    const first = chartViewStatus(s.store.get(), s.target, EURUSD_H1)
    expect([first.status, first.data?.origin, first.data?.bars.length, first.data?.description]).toEqual(['ready', 'cache', 300, 'EURUSD description'])
    release()
    await running
    expect(s.data()!.origin).toBe('live')
    expect(times(s.data()!.candles)).toEqual(times(all))
    expect(s.cmds()).toEqual(['read_mt5_chart_symbols', 'read_chart_cache', 'read_mt5_chart'])
  })

  it('shares one cache read per key between the pre-read and the pass', async () => {
    const s = setup()
    s.store.registerView('p1', EURUSD_H1)
    const pre = s.store.readCachedChart(cacheKeyFor('EURUSD', 'H1'))
    await s.pass()
    await pre
    expect(s.sim.count('read_chart_cache')).toBe(1)
    expect(await s.store.readCachedChart(cacheKeyFor('EURUSD', 'H1'))).toEqual({ status: 'miss' })
    expect(s.sim.count('read_chart_cache')).toBe(1)
  })

  it('turns caching off for a pass whose account key names another identity', async () => {
    const s = setup()
    s.store.registerView('p1', EURUSD_H1)
    await s.store.refreshCharts(s.session, { kind: 'ready', key: JSON.stringify([PATH.toLowerCase(), 5120342, SERVER]), epoch: 0 }, () => true)
    expect(s.cmds()).toEqual(['read_mt5_chart_symbols', 'read_mt5_chart'])
  })

  it('drops what a pass read once its caller or target went away', async () => {
    const s = setup()
    let alive = true
    s.sim.override = (c) => {
      if (c.cmd === 'read_mt5_chart') alive = false
      return undefined
    }
    s.store.registerView('p1', EURUSD_H1)
    await s.pass(() => alive)
    expect(s.data()).toBeNull()
    expect(s.sim.count('write_chart_cache')).toBe(0)
  })

  it('resets the charts, symbols and quotes for a new target; cached entries stay, keyed by account', async () => {
    const s = setup()
    s.store.registerView('p1', EURUSD_H1)
    await s.pass()
    s.sim.putCache(cacheKeyFor('EURUSD', 'H1'), candleSeries(300))
    await s.store.readCachedChart(cacheKeyFor('XAUUSD', 'H1'))
    const next = { ...s.target, epoch: 1 }
    const release = s.sim.hold('read_mt5_chart_symbols')
    const running = s.store.refreshCharts(s.session, next, () => true)
    expect(s.store.get()).toMatchObject({ target: next, symbols: null, charts: new Map(), quotes: new Map() })
    expect(s.store.get().cached.size).toBe(2)
    release()
    await running
    expect(s.sim.calls.filter((c) => c.cmd === 'read_mt5_chart').at(-1)!.args.sessionGeneration).toBe(2)
  })

  it('ends the pass on a quiet code; keeps the symbol list after another failure and ends only without one', async () => {
    const s = setup()
    s.store.registerView('p1', EURUSD_H1)
    s.sim.override = (c) => {
      if (c.cmd === 'read_mt5_chart_symbols') throw 'account_context_stale'
      return undefined
    }
    await expect(s.pass()).rejects.toThrow('account_context_stale')
    s.sim.override = (c) => {
      if (c.cmd === 'read_mt5_chart_symbols') throw 'connector_timeout'
      return undefined
    }
    await s.pass()
    expect([s.store.get().symbolsError, s.cmds().at(-1)]).toEqual(['connector_timeout', 'read_mt5_chart_symbols'])
    expect(chartViewStatus(s.store.get(), s.target, EURUSD_H1).status).toBe('failed')
    s.sim.override = null
    await s.pass()
    s.sim.clock += 60_000
    s.sim.override = (c) => {
      if (c.cmd === 'read_mt5_chart_symbols') throw 'connector_timeout'
      if (c.cmd === 'read_mt5_chart') throw 'switch_in_progress'
      return undefined
    }
    await expect(s.pass()).rejects.toThrow('switch_in_progress')
    expect(s.store.get().symbols).not.toBeNull()
  })

  it('resolves a view for a missing symbol to the first visible one and reports a symbol the terminal refuses', async () => {
    const s = setup()
    s.sim.symbols = [symbolRecord('USDJPY', false), symbolRecord('EURUSD'), symbolRecord('XAUUSD')]
    s.store.registerView('p1', { symbol: 'GBPUSD', timeframe: 'H1' })
    s.store.registerView('p2', { symbol: 'XAUUSD', timeframe: 'H1' })
    await s.pass()
    expect(chartViewStatus(s.store.get(), s.target, { symbol: 'GBPUSD', timeframe: 'H1' })).toMatchObject({ status: 'ready', symbol: 'EURUSD' })
    expect(chartViewStatus(s.store.get(), s.target, { symbol: 'XAUUSD', timeframe: 'H1' })).toMatchObject({ status: 'symbolMissing', symbol: 'XAUUSD', data: null })
    s.sim.symbols = []
    s.sim.clock += 60_000
    await s.pass()
    expect(chartViewStatus(s.store.get(), s.target, EURUSD_H1).status).toBe('noSymbols')
    expect(s.store.get().charts.size).toBe(0)
  })
})

describe('history pages', () => {
  it('records the favoured symbol and its timeframes without reading any older page for it', async () => {
    const s = setup()
    s.store.registerView('p1', EURUSD_H1)
    await s.pass()
    const before = s.cmds().length
    s.store.setFavoriteHistorySymbol('XAUUSD', ['H1', 'M15', 'H1'])
    expect(s.store.favoriteHistorySymbol()).toEqual({ symbol: 'XAUUSD', timeframes: ['H1', 'M15'] })
    await s.pass()
    expect(s.cmds().slice(before)).toEqual(['read_mt5_chart'])
    s.store.setFavoriteHistorySymbol(null, [])
    expect(s.store.favoriteHistorySymbol()).toBeNull()
  })

  it('reads one older page on request, merges it in front and writes; an empty page ends the history', async () => {
    const s = setup()
    s.store.registerView('p1', EURUSD_H1)
    await s.pass()
    const firstBefore = s.data()!.candles[0]!.t
    s.store.requestHistoryPage('EURUSD', 'H1')
    expect(s.data()!.history).toBe('loading')
    s.store.requestHistoryPage('EURUSD', 'H1')
    await s.store.waitForWake(60_000) // the request woke the loop
    await s.pass()
    expect(s.cmds().slice(4)).toEqual(['read_mt5_chart', 'read_mt5_chart older', 'write_chart_cache'])
    expect(s.sim.calls.find((c) => c.args.beforeTimestamp)!.args.beforeTimestamp).toBe(firstBefore)
    expect([s.data()!.candles.length, s.data()!.history]).toEqual([300, 'idle'])
    expect(written(s.sim)[1]!.closedCandles).toHaveLength(300)

    s.store.requestHistoryPage('EURUSD', 'H1')
    await s.pass()
    expect(s.cmds().slice(7)).toEqual(['read_mt5_chart', 'read_mt5_chart older'])
    expect(s.data()!.history).toBe('noMore')
    s.store.requestHistoryPage('EURUSD', 'H1')
    expect(s.data()!.history).toBe('noMore')
    await s.pass()
    expect(s.cmds().slice(9)).toEqual(['read_mt5_chart'])
    expect(s.data()!.history).toBe('noMore')
  })

  it('fetches pages until the first candle reaches the anchor, without a request', async () => {
    const s = setup({ history: 12_000 })
    s.store.registerView('p1', EURUSD_H1)
    await s.pass()
    s.store.setHistoryAnchor('EURUSD', 'H1', T0 - 7000 * HOUR)
    await s.pass()
    expect(s.cmds().slice(4)).toEqual(['read_mt5_chart', 'read_mt5_chart older', 'read_mt5_chart older', 'write_chart_cache'])
    expect(s.data()!.candles[0]!.t).toBe(T0 - 10_100 * HOUR)
    s.store.setHistoryAnchor('EURUSD', 'H1', null)
    await s.pass()
    expect(s.cmds().slice(8)).toEqual(['read_mt5_chart'])
  })

  describe('with fake timers', () => {
    beforeEach(() => vi.useFakeTimers())
    afterEach(() => vi.useRealTimers())

    it('retries a failed page after 1, 2, 4, then 8 s, each failure waking the loop when due', async () => {
      const s = setup()
      s.store.registerView('p1', EURUSD_H1)
      await s.pass()
      s.sim.override = (c) => {
        if (c.args.beforeTimestamp) throw 'connector_timeout'
        return undefined
      }
      s.store.requestHistoryPage('EURUSD', 'H1')
      await s.store.waitForWake(0)
      const older = () => s.sim.count('read_mt5_chart', (a) => !!a.beforeTimestamp)
      for (const [n, delay] of [[1, 1000], [2, 2000], [3, 4000], [4, 8000], [5, 8000]] as const) {
        await s.pass()
        expect([older(), s.data()!.history]).toEqual([n, 'failed'])
        // Not before the delay, neither by a pass nor by a request.
        let woke = false
        void s.store.waitForWake(1e9).then(() => (woke = true))
        s.sim.clock += delay - 1
        await vi.advanceTimersByTimeAsync(delay - 1)
        s.store.requestHistoryPage('EURUSD', 'H1')
        await s.pass()
        expect([woke, older(), s.data()!.history]).toEqual([false, n, 'failed'])
        s.sim.clock += 1
        await vi.advanceTimersByTimeAsync(1)
        expect(woke).toBe(true)
      }
      // Due again while the latest page fails: the page is still tried.
      s.sim.override = () => {
        throw 'connector_timeout'
      }
      await s.pass()
      expect(older()).toBe(6)
      expect(s.store.get().charts.get('EURUSD|H1')!.error).toBe('connector_timeout')
      // A success clears the failures.
      s.sim.override = null
      s.sim.clock += 8000
      await s.pass()
      expect([older(), s.data()!.history, s.store.get().charts.get('EURUSD|H1')!.error]).toEqual([7, 'idle', null])
    })

    it('writes again no sooner than 60 s after a failed write, and only {ok: true} counts', async () => {
      const s = setup()
      s.store.registerView('p1', EURUSD_H1)
      for (const failing of [{ ok: false }, {}, 'ok', Promise.reject(new Error('cache_write_failed'))]) {
        s.sim.override = (c) => (c.cmd === 'write_chart_cache' ? failing : undefined)
        const before = s.sim.count('write_chart_cache')
        s.sim.setSeries('EURUSD', 'H1', candleSeries(300 + before))
        await s.pass()
        expect([s.sim.count('write_chart_cache'), s.data()!.cacheWriteFailed]).toEqual([before + 1, true])
        s.sim.setSeries('EURUSD', 'H1', candleSeries(310 + before))
        s.sim.clock += 59_999
        await s.pass()
        expect(s.sim.count('write_chart_cache')).toBe(before + 1)
        s.sim.clock += 1
      }
      s.sim.override = null
      await s.pass()
      expect(s.data()!.cacheWriteFailed).toBe(false)
      const n = s.sim.count('write_chart_cache')
      s.sim.clock += 1
      await s.pass()
      expect(s.sim.count('write_chart_cache')).toBe(n)
    })
  })

  it('keeps cache candles aside when 5 pages do not reach them, writes nothing meanwhile, and joins them when history does', async () => {
    const all = candleSeries(30_000)
    const s = setup()
    s.sim.setSeries('EURUSD', 'H1', all)
    s.sim.putCache(cacheKeyFor('EURUSD', 'H1'), all.slice(0, 10))
    s.store.registerView('p1', EURUSD_H1)
    await s.pass()
    expect(s.sim.count('read_mt5_chart', (a) => !!a.beforeTimestamp)).toBe(5)
    expect([s.data()!.candles.length, s.data()!.history]).toEqual([25_100, 'idle'])
    expect(s.sim.count('write_chart_cache')).toBe(0)
    s.store.requestHistoryPage('EURUSD', 'H1')
    await s.pass()
    expect(times(s.data()!.candles)).toEqual(times(all))
    expect(written(s.sim).map((d) => d.closedCandles.length)).toEqual([30_000])
  })

  it('repairs candles without volume from a version-1 cache, at most 5 pages a pass', async () => {
    const all = candleSeries(30_000)
    const s = setup()
    s.sim.setSeries('EURUSD', 'H1', all)
    s.sim.putCache(
      cacheKeyFor('EURUSD', 'H1'),
      all.map((k) => ({ ...k, tickVolume: null, realVolume: null })),
      1,
    )
    s.store.registerView('p1', EURUSD_H1)
    await s.pass()
    const missing = () => s.data()!.candles.filter((k) => k.tickVolume === null).length
    expect(s.sim.count('read_mt5_chart', (a) => !!a.beforeTimestamp)).toBe(5)
    expect(missing()).toBe(30_000 - 100 - 5 * 5000)
    await s.pass()
    expect(missing()).toBe(0)
    expect(s.sim.count('read_mt5_chart', (a) => !!a.beforeTimestamp)).toBe(6)
    await s.pass()
    expect(s.sim.count('read_mt5_chart', (a) => !!a.beforeTimestamp)).toBe(6)
  })
})

describe('the tick loop', () => {
  it('reads the wanted pairs each sweep with the generation, updates quotes, charts and the broker offset, and ends on a quiet code', async () => {
    const waits: Array<() => void> = []
    const s = setup({ wait: () => new Promise<void>((r) => waits.push(r)) })
    const target = { ...s.target, epoch: 4 }
    s.sim.setSeries('XAUUSD', 'D1', candleSeries(3, T0 - 3 * 24 * HOUR, 24 * HOUR))
    s.store.registerView('p1', EURUSD_H1)
    s.store.setDashboardSymbols(target, ['XAUUSD', 'EURUSD'])
    const unsubscribe = s.store.subscribeTickSymbols(target, ['EURUSD', 'GBPUSD'])
    s.store.subscribeTickSymbols(s.target, ['USDCAD'])
    await s.store.refreshCharts(s.session, target, () => true)
    s.store.setPositionSymbols(target, ['EURUSD', 'XAUUSD'])
    const before = s.data()!
    s.sim.clock += 500
    s.sim.setSeries('EURUSD', 'H1', candleSeries(301, T0 - 300 * HOUR))
    const stop = s.store.runTickLoop(s.session, target, () => true)
    expect(s.offsets.get().activeKey).toBe(brokerOffsetKey(PATH, SERVER))
    await vi.waitFor(() => expect(waits).toHaveLength(1))
    const sweep = s.sim.calls.filter((c) => c.cmd === 'read_mt5_tick').map((c) => [c.args.symbol, c.args.timeframe, c.args.sessionGeneration])
    expect(sweep).toEqual([
      ['EURUSD', 'H1', 5],
      ['EURUSD', 'M1', 5],
      ['XAUUSD', 'M1', 5],
      ['XAUUSD', 'D1', 5],
      ['EURUSD', 'D1', 5],
      ['GBPUSD', 'M1', 5],
    ])
    // The closed candle joined the chart, the forming one moved on, the tick fields are the tick read's.
    const after = s.data()!
    expect([after.candles.length, after.candles.at(-1)!.t, after.currentCandle!.t]).toEqual([101, T0, T0 + HOUR])
    expect(after.candles.slice(0, 100)).toEqual(before.candles)
    expect([after.tickReadAt, after.tickTiming]).toEqual([T0 + 500, { requestedAt: T0 + 500, receivedAt: T0 + 500, previousAt: null }])
    expect(s.store.get().quotes.get('EURUSD')).toEqual({ bid: 1.2345, ask: 1.2347, timeMsc: T0 + 500 + 2 * HOUR, readAt: T0 + 500, receivedAt: T0 + 500, changedAt: T0 + 500 })
    expect(s.store.get().dashboardQuotes.get('XAUUSD')).toMatchObject({ dayOpen: candleSeries(3, T0 - 3 * 24 * HOUR, 24 * HOUR)[2]!.o, digits: 2 })
    expect(s.store.get().dashboardQuotes.get('EURUSD')).toMatchObject({ dayOpen: null, digits: 5 })
    expect(s.offsets.get().offsetMs).toBe(2 * HOUR)

    // Next sweep without the subscription; a quiet code ends the loop.
    unsubscribe()
    s.sim.override = (c) => {
      if (c.cmd === 'read_mt5_tick' && c.args.timeframe === 'D1') throw 'switch_in_progress'
      return undefined
    }
    const sent = s.sim.count('read_mt5_tick')
    waits.shift()!()
    await vi.waitFor(() => expect(s.sim.count('read_mt5_tick')).toBe(sent + 4))
    await new Promise((r) => setTimeout(r, 20))
    expect(s.sim.count('read_mt5_tick')).toBe(sent + 4)
    expect(waits).toHaveLength(0)
    stop()
  })

  it('stops when told, and when the store moves to another target', async () => {
    const waits: Array<() => void> = []
    const s = setup({ wait: () => new Promise<void>((r) => waits.push(r)) })
    s.store.registerView('p1', EURUSD_H1)
    await s.pass()
    const stop = s.store.runTickLoop(s.session, s.target, () => true)
    await vi.waitFor(() => expect(waits).toHaveLength(1))
    stop()
    waits.shift()!()
    await new Promise((r) => setTimeout(r, 20))
    expect(s.sim.count('read_mt5_tick')).toBe(1)

    s.store.runTickLoop(s.session, s.target, () => true)
    await vi.waitFor(() => expect(waits).toHaveLength(1))
    await s.store.refreshCharts(s.session, { ...s.target, epoch: 1 }, () => true)
    waits.shift()!()
    await new Promise((r) => setTimeout(r, 20))
    expect(s.sim.count('read_mt5_tick')).toBe(2)
  })
})

describe('nextQuote', () => {
  const held: Quote = { bid: 1.1, ask: 1.2, timeMsc: 1000, readAt: 5000, receivedAt: 5100, changedAt: 4000 }
  it.each([
    ['the first reply', undefined, { bid: 1.1, ask: 1.2, timeMsc: 1000 }, 5000, { changedAt: 9000 }],
    ['an older read time', held, { bid: 1.3, ask: 1.4, timeMsc: 2000 }, 4999, null],
    ['an older tick time', held, { bid: 1.3, ask: 1.4, timeMsc: 999 }, 6000, null],
    ['both times equal', held, { bid: 1.3, ask: 1.4, timeMsc: 1000 }, 5000, null],
    ['a later read of the same prices', held, { bid: 1.1, ask: 1.2, timeMsc: 1000 }, 6000, { changedAt: 4000, readAt: 6000, receivedAt: 9000 }],
    ['a new bid', held, { bid: 1.15, ask: 1.2, timeMsc: 1500 }, 6000, { changedAt: 9000, bid: 1.15 }],
    ['an ask gone', held, { bid: 1.1, ask: null, timeMsc: 1500 }, 6000, { changedAt: 9000, ask: null }],
  ] as const)('%s', (_name, before, tick, readAt, expected) => {
    const q = nextQuote(before, tick, readAt, 9000)
    if (expected === null) expect(q).toBeNull()
    else expect(q).toMatchObject(expected)
  })
})

describe('chartViewStatus', () => {
  const s = setup()
  const key = cacheKeyFor('EURUSD', 'H1')
  const hit = { status: 'hit' as const, data: { symbol: 'EURUSD', timeframe: 'H1', digits: 3, description: '', bars: [1] } }
  const symbols = [{ name: 'EURUSD', description: 'Euro', visible: true }]
  const state = (over: object) => ({ ...s.store.get(), target: s.target, ...over }) as ReturnType<ChartDataStore['get']>
  const cached = (withHit: boolean) => new Map(withHit ? [[chartKeyString(key), hit]] : [])
  const entry = (data: object | null, error: string | null) => new Map([['EURUSD|H1', { data, error }]])

  it.each([
    ['a busy account', { kind: 'busy' }, {}, 'busy'],
    ['no account', { kind: 'none' }, {}, 'none'],
    ['a mismatch', { kind: 'mismatch' }, {}, 'mismatch'],
    ['another target in the store, with a cache hit', null, { target: { ...s.target, epoch: 9 }, cached: cached(true) }, 'ready'],
    ['another target, no hit', null, { target: null }, 'loading'],
    ['no list yet, a hit', null, { symbols: null, cached: cached(true) }, 'ready'],
    ['no list yet, a failed read', null, { symbols: null, symbolsError: 'connector_timeout' }, 'failed'],
    ['no list yet', null, { symbols: null }, 'loading'],
    ['an empty list', null, { symbols: [] }, 'noSymbols'],
    ['no chart entry, a hit', null, { symbols, cached: cached(true) }, 'ready'],
    ['no chart entry', null, { symbols }, 'loading'],
    ['data with bars', null, { symbols, charts: entry({ bars: [1] }, null) }, 'ready'],
    ['data without bars', null, { symbols, charts: entry({ bars: [] }, 'connector_timeout') }, 'noHistory'],
    ['symbol_mismatch', null, { symbols, charts: entry(null, 'symbol_mismatch'), cached: cached(true) }, 'symbolMissing'],
    ['symbol_not_found', null, { symbols, charts: entry(null, 'symbol_not_found'), cached: cached(true) }, 'symbolMissing'],
    ['another error, a hit', null, { symbols, charts: entry(null, 'connector_timeout'), cached: cached(true) }, 'ready'],
    ['another error', null, { symbols, charts: entry(null, 'connector_timeout') }, 'failed'],
  ] as const)('%s', (_name, target, over, status) => {
    expect(chartViewStatus(state(over), (target as ChartTarget | null) ?? s.target, EURUSD_H1).status).toBe(status)
  })

  it('gives a cache hit the list description, or a minimal symbol from its digits', () => {
    const withList = chartViewStatus(state({ symbols, cached: cached(true) }), s.target, EURUSD_H1)
    expect(withList.data?.description).toBe('Euro')
    const other = chartViewStatus(state({ target: null, cached: cached(true) }), s.target, EURUSD_H1)
    expect(other.symbols).toEqual([expect.objectContaining({ name: 'EURUSD', digits: 3, tickSize: null })])
  })
})

describe('the hooks', () => {
  it('register a live, enabled view for a ready target, pre-read its cache, and give quotes only for the store target', async () => {
    const s = setup()
    const hooks = chartDataHooks(s.store)
    const { result, rerender, unmount } = renderHook(
      ({ enabled, target }: { enabled: boolean; target: ChartTarget }) => ({
        view: hooks.useChartData(true, enabled, target, EURUSD_H1),
        quotes: hooks.useQuotes(target),
      }),
      { initialProps: { enabled: false, target: s.target as ChartTarget } },
    )
    await s.pass()
    expect(s.sim.calls).toEqual([])
    rerender({ enabled: true, target: s.target })
    await act(() => s.pass())
    expect(s.cmds()).toEqual(['read_chart_cache', 'read_mt5_chart_symbols', 'read_mt5_chart', 'write_chart_cache'])
    expect(result.current.view.status).toBe('ready')
    const stop = s.store.runTickLoop(s.session, s.target, () => true)
    await vi.waitFor(() => expect(result.current.quotes.get('EURUSD')?.bid).toBe(1.2345))
    stop()
    rerender({ enabled: true, target: { ...s.target, epoch: 3 } })
    expect([result.current.view.status, result.current.quotes.size]).toEqual(['loading', 0])
    rerender({ enabled: true, target: { kind: 'busy' } })
    expect(result.current.view.status).toBe('busy')
    unmount()
    const sent = s.sim.calls.length
    await s.pass()
    expect(s.sim.calls.length).toBe(sent)
  })
})

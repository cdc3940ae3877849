import type { ChartTarget } from '../account'
import { memoryStorage } from '../frame/storage'
import type { Quote } from '../market'
import type { NewPlatformAlert } from './alertModel'
import { chartAlertStore } from './chartAlertStore'
import { MAX_TIMER_MS, isFreshQuote, watchChartAlerts, type ChartAlertScope } from './chartAlertWatcher'
import { TEST_ACCOUNT } from './fixtures'

const A = TEST_ACCOUNT
const H = 3_600_000
const T0 = Date.UTC(2026, 9, 20, 9, 0, 0)
/** The simulated broker runs at UTC+2. */
const OFFSET = 2 * H

function quoteFeed(target: ChartTarget = { kind: 'ready', key: A, epoch: 0 }) {
  let state = { target, quotes: new Map<string, Quote>() as ReadonlyMap<string, Quote> }
  const listeners = new Set<() => void>()
  return {
    get: () => state,
    subscribe(l: () => void) {
      listeners.add(l)
      return () => listeners.delete(l)
    },
    /** A new quote map with these quotes replacing the held ones. */
    push(...entries: [string, Quote][]) {
      const quotes = new Map(state.quotes)
      for (const [s, q] of entries) quotes.set(s, q)
      state = { ...state, quotes }
      for (const l of [...listeners]) l()
    },
    listeners,
  }
}

/** A quote that arrives now, with a tick time on the broker clock (skewed by `late` ms). */
function quote(bid: number, { late = 0, readLate = 0, at = Date.now() } = {}): Quote {
  return { bid, ask: bid + 0.0002, timeMsc: at + OFFSET - late, readAt: at - readLate, receivedAt: at, changedAt: at }
}

function setup({ pricesEnabled = true, offset = OFFSET as number | null, feedTarget }: { pricesEnabled?: boolean; offset?: number | null; feedTarget?: ChartTarget } = {}) {
  let n = 0
  const store = chartAlertStore(memoryStorage(), { newId: () => 'r' + ++n })
  const feed = quoteFeed(feedTarget)
  const alerts: NewPlatformAlert[] = []
  const subscriptions: { symbols: readonly string[]; ended: boolean }[] = []
  const scope: ChartAlertScope = { key: A, epoch: 0, pricesEnabled }
  const current = { offset }
  const start = () =>
    watchChartAlerts({
      store,
      scope,
      sink: (a) => alerts.push(a),
      quotes: feed,
      brokerOffset: () => current.offset,
      subscribeTickSymbols: (target, symbols) => {
        expect(target).toEqual({ kind: 'ready', key: A, epoch: 0 })
        const sub = { symbols, ended: false }
        subscriptions.push(sub)
        return () => {
          sub.ended = true
        }
      },
    })
  const armPrice = (symbol: string, target: number) => store.arm(A, 'price', symbol, target, null, Date.now())
  return { store, feed, alerts, subscriptions, start, armPrice, current }
}

beforeEach(() => {
  vi.useFakeTimers()
  vi.setSystemTime(T0)
})
afterEach(() => {
  vi.useRealTimers()
})

const step = (ms = 250) => vi.advanceTimersByTime(ms)

describe('price rules', () => {
  it.each<[string, number, number[], string[]]>([
    ['reaching the target from below fires', 1.1, [1.0999, 1.1], ['1.1 · Bid 1.0999 → 1.1']],
    ['leaving the target upwards does not', 1.1, [1.1, 1.1001], []],
    ['crossing downwards fires', 1.1, [1.1002, 1.0998], ['1.1 · Bid 1.1002 → 1.0998']],
    ['staying below does not', 1.1, [1.0990, 1.0995, 1.0999], []],
    ['one crossing fires the rule once', 1.1, [1.0999, 1.1001, 1.0999, 1.1003], ['1.1 · Bid 1.0999 → 1.1001']],
  ])('%s', (_, target, bids, details) => {
    const { feed, alerts, start, armPrice } = setup()
    const stop = start()
    armPrice('EURUSD', target)
    for (const bid of bids) {
      step()
      feed.push(['EURUSD', quote(bid)])
    }
    expect(alerts.map((a) => a.detail)).toEqual(details)
    if (details.length > 0) expect(alerts[0]).toMatchObject({ at: Date.now() - 250 * (bids.length - 2), kind: 'chart-price-crossed', symbol: 'EURUSD' })
    stop()
  })

  it('after a start the first fresh quote only sets the reference', () => {
    const { feed, alerts, start, armPrice } = setup()
    armPrice('EURUSD', 1.1)
    feed.push(['EURUSD', quote(1.0999)])
    const stop = start()
    step()
    feed.push(['EURUSD', quote(1.1001)])
    expect(alerts).toEqual([])
    step()
    feed.push(['EURUSD', quote(1.0999)])
    expect(alerts.map((a) => a.detail)).toEqual(['1.1 · Bid 1.1001 → 1.0999'])
    stop()
  })

  it('a rule armed while watching measures from the current quote only while it is fresh', () => {
    for (const [age, fires] of [
      [4999, true],
      [5000, false],
    ] as const) {
      const { feed, alerts, start, armPrice } = setup()
      const stop = start()
      feed.push(['EURUSD', quote(1.0999)])
      step(age)
      armPrice('EURUSD', 1.1)
      feed.push(['EURUSD', quote(1.1001)])
      expect(alerts.length, 'quote ' + age + ' ms old').toBe(fires ? 1 : 0)
      stop()
    }
  })

  it('a tick time 5 s behind the broker clock drops the reference; 4999 ms behind still counts', () => {
    const { feed, alerts, start, armPrice } = setup()
    const stop = start()
    armPrice('EURUSD', 1.1)
    feed.push(['EURUSD', quote(1.0999)])
    step()
    feed.push(['EURUSD', quote(1.1001, { late: 5000 })])
    step()
    feed.push(['EURUSD', quote(1.1002)])
    expect(alerts).toEqual([])
    step(5000)
    feed.push(['EURUSD', quote(1.0999, { late: 4999 })])
    expect(alerts.map((a) => a.detail)).toEqual(['1.1 · Bid 1.1002 → 1.0999'])
    stop()
  })

  it('ignores a quote older than the reference, or the same one again', () => {
    const { feed, alerts, start, armPrice } = setup()
    const stop = start()
    armPrice('EURUSD', 1.1)
    const first = quote(1.0999)
    feed.push(['EURUSD', first])
    step()
    feed.push(['EURUSD', { ...quote(1.1001), timeMsc: first.timeMsc - 1 }])
    feed.push(['EURUSD', { ...quote(1.1001), readAt: first.readAt - 1 }])
    feed.push(['EURUSD', { ...first, bid: 1.1001 }])
    expect(alerts).toEqual([])
    feed.push(['EURUSD', quote(1.1001)])
    expect(alerts.map((a) => a.detail)).toEqual(['1.1 · Bid 1.0999 → 1.1001'])
    stop()
  })

  it('without a known offset accepts a tick time a whole half hour away, within 5 s and 14 h', () => {
    const t = T0
    const at = (skew: number): Quote => ({ bid: 1, ask: null, timeMsc: t + skew, readAt: t, receivedAt: t, changedAt: t })
    expect(isFreshQuote(at(3 * H + 5000), t, null)).toBe(true)
    expect(isFreshQuote(at(3 * H + 5001), t, null)).toBe(false)
    expect(isFreshQuote(at(-5.5 * H - 4000), t, null)).toBe(true)
    expect(isFreshQuote(at(14 * H + 5000), t, null)).toBe(true)
    expect(isFreshQuote(at(14 * H + 5001), t, null)).toBe(false)
    expect(isFreshQuote(at(3 * H), t, 3 * H)).toBe(true)
    expect(isFreshQuote(at(3 * H), t, 2 * H)).toBe(false)
    expect(isFreshQuote(at(0), t - 1, null)).toBe(false)
    expect(isFreshQuote({ ...at(0), bid: 0 }, t, null)).toBe(false)
    expect(isFreshQuote({ ...at(0), readAt: 0 }, t, null)).toBe(false)
  })

  it('reads quotes only while the chart data is the scope’s account and epoch', () => {
    const { feed, alerts, start, armPrice } = setup({ feedTarget: { kind: 'ready', key: A, epoch: 1 } })
    const stop = start()
    armPrice('EURUSD', 1.1)
    feed.push(['EURUSD', quote(1.0999)])
    feed.push(['EURUSD', quote(1.1001)])
    expect(alerts).toEqual([])
    stop()
  })

  it('a changed target measures from the current quote', () => {
    const { store, feed, alerts, start, armPrice } = setup()
    const stop = start()
    armPrice('EURUSD', 1.2)
    feed.push(['EURUSD', quote(1.0999)])
    step()
    store.update(A, 'r1', { target: 1.1 }, null, Date.now())
    feed.push(['EURUSD', quote(1.1)])
    expect(alerts.map((a) => a.detail)).toEqual(['1.1 · Bid 1.0999 → 1.1'])
    stop()
  })

  it('subscribes the distinct symbols of the price rules in rule order, and ends it when they change', () => {
    const { store, subscriptions, start, armPrice } = setup()
    const stop = start()
    armPrice('GBPUSD', 1.3)
    armPrice('EURUSD', 1.1)
    armPrice('GBPUSD', 1.4)
    store.arm(A, 'time', 'XAUUSD', Date.now() + 4 * H, OFFSET, Date.now())
    expect(subscriptions.map((s) => [s.symbols, s.ended])).toEqual([
      [['GBPUSD'], true],
      [['GBPUSD', 'EURUSD'], false],
    ])
    store.remove(A, 'r1')
    expect(subscriptions.at(-1)).toEqual({ symbols: ['EURUSD', 'GBPUSD'], ended: false })
    stop()
    expect(subscriptions.every((s) => s.ended)).toBe(true)
  })

  it('watches no price rule while prices are disabled', () => {
    const { feed, alerts, subscriptions, start, armPrice } = setup({ pricesEnabled: false })
    armPrice('EURUSD', 1.1)
    const stop = start()
    feed.push(['EURUSD', quote(1.0999)])
    feed.push(['EURUSD', quote(1.1001)])
    expect(alerts).toEqual([])
    expect(subscriptions).toEqual([])
    stop()
  })
})

describe('time rules', () => {
  it('fires a +3 h rule for 15:00 broker time at 12:00 UTC, with the ISO text of its due time', () => {
    const { store, alerts, start } = setup({ pricesEnabled: false })
    store.arm(A, 'time', 'EURUSD', Date.UTC(2026, 9, 20, 15, 0, 0), 3 * H, Date.now())
    store.arm(A, 'time', 'GBPUSD', Date.UTC(2026, 9, 20, 15, 0, 0), 3 * H, Date.now())
    const stop = start()
    vi.setSystemTime(T0)
    vi.advanceTimersByTime(3 * H - 1)
    expect(alerts).toEqual([])
    vi.advanceTimersByTime(1)
    expect(alerts).toMatchObject([
      { kind: 'chart-time-crossed', category: 'time', symbol: 'EURUSD', at: Date.UTC(2026, 9, 20, 12, 0, 0), detail: '2026-10-20T12:00:00.000Z' },
      { symbol: 'GBPUSD' },
    ])
    stop()
  })

  it('fires a rule that came due while nobody watched at once, and the next one when it is due', () => {
    const { store, alerts, start } = setup()
    store.arm(A, 'time', 'EURUSD', T0 + 1 * H + OFFSET, OFFSET, T0)
    store.arm(A, 'time', 'GBPUSD', T0 + 3 * H + OFFSET, OFFSET, T0)
    vi.setSystemTime(T0 + 2 * H)
    const stop = start()
    vi.advanceTimersByTime(0)
    expect(alerts.map((a) => a.symbol)).toEqual(['EURUSD'])
    vi.advanceTimersByTime(1 * H)
    expect(alerts.map((a) => a.symbol)).toEqual(['EURUSD', 'GBPUSD'])
    stop()
  })

  it('clamps the timer to 2,147,483,647 ms and sets it again until the rule is due', () => {
    const { store, alerts, start } = setup()
    const due = T0 + 30 * 24 * H
    store.arm(A, 'time', 'EURUSD', due + OFFSET, OFFSET, T0)
    const timers = vi.spyOn(globalThis, 'setTimeout')
    const stop = start()
    expect(timers.mock.calls.at(-1)?.[1]).toBe(MAX_TIMER_MS)
    vi.advanceTimersByTime(MAX_TIMER_MS)
    expect(alerts).toEqual([])
    expect(timers.mock.calls.at(-1)?.[1]).toBe(due - T0 - MAX_TIMER_MS)
    vi.advanceTimersByTime(due - Date.now())
    expect(alerts).toHaveLength(1)
    stop()
  })

  it('ends its timer, quotes and rules when stopped', () => {
    const { store, feed, alerts, start, armPrice } = setup()
    store.arm(A, 'time', 'EURUSD', T0 + H + OFFSET, OFFSET, T0)
    armPrice('EURUSD', 1.1)
    const stop = start()
    feed.push(['EURUSD', quote(1.0999)])
    stop()
    feed.push(['EURUSD', quote(1.1001)])
    vi.advanceTimersByTime(2 * H)
    expect(alerts).toEqual([])
    expect(feed.listeners.size).toBe(0)
    expect(vi.getTimerCount()).toBe(0)
    expect(store.snapshot()).toHaveLength(2)
  })
})

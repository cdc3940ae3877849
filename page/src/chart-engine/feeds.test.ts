import { describe, expect, it } from 'vitest'
import { chartBackgroundCss, chartBackgroundFill } from './engine/background'
import { timeframeRecord } from './engine/timeframes'
import { SAMPLE_INSTRUMENTS } from '../frame/sampleData'
import { fnv1a32, liveChartData, SAMPLE_CHART_SYMBOLS, SAMPLE_TIME, sampleBars, sampleChangePercent, sampleChartData, type LiveChartViewLike } from './feeds'
import { asContext, callsOf, RecordingContext2D } from './testing/recordingContext'

describe('sample bars', () => {
  it('are deterministic per symbol and interval and end at the sample bid', () => {
    const tf = timeframeRecord('1h')
    const a = sampleBars('EURUSD', tf)
    expect(sampleBars('EURUSD', tf)).toBe(a)
    expect(sampleBars('EURUSD', tf, 50)).toHaveLength(50)
    expect(a).toHaveLength(400)
    expect(a[399]!.c).toBeCloseTo(1.08542, 12)
    expect(a[399]!.t).toBe(Math.floor(SAMPLE_TIME / 3_600_000) * 3_600_000)
    expect(a[398]!.t).toBe(a[399]!.t - 3_600_000)
    expect(sampleBars('EURUSD', timeframeRecord('4h'))[0]!.c).not.toBeCloseTo(a[0]!.c, 6)
    for (const b of a) {
      expect(b.h).toBeGreaterThanOrEqual(Math.max(b.o, b.c))
      expect(b.l).toBeLessThanOrEqual(Math.min(b.o, b.c))
      expect(Object.keys(b)).toEqual(['t', 'o', 'h', 'l', 'c'])
    }
  })

  it('chart every sample market of the page, each ending at its own bid', () => {
    expect(SAMPLE_CHART_SYMBOLS.map((s) => s.symbol)).toEqual(['EURUSD', 'XAUUSD', 'BTCUSD', 'GBPUSD', 'USDJPY'])
    for (const market of SAMPLE_INSTRUMENTS) {
      const feed = sampleChartData(market.symbol, timeframeRecord('1h'))
      expect(feed.bars[399]!.c).toBeCloseTo(market.bid, 9)
      expect([feed.context.digits, feed.context.contractSize, feed.bid, feed.ask]).toEqual([market.digits, market.contractSize, market.bid, market.ask])
    }
  })

  it('uses a volatility that grows with the step and is capped', () => {
    const maxMove = (iv: string) => {
      const bars = sampleBars('XAUUSD', timeframeRecord(iv))
      return Math.max(...bars.map((b) => Math.abs(b.c / b.o - 1)))
    }
    const s1d = 0.0022 * Math.sqrt(24)
    expect(maxMove('1D')).toBeLessThanOrEqual(0.515 * 2 * s1d + 1e-12)
    expect(maxMove('1D')).toBeGreaterThan(0.4 * 2 * s1d)
    expect(maxMove('1M')).toBeLessThanOrEqual(0.515 * 2 * 0.03 + 1e-12)
    expect(maxMove('1M')).toBeGreaterThan(0.4 * 2 * 0.03)
  })

  it('hashes with FNV-1a over UTF-16 units', () => {
    expect(fnv1a32('')).toBe(0x811c9dc5)
    expect(fnv1a32('a')).toBe(0xe40c292c)
  })

  it('measures the day change over the last 24 hourly bars', () => {
    const bars = sampleBars('BTCUSD', timeframeRecord('1h'))
    const want = ((bars[399]!.c - bars[375]!.c) / bars[375]!.c) * 100
    expect(sampleChangePercent('BTCUSD')).toBeCloseTo(want, 12)
  })

  it('builds the sample feed with the symbol metadata', () => {
    const feed = sampleChartData('XAUUSD', timeframeRecord('15m'))
    expect(feed.context).toMatchObject({ key: 'sample|XAUUSD|15m', symbol: 'XAUUSD', interval: '15m', stepMs: 900_000, digits: 2, contractSize: 100 })
    expect([feed.bid, feed.ask]).toEqual([2384.15, 2384.45])
  })
})

describe('live feed', () => {
  const session = { ready: true, accountKey: '["c:\\\\t.exe",5,"S"]', epoch: 3 }
  const view = (data: Partial<LiveChartViewLike['data']> | null, symbol = 'EURUSD'): LiveChartViewLike => ({
    status: 'ready',
    symbol,
    symbols: [{ name: 'EURUSD', tickSize: 0.00001, tickValue: 1, volumeMin: 0.01, volumeStep: Infinity }],
    data: data && { symbol: 'EURUSD', timeframe: 'H1', digits: 5, bars: [{ t: 0, o: 1, h: 1, l: 1, c: 1 }], tick: { bid: 1.1, ask: 1.2 }, ...data },
  })
  const h1 = timeframeRecord('1h')

  it('builds the live key and the symbol metadata', () => {
    const feed = liveChartData(session, view({}), h1)!
    expect(feed.context).toMatchObject({
      key: 'live|["c:\\\\t.exe",5,"S"]|3|EURUSD|H1',
      interval: '1h',
      stepMs: 3_600_000,
      tickSize: 0.00001,
      volumeMin: 0.01,
      volumeStep: null,
      volumeMax: null,
      contractSize: null,
    })
    expect([feed.bid, feed.ask]).toEqual([1.1, 1.2])
    expect(liveChartData(session, view({ tick: null }), h1)).toMatchObject({ bid: null, ask: null })
  })

  it('is null until the data belongs to the pane', () => {
    expect(liveChartData({ ...session, ready: false }, view({}), h1)).toBeNull()
    expect(liveChartData(session, view({}, 'XAUUSD'), h1)).toBeNull()
    expect(liveChartData(session, view({ timeframe: 'M5' }), h1)).toBeNull()
    expect(liveChartData(session, view({ bars: [] }), h1)).toBeNull()
    expect(liveChartData(session, { ...view({}), status: 'loading' }, h1)).toBeNull()
  })
})

describe('chart backgrounds', () => {
  it('derives the gradient from the theme base when no second colour is given', () => {
    expect(chartBackgroundCss('gradient', null, 'dark')).toBe('linear-gradient(180deg, #282a30 0%, #0e1014 100%)')
    expect(chartBackgroundCss('gradient', '#FF0000', 'dark', '#00ff00')).toBe('linear-gradient(180deg, #ff0000 0%, #00ff00 100%)')
    expect(chartBackgroundCss('solid', 'bad', 'light')).toBe('#f4f6f9')
    expect(chartBackgroundCss('glass', null, 'dark')).toBe('')
    expect(chartBackgroundCss('glass', '#102030', 'dark')).toBe(
      'linear-gradient(180deg, rgba(16, 32, 48, 0.34) 0%, rgba(16, 32, 48, 0.22) 100%)',
    )
  })

  it('paints a pane background only when there is something to paint', () => {
    const ctx = new RecordingContext2D()
    expect(chartBackgroundFill(asContext(ctx), 'glass', null, 'dark', 0, 0, 10, 10)).toBe(false)
    expect(chartBackgroundFill(asContext(ctx), 'solid', null, 'dark', 0, 0, 0, 10)).toBe(false)
    expect(callsOf(ctx, 'fillRect')).toHaveLength(0)
    expect(chartBackgroundFill(asContext(ctx), 'gradient', null, 'dark', 0, 50, 100, 20)).toBe(true)
    expect(callsOf(ctx, 'createLinearGradient')).toEqual([[0, 50, 0, 70]])
    expect(callsOf(ctx, 'fillRect')).toEqual([[0, 50, 100, 20]])
  })
})

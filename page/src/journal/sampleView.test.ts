import { HOUR_MS, SAMPLE_TIME, sampleSnapshotOf } from '../frame/sampleData'
import { journalRangeReducer, DEFAULT_JOURNAL_RANGE, type JournalRange } from './range'
import { buildSampleView, type SampleJournalView } from './sampleView'

const main = sampleSnapshotOf('acc-1')
const ready = (range: JournalRange, snapshot = main): SampleJournalView => {
  const v = buildSampleView(snapshot, range)
  if (v.status !== 'ready') throw new Error('not ready: ' + v.error)
  return v
}
const preset = (range: JournalRange['range']): JournalRange => ({ ...DEFAULT_JOURNAL_RANGE, range })

describe('buildSampleView', () => {
  it('numbers every trade by close and sets each marker on the balance after it', () => {
    const v = ready(preset('1M'))
    expect(v.trades.map((t) => t.id)).toEqual(['t1', 't2', 't3', 't4', 't5', 't6'])
    expect(v.markers.map((m) => [m.trade.id, m.number, m.balanceAfter])).toEqual([
      ['t6', 1, 9997.28],
      ['t5', 2, 10140],
      ['t4', 3, 10132.8],
      ['t3', 4, 10187.8],
      ['t2', 5, 10211.8],
      ['t1', 6, 10250],
    ])
    expect(v.accountTradeCount).toBe(6)
    expect(v.analytics.totalPl).toBe(-2.28)
    expect(v.analytics.profitFactor).toBeCloseTo((38.2 + 24 + 55 + 142.72) / (7.2 + 255), 12)
    expect(v.equity).toBe(main.series['1M'].equity)
  })

  it.each<[JournalRange['range'], string[], number]>([
    ['1D', ['t1', 't2', 't3'], 25],
    ['1W', ['t1', 't2', 't3', 't4', 't5'], 43],
    ['All', ['t1', 't2', 't3', 't4', 't5', 't6'], 721],
  ])('%s keeps its trades and its series', (range, ids, points) => {
    const v = ready(preset(range))
    expect(v.trades.map((t) => t.id)).toEqual(ids)
    expect(v.equity).toHaveLength(points)
    expect(v.balance).toHaveLength(points)
    // Numbers stay those of the whole account.
    expect(v.numbers.get('t1')).toBe(6)
  })

  it('takes Custom from the hourly points inside its days, seven days to the sample date when chosen empty', () => {
    const range = journalRangeReducer(DEFAULT_JOURNAL_RANGE, { type: 'range', range: 'Custom', anchor: SAMPLE_TIME })
    const sampleDay = new Date(SAMPLE_TIME)
    const start = new Date(sampleDay.getFullYear(), sampleDay.getMonth(), sampleDay.getDate() - 6).getTime()
    const end = new Date(sampleDay.getFullYear(), sampleDay.getMonth(), sampleDay.getDate() + 1).getTime()
    const v = ready(range)
    expect(v.window).toEqual({ start, end })
    expect(v.equity.length).toBeGreaterThan(0)
    expect(v.equity.every((p) => p.t >= start && p.t < end)).toBe(true)
    expect(v.equity).toEqual(main.hourly.equity.filter((p) => p.t >= start && p.t < end))
    expect(buildSampleView(main, { range: 'Custom', customStart: '', customEnd: '' })).toEqual({ status: 'invalid', error: 'missing-both', fields: ['start', 'end'] })
  })

  it('samples equity at the close and spans each candle from the open point to the close point', () => {
    const v = ready(preset('1D'))
    const t1 = v.markers.find((m) => m.trade.id === 't1')!
    expect(t1.equitySample).toBe(main.hourly.equity[719])
    expect(t1.equitySample!.t).toBe(SAMPLE_TIME - HOUR_MS)
    const candle = v.candles.find((c) => c.trade.id === 't1')!
    const span = main.hourly.equity.slice(714, 720).map((p) => p.v)
    expect(candle).toMatchObject({ number: 6, open: main.hourly.equity[714], close: main.hourly.equity[719], samples: 6, high: Math.max(...span), low: Math.min(...span) })
  })

  it('gives no candle to a trade that opened before the first hourly point', () => {
    const early = { ...main, trades: main.trades.map((t) => (t.id === 't6' ? { ...t, openedAt: SAMPLE_TIME - 800 * HOUR_MS } : t)) }
    const v = ready(preset('All'), early)
    expect(v.markers).toHaveLength(6)
    expect(v.candles.map((c) => c.trade.id)).toEqual(['t5', 't4', 't3', 't2', 't1'])
    expect(v.markers[0]!.equitySample).not.toBeNull()
  })

  it('of the EUR account keeps its own trades and balance', () => {
    const v = ready(preset('1W'), sampleSnapshotOf('acc-3'))
    expect(v.trades.map((t) => t.id)).toEqual(['t11', 't12'])
    expect(v.markers.map((m) => m.balanceAfter)).toEqual([5000 - v.trades[0]!.profit, 5000])
  })
})

import { describe, expect, it } from 'vitest'
import type { QZNamespace } from '../scripts/types'
import { candlePattern, type CandleMeasures, type CandlePattern } from './builtins-candles'
import { calcWith, randomBars, testNamespace } from './testNamespace'
import type { BarData, IndicatorBar, IndicatorResult, LabelObject } from './types'

type Candle = readonly [number, number, number, number]

const QZ: QZNamespace = testNamespace()
const PATTERNS = QZ.CANDLE_PATTERNS!

// Twenty white bars with a body of 1: the average body is 1 when the pattern's bars begin, so a
// body above the previous average is long and one below it small.
const BACKGROUND: Candle[] = Array.from({ length: 20 }, () => [100, 101.2, 99.8, 101])

function bars(candles: readonly Candle[]): IndicatorBar[] {
  return [...BACKGROUND, ...candles].map(([o, h, l, c], i) => ({ t: Date.UTC(2024, 0, 1) + i * 3_600_000, o, h, l, c, v: 1 }))
}

/** The bar data of a bars array, as the registry builds it (through an indicator that returns it). */
let probed: BarData | null = null
QZ.defineIndicator!({ id: 'probe', name: 'Probe', calc: (data) => void (probed = data) })

function barData(list: readonly IndicatorBar[]): BarData {
  probed = null
  QZ.calcIndicator!(QZ.indicatorDefault!(QZ.indicatorById!('probe')!), list)
  return probed!
}

function measures(candles: readonly Candle[], trend = 'No detection'): CandleMeasures {
  return QZ.candleBase!(barData(bars(candles)), trend)
}

const pattern = (id: string): CandlePattern => PATTERNS.find((p) => p.id === id)!

const WHITE_LONG: Candle = [101, 104.25, 100.75, 104]
const BLACK_LONG: Candle = [104, 104.25, 100.75, 101]

// Per pattern: the bars that complete it, and a near miss (most at the edge of a < or ≤ of the rule).
const CASES: readonly (readonly [string, Candle[], Candle[]])[] = [
  ['abandoned-baby-bearish', [WHITE_LONG, [105, 105.5, 104.5, 105], [104, 104, 101, 101.5]], [WHITE_LONG, [105, 105.5, 104.25, 105], [104, 104, 101, 101.5]]],
  ['abandoned-baby-bullish', [BLACK_LONG, [100, 100.5, 99.5, 100], [101, 104, 100.75, 103.5]], [BLACK_LONG, [100, 100.5, 99.5, 100], [101, 104, 100.5, 103.5]]],
  ['dark-cloud-cover', [WHITE_LONG, [104.25, 104.5, 101.75, 102]], [WHITE_LONG, [104.25, 104.5, 101.75, 102.5]]],
  ['doji', [[100, 101.75, 99, 100]], [[100, 102, 99, 100]]],
  ['doji-star-bearish', [WHITE_LONG, [104.5, 105, 104, 104.5]], [WHITE_LONG, [104, 104.5, 103.5, 104]]],
  ['doji-star-bullish', [BLACK_LONG, [100.5, 101, 100, 100.5]], [BLACK_LONG, [101, 101.5, 100.5, 101]]],
  ['downside-tasuki-gap', [BLACK_LONG, [100.5, 100.75, 99.75, 100], [100.25, 101.25, 100, 101]], [BLACK_LONG, [100.5, 100.75, 99.75, 100], [100.25, 101.5, 100, 101.25]]],
  ['dragonfly-doji', [[100, 100, 98, 100]], [[100, 100.25, 98, 100]]],
  ['engulfing-bearish', [[101, 101.9, 100.9, 101.75], [104, 104.25, 100.75, 101]], [[101, 101.9, 100.9, 101.75], [104, 104.25, 100.75, 101.25]]],
  ['engulfing-bullish', [[101.75, 101.9, 100.9, 101], [101, 104.25, 100.75, 104]], [[101.75, 101.9, 100.9, 101], [101.25, 104.25, 100.75, 104]]],
  ['evening-doji-star', [WHITE_LONG, [104.5, 105, 104, 104.5], [104.25, 104.4, 102.25, 102.5]], [WHITE_LONG, [104.5, 105, 104, 104.5], [104.25, 104.4, 100.9, 101]]],
  ['evening-star', [WHITE_LONG, [104.5, 105, 104, 104.75], [104.25, 104.4, 102.25, 102.5]], [WHITE_LONG, [104.5, 105, 104, 104.75], [104.5, 104.6, 102.25, 102.5]]],
  ['falling-three-methods', [BLACK_LONG, ...threeOf([101.5, 102, 101.25, 101.75]), [102, 102.25, 100.25, 100.5]], [BLACK_LONG, ...threeOf([101.5, 102, 101.25, 101.75]), [102, 102.25, 100.75, 101]]],
  ['falling-window', [[101, 101.5, 100.5, 101], [100, 100.25, 99.5, 99.75]], [[101, 101.5, 100.5, 101], [100, 100.5, 99.5, 99.75]]],
  ['gravestone-doji', [[100, 102, 100, 100]], [[100, 102, 99.75, 100]]],
  ['hammer', [[100, 100.5, 99, 100.5]], [[100, 100.5, 99.25, 100.5]]],
  ['hanging-man', [[100, 100.5, 99, 100.5]], [[100, 100.5, 99.25, 100.5]]],
  ['harami-bearish', [WHITE_LONG, [103, 104, 102, 102.5]], [WHITE_LONG, [103, 104.25, 102, 102.5]]],
  ['harami-bullish', [BLACK_LONG, [102, 103, 101, 102.5]], [BLACK_LONG, [102, 103, 100.75, 102.5]]],
  ['harami-cross-bearish', [WHITE_LONG, [102.5, 104, 102, 102.5]], [WHITE_LONG, [102.5, 104.25, 102, 102.5]]],
  ['harami-cross-bullish', [BLACK_LONG, [102.5, 103, 101, 102.5]], [BLACK_LONG, [102.5, 103, 100.75, 102.5]]],
  ['inverted-hammer', [[100, 101.5, 100, 100.5]], [[100, 101.25, 100, 100.5]]],
  ['kicking-bearish', [[101, 104, 101, 104], [100.75, 100.75, 97.75, 97.75]], [[101, 104, 101, 104], [101, 101, 98, 98]]],
  ['kicking-bullish', [[104, 104, 101, 101], [104.25, 107.25, 104.25, 107.25]], [[104, 104, 101, 101], [104, 107, 104, 107]]],
  ['long-lower-shadow', [[100, 101, 96.5, 100.5]], [[100, 101, 97, 100.5]]],
  ['long-upper-shadow', [[100.5, 104.5, 100, 100]], [[100.5, 103.5, 99.5, 100]]],
  ['marubozu-black', [[104, 104, 101, 101]], [[104, 104, 100.75, 101]]],
  ['marubozu-white', [[101, 104, 101, 104]], [[101, 104.25, 101, 104]]],
  ['morning-doji-star', [BLACK_LONG, [100.5, 101, 100, 100.5], [100.75, 102.75, 100.6, 102.5]], [BLACK_LONG, [100.5, 101, 100, 100.5], [100.75, 104.25, 100.6, 104]]],
  ['morning-star', [BLACK_LONG, [100.75, 101, 100, 100.5], [101, 102.75, 100.9, 102.5]], [BLACK_LONG, [100.75, 101, 100, 100.5], [100.75, 102.75, 100.6, 102.5]]],
  ['on-neck', [BLACK_LONG, [100.5, 100.9, 100.25, 100.75]], [BLACK_LONG, [100.5, 101.1, 100.25, 101]]],
  ['piercing', [BLACK_LONG, [100.75, 103.25, 100.5, 103]], [BLACK_LONG, [100.75, 103.25, 100.5, 102.5]]],
  ['rising-three-methods', [WHITE_LONG, ...threeOf([103.75, 104, 103, 103.5]), [103.5, 105.75, 103.25, 105.5]], [WHITE_LONG, ...threeOf([103.75, 104, 103, 103.5]), [102.5, 104.25, 102.25, 104]]],
  ['rising-window', [[101, 101.5, 100.5, 101], [102, 102.5, 101.75, 102.25]], [[101, 101.5, 100.5, 101], [102, 102.5, 101.5, 102.25]]],
  ['shooting-star', [[100, 101.5, 100, 100.5]], [[100, 101.25, 100, 100.5]]],
  ['spinning-top-black', [[100.5, 101.5, 99, 100]], [[100.5, 101.25, 99, 100]]],
  ['spinning-top-white', [[100, 101.5, 99, 100.5]], [[100, 101.25, 99, 100.5]]],
  ['three-black-crows', [[104, 104.25, 101, 101], [103, 103.25, 100, 100], [102, 102.25, 99, 99]], [[104, 104.25, 101, 101], [103, 103.25, 100, 100], [100, 100.25, 97, 97]]],
  ['three-white-soldiers', [[101, 104, 100.75, 104], [102, 105, 101.75, 105], [103, 106, 102.75, 106]], [[101, 104, 100.75, 104], [102, 105, 101.75, 105], [105, 108, 104.75, 108]]],
  ['tri-star-bearish', [[101, 101.5, 100.5, 101], [101.5, 102, 101, 101.5], [101, 101.5, 100.5, 101]], [[101, 101.5, 100.5, 101], [101, 101.5, 100.5, 101], [100.5, 101, 100, 100.5]]],
  ['tri-star-bullish', [[101, 101.5, 100.5, 101], [100.5, 101, 100, 100.5], [101, 101.5, 100.5, 101]], [[101, 101.5, 100.5, 101], [100.5, 101, 100, 100.5], [100.5, 101, 100, 100.5]]],
  ['tweezer-bottom', [BLACK_LONG, [101, 102.5, 100.75, 102]], [BLACK_LONG, [101, 102.5, 100.5, 102]]],
  ['tweezer-top', [WHITE_LONG, [104, 104.25, 102.5, 103]], [WHITE_LONG, [104, 104.5, 102.5, 103]]],
  ['upside-tasuki-gap', [WHITE_LONG, [104.5, 105.25, 104.25, 105], [105, 105.25, 103.75, 104]], [WHITE_LONG, [104.5, 105.25, 104.25, 105], [105, 105.25, 104.5, 104.75]]],
]

function threeOf(c: Candle): Candle[] {
  return [c, c, c]
}

const run = (id: string, inputs: Record<string, unknown>, list: readonly IndicatorBar[]): IndicatorResult =>
  calcWith(QZ, id, inputs, list)

const labelsOf = (r: IndicatorResult) => (r.objects ?? []) as LabelObject[]

describe('the pattern table', () => {
  it('holds the 44 patterns in order, twins sharing their abbreviation', () => {
    expect(PATTERNS.map((p) => p.id)).toEqual(CASES.map(([id]) => id))
    const abbr = (id: string) => pattern(id).abbr
    expect(['AB', 'DS', 'BE', 'BH', 'HC', 'K', '3S'].map((a) => PATTERNS.filter((p) => p.abbr === a).length)).toEqual([
      2, 2, 2, 2, 2, 2, 2,
    ])
    expect([abbr('engulfing-bullish'), abbr('tri-star-bearish'), abbr('three-white-soldiers')]).toEqual(['BE', '3S', '3WS'])
    expect(pattern('doji')).toMatchObject({ name: 'Doji', kind: 'neutral', need: 0 })
    expect(pattern('falling-three-methods')).toMatchObject({ kind: 'bear', need: 4 })
  })

  it.each(CASES)('%s completes on its fixture and not on the near miss', (id, hit, miss) => {
    const p = pattern(id)
    const m = measures(hit)
    const last = m.n - 1
    expect(p.fn(m, last)).toBe(true)
    expect(QZ.candleHits!(p, m)).toContain(last)
    const near = measures(miss)
    expect(p.fn(near, last)).toBe(false)
    expect(QZ.candleHits!(p, near)).not.toContain(last)
  })

  it('finds the same bars through the rule and bar by bar, from `need` on', () => {
    const x = barData(randomBars(3000, 41))
    for (const trend of QZ.CANDLE_TRENDS!) {
      const m = QZ.candleBase!(x, trend)
      for (const p of PATTERNS) {
        const expected: number[] = []
        for (let i = 0; i < m.n; i++) if (p.fn(m, i)) expected.push(i)
        expect(QZ.candleHits!(p, m), `${p.id} ${trend}`).toEqual(expected)
        expect(expected.every((i) => i >= p.need)).toBe(true)
      }
    }
  })

  it('refuses a rule that reads further back than it needs, or names an unknown measure', () => {
    const row = { id: 'x', name: 'X', abbr: 'X', kind: 'bull' as const, need: 1 }
    expect(() => candlePattern({ ...row, rule: ['white[2]'] })).toThrow('reads 2 bars back but needs 1')
    expect(() => candlePattern({ ...row, rule: ['purple'] })).toThrow('unknown candle flag: purple')
    expect(() => candlePattern({ ...row, rule: ['close < price[1]'] })).toThrow('unknown candle measure: price')
    expect(() => QZ.addCandlePattern!({ ...row, id: 'doji', rule: ['doji'] })).toThrow('Duplicate candle pattern id: doji')
  })
})

describe('candle measures', () => {
  it('reads bodies, shadows, the doji body at 5 % of the range and equal shadows', () => {
    const m = measures([
      [100, 101.75, 99, 100], // shadows 1.75 and 1: equal (each less than 100 % apart)
      [100, 102, 99, 100], // 2 and 1: not equal
      [100, 102.5, 97.5, 100.25], // body 0.25 of range 5: a doji body (at most 5 %)
      [100, 102.5, 97.5, 100.5], // body 0.5 of range 5: not one
      [100, 100, 100, 100], // no range: no doji body
    ])
    const at = (k: number) => m.n - 5 + k
    expect([0, 1].map((k) => m.equalShadows[at(k)])).toEqual([1, 0])
    expect([2, 3, 4].map((k) => m.dojiBody[at(k)])).toEqual([1, 0, 0])
    expect(m.upperShadow[at(2)]).toBe(2.25)
    expect(m.middle[at(3)]).toBe(100.25)
    expect(m.avgBody[12]).toBeNaN()
    expect(m.avgBody[13]).toBe(1)
    // Neither small nor long while the average body warms up.
    expect([m.small[12], m.long[12]]).toEqual([0, 0])
  })

  it('reports no trend while the averages warm up', () => {
    const rising = randomBars(260, 3).map((b, i) => ({ ...b, o: 100 + i, c: 100.5 + i, h: 101 + i, l: 99.5 + i }))
    const x = barData(rising)
    const sma50 = QZ.candleBase!(x, 'SMA50')
    const both = QZ.candleBase!(x, 'SMA50, SMA200')
    expect([sma50.up[48], sma50.up[49], sma50.down[49]]).toEqual([0, 1, 0])
    expect([both.up[198], both.up[199]]).toEqual([0, 1])
    const none = QZ.candleBase!(x, 'No detection')
    expect([none.up[0], none.down[0]]).toEqual([1, 1])
    // An unknown choice (a damaged saved setting) is read as SMA50.
    expect(QZ.candleBase!(x, 'SMA7')).toBe(sma50)
  })

  it('puts no trend-dependent pattern on the first 49 bars with SMA50', () => {
    const x = barData(randomBars(1200, 17))
    const m = QZ.candleBase!(x, 'SMA50')
    const lags = (p: CandlePattern) =>
      p.rule.flatMap((r) => {
        const t = /^(up|down)(?:\[(\d)\])?$/.exec(r)
        return t ? [Number(t[2] ?? 0)] : []
      })
    let reported = 0
    for (const p of PATTERNS.filter((q) => lags(q).length > 0)) {
      for (const i of QZ.candleHits!(p, m)) {
        reported++
        for (const k of lags(p)) expect(i - k, p.id).toBeGreaterThanOrEqual(49)
      }
    }
    expect(reported).toBeGreaterThan(20)
  })

  it('with "No detection" a hammer shape is both a Hammer and a Hanging Man', () => {
    const hammer: Candle = [100, 100.5, 99, 100.5]
    const m = measures([hammer], 'No detection')
    expect(['hammer', 'hanging-man'].map((id) => pattern(id).fn(m, m.n - 1))).toEqual([true, true])
    // After a steady rise with SMA50 the same bar is only a Hanging Man.
    const rise: Candle[] = Array.from({ length: 60 }, (_, i) => [101 + i, 102.5 + i, 100.5 + i, 102 + i])
    const up = QZ.candleBase!(barData(bars([...rise, [161, 161.5, 160, 161.5]])), 'SMA50')
    expect(['hammer', 'hanging-man'].map((id) => pattern(id).fn(up, up.n - 1))).toEqual([false, true])
  })
})

describe('pattern indicators', () => {
  it('defines one indicator per pattern and the whole set, in list order', () => {
    const ids = QZ.INDICATORS!.map((d) => d.id)
    const first = ids.indexOf('cdl-abandoned-baby-bearish')
    expect(ids.slice(first, first + 46)).toEqual([...PATTERNS.map((p) => 'cdl-' + p.id), 'cdl-all', 'fractals'])
    const hammer = QZ.indicatorById!('cdl-hammer')!
    expect(hammer).toMatchObject({
      name: 'Hammer - Bullish',
      short: 'Hammer - Bullish',
      group: 'Patterns',
      keywords: 'candlestick pattern H',
      sparse: true,
    })
    expect(hammer.inputs).toEqual([
      expect.objectContaining({ id: 'trend', def: 'SMA50', options: ['SMA50', 'SMA50, SMA200', 'No detection'], legend: false }),
    ])
    const style = (id: string) => QZ.indicatorById!(id)!.objects
    expect(style('cdl-hammer')).toEqual([{ id: 'bullish', title: 'Bullish labels', color: '#2962FF', width: 1, lineWidth: false }])
    expect(style('cdl-hanging-man')[0]).toMatchObject({ title: 'Bearish labels', color: '#F23645', lineWidth: false })
    expect(style('cdl-doji')[0]).toMatchObject({ title: 'Neutral labels', color: '#787B86', lineWidth: false })
    expect(QZ.indicatorTitle!(QZ.indicatorDefault!(hammer))).toBe('Hammer - Bullish')
    const all = QZ.indicatorById!('cdl-all')!
    expect(all).toMatchObject({ name: 'All Candlestick Patterns', short: 'All Patterns', group: 'Patterns' })
    expect(all.inputs.slice(1).map((i) => [i.id, i.title, i.type, i.def])).toEqual(
      PATTERNS.map((p) => [p.id, p.name, 'bool', true]),
    )
  })

  it('labels bullish patterns under the bar at its low and the others over it at its high', () => {
    const list = bars([[100, 100.5, 99, 100.5]])
    const last = list.length - 1
    expect(labelsOf(run('cdl-hammer', { trend: 'No detection' }, list)).filter((o) => o.x === last)).toEqual([
      { type: 'label', obj: 'bullish', x: last, y: 99, text: 'H', pos: 'up' },
    ])
    expect(labelsOf(run('cdl-hanging-man', { trend: 'No detection' }, list)).filter((o) => o.x === last)).toEqual([
      { type: 'label', obj: 'bearish', x: last, y: 100.5, text: 'HM', pos: 'down' },
    ])
    const doji = bars([[100, 101.75, 99, 100]])
    expect(labelsOf(run('cdl-doji', {}, doji)).find((o) => o.x === last)).toMatchObject({ obj: 'neutral', y: 101.75, pos: 'down' })
  })

  it('stacks the labels of one bar and side in list order, and leaves switched-off patterns out', () => {
    // Dragonfly Doji, Hammer and Long Lower Shadow under the bar; Hanging Man over it.
    const list = bars([[100, 100.1, 97, 100.1]])
    const last = list.length - 1
    const on = (r: IndicatorResult) => labelsOf(r).filter((o) => o.x === last).map((o) => [o.text, o.pos, o.stack])
    expect(on(run('cdl-all', { trend: 'No detection' }, list))).toEqual([
      ['DD', 'up', 0],
      ['H', 'up', 1],
      ['HM', 'down', 0],
      ['LLS', 'up', 2],
    ])
    expect(on(run('cdl-all', { trend: 'No detection', hammer: false }, list))).toEqual([
      ['DD', 'up', 0],
      ['HM', 'down', 0],
      ['LLS', 'up', 1],
    ])
    // An Inverted Hammer that is also a (gravestone) doji: a label on each side of the bar, and
    // the bearish ones over it stacked in turn.
    const star = bars([[100, 102, 100, 100.05]])
    expect(on(run('cdl-all', { trend: 'No detection' }, star))).toEqual([
      ['GD', 'down', 0],
      ['IH', 'up', 0],
      ['LUS', 'down', 1],
      ['SS', 'down', 2],
    ])
  })

  it('gives each single-pattern indicator the hits of its pattern', () => {
    const list = randomBars(1500, 29)
    const m = QZ.candleBase!(barData(list), 'SMA50')
    for (const p of PATTERNS) {
      expect(labelsOf(run('cdl-' + p.id, {}, list)).map((o) => o.x), p.id).toEqual(QZ.candleHits!(p, m))
    }
  })
})

describe('Williams Fractals', () => {
  const fractalBars = (highs: number[]) =>
    highs.map((h, i) => ({ t: Date.UTC(2024, 0, 1) + i * 3_600_000, o: h - 1, h, l: 2 * 100 - h - 5, c: h - 0.5, v: 1 }))

  it('marks a bar whose n highs on each side are strictly lower, known only n bars later', () => {
    const r = run('fractals', {}, fractalBars([1, 2, 5, 3, 2, 4, 4, 1, 0, 6, 5]))
    const up = Array.from(r.up as Float64Array)
    // Bar 2 (5) is a fractal; bars 5 and 6 (4, 4) are not (an equal neighbour); bar 9 lacks two bars after it.
    expect(up.map((v, i) => (Number.isNaN(v) ? -1 : i)).filter((i) => i >= 0)).toEqual([2])
    expect(up[2]).toBe(5)
    // Lows mirror the highs here: bar 2 is the down fractal, at its low.
    const dn = Array.from(r.dn as Float64Array)
    expect(dn.map((v, i) => (Number.isNaN(v) ? -1 : i)).filter((i) => i >= 0)).toEqual([2])
    expect(dn[2]).toBe(190)
    const three = run('fractals', { n: 3 }, fractalBars([1, 2, 3, 9, 3, 2, 1, 0]))
    expect(Array.from(three.up as Float64Array).findIndex((v) => !Number.isNaN(v))).toBe(3)
    // The last n bars never carry one.
    const r2 = run('fractals', {}, fractalBars([1, 2, 3, 4, 9, 1]))
    expect(Array.from(r2.up as Float64Array).every(Number.isNaN)).toBe(true)
  })

  it('is drawn as triangles over and under the bar', () => {
    expect(QZ.indicatorById!('fractals')!.plots).toEqual([
      expect.objectContaining({ title: 'Up fractals', color: '#089981', shape: 'triangleup', location: 'abovebar' }),
      expect.objectContaining({ title: 'Down fractals', color: '#F23645', shape: 'triangledown', location: 'belowbar' }),
    ])
  })
})

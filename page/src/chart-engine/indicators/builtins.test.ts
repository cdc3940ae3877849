import { describe, expect, it } from 'vitest'
import type { QZNamespace } from '../scripts/types'
import { CANDLE_ROWS_A } from './builtins-candles-a'
import { CANDLE_ROWS_B } from './builtins-candles-b'
import { FIXTURE, barsFromCloses, calcWith, expectSeries, randomBars, series, testNamespace } from './testNamespace'
import type { BoxObject, IndicatorBar, IndicatorResult, LabelObject, LineObject, ViewRange } from './types'

const N = NaN

const QZ: QZNamespace = testNamespace()

function run(
  id: string,
  inputs: Record<string, unknown> = {},
  bars: readonly IndicatorBar[] = FIXTURE,
  view?: ViewRange,
  ns: QZNamespace = QZ,
): IndicatorResult {
  return calcWith(ns, id, inputs, bars, view)
}

/** Lines drawn only while their indicator is in one state (a trend, a quiet market, a pivot). */
const SPARSE_PLOTS = new Set([
  'supertrend.up',
  'supertrend.dn',
  'zigzag.zigzag',
  'quorrel-adx-breakout.boxHigh',
  'quorrel-adx-breakout.boxLow',
  'morrith-chandelier-exit.long',
  'morrith-chandelier-exit.short',
])

const PATTERN_IDS = [...CANDLE_ROWS_A, ...CANDLE_ROWS_B].map((r) => r.id)

describe('catalogue', () => {
  const ORDER = [
    'sma', 'ema', 'wma', 'vwma', 'hma', 'dema', 'tema', 'smma', 'alma', 'lsma', 'mcginley', 'ma-cross', 'ema-cross',
    'ma-ribbon', 'median', 'kama', 'ma-hamming', 'ma2-cross', 'lr-slope',
    'rsi', 'macd', 'stoch', 'stoch-rsi', 'smi', 'cci', 'willr', 'mom',
    'roc', 'ao', 'ac', 'trix', 'tsi', 'uo', 'po', 'dpo',
    'coppock', 'kst', 'cmo', 'fisher', 'rvgi', 'bop', 'bbp', 'crsi',
    'smii', 'smio', 'woodies-cci', 'pmo', 'rci', 'rci-ribbon', 'rsi-divergence', 'special-k',
    'bb', 'bbpb', 'bbw', 'kc', 'dc', 'env', 'pc', 'bbtrend', 'std-error-bands', 'bollinger-bars',
    'rvi', 'atr', 'stdev', 'hv', 'ulcer', 'mass', 'std-error',
    'chop', 'adx', 'dmi', 'aroon', 'aroon-osc',
    'psar', 'supertrend', 'vortex', 'ichimoku', 'alligator', 'zigzag', 'lrc',
    'cks', 'vstop', 'chop-zone', 'trend-strength', 'twap',
    'volume', 'obv', 'ad', 'cmf', 'chaikin-osc', 'mfi', 'pvt', 'efi',
    'eom', 'klinger', 'net-volume', 'vol-osc', 'pvi', 'nvi', 'pvo', 'vwap', 'vol-24h', 'rvat',
    'pivots-standard', 'pivots-hl',
    'adr', 'vap',
    'auto-fib-retracement', 'auto-fib-extension', 'auto-pitchfork',
    'vpvr', 'svp', 'vwap-auto-anchored', 'auto-key-levels',
    'trading-sessions', 'moon-phases', 'mtp-charts', 'tech-ratings',
    ...PATTERN_IDS.map((id) => 'cdl-' + id), 'cdl-all', 'fractals',
    'quorrel-adx-breakout', 'quorrel-knoxville', 'quorrel-reversal',
    'quorrel-intraday-pivots', 'quorrel-missed-pivots', 'quorrel-ziv-ghost',
    'auto-trendlines',
    'performance', 'zyl-squeeze-momentum', 'zyl-wavetrend', 'morrith-chandelier-exit', 'dellquist-ut-bot',
  ]

  it('registers every definition in script order', () => {
    expect(QZ.INDICATORS!.map((d) => d.id)).toEqual(ORDER)
  })

  it.each([
    ['sma', 'Moving Average Simple', 'SMA', 'Trend', false],
    ['lr-slope', 'Linear Regression Slope', 'LRS', 'Trend', true],
    ['rsi', 'Relative Strength Index', 'RSI', 'Oscillators', true],
    ['stoch-rsi', 'Stochastic RSI', 'Stochastic RSI', 'Oscillators', true],
    ['willr', 'Williams %R', '%R', 'Oscillators', true],
    ['po', 'Price Oscillator', 'PPO', 'Oscillators', true],
    ['special-k', "Pring's Special K", 'Special K', 'Oscillators', true],
    ['bb', 'Bollinger Bands', 'BB', 'Volatility', false],
    ['bbtrend', 'BBTrend', 'BBTrend', 'Volatility', true],
    ['bollinger-bars', 'Bollinger Bars', 'BB Bars', 'Volatility', false],
    ['hv', 'Historical Volatility', 'HV', 'Volatility', true],
    ['chop', 'Choppiness Index', 'CHOP', 'Trend', true],
    ['obv', 'On Balance Volume', 'OBV', 'Volume', true],
  ])('%s is "%s" (%s) in %s, own pane %s', (id, name, short, group, pane) => {
    expect(QZ.indicatorById!(id)).toMatchObject({ name, short, group, pane })
  })

  it('every definition computes on random bars without an error, one series per plot', () => {
    // Long enough for the slowest warm-up: Special K's signal.
    const bars = randomBars(1000)
    for (const def of QZ.INDICATORS!) {
      const r = run(def.id, {}, bars, { a: 900, b: 999 })
      expect(r.error, def.id).toBeUndefined()
      for (const plot of def.plots) {
        const s = r[plot.id]
        expect(s, `${def.id}.${plot.id}`).toBeInstanceOf(Float64Array)
        expect((s as Float64Array).length).toBe(bars.length)
        // Marks (crosses of a crossing, shapes, pivots) and lines shown only in one state are
        // sparse; the other lines and columns reach the last bar.
        if (SPARSE_PLOTS.has(`${def.id}.${plot.id}`)) {
          expect((s as Float64Array).some(Number.isFinite), `${def.id}.${plot.id} has values`).toBe(true)
        } else if (!['cross', 'shape', 'circles'].includes(plot.style)) {
          expect(Number.isFinite((s as Float64Array)[bars.length - 1]!), `${def.id}.${plot.id} last value`).toBe(true)
        }
      }
      for (const o of r.objects ?? []) expect(def.objects.map((s) => s.id), def.id).toContain(o.obj)
    }
  })

  it('every definition gives the same next to all the others as on its own', () => {
    // Series the definitions share on one bar data are computed once; none may change them.
    const bars = randomBars(900, 23)
    const view = { a: 800, b: 899 }
    const variants = (def: { inputs: readonly { id: string; type: string; options?: readonly unknown[] }[] }) => [
      {},
      ...def.inputs.flatMap((i) => (i.type === 'select' ? (i.options ?? []).map((o) => ({ [i.id]: o })) : [])),
    ]
    const together = testNamespace()
    const results = [...QZ.INDICATORS!].reverse().flatMap((def) =>
      variants(def).map((inputs) => ({ id: def.id, inputs, r: run(def.id, inputs, bars, view, together) })),
    )
    // A copy of the bars is new bar data: nothing computed before is shared with it.
    const alone = testNamespace()
    for (const { id, inputs, r } of results) {
      expect(r, `${id} ${JSON.stringify(inputs)}`).toEqual(run(id, inputs, bars.slice(), view, alone))
    }
    // Deep comparison of every variant's result takes a few seconds on a busy machine.
  }, 30_000)

  it('every definition survives a chart of zero, one and two bars', () => {
    for (const bars of [[], FIXTURE.slice(0, 1), FIXTURE.slice(0, 2)]) {
      for (const def of QZ.INDICATORS!) {
        const r = run(def.id, {}, bars)
        if (def.id === 'special-k') expect(r.error).toMatch(/^Not enough data/)
        else expect(r.error, `${def.id} on ${bars.length} bars`).toBeUndefined()
      }
    }
  })

  it('uses the stated colours and levels', () => {
    const rsi = QZ.indicatorById!('rsi')!
    expect(rsi.plots.map((p) => [p.id, p.color])).toEqual([['rsi', '#7E57C2'], ['ma', '#F7B924']])
    expect(rsi.hlines.map((h) => [h.title, h.value, h.color])).toEqual([
      ['Upper band', 70, '#787B86'],
      ['Middle band', 50, 'rgba(120,123,134,0.5)'],
      ['Lower band', 30, '#787B86'],
    ])
    expect(rsi.fills[0]!.color).toBe('rgba(126,87,194,0.1)')
    expect(rsi.range).toEqual([0, 100])
    const macd = QZ.indicatorById!('macd')!
    expect(macd.plots[0]).toMatchObject({ style: 'columns', color: '#26A69A', colorDown: '#FF5252' })
    expect(macd.hlines[0]).toMatchObject({ value: 0, style: 0 })
    expect(QZ.indicatorById!('cci')!.plots[1]!.visible).toBe(false)
    expect(QZ.indicatorById!('ma-ribbon')!.plots.map((p) => p.color)).toEqual(['#F6C309', '#FB9800', '#FB6500', '#F60C0C'])
    const offset = QZ.indicatorById!('sma')!.inputs.find((i) => i.id === 'offset')!
    expect(offset).toMatchObject({ def: 0, min: -500, max: 500, legend: false })
  })
})

describe('hand-checked values on the fixture', () => {
  it.each([
    ['sma', { len: 3 }, 'ma', [N, N, 11.3333333333, 11.5, 11.0666666667, 10.6666666667, 10.9666666667, 11.8333333333, 12.2666666667, 12.1, 11.7666666667, 11.8666666667]],
    ['ema', { len: 3 }, 'ma', [N, N, 11.3333333333, 11.1666666667, 10.6833333333, 10.7416666667, 11.3208333333, 12.0604166667, 12.0802083333, 11.7401041667, 11.7700520833, 12.0850260417]],
    ['wma', { len: 3 }, 'ma', [N, N, 11.5833333333, 11.4166666667, 10.7666666667, 10.6333333333, 11.25, 12.1666666667, 12.3, 11.8666666667, 11.7166666667, 12.0333333333]],
    ['smma', { len: 3 }, 'ma', [N, N, 11.3333333333, 11.2222222222, 10.8814814815, 10.8543209877, 11.2028806584, 11.7352537723, 11.8568358482, 11.7045572321, 11.7363714881, 11.9575809921]],
    ['rsi', { len: 3 }, 'rsi', [N, N, N, 60, 40.5405405405, 56.4356435644, 74.8930099857, 83.4819333646, 59.667952373, 41.7875389042, 53.6840629818, 68.2728160156]],
    ['macd', { fast: 3, slow: 6, signal: 3 }, 'macd', [N, N, N, N, N, -0.2583333333, 0.0636904762, 0.362457483, 0.267380345, 0.0452270321, 0.0451398444, 0.1672315853]],
    ['macd', { fast: 3, slow: 6, signal: 3 }, 'signal', [N, N, N, N, N, N, N, 0.0559382086, 0.1616592768, 0.1034431545, 0.0742914994, 0.1207615424]],
    ['macd', { fast: 3, slow: 6, signal: 3 }, 'hist', [N, N, N, N, N, N, N, 0.3065192744, 0.1057210682, -0.0582161223, -0.029151655, 0.0464700429]],
    ['bb', { len: 5 }, 'basis', [N, N, N, N, 11.04, 11.1, 11.18, 11.34, 11.56, 11.8, 12, 12.1]],
    ['bb', { len: 5 }, 'upper', [N, N, N, N, 12.3459862174, 12.3263767773, 12.5446977687, 13.16252572, 13.4301871564, 13.1446189051, 12.9208691547, 13.0633275663]],
    ['bb', { len: 5 }, 'lower', [N, N, N, N, 9.7340137826, 9.8736232227, 9.8153022313, 9.51747428, 9.6898128436, 10.4553810949, 11.0791308453, 11.1366724337]],
    ['atr', { len: 3 }, 'atr', [N, N, 1.8333333333, 1.6888888889, 1.6259259259, 1.4839506173, 1.4893004115, 1.492866941, 1.3952446273, 1.3634964182, 1.2423309455, 1.1615539637]],
    ['stoch', { k: 3, kSmooth: 1, d: 2 }, 'k', [N, N, 85.7142857143, 40, 8, 41.6666666667, 95.4545454545, 93.75, 59.2592592593, 10, 36.3636363636, 87.5]],
    ['stoch', { k: 3, kSmooth: 1, d: 2 }, 'd', [N, N, N, 62.8571428571, 24, 24.8333333333, 68.5606060606, 94.6022727273, 76.5046296296, 34.6296296296, 23.1818181818, 61.9318181818]],
    ['cci', { len: 3 }, 'cci', [N, N, 87.5, -28.5714285714, -100, -53.1914893617, 100, 100, 50, -100, -59.5744680851, 100]],
    ['willr', { len: 3 }, 'r', [N, N, -14.2857142857, -60, -92, -58.3333333333, -4.5454545455, -6.25, -40.7407407407, -90, -63.6363636364, -12.5]],
    ['roc', { len: 2 }, 'roc', [N, N, 14.2857142857, -4.347826087, -15, -1.8181818182, 16.6666666667, 18.5185185185, 1.6806722689, -10.9375, -2.479338843, 8.7719298246]],
    ['mom', { len: 2 }, 'mom', [N, N, 1.5, -0.5, -1.8, -0.2, 1.7, 2, 0.2, -1.4, -0.3, 1]],
    ['obv', {}, 'obv', [0, 120, 210, 60, -70, 40, 200, 370, 230, 105, 220, 355]],
    ['dmi', { adxLen: 3, diLen: 3 }, 'plus', [N, N, 27.2727272727, 19.7368421053, 13.6674259681, 9.9833610649, 29.0135396518, 41.6245520537, 34.469423871, 23.5146827038, 17.2053916116, 29.4862411538]],
    ['dmi', { adxLen: 3, diLen: 3 }, 'minus', [N, N, 0, 3.9473684211, 19.1343963554, 18.46921797, 12.2685824813, 8.1595148397, 5.8202792161, 23.52809667, 22.5814630635, 16.1012179867]],
    ['adx', { adxLen: 3, diLen: 3 }, 'adx', [N, N, N, N, 61.1111111111, 50.6822612086, 47.3089238044, 53.9460747105, 59.6666689708, 39.7872841138, 31.0289161026, 30.473009356]],
    ['chop', { len: 3 }, 'chop', [N, N, 41.1414589483, 61.2540456887, 51.4570804351, 48.7449705306, 58.8585410517, 24.7524734876, 40.2173502733, 63.0929753571, 42.2629177664, 65.8939324358]],
    ['dc', { len: 3 }, 'upper', [N, N, 12.5, 12.5, 12.5, 12.2, 12, 13, 13.2, 13.2, 13.2, 12.6]],
    ['dc', { len: 3 }, 'lower', [N, N, 9, 10, 10, 9.8, 9.8, 9.8, 10.5, 11.2, 11, 11]],
    ['bop', {}, 'bop', [0.25, 0.5, 0.3333333333, -0.7142857143, -0.5333333333, 0.5, 0.7333333333, 0.6, -0.5833333333, -0.5384615385, 0.4, 0.6]],
    ['stdev', { len: 3 }, 'stdev', [N, N, 0.6236095645, 0.4082482905, 0.7363574011, 0.3399346342, 0.7039570694, 0.8178562764, 0.3858612301, 0.5715476066, 0.2867441756, 0.4109609335]],
    // The annualising factor is √(365·24) whatever the timeframe.
    ['hv', { len: 3 }, 'hv', [N, N, N, 703.245614313, 548.0682446538, 612.2939750437, 690.2030880159, 153.312145618, 629.7030671295, 577.3454541816, 407.8888400483, 452.1202060872]],
  ])('%s %o: %s', (id, inputs, plot, expected) => {
    expectSeries(series(run(id, inputs), plot), expected)
  })

  it('money flow index of the typical price', () => {
    const x = { hlc3: FIXTURE.map((b) => (b.h + b.l + b.c) / 3), v: FIXTURE.map((b) => b.v) }
    expectSeries(Array.from(QZ.TA!.mfi(x.hlc3, x.v, 3)), [N, N, N, 58.587088916, 25.7329252577, 0, 42.0120601481, 77.3121858886, 100, 59.1042550217, 0, 37.0653763925])
  })
})

describe('definitions in detail', () => {
  it('the MA cross marks exactly the bars where the averages change order, at the short one', () => {
    const r = run('ma-cross', { short: 2, long: 3 }, barsFromCloses([1, 2, 3, 2, 1, 2, 3]))
    expectSeries(series(r, 'cross'), [N, N, N, N, 1.5, N, 2.5])
    expectSeries(series(r, 'short'), [N, 1.5, 2.5, 2.5, 1.5, 1.5, 2.5])
  })

  it('shifts the named plots by the offset', () => {
    expect(run('sma', { offset: 3 }).offsets).toEqual({ ma: 3 })
    expect(run('bb', { offset: -2 }).offsets).toEqual({ basis: -2, upper: -2, lower: -2 })
    expect(run('chop', { offset: 1 }).offsets).toEqual({ chop: 1 })
  })

  it('Bollinger %b of a flat series is not available', () => {
    const r = run('bbpb', { len: 3 }, barsFromCloses([5, 5, 5, 5, 5]))
    expect(series(r, 'pb').every(Number.isNaN)).toBe(true)
  })

  it('Bollinger %b and bandwidth follow their bands', () => {
    const bands = run('bb', { len: 5 })
    const pb = series(run('bbpb', { len: 5 }), 'pb')
    const bbw = series(run('bbw', { len: 5 }), 'bbw')
    const [u, l, b] = [series(bands, 'upper'), series(bands, 'lower'), series(bands, 'basis')]
    for (let i = 4; i < FIXTURE.length; i++) {
      expect(pb[i]).toBeCloseTo((FIXTURE[i]!.c - l[i]!) / (u[i]! - l[i]!), 10)
      expect(bbw[i]).toBeCloseTo(((u[i]! - l[i]!) / b[i]!) * 100, 10)
    }
  })

  it('choppiness and %R of a window without range are NaN, not infinite', () => {
    const flat = Array.from({ length: 6 }, (_, i) => ({ t: i * 3_600_000, o: 5, h: 5, l: 5, c: 5, v: 1 }))
    expect(series(run('chop', { len: 3 }, flat), 'chop').every(Number.isNaN)).toBe(true)
    expect(series(run('willr', { len: 3 }, flat), 'r').every(Number.isNaN)).toBe(true)
    expect(series(run('chop', { len: 1 }), 'chop').every(Number.isNaN)).toBe(true)
  })

  it("Connors RSI's streak restarts at +1 when a rise follows a fall", () => {
    const closes = [1, 2, 3, 2, 1, 2, 2, 3, 4]
    const r = run('crsi', { rsiLen: 2, upDownLen: 2, rocLen: 2 }, barsFromCloses(closes))
    const ta = QZ.TA!
    const streak = [0, 1, 2, -1, -2, 1, 0, 1, 2]
    const a = ta.rsi(closes, 2)
    const b = ta.rsi(streak, 2)
    const c = ta.percentrank(ta.roc(closes, 1), 2)
    expectSeries(series(r, 'crsi'), closes.map((_, i) => (a[i]! + b[i]! + c[i]!) / 3))
    expect(series(r, 'crsi').filter(Number.isFinite).length).toBeGreaterThan(3)
  })

  it('Woodies CCI colours its first five bars as no trend and six bars above zero as an up trend', () => {
    const closes = [1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1]
    const r = run('woodies-cci', { len: 2 }, barsFromCloses(closes))
    const cci = series(r, 'hist')
    const ci = Array.from(r.ci!.hist!)
    expect(cci.slice(1, 7).every((v) => v > 0)).toBe(true)
    expect(ci.slice(0, 5)).toEqual([2, 2, 2, 2, 2])
    expect(ci[6]).toBe(0)
    expect(ci[14]).toBe(1)
    const def = QZ.indicatorById!('woodies-cci')!
    expect(def.plots[0]!.paletteTitles).toEqual(['Up trend (6 bars above 0)', 'Down trend (6 bars below 0)', 'No trend'])
  })

  it("Special K needs 725 bars; on 725 it computes while its first values still warm up", () => {
    expect(run('special-k', {}, randomBars(724)).error).toBe('Not enough data: needs 725 bars, the chart has 724')
    const k = series(run('special-k', {}, randomBars(725)), 'k')
    expect(k[0]).toBeNaN()
    expect(Number.isFinite(k[724]!)).toBe(true)
  })

  it('the centred detrended price oscillator is drawn back bars to the left', () => {
    const bars = randomBars(60)
    const closes = bars.map((b) => b.c)
    const avg = QZ.TA!.sma(closes, 21)
    const back = 11
    const centred = run('dpo', { centered: true }, bars)
    expect(centred.offsets).toEqual({ dpo: -back })
    expect(series(centred, 'dpo')[40]).toBeCloseTo(closes[40 - back]! - avg[40]!, 12)
    const plain = run('dpo', {}, bars)
    expect(plain.offsets).toBeUndefined()
    expect(series(plain, 'dpo')[40]).toBeCloseTo(closes[40]! - avg[40 - back]!, 12)
  })

  it('the price channel is the channel of the bars before the current one', () => {
    const r = run('pc', { len: 3 })
    const hi = series(r, 'hi')
    expect(hi[3]).toBe(12.5)
    expect(hi[7]).toBe(12)
    expect(series(r, 'mid')[3]).toBe((12.5 + 9) / 2)
  })

  it('Keltner channels widen by the chosen range', () => {
    const atr = series(run('atr', { len: 10 }), 'atr')
    const byAtr = run('kc', { len: 3, mult: 1 })
    const ema = QZ.TA!.ema(FIXTURE.map((b) => b.c), 3)
    expect(series(byAtr, 'upper')[11]).toBeCloseTo(ema[11]! + atr[11]!, 10)
    const byTrueRange = run('kc', { len: 3, mult: 1, style: 'True Range', exp: false })
    const sma = QZ.TA!.sma(FIXTURE.map((b) => b.c), 3)
    expect(series(byTrueRange, 'lower')[11]).toBeCloseTo(sma[11]! - 1, 10)
  })

  it('the median band is the middle value with ATR bands', () => {
    const r = run('median', { len: 3, atrLen: 3, mult: 2, src: 'close' })
    const atr = series(run('atr', { len: 3 }), 'atr')
    expect(series(r, 'median')[2]).toBe(11.5)
    expect(series(r, 'upper')[2]).toBeCloseTo(11.5 + 2 * atr[2]!, 12)
    expect(series(r, 'lower')[2]).toBeCloseTo(11.5 - 2 * atr[2]!, 12)
  })

  it('the awesome oscillator is the 5 and 34 bar difference of hl2, red where it falls', () => {
    const bars = randomBars(60)
    const r = run('ao', {}, bars)
    const hl2 = bars.map((b) => (b.h + b.l) / 2)
    const ta = QZ.TA!
    const want = ta.zip(ta.sma(hl2, 5), ta.sma(hl2, 34), (a, b) => a - b)
    expectSeries(series(r, 'ao'), Array.from(want), 12)
    const down = r.down!.ao!
    for (let i = 34; i < 60; i++) expect(Boolean(down[i])).toBe(want[i]! < want[i - 1]!)
  })

  it('BBTrend picks its palette by sign and direction', () => {
    const r = run('bbtrend', { short: 3, long: 5 }, randomBars(80))
    const v = series(r, 'trend')
    const ci = Array.from(r.ci!.trend!)
    for (let i = 6; i < 80; i++) {
      const before = v[i - 1]!
      const want = v[i]! >= 0 ? (v[i]! > before ? 0 : 1) : v[i]! < before ? 2 : 3
      expect(ci[i]).toBe(want)
    }
  })

  it('Bollinger bars are solid blocks for the visible bars only', () => {
    const r = run('bollinger-bars', {}, FIXTURE, { a: 3, b: 4 })
    const boxes = r.objects as BoxObject[]
    // Bars 1 … 6 (two bars of margin), each a body and up to two wicks.
    const bodies = boxes.filter((b) => b.obj !== 'wicks')
    expect(bodies.map((b) => b.x1 + 0.35)).toEqual([1, 2, 3, 4, 5, 6])
    const bar3 = boxes.filter((b) => b.x1 === 3 - 0.35)
    expect(bar3).toEqual([
      { type: 'box', obj: 'down', x1: 2.65, x2: 3.35, y1: 12, y2: 11, solid: true, border: false },
      { type: 'box', obj: 'wicks', x1: 2.65, x2: 3.35, y1: 12.2, y2: 12, solid: true, border: false },
      { type: 'box', obj: 'wicks', x1: 2.65, x2: 3.35, y1: 11, y2: 10.8, solid: true, border: false },
    ])
    expect(QZ.indicatorById!('bollinger-bars')!.objects.map((o) => [o.title, o.color])).toEqual([
      ['Up body', '#089981'],
      ['Down body', '#F23645'],
      ['Wicks', '#2962FF'],
    ])
  })

  it('RSI divergences join consecutive pivots within the lookback range and follow the price rule', () => {
    const bars = randomBars(3000, 23)
    const right = 5
    const r = run('rsi-divergence', {}, bars)
    const rsi = series(r, 'rsi')
    const lows = QZ.TA!.pivotlow(rsi, 5, right)
    const highs = QZ.TA!.pivothigh(rsi, 5, right)
    const pivotLows: number[] = []
    const pivotHighs: number[] = []
    lows.forEach((v, i) => Number.isFinite(v) && pivotLows.push(i - right))
    highs.forEach((v, i) => Number.isFinite(v) && pivotHighs.push(i - right))
    const lines = (r.objects ?? []).filter((o): o is LineObject => o.type === 'line')
    const labels = (r.objects ?? []).filter((o): o is LabelObject => o.type === 'label')
    expect(labels).toHaveLength(lines.length)
    const kinds = new Set(lines.map((l) => l.obj))
    expect([...kinds].sort()).toEqual(['bear', 'bull', 'hbear', 'hbull'])
    lines.forEach((line, n) => {
      const a = line.x1
      const b = line.x2
      const low = line.obj === 'bull' || line.obj === 'hbull'
      const pivots = low ? pivotLows : pivotHighs
      expect(pivots[pivots.indexOf(b) - 1]).toBe(a)
      expect(b - a).toBeGreaterThanOrEqual(5)
      expect(b - a).toBeLessThanOrEqual(60)
      expect([line.y1, line.y2]).toEqual([rsi[a], rsi[b]])
      const price = (i: number) => (low ? bars[i]!.l : bars[i]!.h)
      const rule = {
        bull: rsi[b]! > rsi[a]! && price(b) < price(a),
        hbull: rsi[b]! < rsi[a]! && price(b) > price(a),
        bear: rsi[b]! < rsi[a]! && price(b) > price(a),
        hbear: rsi[b]! > rsi[a]! && price(b) < price(a),
      }[line.obj]
      expect(rule, `${line.obj} ${a}-${b}`).toBe(true)
      const label = labels[n]!
      expect(label).toMatchObject({
        x: b,
        y: rsi[b],
        obj: line.obj,
        text: { bull: 'Bull', hbull: 'H Bull', bear: 'Bear', hbear: 'H Bear' }[line.obj],
        pos: low ? 'below' : 'above',
      })
    })
    const styles = QZ.indicatorById!('rsi-divergence')!.objects
    expect(styles.map((s) => [s.id, s.visible !== false])).toEqual([
      ['bull', true],
      ['hbull', false],
      ['bear', true],
      ['hbear', false],
    ])
  })

  it('publishes the band builder to later definitions', () => {
    const { basis, upper, lower } = QZ.bandsOf!([10, 20], [1, 2], 2)
    expect([Array.from(basis), Array.from(upper), Array.from(lower)]).toEqual([[10, 20], [12, 24], [8, 16]])
  })
})

// Trend, volume, time and level indicators: hand-checked values on small fixtures, the stated
// edge cases, and the divisions by zero that give no value instead of an infinity.

import { describe, expect, it } from 'vitest'
import type { QZNamespace } from '../scripts/types'
import { FIXTURE, barsFromCloses, calcWith, expectSeries, randomBars, series, testNamespace } from './testNamespace'
import type { BarData, IndicatorBar, IndicatorResult, LabelObject, LineObject, ViewRange } from './types'

const N = NaN
const H = 3_600_000
const D = 86_400_000
const T0 = Date.UTC(2024, 0, 1) // a Monday

const QZ: QZNamespace = testNamespace()

function run(id: string, inputs: Record<string, unknown> = {}, bars: readonly IndicatorBar[] = FIXTURE, view?: ViewRange): IndicatorResult {
  return calcWith(QZ, id, inputs, bars, view)
}

/** A bar whose open, high, low and close are one price. */
const flat = (t: number, p: number, v: number): IndicatorBar => ({ t, o: p, h: p, l: p, c: p, v })
const bar = (t: number, o: number, h: number, l: number, c: number, v = 100): IndicatorBar => ({ t, o, h, l, c, v })

const lines = (r: IndicatorResult) => (r.objects ?? []).filter((o): o is LineObject => o.type === 'line')
const labels = (r: IndicatorResult) => (r.objects ?? []).filter((o): o is LabelObject => o.type === 'label')

describe('hand-checked values', () => {
  // Falls from 13 to 7, then rises: the SAR reverses on bar 5.
  const REVERSAL = barsFromCloses([10, 11, 12, 13, 12, 10, 8, 7, 8, 10])
  // Up, down and up again: each band starts afresh after the close crossed it.
  const SWING = barsFromCloses([10, 11, 12, 13, 14, 15, 14, 12, 10, 9, 8, 9, 11, 13, 15])
  it.each([
    ['aroon', { len: 3 }, 'aroonUp', FIXTURE, [N, N, N, 66.6666666667, 33.3333333333, 0, 0, 100, 100, 66.6666666667, 33.3333333333, 0]],
    ['aroon', { len: 3 }, 'aroonDown', FIXTURE, [N, N, N, 0, 100, 100, 66.6666666667, 33.3333333333, 0, 0, 100, 66.6666666667]],
    ['aroon-osc', { len: 3 }, 'osc', FIXTURE, [N, N, N, 66.6666666667, -66.6666666667, -100, -66.6666666667, 66.6666666667, 100, 66.6666666667, -66.6666666667, -66.6666666667]],
    ['vortex', { len: 3 }, 'plus', FIXTURE, [N, N, N, 1.3673469388, 1, 0.7073170732, 0.9285714286, 1.3571428571, 1.5238095238, 1.175, 0.8571428571, 0.8787878788]],
    ['vortex', { len: 3 }, 'minus', FIXTURE, [N, N, N, 0.7551020408, 1.1136363636, 1.3658536585, 1.0476190476, 0.6428571429, 0.4761904762, 0.875, 1.2857142857, 1.1818181818]],
    ['psar', {}, 'sar', FIXTURE, [N, 9, 9, 9.14, 9.2744, 9.403424, 9.52728704, 9.6461955584, 9.8474238249, 10.1156299189, 10.3623795254, 10.5893891634]],
    ['psar', {}, 'sar', REVERSAL, [N, 9, 9, 9, 9.3, 14, 14, 13.72, 13.2568, 12.821392]],
    // Down (the upper band) until bar 6 closes above it: from there up, on the lower band.
    ['supertrend', { atrLen: 3, factor: 1 }, 'dn', FIXTURE, [N, N, 13.5833333333, 13.1888888889, 12.3759259259, 11.8839506173, N, N, N, N, N, N]],
    ['supertrend', { atrLen: 3, factor: 1 }, 'up', FIXTURE, [N, N, N, N, N, N, 9.9166666667, 10.757133059, 11.2047553727, 11.2047553727, 11.2047553727, 11.2047553727]],
    ['supertrend', { atrLen: 3, factor: 1 }, 'up', SWING, [N, N, N, N, N, 11.5987654321, 11.5987654321, 11.5987654321, N, N, N, N, N, 8.3751385384, 10.250092359]],
    ['supertrend', { atrLen: 3, factor: 1 }, 'dn', SWING, [N, N, 14.1666666667, 14.1666666667, 14.1666666667, N, N, N, 14.5262917238, 12.8508611492, 11.7339074328, 11.6559382885, 11.6559382885, N, N]],
  ])('%s %o: %s', (id, inputs, plot, bars, expected) => {
    expectSeries(series(run(id, inputs, bars), plot), expected)
  })

  it.each([
    ['Traditional', { P: 105, R1: 110, S1: 100, R2: 115, S2: 95, R3: 120, S3: 90, R4: 125, S4: 85, R5: 130, S5: 80 }],
    ['Fibonacci', { P: 105, R1: 108.82, S1: 101.18, R2: 111.18, S2: 98.82, R3: 115, S3: 95 }],
    ['Woodie', { P: 105.5, R1: 111, S1: 101, R2: 115.5, S2: 95.5, R3: 121, S3: 91, R4: 131, S4: 81 }],
    ['Classic', { P: 105, R1: 110, S1: 100, R2: 115, S2: 95, R3: 125, S3: 85, R4: 135, S4: 75 }],
    ['DM', { P: 106.25, R1: 112.5, S1: 102.5 }],
    [
      'Camarilla',
      { P: 105, R1: 105.9166666667, S1: 104.0833333333, R2: 106.8333333333, S2: 103.1666666667, R3: 107.75, S3: 102.25, R4: 110.5, S4: 99.5, R5: 115.5, S5: 94.5 },
    ],
  ])('%s pivots from H 110, L 100, C 105, O 102 and a current open of 106', (type, expected) => {
    const got = Object.fromEntries(QZ.pivotLevels!(type, 110, 100, 105, 102, 106))
    expect(Object.keys(got)).toEqual(Object.keys(expected))
    for (const [k, v] of Object.entries(expected)) expect(got[k], k).toBeCloseTo(v, 9)
  })

  it('VWAP and its bands restart at UTC midnight; a day without volume waits for it', () => {
    const midnight = T0 + D
    const bars = [flat(midnight - 2 * H, 10, 1), flat(midnight - H, 12, 3), flat(midnight, 30, 0), flat(midnight + H, 20, 2), flat(midnight + 2 * H, 14, 2)]
    const sd = run('vwap', {}, bars)
    expectSeries(series(sd, 'vwap'), [10, 11.5, N, 20, 17])
    expectSeries(series(sd, 'upper'), [10, 11.5 + Math.sqrt(0.75), N, 20, 20])
    expectSeries(series(sd, 'lower'), [10, 11.5 - Math.sqrt(0.75), N, 20, 14])
    expect(Array.from(sd.breaks as ArrayLike<number>)).toEqual([1, 0, 1, 0, 0])
    const pct = run('vwap', { mode: 'Percentage', mult: 2 }, bars)
    expectSeries(series(pct, 'upper'), [10.2, 11.73, N, 20.4, 17.34])
    // A week anchor keeps one run across the midnight (2024-01-01 is a Monday).
    expect(Array.from(run('vwap', { anchor: 'Week' }, bars).breaks as ArrayLike<number>)).toEqual([1, 0, 0, 0, 0])
  })

  it.each([
    // Rows of 2 over 0..10: 20 a row from the wide bar, 50 at 4..6, 30 down at 8..10, and 10 at
    // the price 2, the edge of two rows, split between them.
    [
      [bar(T0, 0, 10, 0, 10, 100), bar(T0 + H, 5, 6, 4, 6, 50), bar(T0 + 2 * H, 10, 10, 8, 8, 30), flat(T0 + 3 * H, 2, 10)],
      5,
      { up: [25, 25, 70, 20, 20], dn: [0, 0, 0, 0, 30], va: [true, true, true, true, false], poc: 5, vah: 8, val: 0, total: 190 },
    ],
    // Equal neighbours: the value area grows upwards.
    [
      [bar(T0, 0, 3, 0, 3, 30), bar(T0 + H, 1, 2, 1, 2, 10)],
      3,
      { up: [10, 20, 10], dn: [0, 0, 0], va: [false, true, true], poc: 1.5, vah: 3, val: 1, total: 40 },
    ],
  ])('volume profile %#: overlap split, first largest row, value area toward the larger neighbour', (bars, rows, expected) => {
    const vp = QZ.volumeProfile!(barData(bars), 0, bars.length - 1, rows, 70)!
    expect({
      up: vp.rows.map((r) => r.up),
      dn: vp.rows.map((r) => r.dn),
      va: vp.rows.map((r) => r.va),
      poc: vp.poc,
      vah: vp.vah,
      val: vp.val,
      total: vp.total,
    }).toEqual(expected)
  })

  it('no profile without a price range', () => {
    expect(QZ.volumeProfile!(barData([flat(T0, 5, 10), flat(T0 + H, 5, 10)]), 0, 1, 24, 70)).toBeNull()
  })
})

/** Bar data as the calculations read it. */
function barData(bars: readonly IndicatorBar[]): BarData {
  const f = (k: 'o' | 'h' | 'l' | 'c' | 'v' | 't') => Float64Array.from(bars, (b) => b[k])
  return { n: bars.length, o: f('o'), h: f('h'), l: f('l'), c: f('c'), v: f('v'), t: f('t') } as unknown as BarData
}

describe('edge cases', () => {
  it.each([
    ['5m', 5 * 60_000, 'D'],
    ['15m', 15 * 60_000, 'D'],
    ['1h', H, 'W'],
    ['1D', D, 'M'],
  ])('pivots on %s charts with Auto are %s', (_tf, ms, code) => {
    expect(QZ.pivotTimeframe!('Auto', ms)).toBe(code)
    expect(QZ.pivotTimeframe!('Weekly', ms)).toBe('W')
  })

  it('standard pivots of hourly bars span a week, skip the first week and label at the left', () => {
    const bars = randomBars(24 * 21).map((b, i) => ({ ...b, t: T0 + i * H }))
    const r = run('pivots-standard', {}, bars)
    const p = lines(r).filter((l) => l.obj === 'p')
    expect(p.map((l) => [l.x1, l.x2])).toEqual([
      [167.5, 335.5],
      [335.5, 503.5],
    ])
    const first = labels(r)[0]!
    expect(first).toMatchObject({ x: 167.5, pos: 'right', lift: true, span: [167.5, 335.5] })
    expect(first.text).toMatch(/^P \(\d+\.\d\d\)$/)
    const names = labels(run('pivots-standard', { prices: false, position: 'Right' }, bars)).map((l) => [l.text, l.pos])
    expect(names.slice(0, 3)).toEqual([
      ['P', 'left'],
      ['R1', 'left'],
      ['S1', 'left'],
    ])
  })

  it('Camarilla leaves out R5 and S5 after a low of 0', () => {
    const bars = [bar(T0, 5, 10, 0, 6), bar(T0 + D, 6, 8, 4, 7), bar(T0 + 2 * D, 7, 9, 5, 8)]
    const names = labels(run('pivots-standard', { type: 'Camarilla', tf: 'Daily', prices: false }, bars)).map((l) => l.text)
    expect(names.slice(0, 9)).toEqual(['P', 'R1', 'S1', 'R2', 'S2', 'R3', 'S3', 'R4', 'S4'])
    expect(names.slice(9, 11)).toEqual(['P', 'R1'])
  })

  it.each([
    ['1 hour', H, 'Intraday pivots need a chart timeframe below 1 hour'],
    ['4 hours', 4 * H, 'Intraday pivots need a chart timeframe below 4 hours'],
    ['4 hours', H, undefined],
  ])('intraday pivots of %s on bars of %d ms', (period, step, error) => {
    const bars = randomBars(40).map((b, i) => ({ ...b, t: T0 + i * step }))
    expect(run('quorrel-intraday-pivots', { period }, bars).error).toBe(error)
  })

  it('a missed pivot runs to the bar that touches it three periods later', () => {
    // One bar a day. Day 0 gives P 105; days 1-3 trade above it, day 4 comes down through it.
    const days: [number, number, number][] = [
      [110, 100, 105],
      [112, 106, 108],
      [111, 107, 110],
      [109, 106, 107],
      [108, 104, 105],
      [106, 104, 105],
    ]
    const bars = days.map(([h, l, c], i) => bar(T0 + i * D, c, h, l, c))
    const r = run('quorrel-missed-pivots', { weekly: false, monthly: false }, bars)
    const first = lines(r)[0]!
    expect(first).toMatchObject({ obj: 'daily', x1: 1, y1: 105, x2: 4 })
    expect(labels(r)[0]).toMatchObject({ x: 1, text: 'dP 105.00' })
    // No line for a period still in progress: day 5 is the last.
    expect(lines(r).every((l) => l.x1 < 5)).toBe(true)
  })

  it('the 24-hour volume waits until the chart covers a day', () => {
    const bars = randomBars(30).map((b, i) => ({ ...b, t: T0 + i * H, v: i + 1 }))
    const v = series(run('vol-24h', {}, bars), 'vol')
    expect(v.slice(0, 23).every(Number.isNaN)).toBe(true)
    // Bar 23 reaches back 23 hours: its day holds bars 0..23; bar 29 holds bars 6..29.
    expect(v[23]).toBe(((1 + 24) * 24) / 2)
    expect(v[29]).toBe(((7 + 30) * 24) / 2)
  })

  it('relative volume at time is empty for the first ten days and 1 on a steady volume', () => {
    const bars = Array.from({ length: 24 * 12 }, (_, i) => ({ ...flat(T0 + i * H, 10, 50) }))
    const r = series(run('rvat', {}, bars), 'rvat')
    expect(r.slice(0, 240).every(Number.isNaN)).toBe(true)
    expect(r.slice(240).every((v) => v === 1)).toBe(true)
    const regular = series(run('rvat', { mode: 'Regular', len: 2 }, bars.map((b, i) => (i === 24 * 2 + 5 ? { ...b, v: 25 } : b))), 'rvat')
    expect([regular[24 * 2 + 4], regular[24 * 2 + 5]]).toEqual([1, 0.5])
  })

  it('auto trendlines never draw a line that a close between its pivots crosses', () => {
    const bars = randomBars(3000, 5)
    const r = run('auto-trendlines', { pivots: true }, bars)
    const drawn = lines(r)
    expect(drawn.length).toBeGreaterThan(5)
    const highs = series(r, 'pivotHighs')
    const lows = series(r, 'pivotLows')
    for (const l of drawn) {
      const slope = (l.y2 - l.y1) / (l.x2 - l.x1)
      const resistance = l.obj.startsWith('res')
      // Up to its second pivot, the first pivot of its kind marked after its first.
      for (let i = l.x1 + 1; i < l.x2 && i < bars.length; i++) {
        const at = l.y1 + slope * (i - l.x1)
        if (Number.isFinite((resistance ? highs : lows)[i]!)) break
        expect(resistance ? bars[i]!.c <= at : bars[i]!.c >= at, `${l.obj} from ${l.x1}, bar ${i}`).toBe(true)
      }
    }
  })
})

describe('volume', () => {
  const VOLUME_IDS = QZ.INDICATORS!.filter((d) => d.group === 'Volume').map((d) => d.id)

  it('every volume indicator shows "Tick volume unavailable" without volume and computes with tick volume', () => {
    expect(VOLUME_IDS).toHaveLength(21)
    const bars = randomBars(300)
    const without = bars.map((b) => ({ ...b, v: NaN }))
    for (const id of VOLUME_IDS) {
      expect(run(id, {}, without).error, id).toBe('Tick volume unavailable')
      expect(run(id, {}, bars, { a: 200, b: 299 }).error, id).toBeUndefined()
    }
  })

  it('colours volume columns by the bar or by the previous close', () => {
    const bars = [bar(T0, 10, 11, 9, 10.5), bar(T0 + H, 10.6, 11, 10, 10.4), bar(T0 + 2 * H, 10, 11, 9, 10.2)]
    expect(Array.from((run('volume', {}, bars).down as Record<string, ArrayLike<number>>).vol!)).toEqual([0, 1, 0])
    expect(Array.from((run('volume', { prevClose: true }, bars).down as Record<string, ArrayLike<number>>).vol!)).toEqual([0, 1, 1])
  })
})

describe('divisions by zero give no value', () => {
  const zeroClose = [flat(T0, 10, 100), flat(T0 + H, 0, 120), flat(T0 + 2 * H, 5, 150), flat(T0 + 3 * H, 6, 90)]
  it.each([
    // Flat bars have no true range over the window.
    ['vortex', { len: 2 }, 'plus', [flat(T0, 10, 1), flat(T0 + H, 10, 1), flat(T0 + 2 * H, 10, 1)], [N, N, N]],
    // After the close of 0 the change is skipped; the totals go on from there.
    ['pvt', {}, 'pvt', zeroClose, [0, -120, -120, -102]],
    ['pvi', {}, 'index', zeroClose, [1000, 0, 0, 0]],
    ['nvi', {}, 'index', [flat(T0, 10, 100), flat(T0 + H, 0, 90), flat(T0 + 2 * H, 5, 80), flat(T0 + 3 * H, 6, 70)], [1000, 0, 0, 0]],
    ['cmf', { len: 2 }, 'cmf', [bar(T0, 1, 2, 0, 2, 0), bar(T0 + H, 1, 2, 0, 2, 0), bar(T0 + 2 * H, 1, 2, 0, 2, 4)], [N, N, 1]],
    ['vol-osc', { short: 1, long: 2 }, 'osc', [flat(T0, 1, 0), flat(T0 + H, 1, 0), flat(T0 + 2 * H, 1, 3)], [N, N, 50]],
    ['pvo', { short: 1, long: 2, signal: 1 }, 'pvo', [flat(T0, 1, 0), flat(T0 + H, 1, 0), flat(T0 + 2 * H, 1, 3)], [N, N, 50]],
  ])('%s', (id, inputs, plot, bars, expected) => {
    const s = series(run(id, inputs, bars), plot)
    expectSeries(s, expected)
    expect(s.some((v) => v === Infinity || v === -Infinity)).toBe(false)
  })
})

import { describe, expect, it } from 'vitest'
import { alignmentOffset, indexOfTime, nearestBarIndex, normalizeBars, timeAtIndex } from './bars'
import { civilFromDays } from './calendar'
import { CoordinateTimeFormatter, formatBarTime } from './format'
import { chooseTimeCandidate, computeTimeTicks, priceTicks, priceTickStep } from './ticks'
import type { EngineBar } from './types'
import { autoRangeTarget, Viewport } from './viewport'

const H = 3_600_000
const T0 = Date.UTC(2026, 0, 5) // a Monday

function bar(t: number, c = 1): EngineBar {
  return { t, o: c, h: c + 1, l: c - 1, c, v: NaN }
}

describe('normalizeBars', () => {
  it('keeps rising, finite, consistent candles and never reorders', () => {
    const out = normalizeBars([
      { t: 1, o: 1, h: 2, l: 0, c: 1.5, tickVolume: 7 },
      { t: 3, o: 1, h: 2, l: 0, c: 1, v: 4, tickVolume: 9 },
      { t: 2, o: 1, h: 2, l: 0, c: 1 },
      { t: 3, o: 1, h: 2, l: 0, c: 1 },
      { t: 4, o: 1, h: 2, l: 0, c: 1 },
      { t: 5, o: 1, h: 0.5, l: 0, c: 1 },
      { t: 6, o: 1, h: 2, l: 1.5, c: 1 },
      { t: 7, o: NaN, h: 2, l: 0, c: 1 },
      { t: Infinity, o: 1, h: 2, l: 0, c: 1 },
    ])
    expect(out.map((b) => b.t)).toEqual([1, 3, 4])
    expect(out.map((b) => b.v)).toEqual([7, 4, NaN])
  })
})

describe('index and time mapping', () => {
  // Bars at 0h, 1h, 2h, then a gap to 5h.
  const bars = [bar(T0), bar(T0 + H), bar(T0 + 2 * H), bar(T0 + 5 * H)]

  it('interpolates inside and extrapolates by the step outside', () => {
    expect(timeAtIndex(bars, 1.5, H)).toBe(T0 + 1.5 * H)
    expect(timeAtIndex(bars, 2.5, H)).toBe(T0 + 3.5 * H)
    expect(timeAtIndex(bars, -2, H)).toBe(T0 - 2 * H)
    expect(timeAtIndex(bars, 5, H)).toBe(T0 + 7 * H)
    expect(timeAtIndex([], 1, H)).toBeNaN()
  })

  it.each([
    [T0 + 30 * 60_000, 0],
    [T0 + H, 1],
    [T0 + 3 * H, 2 + 1 / 3],
    [T0 + 2 * H + 59 * 60_000, 2],
    [T0 - 90 * 60_000, -2],
    [T0 + 7 * H + 30 * 60_000, 5],
    [T0 + H + 1234, 1 + 1234 / H],
    [T0 - 1234, -1234 / H],
  ])('indexOfTime(%i) is %d', (t, i) => {
    expect(indexOfTime(bars, t, H)).toBeCloseTo(i, 9)
  })

  it.each([
    [T0 - H - 1, -1],
    [T0 - 1, 0],
    [T0 + 20 * 60_000, 0],
    [T0 + 3 * H, 2],
    [T0 + 4 * H, 3],
    [T0 + 6 * H - 1, 3],
    [T0 + 6 * H, -1],
  ])('nearestBarIndex(%i) is %i', (t, i) => {
    expect(nearestBarIndex(bars, t, H)).toBe(i)
  })

  it('aligns lists by time and refuses lists that disagree', () => {
    const a = [bar(10), bar(20), bar(30)]
    expect(alignmentOffset(a, [bar(0), bar(10), bar(20), bar(30), bar(40)])).toBe(1)
    expect(alignmentOffset(a, [bar(20), bar(30), bar(40)])).toBe(-1)
    expect(alignmentOffset(a, [bar(10), bar(20), bar(31)])).toBeNull()
    expect(alignmentOffset(a, [bar(100)])).toBeNull()
    expect(alignmentOffset([], a)).toBeNull()
  })
})

describe('price ticks', () => {
  it.each([
    // span, height, digits, step
    [0.23 * 10, 360, 1, 0.5],
    [0.025 * 10, 360, 3, 0.025],
    [0.025 * 10, 360, 2, 0.05],
    [1, 360, 5, 0.1],
    [0.000001, 360, 5, 0.00001],
    [1200, 360, 2, 200],
    [0, 360, 2, 0.01],
    [6, 0, 2, 1],
  ])('span %d over %d px with %d digits steps by %d', (span, h, digits, step) => {
    expect(priceTickStep(span, h, digits)).toBeCloseTo(step, 12)
  })

  it('lists rounded multiples inside the range, at most 400', () => {
    expect(priceTicks(1.0999, 1.1031, 0.001)).toEqual([1.1, 1.101, 1.102, 1.103])
    expect(priceTicks(0, 1e6, 1)).toHaveLength(400)
    expect(priceTicks(0, 1, 0)).toEqual([])
  })
})

describe('time ticks', () => {
  it('chooses the first candidate that spans the label distance', () => {
    expect(chooseTimeCandidate(H, 22)).toMatchObject({ kind: 'hour', n: 3 })
    expect(chooseTimeCandidate(60_000, 22)).toMatchObject({ kind: 'minute', n: 5 })
    expect(chooseTimeCandidate(5 * 60_000, 6)).toMatchObject({ kind: 'hour', n: 1 })
    expect(chooseTimeCandidate(3 * 60_000, 30)).toMatchObject({ kind: 'minute', n: 15 })
    expect(chooseTimeCandidate(86_400_000, 0.25)).toMatchObject({ kind: 'year', n: 1 })
    expect(chooseTimeCandidate(86_400_000 * 30, 0.25)).toMatchObject({ kind: 'year', n: 20 })
    expect(chooseTimeCandidate(86_400_000 * 30, 0.05)).toMatchObject({ kind: 'year', n: 50 })
  })

  it('labels day and month boundaries above hour ticks and thins them', () => {
    // 72 hourly bars from 2026-01-30 00:00 across the month boundary.
    const start = Date.UTC(2026, 0, 30)
    const bars = Array.from({ length: 72 }, (_, k) => bar(start + k * H))
    const ticks = computeTimeTicks({ bars, step: H, spacing: 22, left: -0.5, right: 71.5, toDisplay: (t) => t })
    const byLabel = new Map<string, (typeof ticks)[number]>()
    for (const t of ticks) if (!byLabel.has(t.label)) byLabel.set(t.label, t)
    expect(byLabel.get('31')).toMatchObject({ i: 24, rank: 2, bold: true })
    expect(byLabel.get('Feb')).toMatchObject({ i: 48, rank: 3, bold: true })
    expect(byLabel.get('03:00')).toMatchObject({ i: 3, rank: 1, bold: false })
    for (let k = 1; k < ticks.length; k++) {
      expect((ticks[k]!.i - ticks[k - 1]!.i) * 22).toBeGreaterThanOrEqual(0.7 * 56)
    }
  })

  it('scans in display time', () => {
    const bars = Array.from({ length: 24 }, (_, k) => bar(T0 + k * H))
    const plain = computeTimeTicks({ bars, step: H, spacing: 22, left: 0, right: 23, toDisplay: (t) => t })
    const shifted = computeTimeTicks({ bars, step: H, spacing: 22, left: 0, right: 23, toDisplay: (t) => t + 2 * H })
    // Midnight of the first bar is a day tick; the shift moves every tick two bars earlier.
    expect(plain.map((t) => t.label).slice(0, 3)).toEqual(['5', '03:00', '06:00'])
    expect(shifted.find((t) => t.label === '06:00')!.i).toBe(plain.find((t) => t.label === '06:00')!.i - 2)
    expect(shifted.find((t) => t.label === '6')!.i).toBe(22)
  })

  it('puts weeks on Mondays and never scans past 32 bars beyond the last', () => {
    const D = 86_400_000
    const first = Date.UTC(2026, 2, 4) // a Wednesday
    const bars = Array.from({ length: 40 }, (_, k) => bar(first + k * D))
    const ticks = computeTimeTicks({ bars, step: D, spacing: 10, left: 0, right: 200, toDisplay: (t) => t })
    const weekly = ticks.filter((t) => t.rank === 2)
    for (const t of weekly) expect(new Date(first + t.i * D).getUTCDay()).toBe(1)
    expect(Math.max(...ticks.map((t) => t.i))).toBeLessThanOrEqual(39 + 32)
  })
})

describe('calendar and formats', () => {
  it.each([
    [0, [1970, 0, 1]],
    [-1, [1969, 11, 31]],
    [11016, [2000, 1, 29]],
    [20746, [2026, 9, 20]],
  ])('day %i is %j', (days, [y, m, d]) => {
    expect(civilFromDays(days, { year: 0, month: 0, day: 0 })).toEqual({ year: y, month: m, day: d })
  })

  it('writes bar and coordinate times in each date format', () => {
    const t = Date.UTC(2026, 9, 20, 16, 5)
    expect(formatBarTime(t, H)).toBe('10-20 16:05')
    expect(formatBarTime(t, 86_400_000)).toBe('2026-10-20')
    const f = new CoordinateTimeFormatter()
    expect(f.format(t, H, 'iso')).toBe('2026-10-20 16:05')
    expect(f.format(t, H, 'us')).toBe('10/20/2026 16:05')
    expect(f.format(t, 86_400_000, 'eu')).toBe('20.10.2026')
    expect(f.format(t, H, 'fa')).toBe('۱۴۰۵/۰۷/۲۸ ۱۶:۰۵')
  })
})

describe('viewport', () => {
  it('maps indexes to x and back', () => {
    const v = new Viewport()
    v.w = 840
    v.h = 400
    v.right = 100
    v.spacing = 10
    expect(v.plotW()).toBe(800)
    expect(v.x(100)).toBe(800)
    expect(v.x(90)).toBe(700)
    expect(v.i(700)).toBe(90)
    expect([v.visibleFirst(), v.visibleLast(95)]).toEqual([20, 94])
  })

  it('clamps the right edge between the first bars and a margin past the last', () => {
    const v = new Viewport()
    v.w = 640
    v.spacing = 22
    const fit = v.plotW() / 22
    expect(v.rightLimits(5)).toEqual([3, 4 + Math.max(8, fit - 3)])
    v.right = -50
    v.clampRight(5)
    expect(v.right).toBe(3)
    v.right = 1e9
    v.clampRight(5)
    expect(v.right).toBeCloseTo(4 + fit - 3)
  })

  it('pads the automatic range and handles flat and empty data', () => {
    const bars = [bar(0, 10), bar(1, 12)]
    const [lo, hi] = autoRangeTarget(bars, 0, 1)
    const span = (13 - 9) / 0.82
    expect(lo).toBeCloseTo(9 - span * 0.08)
    expect(hi).toBeCloseTo(13 + span * 0.1)
    const flat = autoRangeTarget([{ t: 0, o: 5, h: 5, l: 5, c: 5, v: NaN }], 0, 0)
    expect(flat[1] - flat[0]).toBeCloseTo((0.005 / 0.82) * 0.18)
    expect(autoRangeTarget([], 0, 0)).toEqual([0, 1])
    expect(autoRangeTarget(bars, 5, 9)).toEqual(autoRangeTarget(bars, 1, 1))
  })
})

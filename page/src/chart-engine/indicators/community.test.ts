import { describe, expect, it } from 'vitest'
import { barsFromCloses, calcWith, randomBars, testNamespace } from './testNamespace'
import type { IndicatorBar, IndicatorResult } from './types'

const QZ = testNamespace()

const run = (id: string, inputs: Record<string, unknown>, bars: readonly IndicatorBar[]): IndicatorResult =>
  calcWith(QZ, id, inputs, bars)

const arr = (s: unknown): number[] => Array.from(s as ArrayLike<number>)
const marked = (s: unknown) => arr(s).flatMap((v, i) => (Number.isNaN(v) ? [] : [i]))

describe('community indicators', () => {
  it.each([
    ['zyl-squeeze-momentum', 'Squeeze Momentum Indicator [Zylwen]', 'SQZMOM_ZYL', 'Zylwen', true],
    ['zyl-wavetrend', 'WaveTrend Oscillator [Zylwen]', 'WT_ZYL', 'Zylwen', true],
    ['morrith-chandelier-exit', 'Chandelier Exit', 'CE', 'morrith', false],
    ['dellquist-ut-bot', 'UT Bot Alerts', 'UT Bot', 'Dellquist', false],
  ])('%s is "%s" (%s) by %s, own pane %s', (id, name, short, author, pane) => {
    expect(QZ.indicatorById!(id)).toMatchObject({ name, short, author, pane, group: 'Community', source: 'community' })
  })

  it('Squeeze Momentum: the BB factor has no effect; squeeze on inside the channel and off outside it', () => {
    const bars = randomBars(300, 31)
    expect(run('zyl-squeeze-momentum', { bbMult: 7 }, bars)).toEqual(run('zyl-squeeze-momentum', {}, bars))
    // Flat closes with a range: the Bollinger bands collapse inside the channel.
    const flat = Array.from({ length: 40 }, (_, i) => ({ t: i * 3_600_000, o: 100, h: 101, l: 99, c: 100, v: 1 }))
    const on = arr(run('zyl-squeeze-momentum', {}, flat).ci!.sqz)
    // The true range has no first value, so the channel starts a bar after the bands.
    expect([on[19], on[20], on[39]]).toEqual([0, 1, 1])
    // Closes swinging far with tiny bar ranges (without the true range): the bands lie outside.
    const swing = flat.map((b, i) => {
      const c = i % 2 ? 110 : 90
      return { ...b, o: c, h: c + 0.1, l: c - 0.1, c }
    })
    expect(arr(run('zyl-squeeze-momentum', { useTr: false }, swing).ci!.sqz)[39]).toBe(2)
    const sqz = QZ.indicatorById!('zyl-squeeze-momentum')!.plots
    expect(sqz.map((p) => [p.style, p.width, p.palette])).toEqual([
      ['histogram', 4, ['#00FF00', '#008000', '#FF0000', '#800000']],
      ['cross', 2, ['#0000FF', '#D1D4DC', '#808080']],
    ])
  })

  it('Squeeze Momentum colours the momentum by its sign and its move against the previous bar', () => {
    const up = barsFromCloses(Array.from({ length: 60 }, (_, i) => 100 + (i * i) / 20))
    const r = run('zyl-squeeze-momentum', {}, up)
    const val = arr(r.val)
    const ci = arr(r.ci!.val)
    expect(Number.isNaN(val[37]!)).toBe(true)
    for (let i = 38; i < 60; i++) {
      const prev = Number.isNaN(val[i - 1]!) ? 0 : val[i - 1]!
      const expected = val[i]! > 0 ? (val[i]! > prev ? 0 : 1) : val[i]! < prev ? 2 : 3
      expect(ci[i], `bar ${i}`).toBe(expected)
    }
    // Accelerating closes keep the momentum above zero and rising.
    expect(ci.slice(45)).toEqual(Array(15).fill(0))
  })

  it('WaveTrend marks a cross at WT 2 wherever WT 1 - WT 2 changes sign', () => {
    const r = run('zyl-wavetrend', {}, randomBars(400, 8))
    const diff = arr(r.diff)
    const expected = diff.flatMap((d, i) =>
      i > 0 && Number.isFinite(d) && Number.isFinite(diff[i - 1]!) && Math.sign(d) !== Math.sign(diff[i - 1]!) ? [i] : [],
    )
    expect(expected.length).toBeGreaterThan(5)
    expect(marked(r.cross)).toEqual(expected)
    for (const i of expected) expect(arr(r.cross)[i]).toBe(arr(r.wt2)[i])
    expect(QZ.indicatorById!('zyl-wavetrend')!.hlines.map((h) => [h.value, h.color, h.style])).toEqual([
      [60, '#FF0000', 0],
      [53, '#FF0000', 1],
      [0, '#808080', 0],
      [-60, '#008000', 0],
      [-53, '#008000', 1],
    ])
  })

  it('Chandelier Exit turns short when the close falls below the previous long stop, with a Sell label', () => {
    const closes = [...Array.from({ length: 40 }, (_, i) => 100 + i), ...Array.from({ length: 20 }, (_, i) => 138 - 3 * i)]
    const r = run('morrith-chandelier-exit', {}, barsFromCloses(closes))
    const long = arr(r.long)
    const short = arr(r.short)
    const sells = marked(r.sell)
    expect(sells).toHaveLength(1)
    const k = sells[0]!
    expect(closes[k]!).toBeLessThan(long[k - 1]!)
    for (let j = 22; j < k; j++) expect(closes[j]!).toBeGreaterThanOrEqual(long[j - 1]!)
    expect(arr(r.sell)[k]).toBe(short[k])
    // Only the stop of the current direction is drawn.
    expect(Number.isNaN(long[k]!)).toBe(true)
    expect(long.slice(21, k).every(Number.isFinite)).toBe(true)
    expect(marked(r.buy)).toEqual([])
    expect(marked(run('morrith-chandelier-exit', { labels: false }, barsFromCloses(closes)).sell)).toEqual([])
  })

  it("UT Bot's stop starts from 0 and trails the source; labels where the source crosses it", () => {
    const bars = barsFromCloses([10, 11, 9, 12, 5, 20])
    const r = run('dellquist-ut-bot', { atrLen: 1 }, bars)
    // Bar 0: no earlier stop, so 0 counts: 10 - 1·2. Bar 4 falls through it: 5 + 9.
    expect(arr(r.stop)).toEqual([8, 8, 8, 8, 14, 3])
    expect(marked(r.sell)).toEqual([4])
    expect(arr(r.sell)[4]).toBe(bars[4]!.h)
    expect(marked(r.buy)).toEqual([5])
    expect(arr(r.buy)[5]).toBe(bars[5]!.l)
    expect(arr(r.ci!.bar)).toEqual([0, 0, 0, 0, 1, 0])
    const def = QZ.indicatorById!('dellquist-ut-bot')!
    expect(def.plots.find((p) => p.id === 'stop')).toMatchObject({ color: '#787B86', visible: false })
    expect(def.plots.find((p) => p.id === 'bar')!.paletteTitles).toEqual(['Above trailing stop', 'Below trailing stop'])
    // Heikin Ashi signals read ohlc4.
    const ha = run('dellquist-ut-bot', { atrLen: 1, ha: true }, bars)
    const src = bars.map((b) => (b.o + b.h + b.l + b.c) / 4)
    expect(arr(ha.stop)[0]).toBe(src[0]! - (bars[0]!.h - bars[0]!.l))
  })
})

import { describe, expect, it } from 'vitest'
import { INDICATOR_DEFAULTS_KEY } from './registry'
import { ratingColor } from './builtins-ratings'
import { barsFromCloses, memoryStorage, randomBars, testNamespace } from './testNamespace'
import type { IndicatorBar } from './types'

const QZ = testNamespace()

function rate(bars: readonly IndicatorBar[], basis?: string, ns = QZ) {
  const inst = ns.indicatorDefault!(ns.indicatorById!('tech-ratings')!)
  if (basis) inst.inputs.basis = basis
  const r = ns.calcIndicator!(inst, bars)!
  return { rating: Array.from((r.rating as Float64Array | undefined) ?? []), ci: Array.from(r.ci?.rating ?? []), r }
}

describe('Technical Ratings', () => {
  it('is a pane of columns with its five-colour palette, three levels and a range of -1 to 1', () => {
    const def = QZ.indicatorById!('tech-ratings')!
    expect(def).toMatchObject({ name: 'Technical Ratings', short: 'Tech Ratings', group: 'Trend', pane: true, range: [-1, 1] })
    expect(def.plots[0]).toMatchObject({
      style: 'columns',
      palette: ['#089981', '#5FC9B6', '#787B86', '#F7525F', '#F23645'],
      paletteTitles: ['Strong buy', 'Buy', 'Neutral', 'Sell', 'Strong sell'],
    })
    expect(def.hlines.map((h) => [h.title, h.value, h.style])).toEqual([
      ['Strong buy', 0.5, 2],
      ['Neutral', 0, 0],
      ['Strong sell', -0.5, 2],
    ])
    expect(def.inputs[0]).toMatchObject({ title: 'Rating is based on', def: 'MAs and oscillators', options: ['MAs and oscillators', 'MAs', 'Oscillators'] })
  })

  it.each([
    [1, 0],
    [0.51, 0],
    [0.5, 1],
    [0.11, 1],
    [0.1, 2],
    [0, 2],
    [-0.1, 2],
    [-0.11, 3],
    [-0.5, 3],
    [-0.51, 4],
    [-1, 4],
  ])('a rating of %d takes palette entry %d', (v, entry) => {
    expect(ratingColor(v)).toBe(entry)
  })

  it('shows nothing with "MAs" on fewer than 10 bars; the first averages vote from bar 9', () => {
    // Accelerating, so that even the Hull average (exact on a straight line) stays behind.
    const rising = barsFromCloses(Array.from({ length: 40 }, (_, i) => 100 + (i * i) / 10))
    expect(rate(rising.slice(0, 9), 'MAs').rating.every(Number.isNaN)).toBe(true)
    const { rating, ci } = rate(rising, 'MAs')
    expect(rating.slice(0, 9).every(Number.isNaN)).toBe(true)
    // Every average lies below a rising close: all votes buy.
    expect(rating.slice(9)).toEqual(Array(31).fill(1))
    expect(ci[9]).toBe(0)
    const falling = barsFromCloses(Array.from({ length: 40 }, (_, i) => 300 - (i * i) / 10))
    expect(rate(falling, 'MAs').rating.slice(9)).toEqual(Array(31).fill(-1))
  })

  it('averages 14 MA votes and 11 oscillator votes once all of them are available', () => {
    const bars = randomBars(900, 13)
    const whole = (v: number, k: number) => Math.abs(v * k - Math.round(v * k)) < 1e-9
    const mas = rate(bars, 'MAs').rating.slice(300)
    const osc = rate(bars, 'Oscillators').rating.slice(300)
    const both = rate(bars).rating.slice(300)
    expect(mas.every((v) => whole(v, 14))).toBe(true)
    expect(osc.every((v) => whole(v, 11))).toBe(true)
    // A missing vote would leave means of ten; some values here are not.
    expect(osc.some((v) => !whole(v, 10))).toBe(true)
    expect(mas.some((v) => !whole(v, 13))).toBe(true)
    both.forEach((v, i) => expect(v).toBeCloseTo((mas[i]! + osc[i]!) / 2, 12))
  })

  it('reads the oscillators with their default inputs, whatever the user keeps as defaults', () => {
    const bars = randomBars(700, 5)
    const storage = memoryStorage()
    storage.setItem(INDICATOR_DEFAULTS_KEY, JSON.stringify({ macd: { inputs: { fast: 3 } }, dmi: { inputs: { diLen: 5 } } }))
    const own = testNamespace(storage)
    const mine = own.indicatorDefault!(own.indicatorById!('macd')!)
    expect(mine.inputs.fast).toBe(3)
    own.calcIndicator!(mine, bars)
    expect(rate(bars, 'Oscillators', own).rating).toEqual(rate(bars, 'Oscillators').rating)
  })

  it('needs volume: without it the result is the volume error', () => {
    expect(rate(randomBars(100, 3, false)).r).toEqual({ error: 'Tick volume unavailable' })
  })
})

import { describe, expect, it } from 'vitest'
import { performanceAnchor, performanceText } from './builtins-performance'
import { calcWith, randomBars, testNamespace } from './testNamespace'
import type { IndicatorBar, TableObject } from './types'

const QZ = testNamespace()
const HOUR = 3_600_000
const DAY = 24 * HOUR

function hourly(from: number, days: number): IndicatorBar[] {
  return randomBars(days * 24, 19).map((b, i) => ({ ...b, t: from + i * HOUR }))
}

function table(bars: readonly IndicatorBar[], inputs: Record<string, unknown> = {}): TableObject {
  const r = calcWith(QZ, 'performance', inputs, bars)
  expect(r.objects).toHaveLength(1)
  return r.objects![0] as TableObject
}

/** The close of the last bar of the UTC day starting at `day`. */
const closeOf = (bars: readonly IndicatorBar[], day: number) => bars.filter((b) => b.t >= day && b.t < day + DAY).at(-1)!.c

const texts = (t: TableObject) => t.rows.map((r) => r.map((c) => c.text))

describe('performance', () => {
  it.each([
    ['2024-03-31', '1M', '2024-02-29'],
    ['2023-03-31', '1M', '2023-02-28'],
    ['2024-05-31', '3M', '2024-02-29'],
    ['2024-08-31', '6M', '2024-02-29'],
    ['2024-01-15', '3M', '2023-10-15'],
    ['2024-02-29', '1Y', '2023-02-28'],
    ['2024-03-05', '1W', '2024-02-27'],
    ['2024-03-05', 'YTD', '2024-01-01'],
  ])('from %s, %s reaches back to %s', (ref, period, anchor) => {
    expect(new Date(performanceAnchor(Date.parse(ref), period)).toISOString().slice(0, 10)).toBe(anchor)
    expect(QZ.performanceAnchor).toBe(performanceAnchor)
  })

  it.each([
    [5, '+5.00%'],
    [12.3456, '+12.35%'],
    [-2.5, '-2.50%'],
    [0, '0.00%'],
    [-0.001, '0.00%'],
  ])('writes %d as %s', (v, text) => {
    expect(performanceText(v)).toBe(text)
  })

  it('on two weeks of bars shows 1W and YTD and "n/a" for the periods the chart does not reach', () => {
    const from = Date.UTC(2023, 11, 25)
    const bars = hourly(from, 14)
    const t = table(bars)
    expect(texts(t)[0]).toEqual(['Symbol', '1W', '1M', '3M', '6M', 'YTD', '1Y'])
    expect(texts(t)[1]![0]).toBe('Chart')
    const last = bars.at(-1)!.c
    const change = (day: number) => (100 * (last - closeOf(bars, day))) / closeOf(bars, day)
    // The last day is 7 January: a week back is 31 December, the year began on 1 January.
    const week = change(Date.UTC(2023, 11, 31))
    const ytd = change(Date.UTC(2024, 0, 1))
    expect(texts(t)[1]!.slice(1)).toEqual([performanceText(week), 'n/a', 'n/a', 'n/a', performanceText(ytd), 'n/a'])
    const cell = t.rows[1]![1]!
    expect(cell).toEqual({ text: performanceText(week), obj: week < 0 ? 'negative' : 'positive', alpha: 0.15 + 0.85 * Math.min(1, Math.abs(week) / 10) })
    expect(t.rows[1]![2]).toEqual({ text: 'n/a' })
    // The cutoff sets the opacity; switched-off periods leave the table.
    const narrow = table(bars, { cutoff: 0.5, tf1M: false, tf3M: false, tf6M: false, tf1Y: false })
    expect(texts(narrow)).toEqual([['Symbol', '1W', 'YTD'], ['Chart', performanceText(week), performanceText(ytd)]])
    expect(narrow.rows[1]![1]!.alpha).toBe(0.15 + 0.85 * Math.min(1, Math.abs(week) / 0.5))
  })

  it('on 31 March compares a month back with the close of 29 February', () => {
    const bars = hourly(Date.UTC(2024, 1, 1), 60)
    expect(new Date(bars.at(-1)!.t).toISOString().slice(0, 10)).toBe('2024-03-31')
    const base = closeOf(bars, Date.UTC(2024, 1, 29))
    expect(texts(table(bars))[1]![2]).toBe(performanceText((100 * (bars.at(-1)!.c - base)) / base))
  })

  it('takes the latest day before the anchor when the chart has no bars that day', () => {
    const bars = hourly(Date.UTC(2023, 11, 25), 14).filter((b) => b.t < Date.UTC(2023, 11, 30) || b.t >= Date.UTC(2024, 0, 1))
    const base = closeOf(bars, Date.UTC(2023, 11, 29))
    expect(texts(table(bars))[1]![1]).toBe(performanceText((100 * (bars.at(-1)!.c - base)) / base))
  })

  it('reads "n/a" for a day that closed at 0 rather than an infinite change', () => {
    const bars = hourly(Date.UTC(2023, 11, 25), 14)
    const k = bars.findIndex((b) => b.t === Date.UTC(2023, 11, 31, 23))
    bars[k] = { ...bars[k]!, c: 0 }
    expect(texts(table(bars))[1]![1]).toBe('n/a')
  })

  it('is a pane without a scale with its three styles', () => {
    const def = QZ.indicatorById!('performance')!
    expect(def).toMatchObject({ pane: true, noScale: true, group: 'Other' })
    expect(def.inputs.map((i) => i.id)).toEqual(['tf1W', 'tf1M', 'tf3M', 'tf6M', 'tfYTD', 'tf1Y', 'cutoff'])
    expect(def.inputs.at(-1)).toMatchObject({ type: 'float', def: 10, min: 0.1, step: 0.5 })
    expect(def.objects.map((o) => [o.title, o.color, o.lineWidth])).toEqual([
      ['Text', '#FFFFFF', false],
      ['Positive color', '#089981', false],
      ['Negative color', '#F23645', false],
    ])
  })
})

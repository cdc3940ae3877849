import { describe, expect, it } from 'vitest'
import type { QZNamespace } from '../scripts/types'
import { createZoneOffsets } from './zoneOffsets'
import { calcWith, randomBars, testNamespace } from './testNamespace'
import type { BoxObject, IndicatorBar, IndicatorObject, IndicatorResult, LabelObject, LineObject } from './types'

const HOUR = 3_600_000

function hourly(from: number, count: number, step = HOUR): IndicatorBar[] {
  return randomBars(count, 9).map((b, i) => ({ ...b, t: from + i * step }))
}

const run = calcWith

const QZ = testNamespace()
const only = { show2: false, show3: false }
const boxes = (r: IndicatorResult) => (r.objects ?? []).filter((o): o is BoxObject => o.type === 'box' && o.obj === 'boxes')

/** The bars of each box, as [first, last] bar indexes. */
const spans = (r: IndicatorResult) => boxes(r).map((b) => [b.x1 + 0.5, b.x2 - 0.5])

describe('trading sessions', () => {
  it('offers three grouped sessions whose names alone reach the legend', () => {
    const def = QZ.indicatorById!('trading-sessions')!
    expect(def).toMatchObject({ short: 'Sessions', group: 'Other', statusToggle: true })
    expect(def.inputs.filter((i) => i.group).map((i) => i.group)).toEqual(['First session', 'Second session', 'Third session'])
    expect(def.inputs.find((i) => i.id === 'name1')).toMatchObject({ type: 'text', maxLength: 32, def: 'Tokyo' })
    expect(def.inputs.find((i) => i.id === 'zone3')).toMatchObject({ format: 'timezone', def: 'America/New_York' })
    expect(QZ.indicatorTitle!(QZ.indicatorDefault!(def))).toBe('Sessions Tokyo London New York')
    expect(def.objects.map((o) => [o.id, o.title, o.color, o.fixedColor])).toEqual([
      ['boxes', 'Boxes', '#2962FF', true],
      ['labels', 'Pane labels', '#2962FF', true],
      ['fills', 'Line fills', 'rgba(41,98,255,0.15)', true],
      ['lines', 'Lines', '#2962FF', true],
    ])
  })

  it('draws the sessions of each day in their own time zones', () => {
    const day = Date.UTC(2024, 0, 15)
    const r = run(QZ, 'trading-sessions', {}, hourly(day, 24))
    // Tokyo 0900-1500 (UTC+9) is 00-05 UTC; London 0830-1630 in winter holds 09-16 UTC; New York
    // 0930-1600 (UTC-5) holds 15-20 UTC.
    expect(spans(r)).toEqual([
      [0, 5],
      [9, 16],
      [15, 20],
    ])
  })

  it('draws nothing on a daily chart or with fewer than two bars', () => {
    const days = hourly(Date.UTC(2024, 0, 1), 40, 24 * HOUR)
    expect(run(QZ, 'trading-sessions', {}, days).objects).toEqual([])
    expect(run(QZ, 'trading-sessions', {}, days.slice(0, 1).map((b) => ({ ...b, t: Date.UTC(2024, 0, 2, 10) }))).objects).toEqual([])
  })

  it('keeps a session across midnight on the night it opened, one box per night across DST changes', () => {
    const spring = run(QZ, 'trading-sessions', { ...only, time1: '2200-0600', zone1: 'America/New_York' }, hourly(Date.UTC(2024, 2, 5), 240))
    const lengths = spans(spring).map(([a, b]) => b! - a! + 1)
    // Nights of 4 to 13 March; the clocks go forward in the night of the 9th, which has 7 hours.
    expect(lengths).toEqual([8, 8, 8, 8, 8, 7, 8, 8, 8, 8])
    const autumn = run(QZ, 'trading-sessions', { ...only, time1: '2200-0600', zone1: 'America/New_York' }, hourly(Date.UTC(2024, 9, 31), 120))
    // The clocks go back in the night of 2 November, which has 9 hours.
    expect(spans(autumn).map(([a, b]) => b! - a! + 1)).toEqual([8, 8, 8, 9, 8])
  })

  it('returns fills, boxes, lines and labels in that order, shaped from each run', () => {
    const bars = hourly(Date.UTC(2024, 0, 15), 24)
    const r = run(QZ, 'trading-sessions', { ...only }, bars)
    const objects = r.objects as IndicatorObject[]
    expect(objects.map((o) => o.obj)).toEqual(['fills', 'boxes', 'lines', 'lines', 'lines', 'labels'])
    const run0 = bars.slice(0, 6)
    const hi = Math.max(...run0.map((b) => b.h))
    const lo = Math.min(...run0.map((b) => b.l))
    const mean = run0.reduce((s, b) => s + b.c, 0) / 6
    expect(objects[0]).toEqual({ type: 'box', obj: 'fills', color: 'rgba(41,98,255,0.15)', bg: 'rgba(41,98,255,0.15)', border: false, x1: -0.5, y1: hi, x2: 5.5, y2: lo })
    expect(objects[1]).toEqual({ type: 'box', obj: 'boxes', color: 'rgb(41,98,255)', x1: -0.5, y1: hi, x2: 5.5, y2: lo })
    const lines = objects.slice(2, 5) as LineObject[]
    expect(lines.map((l) => [l.y1, l.y2, l.style])).toEqual([
      [bars[0]!.o, bars[0]!.o, 2],
      [bars[5]!.c, bars[5]!.c, 2],
      [mean, mean, 1],
    ])
    const label = objects[5] as LabelObject
    expect(label).toMatchObject({ x: -0.5, y: hi, pos: 'right', lift: true, color: 'rgb(41,98,255)' })
    // Without the symbol's digits the range has six significant digits.
    expect(label.text).toBe('Tokyo  ·  ' + (hi - lo).toPrecision(6))
    const off = run(QZ, 'trading-sessions', { ...only, lines: false, average: false, names: false, ticks: false }, bars)
    expect(off.objects!.map((o) => o.obj)).toEqual(['fills', 'boxes'])
    // An opaque session colour fills at 0.15.
    const opaque = run(QZ, 'trading-sessions', { ...only, color1: '#FF9800' }, bars)
    expect((opaque.objects![0] as BoxObject).bg).toBe('rgba(255,152,0,0.15)')
  })

  it('counts the range in ticks from the symbol digits and keeps names as plain text', () => {
    const ns = testNamespace()
    ns.X = { digits: 2 } as QZNamespace['X']
    const bars = hourly(Date.UTC(2024, 0, 15), 24)
    const run0 = bars.slice(0, 6)
    const ticks = Math.round((Math.max(...run0.map((b) => b.h)) - Math.min(...run0.map((b) => b.l))) * 100)
    const name = '<img src=x onerror=alert(1)> Tokyo & Co. with a long name'
    const r = run(ns, 'trading-sessions', { ...only, name1: name }, bars)
    const label = r.objects!.find((o) => o.type === 'label') as LabelObject
    expect(label.text).toBe(name.slice(0, 32) + '  ·  ' + ticks + ' ticks')
    const nameless = run(ns, 'trading-sessions', { ...only, name1: '' }, bars)
    expect((nameless.objects!.find((o) => o.type === 'label') as LabelObject).text).toBe(ticks + ' ticks')
  })

  it.each([
    ['UTC', '0900-1500', [[9, 14]]],
    ['etc/utc', '0900-1500', [[9, 14]]],
    ['Mars/Olympus_Mons', '0900-1500', [[9, 14]]],
    ['UTC', '0900-0900', []],
    ['UTC', '2500-0100', []],
    ['UTC', '9-15', []],
  ])('zone %s with %s draws %j', (zone, time, expected) => {
    const r = run(QZ, 'trading-sessions', { ...only, zone1: zone, time1: time }, hourly(Date.UTC(2024, 5, 3), 24))
    expect(spans(r)).toEqual(expected)
  })
})

describe('time zone offsets', () => {
  it('follows the zone through its changes, hour by hour on the day of a change', () => {
    const z = createZoneOffsets()
    const ny = (t: number) => z.offset('America/New_York', t) / HOUR
    expect([ny(Date.UTC(2024, 0, 10)), ny(Date.UTC(2024, 6, 10))]).toEqual([-5, -4])
    // 2:00 local on 10 March 2024 (07:00 UTC) is the change.
    expect([ny(Date.UTC(2024, 2, 10, 6)), ny(Date.UTC(2024, 2, 10, 7))]).toEqual([-5, -4])
    expect(z.offset('Asia/Kolkata', Date.UTC(2024, 0, 1))).toBe(5.5 * HOUR)
    expect(z.offset('UTC', Date.UTC(2024, 0, 1))).toBe(0)
    expect(z.offset('No/Such_Zone', Date.UTC(2024, 0, 1))).toBe(0)
  })

  it('empties a zone beyond 50,000 hours and all zones beyond 32', () => {
    const z = createZoneOffsets()
    const day = 86_400_000
    for (let d = 0; d < 2083; d++) z.offset('Europe/Paris', d * day)
    expect(z.hourCount('Europe/Paris')).toBe(2083 * 24)
    z.offset('Europe/Paris', 2083 * day)
    expect(z.hourCount('Europe/Paris')).toBe(24)
    // Known hours are read from the cache, not filled again.
    z.offset('Europe/Paris', 2083 * day + 5 * HOUR)
    expect(z.hourCount('Europe/Paris')).toBe(24)
    const zones = Intl.supportedValuesOf('timeZone').filter((n) => n !== 'Europe/Paris' && n !== 'UTC').slice(0, 31)
    for (const name of zones) z.offset(name, 0)
    expect(z.zoneCount()).toBe(32)
    z.offset('UTC', 0)
    expect(z.zoneCount()).toBe(1)
    expect(z.hourCount('Europe/Paris')).toBe(0)
  })
})

describe('moon phases', () => {
  it('marks full moons over the bar and new moons under it, at the bar of the event', () => {
    const t0 = Date.UTC(2024, 0, 1)
    const bars = hourly(t0, 31 * 24)
    const r = run(QZ, 'moon-phases', {}, bars)
    const marked = (s: unknown) => Array.from(s as Float64Array).flatMap((v, i) => (Number.isNaN(v) ? [] : [i]))
    // New moon 11 January 2024 near 11:57 UTC, full moon 25 January near 17:54 UTC.
    expect(marked(r.new)).toEqual([10 * 24 + 11])
    expect(marked(r.full)).toEqual([24 * 24 + 17])
    expect((r.new as Float64Array)[251]).toBe(bars[251]!.l)
    expect((r.full as Float64Array)[593]).toBe(bars[593]!.h)
    // Bars are counted at the length of the first two, and the count is clamped to the chart: past
    // a gap both events land on the last bar.
    const gap = [bars[0]!, bars[1]!, { ...bars[2]!, t: Date.UTC(2024, 0, 25, 17) }]
    const clamped = run(QZ, 'moon-phases', {}, gap)
    expect([marked(clamped.new), marked(clamped.full)]).toEqual([[2], [2]])
    expect(QZ.indicatorById!('moon-phases')!.plots.map((p) => [p.color, p.shape, p.location])).toEqual([
      ['#FFFFFF', 'circle', 'abovebar'],
      ['#787B86', 'circle', 'belowbar'],
    ])
  })
})

describe('multi-time period charts', () => {
  it('draws one candle per UTC day, week or month over its bars', () => {
    const bars = hourly(Date.UTC(2024, 0, 1, 12), 36)
    const r = run(QZ, 'mtp-charts', {}, bars)
    const first = bars.slice(0, 12)
    const second = bars.slice(12)
    const candle = (list: IndicatorBar[], a: number, b: number) => {
      const o = list[0]!.o
      const c = list[list.length - 1]!.c
      const obj = c >= o ? 'up' : 'down'
      return [
        { type: 'line', obj, x1: (a + b) / 2, y1: Math.max(...list.map((x) => x.h)), x2: (a + b) / 2, y2: Math.min(...list.map((x) => x.l)) },
        { type: 'box', obj, x1: a - 0.5, y1: o, x2: b + 0.5, y2: c },
      ]
    }
    expect(r.objects).toEqual([...candle(first, 0, 11), ...candle(second, 12, 35)])
    expect(run(QZ, 'mtp-charts', { tf: 'Monthly' }, bars).objects).toHaveLength(2)
    expect(QZ.indicatorById!('mtp-charts')!.objects.map((o) => [o.title, o.color, o.bg])).toEqual([
      ['Up candles', '#089981', 'rgba(8,153,129,0.12)'],
      ['Down candles', '#F23645', 'rgba(242,54,69,0.12)'],
    ])
  })
})

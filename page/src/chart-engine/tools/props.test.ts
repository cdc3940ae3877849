import { describe, expect, it } from 'vitest'
import { defaultVisibility } from '../engine/visibility'
import { drawing, storageWith, toolNamespace } from '../testing/toolFixture'
import { buildFactory, EDITABLE_TEXT_TOOLS, FACTORY, freshFactory, type Level } from './factory'
import { acceptToolProps, mergeToolProps } from './propCheck'
import { fmtDuration, intervalMs, parseInterval, visShows } from './props'

const QZ = toolNamespace()
const levels = (id: string, key = 'levels'): Level[] => FACTORY[id]![key] as Level[]

describe('factory values', () => {
  it('merges overrides over the factory set without changing it', () => {
    const d = drawing('LineToolTrendLine', [[1, 1]])
    expect(QZ.P!(d)).toEqual(QZ.FACTORY!.LineToolTrendLine)
    d.props = { linecolor: '#ffffff' }
    const merged = QZ.P!(d)
    expect(Object.keys(merged).filter((k) => merged[k] !== QZ.FACTORY!.LineToolTrendLine![k])).toEqual(['linecolor'])
    expect(QZ.P!(d, 'linecolor')).toBe('#ffffff')
    expect(QZ.P!(d, 'linewidth')).toBe(2)
    expect(QZ.P!(d, 'nope')).toBeUndefined()
    const copy = QZ.propsCopy!({ type: 'LineToolFibRetracement', props: {} })
    ;(copy.levels as Level[])[0]!.color = '#000000'
    expect((QZ.FACTORY!.LineToolFibRetracement!.levels as Level[])[0]!.color).toBe('#787b86')
  })

  it('gives every namespace its own factory table', () => {
    const other = toolNamespace()
    ;(other.FACTORY!.LineToolTrendLine as Record<string, unknown>).linewidth = 9
    expect(QZ.FACTORY!.LineToolTrendLine!.linewidth).toBe(2)
  })

  it('copies the factory table from its JSON text exactly as it is built', () => {
    // Every value must survive JSON unchanged: nothing undefined, no NaN, infinity or function.
    const jsonOnly = (v: unknown, at: string): string[] => {
      if (typeof v === 'string' || typeof v === 'boolean' || v === null) return []
      if (typeof v === 'number') return Number.isFinite(v) ? [] : [at]
      if (Array.isArray(v)) return v.flatMap((x, k) => jsonOnly(x, `${at}[${k}]`))
      if (typeof v === 'object' && Object.getPrototypeOf(v) === Object.prototype) {
        return Object.entries(v).flatMap(([k, x]) => jsonOnly(x, `${at}.${k}`))
      }
      return [at]
    }
    const built = buildFactory()
    expect(Object.entries(built).flatMap(([id, set]) => jsonOnly(set, id))).toEqual([])
    const copy = freshFactory()
    expect(Object.getPrototypeOf(copy)).toBeNull()
    expect(Object.keys(copy)).toEqual(Object.keys(built))
    for (const id of Object.keys(built)) expect(copy[id], id).toStrictEqual(built[id])
    expect(freshFactory().LineToolTrendLine).not.toBe(copy.LineToolTrendLine)
  })

  it('stores only what differs from the factory, as JSON text', () => {
    expect(QZ.diffProps!('LineToolTrendLine', QZ.FACTORY!.LineToolTrendLine)).toEqual({})
    expect(QZ.diffProps!('LineToolTrendLine', { ...QZ.FACTORY!.LineToolTrendLine, linewidth: 3, visibility: defaultVisibility() })).toEqual({
      linewidth: 3,
    })
    const hoursOff = { ...defaultVisibility(), hours: { on: false, from: 1, to: 24 } }
    expect(QZ.diffProps!('LineToolTrendLine', { visibility: hoursOff })).toEqual({ visibility: hoursOff })
    // Every row on over its whole range, however written, is the same as no visibility.
    expect(QZ.diffProps!('LineToolTrendLine', { visibility: { minutes: { on: true } } })).toEqual({})
  })

  it.each([
    ['LineToolPriceRange', [true, true, undefined, undefined]],
    ['LineToolDateRange', [undefined, undefined, true, true]],
    ['LineToolDateAndPriceRange', [true, true, true, true]],
  ] as const)('switches the stats of the measurer %s', (id, want) => {
    const f = FACTORY[id]!
    expect([f.showPriceRange, f.showPercentPriceRange, f.showBarsRange, f.showDateTimeRange]).toEqual(want)
  })

  it('centres the text of every editable-text tool, adding the keys where the blocks have none', () => {
    expect(EDITABLE_TEXT_TOOLS.size).toBe(23)
    for (const id of EDITABLE_TEXT_TOOLS) expect([FACTORY[id]!.textAlign, FACTORY[id]!.textPosition], id).toEqual(['center', 'center'])
    expect(FACTORY.LineToolPriceLabel).toMatchObject({ textcolor: '#ffffff', fontsize: 12, backgroundColor: '#2962FF' })
    expect(FACTORY.LineToolCircle!.textAlign).toBeUndefined()
  })

  it('builds the level lists: own pens where the list has them, the 24 Fibonacci levels with 11 shown', () => {
    const fib = levels('LineToolFibRetracement')
    expect(fib).toHaveLength(24)
    expect(fib.filter((l) => l.visible).map((l) => l.coeff)).toEqual([0, 0.236, 0.382, 0.5, 0.618, 0.786, 1, 1.618, 2.618, 3.618, 4.236])
    expect(fib[0]).toEqual({ coeff: 0, color: '#787b86', visible: true })
    expect(levels('LineToolParallelChannel')[1]).toEqual({ coeff: 0, color: '#2962FF', width: 2, style: 0, visible: true })
    expect(levels('LineToolFibTimeZone').map((l) => l.width)).toEqual([1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2])
    expect(levels('LineToolGannFan').map((l) => l.coeff)).toEqual([1 / 8, 1 / 4, 1 / 3, 1 / 2, 1, 2, 3, 4, 8])
    expect(levels('LineToolGannSquare', 'timeLevels')).toEqual(levels('LineToolFibSpeedResistanceFan', 'levels'))
    expect(FACTORY.LineToolTimeCycles!.backgroundColor).toBe('rgba(106, 168, 79, 0.5)')
    expect(FACTORY.LineToolFixedRangeVolumeProfile!.pocColor).toBe('rgba(242, 54, 69, 0.6)')
  })

  it('reads the stored user defaults once, as copies; an unreadable entry counts as none', () => {
    const stored = toolNamespace(storageWith({ 'qzReplica.toolDefaults': '{"LineToolTrendLine":{"linecolor":"#ffffff"},"LineToolRay":5}' }))
    const a = stored.newProps!('LineToolTrendLine')
    expect(a).toEqual({ linecolor: '#ffffff' })
    a.linecolor = '#000000'
    expect(stored.newProps!('LineToolTrendLine')).toEqual({ linecolor: '#ffffff' })
    expect(stored.newProps!('LineToolRay')).toEqual({})
    expect(toolNamespace(storageWith({ 'qzReplica.toolDefaults': '{oops' })).newProps!('LineToolTrendLine')).toEqual({})
  })
})

describe('colours, intervals and durations', () => {
  it.each([
    ['red', [41, 98, 255, 1]],
    ['#abc', [170, 187, 204, 1]],
    [' #ABCD ', [170, 187, 204, 221 / 255]],
    ['#11223380', [17, 34, 51, 128 / 255]],
    ['#112233', [17, 34, 51, 1]],
    ['rgba(1, 2, 3, 0.5)', [1, 2, 3, 0.5]],
    ['rgb(10, x, 30)', [10, 0, 30, 1]],
    ['rgba(1,2,3,oops)', [1, 2, 3, 1]],
    ['hsl(1, 2%, 3%)', [41, 98, 255, 1]],
  ] as const)('parses %j', (text, rgba) => {
    expect(QZ.color!.parse(text)).toEqual(rgba)
  })

  it('writes colours in the rgba form and as hex', () => {
    const c = QZ.color!
    expect(c.withOpacity('#2962FF', 0.25)).toBe('rgba(41, 98, 255, 0.25)')
    expect(c.withOpacity('#000', 0.12345)).toBe('rgba(0, 0, 0, 0.123)')
    expect(c.withOpacity('#000', 7)).toBe('rgba(0, 0, 0, 1)')
    expect(c.mulAlpha('rgba(0, 0, 0, 0.5)', 0.5)).toBe('rgba(0, 0, 0, 0.25)')
    expect(c.toHex('rgba(300, -5, 12.6, 1)')).toBe('#ff000d')
    expect(c.opacity('#00000080')).toBeCloseTo(0.502, 3)
  })

  it.each([
    ['15m', { n: 15, unit: 'm' }, 900_000],
    ['4h', { n: 4, unit: 'h' }, 14_400_000],
    ['1D', { n: 1, unit: 'D' }, 86_400_000],
    ['1W', { n: 1, unit: 'W' }, 604_800_000],
    ['1M', { n: 1, unit: 'M' }, 2_592_000_000],
    ['30s', { n: 30, unit: 's' }, 30_000],
    ['4H', { n: 1, unit: 'h' }, 3_600_000],
    ['', { n: 1, unit: 'h' }, 3_600_000],
  ] as const)('reads the interval %j', (text, parts, ms) => {
    expect(parseInterval(text)).toEqual(parts)
    expect(intervalMs(text)).toBe(ms)
  })

  it.each([
    [30, undefined, '1d 6h'],
    [24, 900_000, '6h'],
    [0, undefined, '0m'],
    [-3, 60_000, '3m'],
    [1.5, undefined, '1h 30m'],
    [1441, 60_000, '1d 1m'],
    [2, 29_000, '1m'],
  ] as const)('writes %d bars of %s ms as %j', (bars, ms, text) => {
    expect(fmtDuration(bars, ms)).toBe(text)
    expect(QZ.fmtDuration!(bars, ms)).toBe(text)
  })
})

describe('visibility', () => {
  const hours2to4 = { hours: { on: true, from: 2, to: 4 } }
  it.each([
    [undefined, '1h', true],
    [{ minutes: { on: false } }, '5m', false],
    [{ minutes: { on: false } }, '1h', true],
    [hours2to4, '1h', false],
    [hours2to4, '3h', true],
    [{ hours: { on: true, from: 1, to: 24, list: [1, 4] } }, '4h', true],
    [{ hours: { on: true, from: 1, to: 24, list: [1, 4] } }, '2h', false],
    [{ months: { on: false } }, '1M', false],
    [{ days: { on: false } }, '1W', true],
    [5, '1h', true],
  ] as const)('%j on %s shows %s', (vis, interval, shown) => {
    expect(visShows(vis, interval)).toBe(shown)
  })

  it('lists the rows and tests a drawing through its merged visibility', () => {
    expect(QZ.VIS_ROWS!.map((r) => [r.key, r.title, r.min, r.max])).toEqual([
      ['ticks', 'Ticks', undefined, undefined],
      ['seconds', 'Seconds', 1, 59],
      ['minutes', 'Minutes', 1, 59],
      ['hours', 'Hours', 1, 24],
      ['days', 'Days', 1, 366],
      ['weeks', 'Weeks', 1, 52],
      ['months', 'Months', 1, 12],
      ['ranges', 'Ranges', undefined, undefined],
    ])
    const d = drawing('LineToolTrendLine', [[1, 1]], { props: { visibility: hours2to4 } })
    expect([QZ.visibleOn!(d, '1h'), QZ.visibleOn!(d, '2h'), QZ.visibleOn!(drawing('LineToolTrendLine', []), '1h')]).toEqual([false, true, true])
  })
})

describe('property check', () => {
  it.each([
    ['LineToolTrendLine', { linewidth: 35 }, { linewidth: 20 }],
    ['LineToolTrendLine', { linewidth: 0.2 }, { linewidth: 1 }],
    ['LineToolTrendLine', { linewidth: 1.5 }, { linewidth: 1.5 }],
    ['LineToolTrendLine', { linestyle: 1.6 }, { linestyle: 2 }],
    ['LineToolTrendLine', { fontsize: '12' }, { fontsize: 12 }],
    ['LineToolTrendLine', { fontsize: 3 }, { fontsize: 6 }],
    ['LineToolTrendLine', { fontsize: 'big', linewidth: true, linestyle: null, statsPosition: Infinity }, {}],
    ['LineToolTrendLine', { fontsize: ' ' }, {}],
    ['LineToolTrendLine', { statsPosition: 2.6, leftEnd: -1, rightEnd: 1.2 }, { statsPosition: 3, leftEnd: 0, rightEnd: 1 }],
    ['LineToolTrendLine', { extendLeft: 'yes', extendRight: true }, { extendRight: true }],
    ['LineToolRegressionTrend', { upDeviation: 99, downDeviation: '-60', basestyle: 7 }, { upDeviation: 50, downDeviation: -50, basestyle: 2 }],
    ['LineToolRegressionTrend', { source: 'hl2' }, { source: 'hl2' }],
    ['LineToolRegressionTrend', { source: 'median' }, {}],
    ['LineToolFixedRangeVolumeProfile', { width: 5 }, { width: 10 }],
    ['LineToolPitchfork', { backgroundAlpha: 150 }, { backgroundAlpha: 100 }],
    ['LineToolRiskRewardLong', { accountSize: 1e12, riskDisplayMode: 'money' }, { accountSize: 1e9, riskDisplayMode: 'money' }],
    ['LineToolRiskRewardLong', { riskDisplayMode: 'x'.repeat(65) }, {}],
    ['LineToolElliottImpulse', { degree: 'Minor' }, { degree: 'Minor' }],
    ['LineToolElliottImpulse', { degree: 'Bogus' }, {}],
    ['LineToolFibRetracement', { labelsAlign: 'center', labelsVAlign: 'left' }, { labelsAlign: 'center' }],
    ['LineToolTrendLine', { textAlign: 'justify', textPosition: 'bottom' }, { textAlign: 'center', textPosition: 'bottom' }],
    ['LineToolText', { textAlign: 7 }, { textAlign: 'center' }],
    ['LineToolCircle', { textAlign: 'left' }, {}],
    ['LineToolTrendLine', { levels: [], nope: 1 }, {}],
    ['LineToolTrendLine', JSON.parse('{"__proto__":{"linewidth":3},"constructor":1,"linewidth":4}'), { linewidth: 4 }],
  ] as const)('%s accepts %j as %j', (id, proposed, accepted) => {
    expect(acceptToolProps(id, proposed)).toEqual(accepted)
  })

  it.each([
    ['#abc', true],
    ['#abcd', true],
    ['#aabbcc', true],
    ['#aabbcc80', true],
    ['#abcde', false],
    ['rgba(1, 2, 3, 0.5)', true],
    ['RGB(10%, 20%, 30%)', true],
    ['red', false],
    ['rgb(1,2,3);x', false],
    ['url(javascript:alert(1))', false],
    ['rgb(' + '1,'.repeat(40) + '1)', false],
  ] as const)('takes %j as a colour: %s', (color, ok) => {
    expect(acceptToolProps('LineToolRectangle', { linecolor: color, backgroundColor: color })).toEqual(
      ok ? { linecolor: color, backgroundColor: color } : {},
    )
  })

  it('rebuilds a visibility and leaves out one that is not an object', () => {
    expect(acceptToolProps('LineToolTrendLine', { visibility: { minutes: { on: true, from: 30, to: 5 } } }).visibility).toMatchObject({
      minutes: { on: true, from: 5, to: 30 },
    })
    expect(acceptToolProps('LineToolTrendLine', { visibility: 'all' })).toEqual({})
  })

  it('keeps the parallel channel main lines shown and clamps own-pen levels', () => {
    const proposed = levels('LineToolParallelChannel').map((l) => ({ ...l, visible: false, width: 30, style: 2.6 }))
    proposed[2] = { ...proposed[2]!, coeff: 500 }
    const out = acceptToolProps('LineToolParallelChannel', { levels: proposed }).levels as Level[]
    expect(out.map((l) => l.visible)).toEqual([false, true, false, false, false, true, false])
    expect(out.map((l) => [l.width, l.style])).toEqual(out.map(() => [20, 2]))
    expect(out[2]!.coeff).toBe(100)
  })

  it('keeps the Gann fan ratios but takes colours, widths and styles', () => {
    const proposed = levels('LineToolGannFan').map((l, k) => ({ coeff: k + 10, color: '#010203', width: 3, style: 1, visible: k !== 0 }))
    const out = acceptToolProps('LineToolGannFan', { levels: proposed }).levels as Level[]
    expect(out.map((l) => l.coeff)).toEqual(levels('LineToolGannFan').map((l) => l.coeff))
    expect(out[0]).toEqual({ coeff: 1 / 8, color: '#010203', width: 3, style: 1, visible: false })
  })

  it('matches a shorter Fibonacci list by coefficient; unmatched levels keep their values', () => {
    const proposed = [
      { coeff: 0.5, color: '#111111', visible: false },
      { coeff: 4.764, color: 'not a colour', visible: true },
      { coeff: 9, color: '#222222', visible: true },
      'junk',
      { coeff: 0.618, color: '#333333', visible: 'yes' },
    ]
    const out = acceptToolProps('LineToolFibRetracement', { levels: proposed }).levels as Level[]
    const factory = levels('LineToolFibRetracement')
    expect(out).toHaveLength(24)
    expect(out[3]).toEqual({ coeff: 0.5, color: '#111111', visible: false })
    expect(out[4]).toEqual({ coeff: 0.618, color: '#333333', visible: true })
    expect(out[23]).toEqual({ coeff: 4.764, color: '#089981', visible: true })
    const untouched = [0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22]
    for (const k of untouched) expect(out[k]).toEqual(factory[k])
  })

  it('takes Fibonacci coefficients position by position from a list of the same length, clamped', () => {
    const proposed = levels('LineToolFibRetracement').map((l) => ({ ...l }))
    proposed[1] = { ...proposed[1]!, coeff: 0.3 }
    proposed[2] = { ...proposed[2]!, coeff: -250 }
    const out = acceptToolProps('LineToolFibRetracement', { levels: proposed }).levels as Level[]
    expect([out[1]!.coeff, out[2]!.coeff]).toEqual([0.3, -100])
  })

  it('stores the merged result as differences from the factory', () => {
    expect(mergeToolProps('LineToolTrendLine', { linecolor: '#ffffff' }, { linewidth: 2 })).toEqual({ linecolor: '#ffffff' })
    expect(mergeToolProps('LineToolTrendLine', { linecolor: '#ffffff' }, { linecolor: '#2962FF', linewidth: 4 })).toEqual({ linewidth: 4 })
    expect(mergeToolProps('LineToolTrendLine', { password: 'x', linewidth: 99 }, {})).toEqual({ linewidth: 20 })
    expect(mergeToolProps('LineToolNope', {}, { linewidth: 3 })).toEqual({})
  })
})

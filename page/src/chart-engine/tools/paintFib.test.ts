import { describe, expect, it } from 'vitest'
import type { ChartDrawing } from '../engine/types'
import { fillsOf, paintEvents, paintRecorder, pointsOf, strokesOf, textsOf, type PaintEvent } from '../testing/paintRecorder'
import { drawing, toolNamespace } from '../testing/toolFixture'
import type { Level } from './factory'
import { FAR } from './geometry'
import { coeffText, fibLabel } from './paintFib'

// x = 100 + 10·i, y = 500 − 2·p; plot 800 by 500.
const QZ = toolNamespace()
const X = QZ.X!

function paint(d: ChartDrawing): PaintEvent[] {
  const { rec, ctx } = paintRecorder()
  QZ.R![d.type]!(ctx, d.pts.map((q) => X.pt(q)), d, QZ.P!(d), false)
  return paintEvents(rec)
}

const shown = (type: string, coeffs: number[], key = 'levels'): Level[] =>
  (QZ.FACTORY![type]![key] as Level[]).map((l) => ({ ...l, visible: coeffs.includes(l.coeff) }))
const lines = (e: PaintEvent[]) => strokesOf(e).map((s) => ({ pts: pointsOf(s.path), color: s.color, width: s.width, dash: s.dash }))
const TREND = { color: '#787b86', width: 1, dash: [5, 4] }

describe('coefficient and price texts', () => {
  it.each([
    [0.618, {}, '0.618'],
    [1, {}, '1'],
    [2.6180339, {}, '2.618'],
    [0.5, { coeffsAsPercents: true }, '50%'],
    [0.236, { coeffsAsPercents: true }, '23.6%'],
    [4.236, { coeffsAsPercents: true }, '423.6%'],
  ])('writes %s with %j as %s', (k, p, s) => {
    expect(coeffText(k, p)).toBe(s)
  })

  it.each([
    [{ showPrices: true }, '0.5 (150.00)'],
    [{ showPrices: true, showCoeffs: false }, '(150.00)'],
    [{ showCoeffs: false }, ''],
    [{}, '0.5'],
  ])('labels a level with %j as %j', (p, s) => {
    expect(fibLabel(0.5, 150, p, X)).toBe(s)
  })
})

describe('retracement and extension', () => {
  // From (200, 100) at price 200 to (300, 300) at price 100: level k at price 100 + 100·k.
  const retracement = (props: Record<string, unknown> = {}) =>
    drawing('LineToolFibRetracement', [[10, 200], [20, 100]], { props: { extendRight: false, levels: shown('LineToolFibRetracement', [0, 0.5, 1]), ...props } })

  it('lays levels from the second anchor (0) to the first (1) across the anchors, with bands and the trend line', () => {
    const events = paint(retracement())
    expect(lines(events)).toEqual([
      { pts: [[200, 300], [300, 300]], color: '#787b86', width: 1, dash: [] },
      { pts: [[200, 200], [300, 200]], color: '#4caf50', width: 1, dash: [] },
      { pts: [[200, 100], [300, 100]], color: '#787b86', width: 1, dash: [] },
      { pts: [[200, 100], [300, 300]], ...TREND },
    ])
    expect(fillsOf(events).map((f) => [f.color, f.rect])).toEqual([
      ['rgba(76, 175, 80, 0.12)', [200, 200, 100, 100]],
      ['rgba(120, 123, 134, 0.12)', [200, 100, 100, 100]],
    ])
    expect(lines(paint(retracement({ reverse: true })))[0]!.pts[0]).toEqual([200, 100])
  })

  it.each([
    ['left', 'top', 196, 'right', -8],
    ['center', 'middle', 250, 'center', 0],
    ['right', 'bottom', 304, 'left', 8],
  ])('places labels %s of the span, %s of the line', (labelsAlign, labelsVAlign, x, align, dy) => {
    const texts = textsOf(paint(retracement({ labelsAlign, labelsVAlign, showPrices: true })))
    expect(texts.map((t) => [t.s, t.x, t.y, t.align, t.color])).toEqual([
      ['0 (100.00)', x, 300 + dy, align, '#787b86'],
      ['0.5 (150.00)', x, 200 + dy, align, '#4caf50'],
      ['1 (200.00)', x, 100 + dy, align, '#787b86'],
    ])
  })

  it('draws a list with one shown level without a fill', () => {
    const events = paint(retracement({ levels: shown('LineToolFibRetracement', [0.618]), showTrend: false }))
    expect(lines(events)).toHaveLength(1)
    expect(fillsOf(events)).toEqual([])
  })

  it('extends levels as set, and extends the bands with them', () => {
    const events = paint(retracement({ extendLeft: true, extendRight: true }))
    expect(lines(events)[0]!.pts).toEqual([
      [-FAR, 300],
      [FAR, 300],
    ])
    expect(fillsOf(events)[0]!.rect).toEqual([-FAR, 200, 2 * FAR, 100])
  })

  it('projects the extension from the third anchor over at least 40 pixels, after the first leg alone', () => {
    const two = paint(drawing('LineToolTrendBasedFibExtension', [[10, 100], [12, 110]]))
    expect(lines(two)).toEqual([{ pts: [[200, 300], [220, 280]], ...TREND }])
    const d = drawing('LineToolTrendBasedFibExtension', [[10, 100], [12, 110], [14, 90]], {
      props: { extendRight: false, levels: shown('LineToolTrendBasedFibExtension', [0, 1]) },
    })
    const events = paint(d)
    // Level k at 90 + 10·k, from x 240 over max(40, 20) pixels.
    expect(lines(events).slice(0, 2).map((l) => l.pts)).toEqual([
      [
        [240, 320],
        [280, 320],
      ],
      [
        [240, 300],
        [280, 300],
      ],
    ])
    expect(lines(events)[2]).toEqual({ pts: [[200, 300], [220, 280], [240, 320]], ...TREND })
    expect(textsOf(events).map((t) => [t.s, t.x, t.align])).toEqual([
      ['0 (90.00)', 236, 'right'],
      ['1 (100.00)', 236, 'right'],
    ])
  })
})

describe('Fibonacci channel', () => {
  // P0 (200, 300) at 100, P1 (300, 280) at 110; P2 lies 10 in price (20 pixels) under the line.
  const pts: [number, number][] = [
    [10, 100],
    [20, 110],
    [15, 95],
  ]

  it('shifts each level by the channel offset and labels it at the chosen anchor with its price', () => {
    const d = drawing('LineToolFibChannel', pts, { props: { levels: shown('LineToolFibChannel', [0, 1]) } })
    const events = paint(d)
    expect(lines(events).map((l) => l.pts)).toEqual([
      [
        [200, 300],
        [300, 280],
      ],
      [
        [200, 320],
        [300, 300],
      ],
    ])
    expect(fillsOf(events)).toHaveLength(1)
    expect(textsOf(events).map((t) => [t.s, t.x, t.y, t.align])).toEqual([
      ['0 (100.00)', 196, 300, 'right'],
      ['1 (90.00)', 196, 320, 'right'],
    ])
    const centred = textsOf(paint(drawing('LineToolFibChannel', pts, { props: { levels: shown('LineToolFibChannel', [1]), labelsAlign: 'center' } })))
    expect(centred.map((t) => [t.s, t.x, t.y, t.align])).toEqual([['1 (95.00)', 250, 310, 'center']])
    const right = textsOf(paint(drawing('LineToolFibChannel', pts, { props: { levels: shown('LineToolFibChannel', [1]), labelsAlign: 'right' } })))
    expect(right.map((t) => [t.s, t.x])).toEqual([['1 (100.00)', 304]])
  })

  it('draws only the first leg in the trend pen before the third point', () => {
    expect(lines(paint(drawing('LineToolFibChannel', pts.slice(0, 2))))).toEqual([{ pts: [[200, 300], [300, 280]], ...TREND }])
  })
})

describe('time zones', () => {
  it.each([
    ['right', 'bottom', 4, 'left', 488],
    ['left', 'top', -4, 'right', 12],
    ['center', 'middle', 0, 'center', 250],
  ])('labels the vertical levels %s of the line at the %s', (labelsAlign, labelsVAlign, dx, align, y) => {
    const d = drawing('LineToolFibTimeZone', [[10, 100], [12, 100]], { props: { levels: shown('LineToolFibTimeZone', [0, 1, 2]), labelsAlign, labelsVAlign } })
    const events = paint(d)
    expect(lines(events).map((l) => [l.pts[0]![0], l.pts[0]![1], l.pts[1]![1], l.width])).toEqual([
      [200, -FAR, FAR, 1],
      [220, -FAR, FAR, 2],
      [240, -FAR, FAR, 2],
    ])
    expect(textsOf(events).map((t) => [t.s, t.x, t.y, t.align])).toEqual([
      ['0', 200 + dx, y, align],
      ['1', 220 + dx, y, align],
      ['2', 240 + dx, y, align],
    ])
    expect(fillsOf(events)).toEqual([])
  })

  it('fills strips between levels when on, and times from the third anchor for the trend-based time', () => {
    const zone = paint(drawing('LineToolFibTimeZone', [[10, 100], [12, 100]], { props: { fillBackground: true, levels: shown('LineToolFibTimeZone', [0, 1]) } }))
    expect(fillsOf(zone).map((f) => [f.color, f.rect])).toEqual([['rgba(41, 98, 255, 0.12)', [200, -FAR, 20, 2 * FAR]]])
    expect(lines(paint(drawing('LineToolTrendBasedFibTime', [[10, 100], [12, 110]])))).toEqual([{ pts: [[200, 300], [220, 280]], ...TREND }])
    const time = paint(drawing('LineToolTrendBasedFibTime', [[10, 100], [12, 110], [20, 90]], { props: { levels: shown('LineToolTrendBasedFibTime', [0, 1]) } }))
    expect(lines(time).map((l) => l.pts[0]![0])).toEqual([300, 320, 200])
    expect(lines(time)[2]).toEqual({ pts: [[200, 300], [220, 280], [300, 320]], ...TREND })
  })
})

describe('circles, arcs and the wedge', () => {
  const arcOf = (e: PaintEvent[], k: number) => strokesOf(e)[k]!.path[0] as { x: number; y: number; r: number; a0: number; a1: number }

  it('rings the circles around the anchors middle, fills between radii and labels each above', () => {
    // P0 (200, 300), P1 (260, 220): r = 100 around (230, 260).
    const d = drawing('LineToolFibCircles', [[10, 100], [16, 140]], { props: { levels: shown('LineToolFibCircles', [0.5, 1]) } })
    const events = paint(d)
    expect([arcOf(events, 0), arcOf(events, 1)].map((a) => [a.x, a.y, a.r])).toEqual([
      [230, 260, 50],
      [230, 260, 100],
    ])
    const fills = fillsOf(events)
    expect(fills.map((f) => f.color)).toEqual(['rgba(8, 153, 129, 0.12)', 'rgba(120, 123, 134, 0.12)'])
    // The second fill is the ring between the radii 50 and 100.
    expect(fills[1]!.path.filter((p) => p.kind === 'arc').map((p) => (p as { r: number }).r)).toEqual([100, 50])
    expect(textsOf(events).map((t) => [t.s, t.x, t.y, t.align])).toEqual([
      ['0.5', 230, 260 - 50 - 8, 'center'],
      ['1', 230, 260 - 100 - 8, 'center'],
    ])
    expect(lines(events).at(-1)).toEqual({ pts: [[200, 300], [260, 220]], ...TREND })
  })

  it.each([
    ['above', [[10, 100], [10, 150]], {}, Math.PI, 2 * Math.PI, 300 - 100 - 8],
    ['below', [[10, 100], [10, 50]], {}, 0, Math.PI, 300 + 100 + 8],
    ['full', [[10, 100], [10, 50]], { fullCircles: true }, 0, 2 * Math.PI, 300 - 100 - 8],
  ] as const)('draws the arcs %s', (_name, pts, props, a0, a1, labelY) => {
    const events = paint(drawing('LineToolFibSpeedResistanceArcs', pts as unknown as [number, number][], { props: { ...props, levels: shown('LineToolFibSpeedResistanceArcs', [1]) } }))
    expect(arcOf(events, 0)).toMatchObject({ x: 200, y: 300, r: 100, a0, a1 })
    expect(textsOf(events)[0]!.y).toBe(labelY)
  })

  it('sweeps the wedge between its edges, labels on the first edge, edges in the trend pen', () => {
    const pts: [number, number][] = [
      [10, 100],
      [20, 100],
      [10, 150],
    ]
    expect(lines(paint(drawing('LineToolFibWedge', pts.slice(0, 2))))).toEqual([{ pts: [[200, 300], [300, 300]], color: '#787b86', width: 1, dash: [] }])
    const events = paint(drawing('LineToolFibWedge', pts, { props: { levels: shown('LineToolFibWedge', [0.5]) } }))
    expect(arcOf(events, 0)).toMatchObject({ x: 200, y: 300, r: 50, a0: -Math.PI / 2, a1: 0 })
    expect(textsOf(events)).toMatchObject([{ s: '0.5', x: 254, y: 300, align: 'left' }])
    expect(lines(events).slice(1).map((l) => l.pts)).toEqual([
      [
        [200, 300],
        [300, 300],
      ],
      [
        [200, 300],
        [200, 200],
      ],
    ])
  })
})

describe('fan, spiral and pitchfan', () => {
  it('casts price and time rays from the first anchor with triangle fills, the grid and labels round the box', () => {
    // Box from (200, 300) to (300, 200).
    const d = drawing('LineToolFibSpeedResistanceFan', [[10, 100], [20, 150]], {
      props: { levels: shown('LineToolFibSpeedResistanceFan', [0.5, 1]), timeLevels: shown('LineToolFibSpeedResistanceFan', [0.5], 'timeLevels') },
    })
    const events = paint(d)
    const [half, one, time, grid] = lines(events)
    expect(half!.pts[0]).toEqual([200, 300])
    // Rays pass (300, 250), (300, 200) and (250, 200), running on to FAR.
    expect(half!.pts[1]![1]).toBeCloseTo(300 - (50 / Math.hypot(100, 50)) * (Math.hypot(100, 50) + FAR))
    expect(one!.color).toBe('#787b86')
    expect(time!.pts[1]![0]).toBeCloseTo(200 + (50 / Math.hypot(50, 100)) * (Math.hypot(50, 100) + FAR))
    expect(grid).toMatchObject({ pts: [[200, 300], [300, 300], [300, 200], [200, 200]], color: 'rgba(21, 56, 153, 0.8)' })
    expect(fillsOf(events).map((f) => pointsOf(f.path))).toEqual([
      [
        [200, 300],
        [300, 250],
        [300, 200],
      ],
    ])
    expect(textsOf(events).map((t) => [t.s, t.x, t.y, t.align])).toEqual([
      ['0.5', 196, 250, 'right'],
      ['0.5', 304, 250, 'left'],
      ['1', 196, 200, 'right'],
      ['1', 304, 200, 'left'],
      ['0.5', 250, 192, 'center'],
      ['0.5', 250, 308, 'center'],
    ])
    const reversed = lines(paint(drawing('LineToolFibSpeedResistanceFan', [[10, 100], [20, 150]], { props: { ...d.props, reverse: true, showGrid: false } })))
    expect(reversed).toHaveLength(3)
  })

  it('winds the spiral from a quarter of the anchors distance, then the trend line', () => {
    const events = paint(drawing('LineToolFibSpiral', [[10, 100], [20, 100]]))
    const [spiral, trend] = lines(events)
    expect(spiral!.pts).toHaveLength(Math.floor((8 * Math.PI) / 0.05 + 1e-9) + 1)
    expect(spiral!.pts[0]).toEqual([225, 300])
    expect(spiral).toMatchObject({ color: '#00bcd4', width: 2 })
    expect(trend).toEqual({ pts: [[200, 300], [300, 300]], ...TREND })
  })

  it('draws the pitchfan: the first leg, then a grey handle and one ray per shown level', () => {
    expect(lines(paint(drawing('LineToolPitchfan', [[10, 100], [20, 120]])))).toEqual([{ pts: [[200, 300], [300, 260]], ...TREND }])
    const events = paint(drawing('LineToolPitchfan', [[10, 100], [20, 120], [20, 80]], { props: { levels: shown('LineToolPitchfan', [0.5]) } }))
    const [handle, ray] = lines(events)
    expect(handle).toEqual({ pts: [[300, 260], [300, 340]], color: '#787b86', width: 1, dash: [] })
    expect(ray!.pts[0]).toEqual([200, 300])
    expect(ray!.pts[1]).toEqual([300 + FAR, 300])
    expect(ray!.color).toBe('#f23645')
    expect(fillsOf(events)).toEqual([])
  })
})

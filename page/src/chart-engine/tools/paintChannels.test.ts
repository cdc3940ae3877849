import { describe, expect, it } from 'vitest'
import type { ChartDrawing, EngineBar } from '../engine/types'
import { fillsOf, paintEvents, paintRecorder, pointsOf, strokesOf, textsOf, type PaintEvent } from '../testing/paintRecorder'
import { drawing, linearFacade, storageWith, toolNamespace } from '../testing/toolFixture'
import type { Level } from './factory'
import { FAR } from './geometry'

// x = 100 + 10·i, y = 500 − 2·p.
const QZ = toolNamespace()

function paint(d: ChartDrawing, ns = QZ): PaintEvent[] {
  const { rec, ctx } = paintRecorder()
  ns.R![d.type]!(ctx, d.pts.map((q) => ns.X!.pt(q)), d, ns.P!(d), false)
  return paintEvents(rec)
}

const lines = (e: PaintEvent[]) => strokesOf(e).map((s) => ({ pts: pointsOf(s.path), color: s.color, width: s.width, dash: s.dash }))
const channelLevels = (): Level[] => structuredClone(QZ.FACTORY!.LineToolParallelChannel!.levels as Level[])

describe('parallel channel', () => {
  const pts: [number, number][] = [
    [10, 100],
    [20, 110],
    [15, 90],
  ]
  // P0 (200, 300), P1 (300, 280); P2 lies 30 pixels below the line at its x.
  const at = (dy: number) => [
    [200, 300 + dy],
    [300, 280 + dy],
  ]

  it.each([
    ['a fresh channel', {}, [[0, '#2962FF', 2, []], [15, '#2962FF', 1, [5, 4]], [30, '#2962FF', 2, []]]],
    ['a fresh channel with other overrides', { fillBackground: false, extendLeft: false }, [[0, '#2962FF', 2, []], [15, '#2962FF', 1, [5, 4]], [30, '#2962FF', 2, []]]],
    ['a channel stored before levels', { linecolor: '#ff0000', linewidth: 3, linestyle: 1, showMidline: false }, [[0, '#ff0000', 3, [3, 4.5]], [30, '#ff0000', 3, [3, 4.5]]]],
    ['an old channel with its midline pen', { showMidline: true, midlinecolor: '#00ff00', midlinewidth: 2, midlinestyle: 0 }, [[0, '#2962FF', 2, []], [15, '#00ff00', 2, []], [30, '#2962FF', 2, []]]],
    ['a channel with levels and an old key', { linecolor: '#ff0000', levels: channelLevels() }, [[0, '#2962FF', 2, []], [15, '#2962FF', 1, [5, 4]], [30, '#2962FF', 2, []]]],
  ] as const)('strokes the levels of %s', (_name, props, want) => {
    const got = lines(paint(drawing('LineToolParallelChannel', pts, { props })))
    expect(got).toEqual(want.map(([dy, color, width, dash]) => ({ pts: at(dy), color, width, dash })))
  })

  it('fills between the lowest and the highest shown level, and not with one level', () => {
    const only = (coeffs: number[]) => channelLevels().map((l) => ({ ...l, visible: coeffs.includes(l.coeff) }))
    const fill = fillsOf(paint(drawing('LineToolParallelChannel', pts)))
    expect(fill).toHaveLength(1)
    expect(fill[0]!.color).toBe('rgba(41, 98, 255, 0.2)')
    expect(pointsOf(fill[0]!.path)).toEqual([...at(0), ...at(30).reverse()])
    const wide = fillsOf(paint(drawing('LineToolParallelChannel', pts, { props: { levels: only([-0.25, 0, 1.25]) } })))
    expect(pointsOf(wide[0]!.path)).toEqual([...at(-7.5), ...at(37.5).reverse()])
    expect(fillsOf(paint(drawing('LineToolParallelChannel', pts, { props: { levels: only([0, 1]) } })))).toHaveLength(1)
    expect(fillsOf(paint(drawing('LineToolParallelChannel', pts, { props: { levels: only([0]) } })))).toEqual([])
  })

  it('draws only the first leg in the pen of level 0 before the third point', () => {
    expect(lines(paint(drawing('LineToolParallelChannel', pts.slice(0, 2))))).toEqual([{ pts: at(0), color: '#2962FF', width: 2, dash: [] }])
    const old = paint(drawing('LineToolParallelChannel', pts.slice(0, 2), { props: { linecolor: '#ff0000', linewidth: 4 } }))
    expect(lines(old)).toEqual([{ pts: at(0), color: '#ff0000', width: 4, dash: [] }])
  })

  it('lays its text on the first line, which alone runs through it', () => {
    const events = paint(drawing('LineToolParallelChannel', pts, { text: 'Box' }))
    expect(strokesOf(events)).toHaveLength(4)
    expect(textsOf(events)).toMatchObject([{ s: 'Box', tx: 250, ty: 290 }])
  })
})

describe('regression trend', () => {
  /** Bars 0..4 closing at 100, 102, 100, 102, 100: the fit is flat at 100.8. */
  const zigzag = (): EngineBar[] => [100, 102, 100, 102, 100].map((c, i) => ({ t: i * 3_600_000, o: c, h: c + 1, l: c - 1, c, v: 1 }))
  const ns = toolNamespace(storageWith(), linearFacade(zigzag()))
  const sd = Math.sqrt(0.96)
  const y = (p: number) => 500 - 2 * p

  it('fits over whole bars: bands, the deviation lines, the base and Pearson r below the lowest line', () => {
    const events = paint(drawing('LineToolRegressionTrend', [[-0.4, 50], [4.3, 60]]), ns)
    const [upBand, downBand] = fillsOf(events)
    expect(upBand!.color).toBe('rgba(41, 98, 255, 0.15)')
    expect(pointsOf(upBand!.path).map(([, py]) => +py.toFixed(4))).toEqual([y(100.8), y(100.8), y(100.8 + 2 * sd), y(100.8 + 2 * sd)].map((v) => +v.toFixed(4)))
    expect(downBand).toBeDefined()
    const got = lines(events)
    expect(got.map((l) => [l.pts[0]![0], l.pts[1]![0], +l.pts[0]![1].toFixed(4), l.color, l.dash])).toEqual([
      [100, 140, +y(100.8 + 2 * sd).toFixed(4), '#2962FF', []],
      [100, 140, +y(100.8 - 2 * sd).toFixed(4), '#2962FF', []],
      [100, 140, +y(100.8).toFixed(4), '#f23645', [5, 4]],
    ])
    expect(textsOf(events)).toMatchObject([{ s: '0.0000', x: 100, align: 'left', color: 'rgba(242, 54, 69, 1)', font: '12px Segoe UI, sans-serif' }])
    expect(textsOf(events)[0]!.y).toBeCloseTo(y(100.8 - 2 * sd) + 12)
  })

  it('offsets by the extreme residuals when deviations are off, and leaves out hidden lines and their bands', () => {
    const events = paint(
      drawing('LineToolRegressionTrend', [[0, 0], [4, 0]], { props: { useUpDeviation: false, useDownDeviation: false, showDown: false, showPearsons: false } }),
      ns,
    )
    expect(fillsOf(events)).toHaveLength(1)
    expect(lines(events).map((l) => +l.pts[0]![1].toFixed(4))).toEqual([+y(102).toFixed(4), +y(100.8).toFixed(4)])
    expect(textsOf(events)).toEqual([])
  })

  it.each([
    ['close', 2],
    ['open', 1],
    ['high', 4],
    ['low', 0.5],
    ['volume', 0],
    ['hl2', 2.25],
    ['hlc3', 13 / 6],
    ['ohlc4', 1.875],
    ['hlcc4', 2.125],
    ['median', 2],
  ])('reads %s as the source', (source, value) => {
    const flat = Array.from({ length: 5 }, (_, i): EngineBar => ({ t: i, o: 1, h: 4, l: 0.5, c: 2, v: Number.NaN }))
    const nsFlat = toolNamespace(storageWith(), linearFacade(flat))
    const events = paint(drawing('LineToolRegressionTrend', [[0, 0], [4, 0]], { props: { source, showUp: false, showDown: false } }), nsFlat)
    expect(lines(events)[0]!.pts[0]![1]).toBeCloseTo(y(value))
  })

  it('draws only the segment between its anchors over fewer than three bars', () => {
    for (const anchors of [
      [
        [1, 100],
        [2.4, 90],
      ],
      [
        [-6, 100],
        [0.4, 90],
      ],
    ] as [number, number][][]) {
      const events = paint(drawing('LineToolRegressionTrend', anchors), ns)
      expect(lines(events)).toEqual([{ pts: anchors.map(([i, p]) => [100 + 10 * i, y(p)]), color: '#f23645', width: 1, dash: [5, 4] }])
      expect(fillsOf(events)).toEqual([])
    }
  })

  it('keeps the look of a drawing stored under the older names, each only where the new one is not set', () => {
    const old = { deviation: 1, linecolor: '#ff0000', midlinecolor: '#00ff00', midlinestyle: 0, showMidline: true, extendRight: true, upcolor: '#0000ff' }
    const got = lines(paint(drawing('LineToolRegressionTrend', [[0, 0], [4, 0]], { props: old }), ns))
    expect(got.map((l) => [l.color, +l.pts[0]![1].toFixed(4), l.pts[1]![0], l.dash])).toEqual([
      ['#0000ff', +y(100.8 + sd).toFixed(4), 100 + 10 * (4 + FAR / 10), []],
      ['#ff0000', +y(100.8 - sd).toFixed(4), 100 + 10 * (4 + FAR / 10), []],
      ['#00ff00', +y(100.8).toFixed(4), 100 + 10 * (4 + FAR / 10), []],
    ])
    const hidden = lines(paint(drawing('LineToolRegressionTrend', [[0, 0], [4, 0]], { props: { showMidline: false } }), ns))
    expect(hidden).toHaveLength(2)
  })
})

describe('flat top/bottom and disjoint channel', () => {
  const pts: [number, number][] = [
    [10, 100],
    [20, 120],
    [15, 90],
  ]

  it.each([
    ['LineToolFlatBottom', [300, 320], ['100.00', '120.00', '90.00', '90.00']],
    ['LineToolDisjointAngle', [300, 360], ['100.00', '120.00', '90.00', '70.00']],
  ] as const)('%s: two edges, the fill between, line ends and price tags outside', (type, end, prices) => {
    const props = { showPrices: true, pricebold: true, leftEnd: 1, extendRight: true }
    const events = paint(drawing(type, pts, { props }))
    const [a, b] = lines(events)
    expect(a!.pts).toEqual([[200, 300], expect.any(Array)])
    expect(b!.pts[0]).toEqual([200, 320])
    // The second edge runs along its direction to FAR.
    const len = Math.hypot(end[0] - 200, end[1] - 320)
    expect(b!.pts[1]![0]).toBeCloseTo(end[0] + ((end[0] - 200) / len) * FAR)
    const fills = fillsOf(events)
    expect(fills[0]!.color).toBe('rgba(41, 98, 255, 0.12)')
    // Arrow heads at both edges' P0 sides only (the right side is extended).
    expect(fills.slice(1, 3).map((f) => pointsOf(f.path)[0])).toEqual([
      [200, 300],
      [200, 320],
    ])
    const tags = textsOf(events)
    expect(tags.map((t) => t.s)).toEqual(prices)
    expect(tags.map((t) => t.font)).toEqual(Array(4).fill('bold 12px Segoe UI, sans-serif'))
    // Left ends grow leftwards from 6 pixels before the point, right ends rightwards from 6 after.
    expect(tags[0]!.x).toBe(194 - (36 + 10) + 5)
    expect(tags[1]!.x).toBe(306 + 5)
  })

  it('draws only the first leg in the line pen before the third point', () => {
    expect(lines(paint(drawing('LineToolDisjointAngle', pts.slice(0, 2))))).toEqual([{ pts: [[200, 300], [300, 260]], color: '#2962FF', width: 2, dash: [] }])
  })
})

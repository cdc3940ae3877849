import { describe, expect, it } from 'vitest'
import type { ChartDrawing } from '../engine/types'
import { fillsOf, paintEvents, paintRecorder, pointsOf, strokesOf, textsOf, type PaintEvent } from '../testing/paintRecorder'
import { drawing, toolNamespace } from '../testing/toolFixture'
import { ext, FAR } from './geometry'

// x = 100 + 10·i, y = 500 − 2·p; plot 800 by 500.
const QZ = toolNamespace()

function paint(d: ChartDrawing, selected = false, ns = QZ): PaintEvent[] {
  const { rec, ctx } = paintRecorder()
  const P = d.pts.map((q) => ns.X!.pt(q))
  ns.R![d.type]!(ctx, P, d, ns.P!(d), selected)
  return paintEvents(rec)
}

const ends = (e: PaintEvent[]) => strokesOf(e).map((s) => pointsOf(s.path))

describe('trend line and its kin', () => {
  it('strokes the anchors in the line pen, extended as the tool says', () => {
    const P: [number, number][] = [
      [200, 300],
      [300, 260],
    ]
    for (const [type, back, fwd] of [
      ['LineToolTrendLine', false, false],
      ['LineToolRay', false, true],
      ['LineToolExtended', true, true],
      ['LineToolTrendAngle', false, false],
    ] as const) {
      const events = paint(drawing(type, [[10, 100], [20, 120]], { props: { linewidth: 3, linestyle: 1 } }))
      const s = strokesOf(events)[0]!
      expect(pointsOf(s.path), type).toEqual(ext(P[0]!, P[1]!, back, fwd))
      expect(s).toMatchObject({ color: '#2962FF', width: 3, dash: [3, 4.5] })
    }
  })

  it('marks ends only on sides not extended, the middle point, and price tags outside the anchors', () => {
    const d = drawing('LineToolTrendLine', [[20, 120], [10, 100]], {
      props: { leftEnd: 1, rightEnd: 2, extendRight: true, showMiddlePoint: true, showPriceLabels: true },
    })
    const events = paint(d)
    const fills = fillsOf(events)
    // The arrow head at P0 (the right anchor, as this line points left); no dot at the extended side.
    expect(pointsOf(fills[0]!.path)[0]).toEqual([300, 260])
    expect(fills[1]!.path).toEqual([{ kind: 'arc', x: 250, y: 280, r: 4, a0: 0, a1: 2 * Math.PI, ccw: false }])
    expect(textsOf(events).map((t) => [t.s, t.x, t.y])).toEqual([
      ['100.00', 200 - 6 - 46 + 5, 300],
      ['120.00', 306 + 5, 260],
    ])
  })

  it('draws the trend angle: dashed reference, arc to the line and the degrees', () => {
    const events = paint(drawing('LineToolTrendAngle', [[10, 100], [20, 120]]))
    const [, ref, arc] = strokesOf(events)
    expect(pointsOf(ref!.path)).toEqual([
      [200, 300],
      [260, 300],
    ])
    expect(ref).toMatchObject({ dash: [3, 3], width: 1 })
    const deg = (Math.atan2(40, 100) * 180) / Math.PI
    expect(arc!.path[0]).toMatchObject({ kind: 'arc', x: 200, y: 300, r: 30, a0: 0, ccw: true })
    expect((arc!.path[0] as { a1: number }).a1).toBeCloseTo((-deg * Math.PI) / 180)
    expect(textsOf(events)).toMatchObject([{ s: deg.toFixed(1) + '°', x: 236, y: 290, align: 'left' }])
  })
})

describe('text on lines', () => {
  const size = 14
  const lineH = 1.25 * size
  const right = { a: [200, 300], b: [300, 260] } as const
  const angle = Math.atan2(-40, 100)

  it.each([
    // align, position, line points right, origin, canvas align, first line's offset
    ['left', 'top', true, right.a, 'left', -(0.5 * size + 4) - lineH],
    ['center', 'center', true, [250, 280], 'center', -lineH / 2],
    ['right', 'bottom', true, right.b, 'right', 0.5 * size + 4],
    ['left', 'bottom', false, right.b, 'right', 0.5 * size + 4],
    ['center', 'top', false, [250, 280], 'center', -(0.5 * size + 4) - lineH],
    ['right', 'center', false, right.a, 'left', -lineH / 2],
  ] as const)('places %s, %s text (line pointing right: %s)', (textAlign, textPosition, pointsRight, origin, align, v) => {
    const pts: [number, number][] = pointsRight
      ? [
          [10, 100],
          [20, 120],
        ]
      : [
          [20, 120],
          [10, 100],
        ]
    const d = drawing('LineToolTrendLine', pts, { text: 'Up\nDown', props: { textAlign, textPosition, textcolor: '#ff0000' } })
    const texts = textsOf(paint(d))
    expect(texts.map((t) => [t.s, t.y])).toEqual([
      ['Up', v],
      ['Down', v + lineH],
    ])
    // Turned so that it reads left to right whichever way the line points.
    expect(texts[0]).toMatchObject({ tx: origin[0], ty: origin[1], align, x: 0, color: '#ff0000', font: '14px Segoe UI, sans-serif', direction: 'ltr' })
    expect(texts[0]!.rot).toBeCloseTo(angle)
  })

  it.each([
    ['the older keys of a drawing stored before the new ones', { horzLabelsAlign: 'right', vertLabelsAlign: 'middle' }, 'right', 0],
    ['the new keys over the older ones', { horzLabelsAlign: 'right', vertLabelsAlign: 'top', textAlign: 'left', textPosition: 'bottom' }, 'left', 11],
    ['the factory values without either', {}, 'center', 0],
  ])('aligns by %s', (_name, props, align, v) => {
    const d = drawing('LineToolTrendLine', [[10, 100], [20, 120]], { text: 'x', props })
    expect(textsOf(paint(d))[0]).toMatchObject({ align, y: v })
  })

  it('interrupts a dashed line around its label and keeps the dash rhythm after the gap', () => {
    // A level line from (200, 300) to (500, 300); "Gap" is 18 pixels wide at its middle (350).
    const d = drawing('LineToolTrendLine', [[10, 100], [40, 100]], { text: 'Gap', props: { linestyle: 2 } })
    const [before, after] = strokesOf(paint(d))
    // Text ±9, then 5 pixels and half the pen width plus 2 on each side.
    expect(pointsOf(before!.path)).toEqual([
      [200, 300],
      [333, 300],
    ])
    expect(pointsOf(after!.path)).toEqual([
      [367, 300],
      [500, 300],
    ])
    expect(before).toMatchObject({ dash: [8, 6], offset: 0 })
    expect(after).toMatchObject({ dash: [8, 6], offset: 167 })
  })

  it('leaves the line whole where the label stands beside it', () => {
    for (const textPosition of ['top', 'bottom']) {
      const d = drawing('LineToolTrendLine', [[10, 100], [40, 100]], { text: 'Gap', props: { textPosition } })
      expect(ends(paint(d))).toEqual([
        [
          [200, 300],
          [500, 300],
        ],
      ])
    }
  })

  it('cuts the gap across a slanted, extended line in the label frame', () => {
    const d = drawing('LineToolExtended', [[10, 100], [20, 120]], { text: 'Slope' })
    const [before, after] = strokesOf(paint(d))
    const [a, b] = ext([200, 300], [300, 260], true, true)
    const len = Math.hypot(b[0] - a[0], b[1] - a[1])
    const gapEnd = pointsOf(after!.path)[0]!
    // The gap is centred on the middle of the anchors and spans the text (30) plus 2·(5 + 3).
    const gapStart = pointsOf(before!.path)[1]!
    expect(Math.hypot(gapEnd[0] - gapStart[0], gapEnd[1] - gapStart[1])).toBeCloseTo(46)
    expect((gapStart[0] + gapEnd[0]) / 2).toBeCloseTo(250)
    expect(after!.offset).toBeCloseTo(len - Math.hypot(b[0] - gapEnd[0], b[1] - gapEnd[1]))
  })
})

describe('stats', () => {
  const ns15 = toolNamespace()
  ns15.state = { interval: '15m' } as typeof ns15.state

  it.each([
    [{ showPriceRange: true }, ['+2.00']],
    [{ showPercentPriceRange: true, showPipsPriceRange: true }, ['(2.00%) 200 pips']],
    [{ showPriceRange: true, showPercentPriceRange: true, showBarsRange: true, showDateTimeRange: true }, ['+2.00 (2.00%)', '24 bars, 6h']],
    [{ showDateTimeRange: true, showDistance: true, showAngle: true }, ['6h', '240 px', '0.95°']],
  ])('writes %j as %j', (props, lines) => {
    const d = drawing('LineToolTrendLine', [[10, 100], [34, 102]], { props: { ...props, alwaysShowStats: true } })
    expect(textsOf(paint(d, false, ns15)).map((t) => t.s)).toEqual(lines)
  })

  it('writes a falling move with its sign and shows the stats only when always on or selected', () => {
    const d = drawing('LineToolTrendLine', [[34, 102], [10, 100]], { props: { showPriceRange: true, showBarsRange: true } })
    expect(textsOf(paint(d, false))).toEqual([])
    expect(textsOf(paint(d, true)).map((t) => t.s)).toEqual(['-2.00', '-24 bars'])
  })

  it.each([
    [0, 200, 300],
    [1, 320, 298],
    [2, 440, 296],
    [3, 440, 296],
  ])('stands 12 pixels below the point of stats position %s', (statsPosition, x, y) => {
    // P1 lies left of P0: "left" is the left anchor on screen.
    const d = drawing('LineToolInfoLine', [[34, 102], [10, 100]], { props: { statsPosition, showPercentPriceRange: false, showAngle: false } })
    const texts = textsOf(paint(d)).filter((t) => t.s.includes('bars') || t.s.startsWith('-'))
    // The box's top 12 below the point; its first line's middle 4 + 8 below that.
    expect(texts[0]).toMatchObject({ x, y: y + 24 })
    expect(fillsOf(paint(d))[0]!.color).toBe('#363a45')
  })
})

describe('horizontal, vertical and cross lines', () => {
  it('runs the horizontal line across, its ray from the anchor, each with its label span and price tag', () => {
    const line = paint(drawing('LineToolHorzLine', [[10, 100]], { text: 'Mid' }))
    expect(ends(line)[0]).toEqual([
      [-FAR, 300],
      [351, 300],
    ])
    // Centred on the span 6..730 (the price tag takes the last 70 pixels).
    expect(textsOf(line)[0]).toMatchObject({ s: 'Mid', tx: 368, ty: 300, rot: 0 })
    expect(textsOf(line)[1]).toMatchObject({ s: '100.00', x: 798 - 46 + 5, y: 300 })
    // Without a price tag the span runs to 6 pixels from the edge; a left label 6 pixels after the
    // anchor leaves the ray's start inside its gap.
    const ray = paint(drawing('LineToolHorzRay', [[10, 100]], { text: 'Ray', props: { showPrice: false, textAlign: 'left' } }))
    expect(ends(ray)).toEqual([
      [
        [232, 300],
        [FAR, 300],
      ],
    ])
    expect(textsOf(ray)).toMatchObject([{ s: 'Ray', tx: 206, ty: 300, align: 'left' }])
    const end = paint(drawing('LineToolHorzRay', [[10, 100]], { text: 'Ray', props: { showPrice: false, textAlign: 'right' } }))
    expect(textsOf(end)).toMatchObject([{ tx: 794, align: 'right' }])
    expect(ends(end)[0]![0]).toEqual([200, 300])
  })

  it('reads the vertical line label from bottom to top and tags its time at the bottom', () => {
    const events = paint(drawing('LineToolVertLine', [[10, 100]], { text: 'News', props: { textPosition: 'center' } }))
    const [label, tag] = textsOf(events)
    expect(label).toMatchObject({ s: 'News', tx: 200, ty: 240, align: 'center' })
    expect(label!.rot).toBeCloseTo(-Math.PI / 2)
    expect(tag).toMatchObject({ s: '10', y: 488 })
    expect(strokesOf(events).map((s) => pointsOf(s.path))).toEqual([
      [
        [200, -FAR],
        [200, 220],
      ],
      [
        [200, 260],
        [200, FAR],
      ],
    ])
  })

  it('draws both lines of the cross line with its tags and no text', () => {
    const events = paint(drawing('LineToolCrossLine', [[10, 100]], { text: 'ignored' }))
    expect(ends(events)).toEqual([
      [
        [-FAR, 300],
        [FAR, 300],
      ],
      [
        [200, -FAR],
        [200, FAR],
      ],
    ])
    expect(strokesOf(events)[0]).toMatchObject({ width: 1 })
    expect(textsOf(events).map((t) => t.s)).toEqual(['100.00', '10'])
  })
})

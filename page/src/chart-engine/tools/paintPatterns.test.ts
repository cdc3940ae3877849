import { describe, expect, it } from 'vitest'
import type { ChartDrawing } from '../engine/types'
import { fillsOf, paintEvents, paintRecorder, pointsOf, strokesOf, textsOf, type PaintEvent } from '../testing/paintRecorder'
import { drawing, toolNamespace } from '../testing/toolFixture'

// x = 100 + 10·i, y = 500 − 2·p.
const QZ = toolNamespace()

function paint(d: ChartDrawing, selected = false): PaintEvent[] {
  const { rec, ctx } = paintRecorder()
  QZ.R![d.type]!(ctx, d.pts.map((q) => QZ.X!.pt(q)), d, QZ.P!(d), selected)
  return paintEvents(rec)
}

const texts = (e: PaintEvent[]) => textsOf(e).map((t) => t.s)
const dotted = (e: PaintEvent[]) => strokesOf(e).filter((s) => s.dash.length > 0 && s.width === 1)

describe('chart patterns', () => {
  // X 100, A 120, B 110, C 116, D 104: XA 20, AB 10, BC 6, CD 12, AD 16, XC 16.
  const xabcd: [number, number][] = [
    [0, 100],
    [5, 120],
    [10, 110],
    [15, 116],
    [20, 104],
  ]

  it.each([
    ['XABCD', 'LineTool5PointsPattern', ['0.5', '0.6', '2', '0.8', 'X', 'A', 'B', 'C', 'D']],
    ['Cypher', 'LineToolCypherPattern', ['0.5', '0.8', '2', '0.75', 'X', 'A', 'B', 'C', 'D']],
    ['ABCD', 'LineToolABCD', ['0.5', '0.6', 'A', 'B', 'C', 'D']],
  ])('%s writes its ratios on the guides, then the point names', (_name, type, want) => {
    const events = paint(drawing(type, type === 'LineToolABCD' ? xabcd.slice(0, 4) : xabcd))
    expect(texts(events)).toEqual(want)
    const guides = dotted(events)
    expect(guides).toHaveLength(type === 'LineToolABCD' ? 2 : 4)
    expect(guides[0]!).toMatchObject({ color: type === 'LineToolABCD' ? '#089981' : '#2962FF', dash: [1, 2] })
  })

  it('three drives writes two decimals and no names', () => {
    // Drives 1-2 of 30, 2-3 of 10, 3-4 of 30, 4-5 of 7.
    const pts: [number, number][] = [[0, 100], [3, 130], [6, 100], [9, 110], [12, 80], [15, 87], [18, 60]]
    expect(texts(paint(drawing('LineToolThreeDrivers', pts)))).toEqual(['0.33', '0.23'])
  })

  it('a pattern being built shows what its points allow: one fill, the X-B guide, three names', () => {
    const events = paint(drawing('LineTool5PointsPattern', xabcd.slice(0, 3)))
    const fills = fillsOf(events).filter((f) => f.color === 'rgba(41, 98, 255, 0.15)')
    expect(fills.map((f) => pointsOf(f.path))).toEqual([[[100, 300], [150, 260], [200, 280]]])
    expect(dotted(events).map((s) => pointsOf(s.path))).toEqual([[[100, 300], [200, 280]]])
    expect(texts(events)).toEqual(['0.5', 'X', 'A', 'B'])
  })

  it('leaves out a ratio that is not a number, and flips the label sides when the first leg falls', () => {
    const flat = paint(drawing('LineToolABCD', [[0, 100], [5, 100], [10, 110]]))
    expect(texts(flat)).toEqual(['A', 'B', 'C'])
    const y = (e: PaintEvent[], s: string) => textsOf(e).find((t) => t.s === s)!.y
    const rising = paint(drawing('LineToolABCD', [[0, 100], [5, 120], [10, 110]]))
    const falling = paint(drawing('LineToolABCD', [[0, 120], [5, 100], [10, 110]]))
    // Rising: A (even) below its point at 300, B (odd) above its point at 260.
    expect(y(rising, 'A')).toBeGreaterThan(300)
    expect(y(rising, 'B')).toBeLessThan(260)
    expect(y(falling, 'A')).toBeLessThan(260)
    expect(y(falling, 'B')).toBeGreaterThan(300)
  })
})

describe('head and shoulders', () => {
  const dotted1 = (e: PaintEvent[]) => dotted(e).map((s) => pointsOf(s.path))

  it('ends the neckline at its crossings with the outer legs', () => {
    // Troughs at 100 (bars 4 and 8): the neckline is flat at y 300; the legs cross it at bars 1 and 11.
    const pts: [number, number][] = [[0, 90], [2, 110], [4, 100], [6, 130], [8, 100], [10, 110], [12, 90]]
    const events = paint(drawing('LineToolHeadAndShoulders', pts))
    expect(dotted1(events)).toEqual([[[110, 300], [210, 300]]])
    expect(fillsOf(events).filter((f) => f.color === 'rgba(8, 153, 129, 0.15)')).toHaveLength(3)
    expect(texts(events)).toEqual(['Left Shoulder', 'Head', 'Right Shoulder'])
  })

  it('ends the neckline at the trough when a leg runs parallel to it or is missing', () => {
    // Leg 0-1 rises 10 a bar, as does the neckline through bars 4 and 8.
    const parallel = paint(drawing('LineToolHeadAndShoulders', [[0, 100], [2, 120], [4, 105], [6, 160], [8, 145], [10, 150], [12, 100]]))
    expect(dotted1(parallel)[0]![0]).toEqual([140, 290])
    const building = paint(drawing('LineToolHeadAndShoulders', [[0, 90], [2, 110], [4, 100], [6, 130], [8, 100]]))
    expect(dotted1(building)).toEqual([[[110, 300], [180, 300]]])
    expect(texts(building)).toEqual(['Left Shoulder', 'Head'])
  })
})

describe('triangle pattern', () => {
  const TRI_FILL = 'rgba(103, 58, 183, 0.15)'

  it('closes the triangle at the anchor farthest from an apex beside the anchors', () => {
    // A-C falls from 120 to 110, B-D rises from 80 to 90: they meet at bar 8.5 (apex right of all).
    const events = paint(drawing('LineToolTrianglePattern', [[0, 120], [1, 80], [4, 110], [5, 90]]))
    const tri = fillsOf(events).filter((f) => f.color === TRI_FILL)
    expect(tri).toHaveLength(1)
    expect(pointsOf(tri[0]!.path)[0]!.map((v) => +v.toFixed(6))).toEqual([185, 302.5])
    // The closing side at the smallest x, dotted; A-C and B-D are not drawn on their own.
    expect(dotted(events).map((s) => pointsOf(s.path))).toEqual([[[100, 260], [100, 345]]])
    expect(texts(events)).toEqual(['A', 'B', 'C', 'D'])
  })

  it('draws only A-C and B-D when the apex lies between the anchors', () => {
    const events = paint(drawing('LineToolTrianglePattern', [[0, 120], [10, 80], [4, 80], [6, 120]]))
    expect(fillsOf(events).filter((f) => f.color === TRI_FILL)).toEqual([])
    const lines = strokesOf(events).map((s) => pointsOf(s.path))
    expect(lines).toEqual([
      [[100, 260], [140, 340]],
      [[200, 340], [160, 260]],
      [[100, 260], [200, 340], [140, 340], [160, 260]],
    ])
  })
})

describe('Elliott waves', () => {
  it.each([
    ['3', 'Cycle', 'III', false],
    ['5', 'Grand supercycle', 'V', true],
    ['4', 'Supercycle', '(IV)', false],
    ['3', 'Minute', 'iii', true],
    ['B', 'Minute', 'b', true],
    ['A', 'Subminuette', 'a', false],
    ['0', 'Minuette', '(0)', false],
    ['0', 'Cycle', '0', false],
    ['2', 'Intermediate', '(2)', false],
    ['5', 'Micro', '5', true],
    ['W', 'no such degree', '(W)', false],
  ])('labels %s at degree %s as %s', (label, degree, text, ring) => {
    expect(QZ.waveLabel!(label, degree)).toEqual({ text, ring })
  })

  const impulse: [number, number][] = [[0, 100], [2, 110], [4, 105], [6, 125], [8, 118], [10, 135]]

  it('labels an impulse by its degree, in rings where the degree has them', () => {
    const cycle = paint(drawing('LineToolElliottImpulse', impulse, { props: { degree: 'Cycle' } }))
    expect(texts(cycle)).toEqual(['0', 'I', 'II', 'III', 'IV', 'V'])
    expect(strokesOf(cycle)).toHaveLength(1)
    const minute = paint(drawing('LineToolElliottImpulse', impulse, { props: { degree: 'Minute' } }))
    expect(texts(minute)).toEqual(['0', 'i', 'ii', 'iii', 'iv', 'v'])
    const rings = strokesOf(minute).filter((s) => s.path[0]?.kind === 'arc')
    expect(rings).toHaveLength(6)
    // "iii" is 18 pixels wide against a size of 12: radius 18 / 2 + 3.
    expect(rings[3]!.path[0]).toMatchObject({ kind: 'arc', x: 160, r: 12, a0: 0 })
    expect(rings[3]!.width).toBe(1)
  })

  it('places labels size + 2 (size + 6 with a ring) from the point, and hides the wave on request', () => {
    const plain = textsOf(paint(drawing('LineToolElliottCorrection', impulse.slice(0, 4), { props: { degree: 'Minor', showWave: false } })))
    // The first leg rises: the origin (even) below, A (odd) above.
    expect(plain.map((t) => [t.s, t.x, t.y])).toEqual([['0', 100, 314], ['A', 120, 266], ['B', 140, 304], ['C', 160, 236]])
    expect(strokesOf(paint(drawing('LineToolElliottCorrection', impulse.slice(0, 4), { props: { showWave: false } })))).toEqual([])
    const ringed = textsOf(paint(drawing('LineToolElliottCorrection', impulse.slice(0, 2), { props: { degree: 'Primary', fontsize: 10 } })))
    expect(ringed.map((t) => t.y)).toEqual([316, 264])
  })
})

describe('sine line', () => {
  it('waves through both anchors from x −200 to 4000 every 2 pixels', () => {
    const [s] = strokesOf(paint(drawing('LineToolSineLine', [[0, 110], [4, 90]])))
    const pts = pointsOf(s!.path)
    expect(pts).toHaveLength(2101)
    expect(pts[0]![0]).toBe(-200)
    expect(pts[2100]![0]).toBe(4000)
    const at = (x: number) => pts.find((q) => q[0] === x)![1]
    expect(at(100)).toBeCloseTo(280)
    expect(at(140)).toBeCloseTo(320)
    expect(at(180)).toBeCloseTo(280)
    expect(at(120)).toBeCloseTo(300)
  })
})

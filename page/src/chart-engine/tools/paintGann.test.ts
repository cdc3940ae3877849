import { describe, expect, it } from 'vitest'
import type { ChartDrawing } from '../engine/types'
import { fillsOf, paintEvents, paintRecorder, pointsOf, strokesOf, textsOf, type PaintEvent } from '../testing/paintRecorder'
import { drawing, toolNamespace } from '../testing/toolFixture'
import type { Level } from './factory'
import { FAR } from './geometry'

// x = 100 + 10·i, y = 500 − 2·p.
const QZ = toolNamespace()

function paint(d: ChartDrawing): PaintEvent[] {
  const { rec, ctx } = paintRecorder()
  QZ.R![d.type]!(ctx, d.pts.map((q) => QZ.X!.pt(q)), d, QZ.P!(d), false)
  return paintEvents(rec)
}

const lines = (e: PaintEvent[]) => strokesOf(e).map((s) => ({ pts: pointsOf(s.path), color: s.color, width: s.width, dash: s.dash }))
const shown = (type: string, coeffs: number[], key = 'levels'): Level[] =>
  (QZ.FACTORY![type]![key] as Level[]).map((l) => ({ ...l, visible: coeffs.includes(l.coeff) }))

describe('Gann ratios', () => {
  it.each([
    [1 / 8, '1/8'],
    [0.25, '1/4'],
    [1 / 3, '1/3'],
    [0.5, '1/2'],
    [1, '1/1'],
    [1.5, '1.5/1'],
    [2, '2/1'],
    [8, '8/1'],
    [0, ''],
  ])('writes %s as %j', (k, s) => {
    expect(QZ.gannRatio!(k)).toBe(s)
  })
})

describe('Gann fan', () => {
  // P0 (200, 300), P1 (300, 200).
  const pts: [number, number][] = [
    [10, 100],
    [20, 150],
  ]

  it('casts a ray per positive ratio through its point, fills between rays and labels each ratio', () => {
    const levels = (QZ.FACTORY!.LineToolGannFan!.levels as Level[]).map((l, k) => ({ ...l, coeff: k === 0 ? -1 : k === 1 ? 0 : l.coeff }))
    const events = paint(drawing('LineToolGannFan', pts, { props: { levels: levels.filter((l) => l.coeff <= 0 || l.coeff === 0.5 || l.coeff === 2) } }))
    const [half, two] = lines(events)
    expect(lines(events)).toHaveLength(2)
    // 1/2 passes (250, 200); 2/1 passes (300, 250).
    expect(half!.pts[0]).toEqual([200, 300])
    expect(half!.pts[1]![0]).toBeCloseTo(200 + (50 / Math.hypot(50, 100)) * (Math.hypot(50, 100) + FAR))
    expect(two!.pts[1]![1]).toBeCloseTo(300 - (50 / Math.hypot(100, 50)) * (Math.hypot(100, 50) + FAR))
    expect([half!.color, two!.color]).toEqual(['#a5d6a7', '#1848cc'])
    expect(fillsOf(events).map((f) => [pointsOf(f.path), f.color])).toEqual([
      [
        [
          [200, 300],
          [250, 200],
          [300, 250],
        ],
        'rgba(24, 72, 204, 0.2)',
      ],
    ])
    expect(textsOf(events).map((t) => [t.s, t.x, t.y, t.color])).toEqual([
      ['1/2', 254, 192, '#a5d6a7'],
      ['2/1', 304, 242, '#1848cc'],
    ])
  })

  it('leaves out the labels and the fill when switched off', () => {
    const events = paint(drawing('LineToolGannFan', pts, { props: { showLabels: false, fillBackground: false } }))
    expect(lines(events)).toHaveLength(9)
    expect(textsOf(events)).toEqual([])
    expect(fillsOf(events)).toEqual([])
  })
})

describe('Gann box', () => {
  // The box from (200, 200) to (300, 300); P0 is its bottom left.
  const pts: [number, number][] = [
    [10, 100],
    [20, 150],
  ]
  const box = (props: Record<string, unknown> = {}) =>
    drawing('LineToolGannSquare', pts, {
      props: { levels: shown('LineToolGannSquare', [0, 0.25, 1]), timeLevels: shown('LineToolGannSquare', [0, 0.5], 'timeLevels'), ...props },
    })

  it('lays price levels up from the bottom and time levels right from the left, with bands, strips and labels', () => {
    const events = paint(box({ timeBackgroundAlpha: 40 }))
    expect(lines(events).map((l) => [l.pts, l.color])).toEqual([
      [[[200, 300], [300, 300]], '#787b86'],
      [[[200, 275], [300, 275]], '#ff9800'],
      [[[200, 200], [300, 200]], '#787b86'],
      [[[200, 200], [200, 300]], '#787b86'],
      [[[250, 200], [250, 300]], '#4caf50'],
    ])
    expect(fillsOf(events).map((f) => [f.color, f.rect])).toEqual([
      ['rgba(255, 152, 0, 0.2)', [200, 275, 100, 25]],
      ['rgba(120, 123, 134, 0.2)', [200, 200, 100, 75]],
      ['rgba(76, 175, 80, 0.4)', [200, 200, 50, 100]],
    ])
    const texts = textsOf(events).map((t) => [t.s, t.x, t.y, t.align])
    expect(texts.slice(0, 2)).toEqual([
      ['0', 196, 300, 'right'],
      ['0', 304, 300, 'left'],
    ])
    expect(texts.slice(-2)).toEqual([
      ['0.5', 250, 192, 'center'],
      ['0.5', 250, 308, 'center'],
    ])
  })

  it('reverses the levels, draws the diagonals in their colour with the level pen, and drops switched-off parts', () => {
    const events = paint(
      box({ reverse: true, showDiagonals: true, levelsWidth: 2, levelsStyle: 1, fillBackground: false, fillTimeBackground: false, showLeftLabels: false, showTopLabels: false }),
    )
    const got = lines(events)
    expect(got[0]!.pts[0]).toEqual([200, 200])
    expect(got.slice(-2)).toEqual([
      { pts: [[200, 300], [300, 200]], color: '#f23645', width: 2, dash: [2, 3] },
      { pts: [[200, 200], [300, 300]], color: '#f23645', width: 2, dash: [2, 3] },
    ])
    expect(fillsOf(events)).toEqual([])
    const aligns = textsOf(events).map((t) => [t.align, t.y > 300 || t.y < 200 ? 'outside' : 'beside'])
    expect(aligns).toEqual([...Array(3).fill(['left', 'beside']), ...Array(2).fill(['center', 'outside'])])
  })
})

import { describe, expect, it } from 'vitest'
import type { ChartDrawing } from '../engine/types'
import { fillsOf, paintEvents, paintRecorder, pointsOf, strokesOf, type PaintEvent } from '../testing/paintRecorder'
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

// P0 (200, 300), P1 (300, 260), P2 (300, 340): the median aims at m = (300, 300).
const PTS: [number, number][] = [
  [10, 100],
  [20, 120],
  [20, 80],
]
const lines = (e: PaintEvent[]) => strokesOf(e).map((s) => ({ pts: pointsOf(s.path), color: s.color, width: s.width }))
const levelsWith = (visible: number[]): Level[] =>
  (QZ.FACTORY!.LineToolPitchfork!.levels as Level[]).map((l) => ({ ...l, visible: visible.includes(l.coeff) }))
const ray = (x: number, y: number) => [
  [x, y],
  [x + 100 + FAR, y],
]

describe('pitchforks', () => {
  it('strokes each shown level on both sides, the handle in the pen of level 1, then the median in the midline pen', () => {
    expect(lines(paint(drawing('LineToolPitchfork', PTS)))).toEqual([
      { pts: ray(300, 280), color: '#089981', width: 1 },
      { pts: ray(300, 320), color: '#089981', width: 1 },
      { pts: ray(300, 260), color: '#2962FF', width: 1 },
      { pts: ray(300, 340), color: '#2962FF', width: 1 },
      { pts: [[300, 260], [300, 340]], color: '#2962FF', width: 1 },
      { pts: [[200, 300], [300 + FAR, 300]], color: '#f23645', width: 1 },
    ])
  })

  it.each([
    ['LineToolPitchfork', [200, 300]],
    ['LineToolSchiffPitchfork2', [200, 280]],
    ['LineToolSchiffPitchfork', [250, 280]],
    ['LineToolInsidePitchfork', [250, 300]],
  ] as const)('starts the median of %s at %j', (type, start) => {
    const median = lines(paint(drawing(type, PTS))).at(-1)!
    expect(median.pts[0]).toEqual(start)
    expect(median.color).toBe('#f23645')
    expect(QZ.forkStart!(type, PTS.map(([i, p]) => QZ.X!.pt({ i, p })))).toEqual(start)
  })

  it('fills the bands between consecutive levels on both sides in each level colour at the background opacity', () => {
    const fills = fillsOf(paint(drawing('LineToolPitchfork', PTS, { props: { backgroundAlpha: 50 } })))
    expect(fills.map((f) => f.color)).toEqual(['rgba(8, 153, 129, 0.5)', 'rgba(8, 153, 129, 0.5)', 'rgba(41, 98, 255, 0.5)', 'rgba(41, 98, 255, 0.5)'])
    // The first band reaches from the line through m to level 0.5; the next from 0.5 to 1.
    expect(pointsOf(fills[0]!.path)).toEqual([...ray(300, 300), ...ray(300, 280).reverse()])
    expect(pointsOf(fills[3]!.path)).toEqual([...ray(300, 320), ...ray(300, 340).reverse()])
    expect(fillsOf(paint(drawing('LineToolPitchfork', PTS, { props: { fillBackground: false } })))).toEqual([])
  })

  it('runs the lines backwards too with extendLines, and the bands with them', () => {
    const events = paint(drawing('LineToolPitchfork', PTS, { props: { extendLines: true } }))
    expect(lines(events)[0]!.pts).toEqual([
      [300 - FAR, 280],
      [400 + FAR, 280],
    ])
    expect(pointsOf(fillsOf(events)[0]!.path)[0]).toEqual([300 - FAR, 300])
  })

  it.each([
    ['the outermost shown level without level 1', [0.25, 0.5], '#089981'],
    ['level 1 when shown', [1, 2], '#2962FF'],
  ])('draws the handle in the pen of %s', (_name, shown, color) => {
    const handle = lines(paint(drawing('LineToolPitchfork', PTS, { props: { levels: levelsWith(shown) } }))).at(-2)!
    expect(handle).toEqual({ pts: [[300, 260], [300, 340]], color, width: 1 })
  })

  it('leaves out the handle without shown levels and the median when switched off', () => {
    expect(lines(paint(drawing('LineToolPitchfork', PTS, { props: { levels: levelsWith([]) } })))).toEqual([
      { pts: [[200, 300], [300 + FAR, 300]], color: '#f23645', width: 1 },
    ])
    expect(lines(paint(drawing('LineToolPitchfork', PTS, { props: { showMidline: false } })))).toHaveLength(5)
  })

  it('draws only the first leg in the midline pen before the third point', () => {
    const d = drawing('LineToolInsidePitchfork', PTS.slice(0, 2), { props: { midlinecolor: '#00ff00', midlinewidth: 3 } })
    expect(lines(paint(d))).toEqual([{ pts: [[200, 300], [300, 260]], color: '#00ff00', width: 3 }])
  })
})

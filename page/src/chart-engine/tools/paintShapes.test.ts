import { describe, expect, it } from 'vitest'
import type { ChartDrawing } from '../engine/types'
import { createToolNamespace } from '../scripts/host'
import type { QZNamespace } from '../scripts/types'
import { fillsOf, paintEvents, paintRecorder, pointsOf, strokesOf, textsOf, type PaintEvent } from '../testing/paintRecorder'
import { drawing, linearFacade, toolNamespace } from '../testing/toolFixture'
import { TOOLS } from './catalogue'
import { FAR } from './geometry'
import { patchCycleTools } from './patches'
import type { ScriptEnv } from '../scripts/types'

// x = 100 + 10·i, y = 500 − 2·p.
const QZ = toolNamespace()

function record(d: ChartDrawing, ns: QZNamespace = QZ, selected = false) {
  const { rec, ctx } = paintRecorder()
  ns.R![d.type]!(ctx, d.pts.map((q) => ns.X!.pt(q)), d, ns.P!(d), selected)
  return { rec, events: paintEvents(rec) }
}
const paint = (d: ChartDrawing, ns: QZNamespace = QZ, selected = false): PaintEvent[] => record(d, ns, selected).events
const lines = (e: PaintEvent[]) => strokesOf(e).map((s) => pointsOf(s.path))

describe('brushes and arrows', () => {
  it('strokes a brush through quadratic curves ending at the midpoints, with round caps and joins', () => {
    const { rec, events } = record(drawing('LineToolBrush', [[0, 100], [2, 110], [4, 100], [6, 110]]))
    const [s] = strokesOf(events)
    expect(s!.path).toEqual([
      { kind: 'move', x: 100, y: 300 },
      { kind: 'curve', pts: [120, 280, 130, 290] },
      { kind: 'curve', pts: [140, 300, 150, 290] },
      { kind: 'line', x: 160, y: 280 },
    ])
    expect(s).toMatchObject({ color: '#e91e63', width: 2 })
    expect(rec.calls.filter((c) => c.op === 'set:lineCap' || c.op === 'set:lineJoin').map((c) => c.args[0])).toEqual(['round', 'round'])
    expect(paint(drawing('LineToolHighlighter', [[0, 100]]))).toEqual([])
  })

  it('draws the arrow with its line ends and the path with its ends at the first and last point', () => {
    const arrow = paint(drawing('LineToolArrow', [[0, 100], [10, 100]], { props: { leftEnd: 2 } }))
    expect(lines(arrow)).toEqual([[[100, 300], [200, 300]]])
    // A dot at P0, an arrow head at P1.
    expect(fillsOf(arrow).map((f) => f.path[0]?.kind)).toEqual(['arc', 'move'])
    const path = paint(drawing('LineToolPath', [[0, 100], [5, 100], [5, 120]]))
    expect(lines(path)).toEqual([[[100, 300], [150, 300], [150, 260]]])
    expect(pointsOf(fillsOf(path)[0]!.path)[0]).toEqual([150, 260])
  })

  it('fills the arrow marker: an 8-pixel shaft and a 22-pixel head 22 long (0.4·L when shorter)', () => {
    const [f] = fillsOf(paint(drawing('LineToolArrowMarker', [[0, 100], [10, 100]])))
    expect(f!.color).toBe('#2962FF')
    expect(pointsOf(f!.path)).toEqual([[100, 296], [178, 296], [178, 289], [200, 300], [178, 311], [178, 304], [100, 304]])
    const [short] = fillsOf(paint(drawing('LineToolArrowMarker', [[0, 100], [2, 100]])))
    expect(pointsOf(short!.path)[1]).toEqual([112, 296])
  })

  it.each([
    ['up, centred below', 'LineToolArrowMarkUp', 'Buy', {}, [['Buy', 100, 334]]],
    ['up, above the tip', 'LineToolArrowMarkUp', 'Buy', { textPosition: 'top' }, [['Buy', 100, 266]]],
    ['down, two lines read downwards', 'LineToolArrowMarkDown', 'Sell\nhere', {}, [['Sell', 100, 266 - 15.6], ['here', 100, 266]]],
    ['down, bottom, left', 'LineToolArrowMarkDown', 'ab\nabcd', { textPosition: 'bottom', textAlign: 'left' }, [['ab', 88, 334], ['abcd', 88, 334 + 15.6]]],
  ])('an arrow mark %s', (_name, type, text, props, want) => {
    const events = paint(drawing(type, [[0, 100]], { text, props }))
    const [f] = fillsOf(events)
    const up = type === 'LineToolArrowMarkUp'
    expect(pointsOf(f!.path)[3]).toEqual([104, up ? 324 : 276])
    expect(textsOf(events).map((t) => [t.s, t.x, +t.y.toFixed(6)])).toEqual(want)
  })
})

describe('shapes', () => {
  const rect = (e: PaintEvent) => e.kind !== 'text' && e.path[0]

  it('extends the rectangle, draws its midline across and writes its text in the unextended box', () => {
    const events = paint(drawing('LineToolRectangle', [[0, 120], [10, 100]], { text: 'Top\nzone', props: { extendRight: true, showMidline: true, textAlign: 'left', textPosition: 'top' } }))
    const [fill] = fillsOf(events)
    expect(rect(fill!)).toEqual({ kind: 'rect', x: 100, y: 260, w: FAR - 100, h: 40 })
    const [outline, midline] = strokesOf(events)
    expect(outline).toMatchObject({ color: '#9c27b0', width: 2 })
    expect(pointsOf(midline!.path)).toEqual([[100, 280], [FAR, 280]])
    expect(midline).toMatchObject({ color: '#9c27b0', width: 1, dash: [5, 4] })
    expect(textsOf(events).map((t) => [t.s, t.x, t.y, t.align])).toEqual([
      ['Top', 106, 260 + 6 + 8.75, 'left'],
      ['zone', 106, 260 + 6 + 8.75 + 17.5, 'left'],
    ])
    const bottom = textsOf(paint(drawing('LineToolRectangle', [[0, 120], [10, 100]], { text: 'a\nb', props: { textAlign: 'right', textPosition: 'bottom' } })))
    expect(bottom.map((t) => [t.x, t.y])).toEqual([[194, 300 - 6 - 8.75 - 17.5], [194, 300 - 6 - 8.75]])
  })

  it.each([
    ['rotated rectangle before its third point', 'LineToolRotatedRectangle', [[0, 100], [10, 100]], [[[100, 300], [200, 300]]], 0],
    ['rotated rectangle', 'LineToolRotatedRectangle', [[0, 100], [10, 100], [5, 110]], [[[100, 280], [200, 280], [200, 320], [100, 320]]], 1],
    ['triangle before its third point', 'LineToolTriangle', [[0, 100], [10, 100]], [[[100, 300], [200, 300]]], 0],
    ['polyline', 'LineToolPolyline', [[0, 100], [10, 100], [5, 120], [0, 110]], [[[100, 300], [200, 300], [150, 260], [100, 280]]], 1],
  ] as const)('%s', (_name, type, pts, want, fills) => {
    const events = paint(drawing(type, pts))
    expect(lines(events)).toEqual(want)
    expect(fillsOf(events)).toHaveLength(fills)
  })

  it('draws the circle about P0 through P1 and the ellipse in the anchors box, filled and stroked', () => {
    const circle = paint(drawing('LineToolCircle', [[0, 100], [3, 110]]))
    expect(strokesOf(circle)[0]!.path[0]).toMatchObject({ kind: 'arc', x: 100, y: 300, r: Math.hypot(30, 20) })
    expect(fillsOf(circle)[0]!.color).toBe('rgba(156, 39, 176, 0.15)')
    const { rec } = record(drawing('LineToolEllipse', [[0, 100], [10, 120]]))
    expect(rec.calls.find((c) => c.op === 'ellipse')!.args).toEqual([150, 280, 50, 20, 0, 0, 2 * Math.PI])
  })

  it.each([
    ['arc through its third point', 'LineToolArc', [[0, 100], [10, 100], [5, 110]], [150, 260, 200, 300]],
    ['curve with its control point', 'LineToolBezierQuadro', [[0, 100], [10, 100], [5, 110]], [150, 280, 200, 300]],
    ['double curve', 'LineToolBezierCubic', [[0, 100], [10, 100], [3, 110], [7, 90]], [130, 280, 170, 320, 200, 300]],
    ['double curve with three points', 'LineToolBezierCubic', [[0, 100], [10, 100], [3, 110]], [130, 280, 200, 300]],
  ] as const)('the %s', (_name, type, pts, curve) => {
    const [s] = strokesOf(paint(drawing(type, pts)))
    expect(s!.path).toEqual([{ kind: 'move', x: 100, y: 300 }, { kind: 'curve', pts: curve }])
    expect(s!.width).toBe(1.5)
  })

  it('draws a curve as its first leg before the third point', () => {
    expect(lines(paint(drawing('LineToolArc', [[0, 100], [10, 100]])))).toEqual([[[100, 300], [200, 300]]])
  })
})

describe('cyclic lines and time cycles', () => {
  const patched = toolNamespace()
  patchCycleTools({ window: { QZ: patched, devicePixelRatio: 1 } } as ScriptEnv)

  it('are drawn only by the replacement the host installs', () => {
    expect(QZ.R!.LineToolCircleLines).toBeUndefined()
    const engine = createToolNamespace()
    expect(typeof engine.R!.LineToolCircleLines).toBe('function')
    expect(typeof engine.R!.LineToolTimeCycles).toBe('function')
    // With them every tool of the catalogue has a renderer.
    expect(TOOLS.filter((t) => typeof engine.R![t.id] !== 'function').map((t) => t.id)).toEqual([])
    expect(TOOLS).toHaveLength(87)
  })

  it('repeats a line every period from the left anchor over the full height, and joins the anchors when selected', () => {
    const d = drawing('LineToolCircleLines', [[70, 100], [65, 100]])
    const events = paint(d, patched)
    const [grid] = strokesOf(events)
    const xs = pointsOf(grid!.path).filter((_, k) => k % 2 === 0).map((q) => q[0])
    expect(xs).toEqual([750, 800])
    expect(pointsOf(grid!.path).slice(0, 2)).toEqual([[750, -10], [750, 510]])
    expect(strokesOf(paint(d, patched, true))[1]).toMatchObject({ color: '#9598a1', width: 1, dash: [4, 4] })
  })

  it('draws a tiny period every 2 pixels and never more than 1040 lines', () => {
    const tiny = strokesOf(paint(drawing('LineToolCircleLines', [[0, 100], [0.05, 100]]), patched))[0]!
    const xs = pointsOf(tiny.path).filter((_, k) => k % 2 === 0).map((q) => q[0])
    expect(xs[1]! - xs[0]!).toBeCloseTo(2)
    expect(xs[0]).toBe(100)
    const wide = toolNamespace(undefined, linearFacade(undefined, 20_000, 500))
    patchCycleTools({ window: { QZ: wide, devicePixelRatio: 1 } } as ScriptEnv)
    const many = strokesOf(paint(drawing('LineToolCircleLines', [[-11, 100], [-10.95, 100]]), wide))[0]!
    // A plot 20000 wide: the step is the first multiple of the period of at least 19.53 pixels.
    const far = pointsOf(many.path).filter((_, k) => k % 2 === 0).map((q) => q[0])
    expect(far[1]! - far[0]!).toBeCloseTo(20)
    expect(far.length).toBe(1002)
    expect(far.length).toBeLessThanOrEqual(1040)
  })

  it('stands time cycles on P0 both ways, filled and stroked', () => {
    const events = paint(drawing('LineToolTimeCycles', [[30, 100], [40, 100]]), patched)
    const arcs = strokesOf(events).map((s) => s.path[0] as { x: number; y: number; r: number; a0: number; a1: number })
    expect(arcs[0]).toMatchObject({ y: 300, r: 50, a0: Math.PI, a1: 2 * Math.PI })
    expect(arcs.map((a) => a.x - 50)).toEqual([-100, 0, 100, 200, 300, 400, 500, 600, 700, 800])
    expect(fillsOf(events)).toHaveLength(arcs.length)
    expect(fillsOf(events)[0]!.color).toBe('rgba(106, 168, 79, 0.5)')
    expect(fillsOf(paint(drawing('LineToolTimeCycles', [[30, 100], [40, 100]], { props: { fillBackground: false } }), patched))).toEqual([])
  })
})

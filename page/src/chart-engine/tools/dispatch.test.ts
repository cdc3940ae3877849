import { describe, expect, it, vi } from 'vitest'
import type { ChartDrawing, ChartPoint } from '../engine/types'
import { createHarness, context, hourly } from '../testing/harness'
import { asContext, callsOf, RecordingContext2D } from '../testing/recordingContext'
import { drawing, linearFacade, toolNamespace, waveBars } from '../testing/toolFixture'
import type { Renderer } from './dispatch'
import { cycleGrid, neckline, priceAt, triangleFrame, type Pt, type Segment } from './geometry'

const QZ = toolNamespace()

/** The engine's touch rule on segments: nearer than min(10, max(6, width / 2 + 4)). */
function touches(d: ChartDrawing, q: Pt, width = 2): boolean {
  const segs = QZ.hitSegments!(d, q[0]) as Segment[]
  const near = Math.min(10, Math.max(6, width / 2 + 4))
  return segs.some(([a, b]) => {
    const dx = b[0] - a[0]
    const dy = b[1] - a[1]
    const l2 = dx * dx + dy * dy
    const t = l2 === 0 ? 0 : Math.max(0, Math.min(1, ((q[0] - a[0]) * dx + (q[1] - a[1]) * dy) / l2))
    return Math.hypot(q[0] - a[0] - dx * t, q[1] - a[1] - dy * t) < near
  })
}

const pts = (d: ChartDrawing): [number, number][] => d.pts.map((q) => [q.i, q.p])
const drag = (d: ChartDrawing, k: number, q: ChartPoint): ChartDrawing => {
  QZ.handles!(d)[k]!.apply!(d.pts, q)
  return d
}

describe('renderDrawing', () => {
  const standIn = vi.fn<Renderer>((ctx) => {
    ctx.fillStyle = '#abcdef'
  })
  QZ.R!.LineToolTrendLine = standIn
  QZ.R!.LineToolHorzLine = standIn
  QZ.R!.LineToolSchiffPitchfork2 = standIn
  QZ.R!.LineToolNotATool = standIn

  it('runs the renderer between a save and a restore with screen points and merged properties', () => {
    const ctx = new RecordingContext2D()
    const d = drawing('LineToolTrendLine', [[10, 100], [20, 120]], { props: { linewidth: 3 } })
    standIn.mockClear()
    QZ.renderDrawing!(asContext(ctx), d, false, -1)
    expect(standIn).toHaveBeenCalledOnce()
    const [, P, seen, p, selected] = standIn.mock.calls[0]!
    expect(P).toEqual([[200, 300], [300, 260]])
    expect(seen).toBe(d)
    expect(p).toMatchObject({ linewidth: 3, linecolor: '#2962FF' })
    expect(selected).toBe(false)
    expect(ctx.calls.map((c) => c.op)).toEqual(['save', 'set:fillStyle', 'restore'])
    expect(asContext(ctx).fillStyle).toBe('#000000')
  })

  // A namespace whose table lacks the ray's renderer.
  const bare = toolNamespace()
  delete bare.R!.LineToolRay

  it.each([
    ['an unknown tool', drawing('LineToolNotATool', [[1, 1], [2, 2]])],
    ['a tool without a renderer', drawing('LineToolRay', [[1, 1], [2, 2]])],
    ['a two-anchor drawing with one point', drawing('LineToolTrendLine', [[1, 1]])],
  ])('paints nothing for %s', (_name, d) => {
    const ctx = new RecordingContext2D()
    standIn.mockClear()
    ;(d.type === 'LineToolRay' ? bare : QZ).renderDrawing!(asContext(ctx), d, true, 0)
    expect(standIn).not.toHaveBeenCalled()
    expect(ctx.calls).toEqual([])
  })

  it('paints a one-anchor drawing from its single point', () => {
    standIn.mockClear()
    QZ.renderDrawing!(asContext(new RecordingContext2D()), drawing('LineToolHorzLine', [[5, 100]]), false, -1)
    expect(standIn).toHaveBeenCalledOnce()
  })

  it('paints the handles of a selected drawing, the hot one larger and blue, and the lock of a locked one', () => {
    const ctx = new RecordingContext2D()
    const d = drawing('LineToolSchiffPitchfork2', [[10, 100], [20, 120], [30, 90]], { locked: true })
    QZ.renderDrawing!(asContext(ctx), d, true, 1)
    expect(callsOf(ctx, 'arc')).toEqual([
      [200, 300, 4, 0, 2 * Math.PI],
      [300, 260, 5.5, 0, 2 * Math.PI],
      [400, 320, 4, 0, 2 * Math.PI],
    ])
    // The median start of the Schiff fork: P0's x, halfway between P0's and P1's y.
    expect(callsOf(ctx, 'rect')).toEqual([[196, 276, 8, 8]])
    const fills = ctx.calls.filter((c) => c.op === 'set:fillStyle').map((c) => c.args[0])
    expect(fills).toEqual(['#abcdef', '#131722', '#2962ff', '#131722', '#131722', '#d1d4dc'])
    expect(callsOf(ctx, 'fillText')).toEqual([['🔒', 208, 288]])
    expect(ctx.calls.filter((c) => c.op === 'set:lineWidth').map((c) => c.args[0])).toEqual([1.5])
  })

  it('is what the engine paints with, skipping drawings that are not shown at the interval', () => {
    const h = createHarness()
    h.engine.setData(context(), hourly(50), null)
    const seen: number[] = []
    h.engine.qz.R!.LineToolTrendLine = (_ctx, _P, d) => void seen.push(d.id)
    const shown = drawing('LineToolTrendLine', [[10, 1.1], [20, 1.12]])
    const hidden = drawing('LineToolTrendLine', [[10, 1.1], [20, 1.12]], { hidden: true })
    const off = drawing('LineToolTrendLine', [[10, 1.1], [20, 1.12]], { props: { visibility: { hours: { on: false } } } })
    h.engine.qz.state!.drawings.push(shown, hidden, off)
    h.engine.requestDraw()
    h.frames()
    expect(new Set(seen)).toEqual(new Set([shown.id]))
  })
})

describe('isShown', () => {
  it.each([
    [{}, '1h', true],
    [{ hidden: true }, '1h', false],
    [{ props: { visibility: { hours: { on: false } } } }, '1h', false],
    [{ props: { visibility: { hours: { on: false } } } }, '15m', true],
    [{ props: { visibility: { hours: { on: false } } } }, undefined, false],
  ] as const)('%j at %s: %s', (extra, interval, shown) => {
    QZ.state!.interval = interval as unknown as string
    expect(QZ.isShown!(drawing('LineToolTrendLine', [[1, 1]], extra as Partial<ChartDrawing>))).toBe(shown)
    QZ.state!.interval = '1h'
  })
})

describe('handles', () => {
  it('gives a rectangle corners then edge midpoints; each edge moves one coordinate of one anchor', () => {
    // Anchor 0 is the top-left corner on screen, anchor 1 the bottom-right.
    const d = drawing('LineToolRectangle', [[10, 120], [20, 100]])
    const hs = QZ.handles!(d)
    expect(hs.map((h) => [h.x, h.y, h.cursor])).toEqual([
      [200, 260, 'nwse-resize'],
      [300, 260, 'nesw-resize'],
      [300, 300, 'nwse-resize'],
      [200, 300, 'nesw-resize'],
      [250, 260, 'ns-resize'],
      [300, 280, 'ew-resize'],
      [250, 300, 'ns-resize'],
      [200, 280, 'ew-resize'],
    ])
    expect(pts(drag(d, 4, { i: 15, p: 130 }))).toEqual([[10, 130], [20, 100]])
    expect(pts(drag(d, 5, { i: 25, p: 50 }))).toEqual([[10, 130], [25, 100]])
    expect(pts(drag(d, 1, { i: 30, p: 140 }))).toEqual([[10, 140], [30, 100]])
  })

  it('keeps a position at least one bar wide and moves its levels by price only', () => {
    const d = drawing('LineToolRiskRewardLong', [[10, 100], [34, 110], [34, 95]])
    const hs = QZ.handles!(d)
    expect(hs.map((h) => [h.x, h.y, h.cursor])).toEqual([
      [200, 300, 'move'],
      [200, 280, 'ns-resize'],
      [200, 310, 'ns-resize'],
      [440, 300, 'ew-resize'],
    ])
    expect(pts(drag(d, 3, { i: 4, p: 1 }))).toEqual([[10, 100], [11, 110], [11, 95]])
    expect(pts(drag(d, 1, { i: 50, p: 120 }))).toEqual([[10, 100], [11, 120], [11, 95]])
    expect(pts(drag(d, 0, { i: 8, p: 101 }))).toEqual([[8, 101], [11, 120], [11, 95]])
  })

  describe('parallel channel', () => {
    const width = (d: ChartDrawing): number => d.pts[2]!.p - priceAt(d.pts[0]!, d.pts[1]!, d.pts[2]!.i)
    const channel = (): ChartDrawing => drawing('LineToolParallelChannel', [[10, 100], [20, 110], [15, 95]])

    it('places handles on both lines and square ones at their middles', () => {
      expect(QZ.handles!(channel()).map((h) => [h.x, h.y, h.cursor, h.shape])).toEqual([
        [200, 300, 'move', undefined],
        [300, 280, 'move', undefined],
        [200, 320, 'move', undefined],
        [300, 300, 'move', undefined],
        [250, 290, 'ns-resize', 'square'],
        [250, 310, 'ns-resize', 'square'],
      ])
    })

    it.each([
      ['an end of line 0', 1, { i: 30, p: 140 }, [30, 140]],
      ['an end of the parallel line', 2, { i: 5, p: 80 }, [5, 90]],
    ] as const)('keeps the width when %s is dragged', (_name, k, q, moved) => {
      const d = channel()
      expect(width(d)).toBe(-10)
      drag(d, k, q)
      expect(d.pts[k === 2 ? 0 : k]).toMatchObject({ i: moved[0], p: moved[1] })
      expect(d.pts[2]!.i).toBe(15)
      expect(width(d)).toBeCloseTo(-10, 9)
    })

    it('changes the width when a middle handle is dragged', () => {
      const d = drag(channel(), 4, { i: 15, p: 110 })
      expect(pts(d)).toEqual([[10, 105], [20, 115], [15, 95]])
      expect(width(d)).toBe(-15)
      expect(width(drag(channel(), 5, { i: 10, p: 90 }))).toBe(-10)
      expect(width(drag(channel(), 5, { i: 10, p: 80 }))).toBe(-20)
    })
  })

  it.each([
    ['flat top/bottom', 'LineToolFlatBottom', 2, [250, 310, 'ns-resize'], [[10, 100], [20, 110], [15, 80]]],
    ['disjoint channel', 'LineToolDisjointAngle', 2, [300, 310, 'ns-resize'], [[10, 100], [20, 110], [15, 80]]],
    ['time cycles', 'LineToolTimeCycles', 1, [300, 300, 'ew-resize'], [[10, 100], [12, 110]]],
    ['fixed range profile', 'LineToolFixedRangeVolumeProfile', 1, [300, 280, 'ew-resize'], [[10, 100], [12, 110]]],
  ] as const)('moves one coordinate with the %s handle', (_name, type, k, handle, after) => {
    const d = drawing(type, type === 'LineToolTimeCycles' || type === 'LineToolFixedRangeVolumeProfile' ? [[10, 100], [20, 110]] : [[10, 100], [20, 110], [15, 95]])
    const h = QZ.handles!(d)[k]!
    expect([h.x, h.y, h.cursor]).toEqual(handle)
    h.apply!(d.pts, { i: 12, p: 80 })
    expect(pts(d)).toEqual(after)
  })

  it('puts the regression handles on the fitted base line, moving bars only', () => {
    const d = drawing('LineToolRegressionTrend', [[-5, 1], [20, 2]])
    const hs = QZ.handles!(d)
    expect(hs.map((h) => h.cursor)).toEqual(['ew-resize', 'ew-resize'])
    // The first anchor lies before the bars: its handle sits at the first fitted bar.
    expect(hs[0]!.x).toBe(100)
    const bars = waveBars()
    const ys = hs.map((h) => (500 - h.y) / 2)
    expect(ys[0]).toBeGreaterThan(90)
    expect(ys[0]).toBeLessThan(Math.max(...bars.slice(0, 21).map((b) => b.c)))
    hs[1]!.apply!(d.pts, { i: 25, p: 0 })
    expect(pts(d)).toEqual([[-5, 1], [25, 2]])
  })

  it('puts the VWAP handle on the first point of its line, and on the anchor when there is none', () => {
    const d = drawing('LineToolAnchoredVWAP', [[10, 50]])
    const b = waveBars()[10]!
    expect(QZ.handles!(d)).toMatchObject([{ x: 200, y: 500 - 2 * ((b.h + b.l + b.c) / 3), cursor: 'ew-resize' }])
    expect(QZ.handles!(drawing('LineToolAnchoredVWAP', [[70, 50]]))).toMatchObject([{ x: 800, y: 400 }])
    drag(d, 0, { i: 12, p: 1 })
    expect(pts(d)).toEqual([[12, 50]])
  })

  it('gives freehand strokes two handles that cannot be dragged, and nothing without points or tool', () => {
    const hs = QZ.handles!(drawing('LineToolBrush', [[1, 1], [2, 2], [3, 1]]))
    expect(hs.map((h) => [h.x, h.apply, h.cursor])).toEqual([
      [110, null, 'pointer'],
      [130, null, 'pointer'],
    ])
    expect(QZ.handles!(drawing('LineToolBrush', []))).toEqual([])
    expect(QZ.handles!(drawing('LineToolNope', [[1, 1]]))).toEqual([])
  })
})

describe('touch segments', () => {
  it('touches a rectangle on its edges, not inside, and at the touch distance but not beyond', () => {
    const d = drawing('LineToolRectangle', [[10, 120], [30, 80]])
    expect(touches(d, [250, 260])).toBe(true)
    expect(touches(d, [250, 300])).toBe(false)
    expect(touches(d, [250, 254.1])).toBe(true)
    expect(touches(d, [250, 254])).toBe(false)
    d.props = { extendRight: true, showMidline: true }
    expect(touches(d, [5000, 260])).toBe(true)
    expect(touches(d, [350, 300])).toBe(true)
  })

  it('draws channels and forks only up to the first leg while the third point is missing', () => {
    for (const type of ['LineToolParallelChannel', 'LineToolPitchfork', 'LineToolFibChannel', 'LineToolFibWedge', 'LineToolRotatedRectangle']) {
      expect(QZ.hitSegments!(drawing(type, [[10, 100], [20, 110]])), type).toEqual([[[200, 300], [300, 280]]])
    }
  })

  it('follows a stored channel without levels: its midline switch shows level 0.5', () => {
    const d = drawing('LineToolParallelChannel', [[10, 100], [20, 100], [15, 90]], { props: { showMidline: false } })
    expect(QZ.hitSegments!(d)!.map(([a]) => a[1])).toEqual([300, 320])
    d.props = { showMidline: false, levels: QZ.FACTORY!.LineToolParallelChannel!.levels }
    expect(QZ.hitSegments!(d)!.map(([a]) => a[1])).toEqual([300, 310, 320])
  })

  it('places Fibonacci retracement levels from the second anchor (0) to the first (1), reversed on request', () => {
    const d = drawing('LineToolFibRetracement', [[10, 200], [20, 100]], { props: { showTrend: false, extendRight: false } })
    const ys = QZ.hitSegments!(d)!.map(([a]) => (500 - a[1]) / 2)
    expect(ys.slice(0, 7).map((p) => +p.toFixed(1))).toEqual([100, 123.6, 138.2, 150, 161.8, 178.6, 200])
    d.props = { ...d.props, reverse: true }
    expect((500 - QZ.hitSegments!(d)![0]![0][1]) / 2).toBe(200)
  })

  it('uses only positive Gann fan ratios', () => {
    const lv = QZ.FACTORY!.LineToolGannFan!.levels as { coeff: number }[]
    const d = drawing('LineToolGannFan', [[10, 100], [20, 150]], { props: { levels: lv.map((l, k) => ({ ...l, coeff: k < 2 ? -k : l.coeff })) } })
    expect(QZ.hitSegments!(d)).toHaveLength(7)
  })

  it('ends a head and shoulders neckline at the trough when it runs parallel to the first leg', () => {
    const P: Pt[] = [[0, 100], [10, 90], [20, 90], [30, 50], [40, 80], [50, 60]]
    // The neckline through the troughs (20,90) and (40,80) has the slope of the leg 0-1 (−1/2).
    P[0] = [0, 100]
    P[1] = [10, 95]
    expect(neckline(P)![0]).toEqual([20, 90])
    expect(neckline(P.slice(0, 4))).toBeNull()
  })

  it('draws only A-C and B-D for a triangle pattern whose apex lies between its anchors', () => {
    expect(triangleFrame([[0, 0], [10, 100], [100, 100], [50, 0]])).toBeNull()
    const d = drawing('LineToolTrianglePattern', [[0, 150], [5, 100], [30, 100], [25, 150]])
    expect(QZ.hitSegments!(d)).toHaveLength(3 + 2)
  })

  it('shows an XABCD being built with its first guide only', () => {
    const d = drawing('LineTool5PointsPattern', [[10, 100], [20, 120], [30, 90]])
    expect(QZ.hitSegments!(d)).toEqual([
      [[200, 300], [300, 260]],
      [[300, 260], [400, 320]],
      [[200, 300], [400, 320]],
    ])
  })

  it('draws cyclic lines every 2 px for a tiny period, never more than 1040, and only near the pointer when given', () => {
    const narrow = cycleGrid([[0, 0], [0.5, 0]], linearFacade(), false)
    expect([narrow.step, narrow.xs[1]! - narrow.xs[0]!, narrow.xs.length]).toEqual([2, 2, 406])
    // A wider plot widens the step so the lines stay within the limit.
    const wide = cycleGrid([[-5000, 0], [-4999.5, 0]], linearFacade(waveBars(), 3000), true)
    expect(wide.step).toBe(3)
    expect(wide.xs.length).toBeLessThanOrEqual(1040)
    expect(wide.xs[0]).toBeGreaterThanOrEqual(-10.5)
    const d = drawing('LineToolCircleLines', [[10, 100], [20, 100]])
    expect(QZ.hitSegments!(d, 309)).toEqual([[[300, -10], [300, 510]]])
    expect(QZ.hitSegments!(d, 311)).toEqual([])
    const t = drawing('LineToolTimeCycles', [[10, 100], [20, 100]])
    expect(QZ.hitSegments!(t, 350)).toHaveLength(24 * 1)
  })

  it('reaches the anchored VWAP only where its line is, and the anchored profile along its vertical line', () => {
    expect(QZ.hitSegments!(drawing('LineToolAnchoredVWAP', [[59, 1]]))).toEqual([[[690, expect.any(Number)], [690, expect.any(Number)]]])
    expect(QZ.hitSegments!(drawing('LineToolAnchoredVWAP', [[70, 1]]))).toEqual([])
    expect(QZ.hitSegments!(drawing('LineToolAnchoredVolumeProfile', [[10, 1]]))).toEqual([[[200, -10_000], [200, 10_000]]])
  })

  it('answers null where the engine tests itself: no points, one point, other tools', () => {
    expect(QZ.hitSegments!(drawing('LineToolTrendLine', []))).toBeNull()
    expect(QZ.hitSegments!(drawing('LineToolTrendLine', [[1, 1]]))).toBeNull()
    expect(QZ.hitSegments!(drawing('LineToolHorzLine', [[1, 1], [2, 2]]))).toBeNull()
    expect(QZ.hitSegments!(drawing('LineToolNope', [[1, 1], [2, 2]]))).toBeNull()
  })
})

describe('touch areas', () => {
  const at = (type: string, q: Pt, extra: Partial<ChartDrawing> = {}, points: [number, number][] = [[10, 100]]): boolean =>
    QZ.hitArea!(drawing(type, points, extra), q)

  it.each([
    // Anchor (200, 300) unless said otherwise.
    ['arrow mark up, head edge', 'LineToolArrowMarkUp', [210, 312], true],
    ['arrow mark up, beside the head', 'LineToolArrowMarkUp', [210.1, 312], false],
    ['arrow mark up, shaft end', 'LineToolArrowMarkUp', [204, 324], true],
    ['arrow mark up, below the shaft', 'LineToolArrowMarkUp', [204, 324.1], false],
    ['arrow mark down, above the tip', 'LineToolArrowMarkDown', [200, 290], true],
    ['arrow mark down, below the tip', 'LineToolArrowMarkDown', [200, 300.5], false],
    ['table, right edge widened', 'LineToolTable', [412, 310], true],
    ['table, beyond it', 'LineToolTable', [412.1, 310], false],
    ['table, last row', 'LineToolTable', [300, 300 + 3 * 22 + 2], true],
    ['text box from 8 px left of the anchor', 'LineToolText', [190, 300], true],
    ['text box, beyond its left edge', 'LineToolText', [189.9, 300], false],
    ['pin mark centre', 'LineToolNote', [209.9, 284], true],
    ['pin mark triangle', 'LineToolNote', [200, 298], true],
    ['pin without text, where its box would be', 'LineToolNote', [230, 260], false],
    ['flag pole', 'LineToolFlagMark', [205, 290], true],
    ['flag triangle', 'LineToolFlagMark', [214, 279], true],
    ['beside the flag pole', 'LineToolFlagMark', [205.1, 290], false],
    ['signpost pole top', 'LineToolSignpost', [200, 262], true],
    ['price label, just above the anchor', 'LineToolPriceLabel', [200, 296], true],
    ['price label, below the anchor', 'LineToolPriceLabel', [200, 303], false],
    ['emoji box, widened', 'LineToolEmoji', [216, 300], true],
    ['emoji box, beyond', 'LineToolEmoji', [216.1, 300], false],
  ] as const)('%s', (_name, type, q, hit) => {
    expect(at(type, [q[0], q[1]])).toBe(hit)
  })

  it('touches a note inside its text box far from the anchor, measuring text with the context when given', () => {
    // The box of "Note" stands 14 px right of and 40 px above the anchor; 4 characters wide.
    const d = drawing('LineToolTextNote', [[10, 100]])
    expect(QZ.hitArea!(d, [200 + 14 + 4 * 6.5 + 16 + 1, 262])).toBe(true)
    const ctx = new RecordingContext2D()
    expect(QZ.hitArea!(d, [200 + 14 + 4 * 6.5 + 16 + 1, 262], asContext(ctx))).toBe(false)
    expect(asContext(ctx).font).toBe('10px sans-serif')
  })

  it('wraps text into lines at the wrap width', () => {
    const long = 'word '.repeat(20).trim()
    const plain = drawing('LineToolTextAbsolute', [[10, 100]], { text: long })
    const wrapped = drawing('LineToolTextAbsolute', [[10, 100]], { text: long, props: { wordWrap: true, wordWrapWidth: 60 } })
    expect(QZ.hitArea!(plain, [500, 305])).toBe(true)
    expect(QZ.hitArea!(wrapped, [500, 305])).toBe(false)
    expect(QZ.hitArea!(wrapped, [230, 300 + 8 * 19])).toBe(true)
  })

  it('touches brushes along the stroke, the arrow marker by shaft and head, and nothing for one-point callouts', () => {
    const brush = [[10, 100], [20, 100]] as [number, number][]
    expect(at('LineToolBrush', [250, 306], {}, brush)).toBe(true)
    expect(at('LineToolBrush', [250, 306.1], {}, brush)).toBe(false)
    expect(at('LineToolHighlighter', [250, 307], {}, brush)).toBe(true)
    const arrow = [[10, 100], [30, 100]] as [number, number][]
    expect(at('LineToolArrowMarker', [250, 304], {}, arrow)).toBe(true)
    expect(at('LineToolArrowMarker', [250, 304.1], {}, arrow)).toBe(false)
    expect(at('LineToolArrowMarker', [380, 310], {}, arrow)).toBe(true)
    expect(at('LineToolArrowMarker', [380, 310.1], {}, arrow)).toBe(false)
    expect(at('LineToolArrowMarker', [400.5, 300], {}, arrow)).toBe(false)
    expect(at('LineToolCallout', [200, 300])).toBe(false)
    expect(at('LineToolPriceNote', [200, 300])).toBe(false)
    expect(at('LineToolCallout', [201, 300], {}, [[10, 100], [30, 150]])).toBe(true)
    expect(at('LineToolCallout', [401, 201], {}, [[10, 100], [30, 150]])).toBe(true)
    expect(at('LineToolImage', [250, 290], {}, [[10, 100], [20, 110]])).toBe(true)
    expect(at('LineToolImage', [300.5, 290], {}, [[10, 100], [20, 110]])).toBe(false)
    expect(at('LineToolTrendLine', [200, 300], {}, arrow)).toBe(false)
  })

  it('touches a comment by its tail only while its background is filled', () => {
    // Box "Comment": 7 × 6.5 + 16 wide, 26 tall, its top-left 40 px above the anchor.
    expect(at('LineToolComment', [201, 295])).toBe(true)
    expect(at('LineToolComment', [201, 295], { props: { fillBackground: false } })).toBe(false)
  })
})

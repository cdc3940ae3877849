import { describe, expect, it } from 'vitest'
import type { ChartDrawing, EngineBar } from '../engine/types'
import type { QZNamespace } from '../scripts/types'
import { fillsOf, paintEvents, paintRecorder, pointsOf, strokesOf, textsOf, type PaintEvent } from '../testing/paintRecorder'
import { drawing, linearFacade, storageWith, toolNamespace, waveBars } from '../testing/toolFixture'
import { volumeProfile } from './paintVolume'

// x = 100 + 10·i, y = 500 − 2·p.
const QZ = toolNamespace()
const withBars = (bars: EngineBar[]): QZNamespace => toolNamespace(storageWith(), linearFacade(bars))

function paint(d: ChartDrawing, ns = QZ): PaintEvent[] {
  const { rec, ctx } = paintRecorder()
  ns.R![d.type]!(ctx, d.pts.map((q) => ns.X!.pt(q)), d, ns.P!(d), false)
  return paintEvents(rec)
}

const noVolumeAt = (k: number) => waveBars().map((b, i) => (i >= k ? { ...b, v: Number.NaN } : b))

describe('anchored VWAP', () => {
  const typical = (b: EngineBar) => (b.h + b.l + b.c) / 3

  it('runs the volume-weighted typical price from the anchor bar to the last bar, with its label', () => {
    const bars = waveBars()
    const events = paint(drawing('LineToolAnchoredVWAP', [[56.4, 90]]))
    const [line] = strokesOf(events)
    const pts = pointsOf(line!.path)
    expect(pts.map((q) => q[0])).toEqual([660, 670, 680, 690])
    expect(pts[0]![1]).toBeCloseTo(500 - 2 * typical(bars[56]!))
    const w = (i: number) => bars[i]!.v
    expect(pts[1]![1]).toBeCloseTo(500 - 2 * ((typical(bars[56]!) * w(56) + typical(bars[57]!) * w(57)) / (w(56) + w(57))))
    expect(textsOf(events).map((t) => [t.s, t.x, t.y, t.font])).toEqual([['VWAP', 668, 308, '12px Segoe UI, sans-serif']])
  })

  it.each([
    ['stops at the first bar without a volume', noVolumeAt(58), 2],
    ['draws no line over bars without volume', noVolumeAt(0), 0],
  ])('%s', (_name, bars, points) => {
    const events = paint(drawing('LineToolAnchoredVWAP', [[56, 90]]), withBars(bars))
    const strokes = strokesOf(events)
    expect(strokes.length === 0 ? 0 : pointsOf(strokes[0]!.path).length).toBe(points)
    for (const s of strokes) for (const [x, y] of pointsOf(s.path)) expect(Number.isFinite(x) && Number.isFinite(y)).toBe(true)
    expect(textsOf(events).map((t) => t.s)).toEqual(['VWAP'])
  })

  it('hides its label on request and takes the label colour and size', () => {
    expect(textsOf(paint(drawing('LineToolAnchoredVWAP', [[56, 90]], { props: { showLabel: false } })))).toEqual([])
    const [t] = textsOf(paint(drawing('LineToolAnchoredVWAP', [[56, 90]], { props: { labelcolor: '#ff0000', labelsize: 16 } })))
    expect([t!.color, t!.font]).toEqual(['#ff0000', '16px Segoe UI, sans-serif'])
  })
})

describe('volume profile', () => {
  const b = (h: number, l: number, v: number): EngineBar => ({ t: 0, o: l, h, l, c: h, v })

  it.each([
    ['bars of equal high and low put all volume into one row', [b(5, 5, 3), b(5, 5, 4)], { lo: 5, rowH: 1, poc: 0, max: 7 }],
    ['a bar over the whole range shares its volume over all rows', [b(124, 100, 48), b(100, 100, 0)], { lo: 100, rowH: 1, poc: 0, max: 2 }],
    ['the point of control is the first of the largest rows', [b(124, 100, 24), b(100.5, 100, 5), b(124, 123.5, 5)], { poc: 0, max: 6 }],
  ])('%s', (_name, bars, want) => {
    const vp = volumeProfile(bars, 0, bars.length - 1)!
    expect(vp).toMatchObject(want)
    expect(vp.rows.reduce((s, v) => s + v, 0)).toBeCloseTo(bars.reduce((s, x) => s + x.v, 0))
  })

  it('has nothing for an empty range or a bar without volume', () => {
    expect(volumeProfile(waveBars(), 5, 5)).toBeNull()
    expect(volumeProfile(noVolumeAt(7), 5, 9)).toBeNull()
  })

  it('the fixed range profile: background, rows from the left anchor and the opaque point-of-control line', () => {
    const events = paint(drawing('LineToolFixedRangeVolumeProfile', [[20, 90], [10, 110]]))
    const fills = fillsOf(events)
    expect(fills[0]).toMatchObject({ color: 'rgba(41, 98, 255, 0.05)', path: [{ kind: 'rect', x: 200, y: 0, w: 100, h: 500 }] })
    const rows = fills.slice(1)
    expect(rows.every((r) => (r.path[0] as { x: number }).x === 200)).toBe(true)
    const widest = Math.max(...rows.map((r) => (r.path[0] as { w: number }).w))
    expect(widest).toBeCloseTo(70)
    const poc = rows.filter((r) => r.color === 'rgba(242, 54, 69, 0.6)')
    expect(poc).toHaveLength(1)
    expect((poc[0]!.path[0] as { w: number }).w).toBeCloseTo(70)
    const [line] = strokesOf(events)
    expect(line).toMatchObject({ color: 'rgba(242, 54, 69, 1)', width: 1 })
    expect(pointsOf(line!.path).map((q) => q[0])).toEqual([200, 270])
    // Rows stand 0.5 pixel below their top bound and one pixel short of their height.
    const heights = rows.map((r) => (r.path[0] as { h: number }).h)
    expect(Math.max(...heights) - Math.min(...heights)).toBeLessThan(1e-9)
  })

  it('draws no rows without volume, and the anchored profile marks its anchor', () => {
    const ns = withBars(noVolumeAt(0))
    expect(fillsOf(paint(drawing('LineToolFixedRangeVolumeProfile', [[10, 90], [20, 110]]), ns))).toHaveLength(1)
    const events = paint(drawing('LineToolAnchoredVolumeProfile', [[57, 90]]))
    const marker = strokesOf(events).find((s) => s.dash.join() === '3,3')!
    expect(marker).toMatchObject({ color: '#787b86', width: 1 })
    expect(pointsOf(marker.path)).toEqual([[670, 0], [670, 500]])
    // Two bars to the right edge: the profile's width is at least 40 pixels.
    const widest = Math.max(...fillsOf(events).map((f) => (f.path[0] as { w: number }).w))
    expect(widest).toBeCloseTo(40)
    expect(fillsOf(paint(drawing('LineToolAnchoredVolumeProfile', [[57, 90]], { props: { showPOC: false } }))).every((f) => f.color === 'rgba(41, 98, 255, 0.35)')).toBe(true)
  })
})

describe('measurers', () => {
  const arrows = (e: PaintEvent[]) => strokesOf(e).map((s) => [s.color, pointsOf(s.path)])

  it.each([
    ['the price range up', 'LineToolPriceRange', [[10, 100], [20, 120]], [['rgba(41, 98, 255, 1)', [[250, 300], [250, 260]]]], ['+20.00 (20.00%)']],
    ['the date range down', 'LineToolDateRange', [[10, 120], [20, 100]], [['#f23645', [[200, 280], [300, 280]]]], ['10 bars, 10h']],
    ['the date and price range', 'LineToolDateAndPriceRange', [[20, 100], [10, 110]], [['rgba(41, 98, 255, 1)', [[250, 300], [250, 280]]], ['rgba(41, 98, 255, 1)', [[300, 290], [200, 290]]]], ['+10.00 (10.00%)', '-10 bars, 10h']],
  ] as const)('%s', (_name, type, pts, want, lines) => {
    const events = paint(drawing(type, pts))
    expect(arrows(events)).toEqual(want)
    expect(textsOf(events).map((t) => t.s)).toEqual(lines)
  })

  it('fills up moves in the background colour and down moves in red at its opacity, stats 6 pixels below', () => {
    const up = paint(drawing('LineToolPriceRange', [[10, 100], [20, 120]], { props: { linecolor: 'rgba(0, 0, 255, 0.5)' } }))
    expect(fillsOf(up)[0]).toMatchObject({ color: 'rgba(41, 98, 255, 0.15)', path: [{ kind: 'rect', x: 200, y: 260, w: 100, h: 40 }] })
    expect(strokesOf(up)[0]!.color).toBe('rgba(0, 0, 255, 1)')
    const down = paint(drawing('LineToolPriceRange', [[10, 120], [20, 100]]))
    expect(fillsOf(down)[0]!.color).toBe('rgba(242, 54, 69, 0.15)')
    // One stats line in a box whose top is 6 below the lower anchor (y 300).
    expect(textsOf(down)[0]!.y).toBe(300 + 6 + 4 + 8)
  })
})

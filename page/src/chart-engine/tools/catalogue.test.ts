import { describe, expect, it } from 'vitest'
import { TOOL_HOTKEYS } from '../engine/constants'
import { drawing, toolNamespace } from '../testing/toolFixture'
import { BOTTOM, CLICK_PATH, FREEHAND, GROUPS, PICKER, toolById, TOOLS } from './catalogue'

const QZ = toolNamespace()

// Screen points of the fixture: (200,300) (300,260) (400,320) (500,240) (600,310) (650,250) (680,290).
const FIXTURE: readonly (readonly [number, number])[] = [
  [10, 100],
  [20, 120],
  [30, 90],
  [40, 130],
  [50, 95],
  [55, 125],
  [58, 105],
]

// Positions are placed with one click; the engine adds their target and stop.
function fixtureFor(id: string, pts: number): (readonly [number, number])[] {
  if (pts === CLICK_PATH || id.startsWith('LineToolRiskReward')) return FIXTURE.slice(0, 3)
  if (pts === FREEHAND) return FIXTURE.slice(0, 4)
  return FIXTURE.slice(0, pts)
}

// Every tool in catalogue order: icon, anchors, then on the fixture the number of edit handles and
// of touch segments (null: the engine's own touch test applies).
const TABLE: readonly (readonly [string, string, number, number, number | null])[] = [
  ['TrendLine', 'trend', 2, 2, 1],
  ['Ray', 'ray', 2, 2, 1],
  ['InfoLine', 'info', 2, 2, 1],
  ['Extended', 'ext', 2, 2, 1],
  ['TrendAngle', 'angle', 2, 2, 1],
  ['HorzLine', 'hline', 1, 1, null],
  ['HorzRay', 'hray', 1, 1, null],
  ['VertLine', 'vline', 1, 1, null],
  ['CrossLine', 'cross', 1, 1, null],
  ['ParallelChannel', 'channel', 3, 6, 3],
  ['RegressionTrend', 'regr', 2, 2, 3],
  ['FlatBottom', 'flat', 3, 3, 2],
  ['DisjointAngle', 'disjoint', 3, 3, 2],
  ['Pitchfork', 'pitchfork', 3, 3, 6],
  ['SchiffPitchfork2', 'schiff', 3, 4, 6],
  ['SchiffPitchfork', 'modschiff', 3, 4, 6],
  ['InsidePitchfork', 'insidepf', 3, 4, 6],
  ['FibRetracement', 'fibret', 2, 2, 12],
  ['TrendBasedFibExtension', 'fibext', 3, 3, 13],
  ['FibChannel', 'fibchan', 3, 3, 11],
  ['FibTimeZone', 'fibtz', 2, 2, 11],
  ['FibSpeedResistanceFan', 'fibfan', 2, 2, 18],
  ['TrendBasedFibTime', 'fibtime', 3, 3, 12],
  ['FibCircles', 'fibcirc', 2, 2, 11 * 64 + 1],
  ['FibSpiral', 'fibspiral', 2, 2, 503],
  ['FibSpeedResistanceArcs', 'fibarcs', 2, 2, 11 * 48 + 1],
  ['FibWedge', 'fibwedge', 3, 3, 6 * 48 + 2],
  ['Pitchfan', 'pitchfan', 3, 3, 8],
  ['GannSquare', 'gannbox', 2, 8, 14],
  ['GannFan', 'gannfan', 2, 2, 9],
  ['5PointsPattern', 'xabcd', 5, 5, 8],
  ['CypherPattern', 'cypher', 5, 5, 8],
  ['HeadAndShoulders', 'hs', 7, 7, 7],
  ['ABCD', 'abcd', 4, 4, 5],
  ['TrianglePattern', 'tripat', 4, 4, 6],
  ['ThreeDrivers', 'drivers', 7, 7, 8],
  ['ElliottImpulse', 'ew5', 6, 6, null],
  ['ElliottCorrection', 'ewabc', 4, 4, null],
  ['ElliottTriangle', 'ewtri', 6, 6, null],
  ['ElliottDoubleCombo', 'eww', 4, 4, null],
  ['ElliottTripleCombo', 'ewz', 6, 6, null],
  ['CircleLines', 'cyclic', 2, 2, 7],
  ['TimeCycles', 'timecyc', 2, 2, 10 * 24],
  ['SineLine', 'sine', 2, 2, 2100],
  ['RiskRewardLong', 'long', 1, 4, null],
  ['RiskRewardShort', 'short', 1, 4, null],
  ['Prediction', 'forecast', 2, 2, null],
  ['BarsPattern', 'bars', 2, 2, null],
  ['GhostFeed', 'ghost', CLICK_PATH, 3, null],
  ['Projection', 'projection', 3, 3, 2 + 64],
  ['AnchoredVWAP', 'avwap', 1, 1, 49],
  ['FixedRangeVolumeProfile', 'frvp', 2, 2, 2],
  ['AnchoredVolumeProfile', 'avp', 1, 1, 1],
  ['PriceRange', 'prange', 2, 8, 1],
  ['DateRange', 'drange', 2, 8, 1],
  ['DateAndPriceRange', 'dprange', 2, 8, 2],
  ['Brush', 'brush', FREEHAND, 2, null],
  ['Highlighter', 'highlighter', FREEHAND, 2, null],
  ['ArrowMarker', 'arrowmarker', 2, 2, null],
  ['Arrow', 'arrow', 2, 2, null],
  ['ArrowMarkUp', 'arrowup', 1, 1, null],
  ['ArrowMarkDown', 'arrowdown', 1, 1, null],
  ['Rectangle', 'rect', 2, 8, 4],
  ['RotatedRectangle', 'rotrect', 3, 3, 4],
  ['Path', 'path', CLICK_PATH, 3, null],
  ['Circle', 'circle', 2, 2, 64],
  ['Ellipse', 'ellipse', 2, 8, 64],
  ['Polyline', 'polyline', CLICK_PATH, 3, 3],
  ['Triangle', 'triangle', 3, 3, 3],
  ['Arc', 'arc', 3, 3, 64],
  ['BezierQuadro', 'curve', 3, 3, 64],
  ['BezierCubic', 'dcurve', 4, 4, 64],
  ['Text', 'text', 1, 1, null],
  ['TextAbsolute', 'anchtext', 1, 1, null],
  ['TextNote', 'note', 1, 1, null],
  ['PriceNote', 'pnote', 2, 2, null],
  ['Note', 'pin', 1, 1, null],
  ['Table', 'table', 1, 1, null],
  ['Callout', 'callout', 2, 2, null],
  ['Comment', 'comment', 1, 1, null],
  ['PriceLabel', 'plabel', 1, 1, null],
  ['Signpost', 'signpost', 1, 1, null],
  ['FlagMark', 'flag', 1, 1, null],
  ['Image', 'image', 2, 8, 4],
  ['Tweet', 'post', 1, 1, null],
  ['Idea', 'idea', 1, 1, null],
  ['Emoji', 'emoji', 1, 1, null],
]

describe('tool catalogue', () => {
  it('holds 87 tools in 7 groups and 17 sections, with the anchor counts of the rail', () => {
    expect(GROUPS).toHaveLength(7)
    expect(GROUPS.flatMap((g) => g.sections)).toHaveLength(17)
    expect(GROUPS.filter((g) => g.picker).map((g) => g.id)).toEqual(['linetool-group-font-icons'])
    expect(new Set(TOOLS.map((t) => t.id)).size).toBe(87)
    const byCount = new Map<number, number>()
    for (const t of TOOLS) byCount.set(t.pts, (byCount.get(t.pts) ?? 0) + 1)
    expect(Object.fromEntries(byCount)).toEqual({ 2: 31, 1: 22, 3: 17, 4: 5, 5: 2, 6: 3, 7: 2, [-1]: 3, [-2]: 2 })
    const keyed = Object.fromEntries(TOOLS.filter((t) => t.key !== '').map((t) => [t.key, t.id]))
    const hotkeys = Object.fromEntries(Object.entries(TOOL_HOTKEYS).map(([code, id]) => ['Alt + ' + code.slice(3), id]))
    expect(keyed).toEqual({ ...hotkeys, 'Alt + Shift + R': 'LineToolRectangle' })
  })

  it('agrees for every tool: catalogue, factory set, icon, handles and touch segments', () => {
    expect(TABLE.map((r) => 'LineTool' + r[0])).toEqual(TOOLS.map((t) => t.id))
    for (const [name, icon, pts, handles, segments] of TABLE) {
      const id = 'LineTool' + name
      const tool = QZ.toolById!(id)
      expect(tool, id).toMatchObject({ id, icon, pts })
      expect(QZ.FACTORY![id], id).toBeTypeOf('object')
      expect(QZ.ICONS![icon], id).toMatch(/^<(path|circle)/)
      const d = drawing(id, fixtureFor(id, pts))
      expect(QZ.handles!(d).length, id + ' handles').toBe(handles)
      expect(QZ.hitSegments!(d)?.length ?? null, id + ' segments').toBe(segments)
    }
  })

  it('answers null for ids outside the catalogue, whatever they look like', () => {
    for (const id of ['LineToolNope', '__proto__', 'constructor', 'toString', '', 'linetooltrendline']) {
      expect(toolById(id)).toBeNull()
      expect(QZ.toolById!(id)).toBeNull()
    }
    expect(QZ.toolById!('LineToolTrendLine')).toEqual({ id: 'LineToolTrendLine', title: 'Trend line', icon: 'trend', pts: 2, key: 'Alt + T' })
  })

  it('offers the picker tabs and the rail options, every option with an icon', () => {
    expect([PICKER.Emojis.length, PICKER.Stickers.length, PICKER.Icons.length]).toEqual([32, 12, 16])
    expect(PICKER.Emojis[0]).toBe('😀')
    expect(PICKER.Icons.at(-1)).toBe('♣')
    expect(BOTTOM.map((b) => [b.id, b.kind])).toEqual([
      ['measure', 'tool'],
      ['zoom', 'tool'],
      ['magnet', 'toggle'],
      ['stay', 'toggle'],
      ['lock', 'toggle'],
      ['hide', 'toggle'],
      ['remove', 'menu'],
    ])
    const icons = BOTTOM.flatMap((b) => [b.icon, ...(b.options ?? []).map((o) => o.icon)])
    for (const icon of icons) expect(QZ.ICONS![icon], icon).toMatch(/^</)
    expect(BOTTOM.find((b) => b.id === 'remove')!.options!.map((o) => o.title)).toEqual([
      'Remove {n} drawings',
      'Remove {m} indicators',
      'Remove {n} drawings & {m} indicators',
    ])
  })
})

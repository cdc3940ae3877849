// The coordinate rows of the drawing settings dialog: which points of a tool can be typed in as
// prices, and what typing one does to the drawing's points.

import type { ChartPoint, CoordField, CoordLabel } from './types'

/** anchor: the point's price; shift: the whole drawing; channel: a line point keeping the width; offset: the width. */
export type CoordRule = 'anchor' | 'shift' | 'channel' | 'offset'

export interface CoordRow {
  readonly key: string
  readonly rule: CoordRule
  /** The point the row reads (the third point for the offset row). */
  readonly point: number
  readonly label: CoordLabel
}

const anchors = (n: number): readonly CoordRow[] =>
  Object.freeze(
    Array.from({ length: n }, (_, k) => Object.freeze({ key: 'p' + k, rule: 'anchor' as const, point: k, label: { kind: 'anchor' as const, n: k + 1 } })),
  )

const ROWS_BY_COUNT: readonly (readonly string[])[] = [
  [],
  ['HorzLine', 'ArrowMarkUp', 'ArrowMarkDown'],
  [
    'TrendLine',
    'Rectangle',
    'FibRetracement',
    'FibSpeedResistanceFan',
    'FibCircles',
    'FibSpiral',
    'FibSpeedResistanceArcs',
    'GannSquare',
    'GannFan',
    'Prediction',
    'Circle',
    'SineLine',
    'ArrowMarker',
    'Arrow',
  ],
  [
    'Pitchfork',
    'SchiffPitchfork2',
    'SchiffPitchfork',
    'InsidePitchfork',
    'Pitchfan',
    'TrendBasedFibExtension',
    'FibChannel',
    'TrendBasedFibTime',
    'BezierQuadro',
    'Triangle',
  ],
  ['BezierCubic', 'ABCD', 'TrianglePattern', 'ElliottCorrection', 'ElliottDoubleCombo'],
  ['5PointsPattern', 'CypherPattern'],
  ['ElliottImpulse', 'ElliottTriangle', 'ElliottTripleCombo'],
  ['HeadAndShoulders', 'ThreeDrivers'],
]

function table(): ReadonlyMap<string, readonly CoordRow[]> {
  const out = new Map<string, readonly CoordRow[]>()
  ROWS_BY_COUNT.forEach((names, n) => {
    for (const name of names) out.set('LineTool' + name, anchors(n))
  })
  out.set('LineToolTrendAngle', Object.freeze([{ key: 'shift', rule: 'shift', point: 0, label: { kind: 'anchor', n: 1 } }]))
  out.set(
    'LineToolParallelChannel',
    Object.freeze([
      { key: 'channel0', rule: 'channel', point: 0, label: { kind: 'anchor', n: 1 } },
      { key: 'channel1', rule: 'channel', point: 1, label: { kind: 'anchor', n: 2 } },
      { key: 'offset', rule: 'offset', point: 2, label: { kind: 'offset' } },
    ]),
  )
  return out
}

/** The coordinate rows of every tool that has them. */
export const COORD_FIELDS: ReadonlyMap<string, readonly CoordRow[]> = table()

/** The price of line 0 (through points 0 and 1) at bar i. */
function linePrice(pts: readonly ChartPoint[], i: number): number {
  const a = pts[0]!
  const b = pts[1]!
  return b.i === a.i ? a.p : a.p + ((b.p - a.p) * (i - a.i)) / (b.i - a.i)
}

/** The rows of a drawing with their current values, or null without rows or points. */
export function coordFields(type: string, pts: readonly ChartPoint[]): CoordField[] | null {
  const rows = COORD_FIELDS.get(type)
  if (!rows || rows.some((r) => !pts[r.point]) || (type === 'LineToolParallelChannel' && pts.length < 3)) return null
  return rows.map((r) => ({
    key: r.key,
    label: r.label,
    price: r.rule === 'offset' ? pts[2]!.p - linePrice(pts, pts[2]!.i) : pts[r.point]!.p,
  }))
}

/**
 * The points after typing `price` into a row, or null when the row is unknown or a coordinate
 * would not be finite. The given points are left as they are.
 */
export function applyCoord(type: string, pts: readonly ChartPoint[], key: string, price: number): ChartPoint[] | null {
  const row = COORD_FIELDS.get(type)?.find((r) => r.key === key)
  if (!row || !Number.isFinite(price) || !pts[row.point]) return null
  const out = pts.map((q) => ({ ...q }))
  switch (row.rule) {
    case 'anchor':
      out[row.point]!.p = price
      break
    case 'shift': {
      const d = price - pts[row.point]!.p
      for (const q of out) q.p += d
      break
    }
    case 'channel': {
      if (out.length < 3) return null
      const width = pts[2]!.p - linePrice(pts, pts[2]!.i)
      out[row.point]!.p = price
      out[2]!.p = linePrice(out, out[2]!.i) + width
      break
    }
    case 'offset':
      if (out.length < 3) return null
      out[2]!.p = linePrice(out, out[2]!.i) + price
      break
  }
  return out.every((q) => Number.isFinite(q.i) && Number.isFinite(q.p)) ? out : null
}

// The glyphs of the tool rail, its options and the interface, as data for the glyph builder.

import {
  arc,
  area,
  areaPoly,
  candle,
  circle,
  closed,
  curve,
  dot,
  ellipse,
  ellipseArea,
  gearOutline,
  line,
  Path,
  poly,
  roundRect,
  strong,
  type GlyphData,
  type GPt,
  type GlyphPart,
} from './glyph'

const lerp = (a: GPt, b: GPt, t: number): GPt => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t]
const g = (parts: GlyphPart[], anchors: GPt[] = []): GlyphData => ({ parts, anchors })

/** Two strokes from the tip of a line back along it: an open arrow head. */
function head(from: GPt, tip: GPt, len = 4.2, spread = 0.5): GlyphPart {
  const a = Math.atan2(tip[1] - from[1], tip[0] - from[0])
  const side = (s: number): GPt => [tip[0] - len * Math.cos(a + s), tip[1] - len * Math.sin(a + s)]
  return poly([side(spread), tip, side(-spread)])
}

/** A closed arrow outline from a to b with the given shaft and head half widths. */
function arrowOutline(a: GPt, b: GPt, shaft: number, width: number, headLen: number): GPt[] {
  const L = Math.hypot(b[0] - a[0], b[1] - a[1])
  const u: GPt = [(b[0] - a[0]) / L, (b[1] - a[1]) / L]
  const n: GPt = [-u[1], u[0]]
  const at = (along: number, across: number): GPt => [a[0] + u[0] * along + n[0] * across, a[1] + u[1] * along + n[1] * across]
  const base = L - headLen
  return [at(0, shaft), at(base, shaft), at(base, width), at(L, 0), at(base, -width), at(base, -shaft), at(0, -shaft)]
}

function star(cx: number, cy: number, outer: number, inner: number): GPt[] {
  const pts: GPt[] = []
  for (let k = 0; k < 10; k++) {
    const a = -Math.PI / 2 + (k * Math.PI) / 5
    const r = k % 2 === 0 ? outer : inner
    pts.push([cx + r * Math.cos(a), cy + r * Math.sin(a)])
  }
  return pts
}

const text = (x0: number, x1: number, y: number): GlyphPart => line([x0, y], [x1, y], 'sec')

/** A rotated rectangle around the axis a-b: anchors at both ends of the axis and in the middle of a long side. */
function rotatedRect(a: GPt, b: GPt, hw: number): GlyphData {
  const L = Math.hypot(b[0] - a[0], b[1] - a[1])
  const off: GPt = [(-(b[1] - a[1]) / L) * hw, ((b[0] - a[0]) / L) * hw]
  const plus = (p: GPt, k: number): GPt => [p[0] + off[0] * k, p[1] + off[1] * k]
  const corners = [plus(a, -1), plus(b, -1), plus(b, 1), plus(a, 1)]
  return g([areaPoly(corners), closed(corners), line(a, b, 'guide')], [a, b, lerp(plus(a, 1), plus(b, 1), 0.5)])
}

/** A pencil lying from the lower left (its tip) to the upper right. */
const pencilBody = (): Path => new Path().M(5, 23).L(6.2, 18.2).L(17.5, 6.9).A(19.3, 8.7, 2.55, -135, 45).L(9.8, 21.8).Z()

/** A circular arrow turning back on itself. */
function resetParts(): GlyphPart[] {
  const c: GPt = [14.5, 14.5]
  const r = 8.5
  const at = (deg: number): GPt => [c[0] + r * Math.cos((deg * Math.PI) / 180), c[1] + r * Math.sin((deg * Math.PI) / 180)]
  const start = at(215)
  return [arc(c[0], c[1], r, 215, 480), head(at(235), start, 4.2, 0.55)]
}

// Lines -----------------------------------------------------------------------------------------

const lines: Record<string, GlyphData> = {
  trend: g([line([6, 21], [22, 7])], [[6, 21], [22, 7]]),
  ray: g([line([6, 20], [24, 5])], [[6, 20], [14.4, 13]]),
  info: g(
    [line([5, 21], [15, 11]), curve(roundRect(16, 14, 8.5, 9, 1.5)), text(18.3, 22.2, 17.3), text(18.3, 21, 20)],
    [[5, 21], [15, 11]],
  ),
  ext: g([line([3, 24], [25, 4])], [[9.6, 18], [18.4, 10]]),
  angle: g([line([6, 20], [22, 8]), line([6, 20], [24, 20], 'guide'), arc(6, 20, 10, 0, -36.87, 'sec')], [[6, 20], [22, 8]]),
  hline: g([line([3, 14], [25, 14])], [[14, 14]]),
  hray: g([line([7, 14], [25, 14])], [[7, 14]]),
  vline: g([line([14, 3], [14, 25])], [[14, 14]]),
  cross: g([line([3, 14], [25, 14]), line([14, 3], [14, 25])], [[14, 14]]),
}

// Channels and pitchforks -------------------------------------------------------------------------

const fork = (start: GPt, p0: GPt, p1: GPt, p2: GPt, extra: GlyphPart[] = []): GlyphData => {
  const m = lerp(p1, p2, 0.5)
  const dir: GPt = [m[0] - start[0], m[1] - start[1]]
  const k = (24.5 - m[0]) / dir[0]
  const far = (p: GPt): GPt => [p[0] + dir[0] * k, p[1] + dir[1] * k]
  return g(
    [
      areaPoly([p1, far(p1), far(p2), p2]),
      line(p1, far(p1)),
      line(p2, far(p2)),
      line(p1, p2),
      line(start, far(m)),
      ...extra,
    ],
    [p0, p1, p2],
  )
}

const channels: Record<string, GlyphData> = {
  channel: g(
    [areaPoly([[5, 15], [21, 6], [23, 13], [7, 22]]), line([5, 15], [21, 6]), line([7, 22], [23, 13]), line([6, 18.5], [22, 9.5], 'guide')],
    [[5, 15], [21, 6], [15, 17.5]],
  ),
  regr: g(
    [
      areaPoly([[5, 12], [23, 4.5], [23, 15.5], [5, 23]]),
      line([5, 12], [23, 4.5]),
      line([5, 23], [23, 15.5]),
      line([5, 17.5], [23, 10], 'guide'),
      dot([10, 17.3], 1.1),
      dot([14, 12.2], 1.1),
      dot([18.5, 14.6], 1.1),
    ],
    [[5, 17.5], [23, 10]],
  ),
  flat: g(
    [areaPoly([[5, 7], [22, 7], [22, 12], [5, 21]]), line([5, 7], [23.5, 7]), line([5, 21], [22, 12])],
    [[5, 21], [22, 12], [14, 7]],
  ),
  disjoint: g(
    [areaPoly([[5, 8], [22, 13.5], [22, 16.5], [5, 22]]), line([5, 8], [22, 13.5]), line([5, 22], [22, 16.5])],
    [[5, 8], [22, 13.5], [5, 22]],
  ),
  pitchfork: fork([4, 14], [4, 14], [13, 7], [13, 21]),
  schiff: fork([4, 14], [4, 22], [13, 7], [13, 21], [line([4, 22], [4, 14], 'guide'), dot([4, 14])]),
  modschiff: fork([8.5, 14.5], [4, 22], [13, 7], [13, 21], [line([4, 22], [13, 7], 'guide'), dot([8.5, 14.5])]),
  insidepf: fork([8.5, 19], [4, 22], [13, 9], [13, 23], [line([4, 22], [8.5, 19], 'guide'), dot([8.5, 19])]),
}

// Fibonacci and Gann --------------------------------------------------------------------------------

/** A spiral widening with each turn around the point where the tool is anchored. */
const spiral = (): Path => {
  const c: GPt = [13, 14]
  const p = new Path()
  for (let k = 0; k <= 120; k++) {
    const t = (0.3 + (k / 120) * 2.9) * Math.PI
    const r = 1.5 * Math.pow(1.38, (2 * t) / Math.PI)
    const q: GPt = [c[0] + r * Math.cos(t), c[1] + r * Math.sin(t)]
    if (k === 0) p.M(q[0], q[1])
    else p.L(q[0], q[1])
  }
  return p
}

const fibs: Record<string, GlyphData> = {
  fibret: g(
    [
      areaPoly([[4, 10], [24, 10], [24, 14], [4, 14]]),
      line([4, 6], [24, 6]),
      line([4, 10], [24, 10], 'sec'),
      line([4, 14], [24, 14], 'sec'),
      line([4, 18], [24, 18], 'sec'),
      line([4, 22], [24, 22]),
      line([7, 22], [21, 6], 'guide'),
    ],
    [[7, 22], [21, 6]],
  ),
  fibext: g(
    [
      poly([[4, 21], [9, 8], [14, 16]], 'guide'),
      line([12, 16], [25, 16]),
      line([12, 10], [25, 10], 'sec'),
      line([12, 4], [25, 4]),
    ],
    [[4, 21], [9, 8], [14, 16]],
  ),
  fibchan: g(
    [
      areaPoly([[4, 17.4], [24, 6.6], [24, 11.6], [4, 22.4]]),
      line([4, 12.4], [24, 1.6]),
      line([4, 17.4], [24, 6.6], 'sec'),
      line([4, 22.4], [24, 11.6]),
    ],
    [[7, 10.78], [20, 3.76], [14, 17]],
  ),
  fibtz: g(
    [
      line([4, 4], [4, 24]),
      line([7.2, 4], [7.2, 24]),
      line([10.4, 4], [10.4, 24], 'sec'),
      line([13.6, 4], [13.6, 24], 'sec'),
      line([20, 4], [20, 24], 'sec'),
      line([4, 20], [7.2, 8], 'guide'),
    ],
    [[4, 20], [7.2, 8]],
  ),
  fibfan: g(
    [
      closed([[5, 6], [22, 6], [22, 22], [5, 22]], 'guide'),
      line([5, 22], [22, 6]),
      line([5, 22], [24, 12.5]),
      line([5, 22], [24, 17]),
      line([5, 22], [13, 4], 'sec'),
    ],
    [[5, 22], [22, 6]],
  ),
  fibtime: g(
    [
      poly([[4, 21], [9, 12], [12, 21]], 'guide'),
      line([12, 4], [12, 24]),
      line([17, 4], [17, 24], 'sec'),
      line([20.1, 4], [20.1, 24], 'sec'),
      line([25, 4], [25, 24]),
    ],
    [[4, 21], [9, 12], [12, 21]],
  ),
  fibcirc: g(
    [circle(14, 14, 4, 'sec'), circle(14, 14, 7.5, 'sec'), circle(14, 14, 11), line([6.22, 21.78], [21.78, 6.22], 'guide')],
    [[6.22, 21.78], [21.78, 6.22]],
  ),
  fibspiral: g([curve(spiral()), dot([13, 14], 1.1)]),
  fibarcs: g(
    [arc(14, 22, 4.5, 180, 360, 'sec'), arc(14, 22, 7.5, 180, 360, 'sec'), arc(14, 22, 10.5, 180, 360), line([14, 22], [21.42, 14.58], 'guide'), line([3, 22], [25, 22], 'sec')],
    [[14, 22], [21.42, 14.58]],
  ),
  fibwedge: g(
    [
      area(new Path().M(5, 20).L(20, 20).A(5, 20, 15, 0, -52).Z()),
      line([5, 20], [23, 20]),
      line([5, 20], [16.08, 5.82]),
      arc(5, 20, 7.5, 0, -52, 'sec'),
      arc(5, 20, 11, 0, -52, 'sec'),
      arc(5, 20, 15, 0, -52),
    ],
    [[5, 20], [23, 20], [16.08, 5.82]],
  ),
  pitchfan: g(
    [line([15, 5], [23, 15], 'sec'), line([5, 21], [16.25, 3]), line([5, 21], [24, 6.07]), line([5, 21], [24, 14.67])],
    [[5, 21], [15, 5], [23, 15]],
  ),
  gannbox: g(
    [
      areaPoly([[5, 9.5], [23, 9.5], [23, 14], [5, 14]]),
      closed([[5, 5], [23, 5], [23, 23], [5, 23]]),
      line([9.5, 5], [9.5, 23], 'sec'),
      line([14, 5], [14, 23], 'sec'),
      line([18.5, 5], [18.5, 23], 'sec'),
      line([5, 9.5], [23, 9.5], 'sec'),
      line([5, 14], [23, 14], 'sec'),
      line([5, 18.5], [23, 18.5], 'sec'),
    ],
    [[5, 23], [23, 5]],
  ),
  gannfan: g(
    [
      line([5, 23], [23, 5]),
      line([5, 23], [14, 5]),
      line([5, 23], [23, 14]),
      line([5, 23], [9.5, 5], 'sec'),
      line([5, 23], [23, 18.5], 'sec'),
    ],
    [[5, 23], [23, 5]],
  ),
}

// Patterns and waves ----------------------------------------------------------------------------------

const wave = (pts: GPt[]): GlyphData => g([poly(pts), ...pts.map((p) => dot(p))])

const patterns: Record<string, GlyphData> = {
  xabcd: g(
    [
      areaPoly([[3, 21], [8, 6], [13, 16.5]]),
      areaPoly([[13, 16.5], [18.5, 6], [25, 22]]),
      poly([[3, 21], [8, 6], [13, 16.5], [18.5, 6], [25, 22]]),
      line([3, 21], [13, 16.5], 'guide'),
      line([13, 16.5], [25, 22], 'guide'),
    ],
    [[3, 21], [8, 6], [13, 16.5], [18.5, 6], [25, 22]],
  ),
  cypher: g(
    [
      areaPoly([[3, 22], [8, 8], [13, 18]]),
      areaPoly([[13, 18], [19, 4], [25, 19]]),
      poly([[3, 22], [8, 8], [13, 18], [19, 4], [25, 19]]),
      line([3, 22], [25, 19], 'guide'),
    ],
    [[3, 22], [8, 8], [13, 18], [19, 4], [25, 19]],
  ),
  hs: g(
    [
      areaPoly([[10.5, 17], [14, 5], [17.5, 17]]),
      poly([[3, 21], [7.5, 11], [10.5, 17], [14, 5], [17.5, 17], [20.5, 11], [25, 21]]),
      line([4, 17], [24, 17], 'guide'),
    ],
    [[7.5, 11], [14, 5], [20.5, 11]],
  ),
  abcd: g(
    [poly([[5, 21], [11, 8], [17, 18], [23, 5]]), line([5, 21], [17, 18], 'guide'), line([11, 8], [23, 5], 'guide')],
    [[5, 21], [11, 8], [17, 18], [23, 5]],
  ),
  tripat: g(
    [
      areaPoly([[3, 5], [25, 12.92], [25, 15.08], [3, 23]]),
      line([3, 5], [25, 12.92], 'sec'),
      line([3, 23], [25, 15.08], 'sec'),
      poly([[4, 5.36], [9, 20.84], [14.5, 9.14], [22, 16.16]]),
    ],
    [[4, 5.36], [9, 20.84], [14.5, 9.14], [22, 16.16]],
  ),
  drivers: g(
    [
      poly([[3, 23], [7, 17], [10, 20.5], [14, 11], [17, 14.5], [21.5, 5], [25, 9]]),
      line([7, 17], [14, 11], 'guide'),
      line([14, 11], [21.5, 5], 'guide'),
      ...([[3, 23], [7, 17], [10, 20.5], [14, 11], [17, 14.5], [21.5, 5], [25, 9]] as GPt[]).map((p) => dot(p)),
    ],
  ),
  ew5: wave([[3, 23], [7.5, 14], [10.5, 18], [16, 6], [19.5, 12], [25, 4]]),
  ewabc: wave([[4, 6], [11, 20], [16, 12], [24, 23]]),
  ewtri: wave([[3, 5], [7.5, 22], [11.5, 8], [16, 19], [19.5, 11], [24, 16]]),
  eww: wave([[4, 22], [10, 9], [15.5, 16], [24, 5]]),
  ewz: wave([[3, 23], [7, 13], [11, 18], [15, 9], [19.5, 14], [25, 4]]),
  cyclic: g(
    [line([5, 4], [5, 24]), line([11, 4], [11, 24]), line([17, 4], [17, 24], 'sec'), line([23, 4], [23, 24], 'sec')],
    [[5, 14], [11, 14]],
  ),
  timecyc: g(
    [
      area(new Path().M(3, 19).A(8.5, 19, 5.5, 180, 360).A(19.5, 19, 5.5, 180, 360).Z()),
      arc(8.5, 19, 5.5, 180, 360),
      arc(19.5, 19, 5.5, 180, 360, 'sec'),
      line([2, 19], [26, 19], 'sec'),
    ],
    [[3, 19], [14, 19]],
  ),
  sine: g(
    [
      curve(
        (() => {
          const p = new Path()
          for (let k = 0; k <= 88; k++) {
            const x = 3 + k * 0.25
            const y = 14 - 6 * Math.cos((Math.PI * (x - 8)) / 7)
            if (k === 0) p.M(x, y)
            else p.L(x, y)
          }
          return p
        })(),
      ),
    ],
    [[8, 8], [15, 20]],
  ),
}

// Forecasting, volume and measurers -------------------------------------------------------------------

const position = (long: boolean): GlyphData => {
  // The profit zone lies above the entry for a long position and below it for a short one.
  const win = long ? 5 : 14
  const [lossTop, lossBottom] = long ? ([14, 20] as const) : ([8, 14] as const)
  return g(
    [
      areaPoly([[6, win], [23, win], [23, win + 9], [6, win + 9]]),
      closed([[6, win], [23, win], [23, win + 9], [6, win + 9]]),
      closed([[6, lossTop], [23, lossTop], [23, lossBottom], [6, lossBottom]], 'sec'),
      line(long ? [14.5, 11.5] : [14.5, 16.5], long ? [14.5, 7.5] : [14.5, 20.5]),
      head(long ? [14.5, 11.5] : [14.5, 16.5], long ? [14.5, 7.5] : [14.5, 20.5], 2.6, 0.7),
    ],
    [[6, 14]],
  )
}

const forecast: Record<string, GlyphData> = {
  long: position(true),
  short: position(false),
  forecast: g(
    [...candle(4, 12, 14, 19, 22), ...candle(7.5, 14, 15.5, 20, 23), line([12, 17], [23, 7], 'guide'), head([12, 17], [23, 7])],
    [[12, 17]],
  ),
  bars: g(
    [
      area(roundRect(2.5, 5, 12.5, 18, 1.5)),
      ...candle(5, 8, 10, 16, 19),
      ...candle(9, 10, 12, 18, 21),
      ...candle(13, 6, 8, 13, 16),
      ...candle(17, 8, 10, 16, 19, 'sec'),
      ...candle(21, 10, 12, 18, 21, 'sec'),
      ...candle(25, 6, 8, 13, 16, 'sec'),
    ],
  ),
  ghost: g(
    [
      poly([[4, 21], [12, 12], [17, 16], [24, 6]], 'guide'),
      ...candle(8, 14, 15.5, 19, 20.5),
      ...candle(12.5, 9, 10.5, 14, 15.5, 'sec'),
      ...candle(16.5, 11, 12.5, 17, 18.5, 'sec'),
      ...candle(20.5, 6, 8, 12, 14),
    ],
    [[4, 21], [24, 6]],
  ),
  projection: g(
    [area(new Path().M(20.2, 13).A(13, 13, 7.2, 0, 360)), poly([[4, 22], [13, 13], [19, 17]]), circle(13, 13, 7.21, 'sec')],
    [[4, 22], [13, 13], [19, 17]],
  ),
  avwap: g(
    [
      ...candle(9, 12, 14, 19, 21, 'sec'),
      ...candle(14, 9, 11, 16, 18, 'sec'),
      ...candle(19, 6, 8, 13, 15, 'sec'),
      ...candle(23.5, 4, 6, 10, 12, 'sec'),
      curve(new Path().M(5, 21).C(11, 19, 13, 11, 24.5, 9)),
    ],
    [[5, 21]],
  ),
  frvp: g(
    [
      line([5, 4], [5, 24]),
      line([23, 4], [23, 24]),
      area(roundRect(7, 6, 6, 2.4, 0.6)),
      area(roundRect(7, 9.5, 10, 2.4, 0.6)),
      area(roundRect(7, 13, 14, 2.4, 0.6)),
      area(roundRect(7, 16.5, 11, 2.4, 0.6)),
      area(roundRect(7, 20, 7, 2.4, 0.6)),
      line([8, 14.2], [20, 14.2]),
    ],
    [[5, 14.2], [23, 14.2]],
  ),
  avp: g(
    [
      line([6, 3], [6, 25], 'guide'),
      area(roundRect(8, 6, 7, 2.4, 0.6)),
      area(roundRect(8, 9.5, 12, 2.4, 0.6)),
      area(roundRect(8, 13, 16, 2.4, 0.6)),
      area(roundRect(8, 16.5, 10, 2.4, 0.6)),
      line([8, 14.2], [24, 14.2]),
    ],
    [[6, 21]],
  ),
  prange: g(
    [areaPoly([[5, 6], [23, 6], [23, 22], [5, 22]]), line([5, 6], [23, 6]), line([5, 22], [23, 22]), line([14, 19], [14, 9]), head([14, 19], [14, 9], 3)],
    [[5, 22], [23, 6]],
  ),
  drange: g(
    [areaPoly([[6, 5], [22, 5], [22, 23], [6, 23]]), line([6, 5], [6, 23]), line([22, 5], [22, 23]), line([9, 14], [19, 14]), head([9, 14], [19, 14], 3)],
    [[6, 23], [22, 5]],
  ),
  dprange: g(
    [
      areaPoly([[5, 5], [23, 5], [23, 23], [5, 23]]),
      closed([[5, 5], [23, 5], [23, 23], [5, 23]], 'sec'),
      line([14, 20], [14, 8]),
      head([14, 20], [14, 8], 3),
      line([8, 14], [20, 14]),
      head([8, 14], [20, 14], 3),
    ],
    [[5, 23], [23, 5]],
  ),
}

// Brushes, arrows and shapes ----------------------------------------------------------------------------

const shapes: Record<string, GlyphData> = {
  brush: g([curve(new Path().M(4, 21).C(9, 23, 9, 14, 14, 14).C(19, 14, 18, 7, 23, 5)), dot([23.6, 4.8], 1.8)]),
  highlighter: g([
    areaPoly([[3, 20], [17, 16.5], [18, 20], [4, 23.5]]),
    closed([[14, 12], [21, 5], [25, 9], [18, 16]]),
    poly([[14, 12], [12, 17], [18, 16]]),
  ]),
  arrowmarker: g([
    areaPoly(arrowOutline([5, 22], [23, 6], 1.8, 5.2, 8)),
    closed(arrowOutline([5, 22], [23, 6], 1.8, 5.2, 8)),
  ]),
  arrow: g([line([5, 22], [22, 7]), head([5, 22], [22, 7])], [[5, 22]]),
  arrowup: g([areaPoly(arrowOutline([14, 24], [14, 4], 2.6, 7.5, 9)), closed(arrowOutline([14, 24], [14, 4], 2.6, 7.5, 9))]),
  arrowdown: g([areaPoly(arrowOutline([14, 4], [14, 24], 2.6, 7.5, 9)), closed(arrowOutline([14, 4], [14, 24], 2.6, 7.5, 9))]),
  rect: g([areaPoly([[6, 8], [22, 8], [22, 20], [6, 20]]), closed([[6, 8], [22, 8], [22, 20], [6, 20]])], [[6, 8], [22, 20]]),
  rotrect: rotatedRect([7.6, 19.3], [20.4, 8.7], 3.5),
  path: g([poly([[4, 21], [10, 7], [18, 19], [24, 8]]), head([18, 19], [24, 8], 3.6)], [[4, 21], [10, 7], [18, 19]]),
  circle: g([area(new Path().M(22, 14).A(14, 14, 8, 0, 360)), circle(14, 14, 8)], [[14, 14], [22, 14]]),
  ellipse: g([ellipseArea(14, 14, 10, 6.5), ellipse(14, 14, 10, 6.5)], [[4, 14], [24, 14]]),
  polyline: g(
    [areaPoly([[5, 18], [10, 6], [22, 9], [23, 21], [13, 23]]), closed([[5, 18], [10, 6], [22, 9], [23, 21], [13, 23]])],
    [[5, 18], [10, 6], [22, 9], [23, 21], [13, 23]],
  ),
  triangle: g([areaPoly([[14, 5], [24, 22], [4, 22]]), closed([[14, 5], [24, 22], [4, 22]])], [[14, 5], [24, 22], [4, 22]]),
  arc: g([curve(new Path().M(5, 21).Q(14, -7, 23, 21))], [[5, 21], [23, 21], [14, 7]]),
  curve: g(
    [curve(new Path().M(4, 21).Q(14, 3, 24, 21)), line([4, 21], [14, 3], 'guide'), line([14, 3], [24, 21], 'guide')],
    [[4, 21], [24, 21], [14, 3]],
  ),
  dcurve: g(
    [curve(new Path().M(4, 14).C(10, 4, 18, 24, 24, 14)), line([4, 14], [10, 4], 'guide'), line([24, 14], [18, 24], 'guide')],
    [[4, 14], [24, 14], [10, 4], [18, 24]],
  ),
}

// Text and content -------------------------------------------------------------------------------------------

const annotation: Record<string, GlyphData> = {
  text: g([line([8, 6.5], [20, 6.5]), line([14, 6.5], [14, 21.5]), line([11.5, 21.5], [16.5, 21.5])]),
  anchtext: g(
    [closed([[5, 5], [23, 5], [23, 23], [5, 23]], 'sec'), line([10, 10], [18, 10]), line([14, 10], [14, 19])],
    [[5, 5]],
  ),
  note: g([
    closed([[6, 5], [22, 5], [22, 17], [17, 22], [6, 22]]),
    poly([[17, 22], [17, 17], [22, 17]]),
    text(9, 19, 10),
    text(9, 16, 14),
  ]),
  pnote: g(
    [line([5, 22], [13, 13]), curve(roundRect(13, 4, 11.5, 9, 1.5)), text(16, 21.5, 7.3), text(16, 20, 10)],
    [[5, 22]],
  ),
  pin: g([
    area(new Path().M(14, 24).L(9.2, 15.5).A(14, 11, 6.5, 137, 403).L(14, 24)),
    curve(new Path().M(14, 24).L(9.2, 15.5).A(14, 11, 6.5, 137, 403).L(14, 24)),
    circle(14, 11, 2.3),
  ]),
  table: g([
    area(roundRect(5, 6, 18, 5.33, 1.5)),
    curve(roundRect(5, 6, 18, 16, 2)),
    line([5, 11.33], [23, 11.33]),
    line([5, 16.67], [23, 16.67], 'sec'),
    line([11, 6], [11, 22], 'sec'),
    line([17, 6], [17, 22], 'sec'),
  ]),
  callout: g([
    area(new Path().M(6, 4).L(22, 4).A(22, 6, 2, -90, 0).L(24, 14).A(22, 14, 2, 0, 90).L(12, 16).L(7, 23).L(8, 16).L(6, 16).A(6, 14, 2, 90, 180).L(4, 6).A(6, 6, 2, 180, 270).Z()),
    curve(new Path().M(6, 4).L(22, 4).A(22, 6, 2, -90, 0).L(24, 14).A(22, 14, 2, 0, 90).L(12, 16).L(7, 23).L(8, 16).L(6, 16).A(6, 14, 2, 90, 180).L(4, 6).A(6, 6, 2, 180, 270).Z()),
    text(8, 20, 8.5),
    text(8, 16, 12),
  ]),
  comment: g([
    curve(new Path().M(14, 4).A(14, 13, 9, -90, 120).L(6, 24).L(5.84, 16.8).A(14, 13, 9, 155, 270).Z()),
    dot([10, 13]),
    dot([14, 13]),
    dot([18, 13]),
  ]),
  plabel: g([
    areaPoly([[8, 23], [11, 19], [23, 19], [23, 9], [5, 9], [5, 19]]),
    closed([[8, 23], [11, 19], [23, 19], [23, 9], [5, 9], [5, 19]]),
    text(8, 19.5, 14),
  ]),
  signpost: g(
    [line([8, 12], [8, 24]), areaPoly([[5, 5], [20, 5], [23.5, 8.5], [20, 12], [5, 12]]), closed([[5, 5], [20, 5], [23.5, 8.5], [20, 12], [5, 12]])],
    [],
  ),
  flag: g([line([8, 4], [8, 24]), areaPoly([[8, 5], [22, 9.5], [8, 14]]), poly([[8, 5], [22, 9.5], [8, 14]])]),
  image: g([
    curve(roundRect(4, 6, 20, 16, 2)),
    poly([[6.5, 19.5], [11, 13], [14.5, 17], [17.5, 14], [21.5, 19.5]]),
    circle(18.5, 10.5, 1.8),
  ]),
  post: g([
    curve(roundRect(4, 5, 20, 18, 2.5)),
    circle(9, 10.5, 2.4),
    line([13.5, 9.5], [20.5, 9.5]),
    text(13.5, 18, 12.3),
    text(7.5, 21, 16.5),
    text(7.5, 17, 19.5),
  ]),
  idea: g([
    curve(new Path().M(11, 19).L(11, 17.2).A(14, 11, 6.5, 117.5, 422.5).L(17, 19).Z()),
    line([11.5, 21.5], [16.5, 21.5]),
    line([12.5, 24], [15.5, 24]),
    line([14, 1.5], [14, 3], 'sec'),
    line([5.5, 5], [6.5, 6], 'sec'),
    line([22.5, 5], [21.5, 6], 'sec'),
  ]),
  emoji: g([
    circle(14, 14, 9.5),
    dot([10.8, 11.5], 1.5),
    dot([17.2, 11.5], 1.5),
    curve(new Path().M(9.5, 16.5).Q(14, 21.5, 18.5, 16.5)),
  ]),
}

// Rail options ---------------------------------------------------------------------------------------

function rulerParts(): GlyphPart[] {
  const a: GPt = [3.5, 18.5]
  const b: GPt = [18.5, 3.5]
  const n: GPt = [Math.SQRT1_2, Math.SQRT1_2]
  const depth = 6.5
  const c: GPt = [b[0] + n[0] * depth, b[1] + n[1] * depth]
  const d: GPt = [a[0] + n[0] * depth, a[1] + n[1] * depth]
  const out: GlyphPart[] = [closed([a, b, c, d])]
  for (let k = 1; k <= 5; k++) {
    const p = lerp(a, b, k / 6)
    const len = k % 2 === 0 ? 3.2 : 2
    out.push(line(p, [p[0] + n[0] * len, p[1] + n[1] * len]))
  }
  return out
}

const magnetOutline = (): Path =>
  new Path().M(6, 5).L(11, 5).L(11, 14).A(14, 14, 3, 180, 0).L(17, 14).L(17, 5).L(22, 5).L(22, 14).A(14, 14, 8, 0, 180).Z()

const lockBody = (): GlyphPart[] => [curve(roundRect(7, 13, 14, 11, 2)), dot([14, 18.5], 1.5)]

const options: Record<string, GlyphData> = {
  ruler: g(rulerParts()),
  zoomin: g([circle(12, 12, 7.5), line([17.5, 17.5], [24, 24]), line([8.5, 12], [15.5, 12]), line([12, 8.5], [12, 15.5])]),
  magnet: g([curve(magnetOutline()), line([6, 9], [11, 9]), line([17, 9], [22, 9])]),
  magnetstrong: g([strong(magnetOutline()), line([6, 9], [11, 9]), line([17, 9], [22, 9])]),
  stay: g([
    curve(pencilBody()),
    line([15.4, 9], [19, 12.6]),
    line([12, 24.5], [24, 24.5], 'guide'),
  ]),
  lock: g([...lockBody(), curve(new Path().M(10, 13).L(10, 9.5).A(14, 9.5, 4, 180, 360).L(18, 13))]),
  unlock: g([...lockBody(), curve(new Path().M(18, 13).L(18, 8).A(14, 8, 4, 0, -180).L(10, 9.5))]),
  eye: g([curve(new Path().M(3, 14).Q(14, 2, 25, 14).Q(14, 26, 3, 14).Z()), circle(14, 14, 3.5)]),
  eyeoff: g([curve(new Path().M(3, 14).Q(14, 2, 25, 14).Q(14, 26, 3, 14).Z(), 'sec'), circle(14, 14, 3.5, 'sec'), line([5, 23], [23, 5])]),
  trash: g([
    line([5, 8], [23, 8]),
    poly([[11, 8], [11, 5], [17, 5], [17, 8]]),
    poly([[7, 8], [8.5, 23], [19.5, 23], [21, 8]]),
    line([12, 12], [12, 19.5], 'sec'),
    line([16, 12], [16, 19.5], 'sec'),
  ]),
}

// Interface ----------------------------------------------------------------------------------------------

const iface: Record<string, GlyphData> = {
  star: g([closed(star(14, 14.5, 10, 4.2))]),
  favbar: g([curve(roundRect(3, 9, 22, 10, 3)), closed(star(8.5, 14.2, 3.6, 1.5)), text(13.5, 21.5, 12.5), text(13.5, 19, 15.8)]),
  gear: g([closed(gearOutline(14, 14, 8, 10, 7.6)), circle(14, 14, 3)]),
  grip: g([dot([10.5, 8]), dot([17.5, 8]), dot([10.5, 14]), dot([17.5, 14]), dot([10.5, 20]), dot([17.5, 20])]),
  dots: g([dot([7, 14], 1.6), dot([14, 14], 1.6), dot([21, 14], 1.6)]),
  pencil: g([
    curve(pencilBody()),
    line([15.4, 9], [19, 12.6]),
    line([6.2, 18.2], [9.8, 21.8], 'sec'),
  ]),
  bucket: g([
    areaPoly([[6, 14], [20.5, 14], [14, 20.5]]),
    closed([[4.5, 12.5], [12, 5], [21.5, 14.5], [14, 22]]),
    arc(8.25, 8.75, 5.3, 135, 315),
    curve(new Path().M(23, 17).Q(25, 19.6, 25, 20.8).A(23, 20.8, 2, 0, 180).Q(21, 19.6, 23, 17).Z()),
  ]),
  textcolor: g([poly([[8, 18], [14, 4.5], [20, 18]]), line([10.4, 12.6], [17.6, 12.6]), area(roundRect(5, 20.5, 18, 3.5, 1)), curve(roundRect(5, 20.5, 18, 3.5, 1))]),
  template: g([
    curve(roundRect(5, 5, 18, 18, 2)),
    line([5, 10], [23, 10]),
    area(roundRect(8, 13, 5, 7, 1)),
    curve(roundRect(8, 13, 5, 7, 1)),
    text(16, 20, 14.5),
    text(16, 20, 18.5),
  ]),
  copy: g([poly([[9, 9], [9, 6], [11, 4], [21, 4], [23, 6], [23, 16], [21, 18], [19, 18]], 'sec'), curve(roundRect(5, 9, 14, 14, 2))]),
  clone: g([curve(roundRect(9, 4, 14, 14, 2), 'guide'), curve(roundRect(5, 9, 14, 14, 2)), line([12, 12.5], [12, 19.5]), line([8.5, 16], [15.5, 16])]),
  layers: g([
    areaPoly([[14, 5], [24, 10.5], [14, 16], [4, 10.5]]),
    closed([[14, 5], [24, 10.5], [14, 16], [4, 10.5]]),
    poly([[4, 14.5], [14, 20], [24, 14.5]], 'sec'),
    poly([[4, 18.5], [14, 24], [24, 18.5]], 'sec'),
  ]),
  paste: g([
    curve(roundRect(6, 7, 16, 17, 2)),
    area(roundRect(10.5, 4.5, 7, 4.5, 1)),
    curve(roundRect(10.5, 4.5, 7, 4.5, 1)),
    text(10, 18, 14),
    text(10, 16, 18),
  ]),
  reset: g(resetParts()),
}

/** The glyph of every key of the first icon set (111 keys). */
export const GLYPHS: Readonly<Record<string, GlyphData>> = {
  ...lines,
  ...channels,
  ...fibs,
  ...patterns,
  ...forecast,
  ...shapes,
  ...annotation,
  ...options,
  ...iface,
}

/** The rail's cursor button: in the second set only. */
export const CROSSHAIR: GlyphData = g([
  line([14, 3], [14, 10]),
  line([14, 18], [14, 25]),
  line([3, 14], [10, 14]),
  line([18, 14], [25, 14]),
  dot([14, 14], 1.2),
])

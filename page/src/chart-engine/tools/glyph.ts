// The icon glyphs are data: points, lines, curves, areas, dots and anchors on a 28 by 28 grid.
// This builder turns that data into SVG markup and applies the construction rules, so every
// glyph follows them: anchors are open rings drawn last; a straight line passing through an
// anchor stops 4 units short of it on both sides; secondary parts are drawn faint and guides
// dotted; areas are a faint fill; dots are small filled circles. The markup is made of constants
// only: no drawing or user text ever reaches it.

export type GPt = readonly [number, number]

/** The two renderings of the same data: the first icon set (single tone) and the second. */
export type GlyphStyle = 'plain' | 'pro'

export const RING_R = { plain: 1.8, pro: 1.75 } as const
export const GAP = 4
export const MIN_PIECE = 0.4
export const SECONDARY_OPACITY = 0.42
export const AREA_OPACITY = 0.14
export const DOT_R = 1.35
const NEAR_LINE = 0.8

export type Tone = 'main' | 'sec' | 'guide'

/** A path as SVG text together with its points, one list per subpath, for the rules that need them. */
export interface PathData {
  readonly d: string
  readonly subpaths: readonly (readonly GPt[])[]
}

export type GlyphPart =
  | { readonly kind: 'straight'; readonly pts: readonly GPt[]; readonly closed: boolean; readonly tone: Tone }
  | { readonly kind: 'curve'; readonly path: PathData; readonly tone: Tone; readonly fill?: 'strong' }
  | { readonly kind: 'area'; readonly path: PathData }
  | { readonly kind: 'dot'; readonly c: GPt; readonly r: number }

export interface GlyphData {
  readonly parts: readonly GlyphPart[]
  readonly anchors?: readonly GPt[]
}

/** What the builder emitted, for the tests of its rules. */
export interface BuiltGlyph {
  readonly markup: string
  /** Straight pieces that were stroked, after the anchor gaps were cut. */
  readonly pieces: readonly (readonly [GPt, GPt])[]
  /** Every stroked point list (pieces, curves, outlines) as drawn. */
  readonly strokes: readonly (readonly GPt[])[]
  readonly rings: readonly { readonly c: GPt; readonly r: number }[]
}

// Numbers and paths -----------------------------------------------------------------------------

const r2 = (v: number): number => Math.round(v * 100) / 100
const num = (v: number): string => {
  const s = String(r2(v) === 0 ? 0 : r2(v))
  return s.startsWith('0.') ? s.slice(1) : s.startsWith('-0.') ? '-' + s.slice(2) : s
}
const xy = (p: GPt): string => num(p[0]) + ' ' + num(p[1])

export class Path {
  private readonly parts: string[] = []
  private readonly subs: GPt[][] = []
  private cur: GPt = [0, 0]
  private start: GPt = [0, 0]

  private get sub(): GPt[] {
    return this.subs[this.subs.length - 1]!
  }

  M(x: number, y: number): this {
    this.cur = this.start = [x, y]
    this.subs.push([this.cur])
    this.parts.push('M' + xy(this.cur))
    return this
  }

  L(x: number, y: number): this {
    this.cur = [x, y]
    this.sub.push(this.cur)
    this.parts.push('L' + xy(this.cur))
    return this
  }

  /** A circular arc around c from angle a0 to a1 (degrees, clockwise on screen), starting where the path is. */
  A(cx: number, cy: number, r: number, a0: number, a1: number): this {
    const rad = (a: number): number => (a * Math.PI) / 180
    const at = (a: number): GPt => [cx + r * Math.cos(rad(a)), cy + r * Math.sin(rad(a))]
    // Whole circles are written as two halves, which SVG's arc command can express.
    const span = a1 - a0
    const pieces = Math.abs(span) >= 359.99 ? 2 : 1
    for (let k = 1; k <= pieces; k++) {
      const e = a0 + (span * k) / pieces
      const end = at(e)
      const large = Math.abs(span / pieces) > 180 ? 1 : 0
      const sweep = span > 0 ? 1 : 0
      this.parts.push(`A${num(r)} ${num(r)} 0 ${large} ${sweep} ${xy(end)}`)
    }
    const n = Math.max(6, Math.ceil((Math.abs(rad(span)) * r) / 0.75))
    for (let k = 1; k <= n; k++) this.sub.push(at(a0 + (span * k) / n))
    this.cur = at(a1)
    return this
  }

  Q(cx: number, cy: number, x: number, y: number): this {
    const a = this.cur
    for (let k = 1; k <= 32; k++) {
      const t = k / 32
      const u = 1 - t
      this.sub.push([u * u * a[0] + 2 * u * t * cx + t * t * x, u * u * a[1] + 2 * u * t * cy + t * t * y])
    }
    this.parts.push('Q' + xy([cx, cy]) + ' ' + xy([x, y]))
    this.cur = [x, y]
    return this
  }

  C(c1x: number, c1y: number, c2x: number, c2y: number, x: number, y: number): this {
    const a = this.cur
    for (let k = 1; k <= 40; k++) {
      const t = k / 40
      const u = 1 - t
      const w = [u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t] as const
      this.sub.push([w[0] * a[0] + w[1] * c1x + w[2] * c2x + w[3] * x, w[0] * a[1] + w[1] * c1y + w[2] * c2y + w[3] * y])
    }
    this.parts.push('C' + xy([c1x, c1y]) + ' ' + xy([c2x, c2y]) + ' ' + xy([x, y]))
    this.cur = [x, y]
    return this
  }

  Z(): this {
    this.sub.push(this.start)
    this.parts.push('Z')
    this.cur = this.start
    return this
  }

  done(): PathData {
    return { d: this.parts.join(''), subpaths: this.subs.map((s) => [...s]) }
  }
}

// Constructors of the glyph data ------------------------------------------------------------------

export const line = (a: GPt, b: GPt, tone: Tone = 'main'): GlyphPart => ({ kind: 'straight', pts: [a, b], closed: false, tone })
export const poly = (pts: readonly GPt[], tone: Tone = 'main'): GlyphPart => ({ kind: 'straight', pts, closed: false, tone })
export const closed = (pts: readonly GPt[], tone: Tone = 'main'): GlyphPart => ({ kind: 'straight', pts, closed: true, tone })
export const curve = (path: Path, tone: Tone = 'main'): GlyphPart => ({ kind: 'curve', path: path.done(), tone })
export const strong = (path: Path): GlyphPart => ({ kind: 'curve', path: path.done(), tone: 'main', fill: 'strong' })
export const area = (path: Path): GlyphPart => ({ kind: 'area', path: path.done() })
export const areaPoly = (pts: readonly GPt[]): GlyphPart => {
  const p = new Path().M(pts[0]![0], pts[0]![1])
  for (const q of pts.slice(1)) p.L(q[0], q[1])
  return area(p.Z())
}
export const dot = (c: GPt, r = DOT_R): GlyphPart => ({ kind: 'dot', c, r })

export const circle = (cx: number, cy: number, r: number, tone: Tone = 'main'): GlyphPart =>
  curve(new Path().M(cx + r, cy).A(cx, cy, r, 0, 360), tone)
function ellipseData(cx: number, cy: number, rx: number, ry: number): PathData {
  const pts: GPt[] = []
  for (let k = 0; k <= 64; k++) {
    const a = (k / 64) * 2 * Math.PI
    pts.push([cx + rx * Math.cos(a), cy + ry * Math.sin(a)])
  }
  const arcTo = (x: number): string => `A${num(rx)} ${num(ry)} 0 0 1 ${xy([x, cy])}`
  return { d: 'M' + xy([cx + rx, cy]) + arcTo(cx - rx) + arcTo(cx + rx), subpaths: [pts] }
}
export const ellipse = (cx: number, cy: number, rx: number, ry: number, tone: Tone = 'main'): GlyphPart => ({
  kind: 'curve',
  tone,
  path: ellipseData(cx, cy, rx, ry),
})
export const ellipseArea = (cx: number, cy: number, rx: number, ry: number): GlyphPart => ({ kind: 'area', path: ellipseData(cx, cy, rx, ry) })
export const arc = (cx: number, cy: number, r: number, a0: number, a1: number, tone: Tone = 'main'): GlyphPart => {
  const rad = (a0 * Math.PI) / 180
  return curve(new Path().M(cx + r * Math.cos(rad), cy + r * Math.sin(rad)).A(cx, cy, r, a0, a1), tone)
}
export const roundRect = (x: number, y: number, w: number, h: number, r: number): Path =>
  new Path()
    .M(x + r, y)
    .L(x + w - r, y)
    .A(x + w - r, y + r, r, -90, 0)
    .L(x + w, y + h - r)
    .A(x + w - r, y + h - r, r, 0, 90)
    .L(x + r, y + h)
    .A(x + r, y + h - r, r, 90, 180)
    .L(x, y + r)
    .A(x + r, y + r, r, 180, 270)
    .Z()

/** A small candle: wicks above and below a body 3.2 wide with rounded corners, centred on x. */
export function candle(x: number, top: number, bodyTop: number, bodyBottom: number, bottom: number, tone: Tone = 'main'): GlyphPart[] {
  const out: GlyphPart[] = []
  if (bodyTop - top > MIN_PIECE) out.push(line([x, top], [x, bodyTop], tone))
  if (bottom - bodyBottom > MIN_PIECE) out.push(line([x, bodyBottom], [x, bottom], tone))
  out.push(curve(roundRect(x - 1.6, bodyTop, 3.2, bodyBottom - bodyTop, 0.9), tone))
  return out
}

/** A toothed wheel: n teeth between the inner and outer radius, closed. */
export function gearOutline(cx: number, cy: number, teeth: number, outer: number, inner: number): GPt[] {
  const s = (2 * Math.PI) / teeth
  const at = (a: number, r: number): GPt => [cx + r * Math.cos(a), cy + r * Math.sin(a)]
  const pts: GPt[] = []
  for (let i = 0; i < teeth; i++) {
    const a = i * s - Math.PI / 2
    pts.push(at(a - 0.27 * s, inner), at(a - 0.13 * s, outer), at(a + 0.13 * s, outer), at(a + 0.27 * s, inner))
  }
  return pts
}

// Rules --------------------------------------------------------------------------------------------

/** The pieces of a straight segment that remain after the gaps around the anchors on it are cut out. */
export function cutSegment(a: GPt, b: GPt, anchors: readonly GPt[]): [GPt, GPt][] {
  const dx = b[0] - a[0]
  const dy = b[1] - a[1]
  const L = Math.hypot(dx, dy)
  if (L === 0) return []
  const g = GAP / L
  const cuts: number[] = []
  for (const c of anchors) {
    const t = ((c[0] - a[0]) * dx + (c[1] - a[1]) * dy) / (L * L)
    const off = Math.abs((c[0] - a[0]) * dy - (c[1] - a[1]) * dx) / L
    if (off < NEAR_LINE && t > -g && t < 1 + g) cuts.push(t)
  }
  cuts.sort((x, y) => x - y)
  const at = (t: number): GPt => [r2(a[0] + dx * t), r2(a[1] + dy * t)]
  const out: [GPt, GPt][] = []
  let from = 0
  const emit = (t0: number, t1: number): void => {
    // A tolerance keeps a piece of exactly 0.4 units from surviving on rounding error.
    if ((t1 - t0) * L > MIN_PIECE + 1e-9) out.push([at(t0), at(t1)])
  }
  for (const t of cuts) {
    if (t - g > from) emit(from, Math.min(1, t - g))
    from = Math.max(from, t + g)
  }
  if (from < 1) emit(from, 1)
  return out
}

function distToSegment(c: GPt, a: GPt, b: GPt): number {
  const dx = b[0] - a[0]
  const dy = b[1] - a[1]
  const l2 = dx * dx + dy * dy
  const t = l2 === 0 ? 0 : Math.max(0, Math.min(1, ((c[0] - a[0]) * dx + (c[1] - a[1]) * dy) / l2))
  return Math.hypot(c[0] - (a[0] + dx * t), c[1] - (a[1] + dy * t))
}

export function distToPolyline(c: GPt, pts: readonly GPt[]): number {
  let best = pts.length === 1 ? Math.hypot(c[0] - pts[0]![0], c[1] - pts[0]![1]) : Infinity
  for (let k = 1; k < pts.length; k++) best = Math.min(best, distToSegment(c, pts[k - 1]!, pts[k]!))
  return best
}

/** A curve through anchors keeps out of a circle of the gap's radius around each of them. */
function clipCurve(sub: readonly GPt[], anchors: readonly GPt[]): GPt[][] {
  const out: GPt[][] = []
  let current: GPt[] = []
  const inside = (p: GPt): boolean => anchors.some((c) => Math.hypot(p[0] - c[0], p[1] - c[1]) < GAP)
  const flush = (): void => {
    let len = 0
    for (let k = 1; k < current.length; k++) len += Math.hypot(current[k]![0] - current[k - 1]![0], current[k]![1] - current[k - 1]![1])
    if (current.length > 1 && len > MIN_PIECE) out.push(current)
    current = []
  }
  // Samples are dense (under a unit apart), so the boundary is found by bisection on each crossing.
  const boundary = (p: GPt, q: GPt): GPt => {
    let lo = 0
    let hi = 1
    const pIn = inside(p)
    for (let k = 0; k < 24; k++) {
      const m = (lo + hi) / 2
      const r: GPt = [p[0] + (q[0] - p[0]) * m, p[1] + (q[1] - p[1]) * m]
      if (inside(r) === pIn) lo = m
      else hi = m
    }
    return [p[0] + (q[0] - p[0]) * hi, p[1] + (q[1] - p[1]) * hi]
  }
  for (let k = 0; k < sub.length; k++) {
    const p = sub[k]!
    const prev = sub[k - 1]
    if (!inside(p)) {
      if (prev && inside(prev)) current.push(boundary(prev, p))
      current.push(p)
    } else if (prev && !inside(prev)) {
      current.push(boundary(prev, p))
      flush()
    }
  }
  flush()
  return out
}

const polyD = (pts: readonly GPt[]): string => pts.map((p, k) => (k === 0 ? 'M' : 'L') + xy(p)).join('')

function toneAttrs(tone: Tone, style: GlyphStyle): string {
  if (style === 'plain') return tone === 'guide' ? ' stroke-dasharray="2 2"' : ''
  if (tone === 'guide') return ` opacity="${num(SECONDARY_OPACITY)}" stroke-dasharray=".01 3.1"`
  if (tone === 'sec') return ` opacity="${num(SECONDARY_OPACITY)}"`
  return ''
}

/** Builds one glyph's markup; the rules are applied here and nowhere else. */
export function buildGlyph(data: GlyphData, style: GlyphStyle): BuiltGlyph {
  const anchors = data.anchors ?? []
  const gaps = style === 'pro' ? anchors : []
  const out: string[] = []
  const pieces: [GPt, GPt][] = []
  const strokes: GPt[][] = []
  for (const part of data.parts) {
    switch (part.kind) {
      case 'straight': {
        const pts = part.closed ? [...part.pts, part.pts[0]!] : part.pts
        const mine: [GPt, GPt][] = []
        for (let k = 1; k < pts.length; k++) {
          if (gaps.length === 0) mine.push([[r2(pts[k - 1]![0]), r2(pts[k - 1]![1])], [r2(pts[k]![0]), r2(pts[k]![1])]])
          else mine.push(...cutSegment(pts[k - 1]!, pts[k]!, gaps))
        }
        if (mine.length === 0) break
        // Pieces that join end to end are written as one run.
        let d = ''
        let last: GPt | null = null
        for (const [a, b] of mine) {
          d += last && last[0] === a[0] && last[1] === a[1] ? 'L' + xy(b) : 'M' + xy(a) + 'L' + xy(b)
          last = b
        }
        if (part.closed && gaps.length === 0) d = polyD(part.pts) + 'Z'
        out.push(`<path d="${d}"${toneAttrs(part.tone, style)}/>`)
        pieces.push(...mine)
        for (const m of mine) strokes.push([...m])
        break
      }
      case 'curve': {
        const fill = part.fill === 'strong' ? (style === 'pro' ? ` fill="currentColor" fill-opacity="${num(SECONDARY_OPACITY)}"` : ' fill="currentColor"') : ''
        const touched = gaps.filter((c) => part.path.subpaths.some((s) => distToPolyline(c, s) < NEAR_LINE))
        if (touched.length === 0) {
          out.push(`<path d="${part.path.d}"${fill}${toneAttrs(part.tone, style)}/>`)
          for (const s of part.path.subpaths) strokes.push([...s])
        } else {
          const kept = part.path.subpaths.flatMap((s) => clipCurve(s, touched))
          if (kept.length === 0) break
          out.push(`<path d="${kept.map(polyD).join('')}"${toneAttrs(part.tone, style)}/>`)
          strokes.push(...kept)
        }
        break
      }
      case 'area':
        if (style === 'pro') out.push(`<path d="${part.path.d}" fill="currentColor" fill-opacity="${num(AREA_OPACITY)}" stroke="none"/>`)
        break
      case 'dot':
        out.push(`<circle cx="${num(part.c[0])}" cy="${num(part.c[1])}" r="${num(part.r)}" fill="currentColor" stroke="none"/>`)
        break
    }
  }
  const r = RING_R[style]
  const rings = anchors.map((c) => ({ c, r }))
  for (const c of anchors) out.push(`<circle cx="${num(c[0])}" cy="${num(c[1])}" r="${num(r)}"/>`)
  return { markup: out.join(''), pieces, strokes, rings }
}

// The dispatch section of render.js: paints a drawing with its selection marks, answers which
// edit handles it offers and what dragging each does to its points, and where it can be touched.
// The touch segments come from the same geometry the renderers stroke.

import type { CoordinateFacade } from '../engine/ChartEngine'
import type { ChartDrawing, ChartPoint } from '../engine/types'
import type { EngineScript, QZNamespace } from '../scripts/types'
import { AREA_TOOLS, hitToolArea, measurer } from './areas'
import { FREEHAND, type ToolRecord } from './catalogue'
import type { PropSet } from './factory'
import {
  channelOffset,
  FAR,
  forkStart,
  hasGeometry,
  priceAt,
  regressionFit,
  regressionProps,
  strokeSegments,
  toolGeometry,
  vwapLine,
  type Pt,
  type Segment,
} from './geometry'

/** A renderer: paints one drawing from its screen points and merged properties. */
export type Renderer = (ctx: CanvasRenderingContext2D, P: Pt[], d: ChartDrawing, p: Readonly<PropSet>, selected: boolean) => void

/** Where the pointer is, in chart terms: the bar index and the price. */
export interface ChartTarget {
  readonly i: number
  readonly p: number
}

export interface Handle {
  readonly x: number
  readonly y: number
  readonly cursor: string
  /** Places the drawing's points (changed in place) for the pointer, or null for a mark only. */
  readonly apply: ((pts: ChartPoint[], q: ChartTarget) => void) | null
  readonly shape?: 'square'
}

declare module '../scripts/types' {
  interface QZNamespace {
    R?: Record<string, Renderer>
    renderDrawing?: (ctx: CanvasRenderingContext2D, d: ChartDrawing, selected: boolean, hot: number) => void
    isShown?: (d: ChartDrawing) => boolean
    handles?: (d: ChartDrawing) => Handle[]
    hitSegments?: (d: ChartDrawing, pointerX?: number) => Segment[] | null
    hitArea?: (d: ChartDrawing, q: Pt, ctx?: CanvasRenderingContext2D | null) => boolean
    priceAt?: typeof priceAt
    forkStart?: typeof forkStart
  }
}

export const HANDLE_R = 4
export const HOT_HANDLE_R = 5.5
const HANDLE_FILL = '#131722'
const HANDLE_BLUE = '#2962ff'
const LOCK_COLOR = '#d1d4dc'
const LOCK_FONT = '12px Segoe UI Emoji, sans-serif'

/** Box tools: eight handles on their corners and edges. */
export const BOX_TOOLS: ReadonlySet<string> = new Set(
  ['Rectangle', 'Ellipse', 'PriceRange', 'DateRange', 'DateAndPriceRange', 'GannSquare', 'Image'].map((n) => 'LineTool' + n),
)

const MEDIAN_MARK_TOOLS = new Set(['LineToolSchiffPitchfork2', 'LineToolSchiffPitchfork', 'LineToolInsidePitchfork'])

const setPoint = (pt: ChartPoint, q: ChartTarget): void => {
  pt.i = q.i
  pt.p = q.p
}

type Source = 0 | 1 | 'mid'

/** Corners first, then the edge midpoints, as (x source, y source). */
const BOX_HANDLES: readonly (readonly [Source, Source])[] = [
  [0, 0],
  [1, 0],
  [1, 1],
  [0, 1],
  ['mid', 0],
  [1, 'mid'],
  ['mid', 1],
  [0, 'mid'],
]

function boxHandles(P: readonly Pt[]): Handle[] {
  const cx = (P[0]![0] + P[1]![0]) / 2
  const cy = (P[0]![1] + P[1]![1]) / 2
  return BOX_HANDLES.map(([xs, ys]) => {
    const x = xs === 'mid' ? cx : P[xs]![0]
    const y = ys === 'mid' ? cy : P[ys]![1]
    let cursor: string
    if (xs === 'mid') cursor = 'ns-resize'
    else if (ys === 'mid') cursor = 'ew-resize'
    else cursor = (x < cx && y < cy) || (x > cx && y > cy) ? 'nwse-resize' : 'nesw-resize'
    return {
      x,
      y,
      cursor,
      apply: (pts, q) => {
        if (xs !== 'mid') pts[xs]!.i = q.i
        if (ys !== 'mid') pts[ys]!.p = q.p
      },
    }
  })
}

function positionHandles(X: CoordinateFacade, pts: readonly ChartPoint[]): Handle[] {
  const [entry, target, stop] = [pts[0]!, pts[1]!, pts[2]!]
  const ex = X.x(entry.i)
  return [
    { x: ex, y: X.y(entry.p), cursor: 'move', apply: (p, q) => setPoint(p[0]!, q) },
    { x: ex, y: X.y(target.p), cursor: 'ns-resize', apply: (p, q) => void (p[1]!.p = q.p) },
    { x: ex, y: X.y(stop.p), cursor: 'ns-resize', apply: (p, q) => void (p[2]!.p = q.p) },
    {
      x: X.x(target.i),
      y: X.y(entry.p),
      cursor: 'ew-resize',
      apply: (p, q) => {
        const i = Math.max(q.i, p[0]!.i + 1)
        p[1]!.i = i
        p[2]!.i = i
      },
    },
  ]
}

/** The third point's price above line 0 (through points 0 and 1) at its bar. */
const channelWidth = (pts: readonly ChartPoint[]): number => pts[2]!.p - priceAt(pts[0]!, pts[1]!, pts[2]!.i)

/** After line 0 moved: the third point keeps its bar and the channel its width. */
function keepWidth(pts: ChartPoint[], width: number): void {
  pts[2]!.p = priceAt(pts[0]!, pts[1]!, pts[2]!.i) + width
}

function channelHandles(P: readonly Pt[]): Handle[] {
  const dy = channelOffset(P)
  const end = (k: 0 | 1, parallel: boolean): Handle => ({
    x: P[k]![0],
    y: P[k]![1] + (parallel ? dy : 0),
    cursor: 'move',
    apply: (pts, q) => {
      const width = channelWidth(pts)
      pts[k]!.i = q.i
      pts[k]!.p = parallel ? q.p - width : q.p
      keepWidth(pts, width)
    },
  })
  const m: Pt = [(P[0]![0] + P[1]![0]) / 2, (P[0]![1] + P[1]![1]) / 2]
  return [
    end(0, false),
    end(1, false),
    end(0, true),
    end(1, true),
    {
      x: m[0],
      y: m[1],
      cursor: 'ns-resize',
      shape: 'square',
      apply: (pts, q) => {
        const shift = q.p - priceAt(pts[0]!, pts[1]!, q.i)
        pts[0]!.p += shift
        pts[1]!.p += shift
      },
    },
    {
      x: m[0],
      y: m[1] + dy,
      cursor: 'ns-resize',
      shape: 'square',
      apply: (pts, q) => {
        pts[2]!.p = priceAt(pts[0]!, pts[1]!, pts[2]!.i) + q.p - priceAt(pts[0]!, pts[1]!, q.i)
      },
    },
  ]
}

const moveHandle = (P: readonly Pt[], k: number): Handle => ({
  x: P[k]![0],
  y: P[k]![1],
  cursor: 'move',
  apply: (pts, q) => setPoint(pts[k]!, q),
})

const barHandle = (x: number, y: number, k: number): Handle => ({
  x,
  y,
  cursor: 'ew-resize',
  apply: (pts, q) => void (pts[k]!.i = q.i),
})

const priceHandle = (x: number, y: number, k: number): Handle => ({
  x,
  y,
  cursor: 'ns-resize',
  apply: (pts, q) => void (pts[k]!.p = q.p),
})

/** The edit handles of a drawing, in a fixed order (the engine remembers a handle by its index). */
export function drawingHandles(d: ChartDrawing, tool: ToolRecord | null, P: readonly Pt[], p: Readonly<PropSet>, X: CoordinateFacade): Handle[] {
  const n = d.pts.length
  if (!tool || n === 0) return []
  const type = d.type
  if (tool.pts === FREEHAND) {
    return [P[0]!, P[n - 1]!].map((q) => ({ x: q[0], y: q[1], cursor: 'pointer', apply: null }))
  }
  if (BOX_TOOLS.has(type) && n >= 2) return boxHandles(P)
  if ((type === 'LineToolRiskRewardLong' || type === 'LineToolRiskRewardShort') && n >= 3) return positionHandles(X, d.pts)
  if (type === 'LineToolParallelChannel' && n >= 3) return channelHandles(P)
  if (type === 'LineToolFlatBottom' && n >= 3) {
    return [moveHandle(P, 0), moveHandle(P, 1), priceHandle((P[0]![0] + P[1]![0]) / 2, P[2]![1], 2)]
  }
  if (type === 'LineToolDisjointAngle' && n >= 3) return [moveHandle(P, 0), moveHandle(P, 1), priceHandle(P[1]![0], P[2]![1], 2)]
  if (type === 'LineToolTimeCycles' && n >= 2) return [moveHandle(P, 0), barHandle(P[1]![0], P[0]![1], 1)]
  if (type === 'LineToolRegressionTrend') {
    const fit = regressionFit(d, regressionProps(d, p), X)
    if (fit) {
      return [0, 1].map((k) => {
        const i = Math.min(fit.i1, Math.max(fit.i0, Math.round(d.pts[k]!.i)))
        return barHandle(X.x(i), X.y(fit.m * i + fit.q), k)
      })
    }
  }
  if (type === 'LineToolAnchoredVWAP') {
    const first = vwapLine(d, X)[0] ?? P[0]!
    return [barHandle(first[0], first[1], 0)]
  }
  if (type === 'LineToolFixedRangeVolumeProfile' || type === 'LineToolAnchoredVolumeProfile') {
    const count = type === 'LineToolFixedRangeVolumeProfile' ? 2 : 1
    return P.slice(0, count).map((q, k) => barHandle(q[0], q[1], k))
  }
  const out = P.map((_, k) => moveHandle(P, k))
  if (MEDIAN_MARK_TOOLS.has(type) && n >= 3) {
    const s = forkStart(type, P)
    out.push({ x: s[0], y: s[1], cursor: 'default', apply: null, shape: 'square' })
  }
  return out
}

function paintHandles(ctx: CanvasRenderingContext2D, handles: readonly Handle[], hot: number): void {
  ctx.setLineDash([])
  ctx.lineWidth = 1.5
  ctx.strokeStyle = HANDLE_BLUE
  handles.forEach((h, k) => {
    const r = k === hot ? HOT_HANDLE_R : HANDLE_R
    ctx.beginPath()
    if (h.shape === 'square') ctx.rect(h.x - r, h.y - r, 2 * r, 2 * r)
    else ctx.arc(h.x, h.y, r, 0, 2 * Math.PI)
    ctx.fillStyle = k === hot ? HANDLE_BLUE : HANDLE_FILL
    ctx.fill()
    ctx.stroke()
  })
}

/** Touch segments of the anchored VWAP: the parts of its line that reach into the plot (±20 px). */
function vwapSegments(d: ChartDrawing, X: CoordinateFacade): Segment[] {
  const line = vwapLine(d, X)
  if (line.length === 1) return [[line[0]!, line[0]!]]
  const out: Segment[] = []
  for (let k = 1; k < line.length; k++) {
    const a = line[k - 1]!
    const b = line[k]!
    if (Math.max(a[0], b[0]) >= -20 && Math.min(a[0], b[0]) <= X.w + 20) out.push([a, b])
  }
  return out
}

export const installDispatch: EngineScript = (env) => {
  const QZ: QZNamespace = env.window.QZ
  QZ.R ??= Object.create(null) as Record<string, Renderer>

  const toolOf = (d: ChartDrawing): ToolRecord | null => (typeof QZ.toolById === 'function' ? QZ.toolById(d.type) : null)
  const propsOf = (d: ChartDrawing): Readonly<PropSet> => (typeof QZ.P === 'function' ? QZ.P(d) : (d.props ?? {}))
  const screen = (X: CoordinateFacade, d: ChartDrawing): Pt[] => d.pts.map((q) => X.pt(q))

  const handles = (d: ChartDrawing): Handle[] => {
    const X = QZ.X
    if (!X || !Array.isArray(d.pts) || d.pts.length === 0) return []
    return drawingHandles(d, toolOf(d), screen(X, d), propsOf(d), X)
  }

  QZ.renderDrawing = (ctx, d, selected, hot) => {
    const X = QZ.X
    const tool = toolOf(d)
    const table = QZ.R
    const render = table && Object.prototype.hasOwnProperty.call(table, d.type) ? table[d.type] : undefined
    if (!X || !tool || typeof render !== 'function') return
    if (d.pts.length < 2 && tool.pts !== 1) return
    const P = screen(X, d)
    ctx.save()
    try {
      render(ctx, P, d, propsOf(d), selected)
    } finally {
      ctx.restore()
    }
    if (!selected) return
    ctx.save()
    paintHandles(ctx, handles(d), hot)
    if (d.locked === true && P[0]) {
      ctx.fillStyle = LOCK_COLOR
      ctx.font = LOCK_FONT
      ctx.textAlign = 'left'
      ctx.textBaseline = 'middle'
      ctx.fillText('🔒', P[0][0] + 8, P[0][1] - 12)
    }
    ctx.restore()
  }

  QZ.isShown = (d) => {
    if (d.hidden === true) return false
    const interval = QZ.state?.interval ?? '1h'
    return typeof QZ.visibleOn === 'function' ? QZ.visibleOn(d, interval) : true
  }

  QZ.handles = handles

  QZ.hitSegments = (d, pointerX) => {
    const X = QZ.X
    if (!X || !Array.isArray(d.pts) || d.pts.length === 0 || !toolOf(d)) return null
    if (d.type === 'LineToolAnchoredVWAP') return vwapSegments(d, X)
    const P = screen(X, d)
    if (d.type === 'LineToolAnchoredVolumeProfile') return [[[P[0]![0], -FAR], [P[0]![0], FAR]]]
    if (P.length < 2 || !hasGeometry(d.type)) return null
    const strokes = toolGeometry({ d, P, p: propsOf(d), X, pointerX })
    return strokes ? strokeSegments(strokes) : null
  }

  QZ.hitArea = (d, q, ctx) => {
    const X = QZ.X
    if (!X || !Array.isArray(d.pts) || d.pts.length === 0 || !AREA_TOOLS.has(d.type)) return false
    if (ctx) ctx.save()
    try {
      return hitToolArea(d, screen(X, d), propsOf(d), X, q, measurer(ctx))
    } finally {
      if (ctx) ctx.restore()
    }
  }

  QZ.priceAt = priceAt
  QZ.forkStart = forkStart
}


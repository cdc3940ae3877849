// What lies under the pointer: drawings (top first) and their edit handles, in the scale of the
// pane under the pointer. Distances are in CSS pixels.

import type { EngineCore } from './core'
import { drawingsHidden } from './paint'
import type { ChartDrawing, EngineBar } from './types'
import type { Handle } from '../tools/dispatch'
import type { Segment } from '../tools/geometry'

export const HANDLE_HIT_PX = 7
const ONE_POINT_RADIUS = 14

export interface DrawingHit {
  readonly drawing: ChartDrawing
  /** The handle's index, or -1 for the drawing's body. */
  readonly handle: number
  /** The handle's own cursor. */
  readonly cursor?: string
}

/** The pane under y: null for the price pane, a pane uid, or undefined over no visible pane. */
export function paneUnder(core: EngineCore, y: number): string | null | undefined {
  if (y < 0 || y >= core.fullH()) return undefined
  if (y < core.priceH()) return null
  return core.paneAtY(y)?.ind.uid
}

/**
 * Runs `fn` in the scale of a pane (null: the price pane). Answers undefined when the pane has no
 * scale for drawings (hidden, 8 px or less, or not laid out).
 */
export function inPaneScale<T>(core: EngineCore, pane: string | null, fn: () => T): T | undefined {
  if (pane === null && core.priceH() <= 0) return undefined
  const scale = pane === null ? null : core.paneScale(pane)
  if (pane !== null && !scale) return undefined
  const saved = core.activeScale
  core.activeScale = scale
  try {
    return fn()
  } finally {
    core.activeScale = saved
  }
}

/** The distance from a point to a segment. */
export function segmentDistance(px: number, py: number, ax: number, ay: number, bx: number, by: number): number {
  const dx = bx - ax
  const dy = by - ay
  const len = dx * dx + dy * dy
  let t = len > 0 ? ((px - ax) * dx + (py - ay) * dy) / len : 0
  t = t < 0 ? 0 : t > 1 ? 1 : t
  return Math.hypot(px - (ax + t * dx), py - (ay + t * dy))
}

/** The engine's own distance for tools without touch segments, from the drawing's screen points. */
function defaultDistance(d: ChartDrawing, P: readonly (readonly [number, number])[], x: number, y: number): number {
  const [x0, y0] = P[0]!
  switch (d.type) {
    case 'LineToolHorzLine':
      return Math.abs(y - y0)
    case 'LineToolHorzRay':
      return x >= x0 - 4 ? Math.abs(y - y0) : Infinity
    case 'LineToolVertLine':
      return Math.abs(x - x0)
    case 'LineToolCrossLine':
      return Math.min(Math.abs(y - y0), Math.abs(x - x0))
    default:
      break
  }
  if (P.length === 1) return Math.hypot(x - x0, y - y0) - ONE_POINT_RADIUS
  if (d.type === 'LineToolRiskRewardLong' || d.type === 'LineToolRiskRewardShort') {
    const xs = P.map((q) => q[0])
    const ys = P.map((q) => q[1])
    if (x >= Math.min(...xs) && x <= Math.max(...xs) && y >= Math.min(...ys) && y <= Math.max(...ys)) return 0
  }
  let best = Infinity
  for (let k = 1; k < P.length; k++) {
    const a = P[k - 1]!
    const b = P[k]!
    best = Math.min(best, segmentDistance(x, y, a[0], a[1], b[0], b[1]))
  }
  return best
}

/** The pixel distance below which a drawing of this line width is touched. */
export function hitThreshold(lineWidth: number): number {
  return Math.min(10, Math.max(6, lineWidth / 2 + 4))
}

function lineWidthOf(core: EngineCore, d: ChartDrawing): number {
  const P = core.qz.P
  const w = typeof P === 'function' ? P(d, 'linewidth') : d.props.linewidth
  return typeof w === 'number' && Number.isFinite(w) ? w : 1
}

function touchable(core: EngineCore, d: ChartDrawing, pane: string | null): boolean {
  if ((d.pane ?? null) !== pane || d.pts.length === 0) return false
  if (core.ghost?.id === d.id) return false
  const shown = core.ext.isShown
  return typeof shown !== 'function' || shown(d)
}

/** Tools whose touch segments depend on where the pointer is. */
const POINTER_TOOLS = new Set(['LineToolCircleLines', 'LineToolTimeCycles'])

/** What the screen geometry of drawings depends on besides the drawings themselves. */
interface ViewSignature {
  readonly bars: readonly EngineBar[]
  readonly n: readonly number[]
}

/** The last signature per engine and scale, handed out again while the view is the same. */
const lastViews = new WeakMap<EngineCore, ViewSignature[]>()

function viewSignature(core: EngineCore): ViewSignature {
  const v = core.view
  const [lo, hi] = core.range()
  const s = core.activeScale
  const next = { bars: core.bars, n: [v.right, v.spacing, lo, hi, v.w, v.h, v.axisW, v.axisH, core.priceH(), s ? s.base : NaN, s ? s.perPx : NaN, s ? s.top : NaN] }
  const seen = lastViews.get(core) ?? []
  const same = seen.find((x) => sameView(x, next))
  if (same) return same
  // One signature for the price pane and a few for indicator panes.
  lastViews.set(core, [next, ...seen.slice(0, 7)])
  return next
}

function sameView(a: ViewSignature, b: ViewSignature): boolean {
  if (a.bars !== b.bars) return false
  for (let k = 0; k < a.n.length; k++) if (a.n[k] !== b.n[k] && !(Number.isNaN(a.n[k]) && Number.isNaN(b.n[k]))) return false
  return true
}

interface TouchSlot {
  readonly view: ViewSignature
  readonly pts: ChartDrawing['pts']
  readonly props: ChartDrawing['props']
  readonly type: string
  /** Touch segments and their bounds; undefined until asked for. */
  segments?: Touch
  handles?: Handle[]
  screen?: [number, number][]
}

/**
 * Touch segments and handles per drawing, kept while the view and the drawing stay the same: a
 * pointer move over a still chart then costs a bounds check per drawing.
 */
const touchCache = new WeakMap<ChartDrawing, TouchSlot>()

function slotOf(d: ChartDrawing, view: ViewSignature): TouchSlot {
  const s = touchCache.get(d)
  if (s && s.pts === d.pts && s.props === d.props && s.type === d.type && (s.view === view || sameView(s.view, view))) return s
  const fresh: TouchSlot = { view, pts: d.pts, props: d.props, type: d.type }
  touchCache.set(d, fresh)
  return fresh
}

type Box = [number, number, number, number]

interface Touch {
  readonly list: Segment[] | null
  readonly box: Box | null
  /** Long lists by 64 px column: the indexes of the segments that reach into each. */
  readonly columns: Map<number, number[]> | null
}

const COLUMN_PX = 64
const INDEXED_FROM = 32

function touchOf(list: Segment[] | null, w: number): Touch {
  if (!list) return { list, box: null, columns: null }
  let columns: Map<number, number[]> | null = null
  if (list.length >= INDEXED_FROM) {
    columns = new Map()
    const last = Math.ceil(w / COLUMN_PX) + 1
    list.forEach(([a, b], k) => {
      const from = Math.max(-1, Math.floor(Math.min(a[0], b[0]) / COLUMN_PX))
      const to = Math.min(last, Math.floor(Math.max(a[0], b[0]) / COLUMN_PX))
      for (let c = from; c <= to; c++) {
        const slot = columns!.get(c)
        if (slot) slot.push(k)
        else columns!.set(c, [k])
      }
    })
  }
  return { list, box: boundsOf(list), columns }
}

function boundsOf(list: readonly Segment[]): Box | null {
  if (list.length === 0) return null
  let x0 = Infinity
  let y0 = Infinity
  let x1 = -Infinity
  let y1 = -Infinity
  for (const [a, b] of list) {
    x0 = Math.min(x0, a[0], b[0])
    x1 = Math.max(x1, a[0], b[0])
    y0 = Math.min(y0, a[1], b[1])
    y1 = Math.max(y1, a[1], b[1])
  }
  return [x0, y0, x1, y1]
}

function segmentsOf(core: EngineCore, d: ChartDrawing, x: number, view: ViewSignature): Touch {
  const get = core.qz.hitSegments
  if (typeof get !== 'function') return { list: null, box: null, columns: null }
  if (POINTER_TOOLS.has(d.type)) return touchOf(get(d, x), 0)
  const slot = slotOf(d, view)
  slot.segments ??= touchOf(get(d, x), core.view.w)
  return slot.segments
}

/** The least distance from the pointer to the segments within `limit` of its column. */
function touchDistance(t: Touch, x: number, y: number, limit: number): number {
  const list = t.list!
  let dist = Infinity
  if (!t.columns) {
    for (const [a, b] of list) dist = Math.min(dist, segmentDistance(x, y, a[0], a[1], b[0], b[1]))
    return dist
  }
  const from = Math.floor((x - limit) / COLUMN_PX)
  const to = Math.floor((x + limit) / COLUMN_PX)
  for (let c = from; c <= to; c++) {
    const ks = t.columns.get(c)
    if (!ks) continue
    for (const k of ks) {
      const [a, b] = list[k]!
      dist = Math.min(dist, segmentDistance(x, y, a[0], a[1], b[0], b[1]))
    }
  }
  return dist
}

/**
 * A stand-in context for the area tests: text is measured through the engine's width cache, so a
 * pointer move over many text drawings measures nothing twice.
 */
class MeasuringContext {
  font = ''
  constructor(private readonly core: EngineCore) {}
  measureText(text: string): { width: number } {
    return { width: this.core.measure(text, this.font) }
  }
  save(): void {}
  restore(): void {}
}

const measuring = new WeakMap<EngineCore, MeasuringContext>()

function measuringContext(core: EngineCore): CanvasRenderingContext2D | null {
  if (!core.ctx) return null
  let m = measuring.get(core)
  if (!m) {
    m = new MeasuringContext(core)
    measuring.set(core, m)
  }
  return m as unknown as CanvasRenderingContext2D
}

/** Whether the pointer touches a drawing (in the current scale). */
export function touches(core: EngineCore, d: ChartDrawing, x: number, y: number, view: ViewSignature = viewSignature(core)): boolean {
  const qz = core.qz
  if (typeof qz.hitArea === 'function' && qz.hitArea(d, [x, y], measuringContext(core))) return true
  const limit = hitThreshold(lineWidthOf(core, d))
  const t = segmentsOf(core, d, x, view)
  const box = t.box
  let dist: number
  if (t.list) {
    if (!box || x < box[0] - limit || x > box[2] + limit || y < box[1] - limit || y > box[3] + limit) return false
    dist = touchDistance(t, x, y, limit)
  } else {
    const slot = slotOf(d, view)
    slot.screen ??= d.pts.map((q) => core.pt(q))
    dist = defaultDistance(d, slot.screen, x, y)
  }
  return dist < limit
}

function handleAt(core: EngineCore, d: ChartDrawing, x: number, y: number, view: ViewSignature): DrawingHit | null {
  const handles = core.qz.handles
  if (typeof handles !== 'function') return null
  const slot = slotOf(d, view)
  slot.handles ??= handles(d)
  const list = slot.handles
  for (let k = 0; k < list.length; k++) {
    const h = list[k]!
    if (h.apply && Math.abs(h.x - x) <= HANDLE_HIT_PX && Math.abs(h.y - y) <= HANDLE_HIT_PX && Math.hypot(h.x - x, h.y - y) <= HANDLE_HIT_PX) {
      return { drawing: d, handle: k, cursor: h.cursor }
    }
  }
  return null
}

/**
 * The handle, or else the drawing, under the pointer: handles of the selected drawing first,
 * then of every drawing from the top; then drawings from the top. Nothing while drawings are
 * hidden or over no pane with a scale.
 */
export function drawingAt(core: EngineCore, x: number, y: number): DrawingHit | null {
  if (drawingsHidden(core) || core.bars.length === 0) return null
  const pane = paneUnder(core, y)
  if (pane === undefined) return null
  const list = core.state.drawings
  return (
    inPaneScale(core, pane, () => {
      const view = viewSignature(core)
      const sel = core.state.selected
      const onSelected = sel && touchable(core, sel, pane) ? handleAt(core, sel, x, y, view) : null
      if (onSelected) return onSelected
      for (let j = list.length - 1; j >= 0; j--) {
        const d = list[j]!
        if (d === sel || !touchable(core, d, pane)) continue
        const hit = handleAt(core, d, x, y, view)
        if (hit) return hit
      }
      for (let j = list.length - 1; j >= 0; j--) {
        const d = list[j]!
        if (touchable(core, d, pane) && touches(core, d, x, y, view)) return { drawing: d, handle: -1 }
      }
      return null
    }) ?? null
  )
}

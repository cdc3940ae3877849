// What lies under the pointer: drawings (top first) and their edit handles, in the scale of the
// pane under the pointer. Distances are in CSS pixels.

import type { EngineCore } from './core'
import { drawingsHidden } from './paint'
import type { ChartDrawing } from './types'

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
  if (pane === null) {
    if (core.priceH() <= 0) return undefined
    const saved = core.activeScale
    core.activeScale = null
    try {
      return fn()
    } finally {
      core.activeScale = saved
    }
  }
  const scale = core.paneScale(pane)
  if (!scale) return undefined
  const saved = core.activeScale
  core.activeScale = scale
  try {
    return fn()
  } finally {
    core.activeScale = saved
  }
}

function segmentDistance(px: number, py: number, ax: number, ay: number, bx: number, by: number): number {
  const dx = bx - ax
  const dy = by - ay
  const len = dx * dx + dy * dy
  let t = len > 0 ? ((px - ax) * dx + (py - ay) * dy) / len : 0
  t = t < 0 ? 0 : t > 1 ? 1 : t
  return Math.hypot(px - (ax + t * dx), py - (ay + t * dy))
}

/** The engine's own distance for tools without touch segments. */
function defaultDistance(core: EngineCore, d: ChartDrawing, x: number, y: number): number {
  const P = d.pts.map((q) => core.pt(q))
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

/** Whether the pointer touches a drawing (in the current scale). */
export function touches(core: EngineCore, d: ChartDrawing, x: number, y: number): boolean {
  const qz = core.qz
  if (typeof qz.hitArea === 'function' && qz.hitArea(d, [x, y], core.ctx)) return true
  const segments = typeof qz.hitSegments === 'function' ? qz.hitSegments(d, x) : null
  let dist: number
  if (segments) {
    dist = Infinity
    for (const [a, b] of segments) dist = Math.min(dist, segmentDistance(x, y, a[0], a[1], b[0], b[1]))
  } else {
    dist = defaultDistance(core, d, x, y)
  }
  return dist < hitThreshold(lineWidthOf(core, d))
}

function handleAt(core: EngineCore, d: ChartDrawing, x: number, y: number): DrawingHit | null {
  const handles = core.qz.handles
  if (typeof handles !== 'function') return null
  const list = handles(d)
  for (let k = 0; k < list.length; k++) {
    const h = list[k]!
    if (h.apply && Math.hypot(h.x - x, h.y - y) <= HANDLE_HIT_PX) return { drawing: d, handle: k, cursor: h.cursor }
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
      const sel = core.state.selected
      const onSelected = sel && touchable(core, sel, pane) ? handleAt(core, sel, x, y) : null
      if (onSelected) return onSelected
      for (let j = list.length - 1; j >= 0; j--) {
        const d = list[j]!
        if (d === sel || !touchable(core, d, pane)) continue
        const hit = handleAt(core, d, x, y)
        if (hit) return hit
      }
      for (let j = list.length - 1; j >= 0; j--) {
        const d = list[j]!
        if (touchable(core, d, pane) && touches(core, d, x, y)) return { drawing: d, handle: -1 }
      }
      return null
    }) ?? null
  )
}

// The cyclic lines and the time cycles, bounded: the repetitions on a grid whose step is a
// multiple of the period of at least max(2, plot width / 1024) pixels, at most 1040 of them,
// aligned to the left anchor. The engine installs these over the plain renderers.

import { cycleGrid } from './geometry'
import type { Painter } from './paintLines'
import { fillOf, penOfTool } from './paintKit'
import { fillIn, setPen, strokeIn } from './pens'

const JOIN_DASH: readonly number[] = Object.freeze([4, 4])

/** Vertical lines at the grid positions from the left anchor rightwards, over the full height. */
export const paintCyclicLines: Painter = (ctx, P, d, p, selected, X) => {
  const h = Number.isFinite(X.fullH) && X.fullH > 0 ? X.fullH : 1000
  const { xs } = cycleGrid(P, X, false)
  ctx.beginPath()
  for (const x of xs) {
    ctx.moveTo(x, -10)
    ctx.lineTo(x, h + 10)
  }
  strokeIn(ctx, penOfTool(ctx, d, p))
  if (!selected) return
  ctx.beginPath()
  ctx.moveTo(P[0]![0], P[0]![1])
  ctx.lineTo(P[1]![0], P[1]![1])
  setPen(ctx, '#9598a1', 1, JOIN_DASH)
  ctx.stroke()
}

/** Half circles standing on P0's y, one period wide, repeated both ways over the plot. */
export const paintTimeCycles: Painter = (ctx, P, d, p, _selected, X) => {
  const { o, xs } = cycleGrid(P, X, true)
  const r = o / 2
  const y = P[0]![1]
  const fill = fillOf(ctx, d, p)
  const pn = penOfTool(ctx, d, p)
  for (const x of xs) {
    ctx.beginPath()
    ctx.arc(x + r, y, r, Math.PI, 2 * Math.PI)
    if (fill) fillIn(ctx, fill)
    strokeIn(ctx, pn)
  }
}

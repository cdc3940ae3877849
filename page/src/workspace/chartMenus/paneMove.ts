// Moving an indicator pane: the ghost's offset, the drop target and where the ghost settles.
import type { PaneBox } from '../../chart-engine/index'

/** The ghost's offset: the pointer's vertical movement, keeping the pane within the panes' span. */
export function ghostOffset(panes: readonly PaneBox[], moved: PaneBox, dy: number): number {
  if (panes.length === 0) return 0
  const top = panes[0]!.top
  const last = panes[panes.length - 1]!
  const bottom = last.top + last.h
  const min = top - moved.top
  const max = bottom - (moved.top + moved.h)
  return Math.min(max, Math.max(min, dy))
}

/** The pane under `y` (clamped into the panes' span), never the moved pane itself. */
export function dropTarget(panes: readonly PaneBox[], moved: PaneBox, y: number): PaneBox | null {
  if (panes.length === 0) return null
  const top = panes[0]!.top
  const last = panes[panes.length - 1]!
  const yy = Math.min(last.top + last.h - 0.5, Math.max(top, y))
  const hit = panes.find((p) => yy >= p.top && yy < p.top + p.h) ?? null
  return hit && hit.uid !== moved.uid ? hit : null
}

/** Where the ghost comes to rest over `target`. */
export function settleOffset(moved: PaneBox, target: PaneBox): number {
  return target.top > moved.top ? target.top + target.h - moved.h - moved.top : target.top - moved.top
}

/** The neighbour a keyboard move swaps with (-1 above, +1 below), or null at the ends. */
export function neighbour(panes: readonly PaneBox[], uid: string, step: -1 | 1): PaneBox | null {
  const i = panes.findIndex((p) => p.uid === uid)
  return i < 0 ? null : (panes[i + step] ?? null)
}

export const SETTLE_MS = 240

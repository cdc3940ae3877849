// The rules of editing an alert on the chart: when a time alert may move and how far a press must
// travel before it is a drag.
import type { ChartAlertRule } from '../../alerts/index'
import type { Anchor, Point, Size } from '../kit/geometry'

/** Pixels along the alert's axis before a press becomes a drag. */
export const DRAG_THRESHOLD_PX = 3

export interface BoundInput {
  /** The current candle's open time when it is the last bar and the broker clock lies inside it. */
  readonly currentCandleTimeMs: number | null
  /** The scope's broker offset when known. */
  readonly offsetMs: number | null
  readonly now: number
}

/**
 * The time new targets must lie after, or null when the rule cannot be edited. A price alert can
 * always be edited (its bound is 0).
 */
export function editBound(rule: Pick<ChartAlertRule, 'kind' | 'dueAt'>, input: BoundInput): number | null {
  if (rule.kind === 'price') return 0
  const { currentCandleTimeMs: open, offsetMs, now } = input
  if (open === null || offsetMs === null || !Number.isFinite(offsetMs)) return null
  if (rule.dueAt === null || !(rule.dueAt > now)) return null
  return Math.max(open, now + offsetMs)
}

/** Whether a press that travelled `delta` px along the axis counts as moved. */
export function dragMoved(delta: number): boolean {
  return Math.abs(delta) >= DRAG_THRESHOLD_PX
}

/** The nudge an arrow key asks for on a rule of `kind`: steps of a price or bars of a time, else 0. */
export function nudgeSteps(kind: 'price' | 'time', key: string): number {
  if (kind === 'price') return key === 'ArrowUp' ? 1 : key === 'ArrowDown' ? -1 : 0
  return key === 'ArrowRight' ? 1 : key === 'ArrowLeft' ? -1 : 0
}

/** The marker button's size; the hover crosshair holds within half of it each way. */
export const MARKER_SIZE_PX = 22

/** Whether the pointer is still close enough to the marker's point to keep its crosshair. */
export function hoverHolds(marker: Point, pointer: Point, size = MARKER_SIZE_PX): boolean {
  const half = size / 2
  return Math.abs(pointer.x - marker.x) <= half && Math.abs(pointer.y - marker.y) <= half
}

/** How near (px) the marker's centre may come to the toolbar before the toolbar steps aside. */
export const TOOLBAR_CLEARANCE_PX = 12
/** The toolbar's distance from the marker once it steps aside. */
export const TOOLBAR_GAP_PX = 16
/** The toolbar stays this far inside the chart. */
export const TOOLBAR_INSET_PX = 4

/**
 * Where the alert toolbar goes so that it does not cover its marker: unchanged when the marker's
 * centre lies more than 12 px from the bar; else 16 px above the marker, centred; without room
 * there 16 px below; without room there either 16 px beside it on the side of the chart's middle,
 * vertically centred. Always 4 px inside the chart.
 */
export function clearOfMarker(position: Point, bar: Size, marker: Point, chart: Size): Point {
  const c = TOOLBAR_CLEARANCE_PX
  const near =
    marker.x >= position.x - c && marker.x <= position.x + bar.width + c && marker.y >= position.y - c && marker.y <= position.y + bar.height + c
  const inset = TOOLBAR_INSET_PX
  const fit = (p: Point): Point => ({
    x: Math.max(inset, Math.min(chart.width - bar.width - inset, p.x)),
    y: Math.max(inset, Math.min(chart.height - bar.height - inset, p.y)),
  })
  if (!near) return fit(position)
  const x = marker.x - bar.width / 2
  const above = marker.y - TOOLBAR_GAP_PX - bar.height
  if (above >= inset) return fit({ x, y: above })
  const below = marker.y + TOOLBAR_GAP_PX
  if (below + bar.height <= chart.height - inset) return fit({ x, y: below })
  const side = marker.x > chart.width / 2 ? marker.x - TOOLBAR_GAP_PX - bar.width : marker.x + TOOLBAR_GAP_PX
  return fit({ x: side, y: marker.y - bar.height / 2 })
}

/** The settings dialog hangs 16 px below the marker's point, or 12 px above it without room below. */
export const DIALOG_BELOW_PX = 16
export const DIALOG_ABOVE_PX = 12

/**
 * The dialog's anchor in the layer: the popover goes `top` below and, without room, 4 px above
 * `above`, which puts it 12 px above the point.
 */
export function dialogAnchor(point: Point, layer: Size): Anchor {
  return { left: point.x, top: point.y + DIALOG_BELOW_PX, above: point.y - DIALOG_ABOVE_PX + 4, width: layer.width, limit: layer.height }
}

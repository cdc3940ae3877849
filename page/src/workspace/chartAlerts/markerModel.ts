// The rules of editing an alert on the chart: when a time alert may move and how far a press must
// travel before it is a drag.
import type { ChartAlertRule } from '../../alerts/index'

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

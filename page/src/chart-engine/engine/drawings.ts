// Converting drawings between the engine's bar-index points and the saved time-and-price form,
// and the page's drawing-id generator.

import { indexOfTime, timeAtIndex } from './bars'
import { sanitizeProps } from './chartState'
import type { ChartDrawing, ChartPoint, EngineBar, StoredDrawing } from './types'

/** The time a point is saved with: its exact time while it has not moved, else its index's time. */
export function pointTime(pt: ChartPoint, bars: readonly EngineBar[], step: number): number {
  if (pt.t !== undefined && pt.ti === pt.i && Number.isFinite(pt.t)) return pt.t
  return timeAtIndex(bars, pt.i, step)
}

type DrawingFields = Omit<StoredDrawing, 'pts' | 'props' | 'locked' | 'hidden'> & {
  pts: readonly { t: number; p: number }[]
  props?: unknown
  locked?: boolean
  hidden?: boolean
}

/** A saved record with its fields in the written order and only the ones that are set. */
export function canonicalStored(d: DrawingFields): StoredDrawing {
  const out: StoredDrawing = { id: d.id, type: d.type, pts: d.pts.map((pt) => ({ t: pt.t, p: pt.p })) }
  const props = d.props === undefined ? undefined : sanitizeProps(d.props)
  if (typeof props === 'object' && props !== null && !Array.isArray(props) && Object.keys(props).length > 0) {
    out.props = props as Record<string, unknown>
  }
  if (typeof d.text === 'string' && d.text !== '') out.text = d.text
  if (d.locked === true) out.locked = true
  if (d.hidden === true) out.hidden = true
  if (typeof d.extra === 'string' || (typeof d.extra === 'number' && Number.isFinite(d.extra))) out.extra = d.extra
  if (typeof d.pane === 'string') out.pane = d.pane
  return out
}

export function toStoredDrawing(d: ChartDrawing, bars: readonly EngineBar[], step: number): StoredDrawing {
  return canonicalStored({ ...d, pts: d.pts.map((pt) => ({ t: pointTime(pt, bars, step), p: pt.p })) })
}

/** A stored drawing on the current bars: each point at the index of its time, remembered as exact. */
export function fromStoredDrawing(s: StoredDrawing, bars: readonly EngineBar[], step: number): ChartDrawing {
  const d: ChartDrawing = {
    id: s.id,
    type: s.type,
    pts: s.pts.map((pt) => {
      const i = indexOfTime(bars, pt.t, step)
      return { i, p: pt.p, t: pt.t, ti: i }
    }),
    props: s.props ? structuredClone(s.props) : {},
  }
  if (typeof s.text === 'string') d.text = s.text
  if (s.locked === true) d.locked = true
  if (s.hidden === true) d.hidden = true
  if (s.extra !== undefined) d.extra = s.extra
  if (typeof s.pane === 'string') d.pane = s.pane
  return d
}

/** Moves a point to the index of its time in new bars (keeping the time exact). */
export function rebasePoint(pt: ChartPoint, oldBars: readonly EngineBar[], bars: readonly EngineBar[], step: number): void {
  const t = pointTime(pt, oldBars, step)
  const i = indexOfTime(bars, t, step)
  pt.i = i
  pt.t = t
  pt.ti = i
}

/** Shifts a point by an alignment offset, keeping whether its time is exact. */
export function shiftPoint(pt: ChartPoint, offset: number): void {
  const exact = pt.ti === pt.i
  pt.i += offset
  if (exact) pt.ti = pt.i
  else if (pt.ti !== undefined) pt.ti += offset
}

/** Drawing ids rise strictly within a page and rarely collide across windows. */
export class DrawingIdGenerator {
  private last = 0

  next(nowMs: number, random: () => number): number {
    const id = Math.max(Math.floor(nowMs) * 1000 + Math.floor(random() * 1000), this.last + 1)
    this.last = id
    return id
  }
}

const PAGE_DRAWING_IDS = new DrawingIdGenerator()

/** The page's one drawing-id generator. */
export function newDrawingId(nowMs: number = Date.now(), random: () => number = Math.random): number {
  return PAGE_DRAWING_IDS.next(nowMs, random)
}

/** A drawing's saved form and its JSON text. */
export interface StoredEntry {
  readonly stored: StoredDrawing
  readonly text: string
}

interface MemoSlot extends StoredEntry {
  readonly pts: ChartDrawing['pts']
  readonly props: ChartDrawing['props']
  readonly type: string
  readonly text_: string | undefined
  readonly locked: boolean | undefined
  readonly hidden: boolean | undefined
  readonly extra: string | number | undefined
  readonly pane: string | undefined
  readonly bars: readonly EngineBar[]
  readonly step: number
}

/**
 * The saved forms of drawings, kept per drawing until one of its fields or the bars change, so
 * undo snapshots and the change feed of a large chart cost little. Point arrays and property
 * sets are replaced, never changed in place, when a drawing is edited.
 */
export class StoredMemo {
  private readonly slots = new WeakMap<ChartDrawing, MemoSlot>()

  entry(d: ChartDrawing, bars: readonly EngineBar[], step: number): StoredEntry {
    const s = this.slots.get(d)
    if (
      s &&
      s.pts === d.pts &&
      s.props === d.props &&
      s.type === d.type &&
      s.text_ === d.text &&
      s.locked === d.locked &&
      s.hidden === d.hidden &&
      s.extra === d.extra &&
      s.pane === d.pane &&
      s.bars === bars &&
      s.step === step
    ) {
      return s
    }
    const stored = toStoredDrawing(d, bars, step)
    const slot: MemoSlot = {
      stored,
      text: JSON.stringify(stored),
      pts: d.pts,
      props: d.props,
      type: d.type,
      text_: d.text,
      locked: d.locked,
      hidden: d.hidden,
      extra: d.extra,
      pane: d.pane,
      bars,
      step,
    }
    this.slots.set(d, slot)
    return slot
  }
}

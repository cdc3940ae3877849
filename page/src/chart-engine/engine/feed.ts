// The drawing-change feed: every change of the current symbol's drawings becomes frozen items,
// found by comparing the drawings before and after the change by id and saved text. Items are
// delivered after the change listeners; a listener that throws does not stop the others.

import type { StoredEntry } from './drawings'
import type { DrawingChange, DrawingOperation, DrawingOrigin, StoredDrawing } from './types'

/** The drawings as they were before a change. */
export interface FeedMark {
  readonly symbol: string
  readonly texts: ReadonlyMap<number, string>
  readonly drawings: ReadonlyMap<number, StoredDrawing>
}

export type DrawingChangeListener = (change: DrawingChange) => void

function frozen(d: StoredDrawing): Readonly<StoredDrawing> {
  const copy = structuredClone(d)
  for (const pt of copy.pts) Object.freeze(pt)
  Object.freeze(copy.pts)
  if (copy.props) deepFreeze(copy.props)
  return Object.freeze(copy)
}

function deepFreeze(v: unknown): void {
  if (typeof v !== 'object' || v === null || Object.isFrozen(v)) return
  for (const k of Object.keys(v)) deepFreeze((v as Record<string, unknown>)[k])
  Object.freeze(v)
}

export class DrawingFeed {
  private readonly listeners = new Set<DrawingChangeListener>()
  private readonly queue: DrawingChange[] = []
  private seq = 0
  private delivering = false

  /**
   * @param current the symbol and the saved form of its drawings now (a moved drawing at its
   *   starting points, a clone still being dragged left out), or null without a context
   * @param rethrow hands a listener's error on, to be thrown later on its own
   */
  constructor(
    private readonly current: () => { symbol: string; drawings: readonly StoredEntry[] } | null,
    private readonly rethrow: (error: unknown) => void,
  ) {}

  listen(listener: DrawingChangeListener): () => void {
    this.listeners.add(listener)
    return () => {
      this.listeners.delete(listener)
    }
  }

  /** The baseline before a change; null when nobody listens or there is no context. */
  mark(): FeedMark | null {
    if (this.listeners.size === 0) return null
    const now = this.current()
    if (!now) return null
    const texts = new Map<number, string>()
    const drawings = new Map<number, StoredDrawing>()
    for (const { stored, text } of now.drawings) {
      texts.set(stored.id, text)
      drawings.set(stored.id, stored)
    }
    return { symbol: now.symbol, texts, drawings }
  }

  /**
   * Queues the items between the mark and now. With `clear`, the drawings that disappeared make
   * one "clear" item carrying them all.
   */
  report(mark: FeedMark | null, origin: DrawingOrigin, clear = false): void {
    if (!mark) return
    const now = this.current()
    if (!now || now.symbol !== mark.symbol) return
    const ids = new Set(now.drawings.map((e) => e.stored.id))
    const gone: StoredDrawing[] = []
    for (const [id, d] of mark.drawings) if (!ids.has(id)) gone.push(d)
    if (clear && gone.length > 0) {
      this.push(origin, mark.symbol, 'clear', null, null, null, gone.map(frozen))
    } else {
      for (const d of gone) this.push(origin, mark.symbol, 'delete', d.id, frozen(d), null)
    }
    for (const { stored: d, text } of now.drawings) {
      const before = mark.texts.get(d.id)
      if (before === undefined) this.push(origin, mark.symbol, 'create', d.id, null, frozen(d))
      else if (before !== text) this.push(origin, mark.symbol, 'update', d.id, frozen(mark.drawings.get(d.id)!), frozen(d))
    }
  }

  private push(
    origin: DrawingOrigin,
    symbol: string,
    operation: DrawingOperation,
    drawingId: number | null,
    before: Readonly<StoredDrawing> | null,
    after: Readonly<StoredDrawing> | null,
    batch?: Readonly<StoredDrawing>[],
  ): void {
    this.seq += 1
    const item: DrawingChange = {
      seq: this.seq,
      origin,
      symbol,
      operation,
      drawingId,
      before,
      after,
      ...(batch ? { batch: Object.freeze(batch) } : {}),
    }
    this.queue.push(Object.freeze(item))
  }

  /** Delivers the queued items, including those queued while delivering. */
  deliver(): void {
    if (this.delivering) return
    this.delivering = true
    try {
      while (this.queue.length > 0) {
        const item = this.queue.shift()!
        for (const l of [...this.listeners]) {
          if (!this.listeners.has(l)) continue
          try {
            l(item)
          } catch (error) {
            this.rethrow(error)
          }
        }
      }
    } finally {
      this.delivering = false
    }
  }
}

// Paint layers and which of them an engine event makes stale.

export const PAINT_LAYERS = Object.freeze(['base', 'data', 'tools', 'market', 'interaction'] as const)
export type PaintLayer = (typeof PAINT_LAYERS)[number]

export type InvalidationEvent = 'pointerMove' | 'pointerLeave' | 'tick' | 'settings' | 'tradeLines'

export interface InvalidationRow {
  readonly event: InvalidationEvent
  readonly reasons: readonly string[]
  readonly layers: readonly PaintLayer[]
  readonly conditional: readonly PaintLayer[]
}

function row(
  event: InvalidationEvent,
  reasons: string[],
  layers: PaintLayer[],
  conditional: PaintLayer[] = [],
): InvalidationRow {
  return Object.freeze({
    event,
    reasons: Object.freeze(reasons),
    layers: Object.freeze(layers),
    conditional: Object.freeze(conditional),
  })
}

export const INVALIDATION_EVENTS: readonly InvalidationRow[] = Object.freeze([
  row('pointerMove', ['pointer'], ['interaction']),
  row('pointerLeave', ['pointer'], ['interaction']),
  row('tick', ['quote', 'data', 'view'], ['data', 'market'], ['data']),
  row('settings', ['settings'], ['base', 'data', 'market', 'interaction'], ['market', 'interaction']),
  row('tradeLines', ['trades'], ['market']),
])

export interface DirtyEntry {
  readonly layer: PaintLayer
  readonly reasons: readonly string[]
}

export class DirtyTracker {
  private readonly stale = new Map<PaintLayer, Set<string>>()

  invalidate(layer: PaintLayer, reason: string): void {
    let set = this.stale.get(layer)
    if (!set) {
      set = new Set()
      this.stale.set(layer, set)
    }
    set.add(reason)
  }

  invalidateAll(reason: string): void {
    for (const layer of PAINT_LAYERS) this.invalidate(layer, reason)
  }

  /** Marks the event's layers; a conditional layer only when `admitted` names it. */
  invalidateEvent(event: string, admitted: readonly PaintLayer[] = []): void {
    const r = INVALIDATION_EVENTS.find((x) => x.event === event)
    if (!r) return
    for (const reason of r.reasons) {
      for (const layer of r.layers) {
        if (!r.conditional.includes(layer) || admitted.includes(layer)) this.invalidate(layer, reason)
      }
    }
  }

  hasDirty(): boolean {
    return this.stale.size > 0
  }

  /** The stale layers in paint order, then cleared. */
  consumeDirty(): readonly DirtyEntry[] {
    const out: DirtyEntry[] = []
    for (const layer of PAINT_LAYERS) {
      const set = this.stale.get(layer)
      if (set) out.push(Object.freeze({ layer, reasons: Object.freeze([...set]) }))
    }
    this.stale.clear()
    return Object.freeze(out)
  }
}

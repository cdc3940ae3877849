// Drawings between the panes of one workspace: finished drawings through the drawing relay,
// drawings in progress through the ghost relay. Both run only while two or more shown panes
// have tool sync on, over exactly those panes.
import type { GhostDrawing } from '../../chart-engine/index'
import { drawingDiff } from './diff'
import type { SyncEngine } from './engine'

export type EngineOf = (pane: string) => SyncEngine | null | undefined

interface PendingMerge {
  text: string
  removed: number[]
  readonly symbol: string
}

interface RelayPane {
  readonly id: string
  readonly engine: SyncEngine
  lastText: string
  lastSymbol: string | null
  queue: PendingMerge[]
}

/** The drawings of `text` without those whose ids are in `ids`, as JSON text. */
function withoutIds(text: string, ids: ReadonlySet<number>): string {
  try {
    const list: unknown = JSON.parse(text)
    if (!Array.isArray(list)) return text
    return JSON.stringify(list.filter((d) => !(typeof d === 'object' && d !== null && ids.has((d as { id?: unknown }).id as number))))
  } catch {
    return text
  }
}

function idsOf(text: string): Set<number> {
  const out = new Set<number>()
  try {
    const list: unknown = JSON.parse(text)
    if (Array.isArray(list)) {
      for (const d of list) {
        const id = typeof d === 'object' && d !== null ? (d as { id?: unknown }).id : undefined
        if (typeof id === 'number') out.add(id)
      }
    }
  } catch {
    // nothing to take from it
  }
  return out
}

/**
 * Relays every drawing edit of one pane to the others of the same symbol; a pane that is not
 * ready (no symbol yet, or in the middle of a gesture) gets it queued until its next change.
 */
export function createPaneDrawingRelay(paneIds: readonly string[], engineOf: EngineOf): () => void {
  const panes: RelayPane[] = []
  for (const id of paneIds) {
    const engine = engineOf(id)
    if (!engine || panes.some((p) => p.id === id)) continue
    panes.push({ id, engine, lastText: engine.drawingsText(), lastSymbol: engine.drawingSymbol(), queue: [] })
  }
  let handling = false
  let disposed = false

  const refresh = (p: RelayPane) => {
    p.lastText = p.engine.drawingsText()
  }

  function flush(): void {
    for (const p of panes) {
      const symbol = p.engine.drawingSymbol()
      if (symbol === null || p.queue.length === 0) continue
      const left: PendingMerge[] = []
      for (const entry of p.queue) {
        if (entry.symbol !== symbol) continue
        if (left.length > 0) {
          left.push(entry)
          continue
        }
        if (p.engine.mergeDrawings(entry.text, entry.removed) === 'deferred') left.push(entry)
        else refresh(p)
      }
      p.queue = left
    }
  }

  function changed(a: RelayPane): void {
    if (disposed || handling) return
    handling = true
    try {
      const symbol = a.engine.drawingSymbol()
      const text = a.engine.drawingsText()
      if (text === a.lastText || symbol === null) return flush()
      if (symbol !== a.lastSymbol) {
        // A symbol switch brings the other symbol's drawings: not an edit.
        a.lastText = text
        a.lastSymbol = symbol
        return flush()
      }
      const { changed: changedText, removed } = drawingDiff(a.lastText, text)
      a.lastText = text
      if (changedText === '[]' && removed.length === 0) return flush()
      // A local edit wins over an older incoming one of the same drawings.
      const touched = new Set([...idsOf(changedText), ...removed])
      const changedIds = idsOf(changedText)
      a.queue = a.queue
        .map((e) => ({ ...e, text: withoutIds(e.text, changedIds), removed: e.removed.filter((id) => !touched.has(id)) }))
        .filter((e) => e.text !== '[]' || e.removed.length > 0)
      for (const b of panes) {
        if (b === a) continue
        const other = b.engine.drawingSymbol()
        if (other === null) {
          b.queue.push({ text: changedText, removed, symbol })
          continue
        }
        if (other !== symbol) continue
        if (b.queue.length > 0 || b.engine.mergeDrawings(changedText, removed) === 'deferred') b.queue.push({ text: changedText, removed, symbol })
        else refresh(b)
      }
      flush()
    } finally {
      handling = false
    }
  }

  const stops = panes.map((p) => p.engine.subscribe(() => changed(p)))
  return () => {
    if (disposed) return
    disposed = true
    stops.forEach((s) => s())
    for (const p of panes) p.queue = []
  }
}

function ghostKey(engine: SyncEngine): { key: string | null; live: GhostDrawing | null; symbol: string | null } {
  const live = engine.liveDrawing()
  const symbol = engine.drawingSymbol()
  if (!live || symbol === null) return { key: null, live: null, symbol }
  return { key: symbol + '\n' + JSON.stringify(live), live, symbol }
}

/** Shows each pane's drawing in progress as a ghost on the other panes of the same symbol. */
export function createPaneGhostRelay(paneIds: readonly string[], engineOf: EngineOf): () => void {
  const panes = new Map<string, SyncEngine>()
  for (const id of paneIds) {
    const engine = engineOf(id)
    if (engine && !panes.has(id)) panes.set(id, engine)
  }
  const lastKey = new Map<string, string | null>()
  /** Pane → the pane whose ghost it shows. */
  const ghostFrom = new Map<string, string>()
  let disposed = false

  function framed(source: string, engine: SyncEngine): void {
    if (disposed) return
    const { key, live, symbol } = ghostKey(engine)
    if ((lastKey.get(source) ?? null) === key) return
    lastKey.set(source, key)
    for (const [id, other] of panes) {
      if (id === source) continue
      if (live && other.drawingSymbol() === symbol) {
        other.setGhostDrawing(live)
        ghostFrom.set(id, source)
      } else if (ghostFrom.get(id) === source) {
        other.setGhostDrawing(null)
        ghostFrom.delete(id)
      }
    }
  }

  const stops = [...panes].map(([id, engine]) => engine.onFrame(() => framed(id, engine)))
  return () => {
    if (disposed) return
    disposed = true
    stops.forEach((s) => s())
    for (const id of ghostFrom.keys()) panes.get(id)?.setGhostDrawing(null)
    ghostFrom.clear()
  }
}

// A small stand-in for a pane's chart engine in sync tests: drawings of the current symbol,
// a context key, a time window, a crosshair, a ghost, a drawing in progress, and the listeners
// the sync code attaches. Tests drive it the way the user and the data feed would.
import type { DrawingChange, DrawingChangeListener, GhostDrawing, HistoryGuard, MergeResult, StoredDrawing, TimeWindow, ViewChangeCause } from '../../chart-engine/index'
import type { StoreEngine, SyncEngine } from './engine'

export class FakeEngine implements SyncEngine, StoreEngine {
  key: string | null
  symbol: string | null
  drawings: StoredDrawing[] = []
  /** While true, merges answer "deferred" (a gesture is running). */
  busy = false
  window: TimeWindow | null = null
  external: number | null = null
  ghost: GhostDrawing | null = null
  live: GhostDrawing | null = null
  guard: HistoryGuard | null = null
  merges: { json: string; removed: readonly number[] }[] = []
  private nextId = 1000
  private readonly changeListeners = new Set<() => void>()
  private readonly frameListeners = new Set<() => void>()
  private readonly viewListeners = new Set<(w: TimeWindow, cause: ViewChangeCause) => void>()
  private readonly crossListeners = new Set<(t: number | null) => void>()
  private readonly opListeners = new Set<DrawingChangeListener>()

  constructor(pane: string, symbol: string | null, session = 'sample') {
    this.symbol = symbol
    this.key = symbol === null ? null : pane + '|' + session + '|' + symbol + '|1h'
  }

  // What the sync code calls.
  onViewChange(l: (w: TimeWindow, cause: ViewChangeCause) => void) {
    this.viewListeners.add(l)
    return () => void this.viewListeners.delete(l)
  }
  timeWindow() {
    return this.window
  }
  setTimeWindow(w: { from: number; to: number }) {
    this.window = { from: w.from, to: w.to, plotW: this.window?.plotW ?? 600 }
    return true
  }
  onCrosshairTime(l: (t: number | null) => void) {
    this.crossListeners.add(l)
    return () => void this.crossListeners.delete(l)
  }
  setExternalCrosshair(t: number | null) {
    this.external = t
  }
  contextKey() {
    return this.key
  }
  subscribe(l: () => void) {
    this.changeListeners.add(l)
    return () => void this.changeListeners.delete(l)
  }
  onFrame(l: () => void) {
    this.frameListeners.add(l)
    return () => void this.frameListeners.delete(l)
  }
  onDrawingOp(l: DrawingChangeListener) {
    this.opListeners.add(l)
    return () => void this.opListeners.delete(l)
  }
  setHistoryGuard(g: HistoryGuard | null) {
    this.guard = g
  }
  newDrawingId() {
    return ++this.nextId
  }
  drawingsText() {
    return JSON.stringify(this.drawings)
  }
  drawingSymbol() {
    return this.symbol
  }
  liveDrawing() {
    return this.live
  }
  setGhostDrawing(g: GhostDrawing | null) {
    this.ghost = g
  }
  mergeDrawings(json: string, removed: readonly number[] = []): MergeResult {
    this.merges.push({ json, removed })
    if (this.symbol === null || this.busy) return 'deferred'
    let incoming: StoredDrawing[]
    try {
      const v: unknown = JSON.parse(json)
      if (!Array.isArray(v)) return 'unchanged'
      incoming = v as StoredDrawing[]
    } catch {
      return 'unchanged'
    }
    const byId = new Map(incoming.map((d) => [d.id, d]))
    const gone = new Set(removed.filter((id) => !byId.has(id)))
    const merged: StoredDrawing[] = []
    for (const d of this.drawings) {
      if (gone.has(d.id)) continue
      const next = byId.get(d.id)
      byId.delete(d.id)
      merged.push(next ?? d)
    }
    merged.push(...byId.values())
    if (JSON.stringify(merged) === this.drawingsText()) return 'unchanged'
    this.drawings = merged
    this.changed()
    return 'applied'
  }

  // What tests do as the user or the feed.
  changed() {
    for (const l of [...this.changeListeners]) l()
  }
  frame() {
    for (const l of [...this.frameListeners]) l()
  }
  /** The user draws or edits a drawing. */
  put(d: StoredDrawing) {
    const i = this.drawings.findIndex((x) => x.id === d.id)
    if (i >= 0) this.drawings[i] = d
    else this.drawings.push(d)
    this.changed()
  }
  remove(id: number) {
    this.drawings = this.drawings.filter((d) => d.id !== id)
    this.changed()
  }
  /** The pane shows another symbol (or loads its first chart) with that symbol's drawings. */
  show(symbol: string, drawings: StoredDrawing[] = [], session = 'sample', pane = this.key?.split('|')[0] ?? 'p1') {
    this.symbol = symbol
    this.key = pane + '|' + session + '|' + symbol + '|1h'
    this.drawings = drawings
    this.changed()
  }
  view(w: TimeWindow, cause: ViewChangeCause = 'view') {
    this.window = w
    for (const l of [...this.viewListeners]) l(w, cause)
  }
  cross(t: number | null) {
    for (const l of [...this.crossListeners]) l(t)
  }
  op(change: Partial<DrawingChange> & Pick<DrawingChange, 'operation'>) {
    const full: DrawingChange = { seq: 1, origin: 'user', symbol: this.symbol ?? '', drawingId: null, before: null, after: null, ...change }
    for (const l of [...this.opListeners]) l(full)
  }
  listeners() {
    return this.changeListeners.size + this.frameListeners.size + this.viewListeners.size + this.crossListeners.size + this.opListeners.size
  }
}

/** A trend line at `p` (distinct prices give distinct drawings). */
export function line(id: number, p = 1.1, extra: Partial<StoredDrawing> = {}): StoredDrawing {
  return { id, type: 'LineToolTrendLine', pts: [{ t: 1_700_000_000_000, p }, { t: 1_700_003_600_000, p: p + 0.01 }], ...extra }
}

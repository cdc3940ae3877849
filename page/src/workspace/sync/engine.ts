// What pane and window sync use of a chart engine: view and crosshair, drawings, ghosts and
// the drawing-change feed. A pane's real engine has all of it; tests pass small fakes.
import type { DrawingChangeListener, GhostDrawing, HistoryGuard, MergeResult, TimeWindow, ViewChangeCause } from '../../chart-engine/index'

export interface SyncEngine {
  onViewChange(listener: (w: TimeWindow, cause: ViewChangeCause) => void): () => void
  timeWindow(): TimeWindow | null
  setTimeWindow(win: { from: number; to: number }): boolean
  onCrosshairTime(listener: (t: number | null) => void): () => void
  setExternalCrosshair(time: number | null): void
  contextKey(): string | null
  /** Called after every engine change. */
  subscribe(listener: () => void): () => void
  /** Called after every painted frame. */
  onFrame(listener: () => void): () => void
  drawingsText(): string
  drawingSymbol(): string | null
  mergeDrawings(json: string, removedIds?: readonly number[]): MergeResult
  liveDrawing(): GhostDrawing | null
  setGhostDrawing(ghost: GhostDrawing | null): void
}

/** What the drawing store's client uses of an engine. */
export interface StoreEngine {
  mergeDrawings(json: string, removedIds?: readonly number[]): MergeResult
  onDrawingOp(listener: DrawingChangeListener): () => void
  setHistoryGuard(guard: HistoryGuard | null): void
  subscribe(listener: () => void): () => void
  newDrawingId(): number
}

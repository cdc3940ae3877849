// Undo and redo stacks of snapshot texts. Edits of one kind in quick succession merge into one
// entry, so a dragged slider makes one step.

export interface HistoryEntry {
  readonly label: string
  readonly snapshot: string
}

export const UNDO_LIMIT = 100
export const EDIT_MERGE_MS = 1000

export class History {
  readonly undo: HistoryEntry[] = []
  readonly redo: HistoryEntry[] = []
  private lastKey: string | null = null
  private lastAt = -Infinity
  private lastSticky = false

  /**
   * Records the state before a change. Nothing is recorded when the change left the state as it
   * was; an edit with the previous edit's key within the merge window only clears redo. A sticky
   * edit keeps merging with its key until endMerge, however slow.
   */
  commit(label: string, before: string, after: string, now: number, editKey: string | null = null, sticky = false): boolean {
    if (before === after) return false
    const merged =
      editKey !== null && editKey === this.lastKey && ((sticky && this.lastSticky) || now - this.lastAt <= EDIT_MERGE_MS)
    this.lastKey = editKey
    this.lastAt = now
    this.lastSticky = sticky
    this.redo.length = 0
    if (merged) return false
    this.undo.push({ label, snapshot: before })
    if (this.undo.length > UNDO_LIMIT) this.undo.splice(0, this.undo.length - UNDO_LIMIT)
    return true
  }

  /** Ends the running merge so the next edit makes a new entry. */
  endMerge(): void {
    this.lastKey = null
  }

  clear(): void {
    this.undo.length = 0
    this.redo.length = 0
    this.lastKey = null
  }

  topUndo(): string | null {
    return this.undo.length > 0 ? this.undo[this.undo.length - 1]!.label : null
  }

  topRedo(): string | null {
    return this.redo.length > 0 ? this.redo[this.redo.length - 1]!.label : null
  }
}

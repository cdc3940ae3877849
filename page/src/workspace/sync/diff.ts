// What changed between two drawing texts (JSON lists of saved drawings), so that sync messages
// carry only the new and changed drawings and the ids of removed ones.

/** The most removed ids one message carries. */
export const MAX_REMOVED_IDS = 1000

function parseList(text: string): unknown[] | null {
  try {
    const v: unknown = JSON.parse(text)
    return Array.isArray(v) ? v : null
  } catch {
    return null
  }
}

function idOf(entry: unknown): number | null {
  if (typeof entry !== 'object' || entry === null) return null
  const id = (entry as { id?: unknown }).id
  return typeof id === 'number' && Number.isSafeInteger(id) ? id : null
}

function textsById(list: readonly unknown[] | null): Map<number, string> {
  const out = new Map<number, string>()
  for (const entry of list ?? []) {
    const id = idOf(entry)
    if (id !== null && !out.has(id)) out.set(id, JSON.stringify(entry))
  }
  return out
}

export interface DrawingDiff {
  /** The new and changed drawings, as JSON text (the new text itself when it is not a list). */
  readonly changed: string
  /** The ids of old drawings that no new drawing has, at most 1000. */
  readonly removed: number[]
}

/** Both sides of a drawing edit, each text parsed once. */
export function drawingDiff(oldText: string, newText: string): DrawingDiff {
  const next = parseList(newText)
  if (next === null) return { changed: newText, removed: [] }
  const oldList = parseList(oldText)
  const before = textsById(oldList)
  const ids = new Set<number>()
  const kept = next.filter((entry) => {
    const id = idOf(entry)
    if (id === null) return true
    ids.add(id)
    return before.get(id) !== JSON.stringify(entry)
  })
  const removed: number[] = []
  const seen = new Set<number>()
  for (const entry of oldList ?? []) {
    const id = idOf(entry)
    if (id === null || ids.has(id) || seen.has(id)) continue
    seen.add(id)
    removed.push(id)
    if (removed.length >= MAX_REMOVED_IDS) break
  }
  return { changed: JSON.stringify(kept), removed }
}

/**
 * The new list without the drawings that are equal to the old drawing of the same id, as JSON
 * text; entries without a safe-integer id are always kept, and a new text that is not a list is
 * given back unchanged.
 */
export function changedDrawings(oldText: string, newText: string): string {
  return drawingDiff(oldText, newText).changed
}

/** The ids of old drawings that no new drawing has, at most 1000. */
export function removedDrawingIds(oldText: string, newText: string): number[] {
  return drawingDiff(oldText, newText).removed
}

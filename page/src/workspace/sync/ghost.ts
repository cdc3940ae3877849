// A drawing in progress received from another window is untrusted: it reaches an engine only
// after the same checks as a loaded drawing, and only in the size a ghost may have.
import { sanitizeDrawing, type GhostDrawing } from '../../chart-engine/index'
import { MAX_GHOST_POINTS } from './message'

/**
 * The ghost as an engine may show it, or null when it fails the drawing checks (type, points
 * and their limits, properties cleaned as on import), has more than 64 points or belongs to an
 * indicator pane. A construction keeps having no id.
 */
export function cleanGhost(live: unknown): GhostDrawing | null {
  const d = sanitizeDrawing(live)
  if (!d || d.pts.length > MAX_GHOST_POINTS || d.pane !== undefined) return null
  const id = (live as { id?: unknown }).id
  return {
    ...(id === d.id ? { id: d.id } : {}),
    type: d.type,
    pts: d.pts,
    ...(d.props ? { props: d.props } : {}),
    ...(d.extra !== undefined ? { extra: d.extra } : {}),
  }
}

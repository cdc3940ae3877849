// One pointer drag followed on the window in the capture phase, so nothing below (the chart)
// sees its moves, until it is released, cancelled, loses its capture or meets Escape.

export interface DragSession {
  /** The pointer is at (x, y). */
  move(x: number, y: number): void
  /** Released: the drag keeps its result. */
  drop(): void
  /** Cancelled, capture lost or Escape: the drag is undone. */
  putBack(): void
}

/**
 * Follows the pointer `pointerId` until the drag ends; `capture`, when given, holds the pointer
 * while it lasts. Returns the function that stops following without ending the session.
 */
export function followDrag(pointerId: number, session: DragSession, capture?: Element | null): () => void {
  let done = false
  const stop = () => {
    if (done) return
    done = true
    window.removeEventListener('pointermove', onMove, true)
    window.removeEventListener('pointerup', onUp, true)
    window.removeEventListener('pointercancel', onCancel, true)
    window.removeEventListener('keydown', onKey, true)
    capture?.removeEventListener('lostpointercapture', onCancel)
    try {
      capture?.releasePointerCapture?.(pointerId)
    } catch {
      // Already released.
    }
  }
  const onMove = (e: PointerEvent) => {
    if (e.pointerId !== pointerId) return
    e.stopPropagation()
    session.move(e.clientX, e.clientY)
  }
  const onUp = (e: PointerEvent) => {
    if (e.pointerId !== pointerId) return
    e.stopPropagation()
    stop()
    session.drop()
  }
  const onCancel = () => {
    stop()
    session.putBack()
  }
  const onKey = (e: KeyboardEvent) => {
    if (e.key !== 'Escape') return
    // Escape ends only the drag; whatever holds it stays open.
    e.preventDefault()
    e.stopPropagation()
    onCancel()
  }
  window.addEventListener('pointermove', onMove, true)
  window.addEventListener('pointerup', onUp, true)
  window.addEventListener('pointercancel', onCancel, true)
  window.addEventListener('keydown', onKey, true)
  if (capture) {
    try {
      capture.setPointerCapture?.(pointerId)
    } catch {
      // Capture is a nicety: the window listeners see the pointer anyway.
    }
    capture.addEventListener('lostpointercapture', onCancel)
  }
  return stop
}

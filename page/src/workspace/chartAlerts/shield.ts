// Events that must not reach the chart under the markers, the toolbar and the dialog layer.
import type { SyntheticEvent } from 'react'

export const stopEvent = (e: SyntheticEvent) => e.stopPropagation()

/** Moves, releases, wheel turns and double-clicks stay here; the context menu is suppressed. */
export const keepFromChart = {
  onPointerMove: stopEvent,
  onPointerUp: stopEvent,
  onMouseDown: stopEvent,
  onWheel: stopEvent,
  onDoubleClick: stopEvent,
  onContextMenu: (e: SyntheticEvent) => {
    e.preventDefault()
    e.stopPropagation()
  },
}

// The dock's panel: which view is open, its height, and the heights the workspace body allows.

export type DockView = 'trade' | 'history'

export interface DockPanelState {
  open: DockView | null
  height: number
}

export type DockPanelAction = { type: 'toggle'; view: DockView } | { type: 'close' } | { type: 'resize'; height: number }

export const DOCK_DEFAULT_HEIGHT = 260
export const DOCK_MIN_HEIGHT = 140
/** The bottom bar and the gap above it. */
const BAR_PX = 34
const GAP_PX = 8
/** What the panes keep at least. */
const PANES_MIN_PX = 180

export const INITIAL_DOCK_PANEL: DockPanelState = Object.freeze({ open: null, height: DOCK_DEFAULT_HEIGHT })

export function dockPanelReducer(state: DockPanelState, action: DockPanelAction): DockPanelState {
  switch (action.type) {
    case 'toggle':
      return { ...state, open: state.open === action.view ? null : action.view }
    case 'close':
      return state.open === null ? state : { ...state, open: null }
    case 'resize': {
      if (!Number.isFinite(action.height)) return state
      const height = Math.max(DOCK_MIN_HEIGHT, Math.round(action.height))
      return height === state.height ? state : { ...state, height }
    }
  }
}

export interface DockBounds {
  min: number
  max: number
}

/** From the workspace body's height: at most 65 % of what the bottom bar leaves, and 180 px for the panes. */
export function dockBounds(bodyHeight: number): DockBounds {
  const usable = bodyHeight - BAR_PX - GAP_PX
  const max = Math.floor(Math.min(usable * 0.65, usable - GAP_PX - PANES_MIN_PX))
  return { min: DOCK_MIN_HEIGHT, max: Number.isFinite(max) ? Math.max(DOCK_MIN_HEIGHT, max) : DOCK_MIN_HEIGHT }
}

export function shownDockHeight(height: number, bounds: DockBounds): number {
  return Math.min(bounds.max, Math.max(bounds.min, Math.round(height)))
}

/** The height after a key on the resize handle, or null for a key it ignores. */
export function dockKeyHeight(key: string, height: number, bounds: DockBounds): number | null {
  const steps: Readonly<Record<string, number>> = { ArrowUp: 16, ArrowDown: -16, PageUp: 64, PageDown: -64 }
  if (key in steps) return shownDockHeight(height + steps[key]!, bounds)
  if (key === 'Home') return bounds.min
  if (key === 'End') return bounds.max
  return null
}

/** Whether an Escape should close the open dock: not handled already, not typed into a field, not inside a dialog. */
export function escapeClosesDock(event: Pick<KeyboardEvent, 'key' | 'defaultPrevented' | 'target'>): boolean {
  if (event.key !== 'Escape' || event.defaultPrevented) return false
  const target = event.target
  if (!(target instanceof Element)) return true
  if (target.closest('input, textarea, select, [contenteditable=""], [contenteditable="true"], [role="dialog"], dialog')) return false
  return !(target instanceof HTMLElement && target.isContentEditable)
}

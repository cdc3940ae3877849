// What only a trading tab shows: the workspace with the chart engine, its tool rail and panels,
// the order entry and the trade lines on the charts, the dock and its toggles. The page loads
// these as one chunk of its own (see chunks.ts), so the first screen does not wait for them.
export { PANEL_SLOTS, TradingWorkspace, chartMenuSlots } from '../workspace'
export { mountToolRail } from '../chart-engine'
export { chartTradingSlots, orderEntrySlots } from '../trading'
export { DockToggles, WorkspaceDock } from '../portfolio'

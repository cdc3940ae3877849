// The trading workspace's public module: the page of a trading tab, and the panel kit, the colour
// picker and the glass surfaces that the workspace's panels, the risk panel and the journal editor
// build on.
export * from './kit'
export * from './color'
export * from './glass'
export * from './templates'
export { TradingWorkspace, type TradingWorkspaceProps, type WorkspaceDock } from './page/TradingWorkspace'
export type { MountRail, MountedRail, RailOptions, SidePanel, TopPopover, WorkspaceSlotContext, WorkspaceSlots } from './page/slots'
export { joinSlots } from './page/slots'
export { chartMenuSlots, CHART_MENU_TEXT, type ChartMenuText } from './chartMenus'
export type { PaneContextMenu, PaneSlotContext } from './pane/ChartPane'
export type { AlertTarget, PaneAlertScope } from './pane/paneModel'
export { SyncToggleItem, type SyncToggleItemProps } from './menus/LayoutMenu'
export { WORKSPACE_TEXT, type WorkspaceText } from './text/workspaceText'
export { PANEL_SLOTS } from './panels/panelSlots'
export { TOOL_PANEL_TEXT, type ToolPanelText } from './panels/toolPanelText'

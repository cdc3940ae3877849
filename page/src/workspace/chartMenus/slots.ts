// The chart menus' places in the workspace: the chart type button in the toolbar, the controls
// over each chart, and the context menu and drawing toolbar over the workspace.
import { createElement, Fragment } from 'react'
import type { WorkspaceSlots } from '../page/slots'
import { ChartAlertMarkers } from '../chartAlerts'
import { ChartContextMenuSlot } from './ChartContextMenu'
import { ChartTypeButton } from './ChartTypeMenu'
import { DrawingToolbarSlot } from './DrawingToolbar'
import { PaneControls } from './PaneControls'
import { PaneTracker } from './paneRegistry'
import './chartMenus.css'

export const chartMenuSlots: WorkspaceSlots = {
  toolbarTools: (ctx) => createElement(ChartTypeButton, { ctx }),
  paneOverlay: (pane) =>
    createElement(
      Fragment,
      null,
      createElement(PaneTracker, { engine: pane.engine, scope: pane.alertScope }),
      pane.alertScope && pane.chartAlerts && pane.alertRules.length > 0
        ? createElement(ChartAlertMarkers, { key: pane.alertScope.key, engine: pane.engine, scope: pane.alertScope, rules: pane.alertRules, alerts: pane.chartAlerts })
        : null,
      createElement(PaneControls, {
        engine: pane.engine,
        // The pane hands the request to the workspace's indicator settings.
        onIndicatorSettings: (uid: string) => pane.engine.onIndicatorSettings?.(uid),
        sync: pane.sync,
        onSync: pane.onSync,
      }),
    ),
  overlays: (ctx) => createElement(Fragment, null, createElement(ChartContextMenuSlot, { ctx }), createElement(DrawingToolbarSlot, { ctx })),
}

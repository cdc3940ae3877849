// The chart context menu, the drawing toolbar, the chart type menu and the controls over each chart.
export { chartMenuSlots } from './slots'
export { CHART_MENU_TEXT, type ChartMenuText } from './chartMenuText'
export { AlertMenuRows, type AlertMenuRowsProps } from './ChartContextMenu'
export { ChartTypeMenu, type ChartTypeMenuProps } from './ChartTypeMenu'
export { AxisViewButtons, ChartCornerMenu, IndicatorPaneButtons } from './PaneControls'

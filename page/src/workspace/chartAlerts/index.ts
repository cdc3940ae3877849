// The active account's chart alerts on the live charts.
export { ChartAlertMarkers, type ChartAlertMarkersProps } from './ChartAlertMarkers'
export { CHART_ALERT_TEXT, type ChartAlertText } from './chartAlertText'

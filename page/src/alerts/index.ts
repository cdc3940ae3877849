// The alerts' public module: what the app root, the pages and the producers of alerts use.
export * from './alertModel'
// The chart side knows the name rule and the preview by these names too.
export { sanitizeAlertName, sanitizeAlertName as cleanAlertName, ALERT_NAME_MAX } from './alertName'
export * from './alertStore'
export * from './alertGenerator'
export * from './alertText'
export { ALERT_TONES, TONE_SECONDS, isAlertTone, isSoundingTone, toneUrl, type AlertTone, type SoundingTone } from './tones'
export {
  SOUND_DIAGNOSTIC_KEY,
  effectiveAlertVolume,
  playAlertSound,
  previewAlertSound,
  previewAlertSound as previewAlertTone,
  unlockAudio,
  type AlertSoundSettings,
  type SoundDiagnostic,
  type SoundStage,
} from './alertSound'
export * from './chartAlertRule'
export { chartAlertStore, isSoundOnlyPatch, randomRuleId, type ChartAlertPatch, type ChartAlertSink, type ChartAlertStore } from './chartAlertStore'
export * from './soundTemplates'
export { MAX_TIMER_MS, QUOTE_FRESH_MS, crossed, isFreshQuote, watchChartAlerts, type ChartAlertScope, type QuoteSource } from './chartAlertWatcher'
export { chartAlertScope, useChartAlerts, windowChartAlertStore, type ChartAlertsHandle, type ChartAlertsOptions } from './useChartAlerts'
export * from './alertsPageText'
export { groupAlerts, matchesFilter, pendingRules, positionGroupKey, type AlertGroup, type AlertListRow } from './groupAlerts'
export { LevelChangeRow, decimalsOf, levelLegs, levelMoneyFormatter, type LevelLeg, type LevelSide } from './LevelChangeRow'
export { AlertsPage, alertDisplayName, type AlertsPageProps } from './AlertsPage'

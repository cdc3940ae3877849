// Order entry's public module: the order client (checks, readers, calls, runners, statuses), the
// order bar with hold-to-confirm and its hint, the risk settings with the lot calculator, and the
// pane's risk plan for the chart engine.
export * from './orderModel'
export * from './preChecks'
export * from './readers'
export * from './calls'
export * from './runners'
export * from './ticketActions'
export { ORDER_CODES, ORDER_MESSAGE_TEXT, isOrderCode, notSentText, type OrderCode, type OrderMessageText } from './orderText'
export { DELETE_HOLD_MS, HOLD_MS, holdTimeOf, useHoldButtons, type HoldButtonProps, type HoldButtons, type HoldHint, type HoldOptions } from './hold'
export { HINT_MS, HOLD_HINT_TEXT, HoldHintLayer, TAP_SLOP_PX, hintOffset, useHoldHintWatcher } from './HoldHint'
export { KV_MAGNET_KEY, createMagnetSwitch, magnetSwitch, readMagnet, useKvMagnet, type MagnetSwitch } from './magnet'
export { MAX_RESULTS, RESULT_FADE_MS, RESULT_GONE_MS, applyResult, dismissResult, isSending, staysUntilDismissed } from './resultList'
export {
  OrderBar,
  type KvOrderExtra,
  type KvOrderSlots,
  type KvPendingPlan,
  type KvPendingSlots,
  type OrderBarProps,
  type OrderModeControl,
} from './OrderBar'
export { ORDER_BAR_TEXT, type OrderBarText } from './orderBarText'
export * from './risk'
export * from './riskPlan'
export * from './riskTemplates'
export { RiskPanel, RISK_TABS, type RiskPanelProps, type RiskTab } from './RiskPanel'
export { RISK_TEXT, type RiskText } from './riskText'
export { installRiskPlan, usePaneRiskPlan, type OrderEntryEngine } from './paneRisk'
export { orderEntrySlots, type OrderEntrySlots } from './paneOrderEntry'

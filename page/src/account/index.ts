// The public module of the live account parts: the terminal client, the accounts state and its
// selectors, the page hook and the process watcher.
export {
  checkSessionReply,
  checkSnapshotReply,
  checkStoredAccounts,
  checkSwitchReply,
  discoverTerminal,
  isCount,
  isPageText,
  isPositiveId,
  isStoredServerText,
  listStoredAccounts,
  pickTerminal,
  readAccountSnapshot,
  switchAccount,
} from './client'
export type {
  AccountContext,
  AccountEnvironment,
  LevelMoneyBefore,
  LiveOrder,
  LivePosition,
  LiveSession,
  LiveSnapshot,
  Permission,
  Permissions,
  SessionIdentity,
  StoredAccount,
  StoredAccountListing,
  StoredAccountSource,
  SwitchRequest,
} from './client'
export {
  ERROR_CATEGORIES,
  INSTALL_COMMAND,
  TerminalError,
  connectionErrorText,
  errorCategory,
  errorCodeOf,
  needsInstallHint,
  type ErrorCategory,
} from './errors'
export {
  accountFigures,
  autoTradingState,
  checkLevelImpact,
  checkLevelMoney,
  orderTypeText,
  perUnitRefreshAllowed,
  priceDecimals,
  priceMovePercent,
  profitPerPriceUnit,
  type AccountFigures,
  type LevelImpact,
  type LevelMoney,
} from './figures'
export { checkTerminalInput, normalizeTerminalInput, terminalKey, type TerminalInputError } from './terminalInput'
export {
  MAX_TERMINALS,
  accountKey,
  accountLabel,
  accountRows,
  accountStatus,
  activeAccount,
  allAccountRows,
  chartTarget,
  initialLiveAccountsState,
  isSignedIn,
  liveAccountsReducer,
  parseAccountKey,
  rowSwatch,
  type AccountRow,
  type AccountStatus,
  type AccountTarget,
  type ChartTarget,
  type ChartTargetKind,
  type LiveAccount,
  type LiveAccountsAction,
  type LiveAccountsState,
  type LiveTerminal,
  type Login,
  type ReadyChartTarget,
  type TerminalFailure,
} from './accountsState'
export { connectQueue, createConnectQueue, type ConnectQueue } from './connectQueue'
export { LIVE_TERMINALS_KEY, readStoredTerminals, type StoredTerminals } from './storedTerminals'
export {
  QUIET_CODES,
  RECONFIRM_MS,
  SESSION_PAUSE_MS,
  createWakeSource,
  idleChartSteps,
  isQuietCode,
  type ChartSteps,
  type LoopTarget,
  type WakeSource,
} from './sessionLoop'
export {
  SWITCH_LIMIT_MS,
  createLiveAccountsStore,
  useLiveAccounts,
  type AlertSink,
  type LiveAccounts,
  type LiveAccountsOptions,
  type LiveAccountsStore,
} from './useLiveAccounts'
export {
  PROCESS_POLL_MS,
  readObservation,
  useTerminalProcessWatcher,
  type AlertBatchSink,
  type TerminalProcessAlert,
} from './processWatcher'
export { LIVE_ACCOUNT_TEXT, type LiveAccountText } from './accountText'
export { InstallHint } from './InstallHint'
export { ACCOUNT_SCREEN_TEXT, type AccountScreenText } from './accountScreenText'
export { ROW_STATUS_TONE, rowStatus, type RowStatus } from './rowStatus'
export { EnvironmentChip, MismatchNote, RealAccountNote, RowStatusChip, SwitchNote } from './notes'
export { AccountScreen, ErrorText, type AccountScreenProps } from './AccountScreen'
export { SampleAccountScreen, type SampleAccountScreenProps } from './SampleAccountScreen'
export {
  SAMPLE_SCENARIOS,
  mismatchedLogin,
  sampleAccountState,
  sampleConnect,
  samplePermissions,
  type SampleAccountState,
  type SampleConnectResult,
  type SampleScenario,
} from './sampleConnect'

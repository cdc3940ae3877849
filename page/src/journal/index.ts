// The journal's public module: the trade history, closed trades, ranges, views and analytics
// that the app root, the Dashboard, the dock, the charts and the alerts use.
export * from './history'
export * from './closedTrades'
export * from './range'
export * from './historyState'
export * from './journalView'
export * from './analytics'
export * from './useTradeHistory'
// The trade notes: the journal client, the comment format and the editor the trade drawer shows.
export * from './journalClient'
export * from './commentFormat'
export { JOURNAL_EDITOR_TEXT, journalErrorText, type JournalEditorText } from './editorText'
export { TradeJournalEditor, MAX_TRADE_PICTURES, type TradeJournalEditorProps } from './TradeJournalEditor'
export { PictureViewer, type PictureViewerProps } from './PictureViewer'
export { JournalTextToolbar, type JournalTextToolbarProps } from './JournalTextToolbar'
export { JournalColorPicker, JournalColorEditor, type JournalColorPickerProps } from './JournalColorPicker'
export { DEFAULT_FONTS, FAVORITE_FONTS_KEY, TYPING_STYLE_KEY, type TypingStyle } from './editorPrefs'
// The Journal & Analytics screen: the live and sample pages, the trade drawer the dock opens too,
// and the components and rules they share.
export { JournalPage, TradeRow, type JournalPageProps, type JournalTab } from './JournalPage'
export { SampleJournalPage, SAMPLE_SCENARIOS, type SampleJournalPageProps, type SampleScenario } from './SampleJournalPage'
export { TradeDrawer, type TradeDrawerProps } from './TradeDrawer'
export { JournalTable, JOURNAL_COLUMNS } from './JournalTable'
export {
  Comparisons,
  Headlines,
  PeriodBars,
  PeriodDrawer,
  SideBadge,
  StatusChip,
  SymbolPerformance,
  TradeTimeZone,
  type HeadlinesProps,
  type ComparisonsProps,
  type SymbolRow,
} from './components'
export { BalanceTradeChart, BalanceTradeMarks, JournalAnalyticsBox } from './BalanceTradeChart'
export { AccountHistoryChart, EquityCandles } from './AccountHistoryChart'
export { SampleAnalytics } from './SampleAnalytics'
export { buildSampleView, type SampleJournalView, type SampleMarker, type SampleCandle } from './sampleView'
export { formatDuration, periodGroups, rangeLabel, type PeriodGroup } from './journalFormat'
export { JOURNAL_TEXT, type JournalText } from './journalText'
export { LIVE_JOURNAL_TEXT, type LiveJournalText } from './liveJournalText'

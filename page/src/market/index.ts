// The public module of the market data: the chart data store with its hooks and symbol setters,
// the records it holds and broker time.
export * from './records'
export {
  chartDataStore,
  chartViewStatus,
  createChartDataStore,
  hostRefreshAdapter,
  hostTickAdapter,
  nextQuote,
  resolveSymbol,
  type ChartDataStore,
  type ChartDataStoreOptions,
  type ChartReadArgs,
  type RefreshAdapter,
  type TickAdapter,
  type TickReadArgs,
} from './chartDataStore'
export { chartDataHooks, useChartData, useDashboardQuotes, useQuotes, type ChartDataHooks } from './hooks'
export {
  BROKER_OFFSETS_KEY,
  TIME_DISPLAY_KEY,
  brokerOffsetKey,
  brokerOffsetStore,
  chartDisplayTime,
  createBrokerOffsetStore,
  createTimeDisplayStore,
  displayCalendar,
  displayTimeOptions,
  localOffsetMs,
  offsetFromTick,
  timeDisplayStore,
  toDisplayTime,
  utcOffsetLabel,
  type BrokerOffsetReading,
  type BrokerOffsetStore,
  type DisplayCalendar,
  type DisplayClock,
  type TimeDisplayMode,
  type TimeDisplayStore,
} from './brokerTime'
export { buildCacheDocument, candleDigest, mergeCandles, type ChartCacheDocument } from './candles'

import { chartDataStore } from './chartDataStore'

/** One older page for a live chart; panes call it when the view's left edge nears the first bar. */
export const requestHistoryPage = chartDataStore.requestHistoryPage
/** Pages are read until the first candle is at or before the time; null removes the anchor. */
export const setHistoryAnchor = chartDataStore.setHistoryAnchor
/** The workspace's favoured symbol and timeframes for the background history queue (recorded only). */
export const setFavoriteHistorySymbol = chartDataStore.setFavoriteHistorySymbol
/** The open positions' symbols (the session loop). */
export const setPositionSymbols = chartDataStore.setPositionSymbols
/** The Dashboard's symbols, read at D1 for their daily quotes. */
export const setDashboardSymbols = chartDataStore.setDashboardSymbols
/** Tick reads of symbols at M1 (chart alerts); returns the unsubscribe. */
export const subscribeTickSymbols = chartDataStore.subscribeTickSymbols
/** The session loop's chart steps. */
export const refreshCharts = chartDataStore.refreshCharts
export const runTickLoop = chartDataStore.runTickLoop
export const waitForWake = chartDataStore.waitForWake

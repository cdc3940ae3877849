// The page hooks over a chart data store: a pane's view status, and the quote maps.
import { useEffect, useId, useMemo, useSyncExternalStore } from 'react'
import type { ChartTarget } from '../account'
import { cacheIdentityOf, chartDataStore, chartViewStatus, sameTarget, type ChartDataStore } from './chartDataStore'
import type { ChartView, ChartViewStatus, DashboardQuote, Quote } from './records'

const NO_QUOTES: ReadonlyMap<string, Quote> = new Map()
const NO_DASHBOARD_QUOTES: ReadonlyMap<string, DashboardQuote> = new Map()

export interface ChartDataHooks {
  /**
   * Registers the view while `live`, `enabled` and the target is ready, pre-reads its cache entry,
   * and returns what the pane shows.
   */
  useChartData(live: boolean, enabled: boolean, target: ChartTarget, view: ChartView): ChartViewStatus
  /** The quotes while the store holds this target, else an empty map. */
  useQuotes(target: ChartTarget): ReadonlyMap<string, Quote>
  /** The daily quotes of the Dashboard's symbols while the store holds this target, else an empty map. */
  useDashboardQuotes(target: ChartTarget): ReadonlyMap<string, DashboardQuote>
}

export function chartDataHooks(store: ChartDataStore): ChartDataHooks {
  const useStoreState = () => useSyncExternalStore(store.subscribe, store.get, store.get)
  return {
    useChartData(live, enabled, target, view) {
      const id = useId()
      const key = target.kind === 'ready' ? target.key : null
      const epoch = target.kind === 'ready' ? target.epoch : 0
      const { symbol, timeframe } = view
      const active = live && enabled && key !== null
      useEffect(() => {
        if (!active) return
        store.registerView(id, { symbol, timeframe })
        return () => store.unregisterView(id)
      }, [active, id, symbol, timeframe])
      useEffect(() => {
        if (!active || key === null || symbol === null) return
        const identity = cacheIdentityOf(key)
        if (identity) void store.readCachedChart({ ...identity, symbol, timeframe })
      }, [active, key, symbol, timeframe])
      const state = useStoreState()
      const kind = target.kind
      const scope = useMemo<ChartTarget>(() => (key !== null ? { kind: 'ready', key, epoch } : { kind: kind === 'ready' ? 'none' : kind }), [kind, key, epoch])
      return useMemo(() => chartViewStatus(state, scope, { symbol, timeframe }), [state, scope, symbol, timeframe])
    },
    useQuotes(target) {
      const state = useStoreState()
      return sameTarget(state.target, target) ? state.quotes : NO_QUOTES
    },
    useDashboardQuotes(target) {
      const state = useStoreState()
      return sameTarget(state.target, target) ? state.dashboardQuotes : NO_DASHBOARD_QUOTES
    },
  }
}

const windowHooks = chartDataHooks(chartDataStore)

export const useChartData = windowHooks.useChartData
export const useQuotes = windowHooks.useQuotes
export const useDashboardQuotes = windowHooks.useDashboardQuotes

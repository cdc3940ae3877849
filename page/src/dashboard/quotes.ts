// The Dashboard's way to the chart data store's quotes, keyed by symbol.
import { useMemo } from 'react'
import type { ChartTarget, ReadyChartTarget } from '../account'
import {
  setDashboardSymbols as storeDashboardSymbols,
  useDashboardQuotes as useStoreDashboardQuotes,
  useQuotes as useStoreQuotes,
  type DashboardQuote,
  type Quote,
} from '../market'

export type { DashboardQuote, Quote }

export type QuoteMap<Q> = Readonly<Record<string, Q | undefined>>

const NO_TARGET: ChartTarget = { kind: 'none' }

const byKey = <Q,>(map: ReadonlyMap<string, Q>): QuoteMap<Q> => Object.fromEntries(map)

/** Hands the symbols to read at D1 for the target. */
export function setDashboardSymbols(target: ReadyChartTarget, symbols: readonly string[]): void {
  storeDashboardSymbols(target, symbols)
}

export function useQuotes(target: ReadyChartTarget | null): QuoteMap<Quote> {
  const map = useStoreQuotes(target ?? NO_TARGET)
  return useMemo(() => byKey(map), [map])
}

export function useDashboardQuotes(target: ReadyChartTarget | null): QuoteMap<DashboardQuote> {
  const map = useStoreDashboardQuotes(target ?? NO_TARGET)
  return useMemo(() => byKey(map), [map])
}

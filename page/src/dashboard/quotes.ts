// The Dashboard's way to the chart data store's quotes. Until the store is in place there is no
// quote at all: prices stay the snapshot's and daily quotes read as not yet received.
import type { ReadyChartTarget } from '../account'

export interface Quote {
  bid: number
  ask: number | null
  timeMsc: number
  /** The host's read time. */
  readAt: number
  /** The page's clock when the reply arrived. */
  receivedAt: number
  changedAt: number
}

export interface DashboardQuote extends Quote {
  /** Open of the current daily candle. */
  dayOpen: number | null
  digits: number
}

export type QuoteMap<Q> = Readonly<Record<string, Q | undefined>>

const NO_QUOTES: QuoteMap<never> = Object.freeze({})

/** Hands the symbols to read at D1 for the target. */
export function setDashboardSymbols(target: ReadyChartTarget, symbols: readonly string[]): void {
  void target
  void symbols
}

export function useQuotes(target: ReadyChartTarget | null): QuoteMap<Quote> {
  void target
  return NO_QUOTES
}

export function useDashboardQuotes(target: ReadyChartTarget | null): QuoteMap<DashboardQuote> {
  void target
  return NO_QUOTES
}

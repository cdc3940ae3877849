// The chart data store's records and limits: what the page keeps of the terminal's symbol list,
// quotes and candles once every reply has passed its checks.
import type { ReadyChartTarget } from '../account'

/** Symbols are read again at most this often. */
export const SYMBOLS_REFRESH_MS = 60_000
/** Candles in the latest page (a read without a cursor). */
export const LATEST_PAGE_LIMIT = 100
/** Candles in an older page (a read with a cursor). */
export const OLDER_PAGE_LIMIT = 5000
/** Older pages read to join cached and live candles before giving up. */
export const LINK_PAGE_LIMIT = 5
/** Pages of volume repair in one pass. */
export const REPAIR_PAGE_LIMIT = 5
/** Candles kept in a cache document: the newest ones. */
export const CACHE_MAX_CANDLES = 200_000
/** No write of a key within this long after a failed one. */
export const CACHE_WRITE_BACKOFF_MS = 60_000
/** The first retry delay of a failed history page; it doubles per failure up to the cap. */
export const HISTORY_RETRY_BASE_MS = 1000
export const HISTORY_RETRY_MAX_MS = 8000
/** The pause of the tick loop between two sweeps. */
export const TICK_PAUSE_MS = 200
/** The largest millisecond time of the chart reads and the cache. */
export const MAX_TIME_MSC = 8_640_000_000_000_000
/** The source every chart answer and cache document names. */
export const READ_ONLY_SOURCE = 'MT5 session read-only'

/** The figures of a symbol that are kept when they are finite numbers above 0, else null. */
export const SYMBOL_FIGURES = ['tickSize', 'tickValue', 'tickValueProfit', 'tickValueLoss', 'volumeMin', 'volumeMax', 'volumeStep'] as const
export type SymbolFigure = (typeof SYMBOL_FIGURES)[number]

/** One symbol of the account's list. */
export interface SymbolInfo extends Readonly<Record<SymbolFigure, number | null>> {
  readonly name: string
  readonly description: string
  /** 0 to 10, else null. */
  readonly digits: number | null
  readonly visible: boolean
}

/** The figures of a record, each kept when it is a finite number above 0. */
export function symbolFigures(source: Readonly<Record<string, unknown>> | null): Record<SymbolFigure, number | null> {
  const out = {} as Record<SymbolFigure, number | null>
  for (const k of SYMBOL_FIGURES) {
    const v = source?.[k]
    out[k] = typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : null
  }
  return out
}

/**
 * A candle as the page keeps it: open time in ms and prices; volumes null where unknown. The
 * readers of host answers make them with the chart engine's `barCandle`, which adds the volume
 * as the engine reads it, so the engine takes them as its bars without a copy.
 */
export interface PageCandle {
  readonly t: number
  readonly o: number
  readonly h: number
  readonly l: number
  readonly c: number
  readonly tickVolume: number | null
  readonly realVolume: number | null
}

export interface PageTick {
  readonly bid: number
  readonly ask: number | null
  readonly timeMsc: number
}

export interface Quote {
  readonly bid: number
  readonly ask: number | null
  readonly timeMsc: number
  /** The reply's read time. */
  readonly readAt: number
  /** The page clock when the reply arrived. */
  readonly receivedAt: number
  /** `receivedAt` of the last reply whose bid or ask differed. */
  readonly changedAt: number
}

export interface DashboardQuote extends Quote {
  /** Open of the current daily candle. */
  readonly dayOpen: number | null
  readonly digits: number
}

/** The host's share of a read, each part null unless a finite number ≥ 0. */
export interface NativeTiming {
  readonly queueMs: number | null
  readonly connectorMs: number | null
  readonly mt5ReadMs: number | null
  readonly natvMs: number | null
}

/** The page clock around one read; `previousAt` is the previous read's `receivedAt`. */
export interface ReadClock {
  readonly requestedAt: number
  readonly receivedAt: number
  readonly previousAt: number | null
}

export type HistoryState = 'idle' | 'loading' | 'noMore' | 'failed'
export type ChartOrigin = 'live' | 'cache'

/** The series of one chart key (symbol and timeframe). */
export interface ChartData {
  readonly symbol: string
  readonly timeframe: string
  readonly digits: number
  readonly description: string
  /** Closed candles, strictly ascending. */
  readonly candles: readonly PageCandle[]
  readonly currentCandle: PageCandle | null
  /** The candles followed by the current candle: what the engine draws. */
  readonly bars: readonly PageCandle[]
  readonly tick: PageTick | null
  readonly sessionGeneration: number
  readonly readAt: number
  readonly readDurationMs: number | null
  readonly nativeTiming: NativeTiming | null
  /** The last latest-page read; null for cached data. */
  readonly timing: ReadClock | null
  readonly tickReadAt: number | null
  readonly tickReadDurationMs: number | null
  readonly tickNativeTiming: NativeTiming | null
  readonly tickTiming: ReadClock | null
  readonly origin: ChartOrigin
  /** Page time of the last latest-page read (cached data: the cached value). */
  readonly lastSyncTimeMsc: number
  readonly history: HistoryState
  readonly cacheWriteFailed: boolean
}

export interface ChartEntry {
  readonly data: ChartData | null
  readonly error: string | null
}

export type CacheEntry = { readonly status: 'loading' } | { readonly status: 'miss' } | { readonly status: 'hit'; readonly data: ChartData }

/** The identity of one cache file. */
export interface ChartCacheKey {
  /** The terminal path in lower case. */
  readonly terminalIdentity: string
  readonly server: string
  readonly login: number
  readonly symbol: string
  readonly timeframe: string
}

export interface ChartDataState {
  readonly target: ReadyChartTarget | null
  /** Null until first read. */
  readonly symbols: readonly SymbolInfo[] | null
  readonly symbolsError: string | null
  readonly quotes: ReadonlyMap<string, Quote>
  readonly dashboardQuotes: ReadonlyMap<string, DashboardQuote>
  /** By chart key: the symbol and the timeframe joined by "|". */
  readonly charts: ReadonlyMap<string, ChartEntry>
  /** By cache key string. */
  readonly cached: ReadonlyMap<string, CacheEntry>
}

/** What a chart pane shows. */
export interface ChartView {
  readonly symbol: string | null
  readonly timeframe: string
}

export type ChartViewStatusKind =
  | 'none'
  | 'busy'
  | 'mismatch'
  | 'loading'
  | 'failed'
  | 'noSymbols'
  | 'symbolMissing'
  | 'noHistory'
  | 'ready'

export interface ChartViewStatus {
  readonly status: ChartViewStatusKind
  readonly symbols: readonly SymbolInfo[] | null
  /** The symbol actually shown. */
  readonly symbol: string | null
  readonly data: ChartData | null
}

export function chartKey(symbol: string, timeframe: string): string {
  return symbol + '|' + timeframe
}

/** The compact JSON of [terminalIdentity, server, login, symbol, timeframe]. */
export function chartKeyString(key: ChartCacheKey): string {
  return JSON.stringify([key.terminalIdentity, key.server, key.login, key.symbol, key.timeframe])
}

/** The delay before the next try of a history page after `failures` failures in a row. */
export function historyRetryDelay(failures: number): number {
  return Math.min(HISTORY_RETRY_MAX_MS, HISTORY_RETRY_BASE_MS * 2 ** Math.max(0, failures - 1))
}

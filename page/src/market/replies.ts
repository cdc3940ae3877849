// The page's checks of the host's market-data replies. The first failing rule names the error
// code and one bad field refuses the whole reply; prices and volumes come out as plain numbers.
// A faulty cache reply is not an error: it counts as a miss.
import { TerminalError, type LiveSession } from '../account'
import { isRecord } from '../frame/check'
import { barCandle } from '../chart-engine/engine/barCandle'
import {
  CACHE_MAX_CANDLES,
  LATEST_PAGE_LIMIT,
  MAX_TIME_MSC,
  OLDER_PAGE_LIMIT,
  READ_ONLY_SOURCE,
  symbolFigures,
  type ChartCacheKey,
  type NativeTiming,
  type PageCandle,
  type PageTick,
  type SymbolInfo,
} from './records'

export const ANSWER_INVALID = 'chart_answer_invalid'

function refuse(code: string): never {
  throw new TerminalError(code)
}

const isFinite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v)

/** A millisecond time of the chart reads: an integer from 1 to `MAX_TIME_MSC`. */
export function isTimeMsc(v: unknown): v is number {
  return typeof v === 'number' && Number.isInteger(v) && v >= 1 && v <= MAX_TIME_MSC
}

const isVolume = (v: unknown): v is number | null => v === null || (isFinite(v) && v >= 0)

/** A symbol name: 1 to 256 units, not blank, no U+0000–U+001F or U+007F–U+009F. */
export function isSymbolName(v: unknown): v is string {
  return typeof v === 'string' && v.length >= 1 && v.length <= 256 && v.trim() !== '' && !/[\u0000-\u001f\u007f-\u009f]/.test(v)
}

/** The reply's `context` names the session's account (session id, terminal path, login, server). */
function sameIdentity(context: unknown, session: LiveSession): boolean {
  if (!isRecord(context)) return false
  const { identity, accountContext } = session
  return (
    context.sessionId === accountContext.sessionId &&
    context.terminalPath === identity.terminalPath &&
    context.login === identity.login &&
    context.server === identity.server
  )
}

/** One candle of the requested symbol, or null when any rule fails. */
export function readCandle(value: unknown, symbol: string): PageCandle | null {
  if (!isRecord(value)) return null
  const { timestamp: t, open: o, high: h, low: l, close: c, tickVolume, realVolume } = value
  if (!isTimeMsc(t) || value.symbol !== symbol) return null
  if (!isFinite(o) || !isFinite(h) || !isFinite(l) || !isFinite(c)) return null
  if (l > Math.min(o, c) || h < Math.max(o, c)) return null
  if (!('tickVolume' in value) || !('realVolume' in value) || !isVolume(tickVolume) || !isVolume(realVolume)) return null
  return barCandle(t, o, h, l, c, tickVolume, realVolume)
}

/** Null, or a tick with a bid above 0, a valid time and an ask that is null or not below the bid. */
function readTick(value: unknown, code: string): PageTick | null {
  if (value === null || value === undefined) return null
  if (!isRecord(value)) refuse(code)
  const { bid, ask, timeMsc } = value
  if (!isFinite(bid) || bid <= 0 || !isTimeMsc(timeMsc)) refuse(code)
  if (ask !== null && !(isFinite(ask) && ask >= bid)) refuse(code)
  return { bid, ask, timeMsc }
}

const timingPart = (v: unknown): number | null => (isFinite(v) && v >= 0 ? v : null)

/** The host's timing object; parts that are not finite numbers ≥ 0 become null. */
export function readNativeTiming(value: unknown): NativeTiming | null {
  if (!isRecord(value)) return null
  return {
    queueMs: timingPart(value.queueMs),
    connectorMs: timingPart(value.connectorMs),
    mt5ReadMs: timingPart(value.mt5ReadMs),
    natvMs: timingPart(value.natvMs),
  }
}

const durationOf = (v: unknown): number | null => (isFinite(v) && v >= 0 ? v : null)

export interface SymbolList {
  readonly symbols: SymbolInfo[]
  readonly readAt: number
}

/** The reply of `read_mt5_chart_symbols`. */
export function checkSymbolsReply(reply: unknown, session: LiveSession): SymbolList {
  if (!isRecord(reply) || reply.ok !== true || reply.tradingAllowed !== false || !isRecord(reply.context)) refuse(ANSWER_INVALID)
  if (!isTimeMsc(reply.readTimeMsc)) refuse(ANSWER_INVALID)
  if (!sameIdentity(reply.context, session)) refuse('account_identity_mismatch')
  const list = reply.symbols
  if (!Array.isArray(list)) refuse(ANSWER_INVALID)
  const seen = new Set<string>()
  const symbols: SymbolInfo[] = []
  for (const entry of list as unknown[]) {
    if (!isRecord(entry)) refuse(ANSWER_INVALID)
    const { name, description, visible, digits } = entry
    if (!isSymbolName(name) || typeof description !== 'string' || description.length > 4096 || typeof visible !== 'boolean') refuse(ANSWER_INVALID)
    if (digits !== null && !Number.isInteger(digits)) refuse(ANSWER_INVALID)
    if (seen.has(name)) refuse(ANSWER_INVALID)
    seen.add(name)
    symbols.push({ name, description, digits: typeof digits === 'number' && digits >= 0 && digits <= 10 ? digits : null, ...symbolFigures(entry), visible })
  }
  return { symbols, readAt: reply.readTimeMsc }
}

export interface ChartRequest {
  readonly symbol: string
  readonly timeframe: string
  readonly sessionGeneration: number
  /** Null for the latest page. */
  readonly before: number | null
}

export interface ChartPage {
  readonly candles: PageCandle[]
  readonly currentCandle: PageCandle | null
  readonly tick: PageTick | null
  readonly digits: number
  readonly readAt: number
  readonly readDurationMs: number | null
  readonly nativeTiming: NativeTiming | null
}

/** The echoes every chart and tick reply carries: source, generation, symbol and timeframe. */
function echoes(reply: Record<string, unknown>, request: Omit<ChartRequest, 'before'>): boolean {
  return (
    reply.source === READ_ONLY_SOURCE &&
    reply.sessionGeneration === request.sessionGeneration &&
    reply.symbol === request.symbol &&
    reply.timeframe === request.timeframe
  )
}

/** The reply of `read_mt5_chart`: the latest page, or with a cursor an older one. */
export function checkChartReply(reply: unknown, session: LiveSession, request: ChartRequest): ChartPage {
  if (!isRecord(reply) || reply.ok !== true || reply.tradingAllowed !== false || !isRecord(reply.context)) refuse(ANSWER_INVALID)
  if (!sameIdentity(reply.context, session) || reply.expectedServer !== session.identity.server) refuse('account_identity_mismatch')
  if (!echoes(reply, request)) refuse('chart_context_mismatch')
  const cursor = request.before !== null && request.before > 0 ? request.before : null
  const list = reply.candles
  if (!Array.isArray(list) || list.length > (cursor === null ? LATEST_PAGE_LIMIT : OLDER_PAGE_LIMIT)) refuse(ANSWER_INVALID)
  const digits = reply.symbolDigits
  if (typeof digits !== 'number' || !Number.isInteger(digits) || digits < 0 || digits > 10) refuse(ANSWER_INVALID)
  if (!isTimeMsc(reply.readTimeMsc)) refuse(ANSWER_INVALID)
  const candles: PageCandle[] = new Array(list.length)
  let last = 0
  for (let i = 0; i < list.length; i++) {
    const candle = readCandle(list[i], request.symbol)
    if (!candle || candle.t <= last || (cursor !== null && candle.t >= cursor)) refuse(ANSWER_INVALID)
    candles[i] = candle
    last = candle.t
  }
  let currentCandle: PageCandle | null = null
  if (reply.currentCandle !== null && reply.currentCandle !== undefined) {
    currentCandle = readCandle(reply.currentCandle, request.symbol)
    if (!currentCandle) refuse(ANSWER_INVALID)
    if (currentCandle.t <= last) refuse('current_boundary_invalid')
  }
  const tick = readTick(reply.tick, ANSWER_INVALID)
  return {
    candles,
    currentCandle,
    tick,
    digits,
    readAt: reply.readTimeMsc,
    readDurationMs: durationOf(reply.readDurationMs),
    nativeTiming: readNativeTiming(reply.timing),
  }
}

export interface TickReply {
  readonly tick: PageTick | null
  readonly currentCandle: PageCandle | null
  readonly closedCandle: PageCandle | null
  readonly readAt: number
  readonly readDurationMs: number | null
  readonly nativeTiming: NativeTiming | null
}

/** The reply of `read_mt5_tick`; every failure is "chart_answer_invalid". */
export function checkTickReply(reply: unknown, session: LiveSession, request: Omit<ChartRequest, 'before'>): TickReply {
  if (!isRecord(reply) || reply.ok !== true || reply.tradingAllowed !== false) refuse(ANSWER_INVALID)
  if (!sameIdentity(reply.context, session)) refuse(ANSWER_INVALID)
  const tick = readTick(reply.tick, ANSWER_INVALID)
  const candleOf = (v: unknown): PageCandle | null => {
    if (v === null || v === undefined) return null
    return readCandle(v, request.symbol) ?? refuse(ANSWER_INVALID)
  }
  const currentCandle = candleOf(reply.currentCandle)
  const closedCandle = candleOf(reply.closedCandle)
  if (currentCandle && closedCandle && closedCandle.t >= currentCandle.t) refuse(ANSWER_INVALID)
  if (!isTimeMsc(reply.readTimeMsc)) refuse(ANSWER_INVALID)
  if (!echoes(reply, request) || reply.expectedServer !== session.identity.server) refuse(ANSWER_INVALID)
  return {
    tick,
    currentCandle,
    closedCandle,
    readAt: reply.readTimeMsc,
    readDurationMs: durationOf(reply.readDurationMs),
    nativeTiming: readNativeTiming(reply.timing),
  }
}

export interface CachedSeries {
  readonly candles: PageCandle[]
  readonly digits: number
  readonly lastSyncTimeMsc: number
}

/**
 * The candles of a `read_chart_cache` reply for `key`, or null for a miss: only status "hit" with
 * a document of that identity that passes every rule counts.
 */
export function parseCacheReply(reply: unknown, key: ChartCacheKey): CachedSeries | null {
  if (!isRecord(reply) || reply.status !== 'hit' || !isRecord(reply.cache)) return null
  const doc = reply.cache
  const width = doc.schemaVersion === 2 ? 7 : doc.schemaVersion === 1 ? 5 : 0
  if (width === 0 || doc.source !== READ_ONLY_SOURCE) return null
  if (
    doc.terminalIdentity !== key.terminalIdentity ||
    doc.server !== key.server ||
    doc.login !== key.login ||
    doc.symbol !== key.symbol ||
    doc.timeframe !== key.timeframe
  ) {
    return null
  }
  const digits = doc.symbolDigits
  if (typeof digits !== 'number' || !Number.isInteger(digits) || digits < 0 || digits > 10) return null
  if (!isTimeMsc(doc.lastSyncTimeMsc)) return null
  const rows = doc.closedCandles
  if (!Array.isArray(rows) || rows.length < 1 || rows.length > CACHE_MAX_CANDLES) return null
  const candles: PageCandle[] = new Array(rows.length)
  let last = 0
  for (let i = 0; i < rows.length; i++) {
    const row: unknown = rows[i]
    if (!Array.isArray(row) || row.length !== width) return null
    const [t, o, h, l, c] = row as unknown[]
    if (!isTimeMsc(t) || t <= last) return null
    if (!isFinite(o) || !isFinite(h) || !isFinite(l) || !isFinite(c) || l > Math.min(o, c) || h < Math.max(o, c)) return null
    let tickVolume: number | null = null
    let realVolume: number | null = null
    if (width === 7) {
      const tv: unknown = row[5]
      const rv: unknown = row[6]
      if (!isVolume(tv) || !isVolume(rv)) return null
      tickVolume = tv
      realVolume = rv
    }
    const candle = barCandle(t, o, h, l, c, tickVolume, realVolume)
    if (!candle) return null
    candles[i] = candle
    last = t
  }
  if (doc.oldestClosedTimeMsc !== candles[0]!.t || doc.newestClosedTimeMsc !== last) return null
  return { candles, digits, lastSyncTimeMsc: doc.lastSyncTimeMsc }
}

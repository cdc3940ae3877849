// Candle series: merging pages into held candles, the digest that tells whether a series changed
// since it was last cached, and the cache document written back.
import { CACHE_MAX_CANDLES, READ_ONLY_SOURCE, type ChartCacheKey, type PageCandle } from './records'

/** The first index whose candle is at or after `t` (the length when none is). */
export function firstAtOrAfter(candles: readonly PageCandle[], t: number): number {
  let lo = 0
  let hi = candles.length
  while (lo < hi) {
    const mid = (lo + hi) >>> 1
    if (candles[mid]!.t < t) lo = mid + 1
    else hi = mid
  }
  return lo
}

/** The first index whose candle is after `t`. */
function firstAfter(candles: readonly PageCandle[], t: number): number {
  let lo = 0
  let hi = candles.length
  while (lo < hi) {
    const mid = (lo + hi) >>> 1
    if (candles[mid]!.t <= t) lo = mid + 1
    else hi = mid
  }
  return lo
}

export function sameCandle(a: PageCandle, b: PageCandle): boolean {
  return (
    a.t === b.t &&
    a.o === b.o &&
    a.h === b.h &&
    a.l === b.l &&
    a.c === b.c &&
    a.tickVolume === b.tickVolume &&
    a.realVolume === b.realVolume
  )
}

/**
 * The held candles older than the first incoming one, then all incoming ones, then (unless
 * `dropNewer`) the held candles newer than the last incoming one. When that changes nothing the
 * held list itself comes back, so an unchanged series keeps its identity.
 */
export function mergeCandles(held: readonly PageCandle[], incoming: readonly PageCandle[], dropNewer: boolean): readonly PageCandle[] {
  if (incoming.length === 0) return held
  if (held.length === 0) return incoming
  const first = incoming[0]!.t
  const last = incoming[incoming.length - 1]!.t
  const start = firstAtOrAfter(held, first)
  const end = firstAfter(held, last)
  // Unchanged: the incoming candles are exactly the held ones of their range.
  if (end - start === incoming.length && (!dropNewer || end === held.length)) {
    let same = true
    for (let i = 0; i < incoming.length; i++) {
      if (!sameCandle(held[start + i]!, incoming[i]!)) {
        same = false
        break
      }
    }
    if (same) return held
  }
  const tail = dropNewer ? 0 : held.length - end
  const out: PageCandle[] = new Array(start + incoming.length + tail)
  for (let i = 0; i < start; i++) out[i] = held[i]!
  for (let i = 0; i < incoming.length; i++) out[start + i] = incoming[i]!
  for (let i = 0; i < tail; i++) out[start + incoming.length + i] = held[end + i]!
  return out
}

/** The candles before `t` (the list itself when all are). */
export function candlesBefore(candles: readonly PageCandle[], t: number): readonly PageCandle[] {
  const n = firstAtOrAfter(candles, t)
  return n === candles.length ? candles : candles.slice(0, n)
}

/** The newest `CACHE_MAX_CANDLES` candles. */
export function cacheWindow(candles: readonly PageCandle[]): readonly PageCandle[] {
  return candles.length > CACHE_MAX_CANDLES ? candles.slice(candles.length - CACHE_MAX_CANDLES) : candles
}

export type CacheRow = [number, number, number, number, number, number | null, number | null]

/** The rows of a cache document: [t, open, high, low, close, tickVolume, realVolume] per candle. */
export function cacheRows(candles: readonly PageCandle[]): CacheRow[] {
  const rows: CacheRow[] = new Array(candles.length)
  for (let i = 0; i < candles.length; i++) {
    const k = candles[i]!
    rows[i] = [k.t, k.o, k.h, k.l, k.c, k.tickVolume, k.realVolume]
  }
  return rows
}

const FNV_OFFSET = 2166136261
const FNV_PRIME = 16777619
const OPEN = 91 // [
const CLOSE = 93 // ]
const SEMICOLON = 59
const LETTER_N = 110

const encoder = new TextEncoder()

/**
 * The digest of candles given their rows: empty for none; else count, first time, last time and
 * the FNV-1a 32-bit hash (lower-case hexadecimal) of "t,o,h,l,c,tickVolume,realVolume;" per
 * candle, numbers in their shortest decimal form and missing volumes as "n", joined by "|".
 *
 * The text is read out of the rows' JSON: JSON writes a finite number exactly as its shortest
 * decimal form (the same text as String), and far faster than one String call per number. Each
 * row's brackets become the ";" after it, and "null" becomes "n"; all of it is ASCII, so its
 * bytes are its UTF-16 code units.
 */
export function rowsDigest(rows: readonly CacheRow[]): string {
  if (rows.length === 0) return ''
  const json = JSON.stringify(rows)
  const code = new Uint8Array(json.length)
  encoder.encodeInto(json, code)
  let h = FNV_OFFSET
  // The outer brackets are skipped; inside, "[" opens a row and "]" (with the "," after it) ends
  // one. Digits, signs, points and commas lie below "[", so they take the first test.
  for (let i = 1, n = code.length - 1; i < n; i++) {
    const c = code[i]!
    if (c < OPEN) {
      h = Math.imul(h ^ c, FNV_PRIME)
    } else if (c === CLOSE) {
      h = Math.imul(h ^ SEMICOLON, FNV_PRIME)
      i++
    } else if (c === LETTER_N) {
      h = Math.imul(h ^ LETTER_N, FNV_PRIME)
      i += 3
    } else if (c !== OPEN) {
      h = Math.imul(h ^ c, FNV_PRIME)
    }
  }
  return [rows.length, rows[0]![0], rows[rows.length - 1]![0], (h >>> 0).toString(16)].join('|')
}

/** The digest of a candle series (see `rowsDigest`). */
export function candleDigest(candles: readonly PageCandle[]): string {
  return rowsDigest(cacheRows(candles))
}

export interface ChartCacheDocument {
  schemaVersion: 2
  terminalIdentity: string
  server: string
  login: number
  symbol: string
  timeframe: string
  source: string
  symbolDigits: number
  oldestClosedTimeMsc: number
  newestClosedTimeMsc: number
  lastSyncTimeMsc: number
  closedCandles: CacheRow[]
}

/** The document of the newest 200,000 candles (there must be at least one); `rows` when built already. */
export function buildCacheDocument(
  key: ChartCacheKey,
  candles: readonly PageCandle[],
  digits: number,
  lastSync: number,
  rows: CacheRow[] = cacheRows(cacheWindow(candles)),
): ChartCacheDocument {
  return {
    schemaVersion: 2,
    terminalIdentity: key.terminalIdentity,
    server: key.server,
    login: key.login,
    symbol: key.symbol,
    timeframe: key.timeframe,
    source: READ_ONLY_SOURCE,
    symbolDigits: digits,
    oldestClosedTimeMsc: rows[0]![0],
    newestClosedTimeMsc: rows[rows.length - 1]![0],
    lastSyncTimeMsc: lastSync,
    closedCandles: rows,
  }
}

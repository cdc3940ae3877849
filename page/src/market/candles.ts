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

const FNV_OFFSET = 2166136261
const FNV_PRIME = 16777619
const COMMA = 44
const SEMICOLON = 59

function hashText(h: number, text: string): number {
  for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), FNV_PRIME)
  return h
}

const volumeText = (v: number | null) => (v === null ? 'n' : String(v))

/**
 * Empty for no candles; else count, first time, last time and the FNV-1a 32-bit hash (lower-case
 * hexadecimal) of "t,o,h,l,c,tickVolume,realVolume;" per candle, missing volumes as "n", joined by "|".
 */
export function candleDigest(candles: readonly PageCandle[]): string {
  if (candles.length === 0) return ''
  let h = FNV_OFFSET
  for (const k of candles) {
    h = hashText(h, String(k.t))
    h = Math.imul(h ^ COMMA, FNV_PRIME)
    h = hashText(h, String(k.o))
    h = Math.imul(h ^ COMMA, FNV_PRIME)
    h = hashText(h, String(k.h))
    h = Math.imul(h ^ COMMA, FNV_PRIME)
    h = hashText(h, String(k.l))
    h = Math.imul(h ^ COMMA, FNV_PRIME)
    h = hashText(h, String(k.c))
    h = Math.imul(h ^ COMMA, FNV_PRIME)
    h = hashText(h, volumeText(k.tickVolume))
    h = Math.imul(h ^ COMMA, FNV_PRIME)
    h = hashText(h, volumeText(k.realVolume))
    h = Math.imul(h ^ SEMICOLON, FNV_PRIME)
  }
  return [candles.length, candles[0]!.t, candles[candles.length - 1]!.t, (h >>> 0).toString(16)].join('|')
}

export type CacheRow = [number, number, number, number, number, number | null, number | null]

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

/** The document of the newest 200,000 candles (there must be at least one). */
export function buildCacheDocument(key: ChartCacheKey, candles: readonly PageCandle[], digits: number, lastSync: number): ChartCacheDocument {
  const kept = cacheWindow(candles)
  const rows: CacheRow[] = new Array(kept.length)
  for (let i = 0; i < kept.length; i++) {
    const k = kept[i]!
    rows[i] = [k.t, k.o, k.h, k.l, k.c, k.tickVolume, k.realVolume]
  }
  return {
    schemaVersion: 2,
    terminalIdentity: key.terminalIdentity,
    server: key.server,
    login: key.login,
    symbol: key.symbol,
    timeframe: key.timeframe,
    source: READ_ONLY_SOURCE,
    symbolDigits: digits,
    oldestClosedTimeMsc: kept[0]!.t,
    newestClosedTimeMsc: kept[kept.length - 1]!.t,
    lastSyncTimeMsc: lastSync,
    closedCandles: rows,
  }
}

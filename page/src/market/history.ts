// Joining cached candles to live ones and repairing cached candles that lack volumes, one older
// page at a time.
import { candlesBefore, firstAtOrAfter, mergeCandles } from './candles'
import { LINK_PAGE_LIMIT, REPAIR_PAGE_LIMIT, type PageCandle } from './records'

/** Reads the page of closed candles before a time (oldest first). */
export type OlderPageReader = (before: number) => Promise<readonly PageCandle[]>

export interface LinkResult {
  readonly candles: readonly PageCandle[]
  /** False when the fresh candles never reached the cached ones. */
  readonly linked: boolean
}

/**
 * Joins cached candles and a fresh latest page. Older pages are read in front of the fresh
 * candles until they reach the third-last cached candle (the first with fewer than three); then
 * the fresh candles replace the cache from their first time on and cached candles newer than the
 * fresh ones are dropped. After `LINK_PAGE_LIMIT` pages, or at an empty page, it gives up with the
 * fresh candles so far.
 */
export async function linkCachedHistory(
  cached: readonly PageCandle[],
  fresh: readonly PageCandle[],
  readOlder: OlderPageReader,
): Promise<LinkResult> {
  if (cached.length === 0) return { candles: fresh, linked: true }
  if (fresh.length === 0) return { candles: cached, linked: true }
  const boundary = cached[Math.max(0, cached.length - 3)]!.t
  let joined = fresh
  let pages = 0
  while (joined[0]!.t > boundary) {
    if (pages >= LINK_PAGE_LIMIT) return { candles: joined, linked: false }
    pages++
    const page = await readOlder(joined[0]!.t)
    if (page.length === 0) return { candles: joined, linked: false }
    joined = mergeCandles(joined, page, false)
  }
  return { candles: mergeCandles(cached, joined, true), linked: true }
}

export interface RepairResult {
  readonly candles: readonly PageCandle[]
  /** Where the next repair starts; 0 when nothing is left to repair. */
  readonly cursor: number
}

/** The newest candle before `cursor` without a tick volume, or -1. */
function newestWithoutVolume(candles: readonly PageCandle[], cursor: number): number {
  for (let i = firstAtOrAfter(candles, cursor) - 1; i >= 0; i--) if (candles[i]!.tickVolume === null) return i
  return -1
}

/**
 * Reads the terminal's candles over cached candles that lack volumes, newest first, at most
 * `REPAIR_PAGE_LIMIT` pages; `cursor` is where the previous repair stopped (Infinity at first).
 */
export async function backfillVolumes(candles: readonly PageCandle[], cursor: number, readOlder: OlderPageReader): Promise<RepairResult> {
  let series = candles
  let at = cursor
  for (let n = 0; n < REPAIR_PAGE_LIMIT; n++) {
    const i = newestWithoutVolume(series, at)
    if (i < 0) return { candles: series, cursor: 0 }
    const end = series[i]!.t + 1
    const page = candlesBefore(await readOlder(end), end)
    if (page.length === 0) return { candles: series, cursor: 0 }
    series = mergeCandles(series, page, false)
    at = page[0]!.t
  }
  return { candles: series, cursor: newestWithoutVolume(series, at) < 0 ? 0 : at }
}

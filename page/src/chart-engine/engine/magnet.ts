// The order magnet: while an order preview is placed, the stop moves to the nearest price around
// the pointer at which the host's risk rules give a valid volume. Candidates are whole ticks,
// checked nearest first within a few pixels, at most 20,000 a search; the search runs at most once
// per animation frame and a result whose inputs changed meanwhile is dropped.

import { roundTo, type TradeSide } from './tradeModel'

export const MAGNET_RADIUS_PX = 8
export const MAGNET_MAX_CHECKS = 20_000

export interface SnapInput {
  /** The unrounded price under the pointer. */
  readonly pointer: number
  readonly pricePerPx: number
  readonly bid: number
  readonly ask: number
  readonly tickSize: number
  readonly digits: number
  readonly radiusPx?: number
  readonly maxChecks?: number
  /** The pending order's entry; absent for a market order. */
  readonly entry?: number | null
  /** The volume text the host's rules give for this stop, or null when they refuse it. */
  readonly volumeAt: (stop: number, side: TradeSide) => string | null
}

export type SnapResult =
  | { readonly status: 'unavailable' }
  | {
      readonly status: 'snapped'
      readonly price: number
      readonly side: TradeSide
      readonly volume: string
      readonly checks: number
      readonly window: number
      readonly distancePx: number
    }
  | { readonly status: 'none'; readonly side: TradeSide; readonly checks: number; readonly window: number; readonly capped: boolean }

const UNAVAILABLE: SnapResult = Object.freeze({ status: 'unavailable' })

/** The fewest decimals, from the digits up to 12, that write the tick size exactly. */
export function tickDecimals(tickSize: number, digits: number): number {
  for (let d = Math.max(0, digits); d <= 12; d++) if (Number(tickSize.toFixed(d)) === tickSize) return d
  return 12
}

const pos = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0

export function snapStopToValidVolume(input: SnapInput): SnapResult {
  const { pointer, pricePerPx, bid, ask, tickSize, digits } = input
  const radius = input.radiusPx ?? MAGNET_RADIUS_PX
  const maxChecks = input.maxChecks ?? MAGNET_MAX_CHECKS
  const pending = input.entry !== undefined && input.entry !== null
  const entry = input.entry ?? NaN
  if (!pos(pointer) || !pos(pricePerPx) || !pos(bid) || !pos(ask) || !pos(tickSize)) return UNAVAILABLE
  if (!Number.isInteger(digits) || digits < 0 || digits > 12 || !(radius >= 0) || (pending && !pos(entry))) return UNAVAILABLE
  const ref = pending ? entry : bid
  const side: TradeSide = roundTo(pointer, digits) > ref ? 'sell' : 'buy'
  const dec = tickDecimals(tickSize, digits)
  const at = (k: number) => Number((k * tickSize).toFixed(dec))
  const allowed = (stop: number): boolean => {
    if (!(stop > 0)) return false
    if (pending) return side === 'sell' ? stop > entry : stop < entry
    return side === 'sell' ? stop > bid : stop <= bid && stop < ask
  }
  const eps = 1e-9
  const r = radius * pricePerPx
  let lo = Math.ceil((pointer - r) / tickSize - eps)
  let hi = Math.floor((pointer + r) / tickSize + eps)
  // The window starts (sell) or ends (buy) at the first allowed tick beyond the reference.
  if (side === 'sell') {
    let k = Math.ceil(ref / tickSize - eps)
    for (let n = 0; n < 4 && !allowed(at(k)); n++) k++
    lo = Math.max(lo, k)
  } else {
    let k = Math.floor(ref / tickSize + eps)
    for (let n = 0; n < 4 && k > 0 && !allowed(at(k)); n++) k--
    hi = Math.min(hi, k)
    lo = Math.max(lo, 1)
  }
  if (lo > hi) return { status: 'none', side, checks: 0, window: 0, capped: false }
  const window = hi - lo + 1
  const start = Math.min(hi, Math.max(lo, Math.round(pointer / tickSize)))
  let down = start - 1
  let up = start + 1
  // Each tick's price is written once: the two candidates beside the searched stretch are kept.
  let downPrice = down >= lo ? at(down) : NaN
  let upPrice = up <= hi ? at(up) : NaN
  let checks = 0
  let next: number | null = start
  let price = at(start)
  while (next !== null) {
    if (checks >= maxChecks) return { status: 'none', side, checks, window, capped: true }
    checks++
    if (allowed(price)) {
      const volume = input.volumeAt(price, side)
      if (volume !== null) {
        return { status: 'snapped', price, side, volume, checks, window, distancePx: Math.abs(price - pointer) / pricePerPx }
      }
    }
    // The nearer of the next lower and the next higher tick; the lower on a tie.
    const hasDown = down >= lo
    const hasUp = up <= hi
    if (hasDown && (!hasUp || Math.abs(downPrice - pointer) <= Math.abs(upPrice - pointer))) {
      next = down--
      price = downPrice
      downPrice = down >= lo ? at(down) : NaN
    } else if (hasUp) {
      next = up++
      price = upPrice
      upPrice = up <= hi ? at(up) : NaN
    } else next = null
  }
  return { status: 'none', side, checks, window, capped: false }
}

export interface MagnetStats {
  runs: number
  snapped: number
  none: number
  unavailable: number
  checksTotal: number
  checksMax: number
  timeTotal: number
  timeMax: number
  capped: number
  /** Requests replaced by a newer one before they ran. */
  superseded: number
  /** Requests whose inputs changed before they ran, and results dropped for the same reason. */
  stale: number
  /** Pixels between the pointer and the snapped stop, summed over snapped runs. */
  snapDistance: number
}

function emptyStats(): MagnetStats {
  return { runs: 0, snapped: 0, none: 0, unavailable: 0, checksTotal: 0, checksMax: 0, timeTotal: 0, timeMax: 0, capped: 0, superseded: 0, stale: 0, snapDistance: 0 }
}

export interface MagnetOutcome {
  readonly token: string
  readonly raw: number
  readonly result: SnapResult
}

/**
 * Runs the searches: a pointer move hands in its raw price with the current token, the frame
 * runs the latest request, and a click settles at once for its own price.
 */
export class MagnetRunner {
  stats: MagnetStats = emptyStats()
  private queued: { raw: number; token: string } | null = null
  private last: MagnetOutcome | null = null

  constructor(
    private readonly search: (raw: number) => SnapResult,
    private readonly now: () => number,
  ) {}

  /** Queues a search, replacing one still waiting. */
  request(raw: number, token: string): void {
    if (this.queued) this.stats.superseded++
    this.queued = { raw, token }
  }

  hasWork(): boolean {
    return this.queued !== null
  }

  /** Runs the waiting search when its token still holds; the outcome, or null. */
  run(token: string | null): MagnetOutcome | null {
    const q = this.queued
    this.queued = null
    if (!q) return null
    if (token === null || token !== q.token) {
      this.stats.stale++
      return null
    }
    return this.compute(q.raw, q.token)
  }

  /** The outcome for a clicked price: the last one when it belongs to that price and token, else a new search. */
  settle(raw: number, token: string): MagnetOutcome {
    const q = this.queued
    if (q && q.raw === raw && q.token === token) {
      this.queued = null
      return this.compute(raw, token)
    }
    this.queued = null
    const last = this.last
    if (last && last.raw === raw && last.token === token) return last
    return this.compute(raw, token)
  }

  /** The last outcome when it still belongs to the token. */
  current(token: string | null): MagnetOutcome | null {
    const last = this.last
    if (!last) return null
    if (token === null || last.token !== token) return null
    return last
  }

  /** Drops the waiting search and the last outcome; with `stats` the statistics too. */
  reset(stats = false): void {
    this.queued = null
    this.last = null
    if (stats) this.stats = emptyStats()
  }

  private compute(raw: number, token: string): MagnetOutcome {
    const t0 = this.now()
    const result = this.search(raw)
    const ms = Math.max(0, this.now() - t0)
    const s = this.stats
    s.runs++
    s.timeTotal += ms
    s.timeMax = Math.max(s.timeMax, ms)
    if (result.status === 'unavailable') s.unavailable++
    else {
      s.checksTotal += result.checks
      s.checksMax = Math.max(s.checksMax, result.checks)
      if (result.status === 'snapped') {
        s.snapped++
        s.snapDistance += result.distancePx
      } else {
        s.none++
        if (result.capped) s.capped++
      }
    }
    const out = { token, raw, result }
    this.last = out
    return out
  }
}

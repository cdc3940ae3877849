// A candle checked once, as the host's answer is read, that the engine then takes as its bar.
// Kept apart from the engine so the readers of host answers can make them without loading it.

/**
 * Finite prices with the high and low around open and close; volumes finite or null. Its tick
 * volume is its bar volume (`v`, NaN when unknown), so the engine takes it as a bar without a copy
 * and, its prices known good, checks only that its time follows the bar before it.
 */
export class CheckedCandle {
  readonly t: number
  readonly o: number
  readonly h: number
  readonly l: number
  readonly c: number
  readonly tickVolume: number | null
  readonly realVolume: number | null

  private constructor(t: number, o: number, h: number, l: number, c: number, tickVolume: number | null, realVolume: number | null) {
    this.t = t
    this.o = o
    this.h = h
    this.l = l
    this.c = c
    this.tickVolume = tickVolume
    this.realVolume = realVolume
  }

  get v(): number {
    const tick = this.tickVolume
    return tick === null ? NaN : tick
  }

  /** The candle of these values, or null when one of them breaks a rule above. */
  static of(t: number, o: number, h: number, l: number, c: number, tickVolume: number | null, realVolume: number | null): CheckedCandle | null {
    if (!Number.isFinite(t) || !Number.isFinite(o) || !Number.isFinite(h) || !Number.isFinite(l) || !Number.isFinite(c)) return null
    if (h < o || h < c || l > o || l > c) return null
    if (tickVolume !== null && !Number.isFinite(tickVolume)) return null
    if (realVolume !== null && !Number.isFinite(realVolume)) return null
    return new CheckedCandle(t, o, h, l, c, tickVolume, realVolume)
  }
}

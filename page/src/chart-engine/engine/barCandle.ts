// A candle as the readers of host answers make it, which the engine then takes as its bar. Kept
// apart from the engine so those readers can make them without loading it.

import type { CandleInput } from './types'

/**
 * A plain record of the host's candle that carries its tick volume a second time as `v`, the bar
 * volume, so the engine takes it as a bar without a copy (one of unknown volume, `v` null, is
 * copied). Null when a price is not finite, the high and low do not lie around open and close, or
 * a volume is neither finite nor null.
 */
export function barCandle(
  t: number,
  o: number,
  h: number,
  l: number,
  c: number,
  tickVolume: number | null,
  realVolume: number | null,
): BarCandle | null {
  if (!Number.isFinite(t) || !Number.isFinite(o) || !Number.isFinite(h) || !Number.isFinite(l) || !Number.isFinite(c)) return null
  if (h < o || h < c || l > o || l > c) return null
  if (tickVolume !== null && !Number.isFinite(tickVolume)) return null
  if (realVolume !== null && !Number.isFinite(realVolume)) return null
  return { t, o, h, l, c, tickVolume, realVolume, v: tickVolume }
}

export interface BarCandle extends Pick<CandleInput, 't' | 'o' | 'h' | 'l' | 'c'> {
  readonly tickVolume: number | null
  readonly realVolume: number | null
  /** The tick volume again, as the engine reads a bar's volume. */
  readonly v: number | null
}

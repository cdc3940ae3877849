// The view of one chart: bar spacing, the right edge, the price range and the animations that
// move them. All sizes are CSS pixels; times are milliseconds.

import type { EngineBar } from './types'

export const MIN_SPACING = 0.25
export const MAX_SPACING = 60
export const DEFAULT_SPACING = 22
export const LIVE_MARGIN = 8.5

export type PriceRange = [number, number]

export interface ZoomBoxState {
  right: number
  spacing: number
  range: PriceRange | null
}

export function clamp(v: number, lo: number, hi: number): number {
  return v < lo ? lo : v > hi ? hi : v
}

export function easeOutCubic(p: number): number {
  const q = 1 - clamp(p, 0, 1)
  return 1 - q * q * q
}

/** The automatic range's target over bars a..b (the last bar when none is finite). */
export function autoRangeTarget(bars: readonly EngineBar[], a: number, b: number): PriceRange {
  const n = bars.length
  if (n === 0) return [0, 1]
  let low = Infinity
  let high = -Infinity
  for (let i = Math.max(0, a); i <= b && i < n; i++) {
    const bar = bars[i]!
    if (bar.l < low) low = bar.l
    if (bar.h > high) high = bar.h
  }
  if (!Number.isFinite(low) || !Number.isFinite(high)) {
    const last = bars[n - 1]!
    low = last.l
    high = last.h
  }
  let span = high - low
  if (span === 0) span = Math.abs(high) * 0.001
  if (span === 0) span = 1
  span /= 0.82
  return [low - span * 0.08, high + span * 0.1]
}

export interface ZoomAnimation {
  target: number
  ctrl: boolean
  anchorI: number
  anchorX: number
  pointerX: number
  last: number
}

export interface PriceAnimation {
  target: PriceRange
  last: number
}

export interface LiveAnimation {
  from: number
  to: number
  start: number
  duration: number
}

export interface FlingAnimation {
  v: number
  last: number
}

export interface AxisAnimation {
  from: number
  to: number
  start: number
}

export const AXIS_ANIMATION_MS = 180
export const TIME_AXIS_H = 20
export const LEAST_AXIS_W = 40

export class Viewport {
  w = 0
  h = 0
  axisW = LEAST_AXIS_W
  axisH = TIME_AXIS_H
  spacing = DEFAULT_SPACING
  right = LIVE_MARGIN
  /** The manual price range, or null while the range is automatic. */
  range: PriceRange | null = null
  priceAuto = true
  /** The eased automatic range last shown. */
  autoShown: PriceRange | null = null
  autoLast = 0
  /** The widest price-axis width reached: the "open" width labels fade against. */
  openAxisW = LEAST_AXIS_W
  /** The open width last seen while both label sets were on. */
  controlsAxisW = LEAST_AXIS_W
  zoomStack: ZoomBoxState[] = []
  zoom: ZoomAnimation | null = null
  price: PriceAnimation | null = null
  live: LiveAnimation | null = null
  fling: FlingAnimation | null = null
  axisWAnim: AxisAnimation | null = null
  axisHAnim: AxisAnimation | null = null

  plotW(): number {
    return Math.max(0, this.w - this.axisW)
  }

  fullH(): number {
    return Math.max(0, this.h - this.axisH)
  }

  x(i: number): number {
    return this.plotW() - (this.right - i) * this.spacing
  }

  i(x: number): number {
    return this.right - (this.plotW() - x) / this.spacing
  }

  rightLimits(n: number): [number, number] {
    const fit = this.plotW() / this.spacing
    return [Math.min(n, 3), n - 1 + Math.max(8, fit - 3)]
  }

  clampRight(n: number): boolean {
    const [lo, hi] = this.rightLimits(n)
    const r = clamp(this.right, lo, Math.max(lo, hi))
    const changed = r !== this.right
    this.right = r
    return changed
  }

  setSpacing(s: number): void {
    this.spacing = clamp(s, MIN_SPACING, MAX_SPACING)
  }

  visibleFirst(): number {
    return Math.max(0, Math.floor(this.i(0)))
  }

  visibleLast(n: number): number {
    return Math.min(n - 1, Math.ceil(this.i(this.plotW())))
  }

  liveRight(n: number): number {
    return n > 0 ? n - 1 + LIVE_MARGIN : LIVE_MARGIN
  }

  atLiveEdge(n: number): boolean {
    if (n === 0 || this.plotW() <= 0) return true
    const last = n - 1
    return this.right >= last && this.x(last) <= this.plotW() + this.spacing / 2
  }

  stopAnimations(): void {
    this.zoom = null
    this.live = null
    this.fling = null
    this.price = null
  }

  reset(n: number): void {
    this.spacing = DEFAULT_SPACING
    this.right = this.liveRight(n)
    this.range = null
    this.priceAuto = true
    this.autoShown = null
    this.zoomStack = []
    this.stopAnimations()
  }

  /** Shifts every index the view keeps by `offset` bars. */
  shiftIndexes(offset: number): void {
    this.right += offset
    if (this.live) {
      this.live.from += offset
      this.live.to += offset
    }
    for (const z of this.zoomStack) z.right += offset
    if (this.zoom) this.zoom.anchorI += offset
  }
}

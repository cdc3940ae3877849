// The geometry of the sample balance and equity plot: a view box 1000 wide and 220 high.

export const PLOT_WIDTH = 1000
export const PLOT_HEIGHT = 220
/** Past this share of the width the tooltip opens to the left of the cursor. */
export const TOOLTIP_FLIP = 0.62

export interface ValueRange {
  lo: number
  hi: number
}

/** All values (and the baseline), widened by 14 % of their span each side, or by 1 when they are all equal. */
export function valueRange(values: readonly number[]): ValueRange | null {
  let min = Infinity
  let max = -Infinity
  for (const v of values) {
    if (!Number.isFinite(v)) continue
    if (v < min) min = v
    if (v > max) max = v
  }
  if (min > max) return null
  const pad = max > min ? (max - min) * 0.14 : 1
  return { lo: min - pad, hi: max + pad }
}

/** Point i of n across the width; a single point sits in the middle. */
export function pointX(i: number, n: number): number {
  return n <= 1 ? PLOT_WIDTH / 2 : (i / (n - 1)) * PLOT_WIDTH
}

export function pointY(value: number, range: ValueRange): number {
  return PLOT_HEIGHT - ((value - range.lo) / (range.hi - range.lo)) * PLOT_HEIGHT
}

/** The index of the point nearest to a position across the plot (0 to 1000). */
export function nearestIndex(x: number, n: number): number {
  if (n <= 1) return 0
  const i = Math.round((x / PLOT_WIDTH) * (n - 1))
  return Math.min(n - 1, Math.max(0, i))
}

export function tooltipFlips(x: number): boolean {
  return x > PLOT_WIDTH * TOOLTIP_FLIP
}

const round = (v: number) => Math.round(v * 100) / 100

export function linePath(values: readonly number[], range: ValueRange): string {
  return values.map((v, i) => (i === 0 ? 'M' : 'L') + round(pointX(i, values.length)) + ' ' + round(pointY(v, range))).join(' ')
}

/** The line closed down to the bottom of the plot, for a filled series. */
export function areaPath(values: readonly number[], range: ValueRange): string {
  if (values.length === 0) return ''
  const n = values.length
  return linePath(values, range) + ' L' + round(pointX(n - 1, n)) + ' ' + PLOT_HEIGHT + ' L' + round(pointX(0, n)) + ' ' + PLOT_HEIGHT + ' Z'
}

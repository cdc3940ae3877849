import { areaPath, linePath, nearestIndex, pointX, pointY, tooltipFlips, valueRange } from './lineChartModel'

describe('line chart geometry', () => {
  it('widens the range by 14 % of the span, or by 1 for a flat series', () => {
    expect(valueRange([100, 200, 150])).toEqual({ lo: 86, hi: 214 })
    expect(valueRange([5, 5, 5])).toEqual({ lo: 4, hi: 6 })
    expect(valueRange([])).toBeNull()
  })

  it('puts a single point in the middle and spreads n points across the width', () => {
    expect(pointX(0, 1)).toBe(500)
    expect([0, 1, 2, 3, 4].map((i) => pointX(i, 5))).toEqual([0, 250, 500, 750, 1000])
    const flat = valueRange([7])!
    expect(pointY(7, flat)).toBe(110)
    expect(linePath([7], flat)).toBe('M500 110')
    expect(areaPath([1, 3], valueRange([1, 3])!)).toBe('M0 195.94 L1000 24.06 L1000 220 L0 220 Z')
  })

  it('picks the nearest point under the pointer and flips the tooltip past 62 %', () => {
    expect([0, 124, 126, 999, 1200, -5].map((x) => nearestIndex(x, 5))).toEqual([0, 0, 1, 4, 4, 0])
    expect(nearestIndex(700, 1)).toBe(0)
    expect([tooltipFlips(620), tooltipFlips(621)]).toEqual([false, true])
  })
})

import { balancePaths, balanceScale, balanceSlots, nearestWithin, niceStep, plotX, tipPlacement, tradeCounts } from './balanceChart'

const pt = (v: number, ticket: number | null = null) => ({ v, ticket })

describe('balance scale', () => {
  it.each([
    [0.4, 0.5],
    [1, 1],
    [1.2, 2],
    [0.3, 0.5],
    [2, 2],
    [6, 10],
    [0.01, 0.01],
    [4800, 5000],
  ])('niceStep(%d) = %d', (v, step) => {
    expect(niceStep(v)).toBeCloseTo(step, 12)
  })

  it('of a flat 1000 keeps a margin of 1 and five ticks of 0.5 with one decimal', () => {
    expect(balanceScale([1000, 1000])).toEqual({ low: 1000, high: 1000, step: 0.5, bottom: 999, top: 1001, ticks: [999, 999.5, 1000, 1000.5, 1001], decimals: 1 })
  })

  it('of a moving balance widens by 6 % on each side before stepping', () => {
    // 1000 … 1100: margin 6, (100 + 12) ÷ 5 = 22.4 → step 50, axis 950 to 1150.
    const s = balanceScale([1000, 1100, 1040])
    expect({ step: s.step, bottom: s.bottom, top: s.top, decimals: s.decimals }).toEqual({ step: 50, bottom: 950, top: 1150, decimals: 0 })
  })
})

describe('balance places', () => {
  it('spreads deals between trades and ends a whole place on when the balance moved after the last trade', () => {
    // start, entry, close 1, entry, close 2, deposit, read time
    const points = [pt(1000), pt(1000, 1), pt(1010, 2), pt(1010, 3), pt(1005, 4), pt(1105, 5), pt(1105)]
    expect(balanceSlots(points, [2, 4])).toEqual({ places: [0, 0.5, 1, 1.5, 2, 2.5, 3], extent: 3 })
  })

  it('ends a quarter on when nothing changed after the last trade', () => {
    const points = [pt(1000), pt(1000, 1), pt(1010, 2), pt(1010, 3), pt(1005, 4), pt(1005)]
    expect(balanceSlots(points, [2, 4])).toEqual({ places: [0, 0.5, 1, 1.5, 2, 2.25], extent: 2.25 })
  })

  it('gives an extent of 1 without trades and keeps a last anchor where it is', () => {
    expect(balanceSlots([pt(1000), pt(1000)], [])).toEqual({ places: [0, 1], extent: 1 })
    expect(balanceSlots([pt(1000), pt(990, 7)], [7])).toEqual({ places: [0, 1], extent: 1.25 })
  })

  it('draws the balance as a step line ending at the extent, the area closed along the base', () => {
    const points = [pt(1000), pt(1010, 2), pt(1010)]
    const slots = balanceSlots(points, [2])
    const { line, area } = balancePaths(points, slots, balanceScale(points.map((p) => p.v)))
    expect(line).toMatch(/^M40 \d+(\.\d+)?H\d+(\.\d+)?V\d+(\.\d+)?H\d+(\.\d+)?V\d+(\.\d+)?H960$/)
    expect(area.startsWith(line + 'V')).toBe(true)
    expect(area.endsWith('H40Z')).toBe(true)
    expect(plotX(slots.extent, slots.extent)).toBeCloseTo(960, 9)
  })
})

describe('trade counts under the plot', () => {
  it.each([
    [0, [0]],
    [3, [0, 1, 2, 3]],
    [12, [0, 2, 5, 7, 10, 12]],
  ])('%d markers', (n, counts) => {
    expect(tradeCounts(n)).toEqual(counts)
  })
})

describe('marks within reach', () => {
  const marks = [
    { x: 100, y: 100 },
    { x: 120, y: 100 },
  ]
  it.each([
    ['11 px away reveals the mark', 89, 100, 0],
    ['13 px away reveals nothing', 87, 100, -1],
    ['of two within reach the nearer wins', 112, 100, 1],
    ['12 px is out of reach', 100, 112, -1],
  ])('%s', (_name, x, y, index) => {
    expect(nearestWithin(x, y, marks)).toBe(index)
  })

  it('opens a tip to the left past 62 % and keeps it within 25–75 % in height', () => {
    expect(tipPlacement(62, 10)).toEqual({ left: 62, top: 25, flipped: false })
    expect(tipPlacement(62.5, 90)).toEqual({ left: 62.5, top: 75, flipped: true })
  })
})

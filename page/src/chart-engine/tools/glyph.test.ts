import { describe, expect, it } from 'vitest'
import { createToolNamespace } from '../scripts/host'
import { toolNamespace } from '../testing/toolFixture'
import { buildGlyph, cutSegment, distToPolyline, gearOutline, GAP, MIN_PIECE, RING_R, type GPt } from './glyph'
import { CROSSHAIR, GLYPHS } from './glyphs'
import { CHEVRON, PLAIN_ICONS, PRO_ICONS } from './icons'

const len = ([a, b]: readonly [GPt, GPt]): number => Math.hypot(b[0] - a[0], b[1] - a[1])
const ALL = { ...GLYPHS, crosshair: CROSSHAIR }

describe('glyph builder', () => {
  it.each([
    // [line, anchors, pieces]
    ['an anchor at the start leaves the first 4 units empty', [[0, 0], [20, 0]], [[0, 0]], [[[4, 0], [20, 0]]]],
    ['an anchor in the middle cuts 4 units each side', [[0, 0], [20, 0]], [[10, 0.5]], [[[0, 0], [6, 0]], [[14, 0], [20, 0]]]],
    ['an anchor just beyond the end still cuts into it', [[0, 0], [20, 0]], [[22, 0]], [[[0, 0], [18, 0]]]],
    ['an anchor 4 units beyond the end does not', [[0, 0], [20, 0]], [[24, 0]], [[[0, 0], [20, 0]]]],
    ['an anchor 0.8 units off the line does not', [[0, 0], [20, 0]], [[10, 0.8]], [[[0, 0], [20, 0]]]],
    ['cuts that overlap merge', [[0, 0], [20, 0]], [[8, 0], [11, 0]], [[[0, 0], [4, 0]], [[15, 0], [20, 0]]]],
    ['a piece of 0.4 units or less is dropped', [[0, 0], [8.4, 0]], [[0, 0], [8.4, 0]], []],
    ['a piece just over 0.4 units stays', [[0, 0], [8.5, 0]], [[0, 0], [8.5, 0]], [[[4, 0], [4.5, 0]]]],
    ['coordinates are rounded to two decimals', [[0, 0], [6, 6]], [[6, 6]], [[[0, 0], [3.17, 3.17]]]],
  ] as const)('%s', (_name, [a, b], anchors, pieces) => {
    expect(cutSegment(a, b, anchors)).toEqual(pieces)
  })

  it('builds the gear from its tooth rule: 8 teeth of 4 points between radius 7.6 and 10', () => {
    const pts = gearOutline(14, 14, 8, 10, 7.6)
    expect(pts).toHaveLength(32)
    const radii = pts.map(([x, y]) => Math.round(Math.hypot(x - 14, y - 14) * 10) / 10)
    expect(radii.slice(0, 4)).toEqual([7.6, 10, 10, 7.6])
    // The first tooth is centred straight up.
    expect((pts[1]![0] + pts[2]![0]) / 2).toBeCloseTo(14, 9)
    expect(pts[1]![1]).toBeLessThan(14)
  })
})

describe('every glyph of the second set follows the construction', () => {
  const built = Object.entries(ALL).map(([key, data]) => [key, data, buildGlyph(data, 'pro')] as const)

  it('has 112 glyphs', () => {
    expect(built).toHaveLength(112)
  })

  it.each(built)('%s', (_key, data, g) => {
    const anchors = data.anchors ?? []
    // Rings of radius 1.75, one per anchor, after every other part.
    expect(g.rings.map((r) => r.r)).toEqual(anchors.map(() => RING_R.pro))
    const rings = g.markup.match(/<circle cx="[^"]+" cy="[^"]+" r="1\.75"\/>/g) ?? []
    expect(rings).toHaveLength(anchors.length)
    if (rings.length > 0) expect(g.markup.endsWith(rings.join(''))).toBe(true)
    for (const piece of g.pieces) {
      expect(len(piece)).toBeGreaterThan(MIN_PIECE)
      // No anchor on a piece's line lies within the gap of its extent.
      const [a, b] = piece
      const L = len(piece)
      for (const c of anchors) {
        const t = ((c[0] - a[0]) * (b[0] - a[0]) + (c[1] - a[1]) * (b[1] - a[1])) / L
        const off = Math.abs((c[0] - a[0]) * (b[1] - a[1]) - (c[1] - a[1]) * (b[0] - a[0])) / L
        if (off < 0.8) expect(t <= -GAP + 0.02 || t >= L + GAP - 0.02, `anchor ${c} on ${a}-${b}`).toBe(true)
      }
    }
    // Nothing is stroked through a ring, and everything stays on the 28 by 28 grid.
    for (const s of g.strokes) {
      for (const c of anchors) expect(distToPolyline(c, s)).toBeGreaterThanOrEqual(RING_R.pro + 0.75 - 1e-6)
      for (const [x, y] of s) expect(x >= 0.5 && x <= 27.5 && y >= 0.5 && y <= 27.5, `${x},${y}`).toBe(true)
    }
    expect(g.markup).toMatch(/^(<(path|circle) [^<>]*\/>)+$/)
  })
})

describe('icon sets', () => {
  it('makes the first set single-tone, with 111 keys and no crosshair', () => {
    const plain = PLAIN_ICONS()
    expect(Object.keys(plain)).toHaveLength(111)
    expect(plain.crosshair).toBeUndefined()
    const all = Object.values(plain).join('')
    expect(all).not.toMatch(/opacity|fill-opacity/)
    expect(all).not.toContain('r="1.75"')
    expect(plain.trend).toContain('r="1.8"')
    expect(plain.fibret).toContain('stroke-dasharray="2 2"')
  })

  it('gives guides the dotted pattern and secondary parts the faint opacity in the second set', () => {
    const pro = PRO_ICONS()
    expect(pro.fibret).toContain('opacity=".42" stroke-dasharray=".01 3.1"')
    expect(pro.rect).toContain('fill="currentColor" fill-opacity=".14" stroke="none"')
    expect(pro.magnetstrong).toContain('fill="currentColor" fill-opacity=".42"')
    expect(pro.magnet).not.toContain('fill=')
  })

  it('lets the second set replace the first in every namespace, keeping the chart-type icons', () => {
    const QZ = createToolNamespace()
    const keys = Object.keys(QZ.ICONS!)
    expect(keys.filter((k) => !k.startsWith('ctype-'))).toHaveLength(112)
    for (const [k, v] of Object.entries(PRO_ICONS())) expect(QZ.ICONS![k]).toBe(v)
    expect(keys.some((k) => k.startsWith('ctype-'))).toBe(true)
  })

  it('wraps a glyph in an inline SVG element, empty for an unknown key', () => {
    const QZ = toolNamespace()
    expect(QZ.icon!('trend')).toBe(
      '<svg class="ico" viewBox="0 0 28 28" aria-hidden="true" focusable="false">' + PRO_ICONS().trend + '</svg>',
    )
    for (const key of ['nope', '__proto__', 'toString']) {
      expect(QZ.icon!(key)).toBe('<svg class="ico" viewBox="0 0 28 28" aria-hidden="true" focusable="false"></svg>')
    }
    expect(QZ.chevron!()).toBe(CHEVRON)
    expect(CHEVRON).toBe('<svg class="ico" viewBox="0 0 10 10" aria-hidden="true" focusable="false"><path d="M3 2L7 5L3 8"/></svg>')
  })
})

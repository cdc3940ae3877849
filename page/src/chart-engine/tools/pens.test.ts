import { describe, expect, it, vi } from 'vitest'
import { fillsOf, paintEvents, paintRecorder, pointsOf, strokesOf, textsOf } from '../testing/paintRecorder'
import { drawing, toolNamespace } from '../testing/toolFixture'
import { labelBox, lineEnd, priceTag, screenAngle } from './labels'
import { background, dashOf, fontText, pen, penOf, strokePen } from './pens'

const QZ = toolNamespace()

function render(d: ReturnType<typeof drawing>, ctx = paintRecorder()) {
  QZ.renderDrawing!(ctx.ctx, d, false, -1)
  return { ...ctx, events: paintEvents(ctx.rec) }
}

describe('pens', () => {
  it.each([
    [0, 1, []],
    [0, 5, []],
    [1, 1, [1, 2]],
    [1, 2, [2, 3]],
    [1, 4, [4, 6]],
    [2, 1, [5, 4]],
    [2, 3, [11, 8]],
    [1.6, 1, [5, 4]],
  ])('style %s at width %s dashes %j', (style, w, dash) => {
    expect(dashOf(style, w)).toEqual(dash)
    expect(pen('#123456', w, style)).toEqual({ color: '#123456', width: w, dash })
  })

  it('takes blue and 1 pixel for a missing colour and width', () => {
    expect(pen()).toEqual({ color: '#2962ff', width: 1, dash: [] })
    expect(pen('', 0, 2)).toEqual({ color: '#2962ff', width: 1, dash: [5, 4] })
  })

  it.each(['line', 'midline', 'trend', 'base', 'up', 'down', 'circle', 'grid'])('reads the %s pen from its three keys', (prefix) => {
    const p = { linecolor: '#000000', linewidth: 9, [prefix + 'color']: '#abcdef', [prefix + 'width']: 3, [prefix + 'style']: 1 }
    expect(penOf(p, prefix)).toEqual({ color: '#abcdef', width: 3, dash: [3, 4.5] })
  })

  it('leaves a solid 1-pixel line after a styled stroke', () => {
    const { rec, ctx } = paintRecorder()
    ctx.beginPath()
    strokePen(ctx, pen('#112233', 4, 2))
    const after = rec.calls.slice(rec.calls.findIndex((c) => c.op === 'stroke') + 1)
    expect(after).toContainEqual({ op: 'setLineDash', args: [[]] })
    expect(after).toContainEqual({ op: 'set:lineWidth', args: [1] })
    expect(strokesOf(paintEvents(rec))).toMatchObject([{ color: '#112233', width: 4, dash: [14, 10] }])
  })

  it.each([
    [{ fillBackground: false, backgroundColor: '#ff0000' }, null],
    [{ fillBackground: true }, null],
    [{ fillBackground: true, backgroundColor: '' }, null],
    [{ backgroundColor: '#ff0000' }, '#ff0000'],
    [{ fillBackground: true, backgroundColor: '#00ff00' }, '#00ff00'],
  ])('fills %j with %s', (p, fill) => {
    expect(background(p)).toBe(fill)
  })

  it.each([
    [false, false, 12, '12px Segoe UI, sans-serif'],
    [true, false, 14, 'italic 14px Segoe UI, sans-serif'],
    [false, true, 9, 'bold 9px Segoe UI, sans-serif'],
    [true, true, 20, 'italic bold 20px Segoe UI, sans-serif'],
  ])('writes the font of italic %s, bold %s, size %s', (italic, bold, size, font) => {
    expect(fontText(italic, bold, size)).toBe(font)
  })
})

describe('colours the canvas refuses', () => {
  it('paint the factory colour instead of leaving the previous one in force', () => {
    const { rec, ctx } = paintRecorder()
    ctx.strokeStyle = '#00ff00'
    ctx.fillStyle = '#00ff00'
    const d = drawing('LineToolTrendLine', [[10, 100], [20, 120]], { props: { linecolor: 'rgb()', rightEnd: 1 } })
    QZ.renderDrawing!(ctx, d, false, -1)
    const events = paintEvents(rec)
    expect(strokesOf(events).map((s) => s.color)).toEqual(['#2962FF'])
    expect(fillsOf(events).map((f) => f.color)).toEqual(['#2962FF'])
  })

  it('fall back per level to the factory level of the same coefficient', () => {
    const levels = (QZ.FACTORY!.LineToolFibRetracement!.levels as { coeff: number; color: string; visible: boolean }[]).map((l) => ({
      ...l,
      color: l.coeff === 0.5 ? 'rgb(1, 2)' : l.coeff === 0.618 ? '#123456' : l.color,
    }))
    const d = drawing('LineToolFibRetracement', [[10, 100], [20, 200]], { props: { levels, fillBackground: false, showTrend: false } })
    const { events } = render(d)
    const colors = strokesOf(events).map((s) => s.color)
    expect(colors[3]).toBe('#4caf50')
    expect(colors[4]).toBe('#123456')
  })
})

describe('label box, price tag, line ends and angles', () => {
  it('sizes a label box by its widest line and places it by its top, middle or bottom', () => {
    for (const [anchor, top] of [
      ['top', 50],
      ['middle', 30],
      ['bottom', 10],
    ] as const) {
      const { rec, ctx } = paintRecorder()
      expect(labelBox(ctx, ['ab', 'cdef'], 100, 50, '#363a45', '#d1d4dc', '12px Segoe UI, sans-serif', 12, anchor)).toBe(40)
      const texts = textsOf(paintEvents(rec))
      expect(texts.map((t) => [t.s, t.x, t.y, t.align, t.color])).toEqual([
        ['ab', 100, top + 12, 'center', '#d1d4dc'],
        ['cdef', 100, top + 28, 'center', '#d1d4dc'],
      ])
      // Corners of radius 4 around a box 24 + 16 wide.
      expect(rec.calls.find((c) => c.op === 'moveTo')!.args).toEqual([84, top])
    }
  })

  it('writes the engine label in white 12-pixel text on blue unless given a background', () => {
    const { rec, ctx } = paintRecorder()
    expect(QZ.label!(ctx, ['+1.5 (2.00%)'], 0, 0)).toBe(24)
    const events = paintEvents(rec)
    expect(fillsOf(events)[0]!.color).toBe('#2962ff')
    expect(textsOf(events)[0]).toMatchObject({ color: '#ffffff', font: '12px Segoe UI, sans-serif', direction: 'ltr' })
  })

  it.each([
    ['left', 200, 205],
    ['right', 172, 177],
    ['center', 186, 191],
  ] as const)('grows a price tag %s of x', (align, left, textX) => {
    const { rec, ctx } = paintRecorder()
    priceTag(ctx, 'abc', 200, 100, '#ff0000', align)
    expect(rec.calls.find((c) => c.op === 'moveTo')!.args).toEqual([left + 2, 91])
    expect(textsOf(paintEvents(rec))[0]).toMatchObject({ s: 'abc', x: textX, y: 100, font: '11px Segoe UI, sans-serif', color: '#ffffff' })
  })

  it('heads an arrow along the line and sizes the dot by the pen width', () => {
    const { rec, ctx } = paintRecorder()
    lineEnd(ctx, 1, [0, 0], [100, 0], '#ff0000', 2)
    lineEnd(ctx, 2, [0, 0], [100, 0], '#ff0000', 2)
    lineEnd(ctx, 0, [0, 0], [100, 0], '#ff0000', 2)
    const [head, dot] = fillsOf(paintEvents(rec))
    const len = 11
    const pts = pointsOf(head!.path)
    expect(pts[0]).toEqual([100, 0])
    expect(pts[1]![0]).toBeCloseTo(100 - len * Math.cos(0.45))
    expect(pts[1]![1]).toBeCloseTo(len * Math.sin(0.45))
    expect(pts[2]![1]).toBeCloseTo(-len * Math.sin(0.45))
    expect(dot!.path).toEqual([{ kind: 'arc', x: 100, y: 0, r: 5, a0: 0, a1: 2 * Math.PI, ccw: false }])
    expect(fillsOf(paintEvents(rec))).toHaveLength(2)
  })

  it.each([
    [[10, -10], 45],
    [[10, 10], -45],
    [[-10, 0], 180],
    [[0, -10], 90],
  ] as const)('measures the screen angle to %j as %s degrees', (b, deg) => {
    expect(screenAngle([0, 0], [b[0], b[1]])).toBeCloseTo(deg)
  })
})

describe('text widths', () => {
  it('are measured once per text and font, however many frames paint them', () => {
    const { rec, ctx } = paintRecorder()
    const measure = vi.spyOn(rec, 'measureText')
    const drawings = [
      drawing('LineToolFibRetracement', [[10, 100], [20, 200]]),
      drawing('LineToolTrendLine', [[10, 100], [20, 120]], { text: 'Trend', props: { showPriceLabels: true, alwaysShowStats: true, showBarsRange: true } }),
    ]
    for (const d of drawings) QZ.renderDrawing!(ctx, d, false, -1)
    const first = measure.mock.calls.length
    expect(first).toBeGreaterThan(0)
    for (let frame = 0; frame < 3; frame++) for (const d of drawings) QZ.renderDrawing!(ctx, d, false, -1)
    expect(measure.mock.calls.length).toBe(first)
  })
})

it('offers the shared primitives on the namespace', () => {
  for (const key of ['line', 'seg', 'ext', 'poly', 'text', 'alpha', 'mid', 'dist', 'yAt', 'pen', 'penOf', 'BLUE', 'GREEN', 'RED', 'FIB', 'FIB_COL']) {
    expect(QZ.H, key).toHaveProperty(key)
  }
  expect(QZ.H!.FIB).toEqual([0, 0.236, 0.382, 0.5, 0.618, 0.786, 1])
  expect(QZ.H!.FIB_COL).toEqual(['#787b86', '#f23645', '#ff9800', '#4caf50', '#089981', '#00bcd4', '#787b86'])
  expect(QZ.H!.alpha('#ff0000', 0.5)).toBe('rgba(255, 0, 0, 0.5)')
  expect(QZ.H!.yAt([0, 0], [10, 20], 5)).toBe(10)
})

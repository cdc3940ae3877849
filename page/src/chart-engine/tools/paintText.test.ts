import { describe, expect, it } from 'vitest'
import type { ChartDrawing } from '../engine/types'
import type { ScriptEnv } from '../scripts/types'
import { fillsOf, paintEvents, paintRecorder, pointsOf, strokesOf, textsOf, type PaintEvent } from '../testing/paintRecorder'
import { drawing, toolNamespace, waveBars } from '../testing/toolFixture'
import type { TextBox } from './areas'
import { patchCalloutBorder } from './patches'
import { calloutOutline } from './paintText'

// x = 100 + 10·i, y = 500 − 2·p; the recording context measures 6 pixels a character.
const QZ = toolNamespace()
const patched = toolNamespace()
patchCalloutBorder({ window: { QZ: patched, devicePixelRatio: 1 } } as ScriptEnv)

function paint(d: ChartDrawing, ns = QZ): PaintEvent[] {
  const { rec, ctx } = paintRecorder()
  ns.R![d.type]!(ctx, d.pts.map((q) => ns.X!.pt(q)), d, ns.P!(d), false)
  return paintEvents(rec)
}
const texts = (e: PaintEvent[]) => textsOf(e).map((t) => t.s)
const at = [[10, 100]] as [number, number][]

describe('text and content tools', () => {
  it.each([
    ['LineToolText', at, ['Text']],
    ['LineToolTextAbsolute', at, ['Anchored text']],
    ['LineToolTextNote', at, ['Note']],
    ['LineToolCallout', [[10, 100], [20, 120]], ['Callout']],
    ['LineToolComment', at, ['Comment']],
    ['LineToolSignpost', at, ['Signpost']],
    ['LineToolTweet', at, ['@user · Post', '']],
    ['LineToolIdea', at, ['💡 Idea', '']],
    ['LineToolNote', at, []],
    ['LineToolPriceNote', [[10, 100], [20, 120]], ['100.00']],
    ['LineToolPriceLabel', at, ['100.00']],
    ['LineToolImage', [[10, 100], [20, 120]], ['Image']],
    ['LineToolEmoji', at, ['😀']],
  ] as const)('%s without text shows its default', (type, pts, want) => {
    expect(texts(paint(drawing(type, pts)))).toEqual(want)
  })

  it.each([
    ['LineToolTweet', ['@user · Post', 'Rates', 'on hold']],
    ['LineToolPriceNote', ['100.00', 'Rates', 'on hold']],
    ['LineToolNote', ['Rates', 'on hold']],
  ] as const)('%s writes the drawing text by lines', (type, want) => {
    expect(texts(paint(drawing(type, [[10, 100], [20, 120]], { text: 'Rates\non hold' })))).toEqual(want)
  })

  it('a price note whose text is "Price note" shows only the price; a pin without text only its mark', () => {
    expect(texts(paint(drawing('LineToolPriceNote', [[10, 100], [20, 120]], { text: 'Price note' })))).toEqual(['100.00'])
    const pin = paint(drawing('LineToolNote', at))
    expect(fillsOf(pin).map((f) => f.color)).toEqual(['#f23645', '#ffffff'])
    expect(pin.filter((e) => e.kind === 'stroke')).toEqual([])
    const [disc] = fillsOf(pin)
    expect(disc!.path).toEqual([
      { kind: 'arc', x: 200, y: 284, r: 8, a0: Math.PI, a1: 2 * Math.PI, ccw: false },
      { kind: 'line', x: 200, y: 300 },
      { kind: 'close' },
    ])
  })

  it('places the text box by the anchor and the alignment, wraps greedily and draws its background and border', () => {
    // "Text" is 24 pixels wide: the box is 40 wide, its left edge 8 left of the anchor at x 200.
    const [plain] = textsOf(paint(drawing('LineToolText', at)))
    expect([plain!.x, plain!.y, plain!.align]).toEqual([212, 300, 'center'])
    const wrapped = paint(
      drawing('LineToolTextAbsolute', at, {
        text: 'alpha beta gamma extraordinarily',
        props: { wordWrap: true, wordWrapWidth: 60, textAlign: 'left', fillBackground: true, backgroundColor: '#112233', drawBorder: true, borderColor: '#445566' },
      }),
    )
    expect(textsOf(wrapped).map((t) => [t.s, t.x, t.y])).toEqual([
      ['alpha beta', 208, 300 + 4 + 9.5],
      ['gamma', 208, 300 + 4 + 9.5 + 19],
      ['extraordinarily', 208, 300 + 4 + 9.5 + 38],
    ])
    expect(fillsOf(wrapped)[0]!.color).toBe('#112233')
    expect(strokesOf(wrapped)[0]).toMatchObject({ color: '#445566', width: 1 })
  })

  it('draws the table with its header, the last close and an empty row', () => {
    const close = waveBars()[59]!.c
    const events = paint(drawing('LineToolTable', at))
    expect(texts(events)).toEqual(['Symbol', 'Price', 'Chg %', 'DEMO', close.toFixed(2), '—'])
    expect(fillsOf(events).map((f) => f.color)).toEqual([...Array(3).fill('#2a2e39'), ...Array(6).fill('#1e222d')])
    const cell = fillsOf(events)[4]!.path[0]
    expect(cell).toEqual({ kind: 'rect', x: 270, y: 322, w: 70, h: 22 })
    expect(textsOf(events)[4]!.x).toBe(276)
  })

  it('paints the callout pointer under its box, and the comment tail only with its fill', () => {
    const callout = paint(drawing('LineToolCallout', [[10, 100], [20, 120]]))
    const [pointer, box] = fillsOf(callout)
    expect(pointsOf(pointer!.path).slice(-1)).toEqual([[200, 300]])
    expect(box!.color).toBe('#00897b')
    expect(fillsOf(paint(drawing('LineToolComment', at)))).toHaveLength(2)
    expect(fillsOf(paint(drawing('LineToolComment', at, { props: { fillBackground: false } })))).toHaveLength(0)
  })

  it('draws the price label, the signpost, the flag, the image frame and the emoji glyph', () => {
    const label = paint(drawing('LineToolPriceLabel', at))
    expect(pointsOf(fillsOf(label)[0]!.path)).toEqual([[200, 300], [206, 292], [244, 292], [244, 270], [194, 270], [194, 292]])
    expect(textsOf(label).map((t) => [t.x, t.y])).toEqual([[201, 281]])
    expect(pointsOf(strokesOf(paint(drawing('LineToolSignpost', at)))[0]!.path)).toEqual([[200, 300], [200, 260]])
    const flag = paint(drawing('LineToolFlagMark', at))
    expect(pointsOf(strokesOf(flag)[0]!.path)).toEqual([[200, 300], [200, 274]])
    expect(pointsOf(fillsOf(flag)[0]!.path)).toEqual([[200, 274], [216, 279], [200, 284]])
    const image = paint(drawing('LineToolImage', [[10, 100], [20, 120]]))
    expect(textsOf(image)[0]).toMatchObject({ s: 'Image', x: 250, y: 280, color: '#868993' })
    const emoji = textsOf(paint(drawing('LineToolEmoji', at, { extra: '🚀', props: { fontsize: 40 } })))
    expect(emoji.map((t) => [t.s, t.x, t.y, t.font, t.color])).toEqual([['🚀', 200, 300, '40px Segoe UI Emoji, Apple Color Emoji, sans-serif', '#d1d4dc']])
  })
})

describe('callout border', () => {
  const box: TextBox = { x: 200, y: 100, w: 100, h: 40, lines: ['x'], lineH: 19, size: 14, font: '14px Segoe UI, sans-serif' }

  it('outlines box and pointer as one polygon that leaves out the box edge under the pointer', () => {
    const outline = calloutOutline(box, [250, 300])!
    expect(outline[0]).toEqual([250, 300])
    // The pointer leaves the box through its bottom edge, between the base points at x 242 and 258.
    const [a, b] = [outline[1]!, outline[outline.length - 1]!]
    expect(a[1]).toBeCloseTo(140)
    expect(b[1]).toBeCloseTo(140)
    expect(Math.min(a[0], b[0])).toBeGreaterThan(242)
    expect(Math.max(a[0], b[0])).toBeLessThan(258)
    const inner = outline.slice(2, -1)
    expect(inner.some(([x, y]) => y > 139 && x > Math.min(a[0], b[0]) && x < Math.max(a[0], b[0]))).toBe(false)
    expect(inner.length).toBeGreaterThan(20)
    // A pointer leaving through a corner region still closes around the box.
    expect(calloutOutline(box, [400, 300])!.length).toBeGreaterThan(20)
    expect(calloutOutline(box, [250, 120])).toBeNull()
  })

  it('the replacement draws the callout without its box border, then one outline in the border colour', () => {
    const d = drawing('LineToolCallout', [[10, 100], [20, 120]], { props: { drawBorder: true, borderColor: '#ff0000' } })
    const plain = strokesOf(paint(d))
    expect(plain).toHaveLength(1)
    expect(plain[0]!.path.filter((p) => p.kind === 'other')).toHaveLength(4)
    const replaced = strokesOf(paint(d, patched))
    expect(replaced).toHaveLength(1)
    expect(replaced[0]).toMatchObject({ color: '#ff0000', width: 1, dash: [] })
    expect(pointsOf(replaced[0]!.path)[0]).toEqual([200, 300])
    const fallback = strokesOf(paint(drawing('LineToolCallout', [[10, 100], [20, 120]], { props: { drawBorder: true, borderColor: '' } }), patched))
    expect(fallback[0]!.color).toBe('#2962ff')
    expect(strokesOf(paint(drawing('LineToolCallout', [[10, 100], [20, 120]]), patched))).toEqual([])
  })
})

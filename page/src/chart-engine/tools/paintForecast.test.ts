import { describe, expect, it } from 'vitest'
import type { CoordinateFacade } from '../engine/ChartEngine'
import type { ChartDrawing, EngineBar, Quote } from '../engine/types'
import type { QZNamespace, ScriptEnv } from '../scripts/types'
import { fillsOf, paintEvents, paintRecorder, pointsOf, strokesOf, textsOf, type PaintEvent } from '../testing/paintRecorder'
import { drawing, linearFacade, storageWith, toolNamespace, waveBars } from '../testing/toolFixture'
import { raisedOpacity, simulatePositionTool } from './paintForecast'
import { patchPositionTools } from './patches'

// x = 100 + 10·i, y = 500 − 2·p.
const bar = (h: number, l: number, c = (h + l) / 2, o = c): EngineBar => ({ t: 0, o, h, l, c, v: 1 })
const flat = (n: number): EngineBar[] => Array.from({ length: n }, () => bar(101, 99, 100))

function namespace(bars: EngineBar[] = waveBars(), quote: Quote | null = null): { plain: QZNamespace; patched: QZNamespace } {
  const X: CoordinateFacade = { ...linearFacade(bars), quote }
  const plain = toolNamespace(storageWith(), X)
  const patched = toolNamespace(storageWith(), X)
  patchPositionTools({ window: { QZ: patched, devicePixelRatio: 1 } } as ScriptEnv)
  return { plain, patched }
}

function paint(ns: QZNamespace, d: ChartDrawing, selected = false): PaintEvent[] {
  const { rec, ctx } = paintRecorder()
  ns.R![d.type]!(ctx, d.pts.map((q) => ns.X!.pt(q)), d, ns.P!(d), selected)
  return paintEvents(rec)
}

const texts = (e: PaintEvent[]) => textsOf(e).map((t) => t.s)
const long = (pts: [number, number][], props = {}) => drawing('LineToolRiskRewardLong', pts, { props })
const short = (pts: [number, number][], props = {}) => drawing('LineToolRiskRewardShort', pts, { props })

describe('position statistics', () => {
  const { plain: QZ } = namespace()
  it.each([
    ['a long position risking 2.5% of 1000', long([[1, 100], [4, 110], [1, 95]]), {}, { long: true, qty: 50, riskAmt: 250, reward: 500, rr: 2, tpPct: 10, slPct: -5 }],
    ['a short position', short([[1, 100], [4, 90], [1, 105]]), {}, { long: false, qty: 50, riskAmt: 250, reward: 500, rr: 2, tpPct: 10, slPct: -5 }],
    ['a risk in money over lots of 10', long([[1, 100], [4, 110], [1, 95]]), { riskDisplayMode: 'money', risk: 40, lotSize: 10 }, { qty: 0.8, riskAmt: 40, reward: 80 }],
    ['a lot size of zero', long([[1, 100], [4, 110], [1, 95]]), { lotSize: 0 }, { qty: 50, reward: 500 }],
    ['a stop at the entry (per unit 1e-9)', long([[1, 100], [4, 110], [1, 100]]), {}, { qty: 250, rr: 10 }],
  ])('%s', (_name, d, props, want) => {
    const raw = QZ.positionStats!(d, { ...QZ.P!(d), ...props })
    const tiny = d.pts[0]!.p === d.pts[2]!.p
    const st = tiny ? { ...raw, qty: raw.qty / 1e9, rr: raw.rr / 1e9 } : raw
    for (const [k, v] of Object.entries(want)) expect(st[k as keyof typeof st], k).toBeCloseTo(v as number, 6)
    if ('long' in want) expect(st.long).toBe(want.long)
  })
})

describe('trade outcome', () => {
  it.each([
    ['the entry bar that reaches both stop and target closes at the stop', long([[0, 100], [3, 102], [0, 99]]), [bar(103, 98), ...flat(5)], null, { state: 'closed', reason: 'stop', startBar: 0, endBar: 0, endPrice: 99, result: -1 }],
    ['the target reached first', long([[0, 100], [3, 102], [0, 98.5]]), [...flat(2), bar(103, 100), ...flat(3)], null, { reason: 'target', endBar: 2, endPrice: 102, result: 2 }],
    ['a short stopped by a high', short([[0, 100], [3, 97], [0, 102]]), [...flat(1), bar(102.5, 99.5), ...flat(4)], null, { reason: 'stop', endBar: 1, result: -2 }],
    ['a position never entered', long([[0, 120], [3, 125], [0, 118]]), flat(6), null, null],
    ['a wrong-side target', long([[0, 100], [3, 98], [0, 99]]), flat(6), null, null],
    ['a stop on the profit side', short([[0, 100], [3, 97], [0, 99]]), flat(6), null, null],
    ['no bars', long([[0, 100], [3, 102], [0, 99]]), [], null, null],
    ['an expired span', long([[0, 100], [2, 105], [0, 95]]), [...flat(2), bar(101, 99, 100.5), ...flat(3)], null, { state: 'closed', reason: 'expired', endBar: 2, endPrice: 100.5, result: 0.5 }],
    ['an entry between bars starting at the next bar', long([[0.5, 100], [2, 105], [0.5, 95]]), [bar(101, 94), ...flat(5)], null, { startBar: 1, reason: 'expired', endBar: 2 }],
    ['a live price across the stop', long([[0, 100], [9, 105], [0, 95]]), flat(6), { bid: 94, ask: 94.2 }, { state: 'closed', reason: 'stop', endBar: 5, endPrice: 95, result: -5 }],
    ['a live price across the target', long([[0, 100], [9, 105], [0, 95]]), flat(6), { bid: 106, ask: null }, { state: 'closed', reason: 'target', endBar: 5, endPrice: 105 }],
    ['a live long judged by the bid', long([[0, 100], [9, 105], [0, 95]]), flat(6), { bid: 101.5, ask: 101.7 }, { state: 'open', reason: 'live', endBar: 5, endPrice: 101.5, result: 1.5 }],
    ['a live short judged by the ask', short([[0, 100], [9, 95], [0, 105]]), flat(6), { bid: 101.5, ask: 101.7 }, { state: 'open', reason: 'live', endPrice: 101.7 }],
    ['a live position without a quote judged by the last close', short([[0, 100], [9, 95], [0, 105]]), [...flat(5), bar(101, 99, 99)], null, { state: 'open', endPrice: 99, result: 1 }],
  ])('%s', (_name, d, bars, quote, want) => {
    const o = simulatePositionTool(d, bars, quote)
    if (want === null) expect(o).toBeNull()
    else {
      expect(o).toMatchObject(want)
      for (const k of ['result'] as const) if (k in want) expect(o![k]).toBeCloseTo((want as { result: number }).result, 9)
    }
  })

  it('raises a zone colour by 0.2 and refuses forms it cannot read', () => {
    expect(raisedOpacity('rgba(8, 153, 129, 0.2)')).toBe('rgba(8, 153, 129, 0.4)')
    expect(raisedOpacity('#08998180')).toBe('rgba(8, 153, 129, 0.702)')
    expect(raisedOpacity('rgb(1, 2, 3)')).toBe('rgba(1, 2, 3, 1)')
    expect(raisedOpacity('#abc')).toBeNull()
    expect(raisedOpacity('green')).toBeNull()
  })
})

describe('long and short position', () => {
  // Entry 100 at bar 1, target 104 at bar 4, stop 98; bar 3 reaches the target.
  const bars = [...flat(2), bar(103, 99.5), bar(104.5, 101), ...flat(2)]
  const { plain, patched } = namespace(bars)
  const d = long([[1, 100], [4, 104], [1, 98]])

  it('draws zones, entry line and price tags, and its stats only when selected or always shown', () => {
    const events = paint(plain, d)
    const zones = fillsOf(events).filter((f) => f.path[0]?.kind === 'rect')
    expect(zones.map((z) => [z.color, z.path[0]])).toEqual([
      ['rgba(8, 153, 129, 0.2)', { kind: 'rect', x: 110, y: 292, w: 30, h: 8 }],
      ['rgba(242, 54, 69, 0.2)', { kind: 'rect', x: 110, y: 300, w: 30, h: 4 }],
    ])
    expect(strokesOf(events).map((s) => pointsOf(s.path))).toEqual([[[110, 300], [140, 300]]])
    expect(texts(events)).toEqual(['100.00', '104.00', '98.00'])
    expect(texts(paint(plain, d, true))).toEqual([
      '100.00',
      '104.00',
      '98.00',
      'Target: 104.00 (4.00%), Amount: 500.00',
      'Stop: 98.00 (-2.00%), Amount: 250.00',
      'Long · Entry 100.00',
      'Qty: 125 · Risk/Reward: 2.00',
    ])
    const compact = paint(plain, long([[1, 100], [4, 104], [1, 98]], { compact: true, alwaysShowStats: true, showPriceLabels: false }))
    expect(texts(compact)).toEqual(['Target: 104.00 (4.00%)', 'Stop: 98.00 (-2.00%)', 'R:R 2.00'])
    expect(texts(paint(plain, short([[1, 100], [4, 96], [1, 103]], { alwaysShowStats: true, showPriceLabels: false })))).toEqual([
      'Target: 96.00 (4.00%), Amount: 333.33',
      'Stop: 103.00 (-3.00%), Amount: 250.00',
      'Short · Entry 100.00',
      'Qty: 83.333 · Risk/Reward: 1.33',
    ])
  })

  it('places the target box beyond the target and the stop box beyond the stop', () => {
    const t = textsOf(paint(plain, d, true))
    const y = (prefix: string) => t.find((e) => e.s.startsWith(prefix))!.y
    // Line height 16 in a box 24 high: the target box's bottom 4 above y 292, the stop box's top 4 below y 304.
    expect(y('Target')).toBe(292 - 4 - 12)
    expect(y('Stop')).toBe(304 + 4 + 12)
    expect(t.find((e) => e.s.startsWith('Target'))!.x).toBe(125)
  })

  it('the replacement adds the trade path and the result tag over the plain drawing', () => {
    const events = paint(patched, d, true)
    const path = strokesOf(events).find((s) => s.dash.join() === '4,3')!
    expect(path).toMatchObject({ color: '#9598a1', width: 1 })
    expect(pointsOf(path.path)).toEqual([[110, 300], [130, 292]])
    const trade = fillsOf(events).find((f) => f.color === 'rgba(8, 153, 129, 0.4)')!
    expect(trade.path[0]).toEqual({ kind: 'rect', x: 110, y: 292, w: 20, h: 8 })
    expect(texts(events).slice(-1)).toEqual(['Closed P&L: +500.00 (+4.00%)'])
    const tag = textsOf(events).slice(-1)[0]!
    expect([tag.x, tag.y]).toEqual([130, 292 - 4 - 11])
    // Not selected: the path without stats or tag.
    expect(texts(paint(patched, d))).toEqual(['100.00', '104.00', '98.00'])
    // Without an outcome the replacement draws what the plain renderer draws.
    const never = long([[1, 150], [4, 154], [1, 148]])
    expect(paint(patched, never, true)).toEqual(paint(plain, never, true))
  })

  it('tags a losing or open trade in red below its end', () => {
    const { patched: live } = namespace(flat(6), { bid: 99.5, ask: 99.6 })
    const events = paint(live, long([[1, 100], [9, 104], [1, 98]], { alwaysShowStats: true }))
    expect(texts(events).slice(-1)).toEqual(['Open P&L: -62.50 (-0.50%)'])
    expect(fillsOf(events).some((f) => f.color === 'rgba(242, 54, 69, 0.4)')).toBe(true)
    // The end x stops at the box's right edge (bar 9 lies beyond bar 5, the last bar: x 150).
    expect(textsOf(events).slice(-1)[0]!.x).toBe(150)
  })
})

describe('forecast, bars pattern, ghost feed and projection', () => {
  const { plain: QZ } = namespace()

  it.each([
    ['an up move', [[0, 100], [5, 110]], ['110.00', '+10.00 (10.00%)'], '#089981', 280 - 44],
    ['a down move', [[0, 100], [5, 90]], ['90.00', '-10.00 (-10.00%)'], '#f23645', 320 + 8],
  ] as const)('the forecast of %s', (_name, pts, want, color, top) => {
    const events = paint(QZ, drawing('LineToolPrediction', pts))
    const t = textsOf(events)
    expect(t.map((e) => e.s)).toEqual(want)
    expect(t[0]!.y).toBe(top + 4 + 8)
    expect(fillsOf(events).some((f) => f.color === color)).toBe(true)
  })

  it('the bars pattern replays its bars after the second anchor, shifted to its price', () => {
    const bars = waveBars()
    const events = paint(QZ, drawing('LineToolBarsPattern', [[4, 130], [2, 100]]))
    const wicks = strokesOf(events)
    expect(wicks.map((s) => pointsOf(s.path)[0]![0])).toEqual([150, 160, 170])
    const shift = 100 - bars[2]!.o
    expect(pointsOf(wicks[0]!.path)[0]![1]).toBeCloseTo(500 - 2 * (bars[2]!.h + shift))
    expect(wicks[0]!.color).toMatch(/0\.55\)$/)
    const bodies = fillsOf(events).filter((f) => f.color !== 'rgba(41, 98, 255, 0.08)')
    expect(bodies.map((b) => (b.path[0] as { w: number }).w)).toEqual([6, 6, 6])
    const before = paint(QZ, drawing('LineToolBarsPattern', [[-3, 100], [2, 120]]))
    expect(strokesOf(before)).toEqual([])
    expect(fillsOf(before)).toHaveLength(1)
  })

  it('the ghost feed stands one candle per bar of each segment, green rising and red falling', () => {
    const events = paint(QZ, drawing('LineToolGhostFeed', [[0, 100], [3, 130], [4, 120]]))
    expect(strokesOf(events)).toHaveLength(1)
    const candles = fillsOf(events).map((f) => [f.color, f.path[0]])
    expect(candles).toEqual([
      ['rgba(8, 153, 129, 0.45)', { kind: 'rect', x: 97, y: 280, w: 6, h: 20 }],
      ['rgba(8, 153, 129, 0.45)', { kind: 'rect', x: 107, y: 260, w: 6, h: 20 }],
      ['rgba(8, 153, 129, 0.45)', { kind: 'rect', x: 117, y: 240, w: 6, h: 20 }],
      ['rgba(242, 54, 69, 0.45)', { kind: 'rect', x: 127, y: 240, w: 6, h: 20 }],
    ])
  })

  it('the projection draws its first leg, then both legs and the circle about P1 in the circle pen', () => {
    expect(strokesOf(paint(QZ, drawing('LineToolProjection', [[0, 100], [3, 110]]))).map((s) => pointsOf(s.path))).toEqual([[[100, 300], [130, 280]]])
    const events = paint(QZ, drawing('LineToolProjection', [[0, 100], [3, 110], [6, 110]]))
    const [legs, circle] = strokesOf(events)
    expect(pointsOf(legs!.path)).toEqual([[100, 300], [130, 280], [160, 280]])
    expect(circle!.path[0]).toMatchObject({ kind: 'arc', x: 130, y: 280, r: 30 })
    expect(circle).toMatchObject({ width: 1, dash: [5, 4] })
    expect(fillsOf(events)[0]!.color).toBe('rgba(41, 98, 255, 0.08)')
  })
})

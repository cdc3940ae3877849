import { describe, expect, it } from 'vitest'
import type { IndicatorPaintContext } from '../engine/scriptMembers'
import type { IndicatorInstance as EngineInstance } from '../engine/types'
import type { QZNamespace } from '../scripts/types'
import { asContext, callsOf, RecordingContext2D, setsOf, type Call } from '../testing/recordingContext'
import { paintScript } from './paint'
import { FL, HL, PL, registryScript, type DefinitionInput } from './registry'
import { taScript } from './ta'
import { runScripts, testEnv } from './testNamespace'
import type { IndicatorBar, IndicatorResult } from './types'

const N = NaN
const BARS: IndicatorBar[] = Array.from({ length: 40 }, (_, i) => ({
  t: Date.UTC(2024, 0, 1) + i * 3_600_000,
  o: 10,
  h: 11,
  l: 9,
  c: 10,
  v: 100,
}))

/** A namespace with the library, the registry and the painter, and test definitions of fixed results. */
function painterNamespace(defs: readonly DefinitionInput[]): QZNamespace {
  const QZ = runScripts(testEnv(), [taScript, registryScript, paintScript])
  for (const d of defs) QZ.defineIndicator!(d)
  return QZ
}

const fixed = (r: IndicatorResult) => () => r
const series = (values: readonly number[], n = BARS.length) =>
  Float64Array.from({ length: n }, (_, i) => (i < values.length ? values[i]! : N))

function context(over: Partial<IndicatorPaintContext> = {}): IndicatorPaintContext {
  return {
    bars: BARS,
    a: 0,
    b: 9,
    xOf: (i) => i * 10 + 5,
    yPrice: (p) => 100 - p,
    plotW: 100,
    axisW: 40,
    fullH: 300,
    priceH: 100,
    spacing: 10,
    colors: { paneEdge: 'EDGE', frame: 'FRAME' },
    font: '11px Segoe UI, sans-serif',
    gridH: true,
    gridColor: 'GRID',
    gridWidth: 1,
    gridStyle: 0,
    priceLabelColor: 'LABEL',
    priceLabelOpacity: 1,
    priceTagBox: (_y, w) => ({ x: 100, w }),
    ...over,
  }
}

function instance(QZ: QZNamespace, id: string, patch: Record<string, unknown> = {}): EngineInstance {
  const inst = QZ.indicatorDefault!(QZ.indicatorById!(id)!) as unknown as EngineInstance
  return Object.assign(inst, patch)
}

/** The moves and lines of each stroked or filled path, with the style it was painted in. */
function paths(fake: RecordingContext2D): { op: string; style: unknown; pts: string[] }[] {
  const out: { op: string; style: unknown; pts: string[] }[] = []
  let pts: string[] = []
  let fill: unknown = null
  let stroke: unknown = null
  for (const c of fake.calls as Call[]) {
    if (c.op === 'beginPath') pts = []
    else if (c.op === 'moveTo') pts.push('M' + c.args.join(','))
    else if (c.op === 'lineTo') pts.push('L' + c.args.join(','))
    else if (c.op === 'set:fillStyle') fill = c.args[0]
    else if (c.op === 'set:strokeStyle') stroke = c.args[0]
    else if (c.op === 'stroke') out.push({ op: 'stroke', style: stroke, pts })
    else if (c.op === 'fill') out.push({ op: 'fill', style: fill, pts })
  }
  return out
}

describe('pane layout', () => {
  const QZ = painterNamespace([
    { id: 'p', name: 'Pane', pane: true, calc: fixed({}) },
    { id: 'o', name: 'Overlay', calc: fixed({}) },
  ])
  const panes = (n: number, patch: Record<string, unknown> = {}) => Array.from({ length: n }, () => instance(QZ, 'p', patch))
  const layout = (list: EngineInstance[], h: number) => {
    const l = QZ.indicatorLayout!(list, h)
    return { priceH: l.priceH, panes: l.panes.map((p) => [p.top, p.h]) }
  }

  it.each([
    ['no panes', [], 600, { priceH: 600, panes: [] }],
    ['one pane takes a fifth of 600', panes(1), 600, { priceH: 480, panes: [[480, 120]] }],
    ['a short chart gives a pane at least 60', panes(1), 250, { priceH: 190, panes: [[190, 60]] }],
    ['four panes share 0.6 of 600', panes(4), 600, { priceH: 240, panes: [[240, 90], [330, 90], [420, 90], [510, 90]] }],
    ['a 0.9 ratio leaves the price pane 60 of 500', panes(1, { paneRatio: 0.9 }), 500, { priceH: 60, panes: [[60, 440]] }],
    ['overlays and a hidden pane', [instance(QZ, 'o'), ...panes(1, { visible: false })], 600, { priceH: 480, panes: [[480, 120]] }],
    [
      'a pane not shown on the interval leaves the layout',
      [...panes(1), ...panes(1, { visibility: { hours: { on: false, from: 1, to: 24 } } })],
      600,
      { priceH: 480, panes: [[480, 120]] },
    ],
    ['rounded tops, the last pane to the bottom', panes(3), 301, { priceH: 120, panes: [[120, 60], [180, 60], [240, 61]] }],
  ])('%s', (_name, list, h, expected) => {
    expect(layout(list as EngineInstance[], h)).toEqual(expected)
  })
})

describe('value texts', () => {
  const QZ = painterNamespace([])
  it.each([
    [25_000, 'default', '25.00K'],
    [-2_500_000, 'default', '-2.50M'],
    [3e9, 'default', '3.00B'],
    [9_999, 'default', '9999.00'],
    [12.345, 'default', '12.35'],
    [1.23456, 'default', '1.235'],
    [0.000123, 'default', '0.0001'],
    [NaN, 'default', '∅'],
    [Infinity, 2, '∅'],
    [3.14159, 2, '3.14'],
    [25_000, 0, '25000'],
  ])('%s with precision %s reads %s', (v, precision, text) => {
    expect(QZ.fmtIndicatorValue!(v, precision)).toBe(text)
  })
})

describe('plots', () => {
  const gap = [1, 2, N, 4, 5]
  const QZ = painterNamespace([
    { id: 'line', name: 'Line', plots: [PL.line('v', 'V', '#111111')], calc: fixed({ v: series(gap) }) },
    { id: 'br', name: 'Broken', plots: [PL.linebr('v', 'V', '#111111')], calc: fixed({ v: series(gap) }) },
    {
      id: 'breaks',
      name: 'Breaks',
      plots: [PL.line('v', 'V', '#111111')],
      calc: fixed({ v: series([1, 2, 3, 4]), breaks: Uint8Array.from([0, 0, 1, 0]) }),
    },
    {
      id: 'shifted',
      name: 'Shifted',
      plots: [PL.line('v', 'V', '#111111')],
      calc: fixed({ v: series([5, 6]), offsets: { v: 26 } }),
    },
  ])
  const draw = (id: string, o = context()) => {
    const fake = new RecordingContext2D()
    QZ.paintIndicatorOverlays!(asContext(fake), o, [instance(QZ, id)])
    return paths(fake).filter((p) => p.op === 'stroke')
  }

  it.each([
    ['a line bridges a gap', 'line', [['M5,99', 'L15,98', 'L35,96', 'L45,95']]],
    ['a linebr breaks there', 'br', [['M5,99', 'L15,98', 'M35,96', 'L45,95']]],
    ['every style breaks where the result says so', 'breaks', [['M5,99', 'L15,98', 'M25,97', 'L35,96']]],
  ])('%s', (_name, id, expected) => {
    expect(draw(id).map((p) => p.pts)).toEqual(expected)
  })

  it('draws a plot shifted by 26 bars 26 bars to the right, and enters the view from outside it', () => {
    expect(draw('shifted', context({ a: 26, b: 35 })).map((p) => p.pts)).toEqual([['M265,95', 'L275,94']])
    // With its first value left of the view the line still starts there.
    expect(draw('shifted', context({ a: 28, b: 35 })).map((p) => p.pts)).toEqual([['M265,95', 'L275,94']])
  })

  it('strokes each piece of a per-bar coloured line in the colour of the bar it ends on', () => {
    const ns = painterNamespace([
      {
        id: 'coloured',
        name: 'Coloured',
        plots: [PL.line('v', 'V', '#111111', { colorDown: '#222222' })],
        calc: fixed({ v: series([1, 2, 3, 4]), down: { v: Uint8Array.from([0, 0, 1, 1]) } }),
      },
    ])
    const fake = new RecordingContext2D()
    ns.paintIndicatorOverlays!(asContext(fake), context(), [instance(ns, 'coloured')])
    expect(paths(fake).map((p) => [p.style, p.pts])).toEqual([
      ['#111111', ['M5,99', 'L15,98']],
      ['#222222', ['M15,98', 'L25,97', 'L35,96']],
    ])
  })
})

describe('last-value labels', () => {
  const n = BARS.length
  const QZ = painterNamespace([
    { id: 'end', name: 'End', plots: [PL.line('v', 'V', '#111111')], calc: fixed({ v: series(Array(n - 2).fill(42)) }) },
    { id: 'stale', name: 'Stale', plots: [PL.line('v', 'V', '#111111')], calc: fixed({ v: series(Array(n - 3).fill(42)) }) },
    { id: 'low', name: 'Low', plots: [PL.line('v', 'V', '#111111')], calc: fixed({ v: series(Array(n).fill(-5)) }) },
  ])
  it.each([
    ['a value on the third bar from the end', 'end', {}, ['42.00']],
    ['a value four bars before the end', 'stale', {}, []],
    ['labels switched off', 'end', { labels: false }, []],
    ['a value outside the scale', 'low', {}, []],
    ['with the precision of the instance', 'end', { precision: 1 }, ['42.0']],
  ])('%s', (_name, id, patch, texts) => {
    const fake = new RecordingContext2D()
    QZ.paintIndicatorPanes!(asContext(fake), context({ a: 30, b: 39 }), [instance(QZ, id, patch)], { priceH: 100, panes: [] }, false)
    expect(callsOf(fake, 'fillText').map((c) => c[0])).toEqual(texts)
  })
})

describe('fills', () => {
  it('changes colour at the crossing bar of two lines without a gap', () => {
    const QZ = painterNamespace([
      {
        id: 'cross',
        name: 'Cross',
        plots: [PL.line('a', 'A', '#111111'), PL.line('b', 'B', '#222222')],
        fills: [FL('f', 'F', 'a', 'b', 'UP', { colorDown: 'DOWN' })],
        calc: fixed({ a: series([1, 2, 3, 4]), b: series([4, 3, 2, 1]) }),
      },
    ])
    const fake = new RecordingContext2D()
    QZ.paintIndicatorOverlays!(asContext(fake), context({ a: 0, b: 2 }), [instance(QZ, 'cross')])
    const fills = paths(fake).filter((p) => p.op === 'fill')
    expect(fills.map((f) => [f.style, f.pts])).toEqual([
      ['DOWN', ['M5,99', 'L15,98', 'L25,97', 'L25,98', 'L15,97', 'L5,96']],
      ['UP', ['M25,97', 'L35,96', 'L35,99', 'L25,98']],
    ])
  })

  it('fills between two levels across the plot', () => {
    const QZ = painterNamespace([
      {
        id: 'band',
        name: 'Band',
        hlines: [HL('hi', 'Hi', 70), HL('lo', 'Lo', 30)],
        fills: [FL('f', 'F', 'hi', 'lo', 'BAND')],
        calc: fixed({}),
      },
    ])
    const fake = new RecordingContext2D()
    QZ.paintIndicatorOverlays!(asContext(fake), context(), [instance(QZ, 'band')])
    expect(callsOf(fake, 'fillRect')).toEqual([[0, 30, 100, 40]])
  })
})

describe('panes', () => {
  const QZ = painterNamespace([
    {
      id: 'osc',
      name: 'Osc',
      pane: true,
      plots: [PL.line('v', 'V', '#111111')],
      calc: fixed({ v: series(Array(40).fill(50)) }),
    },
    { id: 'bounded', name: 'Bounded', pane: true, range: [0, 100], plots: [PL.line('v', 'V', '#111111')], calc: fixed({ v: series([]) }) },
    { id: 'infinite', name: 'Infinite', pane: true, plots: [PL.line('v', 'V', '#111111')], calc: fixed({ v: series([50, Infinity, 52]) }) },
  ])
  const pane = { top: 100, h: 100 }
  const paint = (inst: EngineInstance, hidden: boolean, h = pane.h) => {
    const fake = new RecordingContext2D()
    const layout = { priceH: 100, panes: [{ ind: inst, top: pane.top, h }] }
    QZ.paintIndicatorPanes!(asContext(fake), context({ priceH: 100 }), [inst], layout, hidden)
    const at = QZ.indicatorPaneAt!(pane.top + 50)!
    return { fake, hi: at.value(pane.top + 4), lo: at.value(pane.top + h - 4) }
  }

  it.each([
    ['all indicators hidden', instance(QZ, 'osc'), true],
    ['the instance switched off', instance(QZ, 'osc', { visible: false }), false],
    ['every plot hidden, no levels, no range', instance(QZ, 'osc', { plots: { v: { visible: false } } }), false],
  ])('%s: the pane keeps its edge and scales from -0.06 to 1.06', (_name, inst, hidden) => {
    const { fake, hi, lo } = paint(inst, hidden)
    expect(hi).toBeCloseTo(1.06, 12)
    expect(lo).toBeCloseTo(-0.06, 12)
    expect(callsOf(fake, 'moveTo')[0]).toEqual([0, 101])
    expect(setsOf(fake, 'strokeStyle')[0]).toBe('EDGE')
    expect(setsOf(fake, 'lineWidth')[0]).toBe(2)
    // Hidden panes show nothing else; the shown pane with hidden plots still has its ticks.
    if (hidden || inst.visible === false) expect(callsOf(fake, 'fillText')).toEqual([])
  })

  it('scales a single value one either side and a fixed range with its margins; ticks keep off the edges', () => {
    expect(paint(instance(QZ, 'osc'), false)).toMatchObject({ hi: expect.closeTo(51.12, 10), lo: expect.closeTo(48.88, 10) })
    const tall = paint(instance(QZ, 'bounded'), false)
    expect([tall.lo, tall.hi]).toEqual([expect.closeTo(-6, 10), expect.closeTo(106, 10)])
    // Step 50 over -6..106 in 100 px: 100 lies 9.5 px below the top, 0 lies 8.5 px above the bottom.
    expect(callsOf(tall.fake, 'fillText').map((c) => [c[0], c[1], c[2]])).toEqual([
      ['0', 106, 191.5],
      ['50', 106, 150.5],
      ['100', 106, 109.5],
    ])
    // Only finite values count.
    expect(paint(instance(QZ, 'infinite'), false)).toMatchObject({ hi: expect.closeTo(52.12, 10), lo: expect.closeTo(49.88, 10) })
    // Step 100 in 80 px: 100 would lie 8.5 px below the top and is left out.
    expect(callsOf(paint(instance(QZ, 'bounded'), false, 80).fake, 'fillText').map((c) => c[0])).toEqual(['0'])
  })
})

describe('candle colours', () => {
  const QZ = painterNamespace([
    {
      id: 'first',
      name: 'First',
      plots: [PL.bar('c', 'C', 'RED', { palette: ['P0', 'P1'] })],
      calc: fixed({ c: series([1, 1, 1, N, 1]), ci: { c: Float64Array.from([0, 1, N, 0, 0]) } }),
    },
    { id: 'second', name: 'Second', plots: [PL.bar('c', 'C', 'BLUE')], calc: fixed({ c: series([N, 1, N, N, 1]) }) },
  ])
  it('colours the visible bars; the later indicator wins a candle both colour', () => {
    const colors = QZ.indicatorBarColors!([instance(QZ, 'first'), instance(QZ, 'second')], BARS, 0, 3)!
    expect(Array.from({ length: 5 }, (_, i) => colors[i])).toEqual(['P0', 'BLUE', 'RED', undefined, undefined])
    expect(QZ.indicatorBarColors!([instance(QZ, 'second', { visible: false })], BARS, 0, 9)).toBeNull()
  })
})

describe('shapes', () => {
  // One mark at bar 2 (x 25) of value 50 (y 50), width 1: size 4.
  const mark = (shape: string, location: string, extra: Record<string, unknown> = {}) => {
    const QZ = painterNamespace([
      {
        id: 's',
        name: 'S',
        plots: [PL.shape('m', 'M', '#111111', shape as 'circle', location, extra)],
        calc: fixed({ m: series([N, N, 50]) }),
      },
    ])
    const fake = new RecordingContext2D()
    QZ.paintIndicatorOverlays!(asContext(fake), context(), [instance(QZ, 's')])
    return fake.calls.filter((c) => ['moveTo', 'lineTo', 'rect', 'arc', 'fillText'].includes(c.op)).map((c) => [c.op, ...c.args])
  }
  it.each([
    ['triangleup', 'abovebar', [['moveTo', 25, 36], ['lineTo', 29, 43.2], ['lineTo', 21, 43.2]]],
    ['triangledown', 'belowbar', [['moveTo', 25, 64], ['lineTo', 21, 56.8], ['lineTo', 29, 56.8]]],
    ['arrowup', 'absolute', [['moveTo', 25, 46], ['lineTo', 29, 53.2], ['lineTo', 21, 53.2]]],
    ['diamond', 'absolute', [['moveTo', 25, 46], ['lineTo', 29, 50], ['lineTo', 25, 54], ['lineTo', 21, 50]]],
    ['square', 'absolute', [['rect', 21.8, 46.8, 6.4, 6.4]]],
    ['circle', 'absolute', [['moveTo', 28.2, 50], ['arc', 25, 50, 3.2, 0, Math.PI * 2]]],
  ])('%s %s', (shape, location, ops) => {
    const got = mark(shape, location) as [string, ...number[]][]
    expect(got.length).toBe(ops.length)
    got.forEach((g, k) => {
      expect(g[0]).toBe(ops[k]![0])
      g.slice(1).forEach((v, j) => expect(v).toBeCloseTo(ops[k]![j + 1] as number, 9))
    })
  })

  it('a labelup is a box at least 14 wide, 5 below its point, with the text centred in white', () => {
    expect(mark('labelup', 'absolute', { text: 'Buy' })).toEqual([
      ['moveTo', 25, 50],
      ['lineTo', 20, 55],
      ['lineTo', 30, 55],
      ['rect', 11, 55, 28, 16],
      ['fillText', 'Buy', 25, 63],
    ])
  })
})

describe('objects', () => {
  const QZ = painterNamespace([
    {
      id: 'obj',
      name: 'Objects',
      objects: [
        { id: 'o', title: 'O', color: '#123456', width: 2 },
        { id: 'up', title: 'Up', color: 'UP', width: 1 },
        { id: 'dn', title: 'Down', color: 'DN', width: 1 },
        { id: 'vaUp', title: 'VA up', color: 'VAUP', width: 1 },
        { id: 'vaDn', title: 'VA down', color: 'VADN', width: 1 },
      ],
      calc: fixed({
        objects: [
          { type: 'line', obj: 'o', x1: 0, y1: 10, x2: 1, y2: 11, extend: 'right' },
          { type: 'line', obj: 'o', x1: 12, y1: 10, x2: 14, y2: 10 },
          { type: 'label', obj: 'o', x: 12, y: 20, text: 'far', pos: 'right' },
          { type: 'label', obj: 'o', x: 11, y: 20, text: 'near', pos: 'left' },
          { type: 'label', obj: 'o', x: -5, y: 30, text: 'stuck', pos: 'right', lift: true, span: [-5, 5] },
          { type: 'label', obj: 'o', x: 3, y: 50, text: 'S2', pos: 'up', stack: 2 },
          { type: 'profile', obj: 'up', rows: [{ lo: 0, hi: 10, up: 30, dn: 10, va: true }, { lo: 10, hi: 20, up: 10, dn: 0, va: false }] },
        ],
      }),
    },
  ])

  it('culls what lies more than 2 bars outside the view, extends lines, sticks and stacks labels, hugs profiles right', () => {
    const fake = new RecordingContext2D()
    QZ.paintIndicatorOverlays!(asContext(fake), context(), [instance(QZ, 'obj')])
    // The extended line runs on along its slope to the plot's right edge; the line from bar 12 is culled.
    expect(paths(fake).filter((p) => p.op === 'stroke').map((p) => p.pts)).toEqual([['M5,90', 'L100,80.5']])
    expect(callsOf(fake, 'fillText')).toEqual([
      ['near', 111, 80],
      // Scrolled out to the left while its level is on screen: at the left edge.
      ['stuck', 8, 68],
      // Two labels under it on the same bar: 36 px further down.
      ['S2', 35, 99],
    ])
    expect(callsOf(fake, 'fillRect').map((r) => r.map((v) => Math.round((v as number) * 10) / 10))).toEqual([
      [70, 90, 22.5, 9],
      [92.5, 90, 7.5, 9],
      [92.5, 80, 7.5, 9],
    ])
    expect(setsOf(fake, 'fillStyle').slice(-3)).toEqual(['VAUP', 'VADN', 'UP'])
  })

  it('skips objects of a hidden style', () => {
    const fake = new RecordingContext2D()
    QZ.paintIndicatorOverlays!(asContext(fake), context(), [instance(QZ, 'obj', { objects: { o: { visible: false } } })])
    expect(callsOf(fake, 'fillText')).toEqual([])
    expect(callsOf(fake, 'stroke')).toEqual([])
  })
})

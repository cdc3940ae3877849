import { describe, expect, it, vi } from 'vitest'
import type { EngineBar } from '../engine/types'
import { asContext, callsOf, RecordingContext2D, setsOf } from '../testing/recordingContext'
import { CHART_TYPES, heikinAshi, type SeriesView } from './chart-types'
import type { RenderCandles } from './candles'
import { createToolNamespace } from './host'

function bars(rows: [number, number, number, number][]): EngineBar[] {
  return rows.map(([o, h, l, c], k) => ({ t: k * 60_000, o, h, l, c, v: NaN }))
}

function setup(list: EngineBar[]) {
  const qz = createToolNamespace({ devicePixelRatio: () => 1 })
  qz.X = { bars: list } as never
  const ctx = new RecordingContext2D()
  const view = (a = 0, b = list.length - 1): SeriesView => ({
    bars: list,
    a,
    b,
    xOf: (i) => 10 + i * 10,
    yOf: (p) => 100 - p,
    bw: 7.4,
    spacing: 10,
    tint: null,
    plotW: 400,
    plotH: 100,
  })
  return { qz, ctx, view }
}

describe('Heikin Ashi', () => {
  it('averages each bar with the previous Heikin Ashi body', () => {
    const ha = heikinAshi(bars([[10, 14, 8, 12], [12, 13, 9, 10], [10, 18, 10, 17]]))
    expect(Array.from(ha.c.subarray(0, 3))).toEqual([11, 11, 13.75])
    expect(Array.from(ha.o.subarray(0, 3))).toEqual([11, 11, 11])
    expect(Array.from(ha.h.subarray(0, 3))).toEqual([14, 13, 18])
    expect(Array.from(ha.l.subarray(0, 3))).toEqual([8, 9, 10])
  })

  it('reuses its buffers when they are large enough', () => {
    const first = heikinAshi(bars([[1, 2, 0, 1]]))
    const second = heikinAshi(bars([[1, 2, 0, 1], [1, 3, 1, 2]]), first)
    expect(second.o).toBe(first.o)
    expect(second.n).toBe(2)
  })

  it('decides up bars on Heikin Ashi prices for the heikin type only', () => {
    // Bar 1 closes below its open but its Heikin Ashi close (11.5) is above its HA open (11).
    const { qz } = setup(bars([[10, 14, 8, 12], [12.5, 13, 10, 11]]))
    expect(qz.barUp!(1)).toBe(false)
    qz.chartType!.set('heikin')
    expect(qz.barUp!(1)).toBe(true)
  })
})

describe('chart types', () => {
  it('lists twelve types and ignores unknown ids', () => {
    const { qz } = setup(bars([[1, 2, 0, 1]]))
    expect(qz.chartType!.types.map((t) => t.id)).toEqual(CHART_TYPES.map((t) => t.id))
    expect(qz.chartType!.types).toHaveLength(12)
    const draw = vi.fn()
    qz.draw = draw
    qz.chartType!.set('renko')
    expect(qz.chartType!.get()).toBe('candles')
    expect(draw).not.toHaveBeenCalled()
    qz.chartType!.set('line')
    expect(qz.chartType!.get()).toBe('line')
    expect(draw).toHaveBeenCalledTimes(1)
    for (const t of CHART_TYPES) expect(qz.ICONS!['ctype-' + t.id]).toMatch(/^<g transform="scale\(1\.1667\)">.+<\/g>$/)
  })

  it('counts a bar as up against the previous close with prevClose on', () => {
    const { qz } = setup(bars([[10, 11, 9, 10], [12, 12, 10, 11]]))
    expect(qz.barUp!(1)).toBe(false)
    qz.candleStyle = { upColor: null, downColor: null, body: true, borders: false, wick: true, prevClose: true }
    expect(qz.barUp!(1)).toBe(true)
    expect(qz.barUp!(0)).toBe(true)
  })

  it('leaves candles to the engine and paints hollow and Heikin Ashi through the candle painter', () => {
    const { qz, ctx, view } = setup(bars([[10, 14, 8, 12], [12, 13, 9, 10]]))
    expect(qz.renderSeries!(asContext(ctx), view())).toBe(false)
    const render = vi.spyOn(qz as { renderCandles: RenderCandles }, 'renderCandles')
    qz.chartType!.set('hollow')
    expect(qz.renderSeries!(asContext(ctx), view())).toBe(true)
    expect(render.mock.calls[0]![2]).toMatchObject({ hollow: true, count: 2 })
    qz.chartType!.set('heikin')
    qz.renderSeries!(asContext(ctx), view())
    const list = render.mock.calls[1]![1]
    expect(list[1]).toMatchObject({ top: 100 - 11, bottom: 100 - 11, high: 100 - 13, low: 100 - 9 })
    delete qz.renderCandles
    expect(qz.renderSeries!(asContext(ctx), view())).toBe(false)
  })

  it('draws lines from one bar before the first visible to one after the last', () => {
    const list = bars(Array.from({ length: 10 }, (_, k) => [k, k + 1, k - 1, k] as [number, number, number, number]))
    const { qz, ctx, view } = setup(list)
    qz.chartType!.set('line')
    qz.renderSeries!(asContext(ctx), view(3, 6))
    expect(callsOf(ctx, 'moveTo')).toEqual([[30, 100 - 2]])
    expect(callsOf(ctx, 'lineTo').at(-1)).toEqual([80, 100 - 7])
    expect(setsOf(ctx, 'lineWidth')).toEqual([2])
  })

  it('draws columns from the close to the bottom of the price pane', () => {
    const { qz, ctx, view } = setup(bars([[1, 3, 0, 2], [2, 3, 0, 1]]))
    qz.chartType!.set('columns')
    qz.renderSeries!(asContext(ctx), view())
    expect(callsOf(ctx, 'rect')).toEqual([
      [10 - 3.7, 98, 7.4, 2],
      [20 - 3.7, 99, 7.4, 1],
    ])
    expect(setsOf(ctx, 'globalAlpha')).toEqual([0.85])
  })

  it('puts the baseline half-way between the visible closes and draws nothing without visible bars', () => {
    const { qz, ctx, view } = setup(bars([[1, 5, 0, 2], [2, 9, 1, 8], [8, 9, 0, 4]]))
    qz.chartType!.set('baseline')
    qz.renderSeries!(asContext(ctx), view())
    // Closes 2..8: baseline 5 at y 95, drawn as round(y) + 0.5.
    expect(callsOf(ctx, 'rect')).toEqual([
      [0, 0, 400, 95.5],
      [0, 95.5, 400, 100 - 95.5],
    ])
    const empty = new RecordingContext2D()
    expect(qz.renderSeries!(asContext(empty), view(2, 1))).toBe(true)
    expect(callsOf(empty, 'stroke')).toHaveLength(0)
  })

  it('colours bars by tint first', () => {
    const { qz, ctx, view } = setup(bars([[1, 3, 0, 2], [2, 3, 0, 1]]))
    qz.chartType!.set('hilo')
    const tint: (string | undefined)[] = []
    tint[1] = '#123456'
    qz.renderSeries!(asContext(ctx), { ...view(), tint })
    expect(setsOf(ctx, 'fillStyle')).toEqual(['#47b990', '#d6636e', '#123456'])
  })
})

import { describe, expect, it } from 'vitest'
import { asContext, callsOf, RecordingContext2D, setsOf } from '../testing/recordingContext'
import { DOWN_MATERIAL, UP_MATERIAL, type CandleEntry } from './candles'
import { createToolNamespace } from './host'

function painter(style?: Record<string, unknown>) {
  const qz = createToolNamespace({ devicePixelRatio: () => 1 })
  if (style) qz.candleStyle = { upColor: null, downColor: null, body: true, borders: false, wick: true, prevClose: false, ...style } as never
  const ctx = new RecordingContext2D()
  return { qz, ctx, paint: (list: CandleEntry[], bw: number, spacing?: number, hollow = false) => qz.renderCandles!(asContext(ctx), list, { bw, spacing, hollow }) }
}

function candle(x: number, up: boolean, high: number, top: number, bottom: number, low: number): CandleEntry {
  return { x, up, high, top, bottom, low }
}

describe('candle painter', () => {
  it('merges bars that share a device pixel into one column', () => {
    const { ctx, paint } = painter()
    // Spacing 0.25 px at DPR 1: four bars on one device pixel.
    paint(
      [candle(10.0, true, 50, 55, 60, 70), candle(10.25, false, 40, 45, 50, 52), candle(10.4, true, 58, 60, 62, 90), candle(10.6, false, 52, 54, 58, 60)],
      0.25,
      0.25,
    )
    const rects = callsOf(ctx, 'rect')
    expect(rects).toHaveLength(2)
    // Pixel 10 holds three bars (two up), pixel 11 one down bar.
    expect(rects[0]).toEqual([10, 40, 1, 50])
    expect(setsOf(ctx, 'fillStyle')).toContain(UP_MATERIAL.flat)
    expect(rects[1]).toEqual([11, 52, 1, 8])
    expect(setsOf(ctx, 'fillStyle')).toContain(DOWN_MATERIAL.flat)
    expect(callsOf(ctx, 'stroke')).toHaveLength(0)
  })

  it('colours a merged column up when at least half of its bars are up', () => {
    const { ctx, paint } = painter()
    paint([candle(5, true, 0, 1, 2, 3), candle(5.1, false, 0, 1, 2, 3), candle(5.2, false, 0, 1, 2, 3), candle(5.3, true, 0, 1, 2, 3)], 0.25, 0.25)
    expect(setsOf(ctx, 'fillStyle')).toEqual([UP_MATERIAL.flat])
  })

  it('draws narrow bodies in the flat first stop and wide ones with the three-stop gradient', () => {
    const narrow = painter()
    narrow.paint([candle(20, true, 10, 20, 40, 50)], 2.5, 4.3)
    expect(callsOf(narrow.ctx, 'createLinearGradient')).toHaveLength(0)
    expect(callsOf(narrow.ctx, 'fill').length).toBeGreaterThan(0)
    expect(setsOf(narrow.ctx, 'fillStyle')).toContain(UP_MATERIAL.flat)

    const wide = painter()
    wide.paint([candle(20, false, 10, 20, 60, 70)], 10, 22)
    const grads = wide.ctx.calls.filter((c) => c.op === 'createLinearGradient')
    expect(grads[0]!.args).toEqual([0, 0, 0, 1])
    const body = setsOf(wide.ctx, 'fillStyle').find((f) => typeof f === 'object') as { stops: [number, string][] }
    expect(body.stops).toEqual([
      [0, DOWN_MATERIAL.stops[0]],
      [0.55, DOWN_MATERIAL.stops[1]],
      [1, DOWN_MATERIAL.stops[2]],
    ])
    // The gradient is stretched over the body by the transform in force at the fill.
    expect(callsOf(wide.ctx, 'setTransform')).toContainEqual([1, 0, 0, 40, 0, 20])
  })

  it('with bodies off draws outlines and wicks only outside the body', () => {
    const { ctx, paint } = painter({ body: false })
    paint([candle(30, true, 10, 20, 40, 50)], 8, 12)
    const rects = callsOf(ctx, 'rect') as number[][]
    // Two wick pieces: high to body top, body bottom to low.
    const wicks = rects.filter((r) => r[2]! <= 2)
    expect(wicks.map((r) => [r[1], r[3]])).toEqual([
      [10, 10],
      [40, 10],
    ])
    expect(callsOf(ctx, 'stroke').length).toBeGreaterThan(0)
    expect(setsOf(ctx, 'shadowBlur')).toEqual([])
  })

  it('keeps a gap between bodies and gives body and wick the same parity', () => {
    const { ctx, paint } = painter({ wick: true })
    // bw 16.28 at spacing 10: body at most 9 px, wick 2 px, so the body shrinks to 8.
    paint([candle(100, true, 10, 20, 60, 70)], 16.28, 10)
    expect(callsOf(ctx, 'rect')).toEqual([[99, 10, 2, 60]])
    const radius = Math.min(2.6 * (16.28 / 13.92), 4)
    const bodyStart = (callsOf(ctx, 'moveTo') as number[][]).find((m) => m[0]! > 0 && m[1] === 20)!
    expect(bodyStart[0]).toBeCloseTo(96 + radius, 9)
    const corner = (callsOf(ctx, 'arcTo') as number[][]).find((a) => a[0]! > 0)!
    expect(corner.slice(0, 2)).toEqual([104, 20])
  })

  it('derives a material from a user colour and keeps it', () => {
    const { ctx, paint } = painter({ upColor: '#3366ff' })
    paint([candle(20, true, 10, 20, 60, 70)], 10, 22)
    const grad = setsOf(ctx, 'fillStyle').find((f) => typeof f === 'object') as { stops: [number, string][] }
    expect(grad.stops.map((s) => s[1])).toEqual(['#547eff', '#3366ff', '#2c58db'])
  })
})

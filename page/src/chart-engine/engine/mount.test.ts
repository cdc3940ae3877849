import { describe, expect, it } from 'vitest'
import { context, createHarness, hourly } from '../testing/harness'
import { normalizeBars } from './bars'
import { barCandle } from './barCandle'
import type { CandleInput } from './types'

function sizedBox(w: number, h: number): HTMLDivElement {
  const box = document.createElement('div')
  Object.defineProperty(box, 'clientWidth', { value: w })
  Object.defineProperty(box, 'clientHeight', { value: h })
  return box
}

describe('mounting', () => {
  it('sizes the canvas on attach and paints it at the next animation frame', () => {
    const h = createHarness({ dpr: 2 })
    h.engine.setData(context(), hourly(50), null)
    h.frames()
    h.engine.detach()
    const frames: number[] = []
    h.engine.onFrame(() => frames.push(h.now()))
    h.ctx.calls.length = 0
    h.engine.attach(h.canvas, sizedBox(640, 360))
    expect([h.canvas.width, h.canvas.height]).toEqual([1280, 720])
    expect(h.ctx.calls).toEqual([])
    expect(frames).toEqual([])
    h.frames(1)
    expect(frames.length).toBe(1)
    expect(h.ctx.calls.length).toBeGreaterThan(0)
  })

  it('paints at once where there is no animation frame to wait for', () => {
    const h = createHarness({ animationFrames: false })
    h.engine.setData(context(), hourly(50), null)
    h.engine.detach()
    h.ctx.calls.length = 0
    h.engine.attach(h.canvas, sizedBox(640, 360))
    expect(h.ctx.calls.length).toBeGreaterThan(0)
  })
})

describe('bars from candles', () => {
  it('takes candles that already are bars as they are and copies the others with their volume', () => {
    const bar = { t: 1, o: 1, h: 2, l: 0, c: 1.5, v: 3 }
    const unknown = { t: 2, o: 1, h: 2, l: 0, c: 1, v: NaN }
    const cases: [string, CandleInput, number, boolean][] = [
      ['a bar', bar, 3, true],
      ['a bar of unknown volume', unknown, NaN, true],
      ['a host candle', { t: 3, o: 1, h: 2, l: 0, c: 1, tickVolume: 7, realVolume: 0 }, 7, false],
      ['an unknown v beside a tick volume', { t: 4, o: 1, h: 2, l: 0, c: 1, v: NaN, tickVolume: 5 }, 5, false],
      ['an infinite v', { t: 5, o: 1, h: 2, l: 0, c: 1, v: Infinity, tickVolume: 6 }, 6, false],
      ['no volume at all', { t: 6, o: 1, h: 2, l: 0, c: 1 }, NaN, false],
      ['a read candle', barCandle(7, 1, 2, 0, 1, 8, 0)!, 8, true],
      ['a read candle of unknown volume', barCandle(8, 1, 2, 0, 1, null, null)!, NaN, false],
    ]
    const out = normalizeBars(cases.map((c) => c[1]))
    cases.forEach(([what, candle, v, same], k) => {
      expect(out[k]!.v, what).toBe(v)
      expect(out[k] === candle, what).toBe(same)
      expect([out[k]!.t, out[k]!.o, out[k]!.h, out[k]!.l, out[k]!.c], what).toEqual([
        candle.t,
        candle.o,
        candle.h,
        candle.l,
        candle.c,
      ])
    })
  })

  it('takes a run of read candles in one piece and still drops those out of time order', () => {
    const c = (t: number, v: number | null = 1) => barCandle(t, 1, 2, 0, 1.5, v, null)!
    const list: CandleInput[] = [c(1), c(2), c(2), c(3), { t: 4, o: 1, h: 2, l: 0, c: 1, tickVolume: 3 }, c(5, null), c(4), c(6)]
    const out = normalizeBars(list)
    expect(out.map((b) => b.t)).toEqual([1, 2, 3, 4, 5, 6])
    expect(out.map((b) => b.v)).toEqual([1, 1, 1, 3, NaN, 1])
    expect(out[0]).toBe(list[0])
    expect(out[5]).toBe(list[7])
    // The list of the engine is its own: changing the candles' list later changes no bar.
    const all = [c(1), c(2), c(3)]
    const bars = normalizeBars(all)
    all[1] = c(9)
    expect(bars.map((b) => b.t)).toEqual([1, 2, 3])
  })

  it.each([
    ['a price that is not finite', [1, NaN, 2, 0, 1, 1, 0]],
    ['a high below the close', [1, 1, 1.5, 0, 1.6, 1, 0]],
    ['a low above the open', [1, 1, 2, 1.1, 1.5, 1, 0]],
    ['an infinite volume', [1, 1, 2, 0, 1, Infinity, 0]],
    ['a time that is not finite', [Infinity, 1, 2, 0, 1, 1, 0]],
  ] as const)('makes no candle bar of %s', (_what, [t, o, h, l, c, tv, rv]) => {
    expect(barCandle(t, o, h, l, c, tv, rv)).toBeNull()
  })

  it('keeps the bars of the candles a new list shares and reads the rest again', () => {
    const { engine } = createHarness({ animationFrames: false })
    const candles = hourly(40).map((c) => ({ ...c, tickVolume: 10 }))
    engine.setData(context(), candles, null)
    const first = engine.data()
    const last = candles[39]!
    const tick = [...candles.slice(0, 39), { ...last, c: last.c + 0.0001, h: last.h + 0.0001, tickVolume: 11 }]
    engine.setData(context(), tick, null)
    expect(engine.data()[0]).toBe(first[0])
    expect(engine.data()[38]).toBe(first[38])
    expect(engine.data()).toEqual(normalizeBars(tick))

    // A list whose earlier candles were not all kept is read whole.
    const gap = [...tick.slice(0, 10), { ...tick[9]! }, ...tick.slice(10)]
    engine.setData(context(), gap, null)
    const next = [...gap.slice(0, 40), { ...gap[40]!, c: gap[40]!.c - 0.0001, l: gap[40]!.l - 0.0001 }]
    engine.setData(context(), next, null)
    expect(engine.data()).toEqual(normalizeBars(next))

    // The same list changed in place is read whole as well.
    engine.setData(context(), tick, null)
    tick[5] = { ...tick[5]!, c: tick[5]!.o }
    engine.setData(context(), tick, null)
    expect(engine.data()[5]!.c).toBe(tick[5]!.o)
  })
})

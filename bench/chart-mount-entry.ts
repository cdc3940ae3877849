// The page side of the chart mount benchmark: our engine and the klinecharts library, each
// mounted on a fresh full-window canvas and given the same bars, in turn.

import { dispose, init } from 'klinecharts'
import { ChartEngine } from '../page/src/chart-engine/engine/ChartEngine'
import { chartContext } from '../page/src/chart-engine/feeds'
import type { CandleInput } from '../page/src/chart-engine/engine/types'
import { readCandle } from '../page/src/market/replies'
import { minuteBars } from './bench-data'

// The time when a frame callback runs: one asked for after a library's own runs after that one's
// paint. (The callback's own argument is the frame's start, the same for all of them.)
function frame(): Promise<number> {
  return new Promise((done) => requestAnimationFrame(() => done(performance.now())))
}

function box(): HTMLDivElement {
  const b = document.createElement('div')
  b.style.cssText = 'position:fixed;inset:0;overflow:hidden;background:#15171e'
  document.body.appendChild(b)
  return b
}

export interface Mount {
  mountMs: number
  firstRenderMs: number
  /** The backing-store size of each canvas after the first frame, as "WxH". */
  canvases: string
}

const sizes = (b: HTMLElement) => [...b.querySelectorAll('canvas')].map((c) => `${c.width}x${c.height}`).join(' ')

/** FNV-1a of a canvas's pixels. */
function pixelHash(canvas: HTMLCanvasElement): string {
  const px = new Uint32Array(canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data.buffer)
  let h = 2166136261
  for (let i = 0; i < px.length; i++) h = Math.imul(h ^ px[i]!, 16777619)
  return (h >>> 0).toString(16)
}

/** What our chart paints of the bars, with the volume shown too: the hash of its first frame. */
async function oursPainted(data: readonly CandleInput[]): Promise<string> {
  const b = box()
  const canvas = document.createElement('canvas')
  canvas.style.cssText = 'position:absolute;left:0;top:0'
  b.appendChild(canvas)
  const engine = new ChartEngine()
  engine.attach(canvas, b)
  engine.setData(context(), data, { bid: data[data.length - 1]!.c, ask: null })
  engine.addIndicator('volume')
  await frame()
  await frame()
  const hash = pixelHash(canvas)
  engine.dispose()
  b.remove()
  return hash
}

const context = () => chartContext({ key: 'bench|X|1m', symbol: 'X', interval: '1m', stepMs: 60_000, digits: 5 })

async function ours(data: readonly CandleInput[]): Promise<Mount> {
  const b = box()
  const canvas = document.createElement('canvas')
  canvas.style.cssText = 'position:absolute;left:0;top:0'
  b.appendChild(canvas)
  await frame()
  const started = performance.now()
  const engine = new ChartEngine()
  engine.attach(canvas, b)
  engine.setData(context(), data, { bid: data[data.length - 1]!.c, ask: null })
  const mountMs = performance.now() - started
  // This frame callback runs after the one the engine asked for, so after its paint.
  const firstRenderMs = (await frame()) - started
  const canvases = sizes(b)
  engine.dispose()
  b.remove()
  return { mountMs, firstRenderMs, canvases }
}

async function kline(data: { timestamp: number; open: number; high: number; low: number; close: number; volume: number }[]): Promise<Mount> {
  const b = box()
  await frame()
  const started = performance.now()
  const chart = init(b)!
  chart.setSymbol({ ticker: 'X', pricePrecision: 5, volumePrecision: 0 })
  chart.setPeriod({ span: 1, type: 'minute' })
  chart.setDataLoader({ getBars: ({ callback }) => callback(data, false) })
  const mountMs = performance.now() - started
  const firstRenderMs = (await frame()) - started
  const canvases = sizes(b)
  dispose(b)
  b.remove()
  return { mountMs, firstRenderMs, canvases }
}

async function run(count: number, rounds: number) {
  document.body.style.margin = '0'
  const plain = minuteBars(count).map((d) => ({ ...d, realVolume: 0 }))
  // The candles as the readers of host answers make them: what the data store hands the engine.
  const host = plain.map(
    (d) => readCandle({ timestamp: d.t, symbol: 'X', open: d.o, high: d.h, low: d.l, close: d.c, tickVolume: d.tickVolume, realVolume: 0 }, 'X')!,
  )
  // The same candles as engine bars, which the engine takes as they are.
  const bars = plain.map((d) => ({ t: d.t, o: d.o, h: d.h, l: d.l, c: d.c, v: d.tickVolume }))
  const theirs = plain.map((d) => ({ timestamp: d.t, open: d.o, high: d.h, low: d.l, close: d.c, volume: d.tickVolume }))
  const results: { bars: Mount[]; host: Mount[]; plain: Mount[]; kline: Mount[] } = { bars: [], host: [], plain: [], kline: [] }
  const steps: [Mount[], () => Promise<Mount>][] = [
    [results.bars, () => ours(bars)],
    [results.host, () => ours(host)],
    [results.plain, () => ours(plain)],
    [results.kline, () => kline(theirs)],
  ]
  for (let r = 0; r < rounds; r++) {
    // A different one goes first each round, so none always meets another's garbage.
    for (let k = 0; k < steps.length; k++) {
      const [list, step] = steps[(k + r) % steps.length]!
      list.push(await step())
    }
  }
  // The three forms of the same candles must paint the same pixels.
  const pixels = { bars: await oursPainted(bars), host: await oursPainted(host), plain: await oursPainted(plain) }
  return { ...results, pixels }
}

;(window as unknown as { runMountBench: typeof run }).runMountBench = run

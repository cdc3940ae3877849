// The page side of the chart paint benchmark: one engine on a full-window canvas, fed with
// synthetic one-minute bars, driven by wheel events one per animation frame.

import { ChartEngine } from '../page/src/chart-engine/engine/ChartEngine'
import { chartContext } from '../page/src/chart-engine/feeds'
import { frame, fullWindowEngine, minuteBars as bars } from './bench-data'

interface Series {
  engine: number[]
  frame: number[]
}

async function sequence(
  engine: ChartEngine,
  canvas: HTMLCanvasElement,
  frames: number,
  step: (k: number) => WheelEventInit,
): Promise<Series> {
  const s: Series = { engine: [], frame: [] }
  const r = canvas.getBoundingClientRect()
  let last = await frame()
  for (let k = 0; k < frames; k++) {
    canvas.dispatchEvent(
      new WheelEvent('wheel', {
        clientX: r.left + r.width * 0.6,
        clientY: r.top + r.height * 0.5,
        cancelable: true,
        ...step(k),
      }),
    )
    const t = await frame()
    s.frame.push(t - last)
    s.engine.push(engine.lastPaintMs)
    last = t
  }
  return s
}

/** Five indicator panes and three overlays, as a busy chart has them. */
const PANES = ['volume', 'rsi', 'macd', 'dmi', 'stoch']
const OVERLAYS = ['bb', 'ema', 'ichimoku']

async function run(count: number, indicators = false) {
  const { engine, canvas, box } = fullWindowEngine()
  const data = bars(count)
  const context = chartContext({ key: 'bench|X|1m', symbol: 'X', interval: '1m', stepMs: 60_000, digits: 5 })
  await frame()
  const started = performance.now()
  engine.setData(context, data, { bid: data[data.length - 1]!.c, ask: null })
  const setDataMs = performance.now() - started
  await frame()
  const firstRender = performance.now() - started
  const firstPaint = engine.lastPaintMs
  if (indicators) for (const id of [...OVERLAYS, ...PANES]) engine.addIndicator(id)
  // Let the first frame's easing settle.
  for (let k = 0; k < 20; k++) await frame()
  const scroll = await sequence(engine, canvas, 100, () => ({ deltaX: 18, deltaY: 0 }))
  const zoom = await sequence(engine, canvas, 100, (k) => ({ deltaX: 0, deltaY: k < 50 ? 150 : -150 }))
  engine.resetView()
  engine.setTimeWindow({ from: data[data.length - 700]!.t, to: data[data.length - 1]!.t })
  for (let k = 0; k < 20; k++) await frame()
  const scrollFar = await sequence(engine, canvas, 100, () => ({ deltaX: 30, deltaY: 0 }))
  const bitmap = { w: canvas.width, h: canvas.height, dpr: devicePixelRatio }
  engine.dispose()
  box.remove()
  return { setDataMs, firstRender, firstPaint, scroll, zoom, scrollFar, bitmap }
}

;(window as unknown as { runChartBench: typeof run }).runChartBench = run

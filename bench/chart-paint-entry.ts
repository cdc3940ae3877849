// The page side of the chart paint benchmark: one engine on a full-window canvas, fed with
// synthetic one-minute bars, driven by wheel events one per animation frame.

import { ChartEngine } from '../page/src/chart-engine/engine/ChartEngine'
import type { ChartDrawing } from '../page/src/chart-engine/engine/types'
import { chartContext } from '../page/src/chart-engine/feeds'
import { LINE_PAINTERS, TOOLS, toolById } from '../page/src/chart-engine/tools'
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

const TEXTS = ['Breakout', 'Support', 'Target zone', 'Retest\nthen short']

/** Anchors a drawing of the tool takes: positions need three, click paths four, freehand a stroke. */
function anchorCount(type: string): number {
  const pts = toolById(type)!.pts
  if (type === 'LineToolRiskRewardLong' || type === 'LineToolRiskRewardShort') return 3
  return pts === -1 ? 4 : pts === -2 ? 12 : pts
}

/** n drawings of the line tools (or of all 87 tools) in turn, their anchors spread over the plot with a fixed seed. */
function benchDrawings(engine: ChartEngine, n: number, all: boolean): ChartDrawing[] {
  const X = engine.qz.X!
  const ids = all ? TOOLS.map((t) => t.id) : Object.keys(LINE_PAINTERS)
  let seed = 4242
  const rnd = () => {
    seed = (seed * 16807) % 2147483647
    return seed / 2147483647
  }
  return Array.from({ length: n }, (_, k) => {
    const type = ids[k % ids.length]!
    const count = anchorCount(type)
    const u0 = 0.1 + rnd() * 0.6
    const v0 = 0.15 + rnd() * 0.6
    const pts = Array.from({ length: count }, (_, j) => {
      const u = Math.min(0.95, u0 + j * (count > 7 ? 0.01 : 0.04 + rnd() * 0.1))
      const v = Math.min(0.9, Math.max(0.05, v0 + (rnd() - 0.5) * 0.3))
      return { i: X.i(u * X.w), p: X.p(v * X.h) }
    })
    const d: ChartDrawing = { id: k + 1, type, pts, props: {} }
    if (k % 3 === 0) d.text = TEXTS[k % TEXTS.length]!
    return d
  })
}

/**
 * The same 100-frame scroll (18 pixels a frame, 25 frames each way so the drawings stay on the
 * plot) without drawings and with n drawings of the line tools (or of all tools); counts the text measurements
 * after the first frame with drawings.
 */
async function runDrawings(count: number, n: number, all = false) {
  const { engine, canvas, box } = fullWindowEngine()
  const data = bars(count)
  const context = chartContext({ key: 'bench|X|1m', symbol: 'X', interval: '1m', stepMs: 60_000, digits: 5 })
  await frame()
  engine.setData(context, data, { bid: data[data.length - 1]!.c, ask: null })
  for (let k = 0; k < 20; k++) await frame()
  // From the live edge into the past and back, twice.
  const wave = (k: number): WheelEventInit => ({ deltaX: Math.floor(k / 25) % 2 === 0 ? -18 : 18, deltaY: 0 })
  const plain = await sequence(engine, canvas, 100, wave)
  const st = engine.qz.state!
  st.drawings.push(...benchDrawings(engine, n, all))
  engine.notify()
  await frame()
  const proto = CanvasRenderingContext2D.prototype
  const measure = proto.measureText
  let measured = 0
  proto.measureText = function (this: CanvasRenderingContext2D, text: string) {
    measured++
    return measure.call(this, text)
  }
  const drawn = await sequence(engine, canvas, 100, wave)
  proto.measureText = measure
  const X = engine.qz.X!
  const onScreen = st.drawings.filter((d) => d.pts.some((q) => X.x(q.i) >= 0 && X.x(q.i) <= X.w)).length
  engine.dispose()
  box.remove()
  return { plain, drawn, measured, onScreen }
}

;(window as unknown as { runChartBench: typeof run; runDrawingsBench: typeof runDrawings }).runChartBench = run
;(window as unknown as { runDrawingsBench: typeof runDrawings }).runDrawingsBench = runDrawings

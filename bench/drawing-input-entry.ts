// The page side of the drawing input benchmark: one engine on a full-window canvas with one-minute
// bars; pointer moves over the plot with no drawings and with 500 mixed drawings, and drawing
// commands on a chart of 1,000 drawings.

import type { StoredDrawing } from '../page/src/chart-engine/engine/types'
import { chartContext } from '../page/src/chart-engine/feeds'
import { TOOLS } from '../page/src/chart-engine/tools/catalogue'
import { frame, fullWindowEngine, minuteBars as bars, type BenchBar } from './bench-data'

type Bar = BenchBar

/** `n` drawings of every tool in turn, spread over the visible bars and prices. */
function mixed(n: number, data: Bar[], visible: number): StoredDrawing[] {
  const out: StoredDrawing[] = []
  const last = data.length - 1
  const lo = Math.min(...data.slice(-visible).map((b) => b.l))
  const hi = Math.max(...data.slice(-visible).map((b) => b.h))
  let seed = 777
  const rnd = () => {
    seed = (seed * 16807) % 2147483647
    return seed / 2147483647
  }
  for (let k = 0; k < n; k++) {
    const tool = TOOLS[k % TOOLS.length]!
    const count = tool.pts === -2 ? 30 : tool.pts === -1 ? 5 : tool.id.startsWith('LineToolRiskReward') ? 3 : tool.pts
    const start = last - Math.floor(rnd() * visible)
    const pts = Array.from({ length: count }, (_, j) => ({
      t: data[Math.max(0, Math.min(last, start + j * (tool.pts === -2 ? 1 : 6)))]!.t,
      p: lo + (hi - lo) * rnd(),
    }))
    out.push({ id: k + 1, type: tool.id, pts, ...(tool.id === 'LineToolEmoji' ? { extra: '🚀' } : {}) })
  }
  return out
}

function moves(canvas: HTMLCanvasElement, count: number): number[] {
  const r = canvas.getBoundingClientRect()
  const out: number[] = []
  for (let k = 0; k < count; k++) {
    const x = r.left + r.width * (0.05 + ((k * 37) % 100) / 115)
    const y = r.top + r.height * (0.05 + ((k * 53) % 100) / 125)
    const e = new PointerEvent('pointermove', { clientX: x, clientY: y, bubbles: true })
    const t0 = performance.now()
    canvas.dispatchEvent(e)
    out.push(performance.now() - t0)
  }
  return out
}

async function run() {
  const { engine, canvas, box } = fullWindowEngine()
  const data = bars(5000)
  engine.setData(chartContext({ key: 'bench|X|1m', symbol: 'X', interval: '1m', stepMs: 60_000, digits: 5 }), data, null)
  for (let k = 0; k < 10; k++) await frame()
  const visible = Math.floor(canvas.getBoundingClientRect().width / 22)
  const base = engine.exportState()

  moves(canvas, 100)
  const bare = moves(canvas, 500)
  engine.importState({ ...base, drawings: { X: mixed(500, data, visible) } })
  for (let k = 0; k < 5; k++) await frame()
  moves(canvas, 100)
  const busy = moves(canvas, 500)

  engine.importState({ ...base, drawings: { X: mixed(1000, data, visible) } })
  await frame()
  const id = engine.getSnapshot().drawings > 0 ? 1 : 0
  const command = (n: number) => {
    const out: number[] = []
    for (let k = 0; k < n; k++) {
      const t0 = performance.now()
      engine.setDrawingLocked(id, k % 2 === 0)
      out.push(performance.now() - t0)
    }
    return out
  }
  command(20)
  engine.importState({ ...base, drawings: { X: mixed(1000, data, visible) } })
  const plain = command(100)
  const history = (engine as unknown as { history: { undo: { snapshot: string }[] } }).history.undo
  const entries = history.length
  const chars = history.reduce((s, e) => s + e.snapshot.length, 0)
  const stop = engine.onDrawingOp(() => {})
  const fed = command(100)
  stop()
  const bitmap = { w: canvas.width, h: canvas.height, dpr: devicePixelRatio }
  engine.dispose()
  box.remove()
  return { bare, busy, plain, fed, entries, chars, bitmap }
}

;(window as unknown as { runDrawingBench: typeof run }).runDrawingBench = run

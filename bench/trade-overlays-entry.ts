// The page side of the trade overlay benchmark: the order magnet's capped search behind a prepare
// hook of about 1 µs, and the paint of a frame with 20 trade lines beside none.

import { chartContext } from '../page/src/chart-engine/feeds'
import { frame, fullWindowEngine, minuteBars as bars } from './bench-data'

// The page's clock is coarse (about 100 µs without cross-origin isolation), so the hook's cost
// is a loop calibrated once to about 1 µs rather than a wait on the clock.
let sink = 0
function work(n: number): void {
  let x = sink
  for (let i = 0; i < n; i++) x = (x * 1103515245 + 12345) % 2147483648
  sink = x
}
function calibrate(): number {
  const n = 1_000_000
  const t = performance.now()
  work(n)
  const us = (performance.now() - t) * 1000
  return Math.max(1, Math.round(n / us))
}

function setup(fine = false) {
  const { engine, canvas } = fullWindowEngine()
  const data = bars(10_000)
  const context = chartContext({ key: 'bench|X|1m', symbol: 'X', interval: '1m', stepMs: 60_000, ...(fine ? { digits: 9, tickSize: 1e-9 } : { digits: 5, tickSize: 0.00001 }) })
  const last = data[data.length - 1]!.c
  engine.setData(context, data, { bid: last, ask: last + 0.00012 })
  return { engine, canvas, last }
}

async function runMagnetBench(rounds: number) {
  // A tick of 10^-9 puts far more than 20,000 candidate stops within the search window.
  const { engine, canvas } = setup(true)
  for (let k = 0; k < 20; k++) await frame()
  // A hook that never yields a valid volume: every search runs to the cap.
  const perUs = calibrate()
  let hookCalls = 0
  engine.prepareKvOrderPlan = (plan) => {
    hookCalls++
    work(perUs)
    return { ...(plan as object), riskError: 'volume_below_min' }
  }
  engine.setKvMagnet(true)
  const r = canvas.getBoundingClientRect()
  const press = (type: string, cy: number) =>
    canvas.dispatchEvent(new PointerEvent(type, { clientX: r.left + r.width * 0.6, clientY: cy, button: 0, pointerId: 1, bubbles: true, cancelable: true }))
  const click: number[] = []
  const movePaint: number[] = []
  const perCheckUs: number[] = []
  for (let k = 0; k < rounds; k++) {
    engine.setKvOrder(true)
    const cy = r.top + r.height * (0.25 + (k % 10) * 0.05)
    // The first click starts placing: the magnet settles at once for the clicked price.
    hookCalls = 0
    let t = performance.now()
    press('pointerdown', cy)
    press('pointerup', cy)
    click.push(performance.now() - t)
    perCheckUs.push(((performance.now() - t) * 1000) / Math.max(1, hookCalls))
    await frame()
    // A move hands the pointer to the runner, which searches in the next frame's paint.
    press('pointermove', cy + 5)
    await frame()
    await frame()
    movePaint.push(engine.lastPaintMs)
    engine.setKvOrder(false)
    await frame()
  }
  return { click, movePaint, perCheckUs, stats: engine.magnetStats() }
}

async function runLinesBench(frames: number) {
  const { engine, canvas, last } = setup()
  for (let k = 0; k < 20; k++) await frame()
  const r = canvas.getBoundingClientRect()
  const series = async () => {
    const out: number[] = []
    for (let k = 0; k < frames; k++) {
      canvas.dispatchEvent(new WheelEvent('wheel', { clientX: r.left + r.width * 0.6, clientY: r.top + r.height * 0.5, deltaX: k % 50 < 25 ? 18 : -18, deltaY: 0, cancelable: true }))
      await frame()
      out.push(engine.lastPaintMs)
    }
    return out
  }
  const none = await series()
  const lines = Array.from({ length: 20 }, (_, k) => {
    const buy = k % 2 === 0
    const price = last + (k - 10) * 0.0004
    return {
      deal: 100 + k,
      side: buy ? ('buy' as const) : ('sell' as const),
      price,
      sl: buy ? price - 0.003 : price + 0.003,
      tp: k % 3 === 0 ? 0 : buy ? price + 0.005 : price - 0.005,
      volume: '0.10',
      pending: k >= 14,
      pendingKind: k >= 14 ? (buy ? ('buy_limit' as const) : ('sell_limit' as const)) : null,
      editable: true,
      closable: true,
      currentPrice: last,
      profit: (k - 10) * 3.5,
      perUnit: 10_000,
    }
  })
  engine.setTradeLines(lines)
  for (let k = 0; k < 10; k++) await frame()
  const twenty = await series()
  return { none, twenty, bitmap: { w: canvas.width, h: canvas.height } }
}

Object.assign(window, { runMagnetBench, runLinesBench })

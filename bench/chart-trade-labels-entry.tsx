// The page side of the chart label benchmark: 20 trade lines on a real engine over a 100-frame
// scroll; per painted frame the pane reads the label boxes and renders its buttons only when a
// box moved. Times the pane's read beside the engine's paint and counts the renders.

import { createRoot } from 'react-dom/client'
import { useEffect, useState } from 'react'
import { flushSync } from 'react-dom'
import { chartContext } from '../page/src/chart-engine/feeds'
import { followLabelBoxes } from '../page/src/trading/PaneTrades'
import { frame, fullWindowEngine, minuteBars as bars } from './bench-data'

async function runLabelBench(frames: number, scroll: boolean) {
  const { engine, canvas } = fullWindowEngine()
  const data = bars(10_000)
  const last = data[data.length - 1]!.c
  engine.setData(chartContext({ key: 'bench|X|1m', symbol: 'X', interval: '1m', stepMs: 60_000, digits: 5, tickSize: 0.00001 }), data, { bid: last, ask: last + 0.00012 })
  engine.setTradeLines(
    Array.from({ length: 20 }, (_, k) => {
      const buy = k % 2 === 0
      const price = last + (k - 10) * 0.0004
      return { deal: 100 + k, side: buy ? ('buy' as const) : ('sell' as const), price, sl: buy ? price - 0.003 : price + 0.003, tp: k % 3 === 0 ? 0 : buy ? price + 0.005 : price - 0.005, volume: '0.10', editable: true, closable: true, currentPrice: last, profit: (k - 10) * 3.5, perUnit: 10_000 }
    }),
  )
  let renders = 0
  const readMs: number[] = []
  const paintMs: number[] = []
  // The pane's follower, timed: the boxes read and compared, and the render it causes.
  const timed = { ...engine, onFrame: engine.onFrame.bind(engine), tradeDragging: () => engine.tradeDragging(), tradeLabelBoxes: () => engine.tradeLabelBoxes() } as typeof engine
  function Buttons() {
    const [boxes, setBoxes] = useState<readonly { deal: number; x: number; y: number }[]>([])
    renders++
    useEffect(
      () =>
        followLabelBoxes(
          { ...timed, onFrame: (l) => engine.onFrame(() => { const t = performance.now(); flushSync(l); readMs.push(performance.now() - t) }) },
          (b) => setBoxes(b),
        ),
      [],
    )
    return <div>{boxes.map((b) => <button key={b.deal + ':' + b.y} style={{ position: 'absolute', left: b.x, top: b.y }} />)}</div>
  }
  const host = document.createElement('div')
  document.body.append(host)
  createRoot(host).render(<Buttons />)
  for (let k = 0; k < 20; k++) await frame()
  const rendersBefore = renders
  readMs.length = 0
  const r = canvas.getBoundingClientRect()
  for (let k = 0; k < frames; k++) {
    if (scroll) canvas.dispatchEvent(new WheelEvent('wheel', { clientX: r.left + r.width * 0.6, clientY: r.top + r.height * 0.5, deltaX: k % 50 < 25 ? 18 : -18, deltaY: 0, cancelable: true }))
    else engine.requestDraw()
    await frame()
    paintMs.push(engine.lastPaintMs)
  }
  return { readMs, paintMs, renders: renders - rendersBefore }
}

Object.assign(window, { runLabelBench })

// The page side of the chart overlay benchmark: one engine on a full-window canvas with four
// indicator panes, and over it the pane controls (axis, corner and pane buttons) and 20 alert
// markers, driven by a 100-frame wheel scroll.
import { Profiler } from 'react'
import { flushSync } from 'react-dom'
import { createRoot } from 'react-dom/client'
import '../page/src/index.css'
import type { ChartAlertRule, ChartAlertsHandle } from '../page/src/alerts'
import { chartContext } from '../page/src/chart-engine/feeds'
import { LocaleContext } from '../page/src/i18n/context'
import { makeLocale } from '../page/src/i18n/locale'
import { ChartAlertMarkers } from '../page/src/workspace/chartAlerts'
import { PaneControls } from '../page/src/workspace/chartMenus/PaneControls'
import type { PaneAlertScope } from '../page/src/workspace/pane/paneModel'
import { frame, fullWindowEngine, minuteBars } from './bench-data'

const PANES = ['rsi', 'macd', 'dmi', 'stoch']

declare global {
  interface Window {
    runOverlayBench(): Promise<unknown>
  }
}

window.runOverlayBench = async () => {
  const { engine, canvas, box } = fullWindowEngine()
  box.classList.add('kvw-chart')
  const data = minuteBars(10000)
  const context = chartContext({ key: 'bench|X|1m', symbol: 'X', interval: '1m', stepMs: 60_000, digits: 5 })
  engine.setData(context, data, { bid: data[data.length - 1]!.c, ask: null })
  for (const id of PANES) engine.addIndicator(id)
  await frame()
  await frame()

  // The overlays' frame listeners, timed one frame at a time.
  let overlayMs = 0
  const onFrame = engine.onFrame.bind(engine)
  engine.onFrame = (listener) =>
    onFrame(() => {
      const t = performance.now()
      listener()
      overlayMs += performance.now() - t
    })

  const last = data[data.length - 1]!.c
  const rules: ChartAlertRule[] = Array.from({ length: 20 }, (_, k) => ({
    accountKey: 'bench',
    id: 'r' + k,
    kind: 'price',
    symbol: 'X',
    target: last * (1 + (k - 10) * 0.0004),
    armedAt: 0,
    dueAt: null,
    sound: 'bell',
    repeats: 1,
  }))
  const alerts: ChartAlertsHandle = { rules, add: () => undefined, update: () => true, remove: () => true }
  const scope = { key: engine.contextKey()!, data: null, timeframe: null, offsetKey: '' } as unknown as PaneAlertScope
  let renders = 0
  const host = document.createElement('div')
  host.style.cssText = 'position:absolute;inset:0;pointer-events:none'
  box.appendChild(host)
  flushSync(() =>
    createRoot(host).render(
      <LocaleContext.Provider value={makeLocale('en')}>
        <Profiler id="overlays" onRender={() => renders++}>
          <ChartAlertMarkers engine={engine} scope={scope} rules={rules} alerts={alerts} />
          <PaneControls engine={engine} />
        </Profiler>
      </LocaleContext.Provider>,
    ),
  )
  await frame()
  await frame()

  const measure = async (scroll: boolean) => {
    const engineMs: number[] = []
    const overlay: number[] = []
    renders = 0
    const r = canvas.getBoundingClientRect()
    for (let k = 0; k < 100; k++) {
      overlayMs = 0
      if (scroll) canvas.dispatchEvent(new WheelEvent('wheel', { clientX: r.left + r.width * 0.6, clientY: r.top + r.height * 0.3, deltaX: k % 50 < 25 ? 40 : -40, cancelable: true }))
      else engine.requestDraw()
      await frame()
      engineMs.push(engine.lastPaintMs)
      overlay.push(overlayMs)
    }
    return { engine: engineMs, overlay, renders }
  }
  const scroll = await measure(true)
  const still = await measure(false)
  return { scroll, still, markers: document.querySelectorAll('.kvw-alert-marker').length, paneGroups: document.querySelectorAll('.kvw-ipane').length }
}

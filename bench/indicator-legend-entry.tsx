// The page side of the indicator legend benchmark: twelve indicators on 200,000 one-minute bars,
// the legend mounted over the chart, frames painted while the view scrolls and while nothing moves.
import { createRoot } from 'react-dom/client'
import { flushSync } from 'react-dom'
import { ChartEngine } from '../page/src/chart-engine/engine/ChartEngine'
import { chartContext } from '../page/src/chart-engine/feeds'
import { LocaleContext } from '../page/src/i18n/context'
import { makeLocale } from '../page/src/i18n/locale'
import { IndicatorLegend } from '../page/src/workspace/panels/IndicatorLegend'
import { frame, fullWindowEngine, minuteBars } from './bench-data'

const TWELVE = ['sma', 'ema', 'bb', 'rsi', 'macd', 'stoch', 'atr', 'cci', 'dmi', 'mfi', 'obv', 'ichimoku']

async function run(n: number) {
  const { engine } = fullWindowEngine()
  const data = minuteBars(n)
  const context = chartContext({ key: 'bench|X|1m', symbol: 'X', interval: '1m', stepMs: 60_000, digits: 5 })
  engine.setData(context, data, { bid: data[data.length - 1]!.c, ask: null })
  const added = TWELVE.filter((id) => engine.addIndicator(id) !== null).length
  await frame()
  await frame()
  const host = document.createElement('div')
  host.style.cssText = 'position:fixed;left:8px;top:60px'
  document.body.appendChild(host)
  let renders = 0
  const root = createRoot(host)
  flushSync(() =>
    root.render(
      <LocaleContext.Provider value={makeLocale('en')}>
        <IndicatorLegend engine={engine} snapshot={engine.getSnapshot()} />
      </LocaleContext.Provider>,
    ),
  )
  await frame()
  await frame()
  // React's profiler is off in production builds: a render that changed the legend changes its DOM.
  new MutationObserver(() => renders++).observe(host, { subtree: true, childList: true, characterData: true, attributes: true })

  // The legend's own per-frame work: the engine's rows and their JSON text.
  const legendMs: number[] = []
  const paintMs: number[] = []
  // The page's clock is coarse (0.1 ms): each frame's figure is the mean of 20 runs.
  const measure = () => {
    const t = performance.now()
    for (let i = 0; i < 20; i++) JSON.stringify(engine.legend())
    legendMs.push((performance.now() - t) / 20)
    paintMs.push(engine.lastPaintMs)
  }
  const off = engine.onFrame(measure)

  // Frames where nothing the legend shows changes.
  renders = 0
  for (let k = 0; k < 100; k++) {
    engine.requestDraw()
    await frame()
  }
  const idleRenders = renders
  const idle = { legend: legendMs.splice(0), paint: paintMs.splice(0) }

  // A tick every frame: the forming bar moves, and with it the values the legend shows.
  renders = 0
  const live = data.slice()
  for (let k = 0; k < 30; k++) {
    const last = live[live.length - 1]!
    const c = last.c * (1 + (k % 2 ? 0.0004 : -0.0003))
    live[live.length - 1] = { ...last, c, h: Math.max(last.h, c), l: Math.min(last.l, c) }
    engine.setData(context, live.slice(), { bid: c, ask: null })
    await frame()
  }
  const sweepRenders = renders
  const sweep = { legend: legendMs.splice(0), paint: paintMs.splice(0) }
  off()
  root.unmount()
  ChartEngine.prototype.dispose.call(engine)
  return { added, idle, idleRenders, sweep, sweepRenders }
}

;(window as unknown as { runLegendBench: typeof run }).runLegendBench = run

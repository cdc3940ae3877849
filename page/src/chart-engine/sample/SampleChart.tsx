// A chart pane on the built-in sample data, so the engine can be seen outside the workspace.

import { useLayoutEffect, useMemo, useRef, useState } from 'react'
import { chartBackgroundCss } from '../engine/background'
import { TIMEFRAME_MENU, timeframeRecord } from '../engine/timeframes'
import { useChartEngines, useEngineData, useEngineKeys, useEngineSnapshot } from '../hooks'
import { sampleChartData, SAMPLE_CHART_SYMBOLS } from '../feeds'
import { CHART_TYPES } from '../scripts/chart-types'
import './sample-chart.css'

const PANE_KEYS = ['sample']

export function SampleChart() {
  const [symbol, setSymbol] = useState(SAMPLE_CHART_SYMBOLS[0]!.symbol)
  const [interval, setIntervalText] = useState('1h')
  const engineOf = useChartEngines(PANE_KEYS)
  const engine = engineOf('sample')
  const snapshot = useEngineSnapshot(engine)
  const feed = useMemo(() => sampleChartData(symbol, timeframeRecord(interval)), [symbol, interval])
  useEngineData(engine, feed)
  useEngineKeys(engine, true)
  const canvas = useRef<HTMLCanvasElement>(null)
  const area = useRef<HTMLDivElement>(null)

  useLayoutEffect(() => {
    if (!canvas.current || !area.current) return
    engine.attach(canvas.current, area.current)
    return () => engine.detach()
  }, [engine])

  const settings = snapshot?.settings
  const background = settings
    ? chartBackgroundCss(settings.bgMode, settings.bgColor, snapshot.theme, settings.bgColor2)
    : ''

  return (
    <section className="kv-sample-chart">
      <div className="kv-sample-chart-bar">
        <select aria-label="Symbol" value={symbol} onChange={(e) => setSymbol(e.target.value)}>
          {SAMPLE_CHART_SYMBOLS.map((s) => (
            <option key={s.symbol} value={s.symbol}>
              {s.symbol}
            </option>
          ))}
        </select>
        <select aria-label="Timeframe" value={interval} onChange={(e) => setIntervalText(e.target.value)}>
          {TIMEFRAME_MENU.flatMap((g) => g.items).map((r) => (
            <option key={r.iv} value={r.iv}>
              {r.short}
            </option>
          ))}
        </select>
        <select
          aria-label="Chart type"
          value={snapshot?.chartType ?? 'candles'}
          onChange={(e) => engine.setChartType(e.target.value)}
        >
          {CHART_TYPES.map((t) => (
            <option key={t.id} value={t.id}>
              {t.label}
            </option>
          ))}
        </select>
        <button
          type="button"
          aria-pressed={snapshot?.autoscale ?? true}
          onClick={() => engine.toggleAutoscale()}
        >
          Auto
        </button>
        <button type="button" onClick={() => engine.scrollToRealtime()}>
          Live
        </button>
      </div>
      <div className="kv-sample-chart-area" ref={area} style={background ? { background } : undefined}>
        <canvas ref={canvas} className="kv-sample-chart-canvas" data-testid="chart-canvas" />
      </div>
    </section>
  )
}

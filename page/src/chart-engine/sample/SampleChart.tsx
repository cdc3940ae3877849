// A chart pane on the built-in sample data, so the engine can be seen outside the workspace. It
// loads its saved chart when its engine is made and saves it again shortly after each change,
// so drawings survive a reload.

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react'
import { useDictionary } from '../../i18n/context'
import { chartBackgroundCss } from '../engine/background'
import type { ChartEngine } from '../engine/ChartEngine'
import { sanitizeChartState, type ChartState } from '../engine/chartState'
import { ENGINE_TEXT } from '../engineText'
import { TIMEFRAME_MENU, timeframeRecord } from '../engine/timeframes'
import { useChartEngines, useEngineData, useEngineKeys, useEngineSnapshot } from '../hooks'
import { sampleChartData, SAMPLE_CHART_SYMBOLS } from '../feeds'
import { CHART_TYPES } from '../scripts/chart-types'
import './sample-chart.css'

const PANE_KEYS = ['sample']
/** How long after the last change the chart is saved. */
export const SAVE_DELAY_MS = 400

/** Where a chart pane keeps its saved document. */
export interface ChartStateStore {
  /** The stored document as read, unchecked; null when there is none. */
  load(): unknown
  save(state: ChartState): void
}

/** Saves the engine's chart a moment after its changes, and at once when the page goes away. */
function useSavedChart(engine: ChartEngine, store: ChartStateStore | undefined): void {
  useEffect(() => {
    if (!store) return
    let timer: ReturnType<typeof setTimeout> | null = null
    const flush = () => {
      if (timer === null) return
      clearTimeout(timer)
      timer = null
      store.save(engine.exportState())
    }
    const stop = engine.subscribe(() => {
      if (timer !== null) clearTimeout(timer)
      timer = setTimeout(() => {
        timer = null
        store.save(engine.exportState())
      }, SAVE_DELAY_MS)
    })
    window.addEventListener('pagehide', flush)
    window.addEventListener('beforeunload', flush)
    return () => {
      stop()
      window.removeEventListener('pagehide', flush)
      window.removeEventListener('beforeunload', flush)
      flush()
    }
  }, [engine, store])
}

export function SampleChart({ store }: { store?: ChartStateStore } = {}) {
  const [symbol, setSymbol] = useState(SAMPLE_CHART_SYMBOLS[0]!.symbol)
  const [interval, setIntervalText] = useState('1h')
  const t = useDictionary(ENGINE_TEXT)
  const load = useCallback(
    (_key: string, made: ChartEngine) => {
      const saved = sanitizeChartState(store?.load())
      if (saved) made.importState(saved)
    },
    [store],
  )
  const engineOf = useChartEngines(PANE_KEYS, load)
  const engine = engineOf('sample')
  const snapshot = useEngineSnapshot(engine)
  useSavedChart(engine, store)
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
      <div
        className="kv-sample-chart-area"
        ref={area}
        style={background ? { background } : undefined}
        data-drawings={snapshot?.drawings ?? 0}
        data-tool={snapshot?.tool ?? ''}
        data-selected={snapshot?.selectedId ?? ''}
      >
        <canvas ref={canvas} className="kv-sample-chart-canvas" data-testid="chart-canvas" tabIndex={-1} />
        <div className="kv-sample-chart-notice" role="status">
          {snapshot?.message ? <span>{t.flash[snapshot.message as keyof typeof t.flash]}</span> : null}
        </div>
      </div>
    </section>
  )
}

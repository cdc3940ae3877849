// The live trading tab's chart until the trading workspace takes its place: one pane on the tab's
// symbol (else the account's first visible symbol) at one hour, fed by the chart data store.
import { useEffect, useLayoutEffect, useMemo, useRef } from 'react'
import { LIVE_ACCOUNT_TEXT, type ChartTarget } from '../account'
import {
  chartBackgroundCss,
  liveChartData,
  timeframeRecord,
  useChartEngines,
  useEngineData,
  useEngineKeys,
  useEngineSnapshot,
  type ChartEngineOptions,
} from '../chart-engine'
import { useDictionary, useLocale } from '../i18n/context'
import { OrderBar, useKvMagnet, usePaneRiskPlan, type OrderSource } from '../trading'
import { chartDisplayTime } from './brokerTime'
import { chartDataStore } from './chartDataStore'
import { useChartData } from './hooks'
import { MARKET_TEXT } from './marketText'
import './market.css'

const TIMEFRAME = timeframeRecord('1h')
const PANE_KEYS = ['live']
const ENGINE_OPTIONS: ChartEngineOptions = { env: { displayTime: chartDisplayTime } }
/** Older candles are asked for once the view's left edge comes this near the first bar. */
export const HISTORY_EDGE_BARS = 500

export interface LiveTradingPaneProps {
  target: ChartTarget
  /** The tab's symbol, or null for the account's first visible one. */
  symbol: string | null
  /** Only the visible tab reads data. */
  visible: boolean
  /** Order entry: the order bar in the header and the risk plan on the engine. */
  orderSource?: OrderSource
}

export function LiveTradingPane({ target, symbol, visible, orderSource }: LiveTradingPaneProps) {
  const t = useDictionary(MARKET_TEXT)
  const accountText = useDictionary(LIVE_ACCOUNT_TEXT)
  const locale = useLocale()
  const view = useChartData(true, visible, target, { symbol, timeframe: TIMEFRAME.mt5 })
  const key = target.kind === 'ready' ? target.key : null
  const epoch = target.kind === 'ready' ? target.epoch : 0
  const session = useMemo(() => (key === null ? null : { ready: true, accountKey: key, epoch }), [key, epoch])
  const feed = useMemo(() => liveChartData(session, view, TIMEFRAME), [session, view])
  const engine = useChartEngines(PANE_KEYS, undefined, ENGINE_OPTIONS)('live')
  useEngineData(engine, feed)
  useEngineKeys(engine, visible && feed !== null)
  const snapshot = useEngineSnapshot(engine)
  const magnet = useKvMagnet()
  usePaneRiskPlan(engine, orderSource ?? null, feed?.context ?? null, magnet.on)
  const canvas = useRef<HTMLCanvasElement>(null)
  const area = useRef<HTMLDivElement>(null)
  const hasFeed = feed !== null

  useLayoutEffect(() => {
    if (!hasFeed || !visible || !canvas.current || !area.current) return
    engine.attach(canvas.current, area.current)
    return () => engine.detach()
  }, [engine, hasFeed, visible])

  // After every painted frame: near the first bar, one older page of live data.
  const shown = view.symbol
  const fromTerminal = view.data?.origin === 'live'
  useEffect(() => {
    if (!hasFeed || !visible || !fromTerminal || shown === null) return
    return engine.onFrame(() => {
      const edge = engine.leftEdgeIndex()
      if (edge !== null && edge <= HISTORY_EDGE_BARS) chartDataStore.requestHistoryPage(shown, TIMEFRAME.mt5)
    })
  }, [engine, hasFeed, visible, fromTerminal, shown])

  const settings = snapshot?.settings
  const background = settings ? chartBackgroundCss(settings.bgMode, settings.bgColor, snapshot.theme, settings.bgColor2) : ''
  const status = view.status === 'mismatch' ? accountText.category.accountChanged : t.status[view.status]
  const digits = feed?.context.digits ?? 2

  return (
    <section
      className="kv-live-chart"
      data-status={view.status}
      data-origin={view.data?.origin ?? ''}
      data-history={view.data?.history ?? ''}
      data-bars={view.data?.bars.length ?? 0}
    >
      <div className="kv-live-chart-bar">
        {shown !== null ? (
          <span className="kv-live-chart-symbol" dir="ltr">
            {shown}
          </span>
        ) : null}
        <span className="kv-live-chart-timeframe" dir="ltr">
          {TIMEFRAME.short}
        </span>
        {feed && feed.bid !== null ? (
          <span className="kv-live-chart-quote" dir="ltr">
            {locale.fixed(feed.bid, digits)}
            {feed.ask !== null ? ' / ' + locale.fixed(feed.ask, digits) : ''}
          </span>
        ) : null}
        {orderSource && feed && shown !== null ? <OrderBar symbol={shown} source={orderSource} /> : null}
      </div>
      {feed ? (
        <div className="kv-live-chart-area" ref={area} style={background ? { background } : undefined}>
          <canvas ref={canvas} className="kv-live-chart-canvas" role="img" aria-label={t.chartLabel(feed.context.symbol)} />
        </div>
      ) : (
        <p className="kv-live-chart-status" role="status">
          {status}
        </p>
      )}
    </section>
  )
}

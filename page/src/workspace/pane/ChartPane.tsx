// One cell of the workspace grid: the pane's engine bound to its slot's chart data, the chart or
// its status placeholder, older candles and view anchors asked of the data store, the instrument
// card, the fading notices and, in multi-pane layouts, the maximize and close buttons.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react'
import type { ChartTarget, LiveAccountsState } from '../../account/index'
import type { ChartAlertRule, ChartAlertsHandle } from '../../alerts/index'
import {
  ENGINE_TEXT,
  chartBackgroundCss,
  sampleChangePercent,
  sampleSymbol,
  useEngineData,
  useEngineKeys,
  useEngineSnapshot,
  type ChartEngine,
  type ChartFeed,
  type ContextMenuRequest,
  type FlashKey,
  type ThemeName,
  type TimeframeRecord,
} from '../../chart-engine/index'
import { Icon, cx } from '../../frame/kit'
import { animateIfAllowed } from '../../frame/motion'
import { useLocale } from '../../i18n/context'
import {
  brokerOffsetStore,
  displayTimeOptions,
  requestHistoryPage,
  setHistoryAnchor,
  timeDisplayStore,
  type ChartViewStatus,
} from '../../market/index'
import type { PaneSyncKey, SyncValues, WorkspacePane } from '../model'
import { INDICATOR_NAMES, INDICATOR_TITLE_WORDS, indicatorShortNamer, indicatorTitleTexts } from '../text/indicatorNames'
import { TOOL_NAMES, newDrawingTextOf } from '../text/toolNames'
import type { WorkspaceText } from '../text/workspaceText'
import { timeframeName } from '../timeframes/timeframeModel'
import { ChartCanvasHost } from './ChartCanvasHost'
import { ChartStatusPlaceholder } from './ChartStatusPlaceholder'
import { FadingNotice } from './FadingNotice'
import { STATUS_JOIN, alertTarget, dataStatusParts, ownFeed, paneAlertScope, type AlertTarget, type PaneAlertScope } from './paneModel'
import './pane.css'

const NO_RULES: readonly ChartAlertRule[] = []

/** Older candles are asked for once the view's left edge comes this near the first bar. */
export const HISTORY_EDGE_BARS = 500

/** What a pane hands to the controls that other parts of the workspace mount into it. */
export interface PaneSlotContext {
  readonly paneId: string
  readonly engine: ChartEngine
  readonly feed: ChartFeed | null
  readonly view: ChartViewStatus
  readonly live: boolean
  readonly active: boolean
  readonly reading: boolean
  readonly visible: boolean
  readonly shownSymbol: string | null
  readonly timeframe: TimeframeRecord
  readonly alertScope: PaneAlertScope | null
  /** The chart alert rules of the feed's symbol while the pane has an alert scope, and their changes. */
  readonly alertRules: readonly ChartAlertRule[]
  readonly chartAlerts: ChartAlertsHandle | null
  /** Opens the settings of one of the pane's indicators, where the workspace offers them. */
  readonly openIndicatorSettings: ((uid: string) => void) | null
  /** The pane's own sync switches (its effective values) and how to flip one, where offered. */
  readonly sync: SyncValues | null
  readonly onSync: ((key: PaneSyncKey, on: boolean) => void) | null
}

export interface PaneContextMenu {
  readonly request: ContextMenuRequest
  readonly alertTarget: AlertTarget | null
}

export interface ChartPaneProps {
  readonly text: WorkspaceText
  readonly pane: WorkspacePane
  readonly slot: number
  /** More than one pane in the workspace. */
  readonly multi: boolean
  readonly engine: ChartEngine
  readonly area: string
  readonly active: boolean
  /** This pane is the maximized one. */
  readonly maximized: boolean
  readonly keysActive: boolean
  readonly reading: boolean
  readonly visible: boolean
  readonly theme: ThemeName
  /** The slot's feed, its key prefixed with the pane id it was made for. */
  readonly feed: ChartFeed | null
  readonly view: ChartViewStatus
  readonly live: boolean
  readonly sampleSymbol: string | null
  readonly shownSymbol: string | null
  readonly timeframe: TimeframeRecord
  readonly account: ChartTarget
  readonly accounts: LiveAccountsState | null
  /** Orders go to the terminal (the order source is live). */
  readonly liveOrders: boolean
  readonly chartAlerts: ChartAlertsHandle | null
  /** The workspace notice; the active pane shows it. */
  readonly notice: string | null
  readonly onActivate: (paneId: string) => void
  readonly onToggleMaximize?: (paneId: string) => void
  readonly onClose?: (paneId: string) => void
  readonly onContextMenu?: (paneId: string, menu: PaneContextMenu) => void
  readonly onDrawingSettings?: (paneId: string, drawingId: number) => void
  readonly onIndicatorSettings?: (paneId: string, uid: string) => void
  /** The pane's effective sync switches. */
  readonly sync?: SyncValues
  /** Flips one of the pane's own sync switches. */
  readonly onSync?: (paneId: string, key: PaneSyncKey, on: boolean) => void
  /** The pane's chart element, for the tool rail of the active pane. */
  readonly onChartElement?: (paneId: string, element: HTMLElement | null) => void
  /** Beside the instrument card in the header: the order bar. */
  readonly header?: (pane: PaneSlotContext) => ReactNode
  /** Over the chart: legend, axis and indicator-pane buttons, corner menu, alert markers, trade lines. */
  readonly overlay?: (pane: PaneSlotContext) => ReactNode
}

const useTimeDisplay = () => useSyncExternalStore(timeDisplayStore.subscribe, timeDisplayStore.get, timeDisplayStore.get)
const useBrokerOffset = () => useSyncExternalStore(brokerOffsetStore.subscribe, brokerOffsetStore.get, brokerOffsetStore.get)

export function ChartPane(props: ChartPaneProps) {
  const { text, pane, slot, multi, engine, active, reading, visible, live, view, timeframe: tf } = props
  const locale = useLocale()
  const paneId = pane.id
  const feed = ownFeed(paneId, props.feed)
  const snapshot = useEngineSnapshot(engine)
  useEngineData(engine, feed)
  useEngineKeys(engine, props.keysActive)
  const mode = useTimeDisplay()
  const offset = useBrokerOffset()

  useEffect(() => {
    engine.setTheme(props.theme)
  }, [engine, props.theme])
  useEffect(() => {
    engine.setIndicatorNames(indicatorShortNamer(INDICATOR_NAMES[locale.locale]))
    engine.setIndicatorTexts(indicatorTitleTexts(INDICATOR_TITLE_WORDS[locale.locale]))
    engine.setNewDrawingText(newDrawingTextOf(TOOL_NAMES[locale.locale]))
  }, [engine, locale.locale])

  const alertScope = useMemo(
    () =>
      paneAlertScope({
        paneId,
        visible,
        reading,
        live,
        liveOrders: props.liveOrders,
        account: props.account,
        accounts: props.accounts,
        view,
        shownSymbol: props.shownSymbol,
        feed,
        timeframe: tf,
      }),
    [paneId, visible, reading, live, props.liveOrders, props.account, props.accounts, view, props.shownSymbol, feed, tf],
  )
  const scopeRef = useRef(alertScope)
  scopeRef.current = alertScope

  // The engine's requests to its host, set for the life of the pane.
  const callbacks = useRef(props)
  callbacks.current = props
  useEffect(() => {
    engine.onContextMenu = (request) => {
      const p = callbacks.current
      const clock = {
        now: () => Date.now(),
        offsetFor: (key: string) => {
          const o = brokerOffsetStore.get()
          return o.activeKey === key ? o.offsetMs : null
        },
      }
      p.onActivate(paneId)
      p.onContextMenu?.(paneId, { request, alertTarget: alertTarget(request.plotTarget, scopeRef.current, () => scopeRef.current, clock) })
    }
    engine.onDrawingSettings = (id) => {
      callbacks.current.onActivate(paneId)
      callbacks.current.onDrawingSettings?.(paneId, id)
    }
    engine.onIndicatorSettings = (uid) => {
      callbacks.current.onActivate(paneId)
      callbacks.current.onIndicatorSettings?.(paneId, uid)
    }
    return () => {
      engine.onContextMenu = null
      engine.onDrawingSettings = null
      engine.onIndicatorSettings = null
    }
  }, [engine, paneId])

  // After every painted frame: near the first bar, one older page of live data.
  const shown = view.symbol
  const data = view.data
  const fromTerminal = data?.origin === 'live'
  const hasFeed = feed !== null
  useEffect(() => {
    if (!live || !reading || !hasFeed || !fromTerminal || shown === null) return
    return engine.onFrame(() => {
      const edge = engine.leftEdgeIndex()
      if (edge !== null && edge <= HISTORY_EDGE_BARS) requestHistoryPage(shown, tf.mt5)
    })
  }, [engine, live, reading, hasFeed, fromTerminal, shown, tf.mt5])

  // The history a view anchor needs, followed frame by frame; cleared when the chart changes.
  const anchorSymbol = shown ?? pane.symbol
  useEffect(() => {
    if (!live || !reading || anchorSymbol === null) return
    let last: number | null = null
    const stop = engine.onFrame(() => {
      const t = engine.nextAnchorTime(anchorSymbol)
      if (t === last) return
      last = t
      setHistoryAnchor(anchorSymbol, tf.mt5, t)
    })
    return () => {
      stop()
      setHistoryAnchor(anchorSymbol, tf.mt5, null)
    }
  }, [engine, live, reading, anchorSymbol, tf.mt5])

  // An indicator pane shown full screen, checked after every frame.
  const [paneFull, setPaneFull] = useState(false)
  useEffect(() => engine.onFrame(() => setPaneFull(engine.paneFullscreen() !== null)), [engine])

  const chartElement = useRef<HTMLDivElement | null>(null)
  useLayoutEffect(() => {
    const report = callbacks.current.onChartElement
    report?.(paneId, chartElement.current)
    return () => report?.(paneId, null)
  }, [paneId])

  const tfName = timeframeName(text, locale, tf)
  const paneName = text.pane.name(slot + 1)
  const symbol = props.shownSymbol
  const digits = feed?.context.digits ?? 2
  const description =
    (props.sampleSymbol ? sampleSymbol(props.sampleSymbol)?.description : undefined) ||
    (data && data.symbol === symbol ? data.description : '') ||
    view.symbols?.find((s) => s.name === symbol)?.description ||
    ''

  // The data status line (live data only) and the pane notice.
  const statusLine = useMemo(() => {
    if (!live || !data || !feed) return null
    const format = (ms: number) => {
      const brokerShift = mode === 'broker' && offset.offsetMs !== null
      const options = { dateStyle: 'short', timeStyle: 'short' } as const
      return brokerShift ? locale.date(ms + offset.offsetMs!, displayTimeOptions(options)) : locale.date(ms, options)
    }
    const parts = dataStatusParts(data, text.status, format)
    return parts.length > 0 ? parts.join(STATUS_JOIN) : null
  }, [live, data, feed, text, locale, mode, offset.offsetMs])
  const message = snapshot?.message
  const flash = message ? (ENGINE_TEXT[locale.locale].flash[message as FlashKey] ?? null) : null
  const notice = flash ?? (active ? props.notice : null)

  const infoHidden = engine.symbolInfoHidden()
  const settings = snapshot?.settings
  const background = settings && snapshot ? chartBackgroundCss(settings.bgMode, settings.bgColor, snapshot.theme, settings.bgColor2) : ''
  const slotContext: PaneSlotContext = {
    paneId,
    engine,
    feed,
    view,
    live,
    active,
    reading,
    visible,
    shownSymbol: symbol,
    timeframe: tf,
    alertScope,
    alertRules: alertScope && props.chartAlerts ? props.chartAlerts.rules.filter((r) => r.symbol === alertScope.data.symbol) : NO_RULES,
    chartAlerts: props.chartAlerts,
    openIndicatorSettings: props.onIndicatorSettings ? (uid) => props.onIndicatorSettings?.(paneId, uid) : null,
    sync: props.sync ?? null,
    onSync: props.onSync ? (key, on) => props.onSync?.(paneId, key, on) : null,
  }

  return (
    <div
      className={cx('kvw-pane', multi && 'is-multi', active && 'is-active')}
      style={{ gridArea: props.area }}
      role={multi ? 'group' : undefined}
      aria-label={multi ? text.pane.group(paneName, symbol ?? '—', tfName) : undefined}
      data-pane={paneId}
      data-status={view.status}
      data-origin={data?.origin ?? ''}
      data-history={data?.history ?? ''}
      data-bars={data?.bars.length ?? 0}
      onPointerDownCapture={() => props.onActivate(paneId)}
      onFocusCapture={() => props.onActivate(paneId)}
    >
      <div
        ref={chartElement}
        className={cx('kvw-chart', 'kv2-chart', infoHidden && 'is-inst-hidden', paneFull && 'is-pane-full')}
        style={background ? { background } : undefined}
        data-tool={snapshot?.tool ?? ''}
        data-drawings={snapshot?.drawings ?? 0}
        data-selected={snapshot?.selectedId ?? ''}
      >
        {feed ? (
          <ChartCanvasHost engine={engine} label={text.pane.chartLabel(feed.context.symbol, tfName)} visible={visible} />
        ) : (
          <ChartStatusPlaceholder text={text} status={view.status} />
        )}
        {feed && symbol ? (
          <div className="kvw-pane-head kv2-chart-header">
            <InstrumentCard
              text={text}
              engine={engine}
              hidden={infoHidden}
              symbol={symbol}
              tf={tf}
              tfName={tfName}
              description={description}
              quote={
                props.sampleSymbol ? (
                  <ChangeChip symbol={props.sampleSymbol} />
                ) : feed.bid !== null ? (
                  <span className="kvw-inst-quote" dir="ltr">
                    {locale.fixed(feed.bid, digits)}
                    {feed.ask !== null ? ' / ' + locale.fixed(feed.ask, digits) : ''}
                  </span>
                ) : null
              }
            />
            {props.header?.(slotContext)}
          </div>
        ) : null}
        {feed ? props.overlay?.(slotContext) : null}
        <div className="kvw-pane-notices">
          {feed ? <FadingNotice className="kvw-data-status" text={statusLine} /> : null}
          <FadingNotice className="kvw-notice" text={notice} />
        </div>
      </div>
      {multi && props.onToggleMaximize && props.onClose ? (
        <div className="kvw-pane-buttons" role="group" aria-label={paneName} style={{ right: engine.axisBox().axisW + 6 }}>
          <button
            type="button"
            className="kvw-pane-button"
            aria-pressed={props.maximized}
            aria-label={text.pane.ofPane(props.maximized ? text.pane.restore : text.pane.maximize, paneName)}
            title={props.maximized ? text.pane.restore : text.pane.maximize}
            onClick={() => props.onToggleMaximize?.(paneId)}
          >
            <PaneIcon kind={props.maximized ? 'restore' : 'maximize'} />
          </button>
          <button
            type="button"
            className="kvw-pane-button"
            aria-label={text.pane.ofPane(text.pane.close, paneName)}
            title={text.pane.close}
            onClick={() => props.onClose?.(paneId)}
          >
            <PaneIcon kind="close" />
          </button>
        </div>
      ) : null}
    </div>
  )
}

function ChangeChip({ symbol }: { symbol: string }) {
  const locale = useLocale()
  const change = sampleChangePercent(symbol)
  return <span className={cx('kvw-change', change >= 0 ? 'positive' : 'negative')}>{locale.signedPct(change)}</span>
}

interface InstrumentCardProps {
  readonly text: WorkspaceText
  readonly engine: ChartEngine
  readonly hidden: boolean
  readonly symbol: string
  readonly tf: TimeframeRecord
  readonly tfName: string
  readonly description: string
  readonly quote: ReactNode
}

/** The floating card with the symbol, timeframe, quote and description, and its hide and show buttons. */
function InstrumentCard({ text, engine, hidden, symbol, tf, tfName, description, quote }: InstrumentCardProps) {
  const card = useRef<HTMLDivElement | null>(null)
  const leaving = useRef(false)
  const hide = () => {
    if (leaving.current) return
    leaving.current = true
    const done = () => {
      leaving.current = false
      engine.setSymbolInfoHidden(true)
    }
    const animation = animateIfAllowed(card.current, [{ opacity: 1, transform: 'none' }, { opacity: 0, transform: 'translateY(-6px) scale(0.97)' }], {
      duration: 180,
      easing: 'ease-in',
      fill: 'forwards',
    })
    if (animation) animation.finished.then(done, done)
    else done()
  }
  if (hidden) {
    return (
      <button type="button" className="kvw-inst-show kv2-float" aria-label={text.pane.showInfo} title={text.pane.showInfo} onClick={() => engine.setSymbolInfoHidden(false)}>
        <span dir="ltr">{symbol}</span>
      </button>
    )
  }
  return (
    <div ref={card} className="kvw-inst kv2-float">
      <div className="kvw-inst-line">
        <strong className="kvw-inst-symbol" dir="ltr">
          {symbol}
        </strong>
        <span className="kvw-inst-tf" dir="ltr" title={tfName}>
          <span className="kvw-inst-mark" aria-hidden="true">
            [
          </span>
          {tf.short}
          <span className="kvw-inst-mark" aria-hidden="true">
            ]
          </span>
        </span>
        {quote}
        <button type="button" className="kvw-inst-hide" aria-label={text.pane.hideInfo} title={text.pane.hideInfo} onClick={hide}>
          <PaneIcon kind="hide" />
        </button>
      </div>
      {description ? <div className="kvw-inst-desc">{description}</div> : null}
    </div>
  )
}

const PANE_ICONS = {
  maximize: 'M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5',
  restore: 'M9 4v5H4M15 4v5h5M9 20v-5H4M15 20v-5h5',
  close: 'M6 6l12 12M18 6L6 18',
  hide: 'M5 12h14',
} as const

function PaneIcon({ kind }: { kind: keyof typeof PANE_ICONS }) {
  return (
    <Icon className="kvw-pane-icon">
      <path d={PANE_ICONS[kind]} />
    </Icon>
  )
}

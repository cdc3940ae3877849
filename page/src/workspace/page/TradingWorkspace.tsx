// The page of a trading tab: its workspace state and persistence, one engine per pane, the chart
// data of the four slots, the toolbar with the symbol picker, timeframe bar and layout menu, the
// pane grid with its dividers, the bottom bar with the clock, and the context drawer.
import { useCallback, useEffect, useId, useLayoutEffect, useMemo, useReducer, useRef, useState, type ReactNode, type RefObject } from 'react'
import type { ChartTarget, LiveAccountsState } from '../../account/index'
import type { ChartAlertsHandle } from '../../alerts/index'
import {
  DEFAULT_FAVORITE_TIMEFRAMES,
  ENGINE_TEXT,
  undoLabelText,
  SAMPLE_CHART_SYMBOLS,
  liveChartData,
  sampleChartData,
  sampleChangePercent,
  sampleSymbol,
  timeframeOf,
  useChartEngines,
  useEngineSnapshot,
  type ChartEngineOptions,
  type ChartFeed,
  type ChartState,
  type ThemeName,
} from '../../chart-engine/index'
import { DrawerCloseButton, Icon, cx } from '../../frame/kit'
import { pageStorage } from '../../frame/storage'
import { useLocale } from '../../i18n/context'
import { chartDisplayTime, setFavoriteHistorySymbol, useChartData, type ChartViewStatus } from '../../market/index'
import { anchorBelow, cssSafeId, type Anchor } from '../kit'
import { LayoutIcon, LayoutMenu } from '../menus/LayoutMenu'
import {
  LayoutDividers,
  isCompact,
  keysActive as paneKeysActive,
  layoutGrid,
  paneShown,
  slotReading,
  usePanesWidth,
  workspaceReducer,
  paneSync,
  workspaceSync,
  type LayoutId,
  type PaneSyncKey,
  type WorkspaceAction,
  type WorkspaceLayoutState,
} from '../model'
import { SAVE_DELAY_MS, createWorkspaceSaver, forgetTabWrite, saveFailureText, writeSharedSync, type WorkspaceSaver } from '../persistence'
import { ChartPane, type PaneContextMenu } from '../pane/ChartPane'
import { ownFeed, paneFeed } from '../pane/paneModel'
import { SymbolPicker } from '../picker/SymbolPicker'
import { useWorkspaceSync } from '../sync'
import { useFavoriteSymbols } from '../picker/favoriteSymbols'
import { NO_QUOTES, slotQuotes, symbolRows, type SymbolRow } from '../picker/symbolModel'
import { WORKSPACE_TEXT, type WorkspaceText } from '../text/workspaceText'
import { TimeframeBar } from '../timeframes/TimeframeBar'
import { TimeframeMenu } from '../timeframes/TimeframeMenu'
import { TOOL_NAMES, titleNameOf } from '../text/toolNames'
import { INDICATOR_NAMES, indicatorTitleNameOf } from '../text/indicatorNames'
import { indicatorDefinitions } from '../panels/engineReads'
import { WorkspaceClock } from '../timeframes/WorkspaceClock'
import { barItems, timeframeName, toggleFavorite } from '../timeframes/timeframeModel'
import type { SidePanel, TopPopover, WorkspaceSlotContext, WorkspaceSlots } from './slots'
import { initialWorkspace, sampleSymbolFor, type WorkspaceMode } from './workspaceInit'
import './workspace.css'

/** How long the workspace notice and the exit hint last. */
export const NOTICE_MS = 3000
export const EXIT_HINT_MS = 3000

const ENGINE_OPTIONS: ChartEngineOptions = { env: { displayTime: chartDisplayTime } }
const SLOTS = [0, 1, 2, 3] as const
const NO_READINESS: ChartTarget = { kind: 'none' }
/** The picker's source in sample mode: the sample symbols, all visible. */
const SAMPLE_SOURCE = SAMPLE_CHART_SYMBOLS.map((s) => ({ name: s.symbol, description: s.description, digits: s.digits, visible: true }))

/** The trading inputs of the frame that the workspace reads. */
export interface WorkspaceDock {
  /** The accounts state (live mode). */
  readonly live: LiveAccountsState | null
}

export interface TradingWorkspaceProps {
  readonly titleId: string
  readonly mode: WorkspaceMode
  /** The tab's symbol. */
  readonly symbol: string | null
  /** The tab record's id; a workspace without one is never stored. */
  readonly tabId: string | null
  readonly account?: ChartTarget
  readonly visible?: boolean
  readonly exitHint: boolean
  readonly onExitHintEnd: () => void
  /** The active pane's shown symbol, whenever it changes. */
  readonly onSymbol: (symbol: string) => void
  readonly onExit: () => void
  readonly dock?: WorkspaceDock
  /** The active account's chart alert rules and what may change them. */
  readonly chartAlerts?: ChartAlertsHandle
  /** The parts of the workspace that mount into it. */
  readonly slots?: WorkspaceSlots
}

interface PaneData {
  readonly view: ChartViewStatus
  readonly feed: ChartFeed | null
  readonly sampleSymbol: string | null
  readonly shownSymbol: string | null
}

/** The chart theme: light when the nearest ancestor's theme attribute says so, followed for changes. */
function useChartTheme(element: RefObject<HTMLElement | null>): ThemeName {
  const [theme, setTheme] = useState<ThemeName>('dark')
  useLayoutEffect(() => {
    const owner = element.current?.parentElement?.closest<HTMLElement>('[data-theme]')
    if (!owner) return
    const read = () => setTheme(owner.getAttribute('data-theme') === 'light' ? 'light' : 'dark')
    read()
    const observer = new MutationObserver(read)
    observer.observe(owner, { attributes: true, attributeFilter: ['data-theme'] })
    return () => observer.disconnect()
  }, [element])
  return theme
}

export function TradingWorkspace(props: TradingWorkspaceProps) {
  const { titleId, mode, tabId, slots = {} } = props
  const account = props.account ?? NO_READINESS
  const visible = props.visible ?? true
  const live = mode === 'live'
  const locale = useLocale()
  const text = WORKSPACE_TEXT[locale.locale]
  const toolNames = TOOL_NAMES[locale.locale]
  const suffix = cssSafeId(useId())
  const [storage] = useState(pageStorage)

  // The tab's workspace as stored, read once when the tab mounts.
  const [opening] = useState(() => initialWorkspace(storage, tabId, mode, props.symbol))
  const [state, dispatch] = useReducer(workspaceReducer, opening.state)
  const stateRef = useRef(state)
  stateRef.current = state
  /** Charts of a loaded template, applied to the engines created for their panes. */
  const pendingCharts = useRef<Record<string, ChartState>>({})

  const paneIds = state.panes.map((p) => p.id)
  const engineOf = useChartEngines(
    paneIds,
    (id, engine) => {
      const chart = pendingCharts.current[id] ?? opening.charts[id]
      delete pendingCharts.current[id]
      if (chart) engine.importState(chart)
    },
    ENGINE_OPTIONS,
  )
  const engines = useRef(engineOf)
  engines.current = engineOf

  // Page state.
  const [favoriteTfs, setFavoriteTfs] = useState<ReadonlySet<string>>(() => new Set(DEFAULT_FAVORITE_TIMEFRAMES))
  const [tfMenuOpen, setTfMenuOpen] = useState(false)
  const [popover, setPopover] = useState<TopPopover | null>(null)
  const [popoverAnchor, setPopoverAnchor] = useState<Anchor | null>(null)
  const [contextMenu, setContextMenu] = useState<(PaneContextMenu & { paneId: string }) | null>(null)
  const [panel, setPanel] = useState<SidePanel | null>(null)
  const [drawerOpen, setDrawerOpen] = useState(false)
  const [notice, setNotice] = useState<string | null>(null)
  const [hinted, setHinted] = useState(false)

  const notify = useCallback((value: string) => setNotice(value), [])
  useEffect(() => {
    if (notice === null) return
    const timer = setTimeout(() => setNotice(null), NOTICE_MS)
    return () => clearTimeout(timer)
  }, [notice])

  const closePopovers = useCallback(() => {
    setPopover(null)
    setContextMenu(null)
    setPanel(null)
  }, [])
  const openPopover = useCallback((next: TopPopover | null) => {
    setPopover(next)
    if (next !== 'context') setContextMenu(null)
    if (next !== null && next !== 'chartType' && next !== 'indicators') {
      setPanel(null)
      setTfMenuOpen(false)
    }
  }, [])
  const openPanel = useCallback((next: SidePanel | null) => {
    setPanel(next)
    if (next !== null) {
      setPopover(null)
      setContextMenu(null)
    }
  }, [])

  // Hiding the workspace closes the popovers and panels.
  useEffect(() => {
    if (visible) return
    closePopovers()
    setTfMenuOpen(false)
  }, [visible, closePopovers])

  // The four slots' chart data, each reading only while its slot shows a pane.
  const slotView = (i: number) => {
    const p = state.panes[i]
    return { symbol: live ? (p?.symbol ?? null) : null, timeframe: timeframeOf(p?.tf ?? '1h').mt5 }
  }
  const views: ChartViewStatus[] = [
    useChartData(live, slotReading(state, visible, 0), account, slotView(0)),
    useChartData(live, slotReading(state, visible, 1), account, slotView(1)),
    useChartData(live, slotReading(state, visible, 2), account, slotView(2)),
    useChartData(live, slotReading(state, visible, 3), account, slotView(3)),
  ]
  const accountKey = account.kind === 'ready' ? account.key : null
  const epoch = account.kind === 'ready' ? account.epoch : 0
  const session = useMemo(() => (accountKey === null ? null : { ready: true, accountKey, epoch }), [accountKey, epoch])

  const paneData: PaneData[] = state.panes.map((p, i) => {
    const view = views[i]!
    const tf = timeframeOf(p.tf)
    if (!live) {
      const s = sampleSymbolFor(p.symbol)
      return { view, feed: paneFeed(p.id, sampleChartData(s, tf)), sampleSymbol: s, shownSymbol: s }
    }
    return { view, feed: paneFeed(p.id, liveChartData(session, view, tf)), sampleSymbol: null, shownSymbol: view.symbol }
  })
  const activeSlot = Math.max(0, state.panes.findIndex((p) => p.id === state.active))
  const activePane = state.panes[activeSlot]!
  const activeData = paneData[activeSlot]!
  const activeEngine = engineOf(activePane.id)
  const activeSnapshot = useEngineSnapshot(activeEngine)
  const activeTf = timeframeOf(activePane.tf)
  const activeSymbol = activeData.shownSymbol

  // The active shown symbol and the favourite timeframes are the history queue's favoured ones
  // while the tab is live and shown.
  const favoriteMt5 = [...favoriteTfs].map((iv) => timeframeOf(iv).mt5).join(',')
  useEffect(() => {
    if (!live || !visible || activeSymbol === null) return
    setFavoriteHistorySymbol(activeSymbol, favoriteMt5.split(','))
    return () => setFavoriteHistorySymbol(null, [])
  }, [live, visible, activeSymbol, favoriteMt5])

  // The frame stores the symbol the tab shows.
  const onSymbol = useRef(props.onSymbol)
  onSymbol.current = props.onSymbol
  useEffect(() => {
    if (activeSymbol !== null) onSymbol.current(activeSymbol)
  }, [activeSymbol])

  // Saving: one saver per tab id, a save scheduled on every change of the state or of an engine.
  const saver = useRef<WorkspaceSaver | null>(null)
  const language = useRef(locale.locale)
  language.current = locale.locale
  useEffect(() => {
    const s = createWorkspaceSaver({
      storage,
      tabId,
      read: () => stateRef.current,
      engineOf: (id) => engines.current(id),
      delayMs: SAVE_DELAY_MS,
      onStatus: (status) => {
        if (status !== 'ok') notify(saveFailureText(language.current))
      },
    })
    saver.current = s
    const flush = () => s.flush()
    window.addEventListener('pagehide', flush)
    window.addEventListener('beforeunload', flush)
    return () => {
      window.removeEventListener('pagehide', flush)
      window.removeEventListener('beforeunload', flush)
      s.dispose()
      // Gone from this window: its document stays only while a window still lists the tab.
      forgetTabWrite(tabId)
      if (saver.current === s) saver.current = null
    }
  }, [storage, tabId, notify])
  useEffect(() => {
    saver.current?.schedule()
  }, [state])
  const joinedIds = paneIds.join(' ')
  useEffect(() => {
    const stops = joinedIds.split(' ').map((id) => engines.current(id).subscribe(() => saver.current?.schedule()))
    return () => stops.forEach((stop) => stop())
  }, [joinedIds])

  // Pane and window sync: the pane sync group and the tab-sync hub are created here once, follow
  // `session`, register every pane's engine and take the panes as members (visible = `visible`
  // and the pane shown).
  const sync = useWorkspaceSync({
    tabId,
    suffix,
    live,
    account,
    visible,
    state,
    engineOf,
    symbolOf: (id) => paneData[state.panes.findIndex((p) => p.id === id)]?.shownSymbol ?? null,
    dispatch,
  })

  // The exit button lights up the first time a trading tab opens from the dashboard.
  const endHint = useRef(props.onExitHintEnd)
  endHint.current = props.onExitHintEnd
  useEffect(() => {
    if (!props.exitHint || !visible) return
    setHinted(true)
    const timer = setTimeout(() => {
      setHinted(false)
      endHint.current()
    }, EXIT_HINT_MS)
    return () => {
      clearTimeout(timer)
      setHinted(false)
    }
  }, [props.exitHint, visible])

  // The context drawer closes on Escape pressed outside a text field.
  useEffect(() => {
    if (!drawerOpen) return
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented) return
      const t = e.target as Element | null
      if (t?.closest?.('input,textarea,select')) return
      setDrawerOpen(false)
    }
    document.addEventListener('keydown', onKey)
    return () => document.removeEventListener('keydown', onKey)
  }, [drawerOpen])

  // The chart theme and the section the menus are laid out in.
  const section = useRef<HTMLElement | null>(null)
  const theme = useChartTheme(section)

  // Panes and their grid.
  const panesBox = useRef<HTMLDivElement | null>(null)
  const width = usePanesWidth(panesBox)
  const compact = isCompact(state.layout, width)
  const grid = layoutGrid(state, compact)
  const areas = new Map(grid.panes.map((p) => [p.id, p.area]))
  const multi = state.panes.length > 1
  const keysFlag = visible && !tfMenuOpen && popover === null && panel === null
  const act = useCallback((action: WorkspaceAction) => dispatch(action), [])

  const activate = useCallback(
    (id: string) => {
      const s = stateRef.current
      if (s.active === id || !s.panes.some((p) => p.id === id) || (s.maximized !== null && s.maximized !== id)) return
      // The drawing tool armed on the pane left behind is armed on the new one as well.
      const tool = engines.current(s.active).getSnapshot().tool
      if (tool !== null) engines.current(id).setTool(tool)
      closePopovers()
      dispatch({ type: 'activate', id })
    },
    [closePopovers],
  )

  // The tool rail of the active pane, when the workspace has one.
  const chartElements = useRef(new Map<string, HTMLElement>())
  const [chartVersion, setChartVersion] = useState(0)
  const onChartElement = useCallback((id: string, el: HTMLElement | null) => {
    if (el) chartElements.current.set(id, el)
    else chartElements.current.delete(id)
    setChartVersion((v) => v + 1)
  }, [])
  const mountRail = slots.mountRail
  const rail = useRef<ReturnType<NonNullable<typeof mountRail>> | null>(null)
  useEffect(() => {
    const host = section.current
    const chart = chartElements.current.get(activePane.id)
    if (!mountRail || !host || !chart) return
    const mounted = mountRail(activeEngine, host, { chart, flash: notify, idPrefix: 'kv4w-' + suffix, names: toolNames })
    rail.current = mounted
    return () => {
      mounted.dispose()
      rail.current = null
    }
  }, [mountRail, activeEngine, activePane.id, chartVersion, notify, suffix, toolNames])
  useEffect(() => {
    if (!visible) rail.current?.closeFlyout()
  }, [visible])

  // User choices on the active pane. The reducer spreads them over the pane's sync group; the
  // tab-sync hub publishes them to other workspaces from these three places.
  const chooseTimeframe = (iv: string) => {
    act({ type: 'set-tf', id: activePane.id, tf: iv })
    sync.publishTimeframe(activePane.id, iv)
  }
  const symbolButton = useRef<HTMLButtonElement | null>(null)
  const layoutButton = useRef<HTMLButtonElement | null>(null)
  const tfHandle = useRef<HTMLButtonElement | null>(null)
  const pickSymbol = (name: string) => {
    setPopover(null)
    if (name !== activeSymbol) {
      act({ type: 'set-symbol', id: activePane.id, symbol: name })
      sync.publishSymbol(activePane.id, name)
    }
    symbolButton.current?.focus({ preventScroll: true })
  }
  const toggleFromButton = (kind: TopPopover, button: HTMLElement | null) => {
    if (popover === kind) {
      setPopover(null)
      return
    }
    const host = section.current
    if (!host || !button) return
    setPopoverAnchor(anchorBelow(host, button))
    openPopover(kind)
  }
  const setGlobalSync = (key: PaneSyncKey, on: boolean) => {
    act({ type: 'set-global-sync', key, on })
    writeSharedSync(storage, key, on)
    sync.publishSync(key, on, { symbol: activeSymbol, tf: activePane.tf })
  }

  // The picker's rows: the active view's symbol list (the sample symbols in sample mode).
  const [favoriteSymbols, favoriteStore] = useFavoriteSymbols()
  const symbolList = live ? activeData.view.symbols : SAMPLE_SOURCE
  const rows = useMemo<SymbolRow[]>(() => {
    if (popover !== 'symbol' || !symbolList) return []
    const book = live ? slotQuotes(views.slice(0, state.panes.length)) : NO_QUOTES
    return symbolRows(symbolList, book, !live, (name) => {
      const s = sampleSymbol(name)
      return s ? { bid: s.bid, ask: s.ask } : null
    })
    // The slot views change with every tick; rows are rebuilt while the picker is open.
  }, [popover, symbolList, live, views[0], views[1], views[2], views[3], state.panes.length])
  const symbolsEmpty = !symbolList || symbolList.length === 0

  const favoriteTimeframes = useMemo(() => [...favoriteTfs], [favoriteTfs])
  const loadTab = useCallback(
    (next: WorkspaceLayoutState, charts: Readonly<Record<string, ChartState>>) => {
      closePopovers()
      pendingCharts.current = { ...charts }
      dispatch({ type: 'load', state: next })
    },
    [closePopovers],
  )
  const description = activeDescription(activeData, activeSymbol)
  const tfNameActive = timeframeName(text, locale, activeTf)
  const ctx: WorkspaceSlotContext = {
    text,
    live,
    visible,
    state,
    paneId: activePane.id,
    engine: activeEngine,
    snapshot: activeSnapshot,
    feed: ownFeed(activePane.id, activeData.feed),
    popover,
    openPopover,
    panel,
    openPanel,
    contextMenu,
    notify,
    chartAlerts: props.chartAlerts ?? null,
    favoriteTimeframes,
    engineOf,
    loadTab,
  }

  const railClosed = state.railClosed === true
  const railToggle = useRef<HTMLButtonElement | null>(null)
  const railBox = useRef<HTMLDivElement | null>(null)
  const toggleRail = () => {
    if (!railClosed && railBox.current?.contains(document.activeElement)) railToggle.current?.focus()
    act({ type: 'set-rail', open: railClosed })
  }

  // The engine names its steps in English; the button titles carry them in the page's language.
  const engineText = ENGINE_TEXT[locale.locale]
  const indicatorNames = INDICATOR_NAMES[locale.locale]
  const stepName = (title: string) => {
    const tool = titleNameOf(toolNames, title)
    return tool !== title ? tool : indicatorTitleNameOf(indicatorNames, indicatorDefinitions(activeEngine), title)
  }
  const undoLabel = activeSnapshot?.undo ? undoLabelText(engineText, activeSnapshot.undo, stepName) : null
  const redoLabel = activeSnapshot?.redo ? undoLabelText(engineText, activeSnapshot.redo, stepName) : null
  const activeCache = live && activeData.view.data?.origin === 'cache'

  return (
    <div className="kvw-page">
      <h1 id={titleId} className="kvw-sr">
        {text.page.title}
      </h1>
      <section ref={section} className="kvw-shell kv4 kvw-workspace" aria-label={text.page.title} dir="ltr" data-chart-theme={theme}>
        <div className="kvw-toolbar kv2-toolbar" role="toolbar" aria-label={text.page.toolbar}>
          <div className="kvw-toolbar-start kv2-toolbar-start">
            {mountRail ? (
              <button
                ref={railToggle}
                type="button"
                className="kvw-tool-button kvw-rail-toggle"
                data-kv4="railToggle"
                aria-label={railClosed ? text.page.expandRail : text.page.collapseRail}
                title={railClosed ? text.page.expandRail : text.page.collapseRail}
                aria-expanded={!railClosed}
                aria-controls={'kv4w-rails-' + suffix}
                onClick={toggleRail}
              >
                <ToolIcon d={railClosed ? 'M9 6l6 6-6 6' : 'M15 6l-6 6 6 6'} />
              </button>
            ) : null}
            <button
              ref={symbolButton}
              type="button"
              className="kvw-symbol-pick"
              title={text.page.chooseSymbol}
              aria-label={text.page.chooseSymbolOf(activeSymbol ?? '—')}
              aria-haspopup="dialog"
              aria-expanded={popover === 'symbol'}
              disabled={symbolsEmpty}
              onClick={() => toggleFromButton('symbol', symbolButton.current)}
            >
              <span className="kvw-symbol-badge" aria-hidden="true">
                {activeSymbol ? activeSymbol.slice(0, 1) : '·'}
              </span>
              <span className="kvw-symbol-name" dir="ltr">
                {activeSymbol ?? '—'}
              </span>
              <span className="kvw-symbol-sub">
                {text.page.spot} · <span dir="ltr">{activeTf.short}</span>
              </span>
            </button>
            <button
              type="button"
              className="kvw-tool-button is-soon"
              aria-disabled="true"
              aria-label={text.page.compare}
              title={text.page.compare + ' · ' + text.page.comingSoon}
              onClick={() => notify(text.page.compare + ' · ' + text.page.comingSoon)}
            >
              <ToolIcon d="M12 5v14M5 12h14" />
            </button>
            <TimeframeBar
              text={text}
              items={barItems(favoriteTfs, activeTf.iv)}
              current={activeTf}
              onSelect={chooseTimeframe}
              onOpenMenu={(open) => {
                if (open) {
                  setPopover(null)
                  setContextMenu(null)
                }
                setTfMenuOpen(open)
              }}
              menuOpen={tfMenuOpen}
              handleRef={tfHandle}
            />
            {slots.toolbarTools?.(ctx)}
          </div>
          <div className="kvw-toolbar-end">
            {!live ? <span className="kvw-sample-tag">{text.page.sampleData}</span> : null}
            <button
              ref={layoutButton}
              type="button"
              className="kvw-tool-button kvw-layout-button"
              aria-label={text.page.layout}
              title={text.page.layout}
              aria-haspopup="menu"
              aria-expanded={popover === 'layout'}
              data-layout={state.layout}
              onClick={() => toggleFromButton('layout', layoutButton.current)}
            >
              <LayoutIcon layout={state.layout} />
              <span className="kvw-layout-id" dir="ltr">
                {state.layout}
              </span>
            </button>
            {slots.toolbarEnd?.(ctx)}
            <button
              type="button"
              className={cx('kvw-tool-button', 'kvw-context-toggle', drawerOpen && 'is-on')}
              aria-pressed={drawerOpen}
              aria-controls={'kv4w-ctx-' + suffix}
              data-drawer-trigger=""
              onClick={() => setDrawerOpen((o) => !o)}
            >
              {text.page.context}
            </button>
          </div>
        </div>
        <div className="kvw-body">
          {mountRail ? (
            <div
              ref={railBox}
              id={'kv4w-rails-' + suffix}
              className={cx('kvw-rails', railClosed && 'is-collapsed')}
              data-kv4="toolRails"
              inert={railClosed}
            />
          ) : null}
          <div className="kvw-stage">
            <div
              ref={panesBox}
              className={cx('kvw-panes', multi && state.maximized === null && 'is-split', compact && 'is-compact')}
              dir="ltr"
              data-layout={state.maximized !== null ? 'max' : state.layout}
              style={{ gridTemplateColumns: grid.columns, gridTemplateRows: grid.rows }}
            >
              {state.panes.map((p, i) => {
                if (!paneShown(state, p.id)) return null
                const d = paneData[i]!
                return (
                  <ChartPane
                    key={p.id}
                    text={text}
                    pane={p}
                    slot={i}
                    multi={multi}
                    engine={engineOf(p.id)}
                    area={areas.get(p.id) ?? '1 / 1 / 2 / 2'}
                    active={p.id === activePane.id}
                    maximized={state.maximized === p.id}
                    keysActive={paneKeysActive(state, keysFlag, p.id)}
                    reading={slotReading(state, visible, i)}
                    visible={visible}
                    theme={theme}
                    feed={d.feed}
                    view={d.view}
                    live={live}
                    sampleSymbol={d.sampleSymbol}
                    shownSymbol={d.shownSymbol}
                    timeframe={timeframeOf(p.tf)}
                    account={account}
                    accounts={props.dock?.live ?? null}
                    chartAlerts={props.chartAlerts ?? null}
                    liveOrders={live}
                    notice={notice}
                    onActivate={activate}
                    onToggleMaximize={
                      multi
                        ? (id) => {
                            closePopovers()
                            act({ type: 'toggle-maximize', id })
                          }
                        : undefined
                    }
                    onClose={
                      multi
                        ? (id) => {
                            closePopovers()
                            act({ type: 'remove-pane', id })
                          }
                        : undefined
                    }
                    onContextMenu={(id, menu) => {
                      // The chart menu exists only where the overlays mount one.
                      if (!slots.overlays) return
                      setContextMenu({ ...menu, paneId: id })
                      setPopover('context')
                      setPanel(null)
                      setTfMenuOpen(false)
                    }}
                    onDrawingSettings={slots.overlays ? (_paneId, id) => openPanel({ kind: 'drawing', id }) : undefined}
                    sync={paneSync(state, p)}
                    onSync={(id, key, on) => act({ type: 'set-pane-sync', id, key, on })}
                    onIndicatorSettings={slots.overlays ? (_paneId, uid) => openPanel({ kind: 'indicator', uid }) : undefined}
                    onChartElement={onChartElement}
                    header={slots.paneHeader}
                    overlay={slots.paneOverlay}
                  />
                )
              })}
              <LayoutDividers
                grid={grid}
                container={panesBox}
                onResize={(index, value) => act({ type: 'resize', index, value })}
                endKey={state.layout + '|' + String(state.maximized) + '|' + String(visible)}
              />
            </div>
            {slots.dock?.(ctx)}
            <div className="kvw-bottom" role="group" aria-label={text.page.panels}>
              <button type="button" className={cx('kvw-tool-button', 'kvw-exit', hinted && 'is-hinted')} onClick={props.onExit}>
                {text.page.exit}
              </button>
              <StepButton action={text.page.undo} step={undoLabel} join={text.page.withStep} d="M9 14L4 9l5-5M4 9h10a6 6 0 010 12h-3" onClick={() => activeEngine.undo()} />
              <StepButton action={text.page.redo} step={redoLabel} join={text.page.withStep} d="M15 14l5-5-5-5M20 9H10a6 6 0 000 12h3" onClick={() => activeEngine.redo()} />
              {slots.bottomBar?.(ctx)}
              <span className="kvw-bottom-gap" />
              {/* Sample mode has no broker and so no broker or offset to read: no clock rather than "--:--:--". */}
              {live ? <WorkspaceClock text={text} /> : null}
            </div>
          </div>
          <ContextDrawer
            id={'kv4w-ctx-' + suffix}
            text={text}
            open={drawerOpen}
            onClose={() => setDrawerOpen(false)}
            symbol={activeSymbol}
            description={description}
            sampleSymbol={activeData.sampleSymbol}
            interval={tfNameActive}
            data={!live ? text.drawer.sampleCandles : activeCache ? text.drawer.savedCandles : text.drawer.readOnly}
          />
        </div>
        <TimeframeMenu
          text={text}
          open={tfMenuOpen}
          current={activeTf}
          favorites={favoriteTfs}
          onSelect={chooseTimeframe}
          onToggleFavorite={(iv) => setFavoriteTfs((f) => toggleFavorite(f, iv))}
          onClose={() => setTfMenuOpen(false)}
          section={section}
          handle={tfHandle}
        />
        {popover === 'symbol' && popoverAnchor ? (
          <SymbolPicker
            text={text}
            anchor={popoverAnchor}
            owner={symbolButton.current}
            rows={rows}
            current={activeSymbol}
            description={description}
            favorites={favoriteSymbols}
            onToggleFavorite={favoriteStore.toggle}
            onPick={pickSymbol}
            onClose={() => setPopover((p) => (p === 'symbol' ? null : p))}
          />
        ) : null}
        {popover === 'layout' && popoverAnchor ? (
          <LayoutMenu
            text={text}
            current={state.layout}
            anchor={popoverAnchor}
            owner={layoutButton.current}
            onSelect={(layout: LayoutId) => {
              closePopovers()
              act({ type: 'set-layout', layout })
            }}
            onClose={() => setPopover((p) => (p === 'layout' ? null : p))}
            sync={workspaceSync(state)}
            onSync={setGlobalSync}
          />
        ) : null}
        {slots.overlays?.(ctx)}
      </section>
    </div>
  )
}

function activeDescription(d: PaneData, symbol: string | null): string {
  if (d.sampleSymbol) return sampleSymbol(d.sampleSymbol)?.description ?? ''
  const data = d.view.data
  if (data && data.symbol === symbol && data.description) return data.description
  return d.view.symbols?.find((s) => s.name === symbol)?.description ?? ''
}

function ToolIcon({ d }: { d: string }) {
  return (
    <Icon className="kvw-tool-icon">
      <path d={d} />
    </Icon>
  )
}

/** Undo or redo of the active engine: disabled with nothing to do, titled with the step's label. */
function StepButton({ action, step, join, d, onClick }: { action: string; step: string | null; join: (action: string, step: string) => string; d: string; onClick: () => void }) {
  const label = step ? join(action, step) : action
  return (
    <button type="button" className="kvw-tool-button" aria-label={label} title={label} disabled={step === null} onClick={onClick}>
      <ToolIcon d={d} />
    </button>
  )
}

interface ContextDrawerProps {
  readonly id: string
  readonly text: WorkspaceText
  readonly open: boolean
  readonly onClose: () => void
  readonly symbol: string | null
  readonly description: string
  readonly sampleSymbol: string | null
  readonly interval: string
  readonly data: string
}

function ContextDrawer({ id, text, open, onClose, symbol, description, sampleSymbol: sample, interval, data }: ContextDrawerProps) {
  const locale = useLocale()
  const t = text.drawer
  let chip: ReactNode = null
  if (sample) {
    const change = sampleChangePercent(sample)
    chip = <span className={cx('kvw-change', change >= 0 ? 'positive' : 'negative')}>{locale.signedPct(change)}</span>
  }
  return (
    <aside id={id} className={cx('kvw-drawer', open && 'is-open')} aria-label={t.label} inert={!open} dir={locale.dir}>
      <div className="kvw-drawer-head">
        <div>
          <div className="kvw-drawer-kicker">{t.kicker}</div>
          <h2 className="kvw-drawer-title">{t.label}</h2>
        </div>
        <DrawerCloseButton label={t.close} onClose={onClose} />
      </div>
      <section className="kvw-drawer-section" aria-label={t.selected}>
        <h3>{t.selected}</h3>
        <div className="kvw-drawer-inst">
          <span className="kvw-symbol-badge" aria-hidden="true">
            {symbol ? symbol.slice(0, 1) : '·'}
          </span>
          <div>
            <strong dir="ltr">{symbol ?? '—'}</strong>
            <div className="kvw-drawer-desc">{description || '—'}</div>
          </div>
          {chip}
        </div>
      </section>
      <section className="kvw-drawer-section" aria-label={t.quick}>
        <h3>{t.quick}</h3>
        <dl className="kvw-drawer-facts">
          <dt>{t.interval}</dt>
          <dd>{interval}</dd>
          <dt>{t.data}</dt>
          <dd>{data}</dd>
        </dl>
      </section>
      <p className="kvw-drawer-note">{t.note}</p>
    </aside>
  )
}


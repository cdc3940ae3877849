// The app root of every window: the window's tabs, its settings in force, the sidebar and its
// pages, one view per trading tab, the title bar, and the wiring of the page-wide hooks.
import { useCallback, useEffect, useId, useMemo, useReducer, useState, useSyncExternalStore, type AnimationEvent } from 'react'
import { LocaleContext } from '../i18n/context'
import { makeLocale } from '../i18n/locale'
import type { SettingsSection } from '../settings/settings'
import { useSettingsState, type SettingsStore } from '../settings/settingsStore'
import { TabStrip, dashboardPanelId, tabButtonId, tabPanelId, tabsLeftOf } from '../tabs/TabStrip'
import { activeTab, tabsReducer, type TabAction, type TabState } from '../tabs/tabModel'
import { clearTabHandoff, collectLiveTabIds, loadTabState, markTabHandoff, removeWindowTabs, saveTabState, storedByOtherWindow, tabStorageKey } from '../tabs/tabStorage'
import { closeCurrentWindow, listenForAdoptedTabs, onCloseRequested } from '../tabs/tabWindows'
import { useTabDragOut } from '../tabs/useTabDragOut'
import { currentWindowLabel, isLiveShell, isTabWindow } from '../frame/host'
import { PreviewContext, cx, isPreviewMode } from '../frame/kit'
import { DARK_QUERY, frameLook, nextTheme, resolveTheme, useMediaQuery, useSidebarState } from './look'
import { isPageId, type NavId, type PageId } from './navGroups'
import { SampleAccountBar } from './SampleAccountBar'
import { DEFAULT_SAMPLE_ACCOUNT, SAMPLE_ACCOUNTS, sampleSnapshotOf } from '../frame/sampleData'
import { Sidebar } from './Sidebar'
import { pageStorage, readText, writeText, type PageStorage } from '../frame/storage'
import { createStore, useStore } from '../frame/store'
import { TitleBar } from './TitleBar'
import { chartTarget, useLiveAccounts, useTerminalProcessWatcher } from '../account'
import { brokerOffsetStore, chartDataStore } from '../market'
import { LiveAccountBar } from '../dashboard/LiveAccountBar'
import { DashboardPage } from '../dashboard/DashboardPage'
import { SampleDashboard } from '../dashboard/SampleDashboard'
import { playAlertSound, unlockAudio, useAlertGenerator, useAlertStore, useChartAlerts } from '../alerts/index'
import { DEFAULT_JOURNAL_RANGE, HISTORY_REFRESH_MS, journalRangeReducer, useTradeHistory } from '../journal'
import { useRecordPositionLevels, type DockInputs } from '../portfolio'
import { UpdateNotice } from '../updates/UpdateNotice'
import { useUpdates } from '../updates/useUpdates'
import { pruneWorkspaces } from '../workspace/persistence'
import { joinSlots } from '../workspace/page/slots'
import { loadedHistory } from '../trading/loadedHistory'
import { useHoldButtons } from '../trading/hold'
import { useRiskSettings } from '../trading/risk'
// The trading tab's workspace, engine, order entry and dock, and the sidebar's other pages, come
// in chunks of their own.
import { pageParts, tradingParts } from './chunks'

/** What a window's page knows about where it runs; read once when the page loads. */
export interface FrameEnvironment {
  live: boolean
  windowLabel: string
  storage: PageStorage | null
  /** The page address's query. */
  search: string
}

export function pageEnvironment(): FrameEnvironment {
  let search = ''
  try {
    search = globalThis.location?.search ?? ''
  } catch {
    // no address to read
  }
  return { live: isLiveShell(), windowLabel: currentWindowLabel(), storage: pageStorage(), search }
}

/** "1" once any window has shown the hint on the way out of trading. */
export const EXIT_HINT_KEY = 'kvw.exitHint.seen.v1'
/** The symbol sample trading tabs open on. */
export const SAMPLE_CHART_SYMBOL = 'EURUSD'

export type JournalTab = 'journal' | 'analytics'

interface Slide {
  key: number
  direction: 'from-right' | 'from-left'
}

export interface AppRootProps {
  env: FrameEnvironment
  settings: SettingsStore
}

export function AppRoot({ env, settings }: AppRootProps) {
  // Neither the shell's presence, the window label nor the address changes during a page's life.
  const [frame] = useState(() => ({ ...env, tabWindow: isTabWindow(env.windowLabel), preview: isPreviewMode(env.search) }))
  const { live, windowLabel, storage, tabWindow, preview } = frame

  const [tabStore] = useState(() => createStore<TabState>(() => loadTabState(storage, windowLabel, frame.search)))
  const tabs = useStore(tabStore)
  const settingsState = useSettingsState(settings)
  const draft = settingsState.draft
  const [page, setPage] = useState<PageId>('dashboard')
  const [section, setSection] = useState<SettingsSection>('general')
  const [journalTab, setJournalTab] = useState<JournalTab>('journal')
  const [sampleAccountId, setSampleAccountId] = useState(DEFAULT_SAMPLE_ACCOUNT)
  const [comparedAccounts, setComparedAccounts] = useState<string[]>(() => SAMPLE_ACCOUNTS.map((a) => a.id))
  const [exitHintTab, setExitHintTab] = useState<number | null>(null)
  const [slide, setSlide] = useState<Slide | null>(null)
  const systemDark = useMediaQuery(DARK_QUERY, true)
  const sidebar = useSidebarState()
  const stripId = 'kvd-' + useId().replace(/[^A-Za-z0-9_-]/g, '')
  const titleId = stripId + '-title'

  // Page-wide hooks join here, in this order: update checks (only in the main window, on the
  // saved automaticUpdates), live accounts, trade history, the alert generator, the terminal
  // process watcher and chart alerts, with the alert store they report to.
  const updates = useUpdates(settingsState.saved.automaticUpdates && !tabWindow)
  // Every alert this window adds first plays its sound with the settings in force.
  const alerts = useAlertStore(storage, (alert) => void playAlertSound(alert.kind, draft, alert.chartSound))
  // The chart data store's refresh, tick loop and pause run inside the session loop.
  const accounts = useLiveAccounts(live, storage, alerts.addOne, { chart: chartDataStore })
  // The trading dock's History view sets this once it has shown (the trading workspace reports it).
  const [dockHistoryShown, setDockHistoryShown] = useState(false)
  // The window's one journal range, shared by the trading dock and the journal page.
  const [journalRange, onJournalRange] = useReducer(journalRangeReducer, DEFAULT_JOURNAL_RANGE)
  useRecordPositionLevels(accounts.state, live)
  // The whole history while a screen shows it; otherwise only the window around now, for alerts.
  const historyShown = activeTab(tabs).page === 'dashboard' && (page === 'dashboard' || page === 'journal-analytics')
  const tradeHistory = useTradeHistory(accounts.state, live, {
    refreshMs: live ? HISTORY_REFRESH_MS : undefined,
    recentOnly: !(historyShown || dockHistoryShown),
  })
  const onDockHistoryShown = useCallback(() => setDockHistoryShown(true), [])
  // The docks' close buttons hold when the risk settings ask for it.
  const dockHold = useHoldButtons<string>(useRiskSettings().settings.basicActivation === 'hold')
  // The trading inputs every workspace's dock reads, with the accounts store's ticket commands and
  // their latest statuses. The journal drawer joins here when it lands.
  const dockInputs: DockInputs = {
    live,
    state: accounts.state,
    history: tradeHistory.state,
    filter: journalRange,
    onFilter: onJournalRange,
    sample: sampleSnapshotOf(sampleAccountId),
    onHistoryShown: onDockHistoryShown,
    orders: {
      onClosePosition: accounts.closePosition,
      onCloseAllPositions: accounts.closeAllPositions,
      onCancelOrder: accounts.cancelOrder,
      closeStatus: accounts.closeStatus,
      cancelStatus: accounts.cancelStatus,
      closingTickets: accounts.closingTickets,
    },
  }
  const brokerOffset = useSyncExternalStore(brokerOffsetStore.subscribe, brokerOffsetStore.get, brokerOffsetStore.get)
  useAlertGenerator(accounts.state, tradeHistory.state, alerts.add, { brokerOffset, connectionAlerts: !tabWindow })
  // The workspace account scope; without a live account the broker offset is forgotten.
  const scope = chartTarget(accounts.state)
  useEffect(() => {
    if (!live || scope.kind === 'none') brokerOffsetStore.clear()
  }, [live, scope.kind])
  useTerminalProcessWatcher(accounts.state, live, alerts.add)
  // The chart alert handle every trading workspace and the Alerts page act through.
  const chartAlerts = useChartAlerts(accounts.state, live, alerts.addOne, { storage })
  // The active account's alerts (none outside the host), for the Dashboard and the Alerts page.
  const activeAlerts = alerts.list(live ? accounts.state.activeKey : null)
  // What the trading tabs' order entry sends from: this window's accounts and alert store.
  const orderSource = useMemo(
    () => ({ mode: live ? ('live' as const) : ('sample' as const), state: accounts.state, account: chartTarget(accounts.state), onPlatformAlert: alerts.addOne }),
    [live, accounts.state, alerts.addOne],
  )
  const parts = tradingParts.use(tabs.tabs.some((t) => t.page === 'trading'))
  const orderSlots = useMemo(() => parts?.orderEntrySlots(orderSource), [parts, orderSource])
  // Each pane's trade lines, label buttons and closed-trade markers.
  const { requestRefresh } = accounts
  const reloadHistory = tradeHistory.reload
  const chartHistory = loadedHistory(tradeHistory.state, orderSource.account)
  const tradeSlots = useMemo(
    () =>
      parts?.chartTradingSlots({
        source: orderSource,
        actions: live ? accounts : null,
        statuses: live ? accounts : null,
        history: chartHistory,
        onFill: () => {
          reloadHistory()
          requestRefresh()
        },
      }),
    [parts, orderSource, live, accounts, chartHistory, reloadHistory, requestRefresh],
  )
  const soundUnlocked = live && draft.priceAlertNotices && draft.priceAlertSound && draft.alertVolume > 0
  useEffect(() => (soundUnlocked ? unlockAudio(document) : undefined), [soundUnlocked])

  useEffect(() => settings.follow(), [settings])

  /** Every tab action of the strip and the pages passes through here. */
  const onTabAction = useCallback(
    (action: TabAction) => {
      const state = tabStore.get()
      const active = activeTab(state)
      if (action.type === 'add' || action.type === 'exit-trading') setPage('dashboard')
      if (action.type === 'open-trading' && active.page === 'dashboard') setSlide({ key: active.key, direction: 'from-right' })
      else if (action.type === 'exit-trading' && active.page === 'trading') setSlide({ key: active.key, direction: 'from-left' })
      else if (action.type !== 'rename' && action.type !== 'move' && action.type !== 'set-symbol') setSlide(null)

      if (action.type === 'open-trading' && active.page === 'dashboard' && readText(storage, EXIT_HINT_KEY) !== '1') {
        if (writeText(storage, EXIT_HINT_KEY, '1')) setExitHintTab(active.key)
      }
      if (action.type === 'exit-trading') setExitHintTab(null)

      if (action.type === 'detach') {
        const leaving = state.tabs.find((t) => t.key === action.key)
        if (!leaving) return
        // The mark protects the tab until the window it goes to stores it; a window that took it
        // up while it was still being dragged has stored it already, and nothing would clear it.
        if (!storedByOtherWindow(storage, leaving.id, windowLabel)) markTabHandoff(storage, leaving.id)
        if (state.tabs.length === 1) {
          // A tab window whose last tab left has nothing more to show; the main window keeps it.
          if (tabWindow && live) {
            removeWindowTabs(storage, windowLabel)
            void closeCurrentWindow()
          }
          return
        }
      }
      tabStore.set(tabsReducer(tabStore.get(), action))
    },
    [tabStore, storage, tabWindow, live, windowLabel],
  )

  // Each window keeps only its own tabs; a stored tab is no longer in transit.
  useEffect(() => {
    if (saveTabState(storage, tabs, tabStorageKey(windowLabel))) {
      for (const t of tabs.tabs) clearTabHandoff(storage, t.id)
    }
  }, [tabs, storage, windowLabel])

  // At mount and whenever this window's tab ids change, the stored workspaces of tabs no window
  // knows any more are pruned; this window's own tabs always count as live.
  const tabIds = tabs.tabs.map((t) => t.id).join(' ')
  useEffect(() => {
    pruneWorkspaces(storage, collectLiveTabIds(storage), { own: tabIds.split(' ') })
  }, [storage, tabIds])

  useEffect(
    () => listenForAdoptedTabs((tab, x) => onTabAction({ type: 'adopt', tab, at: tabsLeftOf(stripId, x) })),
    [onTabAction, stripId],
  )

  useEffect(() => {
    if (!live || !tabWindow) return
    return onCloseRequested(() => {
      removeWindowTabs(storage, windowLabel)
    })
  }, [live, tabWindow, storage, windowLabel])

  const dragOut = useTabDragOut(live && (tabWindow || tabs.tabs.length > 1), storage, onTabAction)

  const navigate = useCallback(
    (id: NavId | string) => {
      if (id === 'trading') onTabAction({ type: 'open-trading', symbol: live ? null : SAMPLE_CHART_SYMBOL })
      else if (isPageId(id)) setPage(id)
    },
    [onTabAction, live],
  )

  /** The links of the pages: "history" and "analytics" open the Journal & Analytics page on that tab. */
  const navigateFromLink = useCallback(
    (target: string) => {
      if (target === 'history' || target === 'analytics') {
        setPage('journal-analytics')
        setJournalTab(target === 'history' ? 'journal' : 'analytics')
      } else {
        navigate(target)
      }
    },
    [navigate],
  )

  const locale = makeLocale(draft.language)
  // The tool rail of the active chart pane, in the page's language (a new language mounts it again).
  const workspaceSlots = useMemo(
    () =>
      parts &&
      joinSlots(
        { mountRail: (engine, host, options) => parts.mountToolRail(engine, host, { ...options, language: draft.language }) },
        orderSlots ?? {},
        parts.PANEL_SLOTS,
        tradeSlots ?? {},
        parts.chartMenuSlots,
      ),
    [parts, draft.language, orderSlots, tradeSlots],
  )
  const look = frameLook(draft, sidebar.collapsed, systemDark)
  const active = activeTab(tabs)
  const dashboardLabel = active.page === 'dashboard' ? active : (tabs.tabs.find((t) => t.page === 'dashboard') ?? active)
  const endSlide = (e: AnimationEvent<HTMLElement>) => {
    if (e.target === e.currentTarget) setSlide(null)
  }

  // The sidebar's other pages come in a chunk of their own; until it has loaded (it is fetched
  // right after the first paint) the main area below the account bar stays empty.
  const pages = pageParts.use(page !== 'dashboard')
  const renderPage = () => {
    // The live Dashboard gets the hook's closePosition here once the accounts hook offers it.
    if (page === 'dashboard') {
      return live ? (
        <DashboardPage titleId={titleId} live={accounts} history={tradeHistory.state} alerts={activeAlerts} onNavigate={navigateFromLink} />
      ) : (
        <SampleDashboard
          key={sampleAccountId}
          titleId={titleId}
          snapshot={sampleSnapshotOf(sampleAccountId)}
          alerts={activeAlerts}
          compared={comparedAccounts}
          onCompared={setComparedAccounts}
          onNavigate={navigateFromLink}
        />
      )
    }
    if (!pages) return null
    switch (page) {
      case 'settings':
        return (
          <pages.SettingsPage
            updates={updates}
            titleId={titleId}
            state={settingsState}
            section={section}
            onSection={setSection}
            onChange={settings.change}
            onSave={settings.save}
            onDiscard={settings.discard}
          />
        )
      case 'account':
        return live ? (
          <pages.AccountScreen titleId={titleId} live={accounts} />
        ) : (
          <pages.SampleAccountScreen titleId={titleId} accountId={sampleAccountId} onAccount={setSampleAccountId} />
        )
      case 'journal-analytics':
        return live ? (
          <pages.JournalPage
            titleId={titleId}
            live={accounts}
            history={tradeHistory}
            tab={journalTab}
            range={journalRange}
            onTab={setJournalTab}
            onRange={onJournalRange}
            onNavigate={navigateFromLink}
          />
        ) : (
          <pages.SampleJournalPage
            key={sampleAccountId}
            titleId={titleId}
            snapshot={sampleSnapshotOf(sampleAccountId)}
            tab={journalTab}
            filter={journalRange}
            onTabChange={setJournalTab}
            onFilterChange={onJournalRange}
            onNavigate={navigateFromLink}
          />
        )
      case 'portfolio':
        return live ? (
          <pages.PortfolioPage titleId={titleId} live={accounts} onNavigate={navigateFromLink} onClosePosition={accounts.closePosition} />
        ) : (
          <pages.SamplePortfolioPage key={sampleAccountId} titleId={titleId} snapshot={sampleSnapshotOf(sampleAccountId)} onNavigate={navigateFromLink} />
        )
      // AlertsPage in both modes, remounted per active account.
      case 'alerts': {
        const alertAccount = live ? accounts.state.activeKey : null
        return (
          <pages.AlertsPage
            key={alertAccount ?? 'offline'}
            titleId={titleId}
            alerts={activeAlerts}
            rules={chartAlerts.rules}
            onRename={(id, name) => chartAlerts.update(id, { alertName: name })}
            onMarkAllRead={() => alertAccount && alerts.markRead(alertAccount)}
            onMarkRead={(ids) => alertAccount && alerts.markRead(alertAccount, ids)}
          />
        )
      }
    }
  }

  const accountBar =
    page === 'settings' ? null : live ? (
      <LiveAccountBar accounts={accounts} onConnect={() => navigate('account')} />
    ) : (
      <SampleAccountBar accountId={sampleAccountId} onAccount={setSampleAccountId} />
    )

  return (
    <LocaleContext.Provider value={locale}>
      <PreviewContext.Provider value={preview}>
        <div className={look.className} style={look.style} data-theme={look['data-theme']} lang={look.lang} dir={look.dir}>
          <TabStrip id={stripId} state={tabs} dispatch={onTabAction} dragOut={dragOut} controls={live ? <TitleBar /> : null} />
          <div className="kvd-views">
            <div
              id={dashboardPanelId(stripId)}
              role="tabpanel"
              aria-labelledby={tabButtonId(stripId, dashboardLabel.key)}
              hidden={active.page !== 'dashboard'}
              className={cx('kvd-view', 'kvd-dashboard-view', slide?.direction === 'from-left' && slide.key === active.key && 'is-slide-from-left')}
              onAnimationEnd={endSlide}
            >
              <div className="kvd-card">
                <Sidebar
                  page={page}
                  onNavigate={navigate}
                  collapsed={sidebar.collapsed}
                  onToggle={sidebar.toggle}
                  theme={draft.theme}
                  resolvedTheme={resolveTheme(draft.theme, systemDark)}
                  onTheme={() => settings.setSidebarTheme(nextTheme(draft.theme))}
                  density={draft.density}
                />
                <main className="kvd-main" aria-labelledby={titleId}>
                  {accountBar}
                  {renderPage()}
                </main>
              </div>
            </div>
            {tabs.tabs
              .filter((t) => t.page === 'trading')
              .map((t) => (
                <div
                  key={t.key}
                  id={tabPanelId(stripId, t.key)}
                  role="tabpanel"
                  aria-labelledby={tabButtonId(stripId, t.key)}
                  hidden={t.key !== active.key}
                  className={cx('kvd-view', 'kvd-trading-view', slide?.direction === 'from-right' && slide.key === t.key && 'is-slide-from-right')}
                  onAnimationEnd={endSlide}
                >
                  {/* Each trading tab's TradingWorkspace mounts here (once its chunk has loaded) and stays mounted while hidden. */}
                  {parts && workspaceSlots && (
                  <parts.TradingWorkspace
                    titleId={titleId + '-trading-' + t.key}
                    mode={live ? 'live' : 'sample'}
                    symbol={t.symbol}
                    tabId={t.id}
                    account={scope}
                    visible={t.key === active.key}
                    exitHint={exitHintTab === t.key}
                    onExitHintEnd={() => setExitHintTab((k) => (k === t.key ? null : k))}
                    onSymbol={(symbol) => onTabAction({ type: 'set-symbol', key: t.key, symbol })}
                    onExit={() => onTabAction({ type: 'exit-trading' })}
                    dock={{ live: live ? accounts.state : null }}
                    chartAlerts={chartAlerts}
                    slots={joinSlots(workspaceSlots, {
                      dock: (ctx) => (
                        <parts.WorkspaceDock
                          id={'kvd-dock-' + t.key}
                          inputs={dockInputs}
                          hold={dockHold}
                          workspaceId={t.id}
                          visible={ctx.visible}
                          blocked={ctx.popover !== null || ctx.panel !== null || ctx.contextMenu !== null}
                        />
                      ),
                      bottomBar: () => <parts.DockToggles workspaceId={t.id} controls={'kvd-dock-' + t.key} />,
                    })}
                  />
                  )}
                </div>
              ))}
          </div>
          {tabWindow ? null : <UpdateNotice updates={updates} />}
        </div>
      </PreviewContext.Provider>
    </LocaleContext.Provider>
  )
}

// The dock as a trading workspace mounts it: the frame's trading inputs turned into the Trade and
// History views (with the live quotes of the account), the panel's state kept per workspace, its
// bounds from the workspace body, the Escape rule, and the bottom-bar toggles.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react'
import { activeAccount, chartTarget, priceDecimals, type LiveAccount, type LiveAccountsState } from '../account'
import { useDictionary, useLocale } from '../i18n/context'
import { cx } from '../frame/kit'
import { createStore, type Store } from '../frame/store'
import { SAMPLE_INSTRUMENTS, SAMPLE_TIME, type SampleSnapshot } from '../frame/sampleData'
import { useQuotes } from '../market'
import { TradeDrawer, buildJournalView, closedTradesOfHistory, historyOf, type ClosedTrade, type HistoryLoadState, type JournalRange, type JournalRangeAction } from '../journal'
import { dockBounds, dockPanelReducer, escapeClosesDock, INITIAL_DOCK_PANEL, type DockPanelAction, type DockPanelState, type DockView } from './dockPanel'
import { DOCK_TEXT } from './dockText'
import type { HistoryRow } from './historyRows'
import { historyView } from './historyView'
import { levelsLookupFor, positionLevels } from './positionLevels'
import { TradeDock, useBodyHeight, type DigitsOf, type DockOrderActions, type HoldBinder } from './TradeDock'
import { tradeView } from './tradeView'

/** The trading inputs the frame hands to each workspace's dock. */
export interface DockInputs {
  live: boolean
  state: LiveAccountsState
  history: HistoryLoadState
  /** The window's journal range, shared with the journal page. */
  filter: JournalRange
  onFilter: (action: JournalRangeAction) => void
  /** The chosen sample account (sample mode). */
  sample: SampleSnapshot
  /** Told once the History view has shown, so the whole history is read from then on. */
  onHistoryShown: () => void
  orders?: DockOrderActions
  /** Opens a closed trade's journal elsewhere; without it the dock shows the trade drawer itself. */
  onOpenTrade?: (trade: ClosedTrade, account: LiveAccount) => void
}

const panels = new Map<string, Store<DockPanelState>>()
const drawerEscapes = new WeakSet<Event>()

/** The dock panel of one workspace (by tab id), kept while the window lives. */
export function dockPanelStore(workspaceId: string): Store<DockPanelState> {
  let store = panels.get(workspaceId)
  if (!store) panels.set(workspaceId, (store = createStore(() => INITIAL_DOCK_PANEL)))
  return store
}

export function useDockPanel(workspaceId: string): [DockPanelState, (action: DockPanelAction) => void] {
  const store = dockPanelStore(workspaceId)
  const state = useSyncExternalStore(store.subscribe, store.get, store.get)
  const act = useCallback((action: DockPanelAction) => store.update((s) => dockPanelReducer(s, action)), [store])
  return [state, act]
}

const sampleDigits = new Map(SAMPLE_INSTRUMENTS.map((i) => [i.symbol, i.digits]))

/** The symbol's digits from the given table (or the sample's), else the most decimals among the values. */
export function makeDigitsOf(live: boolean, symbolDigits?: (symbol: string) => number | null | undefined): DigitsOf {
  return (symbol, ...values) => {
    const known = live ? symbolDigits?.(symbol) : sampleDigits.get(symbol)
    if (typeof known === 'number' && Number.isInteger(known) && known >= 0) return known
    return priceDecimals(...values.filter((v): v is number => typeof v === 'number'))
  }
}

/** The closed trade a history row's journal opens: its latest deal's trade of the same position and symbol. */
export function journalTradeOf(row: HistoryRow, trades: ReadonlyMap<string, ClosedTrade>): ClosedTrade | null {
  if (row.source !== 'position' || (row.status !== 'closed' && row.status !== 'partial') || row.positionId === null) return null
  for (let i = row.dealIds.length - 1; i >= 0; i--) {
    const trade = trades.get('d' + row.dealIds[i])
    if (trade && trade.positionId === row.positionId && trade.symbol === row.symbol) return trade
  }
  return null
}

export interface WorkspaceDockProps {
  inputs: DockInputs
  /** The workspace's tab id. */
  workspaceId: string
  /** The workspace is shown. */
  visible: boolean
  /** A workspace popover, panel or dialog is open (Escape is theirs). */
  blocked?: boolean
  /** In hold mode, the hold handlers of the close buttons. */
  hold?: HoldBinder | null
  symbolDigits?: (symbol: string) => number | null | undefined
  id?: string
}

export function WorkspaceDock({ inputs, workspaceId, visible, blocked = false, hold, symbolDigits, id }: WorkspaceDockProps) {
  const [panel, act] = useDockPanel(workspaceId)
  const loc = useLocale()
  const slot = useRef<HTMLDivElement>(null)
  const body = useMemo(() => ({ get current() { return slot.current?.parentElement ?? null } }), [])
  const bodyHeight = useBodyHeight(body)
  const { live, state, history, filter, onFilter, sample, onHistoryShown, orders, onOpenTrade } = inputs
  const target = chartTarget(state)
  const quotes = useQuotes(live ? target : { kind: 'none' })
  // A quote turns stale without a new one arriving: the open Trade view looks again every second.
  const [tick, setTick] = useState(0)
  useEffect(() => {
    if (panel.open !== 'trade' || !live) return
    const every = setInterval(() => setTick((n) => n + 1), 1000)
    return () => clearInterval(every)
  }, [panel.open, live])
  const trade = useMemo(
    () => tradeView({ state, live, sample, sampleTime: SAMPLE_TIME, quotes, now: Date.now() }),
    // `tick` only moves the clock of the freshness check.
    [state, live, sample, quotes, tick],
  )
  const historyShown = panel.open === 'history' && visible
  const historyState = useMemo(
    () =>
      historyView({
        state,
        history,
        range: filter,
        live,
        sample,
        sampleTime: SAMPLE_TIME,
        levels: (account) => levelsLookupFor(positionLevels, { terminalPath: account.terminalPath, login: account.session.identity.login, server: account.session.identity.server }),
      }),
    [state, history, filter, live, sample],
  )
  const shownOnce = useRef(false)
  useEffect(() => {
    if (!historyShown || shownOnce.current) return
    shownOnce.current = true
    onHistoryShown()
  }, [historyShown, onHistoryShown])

  // The closed trade whose drawer is open, on the account it was opened for.
  const [opened, setOpened] = useState<{ key: string; id: string } | null>(null)
  const drawerOpen = opened !== null
  // An Escape that reached the page while the drawer was open is the drawer's, even once the
  // drawer has closed on it before the dock hears it.
  useEffect(() => {
    if (!drawerOpen) return
    const mark = (e: KeyboardEvent) => {
      if (e.key === 'Escape') drawerEscapes.add(e)
    }
    window.addEventListener('keydown', mark, true)
    return () => window.removeEventListener('keydown', mark, true)
  }, [drawerOpen])
  // Escape closes the open dock unless something else (the trade drawer too) has it.
  useEffect(() => {
    if (panel.open === null || !visible || blocked || drawerOpen) return
    const onKey = (e: KeyboardEvent) => {
      if (!drawerEscapes.has(e) && escapeClosesDock(e)) act({ type: 'close' })
    }
    window.addEventListener('keydown', onKey)
    return () => window.removeEventListener('keydown', onKey)
  }, [panel.open, visible, blocked, drawerOpen, act])

  const account = live ? activeAccount(state) : null
  const loaded = live ? historyOf(history) : null
  const trades = useMemo(() => (loaded ? new Map(closedTradesOfHistory(loaded).map((t) => [t.id, t])) : null), [loaded])
  const journalAction = useCallback(
    (row: HistoryRow) => {
      if (!live || !trades || !account) return null
      const trade = journalTradeOf(row, trades)
      if (!trade) return null
      return onOpenTrade ? () => onOpenTrade(trade, account) : () => setOpened({ key: account.key, id: trade.id })
    },
    [live, onOpenTrade, trades, account],
  )
  const openTrade = opened && account && opened.key === account.key ? (trades?.get(opened.id) ?? null) : null
  // The trade's number and risk multiple as the journal counts them over the same range.
  const journal = useMemo(() => (openTrade && loaded ? buildJournalView(loaded, filter) : null), [openTrade, loaded, filter])
  const closeDrawer = useCallback(() => setOpened(null), [])
  // The workspace reads left to right; the drawer follows the page's language.
  const drawer =
    openTrade && account && loaded ? (
      <div dir={loc.dir}>
      <TradeDrawer
        trade={openTrade}
        number={journal?.status === 'ready' ? (journal.numbers.get(openTrade.id) ?? null) : null}
        login={account.session.identity.login}
        server={account.session.identity.server}
        currency={loaded.currency}
        reward={journal?.status === 'ready' ? (journal.rewards.get(openTrade.id) ?? null) : null}
        onClose={closeDrawer}
        active={visible}
      />
      </div>
    ) : null
  const digitsOf = useMemo(() => makeDigitsOf(live, symbolDigits), [live, symbolDigits])
  if (panel.open === null) return <div ref={slot} className="kvd-dock-slot">{drawer}</div>
  return (
    <div ref={slot} className="kvd-dock-slot">
      {drawer}
      <TradeDock
        id={id}
        panel={panel}
        bounds={dockBounds(bodyHeight)}
        onResize={(height) => act({ type: 'resize', height })}
        onClose={() => act({ type: 'close' })}
        trade={trade}
        history={historyState}
        journalAction={journalAction}
        filter={filter}
        onFilter={onFilter}
        orders={live ? orders : undefined}
        activeKey={live ? state.activeKey : undefined}
        hold={hold}
        digitsOf={digitsOf}
        source={live ? 'live' : 'sample'}
      />
    </div>
  )
}

/** The bottom bar's "Trade" and "History" buttons, pressed while their view is open. */
export function DockToggles({ workspaceId, controls }: { workspaceId: string; controls?: string }) {
  const t = useDictionary(DOCK_TEXT)
  const [panel, act] = useDockPanel(workspaceId)
  const toggle = (view: DockView) => (
    <button
      type="button"
      className={cx('kvd-button', 'kvd-dock-toggle', panel.open === view && 'is-pressed')}
      aria-pressed={panel.open === view}
      aria-controls={panel.open === view ? controls : undefined}
      onClick={() => act({ type: 'toggle', view })}
    >
      {t.title[view]}
    </button>
  )
  return (
    <>
      {toggle('trade')}
      {toggle('history')}
    </>
  )
}


import { cleanup, fireEvent, render, screen, within } from '@testing-library/react'
import { LocaleContext } from '../i18n/context'
import { makeLocale } from '../i18n/locale'
import {
  accountKey,
  checkSnapshotReply,
  checkStoredAccounts,
  initialLiveAccountsState,
  liveAccountsReducer,
  type LiveAccountsAction,
  type LiveAccountsState,
} from '../account'
import { LOGIN, PATH, SERVER, fakeLiveAccounts, positionItem, session, snapshotReply, storedReply } from '../account/fixtures'
import { deal, history as tradeHistory } from '../journal/fixtures'
import type { HistoryLoadState } from '../journal'
import type { PlatformAlert } from '../alerts'
import { DashboardPage } from './DashboardPage'

const market = vi.hoisted(() => ({
  setDashboardSymbols: vi.fn(),
  quotes: {} as Record<string, unknown>,
  daily: {} as Record<string, unknown>,
}))
vi.mock('./quotes', () => ({
  setDashboardSymbols: market.setDashboardSymbols,
  useQuotes: (target: unknown) => (target ? market.quotes : {}),
  useDashboardQuotes: (target: unknown) => (target ? market.daily : {}),
}))

afterEach(() => {
  cleanup()
  market.setDashboardSymbols.mockReset()
  market.quotes = {}
  market.daily = {}
})

const MAIN_KEY = accountKey(PATH, LOGIN, SERVER)
const SNAPSHOT_AT = 1798356003022

function snapshotWith(count: number, env: 'Demo' | 'Real' = 'Demo') {
  const s = session({ env })
  const items = Array.from({ length: count }, (_, i) => ({ ...positionItem(), ticket: 1000 + i, identifier: 1000 + i }))
  return checkSnapshotReply({ ...snapshotReply(s, SNAPSHOT_AT), positions: { items, receiptTimeMsc: SNAPSHOT_AT } }, s)
}

function stateOf(actions: LiveAccountsAction[], from = initialLiveAccountsState()): LiveAccountsState {
  return actions.reduce(liveAccountsReducer, from)
}

const connected = (env: 'Demo' | 'Real' = 'Demo', positions = 1): LiveAccountsAction[] => [
  { type: 'connected', session: session({ env }), activate: true },
  { type: 'snapshot', key: MAIN_KEY, snapshot: snapshotWith(positions, env), epoch: 0 },
]

function show(state: LiveAccountsState, history: HistoryLoadState = { status: 'idle' }, alerts: readonly PlatformAlert[] = []) {
  const live = fakeLiveAccounts(state)
  const onNavigate = vi.fn()
  const view = render(
    <LocaleContext.Provider value={makeLocale('en')}>
      <DashboardPage titleId="t" live={live} history={history} alerts={alerts} onNavigate={onNavigate} />
    </LocaleContext.Provider>,
  )
  return { live, onNavigate, view }
}

const card = (title: string) => screen.getByRole('region', { name: title })
const tableRows = () => within(card('Open trades')).getAllByRole('row').slice(1)

describe('live Dashboard', () => {
  it('lists 8 of 11 open positions with the count of the others, and no close button before orders can be sent', () => {
    show(stateOf(connected('Demo', 11)))
    expect(tableRows()).toHaveLength(8)
    expect(within(card('Open trades')).getByText('3 more open positions.')).toBeTruthy()
    expect(within(card('Open trades')).getByText('11')).toBeTruthy()
    expect(within(card('Open trades')).queryAllByRole('button').map((b) => b.textContent)).toEqual(['Reset Scale'])
    expect(screen.getByText('$9,761.01')).toBeTruthy()
    expect(screen.getByText('+$65.49 floating').className).toContain('kvd-t-up')
  })

  it('tells a Real account that orders sent from here trade its money, and never that none can be sent', () => {
    const { view } = show(stateOf(connected('Real')))
    const note = view.container.querySelector('.kvd-real-note')
    expect(note?.textContent).toBe(
      '#5120341 · KestrelMarkets-Demo trades real money. Orders you send from Kestrelvane are executed on this account through its MT5 terminal.',
    )
    expect(view.container.textContent).not.toMatch(/no orders can be sent/i)
    expect(screen.getByText('The active MT5 account, read from its terminal every few seconds. Volatility follows the most-traded symbols.')).toBeTruthy()
  })

  it('shows nothing of a mismatched account as its own: tiles unreadable, positions withheld', () => {
    const s = stateOf([...connected(), { type: 'refreshed', key: MAIN_KEY, session: session({ login: 222 }), epoch: 0 }])
    show(s)
    expect(screen.getAllByText('Unavailable')).toHaveLength(2)
    expect(screen.getAllByText("Couldn't be read")).toHaveLength(2)
    expect(within(card('Open trades')).getByRole('status').textContent).toBe('Account changed')
    expect(within(card('Open trades')).queryByText('1')).toBeNull()
    expect(screen.getByRole('alert').textContent).toContain('connected with login 5120341, but now reports 222 (KestrelMarkets-Demo)')
  })

  it('moves a row to a fresh live quote, and keeps the snapshot price for a quote 2.1 s old', () => {
    const now = Date.now()
    const quote = (receivedAt: number) => ({ bid: 1.07, ask: 1.0702, timeMsc: 1, readAt: SNAPSHOT_AT + 1, receivedAt, changedAt: receivedAt })
    // Open 1.06581, stop-loss 1.05302: the snapshot's 1.06703 is 0.1 risks up, a bid of 1.07 is 0.3.
    market.quotes = { EURUSD: quote(now) }
    show(stateOf(connected()))
    expect(within(tableRows()[0]!).getByText('R:0.3')).toBeTruthy()
    cleanup()
    market.quotes = { EURUSD: quote(now - 2100) }
    show(stateOf(connected()))
    expect(within(tableRows()[0]!).getByText('R:0.1')).toBeTruthy()
  })

  it('hands the most-traded symbols to the chart data store and shows their day move', () => {
    // A buy opened and closed per symbol, two of XAUUSD and GBPUSD, one of EURUSD and USDJPY.
    const symbols = ['XAUUSD', 'EURUSD', 'XAUUSD', 'GBPUSD', 'USDJPY', 'GBPUSD']
    const deals = symbols.flatMap((symbol, i) => [
      deal(10 * i + 1, 1000 * i, { symbol, positionId: i + 1 }),
      deal(10 * i + 2, 1000 * i + 500, { symbol, positionId: i + 1, type: 1, entry: 1 }),
    ])
    const history: HistoryLoadState = { status: 'ready', key: MAIN_KEY, epoch: 0, request: 1, token: 0, recentOnly: false, history: tradeHistory(deals) }
    market.daily = {
      XAUUSD: { bid: 2400, ask: 2401, timeMsc: 1, readAt: 1, receivedAt: 1, changedAt: 1, dayOpen: 0, digits: 2 },
      GBPUSD: { bid: 1.2, ask: 1.2001, timeMsc: 1, readAt: 1, receivedAt: 1, changedAt: 1, dayOpen: null, digits: 5 },
    }
    const { view } = show(stateOf(connected()), history)
    expect(market.setDashboardSymbols).toHaveBeenCalledWith({ kind: 'ready', key: MAIN_KEY, epoch: 0 }, ['GBPUSD', 'XAUUSD', 'EURUSD'])
    const rows = within(card('Volatility')).getAllByRole('listitem').map((li) => li.textContent)
    expect(rows).toEqual(['GBPUSDBid 1.20000—', 'XAUUSDBid 2,400.000.00%', 'EURUSDBid Loading—'])
    view.unmount()
    expect(market.setDashboardSymbols).toHaveBeenLastCalledWith({ kind: 'ready', key: MAIN_KEY, epoch: 0 }, [])
  })

  it('lists the first three unread alerts, each with its title and the symbol before its detail', () => {
    const alert = (id: string, over: Partial<PlatformAlert>): PlatformAlert => ({
      accountKey: MAIN_KEY,
      id,
      category: 'connection',
      kind: 'terminal-stopped',
      at: 1,
      detail: '',
      read: false,
      ...over,
    })
    const alerts = [
      alert('a', { read: true }),
      alert('b', { category: 'orders', kind: 'request-rejected', symbol: 'EURUSD', detail: '#51200159 · MT5 10006' }),
      alert('c', { kind: 'terminal-started' }),
      alert('d', { category: 'orders', kind: 'request-rejected', detail: 'MT5 10019' }),
      alert('e', {}),
    ]
    const { onNavigate } = show(stateOf(connected()), { status: 'idle' }, alerts)
    const box = card('Important alerts')
    expect(within(box).getAllByRole('listitem').map((li) => li.textContent)).toEqual([
      'Trade request rejectedEURUSD · #51200159 · MT5 10006',
      'MT5 terminal started',
      'Trade request rejectedMT5 10019',
    ])
    fireEvent.click(within(box).getByRole('button', { name: 'See all' }))
    expect(onNavigate).toHaveBeenCalledWith('alerts')
  })

  it('without an active account: connecting, nothing connected, or every account ready to make active', () => {
    show(initialLiveAccountsState(true))
    expect(within(card('Accounts')).getByRole('status').textContent).toBe('Connecting to the terminal…')
    cleanup()

    const none = show(initialLiveAccountsState())
    fireEvent.click(within(card('Accounts')).getByRole('button', { name: 'Connect a terminal' }))
    expect(none.onNavigate).toHaveBeenCalledWith('account')
    expect(market.setDashboardSymbols).not.toHaveBeenCalled()
    cleanup()

    const listed = stateOf([
      { type: 'terminalAdded', terminalPath: PATH },
      { type: 'listed', terminalKey: PATH.toLowerCase(), listing: checkStoredAccounts(storedReply(), PATH) },
    ])
    const { live } = show(listed)
    const rows = within(card('Accounts')).getAllByRole('listitem')
    expect(rows).toHaveLength(3)
    expect(within(rows[2]!).getByText('Not signed in')).toBeTruthy()
    fireEvent.click(within(rows[2]!).getByRole('button', { name: 'Make active #80012345 · KestrelMarkets-Live' }))
    expect(live.activate).toHaveBeenCalledWith(accountKey(PATH, 80012345, 'KestrelMarkets-Live'))
  })
})

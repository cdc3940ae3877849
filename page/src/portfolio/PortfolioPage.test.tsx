import { cleanup, fireEvent, render, screen, within } from '@testing-library/react'
import { LocaleContext } from '../i18n/context'
import { makeLocale } from '../i18n/locale'
import { accountKey, checkSnapshotReply, initialLiveAccountsState, liveAccountsReducer, type LiveAccountsAction, type LiveAccountsState } from '../account'
import { LOGIN, PATH, SERVER, fakeLiveAccounts, orderItem, positionItem, session, snapshotReply } from '../account/fixtures'
import { PortfolioPage } from './PortfolioPage'

afterEach(cleanup)

const KEY = accountKey(PATH, LOGIN, SERVER)
const READ_AT = 1798356003022

function snapshot(env: 'Demo' | 'Real' = 'Demo', over: { login?: number; margin?: number } = {}) {
  const s = session({ env, login: over.login })
  const reply = snapshotReply(s, READ_AT)
  return checkSnapshotReply(
    {
      ...reply,
      account: { ...reply.account, margin: over.margin ?? reply.account.margin },
      positions: { items: [positionItem()], receiptTimeMsc: READ_AT },
      activeOrders: { items: [orderItem(), { ...orderItem(), ticket: 51200164, type: 5, state: 3, price_current: 0 }], receiptTimeMsc: READ_AT },
    },
    s,
  )
}

const stateOf = (actions: LiveAccountsAction[], from = initialLiveAccountsState()) => actions.reduce(liveAccountsReducer, from)
const connect = (env: 'Demo' | 'Real' = 'Demo'): LiveAccountsAction => ({ type: 'connected', session: session({ env }), activate: true })
const snap = (s = snapshot()): LiveAccountsAction => ({ type: 'snapshot', key: KEY, snapshot: s, epoch: 0 })

function show(state: LiveAccountsState, onClosePosition?: (ticket: number) => void) {
  const onNavigate = vi.fn()
  render(
    <LocaleContext.Provider value={makeLocale('en')}>
      <PortfolioPage titleId="t" live={fakeLiveAccounts(state)} onNavigate={onNavigate} onClosePosition={onClosePosition} />
    </LocaleContext.Provider>,
  )
  return onNavigate
}

const alerts = () => screen.queryAllByRole('alert').map((a) => a.textContent)

describe('live Portfolio page', () => {
  it('lists the positions and orders of a current snapshot and closes a position from its P/L cell', () => {
    const close = vi.fn()
    show(stateOf([connect(), snap()]), close)
    const positions = screen.getByRole('region', { name: 'Open positions of the active MT5 account' })
    expect(within(positions).getAllByRole('row')).toHaveLength(2)
    fireEvent.click(within(positions).getByRole('button', { name: 'Close position 51200159' }))
    expect(close).toHaveBeenCalledWith(51200159)
    const orders = screen.getByRole('region', { name: 'Pending orders of the active MT5 account' })
    expect(within(orders).getAllByRole('row').slice(1).map((r) => [...r.querySelectorAll('td')].map((c) => c.textContent))).toEqual([
      ['GBPUSD', 'Buy Limit', '0.10', '1.25492Ask 1.26239', '1.24990', '1.26495', 'Placed', 'Dec 27, 07:20'],
      ['GBPUSD', 'Sell Stop', '0.10', '1.25492', '1.24990', '1.26495', 'Partly filled', 'Dec 27, 07:20'],
    ])
    expect(screen.getByRole('status', { name: '' }).textContent).toMatch(/^#5120341 · KestrelMarkets-Demo · USD · Read at \d\d:\d\d:\d\d$/)
    expect(alerts()).toEqual([])
  })

  it('without a close function shows the close buttons disabled', () => {
    show(stateOf([connect(), snap()]))
    expect((screen.getByRole('button', { name: "Closing is available in the desktop app, for the live account's current positions." }) as HTMLButtonElement).disabled).toBe(true)
  })

  it('keeps the last snapshot beside a failed read, and for a Real account says orders trade real money', () => {
    show(stateOf([connect('Real'), snap(snapshot('Real')), { type: 'failed', key: KEY, code: 'connector_timeout', epoch: 0 }]))
    expect(alerts()).toEqual([expect.stringMatching(/^The last read failed\. These values are from \d\d:\d\d:\d\d; the next read tries again\.$/)])
    expect(document.querySelector('.kvd-real-note')?.textContent).toBe(
      '#5120341 · KestrelMarkets-Demo trades real money. Orders you send from Kestrelvane are executed on this account through its MT5 terminal.',
    )
    expect(screen.getAllByRole('row').length).toBeGreaterThan(1)
  })

  it.each<[string, LiveAccountsAction[], string]>([
    ['a snapshot of another login', [connect(), snap(snapshot('Demo', { login: 42 }))], "The terminal now reports another account, so its positions and orders aren't shown as this one. Make the account active again on the Account page."],
    ['an error without a snapshot', [connect(), { type: 'failed', key: KEY, code: 'terminal_disconnected', epoch: 0 }], "The terminal isn't connected to the broker's server. Check its connection in MT5, then try again."],
  ])('shows no values for %s', (_n, actions, warning) => {
    show(stateOf(actions))
    expect(alerts()).toEqual([warning])
    expect(screen.getByText('Open positions unavailable')).toBeTruthy()
    expect(screen.queryByRole('region', { name: 'Open positions of the active MT5 account' })).toBeNull()
    expect(screen.getAllByText('Unavailable').length).toBeGreaterThan(1)
  })

  it('tells "no margin in use" for a margin of 0', () => {
    show(stateOf([connect(), snap(snapshot('Demo', { margin: 0 }))]))
    const cards = [...document.querySelectorAll('.kvd-kpi')].map((k) => k.textContent)
    expect(cards.slice(3)).toEqual(['Used margin$0.00No margin in use', 'Free margin$9,272.00Available for new positions', 'Margin level—Not applicable · no margin in use'])
  })

  it.each([
    ['terminals connected', { ...initialLiveAccountsState(), terminals: [{ key: 'k', terminalPath: PATH, stored: [], source: null, listError: null, signedIn: null }] }, 'No active account', 'Choose an account'],
    ['no terminal', initialLiveAccountsState(), 'No MT5 terminal connected', 'Connect a terminal'],
  ])('without an active account (%s) leads to the Account page', (_n, state, title, button) => {
    const onNavigate = show(state)
    expect(screen.getByText(title)).toBeTruthy()
    fireEvent.click(screen.getByRole('button', { name: button }))
    expect(onNavigate).toHaveBeenCalledWith('account')
  })

  it('waits while accounts are restored', () => {
    show(initialLiveAccountsState(true))
    expect(screen.getByText('Connecting to the terminal…')).toBeTruthy()
    expect(screen.getAllByRole('status').map((s) => s.textContent)).toEqual(['Connecting to the terminal…', 'Loading positions…', 'Loading pending orders…'])
  })
})

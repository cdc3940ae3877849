import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react'
import { LocaleContext } from '../i18n/context'
import { makeLocale } from '../i18n/locale'
import { AccountScreen } from './AccountScreen'
import { accountKey, initialLiveAccountsState, liveAccountsReducer, type LiveAccountsAction, type LiveAccountsState } from './accountsState'
import { checkStoredAccounts, type LiveSession } from './client'
import { TerminalError } from './errors'
import { LOGIN, PATH, SERVER, fakeLiveAccounts, session, storedReply } from './fixtures'

afterEach(cleanup)

const LIVE_SERVER = 'KestrelMarkets-Live'
const EURO = { key: accountKey(PATH, 5120342, SERVER), terminalPath: PATH, login: 5120342, server: SERVER }
const REAL = { key: accountKey(PATH, 80012345, LIVE_SERVER), terminalPath: PATH, login: 80012345, server: LIVE_SERVER }

const connected: LiveAccountsAction[] = [
  { type: 'connected', session: session(), activate: true },
  { type: 'listed', terminalKey: PATH.toLowerCase(), listing: checkStoredAccounts(storedReply(), PATH) },
]

const stateOf = (actions: LiveAccountsAction[], from = initialLiveAccountsState()): LiveAccountsState => actions.reduce(liveAccountsReducer, from)

function show(state: LiveAccountsState, connect: (path: string) => Promise<LiveSession> = () => Promise.resolve(session())) {
  const live = fakeLiveAccounts(state, connect)
  render(
    <LocaleContext.Provider value={makeLocale('en')}>
      <AccountScreen titleId="t" live={live} />
    </LocaleContext.Provider>,
  )
  return live
}

const field = () => screen.getByLabelText('MT5 terminal') as HTMLInputElement
const message = () => document.querySelector('.kvd-connect-message')!.textContent
const row = (login: number) => screen.getByText('#' + login).closest('li')!

describe('live Account screen', () => {
  it('connects the typed path on Enter, busy until it answers, then names the account and empties the field', async () => {
    let answer: (s: LiveSession) => void = () => {}
    const live = show(initialLiveAccountsState(), () => new Promise((r) => (answer = r)))
    expect(message()).toBe(
      'Sign in inside MT5 first, then connect its terminal. Trading and Algo trading are checked when it connects. Kestrelvane never asks for your password.',
    )
    expect(field().getAttribute('dir')).toBe('ltr')
    expect(field().getAttribute('spellcheck')).toBe('false')
    fireEvent.change(field(), { target: { value: ' "C:\\MT5\\terminal64.exe" ' } })
    fireEvent.submit(field().form!)
    expect(live.connect).toHaveBeenCalledWith(' "C:\\MT5\\terminal64.exe" ')
    expect(message()).toBe('Connecting to the terminal…')
    for (const name of ['Browse…', 'Connect']) expect((screen.getByRole('button', { name }) as HTMLButtonElement).disabled).toBe(true)
    expect(field().disabled).toBe(true)
    await act(async () => answer(session()))
    expect(message()).toBe('Connected · #5120341 · KestrelMarkets-Demo')
    expect(field().value).toBe('')
  })

  it.each([
    ['mt5_package_missing', "The MT5 connection component isn't installed on this computer. Install it with the command below, then try again.Install command: py -3.11 -m pip install MetaTrader5"],
    ['terminal_path_invalid', 'Choose the terminal64.exe file of an installed MT5 terminal.'],
    ['too_many_terminals', 'Up to 10 terminals can be connected.'],
  ])('shows a failed connect (%s) as its text, with the install command only where it helps', async (code, text) => {
    show(initialLiveAccountsState(), () => Promise.reject(new TerminalError(code)))
    fireEvent.change(field(), { target: { value: 'C:\\MT5\\terminal64.exe' } })
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Connect' })))
    expect(message()).toBe(text)
    expect(field().value).toBe('C:\\MT5\\terminal64.exe')
  })

  it('lists each account with its status, figures and the actions it allows', () => {
    // The terminal reports the Euro login: the active account mismatches and the stored Euro row is signed in.
    const s = stateOf([...connected, { type: 'refreshed', key: accountKey(PATH, LOGIN, SERVER), session: session({ login: 5120342 }), epoch: 0 }])
    const live = show(s)
    expect(screen.getByRole('region', { name: 'Accounts' }).querySelector('.kvd-box-count')!.textContent).toBe('Count: 3')
    const main = within(row(LOGIN))
    expect(main.getByText('Account changed')).toBeTruthy()
    expect(main.getAllByText('Unavailable')).toHaveLength(4)
    expect((main.getByRole('button', { name: '#5120341 · KestrelMarkets-Demo is the active account' }) as HTMLButtonElement).disabled).toBe(true)
    expect(main.queryByRole('button', { name: /^Remove/ })).toBeNull()
    const euro = within(row(5120342))
    expect(euro.getByText('Signed in')).toBeTruthy()
    expect(euro.getByText('Stored profile')).toBeTruthy()
    expect(euro.getByText(/A stored profile isn't live data/)).toBeTruthy()
    fireEvent.click(euro.getByRole('button', { name: 'Make #5120342 · KestrelMarkets-Demo the active account' }))
    expect(live.activate).toHaveBeenCalledWith(EURO.key)
    expect(within(row(80012345)).getByText('Not signed in')).toBeTruthy()
    expect(within(row(80012345)).getByText('—')).toBeTruthy()
    fireEvent.click(screen.getByRole('button', { name: 'Remove the terminal ' + PATH + ' and its accounts from this list' }))
    expect(live.removeTerminal).toHaveBeenCalledWith(PATH.toLowerCase())
    // Permissions are checked only for an account that is its terminal's own.
    expect(document.querySelector('.kvd-permissions')!.textContent).toBe('TradingNot checkedAlgo tradingNot checked')
  })

  it('during a switch disables every activation, shows the target switching and keeps its terminal', () => {
    show(stateOf([...connected, { type: 'switchStarted', target: REAL }]))
    const real = within(row(80012345))
    expect(real.getByRole('button', { name: 'Switching… #80012345 · KestrelMarkets-Live' })).toBeTruthy()
    expect(real.getAllByText('Switching…')).toHaveLength(2)
    expect((within(row(5120342)).getByRole('button', { name: /^Make/ }) as HTMLButtonElement).disabled).toBe(true)
    expect((screen.getByRole('button', { name: /^Remove the terminal/ }) as HTMLButtonElement).disabled).toBe(true)
    expect(screen.getByText('Switching the terminal to #80012345 · KestrelMarkets-Live…')).toBeTruthy()
    expect(document.querySelector('.kvd-permissions')!.textContent).toBe('TradingAllowedAlgo tradingAllowed')
  })

  it('after a failed switch asks for a restart on its row, with the install command where it helps', () => {
    const live = show(stateOf([...connected, { type: 'switchStarted', target: REAL }, { type: 'switchFailed', target: REAL, code: 'mt5_package_missing' }]))
    expect(within(row(80012345)).getByText('Close MT5, open it again, then try again.')).toBeTruthy()
    const note = screen.getByRole('alert')
    expect(note.textContent).toContain("Couldn't connect to the selected account.")
    expect(note.textContent).toContain('Install command: py -3.11 -m pip install MetaTrader5')
    fireEvent.click(within(note).getByRole('button', { name: 'Dismiss' }))
    expect(live.dismissSwitchError).toHaveBeenCalled()
  })

  it('offers a failed terminal again, and tells a Real account that orders from here are executed on it', () => {
    const s = stateOf([
      { type: 'connected', session: session({ env: 'Real', server: LIVE_SERVER, login: 80012345 }), activate: true },
      { type: 'terminalAdded', terminalPath: 'D:\\Other\\terminal64.exe' },
      { type: 'restoreFailed', terminalPath: 'D:\\Other\\terminal64.exe', code: 'terminal_init_failed' },
    ])
    const live = show(s)
    const failure = document.querySelector('.kvd-terminal-failure')!
    expect(failure.textContent).toContain("The terminal didn't start or didn't answer.")
    fireEvent.click(within(failure as HTMLElement).getByRole('button', { name: 'Retry' }))
    expect(live.retry).toHaveBeenCalledWith('D:\\Other\\terminal64.exe')
    expect(document.querySelector('.kvd-real-note')!.textContent).toBe(
      'Real account. #80012345 · KestrelMarkets-Live trades real money. Orders you send from Kestrelvane are executed on this account through its MT5 terminal.',
    )
    expect(screen.getByText(/^Kestrelvane sends an order only when you ask for it/).textContent).toBe(
      'Kestrelvane sends an order only when you ask for it: to open, change, cancel or close a trade, and shows the answer MT5 gives. It never asks for or stores an MT5 password. Making another account active signs the terminal in with the password saved in MT5.',
    )
  })
})

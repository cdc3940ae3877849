import { cleanup, fireEvent, render, screen } from '@testing-library/react'
import { LocaleContext } from '../i18n/context'
import { makeLocale } from '../i18n/locale'
import type { LanguageCode } from '../i18n/languages'
import { accountKey, checkStoredAccounts, initialLiveAccountsState, liveAccountsReducer, type LiveAccountsAction, type LiveAccountsState } from '../account'
import { LOGIN, PATH, SERVER, session, storedReply } from '../account/fixtures'
import { LiveAccountBar } from './LiveAccountBar'

afterEach(cleanup)

const MAIN_KEY = accountKey(PATH, LOGIN, SERVER)
const EURO = { key: accountKey(PATH, 5120342, SERVER), terminalPath: PATH, login: 5120342, server: SERVER }

const connected = [
  { type: 'connected', session: session(), activate: true },
  { type: 'listed', terminalKey: PATH.toLowerCase(), listing: checkStoredAccounts(storedReply(), PATH) },
] as LiveAccountsAction[]

function state(actions: LiveAccountsAction[], from = initialLiveAccountsState()): LiveAccountsState {
  return actions.reduce(liveAccountsReducer, from)
}

function show(s: LiveAccountsState, language: LanguageCode = 'en') {
  const activate = vi.fn()
  const onConnect = vi.fn()
  render(
    <LocaleContext.Provider value={makeLocale(language)}>
      <LiveAccountBar accounts={{ state: s, activate }} onConnect={onConnect} />
    </LocaleContext.Provider>,
  )
  return { activate, onConnect }
}

const select = () => screen.getByLabelText('Active account') as HTMLSelectElement
const chipTexts = () => [...document.querySelectorAll('.kvd-chip')].map((c) => c.textContent)

describe('LiveAccountBar', () => {
  it('without an account says why, and offers a connection only when nothing is under way', () => {
    const none = show(initialLiveAccountsState())
    expect(screen.getByRole('status').textContent).toBe('No MT5 terminal connected')
    fireEvent.click(screen.getByRole('button', { name: 'Connect a terminal' }))
    expect(none.onConnect).toHaveBeenCalledTimes(1)
    cleanup()

    show(initialLiveAccountsState(true))
    expect(screen.getByRole('status').textContent).toBe('Connecting to the terminal…')
    expect(screen.queryByRole('button')).toBeNull()
    cleanup()

    show(state([{ type: 'terminalAdded', terminalPath: PATH }, { type: 'switchStarted', target: EURO }]))
    expect(screen.getByRole('status').textContent).toBe('Switching the terminal to #5120342 · KestrelMarkets-Demo…')
    expect(screen.queryByRole('button')).toBeNull()
  })

  it('shows the active account with every row of the terminal, and switches to a stored one chosen', () => {
    const { activate } = show(state(connected))
    expect(select().value).toBe(MAIN_KEY)
    expect(select().disabled).toBe(false)
    expect([...select().options].map((o) => o.text)).toEqual([
      '#5120341 · KestrelMarkets-Demo · Demo · USD',
      '#5120342 · KestrelMarkets-Demo · Stored profile',
      '#80012345 · KestrelMarkets-Live · Stored profile',
    ])
    const identity = document.querySelector('.kvd-identity')!
    expect([identity.textContent, identity.getAttribute('dir'), identity.getAttribute('title')]).toEqual([
      'KestrelMarkets-Demo · #5120341 · Kestrel Markets Ltd · ' + PATH,
      'ltr',
      PATH,
    ])
    expect(chipTexts()).toEqual(['Demo account', 'MT5 · Connected'])
    fireEvent.change(select(), { target: { value: EURO.key } })
    expect(activate).toHaveBeenCalledWith(EURO.key)
  })

  it('during a switch shows the target, disabled, with "Switching…"', () => {
    show(state([...connected, { type: 'switchStarted', target: EURO }]))
    expect([select().value, select().disabled]).toEqual([EURO.key, true])
    expect(chipTexts()).toEqual(['Demo account', 'MT5 · Switching…'])
  })

  it.each([
    ['a failed read', { type: 'failed', key: MAIN_KEY, code: 'terminal_init_failed', epoch: 0 }, 'MT5 · Not updated', 'kvd-t-down'],
    ['another login', { type: 'refreshed', key: MAIN_KEY, session: session({ login: 222 }), epoch: 0 }, 'MT5 · Account changed', 'kvd-t-warn'],
  ] as Array<[string, LiveAccountsAction, string, string]>)('keeps the account shown after %s, marked', (_name, action, text, tone) => {
    show(state([...connected, action]))
    expect(select().value).toBe(MAIN_KEY)
    expect(chipTexts()[1]).toBe(text)
    expect(document.querySelectorAll('.kvd-chip-dot')[0]!.className).toContain(tone)
  })

  it('names a Real account and keeps logins and servers left to right in Arabic', () => {
    const real = session({ path: PATH, login: 80012345, server: 'KestrelMarkets-Live', env: 'Real' })
    show(state([{ type: 'connected', session: real, activate: true }]), 'ar')
    const option = (screen.getByRole('combobox') as HTMLSelectElement).options[0]!.text
    expect(option).toBe('\u2066#80012345 · KestrelMarkets-Live\u2069 · حقيقي · \u2066USD\u2069')
    expect(document.querySelector('.kvd-chip.is-real')?.textContent).toBe('حساب حقيقي')
  })
})

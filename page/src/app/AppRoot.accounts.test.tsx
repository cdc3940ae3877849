import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react'
import { LIVE_TERMINALS_KEY, accountKey } from '../account'
import { LOGIN, PATH, SERVER, sessionReply, snapshotReply, storedReply } from '../account/fixtures'
import { alertKey, chartAlertKey } from '../alerts'
import { checkSessionReply } from '../account/client'
import { installFakeShell, type FakeShell } from '../frame/fakeShell'
import { memoryStorage, type PageStorage } from '../frame/storage'
import { createSettingsStore } from '../settings/settingsStore'
import { AppRoot } from './AppRoot'
import { pageParts } from './chunks'

// The sidebar's pages load as a chunk of their own; these tests start with it loaded.
beforeAll(() => pageParts.load())

let fake: FakeShell | null = null
afterEach(() => {
  cleanup()
  fake?.uninstall()
  fake = null
})

function mount(storage: PageStorage, live: boolean) {
  if (live) {
    fake = installFakeShell((cmd) => {
      if (cmd === 'discover_mt5_terminal') return sessionReply()
      if (cmd === 'list_mt5_stored_accounts') return storedReply()
      if (cmd === 'read_mt5_account_snapshot') return snapshotReply(checkSessionReply(sessionReply(), PATH))
      if (cmd === 'observe_mt5_terminal_process') return { status: 'running', pid: 7, created: '1' }
      return null
    })
  }
  render(<AppRoot env={{ live, windowLabel: 'main', storage, search: '' }} settings={createSettingsStore(storage)} />)
}

const nav = (name: string) => within(screen.getByRole('navigation', { name: 'Main' })).getByRole('button', { name })
const bar = () => within(document.querySelector<HTMLElement>('.kvd-live-account-bar')!)
const hostCalls = () => (fake?.calls ?? []).filter((c) => !c.cmd.startsWith('shell|')).map((c) => c.cmd)

describe('the live accounts in the app root', () => {
  it('restores the stored terminal and shows its account above the live pages, not on Settings', async () => {
    const storage = memoryStorage({ [LIVE_TERMINALS_KEY]: JSON.stringify({ paths: [PATH], active: PATH }) })
    mount(storage, true)
    expect(bar().getByRole('status').textContent).toBe('Connecting to the terminal…')
    const chip = await screen.findByText('MT5 · Connected')
    expect(chip).toBeTruthy()
    expect(hostCalls()).toEqual(expect.arrayContaining(['discover_mt5_terminal', 'read_mt5_account_snapshot', 'observe_mt5_terminal_process']))
    for (const page of ['Portfolio', 'Journal & Analytics', 'Alerts', 'Account', 'Dashboard']) {
      fireEvent.click(nav(page))
      expect((screen.getByLabelText('Active account') as HTMLSelectElement).options).toHaveLength(3)
    }
    fireEvent.click(nav('Settings'))
    expect(screen.queryByLabelText('Active account')).toBeNull()
  })

  it('without a terminal leads "Connect a terminal" to the Account page', async () => {
    mount(memoryStorage(), true)
    await act(async () => {})
    fireEvent.click(bar().getByRole('button', { name: 'Connect a terminal' }))
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Account')
    expect(hostCalls()).toEqual([])
  })

  it('shows the active account’s alerts and armed rules on the Alerts page, renames through the chart alert store, and none in sample mode', async () => {
    const key = accountKey(PATH, LOGIN, SERVER)
    const now = Date.now()
    const rule = { accountKey: key, id: 'r1', kind: 'price', symbol: 'XAUUSD', target: 1, armedAt: now, dueAt: null, sound: 'bell', repeats: 1 }
    const fired = { accountKey: key, id: 'deal:5', category: 'orders', kind: 'fill', at: now - 1000, detail: '#5', symbol: 'EURUSD', read: false }
    const items = {
      [LIVE_TERMINALS_KEY]: JSON.stringify({ paths: [PATH], active: PATH }),
      [chartAlertKey(key, 'r1')]: JSON.stringify(rule),
      [alertKey(key, 'deal:5')]: JSON.stringify(fired),
    }
    const storage = memoryStorage(items)
    mount(storage, true)
    await screen.findByText('MT5 · Connected')
    fireEvent.click(nav('Alerts'))
    expect(document.querySelector('.kvd-alert-title')!.textContent).toBe('Trade executed · EURUSD')
    fireEvent.click(screen.getByRole('radio', { name: 'All' }))
    fireEvent.click(screen.getByRole('button', { name: 'Rename alert: Price · XAUUSD' }))
    fireEvent.change(screen.getByRole('textbox', { name: 'Rename alert' }), { target: { value: 'Floor' } })
    fireEvent.click(screen.getByRole('button', { name: 'Done' }))
    expect(JSON.parse(storage.getItem(chartAlertKey(key, 'r1'))!).alertName).toBe('Floor')
    fireEvent.click(screen.getByRole('button', { name: 'Mark all as read' }))
    expect(JSON.parse(storage.getItem(alertKey(key, 'deal:5'))!).read).toBe(true)

    cleanup()
    fake?.uninstall()
    fake = null
    mount(memoryStorage(items), false)
    fireEvent.click(nav('Alerts'))
    expect(screen.getByText('No events have been recorded for this account yet.')).toBeTruthy()
  })

  it('in sample mode keeps the sample bar and leaves a stored list alone', async () => {
    const doc = JSON.stringify({ paths: [PATH], active: PATH })
    const storage = memoryStorage({ [LIVE_TERMINALS_KEY]: doc })
    mount(storage, false)
    await act(async () => {})
    expect((screen.getByLabelText('Active account') as HTMLSelectElement).value).toBe('acc-1')
    expect(screen.queryByText('Connecting to the terminal…')).toBeNull()
    expect(storage.getItem(LIVE_TERMINALS_KEY)).toBe(doc)
  })
})

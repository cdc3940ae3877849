import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react'
import { LIVE_TERMINALS_KEY } from '../account'
import { PATH, sessionReply, snapshotReply, storedReply } from '../account/fixtures'
import { checkSessionReply } from '../account/client'
import { installFakeShell, type FakeShell } from '../frame/fakeShell'
import { memoryStorage, type PageStorage } from '../frame/storage'
import { createSettingsStore } from '../settings/settingsStore'
import { AppRoot } from './AppRoot'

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

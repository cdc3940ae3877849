import { cleanup, fireEvent, render, screen } from '@testing-library/react'
import { useState } from 'react'
import { LocaleContext } from '../i18n/context'
import { makeLocale } from '../i18n/locale'
import { installFakeShell } from '../frame/fakeShell'
import { LocalDataDisclosure } from './LocalDataDisclosure'
import { SettingsPage, type UpdatePanelState } from './SettingsPage'
import { SETTINGS_KEY, type SettingsSection } from './settings'
import { createSettingsStore, useSettingsState, type SettingsStore } from './settingsStore'
import { memoryStorage } from '../frame/storage'

afterEach(cleanup)

function Page({ store, updates = null, initial = 'general' }: { store: SettingsStore; updates?: UpdatePanelState | null; initial?: SettingsSection }) {
  const state = useSettingsState(store)
  const [section, setSection] = useState<SettingsSection>(initial)
  return (
    <LocaleContext.Provider value={makeLocale(state.draft.language)}>
      <SettingsPage
        updates={updates}
        titleId="settings-title"
        state={state}
        section={section}
        onSection={setSection}
        onChange={store.change}
        onSave={store.save}
        onDiscard={store.discard}
      />
    </LocaleContext.Provider>
  )
}

const status = () => screen.getAllByRole('status')[0]!
const switchOf = (name: string) => screen.getByRole('switch', { name })

describe('SettingsPage', () => {
  it('counts unsaved changes per section and saves or discards them', () => {
    const storage = memoryStorage()
    const store = createSettingsStore(storage)
    render(<Page store={store} initial="notifications" />)
    expect(screen.getByRole('heading', { level: 1 }).id).toBe('settings-title')
    expect(screen.getByRole('button', { name: 'Save changes' })).toHaveProperty('disabled', true)
    fireEvent.click(switchOf('Disconnect alert'))
    fireEvent.click(switchOf('Order result notices'))
    expect(screen.getByText('2 unsaved changes')).toBeTruthy()
    expect(status().textContent).toBe('Unsaved changes in Notifications (2). Save keeps them; Discard goes back to the last saved settings.')
    expect(screen.getByRole('radio', { name: 'Notifications · 2' })).toBeTruthy()
    fireEvent.click(screen.getByRole('radio', { name: 'Appearance' }))
    fireEvent.click(screen.getByRole('radio', { name: 'Day' }))
    expect(status().textContent).toBe(
      'Unsaved changes in Notifications (2) and Appearance (1). Save keeps them; Discard goes back to the last saved settings.',
    )
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }))
    expect(status().textContent).toBe('Saved. These settings stay after a refresh.')
    expect(JSON.parse(storage.getItem(SETTINGS_KEY)!).settings).toMatchObject({ disconnectAlert: false, orderNotices: false, theme: 'light' })
    fireEvent.click(screen.getByRole('radio', { name: 'Compact' }))
    fireEvent.click(screen.getByRole('button', { name: 'Discard' }))
    expect(status().textContent).toBe('Changes discarded. Back to the last saved settings.')
    expect(screen.getByRole('radio', { name: 'Comfortable' }).getAttribute('aria-checked')).toBe('true')
  })

  it('hides the chart alert sound switch with the notices off and disables the volume until both are on', () => {
    render(<Page store={createSettingsStore(memoryStorage())} initial="notifications" />)
    const volume = () => screen.getByLabelText('Sound volume') as HTMLInputElement
    expect(volume().disabled).toBe(false)
    expect(screen.getByText('Applies only to chart alerts.')).toBeTruthy()
    fireEvent.click(switchOf('Chart alert notices'))
    expect(screen.queryByRole('switch', { name: 'Chart alert sound' })).toBeNull()
    expect(volume().disabled).toBe(true)
    expect(screen.getByText('Enable chart alert notices and sound to adjust the volume.')).toBeTruthy()
    fireEvent.click(switchOf('Chart alert notices'))
    fireEvent.click(switchOf('Chart alert sound'))
    expect(volume().disabled).toBe(true)
    fireEvent.click(switchOf('Chart alert sound'))
    fireEvent.change(volume(), { target: { value: '40' } })
    expect(screen.getByText('1 unsaved change')).toBeTruthy()
    fireEvent.change(volume(), { target: { value: '60' } })
    expect(screen.queryByText(/unsaved change/)).toBeNull()
  })

  it('names the settings that could not be read, and warns when a save lasts for the session only', () => {
    const storage = memoryStorage({ [SETTINGS_KEY]: JSON.stringify({ version: 2, settings: { alertVolume: 150, accent: 'green' } }) })
    render(<Page store={createSettingsStore(storage)} />)
    expect(
      screen.getByText("Some saved settings couldn't be read and are back to their defaults: Sound volume and Accent colour. Saving replaces them."),
    ).toBeTruthy()
    cleanup()
    const store = createSettingsStore(null)
    render(<Page store={store} />)
    const unavailable = "This browser's storage isn't available, so saved settings can't be read or kept after a refresh. The defaults are in use."
    expect(screen.getByText(unavailable)).toBeTruthy()
    fireEvent.change(screen.getByLabelText('Display timezone'), { target: { value: 'utc' } })
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }))
    expect(status().textContent).toMatch(/^Saved for this session only/)
    expect(status().className).toContain('is-warning')
    expect(screen.getByText(unavailable)).toBeTruthy()
  })

  it('switches the page language at once and lists the languages by their own names', () => {
    render(<Page store={createSettingsStore(memoryStorage())} />)
    const select = screen.getByLabelText('Interface language') as HTMLSelectElement
    expect([...select.options].map((o) => o.textContent)).toEqual(['English', 'Русский', '简体中文', 'Español', 'العربية', 'فارسی', 'हिन्दी', 'Português'])
    fireEvent.change(select, { target: { value: 'fa' } })
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('تنظیمات')
  })

  it('keeps the charts section locked', () => {
    render(<Page store={createSettingsStore(memoryStorage())} />)
    const charts = screen.getByRole('radio', { name: 'ChartsSoon' })
    expect([charts.hasAttribute('disabled'), charts.title]).toEqual([true, 'Charts · Soon'])
  })

  describe('the Updates panel', () => {
    const updates = (over: Partial<UpdatePanelState>): UpdatePanelState => ({
      status: 'idle',
      installing: false,
      installFailed: false,
      check: vi.fn(),
      install: vi.fn(),
      reveal: vi.fn(),
      ...over,
    })
    const check = () => screen.getByRole('button', { name: 'Check and download now' }) as HTMLButtonElement

    it('offers nothing to press without update checks', () => {
      render(<Page store={createSettingsStore(memoryStorage())} />)
      expect(check().disabled).toBe(true)
    })

    it.each<[string, Partial<UpdatePanelState>, string | null]>([
      ['idle', {}, null],
      ['checking', { status: 'checking' }, 'Checking for updates and downloading if available…'],
      ['current', { status: 'current' }, 'You have the latest version.'],
      ['failed with a code', { status: 'failed', code: 'feed_tls' }, 'Could not verify or download the update. feed_tls'],
      ['disabled', { status: 'disabled' }, 'Update verification is not configured in this build.'],
    ])('shows the %s status', (_name, over, text) => {
      render(<Page store={createSettingsStore(memoryStorage())} updates={updates(over)} />)
      expect(document.querySelector('.kvd-update-status')?.textContent ?? null).toBe(text)
      expect(check().disabled).toBe(over.status === 'checking')
    })

    it('offers install and reveal for a ready version and reports a failed install', () => {
      const u = updates({ status: 'ready', version: '0.1.8', installFailed: true })
      render(<Page store={createSettingsStore(memoryStorage())} updates={u} />)
      fireEvent.click(screen.getByRole('button', { name: 'Update' }))
      fireEvent.click(screen.getByRole('button', { name: 'Show in folder' }))
      fireEvent.click(check())
      expect([u.install, u.reveal, u.check].map((f) => (f as ReturnType<typeof vi.fn>).mock.calls.length)).toEqual([1, 1, 1])
      expect(screen.getByRole('alert').textContent).toBe('Could not start setup. Check for updates again in Settings.')
      expect(document.querySelector('.kvd-update-status [dir="ltr"]')?.textContent).toBe('0.1.8')
    })
  })
})

describe('LocalDataDisclosure', () => {
  it('shows nothing outside the host or in a tab window', () => {
    const { container } = render(<LocalDataDisclosure />)
    expect(container.innerHTML).toBe('')
    const fake = installFakeShell(() => null, 'tab-x')
    render(<LocalDataDisclosure />)
    expect(document.querySelector('.kvd-local-data')).toBeNull()
    fake.uninstall()
  })

  it('starts the wipe and reports a refusal', async () => {
    let answer: (() => void) | null = null
    const fake = installFakeShell(
      () =>
        new Promise<never>((_, reject) => {
          answer = () => reject('cleanup_unavailable')
        }),
    )
    render(<LocalDataDisclosure />)
    const button = screen.getByRole('button', { name: 'Clear local data…' }) as HTMLButtonElement
    fireEvent.click(button)
    expect(fake.calls).toEqual([{ cmd: 'open_local_cleanup', args: {} }])
    expect(button.disabled).toBe(true)
    answer!()
    expect((await screen.findByRole('alert')).textContent).toMatch(/^Clearing the local data couldn't be started/)
    expect(button.disabled).toBe(false)
    fake.uninstall()
  })
})

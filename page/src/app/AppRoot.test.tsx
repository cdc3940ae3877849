import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react'
import { SETTINGS_KEY } from '../settings/settings'
import { createSettingsStore } from '../settings/settingsStore'
import { layOutStrip, tabLeft } from '../tabs/stripFixture'
import { TABS_KEY, TAB_HANDOFF_KEY, loadTabState, saveTabState, storedTabText, tabStorageKey } from '../tabs/tabStorage'
import { TAB_ADOPT_EVENT, tabWindowUrl } from '../tabs/tabWindows'
import type { TabState, TransferTab } from '../tabs/tabModel'
import { AppRoot, EXIT_HINT_KEY, type FrameEnvironment } from './AppRoot'
import { installFakeShell, type FakeHandler, type FakeShell } from '../frame/fakeShell'
import { memoryStorage, type PageStorage } from '../frame/storage'
import { pageParts, tradingParts } from './chunks'

// The trading tab's parts and the sidebar's pages load as chunks of their own; these tests start
// with them loaded.
beforeAll(() => Promise.all([tradingParts.load(), pageParts.load()]))

let fake: FakeShell | null = null
afterEach(() => {
  cleanup()
  fake?.uninstall()
  fake = null
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

function mount(storage: PageStorage | null, env: Partial<FrameEnvironment> = {}) {
  const settings = createSettingsStore(storage)
  const utils = render(<AppRoot env={{ live: false, windowLabel: 'main', storage, search: '', ...env }} settings={settings} />)
  return { ...utils, settings }
}

const root = () => document.querySelector('.kvd')!
const nav = (name: string | RegExp) => within(screen.getByRole('navigation', { name: 'Main' })).getByRole('button', { name })
const title = () => screen.getByRole('heading', { level: 1 })
const tabButtons = () => screen.getAllByRole('tab')
const storedSettings = (s: PageStorage) => JSON.parse(s.getItem(SETTINGS_KEY)!).settings as Record<string, unknown>

describe('AppRoot outside the host', () => {
  it('shows the sample dashboard of Main demo with its account bar and no title bar', () => {
    mount(memoryStorage())
    expect(title().textContent).toBe('Dashboard')
    expect(screen.getByRole('main').getAttribute('aria-labelledby')).toBe(title().id)
    expect((screen.getByLabelText('Active account') as HTMLSelectElement).value).toBe('acc-1')
    expect(screen.getByText('SampleMarkets-Demo')).toBeTruthy()
    expect(screen.queryByRole('group', { name: 'Window controls' })).toBeNull()
    expect(root().getAttribute('data-theme')).toBe('dark')
    // The brand stays English and left to right in every language.
    const brand = document.querySelector('.kvd-brand')!
    expect(brand.getAttribute('dir')).toBe('ltr')
    for (const text of ['Kestrelvane v1', 'demo_trader']) {
      const el = within(brand as HTMLElement).getByText(text)
      expect([el.getAttribute('lang'), el.getAttribute('translate')]).toEqual(['en', 'no'])
    }
  })

  it('leads every entry to its page, Replay to nothing, and Settings without the account bar', () => {
    mount(memoryStorage())
    for (const [entry, heading] of [
      ['Portfolio', 'Portfolio'],
      ['Journal & Analytics', 'Journal & Analytics'],
      ['Alerts', 'Alerts'],
      ['Account', 'Account'],
      ['Settings', 'Settings'],
      ['Dashboard', 'Dashboard'],
    ]) {
      fireEvent.click(nav(entry!))
      expect(title().textContent).toBe(heading)
      expect(nav(entry!).getAttribute('aria-current')).toBe('page')
      expect(!!screen.queryByLabelText('Active account')).toBe(entry !== 'Settings')
    }
    const replay = nav(/^Replay\s*— not available yet$/)
    expect([replay.getAttribute('aria-disabled'), replay.title]).toEqual(['true', 'Replay · coming soon'])
    fireEvent.click(replay)
    expect(title().textContent).toBe('Dashboard')
  })

  it('opens Trading on EURUSD with the exit hint the first time only, and comes back', () => {
    vi.useFakeTimers()
    try {
      const storage = memoryStorage()
      mount(storage)
      fireEvent.click(nav('Trading'))
      const tab = tabButtons()[0]!
      expect(tab.textContent).toBe('Tab 1EURUSD')
      const exit = screen.getByRole('button', { name: 'Exit to Dashboard' })
      expect(storage.getItem(EXIT_HINT_KEY)).toBe('1')
      expect(exit.className).toContain('is-hinted')
      act(() => vi.advanceTimersByTime(3000))
      expect(exit.className).not.toContain('is-hinted')
      fireEvent.click(exit)
      expect(tab.textContent).toBe('Tab 1Dashboard')
      fireEvent.click(screen.getByRole('button', { name: 'New tab' }))
      fireEvent.click(nav('Trading'))
      expect(screen.getByRole('button', { name: 'Exit to Dashboard' }).className).not.toContain('is-hinted')
      expect(JSON.parse(storage.getItem(TABS_KEY)!).tabs.map((t: { page: string; symbol: string | null }) => [t.page, t.symbol])).toEqual([
        ['dashboard', null],
        ['trading', 'EURUSD'],
      ])
    } finally {
      vi.useRealTimers()
    }
  })

  it('keeps a hidden trading view mounted and labels the dashboard view by a dashboard tab', () => {
    mount(memoryStorage())
    fireEvent.click(nav('Trading'))
    fireEvent.click(screen.getByRole('button', { name: 'New tab' }))
    const [trading, dashboard] = tabButtons()
    const tradingView = document.getElementById(trading!.getAttribute('aria-controls')!)!
    const dashboardView = document.getElementById(dashboard!.getAttribute('aria-controls')!)!
    expect([tradingView.hidden, dashboardView.hidden]).toEqual([true, false])
    expect(dashboardView.getAttribute('aria-labelledby')).toBe(dashboard!.id)
    fireEvent.click(trading!)
    expect([tradingView.hidden, dashboardView.hidden]).toEqual([false, true])
    expect(dashboardView.getAttribute('aria-labelledby')).toBe(dashboard!.id)
  })

  it('restores renamed and reordered tabs after a reload', () => {
    const storage = memoryStorage()
    mount(storage)
    fireEvent.click(screen.getByRole('button', { name: 'New tab' }))
    fireEvent.keyDown(tabButtons()[1]!, { key: 'F2' })
    const input = screen.getByRole('textbox', { name: 'Rename Tab 2' })
    fireEvent.change(input, { target: { value: 'Gold' } })
    fireEvent.keyDown(input, { key: 'Enter' })
    fireEvent.keyDown(tabButtons()[1]!, { key: 'ArrowLeft', altKey: true })
    cleanup()
    mount(storage)
    expect(tabButtons().map((t) => t.textContent)).toEqual(['GoldDashboard', 'Tab 1Dashboard'])
  })

  it('switches the whole window language and direction before Save; a reload returns to the saved one', () => {
    const storage = memoryStorage()
    mount(storage)
    fireEvent.click(nav('Settings'))
    fireEvent.change(screen.getByLabelText('Interface language'), { target: { value: 'fa' } })
    expect([root().getAttribute('lang'), root().getAttribute('dir')]).toEqual(['fa-IR', 'rtl'])
    expect(screen.getByRole('navigation', { name: 'منوی اصلی' })).toBeTruthy()
    expect(screen.getByRole('tablist').closest('[dir="ltr"]')).toBeTruthy()
    cleanup()
    mount(storage)
    expect(root().getAttribute('lang')).toBe('en-US')
    fireEvent.click(nav('Settings'))
    fireEvent.change(screen.getByLabelText('Interface language'), { target: { value: 'ar' } })
    fireEvent.click(screen.getByRole('button', { name: 'حفظ التغييرات' }))
    cleanup()
    mount(storage)
    expect([root().getAttribute('lang'), root().getAttribute('dir')]).toEqual(['ar', 'rtl'])
  })

  it('dresses the frame from the draft settings', () => {
    mount(memoryStorage())
    fireEvent.click(nav('Settings'))
    fireEvent.click(screen.getByRole('radio', { name: 'Appearance' }))
    fireEvent.click(screen.getByRole('radio', { name: 'Pink' }))
    fireEvent.change(screen.getByLabelText('Glass density'), { target: { value: '45' } })
    fireEvent.click(screen.getByRole('switch', { name: 'Reduce motion' }))
    fireEvent.click(screen.getByRole('radio', { name: 'Compact' }))
    const style = (root() as HTMLElement).style
    expect([style.getPropertyValue('--kvd-accent'), style.getPropertyValue('--kvd-accent-rgb'), style.getPropertyValue('--kvd-glass')]).toEqual([
      '#ff5db4',
      '255 93 180',
      '0.45',
    ])
    expect(root().className).toBe('kvd is-still is-compact')
  })

  it('saves only the theme from the sidebar button; other changes stay unsaved', () => {
    const storage = memoryStorage()
    mount(storage)
    fireEvent.click(nav('Settings'))
    fireEvent.click(screen.getByRole('radio', { name: 'Appearance' }))
    fireEvent.click(screen.getByRole('radio', { name: 'Teal' }))
    const theme = screen.getByRole('button', { name: 'Theme: Night. Switch to Day' })
    expect(theme.title).toBe('Theme: Night · click for Day')
    fireEvent.click(theme)
    expect(storedSettings(storage)).toMatchObject({ theme: 'light', accent: 'violet' })
    expect(root().getAttribute('data-theme')).toBe('light')
    expect(screen.getByText('1 unsaved change')).toBeTruthy()
    // Without media queries the system counts as dark.
    fireEvent.click(screen.getByRole('button', { name: 'Theme: Day. Switch to System' }))
    expect(screen.getByRole('button', { name: 'Theme: System. Switch to Night' }).title).toBe('Theme: System (Night now) · click for Night')
    expect(root().getAttribute('data-theme')).toBe('dark')
  })

  it('still changes the theme without storage and says it lasts for this session', () => {
    mount(null)
    fireEvent.click(screen.getByRole('button', { name: 'Theme: Night. Switch to Day' }))
    fireEvent.click(nav('Settings'))
    expect(root().getAttribute('data-theme')).toBe('light')
    expect(screen.getAllByRole('status')[0]!.textContent).toBe(
      "Theme changed for this session only: this browser's storage isn't available, so a refresh won't keep it.",
    )
  })
})

describe('the sidebar', () => {
  function media(initial: Record<string, boolean>) {
    const lists = new Map<string, { matches: boolean; listeners: Set<() => void> }>()
    vi.stubGlobal('matchMedia', (query: string) => {
      let l = lists.get(query)
      if (!l) lists.set(query, (l = { matches: initial[query] ?? false, listeners: new Set() }))
      const entry = l
      return {
        get matches() {
          return entry.matches
        },
        addEventListener: (_: string, f: () => void) => entry.listeners.add(f),
        removeEventListener: (_: string, f: () => void) => entry.listeners.delete(f),
      }
    })
    return (query: string, matches: boolean) =>
      act(() => {
        const l = lists.get(query)!
        l.matches = matches
        for (const f of l.listeners) f()
      })
  }
  const collapsed = () => root().classList.contains('is-collapsed')

  it('starts collapsed in a narrow window and shows the last wide choice when widened', () => {
    const set = media({ '(max-width: 1200px)': true, '(prefers-color-scheme: dark)': false })
    mount(memoryStorage())
    expect(collapsed()).toBe(true)
    const toggle = screen.getByRole('button', { name: 'Expand sidebar' })
    expect(toggle.getAttribute('aria-expanded')).toBe('false')
    expect(nav('Dashboard').title).toBe('Dashboard · double-click to expand the menu')
    fireEvent.click(toggle)
    expect(collapsed()).toBe(false)
    set('(max-width: 1200px)', false)
    expect(collapsed()).toBe(false)
    fireEvent.doubleClick(nav('Portfolio'))
    expect(collapsed()).toBe(true)
    set('(max-width: 1200px)', true)
    set('(max-width: 1200px)', false)
    expect(collapsed()).toBe(true)
    expect(screen.getByRole('button', { name: 'Expand sidebar' })).toBeTruthy()
  })

  it('follows the system theme while the theme is System', () => {
    const set = media({ '(prefers-color-scheme: dark)': false })
    const storage = memoryStorage({ [SETTINGS_KEY]: JSON.stringify({ version: 2, settings: { theme: 'system' } }) })
    mount(storage)
    expect(root().getAttribute('data-theme')).toBe('light')
    set('(prefers-color-scheme: dark)', true)
    expect(root().getAttribute('data-theme')).toBe('dark')
  })
})

/** A shell with this window and others; answers window operations and records them. */
function shell(label: string, handle: (name: string, args: Record<string, unknown>) => unknown = () => null): FakeShell {
  const handler: FakeHandler = (cmd, args) => handle(cmd.replace('shell|', ''), args)
  fake = installFakeShell(handler, label)
  return fake
}
const called = (f: FakeShell, name: string) => f.calls.filter((c) => c.cmd === 'shell|' + name).map((c) => c.args)
/** What the page of a new tab window does first once it is up: it stores its tabs. */
const pageUp = (storage: PageStorage, args: Record<string, unknown>) => {
  const label = String(args.label)
  saveTabState(storage, loadTabState(storage, label, new URL('http://x' + String(args.url)).search), tabStorageKey(label))
}

describe('AppRoot inside the host', () => {
  it('runs the title bar through the shell and says when a window control fails', async () => {
    const f = shell('main', (name) => {
      if (name === 'window_toggle_maximize') throw new Error('no window manager')
      if (name === 'window_is_maximized') return true
      return null
    })
    mount(memoryStorage(), { live: true })
    const controls = screen.getByRole('group', { name: 'Window controls' })
    expect(controls.getAttribute('lang')).toBe('en')
    await within(controls).findByRole('button', { name: 'Restore window' })
    fireEvent.click(within(controls).getByRole('button', { name: 'Restore window' }))
    const failed = 'Window control unavailable. Use Alt+F4 to close this window.'
    expect((await screen.findByText(failed)).getAttribute('role')).toBe('status')
    fireEvent.click(within(controls).getByRole('button', { name: 'Minimize window' }))
    await vi.waitFor(() => expect(screen.queryByText(failed)).toBeNull())
    fireEvent.click(within(controls).getByRole('button', { name: 'Close window' }))
    expect(within(controls).getByRole('button', { name: 'Close window' }).title).toBe('Close window (Alt+F4)')
    await vi.waitFor(() => expect(called(f, 'window_close')).toEqual([{}]))
  })

  it('applies only the newest of overlapping maximized reads', async () => {
    const answers: Array<(v: boolean) => void> = []
    const f = shell('main', (name) => (name === 'window_is_maximized' ? new Promise<boolean>((r) => answers.push(r)) : null))
    mount(memoryStorage(), { live: true })
    act(() => {
      f.deliver('shell://resized', { width: 800, height: 600 })
      f.deliver('shell://focus-changed', { focused: true })
    })
    expect(answers).toHaveLength(3)
    await act(async () => {
      answers[2]!(true)
      answers[1]!(false)
      answers[0]!(false)
    })
    expect(screen.getByRole('button', { name: 'Restore window' })).toBeTruthy()
  })

  it('drags the grip and maximizes on the second press of a double-click', () => {
    const f = shell('main')
    mount(memoryStorage(), { live: true })
    const grip = document.querySelector('.kvd-titlebar-grip')!
    fireEvent.mouseDown(grip, { button: 0, detail: 1 })
    fireEvent.mouseDown(grip, { button: 0, detail: 2 })
    fireEvent.mouseDown(grip, { button: 2, detail: 1 })
    expect(f.calls.map((c) => c.cmd).filter((c) => c !== 'shell|window_is_maximized')).toEqual([
      'shell|window_start_dragging',
      'shell|window_toggle_maximize',
    ])
  })

  it('inserts an adopted tab before the first tab whose middle lies right of the pointer', async () => {
    const restore = layOutStrip()
    try {
      const f = shell('main', (name) => (name === 'window_inner_position' ? { x: 100, y: 50 } : name === 'window_scale_factor' ? 1 : null))
      const storage = memoryStorage()
      const two: TabState = {
        instance: 'm',
        active: 0,
        nextNo: 3,
        tabs: [
          { key: 1, id: 'm-1', no: 1, name: 'One', page: 'dashboard', symbol: null },
          { key: 2, id: 'm-2', no: 2, name: 'Two', page: 'dashboard', symbol: null },
        ],
      }
      storage.setItem(TABS_KEY, storedTabText(two))
      mount(storage, { live: true })
      const incoming: TransferTab = { id: 'x-2', no: 2, name: 'Gold', page: 'trading', symbol: 'XAUUSD' }
      act(() => f.deliver(TAB_ADOPT_EVENT, { tab: incoming, screenX: 100 + tabLeft(1) + 10, from: 'tab-x' }))
      await vi.waitFor(() => expect(tabButtons().map((t) => t.textContent)).toEqual(['OneDashboard', 'GoldXAUUSD', 'TwoDashboard']))
      expect(tabButtons()[1]!.getAttribute('aria-selected')).toBe('true')
      // The number 2 is taken here, so the tab gets the window's next number.
      expect(JSON.parse(storage.getItem(TABS_KEY)!).tabs[1]).toEqual({ id: 'x-2', no: 3, name: 'Gold', page: 'trading', symbol: 'XAUUSD' })
      await vi.waitFor(() => expect(called(f, 'window_set_focus')).toEqual([{}]))
    } finally {
      restore()
    }
  })

  describe('a tab window', () => {
    const gold: TransferTab = { id: 'm-7', no: 7, name: 'Gold', page: 'trading', symbol: 'XAUUSD' }
    const env = { live: true, windowLabel: 'tab-w1', search: new URL('http://x' + tabWindowUrl(gold)).search }

    it('opens on the tab of its address and forgets its tabs when it is closed', () => {
      const f = shell('tab-w1')
      const storage = memoryStorage()
      mount(storage, env)
      expect(tabButtons().map((t) => t.textContent)).toEqual(['GoldXAUUSD'])
      expect(JSON.parse(storage.getItem(tabStorageKey('tab-w1'))!).tabs).toEqual([gold])
      act(() => f.deliver('shell://close-requested', null))
      expect(storage.getItem(tabStorageKey('tab-w1'))).toBeNull()
    })

    it('sends its only tab to the main window it is dropped on, then closes', async () => {
      const restore = layOutStrip()
      try {
        const created: string[] = []
        const storage = memoryStorage()
        const f = shell('tab-w1', (name, args) => {
          switch (name) {
            case 'cursor_position':
              return { x: 300, y: 20 }
            case 'window_create':
              created.push(String(args.label))
              pageUp(storage, args)
              return null
            case 'window_list':
              return [
                { label: 'tab-w1', visible: true, minimized: false },
                { label: 'main', visible: true, minimized: false },
                ...created.map((label) => ({ label, visible: true, minimized: false })),
              ]
            case 'window_inner_position':
              return { x: 0, y: 0 }
            case 'window_scale_factor':
              return 1
            default:
              return null
          }
        })
        mount(storage, env)
        const tab = tabButtons()[0]!
        fireEvent.pointerDown(tab, { button: 0, clientX: 40, clientY: 18, pointerId: 1 })
        fireEvent.pointerMove(window, { clientX: 40, clientY: 120, pointerId: 1 })
        await act(() => new Promise<void>((r) => requestAnimationFrame(() => r())))
        fireEvent.pointerUp(window, { clientX: 40, clientY: 140, pointerId: 1 })
        await vi.waitFor(() => expect(called(f, 'window_close').some((a) => a.label === undefined)).toBe(true))
        // A tear-out window followed the tab and was closed when the tab found another window.
        expect(created).toHaveLength(1)
        expect(called(f, 'window_close')).toEqual([{ label: created[0] }, {}])
        expect(called(f, 'event_emit')).toEqual([{ event: TAB_ADOPT_EVENT, target: 'main', payload: { tab: gold, screenX: 300, from: 'tab-w1' } }])
        expect(Object.keys(JSON.parse(storage.getItem(TAB_HANDOFF_KEY)!))).toEqual(['m-7'])
        expect([storage.getItem(tabStorageKey('tab-w1')), storage.getItem(tabStorageKey(created[0]!))]).toEqual([null, null])
      } finally {
        restore()
      }
    })
  })

  describe('tearing a tab out of the main window', () => {
    /** A main window with two tabs and, optionally, another window whose strip lies under the pointer. */
    function mainWithTwoTabs(options: { other?: boolean; createFails?: boolean; pageLoads?: boolean } = {}) {
      const { pageLoads = true } = options
      const created: string[] = []
      const storage = memoryStorage()
      const f = shell('main', (name, args) => {
        switch (name) {
          case 'cursor_position':
            return { x: 2500, y: 400 }
          case 'window_create': {
            if (options.createFails) throw new Error('no more windows')
            const label = String(args.label)
            created.push(label)
            // The new window's page comes up while the drag goes on.
            if (pageLoads) pageUp(storage, args)
            return null
          }
          case 'window_list':
            return [
              { label: 'main', visible: true, minimized: false },
              ...(options.other ? [{ label: 'tab-other', visible: true, minimized: false }] : []),
              ...created.map((label) => ({ label, visible: true, minimized: false })),
            ]
          case 'window_inner_position':
            return args.label === 'tab-other' ? { x: 2000, y: 390 } : { x: 0, y: 0 }
          default:
            return name === 'window_scale_factor' ? 1 : null
        }
      })
      mount(storage, { live: true })
      fireEvent.click(screen.getByRole('button', { name: 'New tab' }))
      return { f, created, storage }
    }
    const drag = async (end: 'release' | 'cancel') => {
      fireEvent.pointerDown(tabButtons()[1]!, { button: 0, clientX: tabLeft(1) + 40, clientY: 18, pointerId: 1 })
      fireEvent.pointerMove(window, { clientX: tabLeft(1) + 40, clientY: 300, pointerId: 1 })
      await act(() => new Promise<void>((r) => requestAnimationFrame(() => r())))
      if (end === 'release') fireEvent.pointerUp(window, { clientX: tabLeft(1) + 40, clientY: 300, pointerId: 1 })
      else fireEvent.pointerCancel(window, { pointerId: 1 })
    }
    let restore = () => {}
    beforeEach(() => {
      restore = layOutStrip()
    })
    afterEach(() => restore())

    it('leaves the tab in the window that followed it when dropped over no other strip', async () => {
      const { f, created } = mainWithTwoTabs()
      await drag('release')
      await vi.waitFor(() => expect(tabButtons()).toHaveLength(1))
      expect(created).toHaveLength(1)
      const [create] = called(f, 'window_create')
      // Created hidden from the keyboard, under the pointer; then shown, moved and focused.
      expect(create).toMatchObject({ label: created[0], focus: false, x: 2500 - (40 + tabLeft(0)), y: 400 - 18 })
      expect(called(f, 'window_set_focus')).toContainEqual({ label: created[0] })
      expect(called(f, 'window_close')).toEqual([])
    })

    it('leaves no hand-off mark for a tab the window that followed it has already stored', async () => {
      const { created, storage } = mainWithTwoTabs()
      const id = JSON.parse(storage.getItem(TABS_KEY)!).tabs[1].id
      await drag('release')
      await vi.waitFor(() => expect(tabButtons()).toHaveLength(1))
      expect(JSON.parse(storage.getItem(tabStorageKey(created[0]!))!).tabs.map((t: { id: string }) => t.id)).toEqual([id])
      expect(storage.getItem(TAB_HANDOFF_KEY)).toBeNull()
    })

    it('sends the tab to the window whose strip is under the pointer', async () => {
      const { f, created, storage } = mainWithTwoTabs({ other: true })
      await drag('release')
      await vi.waitFor(() => expect(tabButtons()).toHaveLength(1))
      expect(called(f, 'window_close')).toEqual([{ label: created[0] }])
      expect(called(f, 'event_emit')).toEqual([
        { event: TAB_ADOPT_EVENT, target: 'tab-other', payload: expect.objectContaining({ screenX: 2500, from: 'main' }) },
      ])
      // Stored by neither window yet: the hand-off list protects the tab's workspace meanwhile.
      expect(Object.keys(JSON.parse(storage.getItem(TAB_HANDOFF_KEY)!))).toHaveLength(1)
    })

    it('closes the window that followed a cancelled drag and keeps the tab', async () => {
      const { f, created, storage } = mainWithTwoTabs()
      await drag('cancel')
      await vi.waitFor(() => expect(called(f, 'window_close')).toEqual([{ label: created[0] }]))
      expect(tabButtons()).toHaveLength(2)
      expect(storage.getItem(TAB_HANDOFF_KEY)).toBeNull()
    })

    it('closes the window of a cancelled drag only once its page is up, so that its tabs go with it', async () => {
      const { f, created, storage } = mainWithTwoTabs({ pageLoads: false })
      await drag('cancel')
      await vi.waitFor(() => expect(called(f, 'window_hide')).toEqual([{ label: created[0] }]))
      expect(called(f, 'window_close')).toEqual([])
      // The page stores its tabs and says so through the shared storage.
      const [create] = called(f, 'window_create')
      pageUp(storage, create!)
      const key = tabStorageKey(created[0]!)
      act(() => void window.dispatchEvent(new StorageEvent('storage', { key, newValue: storage.getItem(key) })))
      await vi.waitFor(() => expect(called(f, 'window_close')).toEqual([{ label: created[0] }]))
      expect(storage.getItem(key)).toBeNull()
      expect(tabButtons()).toHaveLength(2)
    })

    it('keeps the tab when no window can be made for it', async () => {
      const log = vi.spyOn(console, 'error').mockImplementation(() => {})
      const { f } = mainWithTwoTabs({ createFails: true })
      await drag('release')
      await vi.waitFor(() => expect(called(f, 'window_create')).toHaveLength(2))
      expect(tabButtons()).toHaveLength(2)
      expect(log).toHaveBeenCalledWith('Tab window was not created:', expect.any(Error))
    })

    it('never offers the main window only tab', async () => {
      const f = shell('main')
      mount(memoryStorage(), { live: true })
      fireEvent.pointerDown(tabButtons()[0]!, { button: 0, clientX: 40, clientY: 18, pointerId: 1 })
      fireEvent.pointerMove(window, { clientX: 40, clientY: 300, pointerId: 1 })
      fireEvent.pointerUp(window, { clientX: 40, clientY: 300, pointerId: 1 })
      await act(async () => {})
      expect(called(f, 'window_create')).toEqual([])
    })
  })
})

describe('update checks', () => {
  const checks = (f: FakeShell) => f.calls.filter((c) => c.cmd === 'download_update').length
  const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms).then(() => undefined))
  const card = () => screen.queryByRole('region', { name: /Kestrelvane/ })
  const statusLine = () => document.querySelector('.kvd-update-status')?.textContent
  beforeEach(() => {
    vi.useFakeTimers()
  })
  afterEach(() => {
    vi.useRealTimers()
  })

  it('follow the saved automatic-updates setting, never an unsaved toggle', async () => {
    const f = shell('main', (name) => (name === 'download_update' ? 'current' : null))
    const { settings } = mount(memoryStorage(), { live: true })
    await advance(10_000)
    act(() => settings.change({ automaticUpdates: false }))
    await advance(5_000)
    expect(checks(f)).toBe(1)
    act(() => void settings.save())
    act(() => settings.change({ automaticUpdates: true }))
    await advance(2 * 21_600_000)
    expect(checks(f)).toBe(1)
    act(() => void settings.save())
    await advance(14_999)
    expect(checks(f)).toBe(1)
    await advance(1)
    expect(checks(f)).toBe(2)
  })

  it('show a ready update on the card in the main window and in Settings; a tab window runs none and shows no card', async () => {
    const answer = (name: string) => (name === 'download_update' ? '1.2.3' : name === 'claim_update_notice' ? true : null)
    shell('main', answer)
    mount(memoryStorage(), { live: true })
    await advance(15_000)
    fireEvent.click(nav('Settings'))
    expect(statusLine()).toBe('Ready to install 1.2.3')
    fireEvent.click(within(card()!).getByRole('button', { name: 'Later' }))
    expect(card()).toBeNull()

    cleanup()
    fake!.uninstall()
    const f = shell('tab-w1', answer)
    mount(memoryStorage(), { live: true, windowLabel: 'tab-w1' })
    await advance(2 * 21_600_000)
    expect(checks(f)).toBe(0)
    fireEvent.click(nav('Settings'))
    fireEvent.click(screen.getByRole('button', { name: 'Check and download now' }))
    await advance(0)
    expect([checks(f), statusLine(), card()]).toEqual([1, 'Ready to install 1.2.3', null])
  })
})

import { installFakeShell, type FakeShell } from '../frame/fakeShell'
import { parseTransferTab } from './tabStorage'
import {
  TAB_ADOPT_EVENT,
  closeCurrentWindow,
  createTabWindow,
  findDropTargetWindow,
  listenForAdoptedTabs,
  onCloseRequested,
  sendTabToWindow,
  tabWindowFollower,
} from './tabWindows'
import type { TransferTab } from './tabModel'

const TAB: TransferTab = { id: 'w-3', no: 3, name: 'Gold', page: 'trading', symbol: 'XAUUSD' }

interface FakeWindow {
  label: string
  visible?: boolean
  minimized?: boolean
  inner?: { x: number; y: number }
  outer?: { x: number; y: number }
  scale?: number
}

/** A shell with a few windows, a pointer and the calls it received. */
function shellWith(windows: FakeWindow[], options: { label?: string; cursor?: { x: number; y: number }; fail?: string[] } = {}) {
  const byLabel = new Map(windows.map((w) => [w.label, w]))
  const self = options.label ?? 'main'
  const fake = installFakeShell((cmd, args) => {
    const name = cmd.replace('shell|', '')
    if (options.fail?.includes(name)) throw new Error(name + ' failed')
    const w = byLabel.get((args.label as string | undefined) ?? self)
    switch (name) {
      case 'cursor_position':
        return options.cursor ?? { x: 0, y: 0 }
      case 'window_list':
        return windows.map((x) => ({ label: x.label, visible: x.visible ?? true, minimized: x.minimized ?? false }))
      case 'window_inner_position':
        return w?.inner ?? { x: 0, y: 0 }
      case 'window_outer_position':
        return w?.outer ?? w?.inner ?? { x: 0, y: 0 }
      case 'window_scale_factor':
        return w?.scale ?? 1
      default:
        return null
    }
  }, self)
  const calls = (name: string) => fake.calls.filter((c) => c.cmd === 'shell|' + name).map((c) => c.args)
  return { fake, calls }
}

let fake: FakeShell | null = null
afterEach(() => {
  fake?.uninstall()
  fake = null
  vi.restoreAllMocks()
})

describe('createTabWindow', () => {
  it('opens a frameless window on the tab with the grab point under the pointer', async () => {
    const s = shellWith([{ label: 'main', scale: 2 }])
    fake = s.fake
    const label = await createTabWindow(TAB, 'tab-new', { x: 1001, y: 500 }, { x: 60, y: 10 }, { focus: false })
    expect(label).toBe('tab-new')
    const [args] = s.calls('window_create')
    // 1001 ÷ 2 − 60 rounds to 441 logical pixels, 882 physical.
    expect(args).toMatchObject({ label: 'tab-new', title: 'Kestrelvane v1', focus: false, x: 882, y: 480 })
    const url = new URL('http://x' + String(args!.url))
    expect(url.pathname).toBe('/')
    expect(parseTransferTab(JSON.parse(url.searchParams.get('tab')!))).toEqual(TAB)
  })

  it('gives nothing and logs when the shell refuses, and does nothing outside the host', async () => {
    const s = shellWith([{ label: 'main' }], { fail: ['window_create'] })
    fake = s.fake
    const log = vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(await createTabWindow(TAB, 'tab-new', { x: 0, y: 0 }, { x: 0, y: 0 })).toBeNull()
    expect(log).toHaveBeenCalledWith('Tab window was not created:', expect.any(Error))
    fake.uninstall()
    fake = null
    expect(await createTabWindow(TAB, 'tab-new', { x: 0, y: 0 }, { x: 0, y: 0 })).toBeNull()
  })
})

describe('tabWindowFollower', () => {
  it('places the window under the pointer, minus the grab offset and the window frame', async () => {
    const s = shellWith([{ label: 'main' }, { label: 'tab-f', scale: 2, inner: { x: 100, y: 130 }, outer: { x: 100, y: 100 } }], {
      cursor: { x: 1000, y: 500 },
    })
    fake = s.fake
    await tabWindowFollower('tab-f', { x: 60, y: 10 }).move()
    expect(s.calls('window_set_position')).toEqual([{ label: 'tab-f', x: 880, y: 450 }])
  })

  it('runs one move at a time and queues at most one more', async () => {
    const s = shellWith([{ label: 'tab-f' }])
    fake = s.fake
    const f = tabWindowFollower('tab-f', { x: 0, y: 0 })
    await Promise.all([f.move(), f.move(), f.move(), f.move()])
    expect(s.calls('window_set_position')).toHaveLength(2)
  })

  it('reads the scale again only after 250 ms', async () => {
    const s = shellWith([{ label: 'tab-f' }])
    fake = s.fake
    let now = 0
    const f = tabWindowFollower('tab-f', { x: 0, y: 0 }, () => now)
    await f.move()
    now = 249
    await f.move()
    now = 250
    await f.move()
    expect(s.calls('window_scale_factor')).toHaveLength(2)
    // The frame offset is read once.
    expect(s.calls('window_outer_position')).toHaveLength(1)
  })

  it('shows, hides, lands and closes, destroying a window that will not close, then does nothing', async () => {
    const s = shellWith([{ label: 'tab-f' }], { fail: ['window_close'] })
    fake = s.fake
    const f = tabWindowFollower('tab-f', { x: 0, y: 0 })
    await f.show(false)
    await f.show(true)
    await f.land()
    const names = () => s.fake.calls.map((c) => c.cmd.replace('shell|', '')).filter((n) => n.startsWith('window_'))
    expect(names().filter((n) => ['window_hide', 'window_show', 'window_set_focus'].includes(n))).toEqual([
      'window_hide',
      'window_show',
      'window_show',
      'window_set_focus',
    ])
    await f.close()
    expect(names().slice(-2)).toEqual(['window_close', 'window_destroy'])
    const count = s.fake.calls.length
    await f.move()
    await f.land()
    await f.close()
    expect(s.fake.calls).toHaveLength(count)
  })
})

describe('findDropTargetWindow', () => {
  const strip = { left: 0, top: 0, right: 400, bottom: 32 }
  const windows: FakeWindow[] = [
    { label: 'main', inner: { x: 0, y: 0 } },
    { label: 'tab-min', minimized: true, inner: { x: 1000, y: 0 } },
    { label: 'tab-hidden', visible: false, inner: { x: 1000, y: 0 } },
    { label: 'tab-out', inner: { x: 1000, y: 0 } },
    { label: 'devtools', inner: { x: 1000, y: 0 } },
    { label: 'tab-b', inner: { x: 1000, y: 0 }, scale: 2 },
  ]

  it.each([
    ['inside the strip of a window at scale 2', { x: 1799, y: 63 }, 'tab-b'],
    ['below that strip', { x: 1200, y: 65 }, null],
    ['over this window strip', { x: 100, y: 10 }, null],
  ])('%s', async (_name, pointer, expected) => {
    const s = shellWith(windows)
    fake = s.fake
    expect(await findDropTargetWindow(pointer, strip, 'tab-out')).toBe(expected)
  })

  it('logs and gives nothing when the windows cannot be listed', async () => {
    const s = shellWith(windows, { fail: ['window_list'] })
    fake = s.fake
    const log = vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(await findDropTargetWindow({ x: 1200, y: 10 }, strip, null)).toBeNull()
    expect(log).toHaveBeenCalledWith('Failed to look for a target window:', expect.any(Error))
  })
})

describe('sending and adopting tabs', () => {
  it('hands a tab to the window it is addressed to, in that window client coordinates, then focuses it', async () => {
    const s = shellWith([{ label: 'tab-r', inner: { x: 500, y: 40 }, scale: 2 }], { label: 'tab-r' })
    fake = s.fake
    const got: Array<[TransferTab, number]> = []
    const stop = listenForAdoptedTabs((tab, x) => got.push([tab, x]))
    expect(await sendTabToWindow('tab-r', { ...TAB, key: 3 } as TransferTab, 900)).toBe(true)
    await vi.waitFor(() => expect(s.calls('window_set_focus')).toHaveLength(1))
    expect(got).toEqual([[TAB, 200]])
    const [emit] = s.calls('event_emit')
    expect(emit).toEqual({ event: TAB_ADOPT_EVENT, target: 'tab-r', payload: { tab: TAB, screenX: 900, from: 'tab-r' } })
    stop()
  })

  it('ignores payloads without a valid tab or pointer position and appends when the window cannot be placed', async () => {
    const s = shellWith([{ label: 'main' }], { fail: ['window_inner_position'] })
    fake = s.fake
    const got: number[] = []
    listenForAdoptedTabs((_tab, x) => got.push(x))
    s.fake.deliver(TAB_ADOPT_EVENT, { tab: { id: 'bad id', no: 1 }, screenX: 5 })
    s.fake.deliver(TAB_ADOPT_EVENT, { tab: TAB, screenX: 'left' })
    s.fake.deliver(TAB_ADOPT_EVENT, null)
    s.fake.deliver(TAB_ADOPT_EVENT, { tab: TAB, screenX: 10 })
    await vi.waitFor(() => expect(got).toEqual([Infinity]))
  })

  it('logs a failed send and a failed close', async () => {
    const s = shellWith([{ label: 'main' }], { fail: ['window_close'] })
    fake = s.fake
    // The shell refuses an event for a window that no longer exists.
    const invoke = s.fake.invoke.bind(s.fake)
    s.fake.invoke = (cmd, args) => (cmd === 'shell|event_emit' ? Promise.reject('window not found: tab-gone') : invoke(cmd, args))
    const log = vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(await sendTabToWindow('tab-gone', TAB, 0)).toBe(false)
    expect(await closeCurrentWindow()).toBe(false)
    expect(log.mock.calls.map((c) => c[0])).toEqual(['Failed to send tab:', 'Failed to close window:'])
  })

  it('runs the close-request handler on the shell event', () => {
    const s = shellWith([{ label: 'tab-r' }], { label: 'tab-r' })
    fake = s.fake
    const handler = vi.fn()
    const stop = onCloseRequested(handler)
    s.fake.deliver('shell://close-requested', null)
    stop()
    s.fake.deliver('shell://close-requested', null)
    expect(handler).toHaveBeenCalledTimes(1)
  })
})

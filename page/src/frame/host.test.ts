import { installFakeShell, type FakeShell } from './fakeShell'
import { currentWindowLabel, invoke, isLiveShell, isTabWindow, isWindowLabel } from './host'

type Global = { __KESTRELVANE_SHELL__?: unknown }
let fake: FakeShell | null = null
afterEach(() => {
  fake?.uninstall()
  fake = null
  delete (globalThis as Global).__KESTRELVANE_SHELL__
})

describe('window labels', () => {
  it.each([
    ['main', true],
    ['tab-a', true],
    ['tab-0b1c-2D3e', true],
    ['tab-' + 'x'.repeat(64), true],
    ['tab-' + 'x'.repeat(65), false],
    ['tab-', false],
    ['tab-a_b', false],
    ['tab-é', false],
    ['tab-a b', false],
    ['Main', false],
    ['main ', false],
    ['tabs-a', false],
    ['', false],
  ])('%j valid: %s', (label, valid) => {
    expect(isWindowLabel(label)).toBe(valid)
    expect(isTabWindow(label)).toBe(valid && label !== 'main')
  })

  it('refuses labels that are not texts', () => {
    for (const v of [null, undefined, 5, ['main'], { label: 'main' }]) expect(isWindowLabel(v)).toBe(false)
  })

  it('reads the shell label, and falls back to "main" for an invalid or unreadable one', () => {
    expect(currentWindowLabel()).toBe('main')
    expect(isTabWindow()).toBe(false)
    fake = installFakeShell(() => null, 'tab-42')
    expect(currentWindowLabel()).toBe('tab-42')
    expect(isTabWindow()).toBe(true)
    fake.uninstall()
    fake = installFakeShell(() => null, 'tab-bad label')
    expect(currentWindowLabel()).toBe('main')
    fake.uninstall()
    fake = null
    ;(globalThis as Global).__KESTRELVANE_SHELL__ = {
      invoke: () => Promise.resolve(null),
      listen: () => () => {},
      get label(): string {
        throw new Error('gone')
      },
    }
    expect(currentWindowLabel()).toBe('main')
  })
})

describe('isLiveShell', () => {
  it('is false in a plain browser and true once the shell marker is present', () => {
    expect(isLiveShell()).toBe(false)
    fake = installFakeShell(() => null)
    expect(isLiveShell()).toBe(true)
  })

  it('counts a broken marker as absent', () => {
    Object.defineProperty(globalThis, '__KESTRELVANE_SHELL__', {
      configurable: true,
      get() {
        throw new Error('hostile')
      },
    })
    expect(isLiveShell()).toBe(false)
    delete (globalThis as Global).__KESTRELVANE_SHELL__
    ;(globalThis as Global).__KESTRELVANE_SHELL__ = { label: 'main' }
    expect(isLiveShell()).toBe(false)
  })
})

describe('invoke', () => {
  it('sends the command with its arguments (an empty object when omitted) and resolves with the answer', async () => {
    fake = installFakeShell((cmd, args) => ({ cmd, args }))
    await expect(invoke('read_mt5_tick', { symbol: 'EURUSD' })).resolves.toEqual({
      cmd: 'read_mt5_tick',
      args: { symbol: 'EURUSD' },
    })
    await expect(invoke('open_local_cleanup')).resolves.toEqual({ cmd: 'open_local_cleanup', args: {} })
    expect(fake.calls.map((c) => c.cmd)).toEqual(['read_mt5_tick', 'open_local_cleanup'])
  })

  it('rejects with the host error value unchanged', async () => {
    const refusal = { ok: false, error: 'chart-not-joined' }
    fake = installFakeShell((cmd) => Promise.reject(cmd === 'ws_join_chart' ? refusal : 'switch_in_progress'))
    await expect(invoke('switch_mt5_account')).rejects.toBe('switch_in_progress')
    await expect(invoke('ws_join_chart')).rejects.toBe(refusal)
  })

  it('turns a shell that throws while sending into a rejection', async () => {
    ;(globalThis as Global).__KESTRELVANE_SHELL__ = {
      label: 'main',
      listen: () => () => {},
      invoke: () => {
        throw new Error('channel closed')
      },
    }
    await expect(invoke('download_update')).rejects.toThrow('channel closed')
  })

  it('rejects outside the host without sending anything', async () => {
    await expect(invoke('read_mt5_tick', {})).rejects.toThrow('not running inside the host')
  })
})

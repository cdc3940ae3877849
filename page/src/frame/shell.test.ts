import { afterEach, describe, expect, it } from 'vitest'
import { installFakeShell } from './fakeShell'
import { currentWindowLabel, invoke, isLiveShell, isTabWindow, isWindowLabel } from './host'
import { createWindow, currentWindow, emitTo, windowByLabel } from './shell'

afterEach(() => {
  delete (globalThis as { __KESTRELVANE_SHELL__?: unknown }).__KESTRELVANE_SHELL__
})

describe('window labels', () => {
  it.each([
    ['main', true],
    ['tab-a', true],
    ['tab-' + 'A1-'.repeat(21) + 'x', true],
    ['tab-' + 'a'.repeat(65), false],
    ['tab-', false],
    ['tab-a_b', false],
    ['Main', false],
    ['tab-é', false],
    ['main ', false],
    [7, false],
  ])('%s is a window label: %s', (label, ok) => {
    expect(isWindowLabel(label)).toBe(ok)
  })

  it('falls back to main outside the host or for a label the shell should not give', () => {
    expect(currentWindowLabel()).toBe('main')
    expect(isTabWindow()).toBe(false)
    installFakeShell(() => null, 'tab-x1')
    expect(currentWindowLabel()).toBe('tab-x1')
    expect(isTabWindow()).toBe(true)
    installFakeShell(() => null, 'other')
    expect(currentWindowLabel()).toBe('main')
  })
})

describe('live shell detection and invoke', () => {
  it('is not live and rejects calls outside the host', async () => {
    expect(isLiveShell()).toBe(false)
    await expect(invoke('read_mt5_tick')).rejects.toBeInstanceOf(Error)
  })

  it('counts a global that throws when read as absent', () => {
    Object.defineProperty(globalThis, '__KESTRELVANE_SHELL__', {
      configurable: true,
      get() {
        throw new Error('broken')
      },
    })
    expect(isLiveShell()).toBe(false)
    expect(currentWindowLabel()).toBe('main')
  })

  it('passes the host error value through unchanged', async () => {
    const refusal = { ok: false, error: 'stale_revision' }
    installFakeShell((cmd) => {
      if (cmd === 'ws_create_drawing') return Promise.reject(refusal)
      return Promise.reject('switch_in_progress')
    })
    expect(isLiveShell()).toBe(true)
    await expect(invoke('read_mt5_tick', { symbol: 'EURUSD' })).rejects.toBe('switch_in_progress')
    await expect(invoke('ws_create_drawing')).rejects.toBe(refusal)
  })
})

describe('window operations', () => {
  it('address the current window without a label and another window with one', async () => {
    const fake = installFakeShell((cmd) => (cmd === 'shell|window_inner_position' ? { x: 3, y: 4 } : null))
    await currentWindow.minimize()
    await windowByLabel('tab-b').setPosition(10, 20)
    expect(await windowByLabel('tab-b').innerPosition()).toEqual({ x: 3, y: 4 })
    await createWindow('tab-c', '/?tab=x', { focus: false })
    expect(fake.calls).toEqual([
      { cmd: 'shell|window_minimize', args: {} },
      { cmd: 'shell|window_set_position', args: { label: 'tab-b', x: 10, y: 20 } },
      { cmd: 'shell|window_inner_position', args: { label: 'tab-b' } },
      { cmd: 'shell|window_create', args: { label: 'tab-c', url: '/?tab=x', focus: false } },
    ])
  })

  it('delivers window events to their handlers and a targeted event only to its window', async () => {
    const fake = installFakeShell(() => null, 'main')
    const sizes: unknown[] = []
    const stop = currentWindow.onResized((s) => sizes.push(s))
    fake.deliver('shell://resized', { width: 1440, height: 900 })
    stop()
    fake.deliver('shell://resized', { width: 1, height: 1 })
    expect(sizes).toEqual([{ width: 1440, height: 900 }])

    const got: unknown[] = []
    fake.listen('kestrelvane://tab-adopt', (p) => got.push(p))
    await emitTo('tab-other', 'kestrelvane://tab-adopt', 1)
    await emitTo('main', 'kestrelvane://tab-adopt', 2)
    expect(got).toEqual([2])
  })
})

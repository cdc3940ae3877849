import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react'
import { memoryStorage } from '../frame/storage'
import { createSettingsStore } from '../settings/settingsStore'
import { AppRoot } from './AppRoot'
import { afterFirstPaint, lazyParts } from './lazyParts'
import { pageParts, tradingParts } from './chunks'

afterEach(cleanup)

function renderSampleRoot() {
  const storage = memoryStorage()
  render(<AppRoot env={{ live: false, windowLabel: 'main', storage, search: '' }} settings={createSettingsStore(storage)} />)
}

const nav = (name: string) => within(screen.getByRole('navigation', { name: 'Main' })).getByRole('button', { name })

// Loading the workspace's modules on a busy machine takes long in jsdom; only a hang should fail.
describe('the parts that load after the first screen', () => {
  it('shows nothing in a trading tab until the workspace arrives, then the workspace with its exit hint', async () => {
    renderSampleRoot()
    fireEvent.click(nav('Trading'))
    const panel = document.querySelector<HTMLElement>('.kvd-trading-view')!
    expect(panel.hidden).toBe(false)
    // Nothing that looks clickable while the chunk loads.
    expect(panel.childElementCount).toBe(0)
    // The tab itself asked for the chunk; this waits for the same load.
    await act(() => tradingParts.load())
    const exit = await screen.findByRole('button', { name: 'Exit to Dashboard' })
    expect(panel.contains(exit)).toBe(true)
    expect(exit.className).toContain('is-hinted')
  }, 180000)

  it('keeps the sidebar and the account bar while a page of the sidebar arrives', async () => {
    renderSampleRoot()
    fireEvent.click(nav('Alerts'))
    expect(nav('Alerts').getAttribute('aria-current')).toBe('page')
    expect(screen.getByLabelText('Active account', { exact: true })).toBeTruthy()
    await act(() => pageParts.load())
    expect(await screen.findByRole('heading', { name: 'Alerts' })).toBeTruthy()
  }, 180000)

  it('tries a failed load again, on the next call and a second later while still wanted', async () => {
    vi.useFakeTimers()
    try {
      let calls = 0
      const parts = lazyParts(() => (++calls < 3 ? Promise.reject(new Error('offline')) : Promise.resolve({ name: 'loaded' })))
      await expect(parts.load()).rejects.toThrow('offline')
      function Probe() {
        return <span>{parts.use(true)?.name ?? 'waiting'}</span>
      }
      render(<Probe />)
      // The mount's load fails too; the retry a second later succeeds.
      await act(async () => {
        await Promise.resolve()
      })
      expect(screen.getByText('waiting')).toBeTruthy()
      await act(async () => {
        await vi.advanceTimersByTimeAsync(1000)
      })
      expect(screen.getByText('loaded')).toBeTruthy()
      expect(calls).toBe(3)
    } finally {
      vi.useRealTimers()
    }
  })
})

describe('the start after the first paint', () => {
  type Entries = { getEntriesByName: (name: string) => unknown[] }
  let report: ((names: string[]) => void) | null = null
  class FakeObserver {
    static supportedEntryTypes = ['paint']
    constructor(private readonly callback: (list: Entries) => void) {}
    observe() {
      report = (names) => this.callback({ getEntriesByName: (n) => names.filter((x) => x === n) })
    }
    disconnect() {
      report = null
    }
  }

  beforeEach(() => {
    vi.useFakeTimers()
    vi.stubGlobal('PerformanceObserver', FakeObserver)
    // A frame's callback comes before the paint: it must not start the load.
    vi.stubGlobal('requestAnimationFrame', (cb: () => void) => setTimeout(cb, 0))
    vi.stubGlobal('requestIdleCallback', (cb: () => void) => setTimeout(cb, 0))
  })
  afterEach(() => {
    report = null
    vi.unstubAllGlobals()
    vi.useRealTimers()
  })

  it('waits for the first contentful paint, not for a frame or a first paint without content', async () => {
    const start = vi.fn()
    afterFirstPaint(start)
    await vi.advanceTimersByTimeAsync(50)
    report!(['first-paint'])
    await vi.advanceTimersByTimeAsync(50)
    expect(start).not.toHaveBeenCalled()
    report!(['first-contentful-paint'])
    expect(start).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(10)
    expect(start).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(2000)
    expect(start).toHaveBeenCalledTimes(1)
  })

  it('starts a second on when no paint is reported (a window not shown yet)', async () => {
    const start = vi.fn()
    afterFirstPaint(start)
    await vi.advanceTimersByTimeAsync(999)
    expect(start).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(start).toHaveBeenCalledTimes(1)
  })

  it('starts after the next frame where the browser does not report paints', async () => {
    vi.stubGlobal('PerformanceObserver', undefined)
    const start = vi.fn()
    afterFirstPaint(start)
    await vi.advanceTimersByTimeAsync(10)
    expect(start).toHaveBeenCalledTimes(1)
  })
})

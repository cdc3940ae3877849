import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { memoryStorage, type PageStorage } from '../../frame/storage'
import { defaultWorkspace } from '../model'
import { SAVE_FAILURE_TEXT, createWorkspaceSaver, saveFailureText, type SaveStatus } from './saver'

beforeEach(() => {
  vi.useFakeTimers()
  vi.setSystemTime(1_800_000_000_000)
})
afterEach(() => vi.useRealTimers())

/** A saver over a storage whose writes are recorded by time; every change makes a new state. */
function setup(storage: PageStorage | null = memoryStorage(), tabId: string | null = 't1') {
  let version = 0
  const writes: number[] = []
  const start = Date.now()
  if (storage) {
    const set = storage.setItem.bind(storage)
    storage.setItem = (k, v) => {
      set(k, v)
      writes.push(Date.now() - start)
    }
  }
  const statuses: SaveStatus[] = []
  const saver = createWorkspaceSaver({
    storage,
    tabId,
    read: () => defaultWorkspace('S' + version),
    engineOf: () => null,
    onStatus: (s) => statuses.push(s),
  })
  const change = () => {
    version += 1
    saver.schedule()
  }
  return { saver, change, writes, statuses }
}

describe('createWorkspaceSaver', () => {
  it('saves once, 600 ms after the last of changes 200 ms apart', () => {
    const { change, writes } = setup()
    change()
    vi.advanceTimersByTime(200)
    change()
    vi.advanceTimersByTime(2000)
    expect(writes).toEqual([800])
  })

  it('saves every 3000 ms while changes keep coming every 100 ms', () => {
    const { change, writes } = setup()
    for (let t = 0; t < 9500; t += 100) {
      change()
      vi.advanceTimersByTime(100)
    }
    expect(writes).toEqual([3000, 6000, 9000])
  })

  it('flushes a pending save at once, and only a pending one', () => {
    const { saver, change, writes } = setup()
    saver.flush()
    change()
    vi.advanceTimersByTime(100)
    saver.flush()
    vi.advanceTimersByTime(1000)
    expect(writes).toEqual([100])
  })

  it('saves a pending change on dispose and nothing after', () => {
    const { saver, change, writes } = setup()
    change()
    saver.dispose()
    saver.dispose()
    change()
    saver.flush()
    vi.advanceTimersByTime(5000)
    expect(writes).toEqual([0])
  })

  it('reports a status only when it changes', () => {
    const storage = memoryStorage()
    let full = true
    const set = storage.setItem.bind(storage)
    storage.setItem = (k, v) => {
      if (full) throw new DOMException('full', 'QuotaExceededError')
      set(k, v)
    }
    const { change, statuses } = setup(storage)
    for (let k = 0; k < 3; k++) {
      change()
      vi.advanceTimersByTime(600)
    }
    full = false
    change()
    vi.advanceTimersByTime(600)
    change()
    vi.advanceTimersByTime(600)
    expect(statuses).toEqual(['failed', 'ok'])
  })

  it('reports "unavailable" without storage and "failed" when an export throws, and survives a failing listener', () => {
    const none = setup(null)
    none.change()
    vi.advanceTimersByTime(600)
    expect(none.statuses).toEqual(['unavailable'])

    const broken = (onStatus: (s: SaveStatus) => void) =>
      createWorkspaceSaver({
        storage: memoryStorage(),
        tabId: 't1',
        read: () => defaultWorkspace('EURUSD'),
        engineOf: () => ({
          exportState: () => {
            throw new Error('broken engine')
          },
        }),
        onStatus,
      })
    const seen: SaveStatus[] = []
    broken((st) => seen.push(st)).schedule()
    broken(() => {
      throw new Error('listener')
    }).schedule()
    expect(() => vi.advanceTimersByTime(600)).not.toThrow()
    expect(seen).toEqual(['failed'])
  })

  it('never saves a workspace without a tab id', () => {
    const { change, writes, statuses } = setup(memoryStorage(), null)
    change()
    vi.advanceTimersByTime(5000)
    expect([writes, statuses]).toEqual([[], []])
  })
})

describe('save-failure text', () => {
  it('falls back to English for a language without its own text', () => {
    expect(saveFailureText('fa')).toBe(SAVE_FAILURE_TEXT.fa)
    expect(saveFailureText('de')).toBe(SAVE_FAILURE_TEXT.en)
    expect(saveFailureText('toString')).toBe(SAVE_FAILURE_TEXT.en)
  })
})

// A storage that throws on one method only loses persistence: every workspace store goes on in memory.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { memoryStorage, type PageStorage } from '../../frame/storage'
import { collectLiveTabIds } from '../../tabs/tabStorage'
import { defaultWorkspace, workspaceReducer } from '../model'
import { createLastTabStore } from './lastTab'
import { createWorkspaceSaver, type SaveStatus } from './saver'
import { applySharedSync, readSharedSync, writeSharedSync } from './sharedSync'
import { addTabTemplate, captureTabTemplate, createTabTemplateStore, readDefaultTemplate, saveDefaultTemplate } from './tabTemplates'
import { WriteLog, loadTabWorkspace, pruneWorkspaces, saveTabWorkspace } from './tabWorkspace'

type Method = 'getItem' | 'setItem' | 'removeItem' | 'key' | 'length'

/** A storage holding one stored workspace whose `method` throws. */
function throwingOn(method: Method): PageStorage {
  const storage = memoryStorage()
  saveTabWorkspace(storage, 'kept', defaultWorkspace('EURUSD'), () => null)
  const fail = () => {
    throw new DOMException('refused', method === 'setItem' ? 'QuotaExceededError' : 'SecurityError')
  }
  if (method === 'length') Object.defineProperty(storage, 'length', { get: fail })
  else storage[method] = fail
  return storage
}

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe.each<Method>(['getItem', 'setItem', 'removeItem', 'key', 'length'])('a storage throwing on %s', (method) => {
  it('leaves the workspace working in memory and says what was lost', () => {
    const storage = throwingOn(method)
    const state = workspaceReducer(defaultWorkspace('EURUSD'), { type: 'set-layout', layout: '2v' })
    const loaded = loadTabWorkspace(storage, 'kept')
    expect(loaded === null).toBe(method === 'getItem')

    const statuses: SaveStatus[] = []
    const saver = createWorkspaceSaver({ storage, tabId: 'kept', read: () => state, engineOf: () => null, onStatus: (s) => statuses.push(s) })
    saver.schedule()
    vi.advanceTimersByTime(600)
    expect(statuses).toEqual(method === 'setItem' ? ['failed'] : [])

    const listing = method === 'key' || method === 'length'
    expect(pruneWorkspaces(storage, collectLiveTabIds(storage), { writes: new WriteLog() })).toBe(0)
    expect(pruneWorkspaces(storage, ['other'], { writes: new WriteLog() })).toBe(listing || method === 'removeItem' ? 0 : 1)

    writeSharedSync(storage, 'timeframe', true)
    const shared = readSharedSync(storage)
    expect(applySharedSync(state, shared).sync).toEqual(method === 'getItem' || method === 'setItem' ? undefined : { timeframe: true })

    const templates = createTabTemplateStore(storage, false)
    const data = captureTabTemplate(state, () => null)
    expect(templates.update((l) => addTabTemplate(l, 'Scalp', data))).toBe(method !== 'setItem')
    expect(templates.get().map((t) => t.name)).toEqual(['Scalp'])
    expect(saveDefaultTemplate(data, storage)).toBe(method !== 'setItem')
    expect(readDefaultTemplate(storage) === null).toBe(method === 'getItem' || method === 'setItem')

    const lastTabs = createLastTabStore(storage)
    lastTabs.set('riskManagement', 'kvOrder')
    expect(lastTabs.get('riskManagement')).toBe('kvOrder')
  })
})

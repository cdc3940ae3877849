import { describe, expect, it, vi } from 'vitest'
import { memoryStorage, type PageStorage } from '../../frame/storage'
import { TABS_KEY, collectLiveTabIds, tabStorageKey } from '../../tabs/tabStorage'
import { defaultWorkspace, workspaceReducer } from '../model'
import { workspaceKey } from './document'
import { WriteLog, forgetTabWrite, loadTabWorkspace, pruneWorkspaces, saveTabWorkspace } from './tabWorkspace'

const noEngines = () => null
const NOW = 1_800_000_000_000

describe('loadTabWorkspace and saveTabWorkspace', () => {
  it('stores under the tab id and reads the state back', () => {
    const storage = memoryStorage()
    const s = workspaceReducer(defaultWorkspace('XAUUSD', '4h'), { type: 'set-layout', layout: '2v' })
    expect(saveTabWorkspace(storage, 'tab.1_a-B', s, noEngines)).toBe(true)
    expect(loadTabWorkspace(storage, 'tab.1_a-B')).toEqual({ state: s, charts: {} })
    expect(loadTabWorkspace(storage, 'other')).toBeNull()
  })

  it('writes nothing for an unchanged workspace', () => {
    const storage = memoryStorage()
    const s = defaultWorkspace('EURUSD')
    saveTabWorkspace(storage, 't1', s, noEngines)
    const set = vi.spyOn(storage, 'setItem')
    expect(saveTabWorkspace(storage, 't1', { ...s }, noEngines)).toBe(true)
    expect(set).not.toHaveBeenCalled()
    expect(saveTabWorkspace(storage, 't1', workspaceReducer(s, { type: 'set-rail', open: false }), noEngines)).toBe(true)
    expect(set).toHaveBeenCalledTimes(1)
  })

  it('never stores a workspace without a valid tab id, nor without storage', () => {
    const storage = memoryStorage()
    const s = defaultWorkspace('EURUSD')
    for (const id of [null, '', 'a b', 'x'.repeat(81), 'tab/1']) {
      expect(saveTabWorkspace(storage, id, s, noEngines)).toBe(false)
      expect(loadTabWorkspace(storage, id)).toBeNull()
    }
    expect(storage.length).toBe(0)
    expect(saveTabWorkspace(null, 't1', s, noEngines)).toBe(false)
    expect(loadTabWorkspace(null, 't1')).toBeNull()
  })
})

describe('pruneWorkspaces', () => {
  const docs = (...ids: string[]) => Object.fromEntries(ids.map((id) => [workspaceKey(id), '{}']))
  const left = (storage: PageStorage) =>
    Object.keys(docs('a', 'b', 'c', 'd', 'bad id'))
      .filter((k) => storage.getItem(k) !== null)
      .map((k) => k.slice(workspaceKey('').length))
  const fresh = () => memoryStorage({ ...docs('a', 'b', 'c', 'bad id'), 'kestrelvane.other': 'x' })

  it('removes the documents of tabs no window knows, whatever their key', () => {
    const storage = fresh()
    expect(pruneWorkspaces(storage, ['a', 'z'], { now: NOW, writes: new WriteLog() })).toBe(3)
    expect(left(storage)).toEqual(['a'])
    expect(storage.getItem('kestrelvane.other')).toBe('x')
  })

  it.each<[string, Iterable<string> | null, (s: PageStorage) => void]>([
    ['the live ids are unknown', null, () => {}],
    ['the live ids are empty', [], () => {}],
    [
      'the storage cannot be listed',
      ['a'],
      (s) => {
        s.key = () => {
          throw new Error('denied')
        }
      },
    ],
  ])('removes nothing when %s', (_, live, spoil) => {
    const storage = fresh()
    spoil(storage)
    expect(pruneWorkspaces(storage, live, { own: ['a'], now: NOW, writes: new WriteLog() })).toBe(0)
    expect(left(storage)).toEqual(['a', 'b', 'c', 'bad id'])
  })

  it('always counts the calling window own tabs', () => {
    const storage = fresh()
    pruneWorkspaces(storage, ['a'], { own: ['b'], now: NOW, writes: new WriteLog() })
    expect(left(storage)).toEqual(['a', 'b'])
  })

  it('spares a document seen written in the last minute, here or in another window', () => {
    const storage = fresh()
    const writes = new WriteLog(() => NOW)
    writes.note(workspaceKey('b'), NOW - 59_999)
    writes.note(workspaceKey('c'), NOW - 60_000)
    const stop = writes.follow()
    window.dispatchEvent(new StorageEvent('storage', { key: workspaceKey('bad id'), newValue: '{}' }))
    stop()
    expect(pruneWorkspaces(storage, ['a'], { now: NOW, writes })).toBe(1)
    expect(left(storage)).toEqual(['a', 'b', 'bad id'])
  })

  it('notes this window own writes', () => {
    const storage = memoryStorage()
    saveTabWorkspace(storage, 'new-tab', defaultWorkspace('EURUSD'), noEngines)
    // The page log saw the write: the tab is spared although no list names it yet.
    expect(pruneWorkspaces(storage, ['other'])).toBe(0)
    expect(pruneWorkspaces(storage, ['other'], { now: Date.now() + 60_000 })).toBe(1)
  })

  it('lets a closed tab go once its workspace has forgotten its own write', () => {
    const storage = memoryStorage()
    saveTabWorkspace(storage, 'closed-tab', defaultWorkspace('EURUSD'), noEngines)
    forgetTabWrite('closed-tab')
    expect(pruneWorkspaces(storage, ['other'])).toBe(1)
  })

  it('goes on past a removal that fails', () => {
    const storage = fresh()
    storage.removeItem = () => {
      throw new Error('denied')
    }
    expect(pruneWorkspaces(storage, ['a'], { now: NOW, writes: new WriteLog() })).toBe(0)
  })

  it('removes nothing while another window tab list is corrupted', () => {
    const list = (ids: string[]) =>
      JSON.stringify({ schemaVersion: 1, instance: 'w', active: 0, nextNo: 9, tabs: ids.map((id, k) => ({ id, no: k + 1, name: null, page: 'trading', symbol: null })) })
    const storage = memoryStorage({ ...docs('a', 'b', 'c'), [TABS_KEY]: list(['a']), [tabStorageKey('tab-x1')]: list(['b']) })
    const run = () => pruneWorkspaces(storage, collectLiveTabIds(storage, NOW), { own: ['a'], now: NOW, writes: new WriteLog() })
    storage.setItem(tabStorageKey('tab-x2'), '{"schemaVersion":1,')
    expect(run()).toBe(0)
    storage.removeItem(tabStorageKey('tab-x2'))
    expect(run()).toBe(1)
    expect(left(storage)).toEqual(['a', 'b'])
  })
})

// The prune of closed workspaces under hostile tab lists: whatever the windows' stored tab lists
// and the list of tabs in transit hold, no workspace of a tab that any of them may name goes
// (a tab in transit counts while its entry is a valid one under a minute old).
import { describe, it, expect } from 'vitest'
import { check, fc, hostileText } from './hostile'
import { memoryStorage } from '../../../src/frame/storage'
import { TABS_KEY, TAB_HANDOFF_KEY, collectLiveTabIds, handoffIds, urlTab } from '../../../src/tabs/tabStorage'
import { WORKSPACE_KEY_PREFIX } from '../../../src/workspace/persistence/document'
import { WriteLog, pruneWorkspaces } from '../../../src/workspace/persistence/tabWorkspace'

const NOW = 1_800_000_000_000
const list = (instance: string, ids: string[]) => ({
  schemaVersion: 1,
  instance,
  active: 0,
  nextNo: ids.length + 1,
  tabs: ids.map((id, i) => ({ id, no: i + 1, name: null, page: 'trading', symbol: 'EURUSD' })),
})

const windows = fc.record({
  main: hostileText([list('m', ['m-1', 'm-2'])]),
  tabA: hostileText([list('a', ['a-1'])]),
  tabB: fc.option(hostileText([list('b', ['b-1', 'b-2', 'b-3'])]), { nil: undefined }),
  handoff: hostileText([{ 'x-1': NOW - 1000, 'x-2': NOW - 120_000 }]),
})

describe('the prune of closed workspaces', () => {
  it('never removes the workspace of a tab any stored list may name', async () => {
    await check(windows, (w) => {
      const items: Record<string, string> = {}
      const put = (key: string, text: string | null | undefined) => {
        if (typeof text === 'string') items[key] = text
      }
      put(TABS_KEY, w.main)
      put(TABS_KEY + '.tab-a', w.tabA)
      put(TABS_KEY + '.tab-b', w.tabB)
      put(TAB_HANDOFF_KEY, w.handoff)
      const ids = ['m-1', 'm-2', 'a-1', 'b-1', 'b-2', 'b-3', 'x-1', 'gone-1', 'gone-2']
      for (const id of ids) items[WORKSPACE_KEY_PREFIX + id] = '{}'
      const storage = memoryStorage(items)
      // A hand-off entry counts only with a valid id and a time less than a minute from now.
      const inTransit = handoffIds(storage, NOW)
      pruneWorkspaces(storage, collectLiveTabIds(storage, NOW), { now: NOW, writes: new WriteLog(() => NOW) })
      const named = [w.main, w.tabA, w.tabB, ...inTransit.map((id) => JSON.stringify(id))].join('\n')
      for (const id of ids) {
        const kept = storage.getItem(WORKSPACE_KEY_PREFIX + id) !== null
        if (!kept) expect(named.includes('"' + id + '"'), `${id} was pruned though a list names it`).toBe(false)
      }
    })
  })

  it('reads a tab window\'s opening tab from any query text without throwing', async () => {
    await check(hostileText([{ id: 'w-1', no: 1, name: 'Gold', page: 'trading', symbol: 'XAUUSD' }]), (text) => {
      const tab = urlTab(text === null ? '' : '?tab=' + encodeURIComponent(text))
      if (tab) expect(Number.isSafeInteger(tab.no)).toBe(true)
    })
  })
})

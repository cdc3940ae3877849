import { act, renderHook } from '@testing-library/react'
import { describe, expect, it, vi } from 'vitest'
import { memoryStorage } from '../../frame/storage'
import { defaultWorkspace, type WorkspaceLayoutState } from '../model'
import { LAST_TABS_KEY, createLastTabStore, useLastTab } from './lastTab'
import { SHARED_SYNC_KEY, applySharedSync, readSharedSync, writeSharedSync } from './sharedSync'

describe('shared sync defaults', () => {
  it.each<[string | null, unknown]>([
    [null, null],
    ['{', null],
    ['[true]', null],
    ['"x"', null],
    ['{}', {}],
    ['{"timeframe":true,"move":true,"zoom":true,"tools":"no"}', { timeframe: true }],
  ])('reads %s', (text, expected) => {
    const storage = memoryStorage(text === null ? {} : { [SHARED_SYNC_KEY]: text })
    expect(readSharedSync(storage)).toEqual(expected)
  })

  it('writes the reduced merge with one key, {} when nothing differs', () => {
    const storage = memoryStorage({ [SHARED_SYNC_KEY]: '{"timeframe":true,"crosshair":true}' })
    writeSharedSync(storage, 'symbol', true)
    expect(storage.getItem(SHARED_SYNC_KEY)).toBe('{"timeframe":true,"symbol":true}')
    writeSharedSync(storage, 'timeframe', false)
    writeSharedSync(storage, 'symbol', false)
    expect(storage.getItem(SHARED_SYNC_KEY)).toBe('{}')
  })

  it('replaces the workspace switches and reduces the pane maps again', () => {
    const s: WorkspaceLayoutState = {
      ...defaultWorkspace('EURUSD'),
      sync: { move: false },
      panes: [{ id: 'p1', symbol: 'EURUSD', tf: '1h', sync: { timeframe: true, crosshair: false } }],
    }
    expect(applySharedSync(s, null)).toBe(s)
    expect(applySharedSync(s, { move: false, crosshair: true })).toBe(s)
    const next = applySharedSync(s, { timeframe: true })
    expect([next.sync, next.panes[0]!.sync]).toEqual([{ timeframe: true }, { crosshair: false }])
    expect('sync' in applySharedSync(s, {})).toBe(false)
  })
})

describe('last-tab store', () => {
  it('reads what fits and ignores the rest', () => {
    const tabs = { ok: 'basic', long: 'x'.repeat(121), ['y'.repeat(121)]: 'a', num: 3 }
    expect(createLastTabStore(memoryStorage({ [LAST_TABS_KEY]: JSON.stringify({ version: 1, tabs }) })).get('ok')).toBe('basic')
    const store = createLastTabStore(memoryStorage({ [LAST_TABS_KEY]: JSON.stringify({ version: 1, tabs }) }))
    expect([store.get('long'), store.get('num')]).toEqual([null, null])
    const big = JSON.stringify({ version: 1, tabs: { ok: 'basic', pad: 'p'.repeat(64_000) } })
    expect(createLastTabStore(memoryStorage({ [LAST_TABS_KEY]: big })).get('ok')).toBeNull()
    const many = Object.fromEntries(Array.from({ length: 301 }, (_, k) => ['s' + k, 't']))
    const capped = createLastTabStore(memoryStorage({ [LAST_TABS_KEY]: JSON.stringify({ version: 1, tabs: many }) }))
    expect([capped.get('s299'), capped.get('s300')]).toEqual(['t', null])
  })

  it('moves a changed scope to the end and keeps the last 300', () => {
    const many = Object.fromEntries(Array.from({ length: 300 }, (_, k) => ['s' + k, 't']))
    const storage = memoryStorage({ [LAST_TABS_KEY]: JSON.stringify({ version: 1, tabs: many }) })
    const store = createLastTabStore(storage)
    const set = vi.spyOn(storage, 'setItem')
    store.set('s0', 't')
    expect(set).not.toHaveBeenCalled()
    store.set('s0', 'u')
    store.set('new', 'v')
    const written = JSON.parse(storage.getItem(LAST_TABS_KEY)!) as { version: number; tabs: Record<string, string> }
    const keys = Object.keys(written.tabs)
    expect([written.version, keys.length, keys[0], keys.slice(-2)]).toEqual([1, 300, 's2', ['s0', 'new']])
  })

  it('useLastTab starts on the given tab, else a remembered allowed one, else the fallback', () => {
    window.localStorage.setItem(LAST_TABS_KEY, JSON.stringify({ version: 1, tabs: { riskManagement: 'kvPending', chartSettings: 'gone' } }))
    const tabs = ['basic', 'kvOrder', 'kvPending'] as const
    const hook = (scope: string, initial?: (typeof tabs)[number]) => renderHook(() => useLastTab(scope, tabs, 'basic', initial)).result
    expect(hook('riskManagement').current[0]).toBe('kvPending')
    expect(hook('riskManagement', 'kvOrder').current[0]).toBe('kvOrder')
    expect(hook('chartSettings').current[0]).toBe('basic')
    const r = hook('indicatorMenu')
    act(() => r.current[1]('kvOrder'))
    expect(r.current[0]).toBe('kvOrder')
    expect(JSON.parse(window.localStorage.getItem(LAST_TABS_KEY)!).tabs.indicatorMenu).toBe('kvOrder')
  })
})

import { describe, expect, it, vi } from 'vitest'
import { sanitizeChartState } from '../../chart-engine/index'
import { memoryStorage } from '../../frame/storage'
import { DEFAULT_RISK_SETTINGS, sanitizeRiskSettings } from '../../trading/risk'
import { defaultWorkspace, type WorkspaceLayoutState } from '../model'
import {
  TAB_TEMPLATES_KEY,
  addTabTemplate,
  captureTabTemplate,
  createTabTemplateStore,
  loadTabTemplate,
  readDefaultTemplate,
  readTemplateList,
  removeTabTemplate,
  renameTabTemplate,
  resetTabWorkspace,
  saveDefaultTemplate,
  templateName,
  type TabTemplate,
} from './tabTemplates'

const chart = sanitizeChartState({ version: 1, chartType: 'line' })!
const hold = sanitizeRiskSettings({ basicActivation: 'hold' })

/** A two-pane template: p1 with a chart and its own switches, p2 active and maximized. */
const twoPanes: WorkspaceLayoutState = {
  layout: '2h',
  panes: [
    { id: 'p1', symbol: 'XAUUSD', tf: '4h', sync: { timeframe: false, crosshair: false } },
    { id: 'p2', symbol: 'GBPUSD', tf: '1D' },
  ],
  active: 'p2',
  maximized: 'p2',
  sizes: [0.3, 0.5],
  nextId: 3,
  railClosed: true,
  sync: { timeframe: true },
}
const data = captureTabTemplate(twoPanes, (id) => (id === 'p1' ? { exportState: () => chart } : null), hold)
const named = (...names: string[]): TabTemplate[] => names.map((name) => ({ name, data }))

describe('template names', () => {
  it.each<[unknown, string | null]>([
    ['  Scalp \t  setup  ', 'Scalp setup'],
    ['   ', null],
    [7, null],
    ['x'.repeat(59) + ' y', 'x'.repeat(59)],
    ['😀'.repeat(61), '😀'.repeat(60)],
  ])('cleans %j', (raw, expected) => {
    expect(templateName(raw)).toBe(expected)
  })
})

describe('template list operations', () => {
  it('drops the oldest when a 31st is added', () => {
    const list = named(...Array.from({ length: 30 }, (_, k) => 'T' + k))
    const next = addTabTemplate(list, 'New', data)
    expect([next.length, next[0]!.name, next[29]!.name]).toEqual([30, 'T1', 'New'])
  })

  it('replaces a template of the same name in another case, at the end under the new spelling', () => {
    expect(addTabTemplate(named('scalp', 'swing'), '  Scalp ', data).map((t) => t.name)).toEqual(['swing', 'Scalp'])
  })

  it('leaves the list alone for a bad name or data', () => {
    const list = named('a')
    expect(addTabTemplate(list, '  ', data)).toBe(list)
    expect(addTabTemplate(list, 'b', { workspace: { schemaVersion: 9 }, risk: {} })).toBe(list)
    expect(addTabTemplate(list, 'b', null)).toBe(list)
  })

  it('renames in place or says why not', () => {
    const list = named('Scalp', 'Swing')
    expect(renameTabTemplate(list, 'Scalp', ' ')).toEqual({ ok: false, error: 'empty' })
    expect(renameTabTemplate(list, 'scalp', 'X')).toEqual({ ok: false, error: 'missing' })
    expect(renameTabTemplate(list, 'Scalp', 'SWING')).toEqual({ ok: false, error: 'exists' })
    const ok = renameTabTemplate(list, 'Scalp', 'SCALP  fast')
    expect(ok.ok && ok.list.map((t) => t.name)).toEqual(['SCALP fast', 'Swing'])
    const recased = renameTabTemplate(list, 'Scalp', 'scalp')
    expect(recased.ok && recased.list[0]!.name).toBe('scalp')
  })

  it('removes by exact name', () => {
    const list = named('Scalp')
    expect(removeTabTemplate(list, 'scalp')).toBe(list)
    expect(removeTabTemplate(list, 'Scalp')).toEqual([])
  })

  it('reads a stored list entry by entry', () => {
    const text = JSON.stringify({
      schema: 1,
      templates: [
        { name: ' A ', data },
        'junk',
        { name: '', data },
        { name: 'a', data },
        { name: 'B', data: { workspace: { schemaVersion: 2, layout: '2v', panes: [] }, risk: {} } },
        { name: 'C', data: { workspace: data.workspace, risk: { basicActivation: 'later' } } },
        ...Array.from({ length: 30 }, (_, k) => ({ name: 'late' + k, data })),
      ],
    })
    const list = readTemplateList(text)
    expect(list.map((t) => t.name)).toEqual(['A', 'C', ...Array.from({ length: 24 }, (_, k) => 'late' + k)])
    expect(list[1]!.data.risk).toEqual(DEFAULT_RISK_SETTINGS)
    for (const bad of [null, '{', '[]', '{"templates":{}}']) expect(readTemplateList(bad)).toEqual([])
  })
})

describe('tab template store', () => {
  it('stores the list and tells its subscribers', () => {
    const storage = memoryStorage()
    const store = createTabTemplateStore(storage, false)
    const told = vi.fn()
    store.subscribe(told)
    expect(store.update((l) => addTabTemplate(l, 'Scalp', data))).toBe(true)
    expect(JSON.parse(storage.getItem(TAB_TEMPLATES_KEY)!)).toEqual({ schema: 1, templates: [{ name: 'Scalp', data }] })
    expect(store.update((l) => l)).toBe(true)
    expect(told).toHaveBeenCalledTimes(1)
  })

  it('keeps a change in memory when its write fails, and says so', () => {
    const storage = memoryStorage()
    storage.setItem = () => {
      throw new DOMException('full', 'QuotaExceededError')
    }
    const store = createTabTemplateStore(storage, false)
    const told = vi.fn()
    store.subscribe(told)
    expect(store.update((l) => addTabTemplate(l, 'Scalp', data))).toBe(false)
    expect([store.get().map((t) => t.name), told.mock.calls.length]).toEqual([['Scalp'], 1])
  })

  it("keeps this window's new template when another window stores its list without it", () => {
    const storage = memoryStorage()
    const store = createTabTemplateStore(storage)
    store.update((l) => addTabTemplate(l, 'Mine', data))
    // The other window had not yet heard of 'Mine' when it added its own.
    const theirs = JSON.stringify({ schema: 1, templates: [{ name: 'Theirs', data }] })
    storage.setItem(TAB_TEMPLATES_KEY, theirs)
    window.dispatchEvent(new StorageEvent('storage', { key: TAB_TEMPLATES_KEY, newValue: theirs }))
    expect(store.get().map((t) => t.name)).toEqual(['Theirs', 'Mine'])
    expect(readTemplateList(storage.getItem(TAB_TEMPLATES_KEY)).map((t) => t.name)).toEqual(['Theirs', 'Mine'])
    // A list that holds both is taken as it is, with no further write.
    const both = storage.getItem(TAB_TEMPLATES_KEY)
    let writes = 0
    const set = storage.setItem.bind(storage)
    storage.setItem = (k, v) => void (writes++, set(k, v))
    window.dispatchEvent(new StorageEvent('storage', { key: TAB_TEMPLATES_KEY, newValue: both }))
    expect([store.get().map((t) => t.name), writes]).toEqual([['Theirs', 'Mine'], 0])
  })

  it('follows another window adding a template', () => {
    const storage = memoryStorage()
    const store = createTabTemplateStore(storage)
    const told = vi.fn()
    store.subscribe(told)
    const newValue = JSON.stringify({ schema: 1, templates: [{ name: 'From there', data }] })
    storage.setItem(TAB_TEMPLATES_KEY, newValue)
    window.dispatchEvent(new StorageEvent('storage', { key: TAB_TEMPLATES_KEY, newValue }))
    window.dispatchEvent(new StorageEvent('storage', { key: 'kestrelvane.other', newValue: '{}' }))
    expect([store.get().map((t) => t.name), told.mock.calls.length]).toEqual([['From there'], 1])
  })

  it('saves and reads the default template', () => {
    const storage = memoryStorage()
    expect(readDefaultTemplate(storage)).toBeNull()
    expect(saveDefaultTemplate({ workspace: {}, risk: {} }, storage)).toBe(false)
    expect(saveDefaultTemplate(data, storage)).toBe(true)
    expect(readDefaultTemplate(storage)).toEqual(data)
  })
})

describe('capture, load and reset', () => {
  it('captures the workspace with each pane chart and the risk settings', () => {
    expect(data.risk.basicActivation).toBe('hold')
    expect((data.workspace.panes as { chart: unknown }[]).map((p) => p.chart)).toEqual([chart, null])
  })

  it('loads under new ids from 1 near the top of the range, skipping ids in use', () => {
    const current: WorkspaceLayoutState = {
      ...defaultWorkspace('EURUSD'),
      panes: [{ id: 'p1', symbol: 'EURUSD', tf: '1h' }],
      nextId: 9998,
    }
    const loaded = loadTabTemplate(current, data)!
    expect(loaded.state.panes.map((p) => p.id)).toEqual(['p2', 'p3'])
    expect([loaded.state.active, loaded.state.maximized, loaded.state.nextId]).toEqual(['p3', 'p3', 4])
    expect(loaded.charts).toEqual({ p2: chart })
    expect([loaded.state.layout, loaded.state.sizes, loaded.state.railClosed, loaded.risk]).toEqual(['2h', [0.3, 0.5], true, hold])
    // Far from the top, numbering goes on from the tab's next id.
    expect(loadTabTemplate({ ...current, nextId: 40 }, data)!.state.panes.map((p) => p.id)).toEqual(['p40', 'p41'])
  })

  it('keeps this tab workspace switches and reduces the panes own against them', () => {
    const loaded = loadTabTemplate(defaultWorkspace('EURUSD'), data)!
    expect('sync' in loaded.state).toBe(false)
    expect(loaded.state.panes.map((p) => p.sync)).toEqual([{ crosshair: false }, undefined])
    const synced = loadTabTemplate({ ...defaultWorkspace('EURUSD'), sync: { timeframe: true } }, data)!
    expect([synced.state.sync, synced.state.panes[0]!.sync]).toEqual([{ timeframe: true }, { timeframe: false, crosshair: false }])
  })

  it('refuses a template whose workspace does not read', () => {
    expect(loadTabTemplate(defaultWorkspace('EURUSD'), { workspace: { schemaVersion: 2 }, risk: {} })).toBeNull()
  })

  it('resets to the default template, else to one pane like the active one', () => {
    const current: WorkspaceLayoutState = {
      ...twoPanes,
      maximized: null,
      sync: { symbol: true },
      nextId: 3,
    }
    const fromDefault = resetTabWorkspace(current, data)
    expect([fromDefault.state.panes.map((p) => p.id), fromDefault.risk]).toEqual([['p3', 'p4'], hold])
    expect(resetTabWorkspace(current, null)).toEqual({
      state: {
        layout: '1',
        panes: [{ id: 'p3', symbol: 'GBPUSD', tf: '1D' }],
        active: 'p3',
        maximized: null,
        sizes: [0.5, 0.5],
        nextId: 4,
        railClosed: true,
        sync: { symbol: true },
      },
      charts: {},
      risk: null,
    })
  })
})

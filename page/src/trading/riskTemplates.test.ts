import { describe, expect, it, vi } from 'vitest'
import { memoryStorage } from '../frame/storage'
import { DEFAULT_RISK_SETTINGS, sanitizeRiskSettings } from './risk'
import {
  RISK_DEFAULT_KEY,
  RISK_TEMPLATES_KEY,
  createRiskTemplateStore,
  readRiskDefault,
  readRiskTemplates,
  removeRiskTemplate,
  renameRiskTemplate,
  saveRiskDefault,
  saveRiskTemplate,
} from './riskTemplates'

const hold = sanitizeRiskSettings({ basicActivation: 'hold' })

describe('risk templates', () => {
  it('reads the first 50 entries, skipping unnamed and repeated names and sanitising settings', () => {
    const entries = [
      { name: '  Swing   trades ', settings: { basicActivation: 'hold', kvPendingExpiry: { hours: 0.05 } } },
      { name: 'SWING TRADES', settings: {} },
      'not an object',
      { name: '   ', settings: {} },
      ...Array.from({ length: 60 }, (_, i) => ({ name: 'T' + i, settings: {} })),
    ]
    const list = readRiskTemplates(JSON.stringify({ schema: 7, templates: entries }))
    expect(list[0]).toEqual({ name: 'Swing trades', settings: { ...hold, kvPendingExpiry: { mode: 'off', hours: 24, at: '' } } })
    expect(list.map((t) => t.name).slice(1, 3)).toEqual(['T0', 'T1'])
    expect(list).toHaveLength(47)
    for (const text of [null, '{', '[]', '{"templates":{}}']) expect(readRiskTemplates(text)).toEqual([])
  })

  it('saves under the normalised name, replacing a name that differs in case, and keeps the last 50', () => {
    const list = saveRiskTemplate([{ name: 'Scalp fast', settings: DEFAULT_RISK_SETTINGS }, { name: 'Other', settings: DEFAULT_RISK_SETTINGS }], 'scalp  FAST ', hold)
    expect(list).toEqual([
      { name: 'Other', settings: DEFAULT_RISK_SETTINGS },
      { name: 'scalp FAST', settings: hold },
    ])
    expect(saveRiskTemplate(list, ' \t ', hold)).toBe(list)
    let many: ReturnType<typeof saveRiskTemplate> = []
    for (let i = 0; i < 52; i++) many = saveRiskTemplate(many, 'N' + i, {})
    expect([many.length, many[0]!.name]).toEqual([50, 'N2'])
  })

  it('renames in place unless the name is empty, gone or taken, and removes by the exact name', () => {
    const list = [
      { name: 'A', settings: DEFAULT_RISK_SETTINGS },
      { name: 'B', settings: hold },
    ]
    expect(renameRiskTemplate(list, 'B', '  b2 ')).toEqual({ ok: true, name: 'b2', list: [list[0], { name: 'b2', settings: hold }] })
    expect(renameRiskTemplate(list, 'B', 'a')).toEqual({ ok: false, error: 'exists' })
    expect(renameRiskTemplate(list, 'B', 'b')).toMatchObject({ ok: true, name: 'b' })
    expect(renameRiskTemplate(list, 'C', 'x')).toEqual({ ok: false, error: 'missing' })
    expect(renameRiskTemplate(list, 'B', ' ')).toEqual({ ok: false, error: 'empty' })
    expect(removeRiskTemplate(list, 'b')).toBe(list)
    expect(removeRiskTemplate(list, 'B')).toEqual([list[0]])
  })

  it('writes the list with its schema, follows other windows and keeps the list when the write fails', () => {
    const storage = memoryStorage()
    const store = createRiskTemplateStore(storage)
    const told = vi.fn()
    store.subscribe(told)
    store.update((l) => saveRiskTemplate(l, 'Mine', hold))
    expect(JSON.parse(storage.getItem(RISK_TEMPLATES_KEY)!)).toEqual({ schema: 1, templates: [{ name: 'Mine', settings: hold }] })
    // Another window that had not yet heard of 'Mine' stores its own list: 'Mine' is put back.
    const theirs = JSON.stringify({ templates: [{ name: 'Theirs', settings: {} }] })
    storage.setItem(RISK_TEMPLATES_KEY, theirs)
    window.dispatchEvent(new StorageEvent('storage', { key: RISK_TEMPLATES_KEY, newValue: theirs }))
    expect(store.get().map((t) => t.name)).toEqual(['Theirs', 'Mine'])
    expect(JSON.parse(storage.getItem(RISK_TEMPLATES_KEY)!).templates.map((t: { name: string }) => t.name)).toEqual(['Theirs', 'Mine'])
    window.dispatchEvent(new StorageEvent('storage', { key: null }))
    expect(store.get()).toEqual([])
    expect(told).toHaveBeenCalledTimes(3)

    storage.setItem = () => {
      throw new DOMException('full', 'QuotaExceededError')
    }
    store.update((l) => saveRiskTemplate(l, 'Kept', hold))
    expect(store.get().map((t) => t.name)).toEqual(['Kept'])
  })

  it('reads the default settings, or the built-in ones when missing or unreadable', () => {
    const storage = memoryStorage()
    expect(readRiskDefault(storage)).toBe(DEFAULT_RISK_SETTINGS)
    expect(saveRiskDefault({ basicActivation: 'hold', automation: { breakeven: true } }, storage)).toBe(true)
    expect(readRiskDefault(storage)).toEqual(hold)
    storage.setItem(RISK_DEFAULT_KEY, '{bad')
    expect(readRiskDefault(storage)).toBe(DEFAULT_RISK_SETTINGS)
    expect(saveRiskDefault(hold, null)).toBe(false)
  })
})

import { describe, expect, it, vi } from 'vitest'
import { memoryStorage } from '../frame/storage'
import { DEFAULT_RISK_SETTINGS, RISK_SETTINGS_KEY, createRiskSettingsStore, sanitizeRiskSettings } from './risk'

describe('sanitizeRiskSettings', () => {
  it('gives the defaults for anything that is not an object', () => {
    for (const v of [null, 'x', 3, [], undefined]) expect(sanitizeRiskSettings(v)).toEqual(DEFAULT_RISK_SETTINGS)
  })

  it('replaces each field outside its rule by its default and keeps the rest', () => {
    const s = sanitizeRiskSettings({
      basicActivation: 'hold',
      basicInfo: { showLines: 'no', historyPnlMode: 'percent', historyPnlAlign: 'middle', price: false },
      kvOrderRisk: { basis: 'fixed_dollars', percent: -1, fixedBalance: 0, fixedDollars: Infinity },
      kvPendingTp: { enabled: false, mode: 'pips', rr: 3.5 },
      kvPendingExpiry: { mode: 'hours', hours: 0.05, at: 42 },
      automation: { breakeven: true, trailingStop: true },
    })
    expect(s.basicActivation).toBe('hold')
    expect(s.basicInfo).toMatchObject({ showLines: true, historyPnlMode: 'percent', historyPnlAlign: 'center', price: false })
    expect(s.kvOrderRisk).toEqual({ basis: 'fixed_dollars', percent: 1, fixedBalance: 0, fixedDollars: 10 })
    expect(s.kvPendingTp).toEqual({ enabled: false, mode: 'rr', rr: 3.5, fixedDollars: 20 })
    expect(s.kvPendingExpiry).toEqual({ mode: 'hours', hours: 24, at: '' })
    expect(s.automation).toEqual({ breakeven: false, trailingStop: false })
    expect(sanitizeRiskSettings({ kvPendingExpiry: { hours: 0.1, at: 'not a date' } }).kvPendingExpiry).toEqual({ mode: 'off', hours: 0.1, at: 'not a date' })
  })
})

describe('risk settings store', () => {
  it('reads the stored settings once and saves sanitised ones', () => {
    const storage = memoryStorage({ [RISK_SETTINGS_KEY]: JSON.stringify({ basicActivation: 'hold' }) })
    const store = createRiskSettingsStore(storage, false)
    expect(store.getSettings().basicActivation).toBe('hold')
    const told = vi.fn()
    store.subscribe(told)
    expect(store.saveSettings({ basicActivation: 'click', kvOrderTp: { rr: -2 } })).toBe(true)
    expect(JSON.parse(storage.getItem(RISK_SETTINGS_KEY)!)).toEqual(DEFAULT_RISK_SETTINGS)
    expect([store.getSettings().basicActivation, told.mock.calls.length]).toEqual(['click', 1])
  })

  it('keeps the previous settings when the storage is missing, unreadable or refuses the write', () => {
    expect(createRiskSettingsStore(null, false).saveSettings({ basicActivation: 'hold' })).toBe(false)
    const broken = memoryStorage({ [RISK_SETTINGS_KEY]: '{not json' })
    broken.setItem = () => {
      throw new DOMException('full', 'QuotaExceededError')
    }
    const store = createRiskSettingsStore(broken, false)
    expect(store.getSettings()).toEqual(DEFAULT_RISK_SETTINGS)
    expect(store.saveSettings({ basicActivation: 'hold' })).toBe(false)
    expect(store.getSettings().basicActivation).toBe('click')
  })

  it('follows another window and ignores a value that does not parse', () => {
    const storage = memoryStorage()
    const store = createRiskSettingsStore(storage)
    const told = vi.fn()
    store.subscribe(told)
    const fire = (newValue: string | null) => {
      if (newValue === null) storage.removeItem(RISK_SETTINGS_KEY)
      else storage.setItem(RISK_SETTINGS_KEY, newValue)
      window.dispatchEvent(new StorageEvent('storage', { key: RISK_SETTINGS_KEY, newValue }))
    }
    fire('{oops')
    fire(null)
    fire(JSON.stringify({ basicActivation: 'hold' }))
    expect([store.getSettings().basicActivation, told.mock.calls.length]).toEqual(['hold', 1])
  })

  it("keeps its own later save when another window's older write is heard after it", () => {
    const storage = memoryStorage()
    const store = createRiskSettingsStore(storage)
    const older = JSON.stringify({ ...DEFAULT_RISK_SETTINGS, basicActivation: 'hold' })
    store.saveSettings({ ...DEFAULT_RISK_SETTINGS, basicActivation: 'click' })
    window.dispatchEvent(new StorageEvent('storage', { key: RISK_SETTINGS_KEY, newValue: older }))
    expect(store.getSettings().basicActivation).toBe('click')
    expect(JSON.parse(storage.getItem(RISK_SETTINGS_KEY)!).basicActivation).toBe('click')
  })
})

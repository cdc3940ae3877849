import { memoryStorage, storedKeys, type PageStorage } from '../frame/storage'
import { DEFAULT_SETTINGS, SETTINGS_KEY, parseSettings, saveSettings } from './settings'
import { createSettingsStore } from './settingsStore'

const stored = (storage: ReturnType<typeof memoryStorage>) => parseSettings(storage.getItem(SETTINGS_KEY)).settings

/** Another window's write as this one meets it: in the shared storage, then its event. */
function otherWindowWrites(storage: PageStorage, key: string | null, newValue: string | null) {
  if (key === null) for (const k of storedKeys(storage)) storage.removeItem(k)
  else if (newValue === null) storage.removeItem(key)
  else storage.setItem(key, newValue)
  window.dispatchEvent(new StorageEvent('storage', { key, newValue, storageArea: localStorage }))
}

describe('settings store', () => {
  it('saves the draft, and the sidebar theme alone', () => {
    const storage = memoryStorage()
    const s = createSettingsStore(storage)
    s.change({ language: 'fa', accent: 'pink' })
    expect(s.setSidebarTheme('light')).toBe(true)
    expect(stored(storage)).toEqual({ ...DEFAULT_SETTINGS, theme: 'light' })
    expect(s.get().draft).toMatchObject({ language: 'fa', accent: 'pink', theme: 'light' })
    expect(s.save()).toBe(true)
    expect(stored(storage)).toEqual({ ...DEFAULT_SETTINGS, language: 'fa', accent: 'pink', theme: 'light' })
    expect(s.get().notice).toBe('saved')
  })

  it('keeps settings for the session when the storage refuses', () => {
    const s = createSettingsStore(null)
    expect(s.get().loadIssue).toEqual({ kind: 'unavailable' })
    s.change({ density: 'compact' })
    expect(s.save()).toBe(false)
    expect(s.get()).toMatchObject({ notice: 'saved-session', loadIssue: { kind: 'unavailable' }, saved: { density: 'compact' } })
    expect(s.setSidebarTheme('system')).toBe(false)
    expect(s.get()).toMatchObject({ notice: 'theme-session', draft: { theme: 'system' } })
  })

  it('never writes an older copy over what another window saved later', () => {
    const storage = memoryStorage()
    const a = createSettingsStore(storage)
    const b = createSettingsStore(storage)
    a.get()
    b.get()
    // Window B saves a language; window A has not heard of it yet.
    b.change({ language: 'ru', glass: 75 })
    b.save()
    a.change({ accent: 'teal' })
    a.setSidebarTheme('light')
    expect(stored(storage)).toEqual({ ...DEFAULT_SETTINGS, language: 'ru', glass: 75, theme: 'light' })
    a.save()
    expect(stored(storage)).toEqual({ ...DEFAULT_SETTINGS, language: 'ru', glass: 75, theme: 'light', accent: 'teal' })
    expect(a.get().draft.language).toBe('ru')
  })

  it('follows other windows saves through storage events while it listens', () => {
    const storage = memoryStorage()
    const s = createSettingsStore(storage)
    s.change({ glass: 35 })
    const stop = s.follow()
    const other = memoryStorage()
    saveSettings(other, { ...DEFAULT_SETTINGS, theme: 'light', glass: 90 })
    otherWindowWrites(storage, SETTINGS_KEY, other.getItem(SETTINGS_KEY))
    expect(s.get().saved).toMatchObject({ theme: 'light', glass: 90 })
    expect(s.get().draft).toMatchObject({ theme: 'light', glass: 35 })
    otherWindowWrites(storage, 'kestrelvane.app.tabs', '{}')
    expect(s.get().saved.theme).toBe('light')
    // A cleared storage holds the defaults again.
    otherWindowWrites(storage, null, null)
    expect(s.get().saved).toEqual(DEFAULT_SETTINGS)
    stop()
    otherWindowWrites(storage, SETTINGS_KEY, other.getItem(SETTINGS_KEY))
    expect(s.get().saved).toEqual(DEFAULT_SETTINGS)
  })

  it("keeps this window's later save when another window's older save is heard after it", () => {
    const storage = memoryStorage()
    const s = createSettingsStore(storage)
    s.follow()
    const older = memoryStorage()
    saveSettings(older, { ...DEFAULT_SETTINGS, glass: 90 })
    s.change({ glass: 35 })
    s.save()
    window.dispatchEvent(new StorageEvent('storage', { key: SETTINGS_KEY, newValue: older.getItem(SETTINGS_KEY), storageArea: localStorage }))
    expect([s.get().saved.glass, stored(storage).glass]).toEqual([35, 35])
  })

  it('keeps its saved settings when a save reads back a value that is no document', () => {
    // Found by the storage fault runs: the junk read put the defaults over the saved settings.
    const storage = memoryStorage()
    const s = createSettingsStore(storage)
    s.change({ alertVolume: 7, density: 'compact' })
    s.save()
    storage.setItem(SETTINGS_KEY, '{')
    expect(s.save()).toBe(true)
    expect(s.get().draft).toMatchObject({ alertVolume: 7, density: 'compact' })
    expect(stored(storage)).toMatchObject({ alertVolume: 7, density: 'compact' })
    otherWindowWrites(storage, SETTINGS_KEY, '[]')
    expect(s.get().saved).toMatchObject({ alertVolume: 7 })
  })

  it('keeps what it saved for the session when a later save can write', () => {
    // Found by the storage fault runs: the later save took the empty storage for another window's
    // save and put the defaults back over the session's settings.
    const storage = memoryStorage()
    const setItem = storage.setItem
    const s = createSettingsStore(storage)
    s.change({ alertVolume: 0 })
    storage.setItem = () => {
      throw new Error('full')
    }
    expect(s.save()).toBe(false)
    storage.setItem = setItem
    s.change({ theme: 'light' })
    expect(s.save()).toBe(true)
    expect(s.get().draft).toMatchObject({ alertVolume: 0, theme: 'light' })
    expect(stored(storage)).toMatchObject({ alertVolume: 0, theme: 'light' })
  })
})

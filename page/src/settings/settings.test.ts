import { memoryStorage, type PageStorage } from '../frame/storage'
import {
  DEFAULT_SETTINGS,
  SETTINGS_KEY,
  accentOf,
  initialSettingsState,
  loadSettings,
  parseSettings,
  saveSettings,
  settingsReducer,
  unsavedBySection,
  unsavedKeys,
  type Settings,
  type SettingsAction,
  type SettingsState,
} from './settings'

const v2 = (settings: Record<string, unknown>) => JSON.stringify({ version: 2, settings })

describe('loadSettings', () => {
  const throwing: PageStorage = {
    length: 0,
    key: () => null,
    getItem: () => {
      throw new Error('denied')
    },
    setItem: () => {},
    removeItem: () => {},
  }

  it.each<[string, PageStorage | null, object, object | null]>([
    ['no storage', null, {}, { kind: 'unavailable' }],
    ['a storage that throws on reading', throwing, {}, { kind: 'unavailable' }],
    ['nothing stored', memoryStorage(), {}, null],
    ['text that is not JSON', memoryStorage({ [SETTINGS_KEY]: '{"version":2,' }), {}, { kind: 'corrupt' }],
    ['a document that is not an object', memoryStorage({ [SETTINGS_KEY]: '[2]' }), {}, { kind: 'corrupt' }],
    ['version 3', memoryStorage({ [SETTINGS_KEY]: JSON.stringify({ version: 3, settings: {} }) }), {}, { kind: 'corrupt' }],
    ['settings that are not an object', memoryStorage({ [SETTINGS_KEY]: JSON.stringify({ version: 2, settings: [] }) }), {}, { kind: 'corrupt' }],
    [
      'a version 1 document: the chart alert sound switch goes back on',
      memoryStorage({ [SETTINGS_KEY]: JSON.stringify({ version: 1, settings: { priceAlertSound: false, theme: 'light' } }) }),
      { priceAlertSound: true, theme: 'light' },
      null,
    ],
    [
      'a version 1 document with an unreadable chart alert sound switch: listed, then back on',
      memoryStorage({ [SETTINGS_KEY]: JSON.stringify({ version: 1, settings: { priceAlertSound: 'off' } }) }),
      { priceAlertSound: true },
      { kind: 'partial', keys: ['priceAlertSound'] },
    ],
    [
      'a volume of 150 and a glass of 62.5',
      memoryStorage({ [SETTINGS_KEY]: v2({ alertVolume: 150, glass: 62.5 }) }),
      { alertVolume: 60, glass: 62.5 },
      { kind: 'partial', keys: ['alertVolume'] },
    ],
    [
      'invalid values listed in default-key order; unknown keys ignored',
      memoryStorage({
        [SETTINGS_KEY]: v2({ density: 'tight', language: 'de', reduceMotion: 'yes', glass: 91, accent: 'Pink', other: 1, timezone: 'utc' }),
      }),
      { timezone: 'utc', language: 'en', density: 'comfortable', accent: 'violet' },
      { kind: 'partial', keys: ['language', 'accent', 'glass', 'reduceMotion', 'density'] },
    ],
    [
      'numbers must be finite and in range',
      memoryStorage({ [SETTINGS_KEY]: v2({ alertVolume: -0.1, glass: 30 }) }),
      { alertVolume: 60, glass: 30 },
      { kind: 'partial', keys: ['alertVolume'] },
    ],
  ])('%s', (_name, storage, expected, issue) => {
    const loaded = loadSettings(storage)
    expect(loaded.settings).toEqual({ ...DEFAULT_SETTINGS, ...expected })
    expect(loaded.issue).toEqual(issue)
  })

  it('reads back every value it saves, as version 2 in default-key order', () => {
    const storage = memoryStorage()
    const settings: Settings = { ...DEFAULT_SETTINGS, language: 'fa', theme: 'system', glass: 41, priceAlertSound: false, density: 'compact' }
    expect(saveSettings(storage, { ...settings })).toBe(true)
    const text = storage.getItem(SETTINGS_KEY)!
    expect(Object.keys(JSON.parse(text).settings)).toEqual(Object.keys(DEFAULT_SETTINGS))
    expect(JSON.parse(text).version).toBe(2)
    expect(parseSettings(text)).toEqual({ settings, issue: null })
    expect(saveSettings(null, settings)).toBe(false)
  })

  it('falls back to the first accent for an unknown one', () => {
    expect(accentOf('teal').hex).toBe('#45d6c4')
    expect(accentOf('green')).toEqual({ id: 'violet', hex: '#a970ff', rgb: '169 112 255' })
  })
})

describe('settingsReducer', () => {
  const base = initialSettingsState({ settings: { ...DEFAULT_SETTINGS }, issue: { kind: 'corrupt' } })
  const edited: SettingsState = { ...base, draft: { ...base.draft, language: 'ru', glass: 40 }, notice: 'discarded' }

  type Case = [string, SettingsState, SettingsAction, Partial<SettingsState> | 'same']
  it.each<Case>([
    ['change takes the patch and clears the notice', edited, { type: 'change', patch: { accent: 'teal' } }, {
      draft: { ...edited.draft, accent: 'teal' },
      notice: null,
    }],
    ['a change to the same values with no notice changes nothing', base, { type: 'change', patch: { theme: 'dark' } }, 'same'],
    ['discard returns to the saved settings', edited, { type: 'discard' }, { draft: base.saved, notice: 'discarded' }],
    ['a stored save clears the load issue', edited, { type: 'saved', stored: true }, {
      saved: edited.draft,
      notice: 'saved',
      loadIssue: null,
    }],
    ['a save for this session keeps the load issue', edited, { type: 'saved', stored: false }, {
      saved: edited.draft,
      notice: 'saved-session',
      loadIssue: { kind: 'corrupt' },
    }],
    ['the sidebar theme saves only the theme', edited, { type: 'sidebar-theme', theme: 'light', stored: true }, {
      draft: { ...edited.draft, theme: 'light' },
      saved: { ...base.saved, theme: 'light' },
      notice: null,
    }],
    ['the sidebar theme without storage warns', edited, { type: 'sidebar-theme', theme: 'system', stored: false }, {
      notice: 'theme-session',
    }],
  ])('%s', (_name, before, action, expected) => {
    const after = settingsReducer(before, action)
    if (expected === 'same') expect(after).toBe(before)
    else expect(after).toMatchObject(expected)
  })

  it('takes another window save into the saved copy and into the keys not edited here', () => {
    const other = { ...DEFAULT_SETTINGS, language: 'es' as const, theme: 'light' as const, glass: 80 }
    const after = settingsReducer(edited, { type: 'external', loaded: { settings: other, issue: null } })
    // language and glass were edited here and stay; the theme follows the other window.
    expect(after.draft).toEqual({ ...other, language: 'ru', glass: 40 })
    expect(after.saved).toEqual(other)
    expect(after.loadIssue).toBeNull()
    expect(unsavedKeys(after)).toEqual(['language', 'glass'])
    const same = initialSettingsState({ settings: other, issue: null })
    expect(settingsReducer(same, { type: 'external', loaded: { settings: { ...other }, issue: null } })).toBe(same)
  })

  it('counts unsaved changes per section, and a value changed back is no change', () => {
    let s = initialSettingsState({ settings: { ...DEFAULT_SETTINGS }, issue: null })
    s = settingsReducer(s, { type: 'change', patch: { alertVolume: 40 } })
    s = settingsReducer(s, { type: 'change', patch: { theme: 'light', accent: 'blue', language: 'zh' } })
    expect(unsavedBySection(s)).toEqual([
      { section: 'general', count: 1 },
      { section: 'notifications', count: 1 },
      { section: 'appearance', count: 2 },
    ])
    s = settingsReducer(s, { type: 'change', patch: { alertVolume: 60 } })
    expect(unsavedKeys(s)).toEqual(['language', 'theme', 'accent'])
  })
})

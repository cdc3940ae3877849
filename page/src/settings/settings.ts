// The page's application-wide preferences: the document, its field-by-field loading, and the
// reducer that keeps a draft (in force at once) beside the last saved copy.
import { isFiniteNumber, isRecord, oneOf } from '../frame/check'
import { readStored, writeJson, type PageStorage } from '../frame/storage'
import { LANGUAGE_CODES, type LanguageCode } from '../i18n/languages'

export const SETTINGS_KEY = 'kestrelvane.prototype.settings'
export const SETTINGS_VERSION = 2

export type Timezone = 'local' | 'utc' | 'broker'
export type Theme = 'dark' | 'light' | 'system'
export type AccentId = 'violet' | 'pink' | 'teal' | 'blue'
export type Density = 'comfortable' | 'compact'

export interface Settings {
  language: LanguageCode
  timezone: Timezone
  automaticUpdates: boolean
  disconnectAlert: boolean
  /** Percent, 0 to 100. */
  alertVolume: number
  orderNotices: boolean
  priceAlertNotices: boolean
  priceAlertSound: boolean
  theme: Theme
  accent: AccentId
  /** Percent, 30 to 90: the opacity of the card backgrounds. */
  glass: number
  reduceMotion: boolean
  density: Density
}

export type SettingKey = keyof Settings

export const DEFAULT_SETTINGS: Readonly<Settings> = {
  language: 'en',
  timezone: 'local',
  automaticUpdates: true,
  disconnectAlert: true,
  alertVolume: 60,
  orderNotices: true,
  priceAlertNotices: true,
  priceAlertSound: true,
  theme: 'dark',
  accent: 'violet',
  glass: 62,
  reduceMotion: false,
  density: 'comfortable',
}

/** The keys in their default order (the order of the stored document and of issue lists). */
export const SETTING_KEYS = Object.keys(DEFAULT_SETTINGS) as SettingKey[]

export const TIMEZONES: readonly Timezone[] = ['local', 'utc', 'broker']
export const THEMES: readonly Theme[] = ['dark', 'light', 'system']
export const DENSITIES: readonly Density[] = ['comfortable', 'compact']

export interface Accent {
  id: AccentId
  hex: string
  /** Red, green and blue separated by blanks, for rgb() with an alpha. */
  rgb: string
}

export const ACCENTS: readonly Accent[] = [
  { id: 'violet', hex: '#a970ff', rgb: '169 112 255' },
  { id: 'pink', hex: '#ff5db4', rgb: '255 93 180' },
  { id: 'teal', hex: '#45d6c4', rgb: '69 214 196' },
  { id: 'blue', hex: '#6f8cff', rgb: '111 140 255' },
]

/** An accent by id; the first (violet) for anything else. */
export function accentOf(id: unknown): Accent {
  return ACCENTS.find((a) => a.id === id) ?? ACCENTS[0]!
}

export type SettingsSection = 'general' | 'notifications' | 'appearance' | 'charts'
export const SETTINGS_SECTIONS: readonly SettingsSection[] = ['general', 'notifications', 'appearance', 'charts']
/** Shown disabled with a "Soon" badge and no content. */
export const LOCKED_SECTIONS: readonly SettingsSection[] = ['charts']

export const SETTING_SECTION_OF: Readonly<Record<SettingKey, SettingsSection>> = {
  language: 'general',
  timezone: 'general',
  automaticUpdates: 'general',
  disconnectAlert: 'notifications',
  alertVolume: 'notifications',
  orderNotices: 'notifications',
  priceAlertNotices: 'notifications',
  priceAlertSound: 'notifications',
  theme: 'appearance',
  accent: 'appearance',
  glass: 'appearance',
  reduceMotion: 'appearance',
  density: 'appearance',
}

const inRange = (min: number, max: number) => (v: unknown) => isFiniteNumber(v) && v >= min && v <= max
const isBoolean = (v: unknown) => typeof v === 'boolean'

const RULES: Readonly<Record<SettingKey, (value: unknown) => boolean>> = {
  language: (v) => oneOf(v, LANGUAGE_CODES),
  timezone: (v) => oneOf(v, TIMEZONES),
  automaticUpdates: isBoolean,
  disconnectAlert: isBoolean,
  alertVolume: inRange(0, 100),
  orderNotices: isBoolean,
  priceAlertNotices: isBoolean,
  priceAlertSound: isBoolean,
  theme: (v) => oneOf(v, THEMES),
  accent: (v) => oneOf(v, ACCENTS.map((a) => a.id)),
  glass: inRange(30, 90),
  reduceMotion: isBoolean,
  density: (v) => oneOf(v, DENSITIES),
}

export type LoadIssue = { kind: 'unavailable' } | { kind: 'corrupt' } | { kind: 'partial'; keys: SettingKey[] }

export interface LoadedSettings {
  settings: Settings
  issue: LoadIssue | null
}

/** Reads a stored document's text (null: nothing stored) field by field. */
export function parseSettings(text: string | null): LoadedSettings {
  if (text === null) return { settings: { ...DEFAULT_SETTINGS }, issue: null }
  let doc: unknown
  try {
    doc = JSON.parse(text)
  } catch {
    return { settings: { ...DEFAULT_SETTINGS }, issue: { kind: 'corrupt' } }
  }
  if (!isRecord(doc) || (doc.version !== 1 && doc.version !== 2) || !isRecord(doc.settings)) {
    return { settings: { ...DEFAULT_SETTINGS }, issue: { kind: 'corrupt' } }
  }
  const stored = doc.settings
  const settings: Record<string, unknown> = { ...DEFAULT_SETTINGS }
  const invalid: SettingKey[] = []
  for (const key of SETTING_KEYS) {
    if (!Object.prototype.hasOwnProperty.call(stored, key)) continue
    if (RULES[key](stored[key])) settings[key] = stored[key]
    else invalid.push(key)
  }
  // Version 1 had no separate chart alert sound switch worth keeping.
  if (doc.version === 1) settings.priceAlertSound = DEFAULT_SETTINGS.priceAlertSound
  return {
    settings: settings as unknown as Settings,
    issue: invalid.length > 0 ? { kind: 'partial', keys: invalid } : null,
  }
}

/** The saved settings, or the defaults with the reason they are in use. */
export function loadSettings(storage: PageStorage | null): LoadedSettings {
  const read = readStored(storage, SETTINGS_KEY)
  if (!read.ok) return { settings: { ...DEFAULT_SETTINGS }, issue: { kind: 'unavailable' } }
  return parseSettings(read.text)
}

export function storedSettingsDocument(settings: Settings): { version: number; settings: Settings } {
  const ordered = Object.fromEntries(SETTING_KEYS.map((k) => [k, settings[k]])) as unknown as Settings
  return { version: SETTINGS_VERSION, settings: ordered }
}

/** False without storage or when the write fails. */
export function saveSettings(storage: PageStorage | null, settings: Settings): boolean {
  return writeJson(storage, SETTINGS_KEY, storedSettingsDocument(settings))
}

export type SettingsNotice = 'saved' | 'saved-session' | 'discarded' | 'theme-session'
export const WARNING_NOTICES: readonly SettingsNotice[] = ['saved-session', 'theme-session']

export interface SettingsState {
  /** The settings in force in this window. */
  draft: Settings
  /** The last saved (or loaded) settings. */
  saved: Settings
  notice: SettingsNotice | null
  loadIssue: LoadIssue | null
}

export type SettingsAction =
  | { type: 'change'; patch: Partial<Settings> }
  | { type: 'discard' }
  | { type: 'saved'; stored: boolean }
  | { type: 'sidebar-theme'; theme: Theme; stored: boolean }
  /** Another window saved the settings: the saved copy follows; unsaved edits here stay. */
  | { type: 'external'; loaded: LoadedSettings }

export function initialSettingsState(loaded: LoadedSettings): SettingsState {
  return { draft: loaded.settings, saved: loaded.settings, notice: null, loadIssue: loaded.issue }
}

export function settingsReducer(state: SettingsState, action: SettingsAction): SettingsState {
  switch (action.type) {
    case 'change': {
      const draft = { ...state.draft, ...action.patch }
      const same = SETTING_KEYS.every((k) => draft[k] === state.draft[k])
      if (same && state.notice === null) return state
      return { ...state, draft: same ? state.draft : draft, notice: null }
    }
    case 'discard':
      return { ...state, draft: state.saved, notice: 'discarded' }
    case 'saved':
      return {
        ...state,
        saved: state.draft,
        notice: action.stored ? 'saved' : 'saved-session',
        loadIssue: action.stored ? null : state.loadIssue,
      }
    case 'sidebar-theme':
      return {
        ...state,
        draft: { ...state.draft, theme: action.theme },
        saved: { ...state.saved, theme: action.theme },
        notice: action.stored ? null : 'theme-session',
      }
    case 'external': {
      const next = action.loaded.settings
      if (SETTING_KEYS.every((k) => next[k] === state.saved[k]) && action.loaded.issue === null && state.loadIssue === null) {
        return state
      }
      const draft = { ...state.draft }
      for (const k of SETTING_KEYS) {
        if (state.draft[k] === state.saved[k]) (draft as Record<string, unknown>)[k] = next[k]
      }
      return { ...state, draft, saved: next, loadIssue: action.loaded.issue }
    }
  }
}

/** The keys whose draft value differs from the saved one, in default-key order. */
export function unsavedKeys(state: SettingsState): SettingKey[] {
  return SETTING_KEYS.filter((k) => state.draft[k] !== state.saved[k])
}

/** Unsaved changes counted per section, in section order, for the sections that have any. */
export function unsavedBySection(state: SettingsState): Array<{ section: SettingsSection; count: number }> {
  const keys = unsavedKeys(state)
  return SETTINGS_SECTIONS.map((section) => ({ section, count: keys.filter((k) => SETTING_SECTION_OF[k] === section).length })).filter(
    (s) => s.count > 0,
  )
}

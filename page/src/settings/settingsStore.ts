// The window's settings store: the draft and saved settings over the shared page storage.
import { useSyncExternalStore } from 'react'
import { createStore, type Store } from '../frame/store'
import { onStorageChange, readAfterChange, pageStorage, readStored, type PageStorage } from '../frame/storage'
import {
  SETTINGS_KEY,
  initialSettingsState,
  loadSettings,
  parseSettings,
  saveSettings,
  settingsReducer,
  storedSettingsDocument,
  type Settings,
  type SettingsAction,
  type SettingsState,
  type Theme,
} from './settings'

export interface SettingsStore extends Pick<Store<SettingsState>, 'get' | 'subscribe'> {
  dispatch(action: SettingsAction): void
  /** Changes the draft (in force at once); nothing is written. */
  change(patch: Partial<Settings>): void
  /** Back to the last saved settings. */
  discard(): void
  /** Writes the draft; false when it lasts for this page only. */
  save(): boolean
  /** The sidebar's theme button: saves the theme alone at once; other unsaved changes stay unsaved. */
  setSidebarTheme(theme: Theme): boolean
  /** Follows the saves of other windows; returns the function that stops. */
  follow(): () => void
}

export function createSettingsStore(storage: PageStorage | null): SettingsStore {
  // The stored text as this window last read or wrote it (undefined: never read). Only a text
  // other than that one is another window's save; the same one says nothing new, and taking it
  // in again would undo what this window saved for the session alone.
  let seen: string | null | undefined
  const store = createStore<SettingsState>(() => {
    const first = readStored(storage, SETTINGS_KEY)
    if (first.ok) seen = first.text
    return initialSettingsState(first.ok ? parseSettings(first.text) : loadSettings(null))
  })
  const dispatch = (action: SettingsAction) => store.update((s) => settingsReducer(s, action))

  // Another window may have saved since this one last looked (its storage event can still be on
  // the way): take that in first, so a write here never puts back an older copy.
  // A document that is not one at all (a torn or foreign value) says nothing of what another
  // window saved: taking it in would put the defaults over this window's saved settings.
  const takeIn = (text: string | null) => {
    seen = text
    const loaded = parseSettings(text)
    if (loaded.issue?.kind !== 'corrupt') dispatch({ type: 'external', loaded })
  }
  const catchUp = () => {
    store.get()
    const read = readStored(storage, SETTINGS_KEY)
    if (read.ok && read.text !== seen) takeIn(read.text)
  }
  const write = (settings: Settings): boolean => {
    const stored = saveSettings(storage, settings)
    if (stored) seen = JSON.stringify(storedSettingsDocument(settings))
    return stored
  }

  return {
    get: store.get,
    subscribe: store.subscribe,
    dispatch,
    change: (patch) => dispatch({ type: 'change', patch }),
    discard: () => dispatch({ type: 'discard' }),
    save() {
      catchUp()
      const stored = write(store.get().draft)
      dispatch({ type: 'saved', stored })
      return stored
    },
    setSidebarTheme(theme) {
      catchUp()
      const stored = write({ ...store.get().saved, theme })
      dispatch({ type: 'sidebar-theme', theme, stored })
      return stored
    },
    follow: () =>
      onStorageChange((change) => {
        if (change.key !== SETTINGS_KEY && change.key !== null) return
        // Storage itself, not the event's value: another window's older save can be heard after
        // this window's own later one. A cleared storage (key null) holds no settings any more.
        store.get()
        const read = readAfterChange(storage, change, SETTINGS_KEY)
        if (read.ok && read.text !== seen) takeIn(read.text)
      }),
  }
}

let pageStore: SettingsStore | null = null

/** The settings store of this window's page, over the page's storage (created on first use). */
export function pageSettingsStore(): SettingsStore {
  return (pageStore ??= createSettingsStore(pageStorage()))
}

export function useSettingsState(store: SettingsStore): SettingsState {
  return useSyncExternalStore(store.subscribe, store.get, store.get)
}

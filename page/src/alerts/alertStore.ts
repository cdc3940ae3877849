// The window's platform alerts: one stored record per alert, shared by every window through the
// page's storage and its storage events.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react'
import {
  memoryStorage,
  onStorageChange,
  readStored,
  readText,
  removeStored,
  storedKeys,
  writeJson,
  type PageStorage,
} from '../frame/storage'
import {
  ALERT_KEY_PREFIX,
  accountKeyPrefix,
  alertKey,
  compareAlerts,
  isChartAlertKind,
  parseAlert,
  parseStoredAlert,
  type NewPlatformAlert,
  type PlatformAlert,
} from './alertModel'

/** Per account, at most this many alerts are kept (the newest)… */
export const ALERTS_PER_ACCOUNT = 1000
/** …and none older than this before the account's newest one. */
export const ALERT_RETENTION_MS = 90 * 86_400_000

export interface PlatformAlertStore {
  /** Takes in another window's copy; true when the held set changed. Null text is a removal. */
  restore(key: string, text: string | null): boolean
  /**
   * Takes in what storage holds under a key another window wrote: storage itself, not the
   * event's value, since an older write can be heard after a later one. True when the held set changed.
   */
  restoreStored(key: string): boolean
  /** The account's alerts, newest first; the same array until they change. */
  list(accountKey: string | null): readonly PlatformAlert[]
  /** False when the alert is known here or already stored by another window (then taken in). */
  add(alert: NewPlatformAlert): boolean
  /** Marks the account's unread alerts read: all of them, or those ids. */
  markRead(accountKey: string, ids?: readonly string[]): void
  /** Rises with every change of the held set. */
  version(): number
  subscribe(listener: () => void): () => void
}

const NONE: readonly PlatformAlert[] = Object.freeze([])

export function platformAlertStore(storage: PageStorage | null): PlatformAlertStore {
  const held = new Map<string, PlatformAlert>()
  const byAccount = new Map<string, Set<string>>()
  const lists = new Map<string, readonly PlatformAlert[]>()
  const loaded = new Set<string>()
  const listeners = new Set<() => void>()
  let version = 0
  let batch = 0
  let dirty = false
  // Reading an account in for the first time changes nothing anyone has seen yet, and may happen
  // while a component renders: it tells no listener.
  let quiet = false

  const changed = (accountKey: string) => {
    lists.delete(accountKey)
    if (quiet) return
    version++
    if (batch > 0) dirty = true
    else for (const l of [...listeners]) l()
  }

  const hold = (key: string, alert: PlatformAlert) => {
    held.set(key, alert)
    let keys = byAccount.get(alert.accountKey)
    if (!keys) byAccount.set(alert.accountKey, (keys = new Set()))
    keys.add(key)
    changed(alert.accountKey)
  }

  const drop = (key: string) => {
    const alert = held.get(key)
    if (!alert) return false
    held.delete(key)
    byAccount.get(alert.accountKey)?.delete(key)
    changed(alert.accountKey)
    return true
  }

  const sorted = (accountKey: string): PlatformAlert[] => {
    const out: PlatformAlert[] = []
    for (const k of byAccount.get(accountKey) ?? []) {
      const a = held.get(k)
      if (a) out.push(a)
    }
    return out.sort(compareAlerts)
  }

  // Alerts share the storage with tabs, settings and workspaces; left to grow, a full storage
  // would silently stop every other store from saving.
  const prune = (accountKey: string) => {
    const all = sorted(accountKey)
    const newest = all[0]
    if (!newest) return
    const oldest = newest.at - ALERT_RETENTION_MS
    all.forEach((a, i) => {
      if (i < ALERTS_PER_ACCOUNT && a.at >= oldest) return
      const key = alertKey(a.accountKey, a.id)
      removeStored(storage, key)
      drop(key)
    })
  }

  // An account's stored alerts are read the first time this window touches the account.
  const ensureLoaded = (accountKey: string) => {
    if (loaded.has(accountKey)) return
    loaded.add(accountKey)
    quiet = true
    try {
      for (const key of storedKeys(storage, accountKeyPrefix(accountKey))) {
        if (held.has(key)) continue
        const alert = parseStoredAlert(key, readText(storage, key))
        if (alert && alert.accountKey === accountKey) hold(key, alert)
      }
      prune(accountKey)
    } finally {
      quiet = false
    }
  }

  const endBatch = () => {
    if (--batch > 0 || !dirty) return
    dirty = false
    for (const l of [...listeners]) l()
  }

  const api: PlatformAlertStore = {
    restore(key, text) {
      if (!key.startsWith(ALERT_KEY_PREFIX)) return false
      if (text === null) return drop(key)
      const incoming = parseStoredAlert(key, text)
      if (!incoming) return false
      const current = held.get(key)
      // A read alert never changes; an unread copy never replaces what is held.
      if (current && (current.read || !incoming.read)) return false
      hold(key, incoming)
      return true
    },

    restoreStored(key) {
      if (!key.startsWith(ALERT_KEY_PREFIX)) return false
      const now = readStored(storage, key)
      return now.ok && api.restore(key, now.text)
    },

    list(accountKey) {
      if (!accountKey) return NONE
      ensureLoaded(accountKey)
      let list = lists.get(accountKey)
      if (!list) lists.set(accountKey, (list = Object.freeze(sorted(accountKey))))
      return list
    },

    add(input) {
      const alert = parseAlert({ ...input, read: false })
      if (!alert) return false
      const key = alertKey(alert.accountKey, alert.id)
      ensureLoaded(alert.accountKey)
      if (held.has(key)) return false
      const stored = parseStoredAlert(key, readText(storage, key))
      if (stored) {
        hold(key, stored)
        return false
      }
      batch++
      try {
        hold(key, alert)
        // A failed write keeps the alert for this page only.
        writeJson(storage, key, alert)
        prune(alert.accountKey)
      } finally {
        endBatch()
      }
      return held.has(key)
    },

    markRead(accountKey, ids) {
      ensureLoaded(accountKey)
      const only = ids ? new Set(ids) : null
      batch++
      try {
        for (const a of sorted(accountKey)) {
          if (a.read || (only && !only.has(a.id))) continue
          const key = alertKey(a.accountKey, a.id)
          const next = { ...a, read: true }
          hold(key, next)
          writeJson(storage, key, next)
        }
      } finally {
        endBatch()
      }
    },

    version: () => version,
    subscribe(listener) {
      listeners.add(listener)
      return () => listeners.delete(listener)
    },
  }
  return api
}

export interface AlertStoreHandle {
  /** The account's alerts, newest first (empty for none); a new function after every change. */
  list(accountKey: string | null): readonly PlatformAlert[]
  /** Adds a batch; each alert this window added first goes to the sound callback. */
  add(alerts: readonly NewPlatformAlert[]): void
  addOne(alert: NewPlatformAlert): void
  markRead(accountKey: string, ids?: readonly string[]): void
}

/**
 * The app root's alert store over the page's storage (in memory when there is none), following
 * the other windows. `onAdded` hears of every alert this window added, so a chart alert sounds
 * only in the window that stored it first.
 */
export function useAlertStore(storage: PageStorage | null, onAdded: (alert: PlatformAlert) => void): AlertStoreHandle {
  const [store] = useState(() => platformAlertStore(storage ?? memoryStorage()))
  const onAddedRef = useRef(onAdded)
  onAddedRef.current = onAdded

  useEffect(
    () =>
      onStorageChange((change) => {
        if (change.key !== null) store.restoreStored(change.key)
      }),
    [store],
  )

  const version = useSyncExternalStore(store.subscribe, store.version, store.version)

  const add = useCallback(
    (alerts: readonly NewPlatformAlert[]) => {
      for (const alert of alerts) {
        if (store.add(alert)) {
          onAddedRef.current({ ...alert, read: false })
        } else if (isChartAlertKind(alert.kind)) {
          console.info('[chart-alert-audio]', { kind: alert.kind, stage: 'already-logged', reason: 'no-replay-in-this-window' })
        }
      }
    },
    [store],
  )
  const addOne = useCallback((alert: NewPlatformAlert) => add([alert]), [add])
  const markRead = useCallback((accountKey: string, ids?: readonly string[]) => store.markRead(accountKey, ids), [store])

  return useMemo(
    // `version` makes `list` a new function whenever the held alerts change.
    () => ({ list: (accountKey) => (version >= 0 ? store.list(accountKey) : NONE), add, addOne, markRead }),
    [store, version, add, addOne, markRead],
  )
}

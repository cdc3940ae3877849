// Guarded access to the page's local storage, shared by every window of the application.
// Obtaining the storage, reading, parsing and writing can each fail (storage switched off, full,
// or a hostile value); a failure only loses persistence and never breaks the page.

/** The part of the Web Storage interface the page uses. */
export interface PageStorage {
  readonly length: number
  key(index: number): string | null
  getItem(key: string): string | null
  setItem(key: string, value: string): void
  removeItem(key: string): void
}

/** The web view's local storage, or null when it is missing or refuses access. */
export function pageStorage(): PageStorage | null {
  try {
    const s = globalThis.localStorage
    return s && typeof s.getItem === 'function' ? s : null
  } catch {
    return null
  }
}

export type ReadResult = { ok: true; text: string | null } | { ok: false }

/** Reads one key, telling an absent key (text null) from a failing storage (ok false). */
export function readStored(storage: PageStorage | null, key: string): ReadResult {
  if (!storage) return { ok: false }
  try {
    const text = storage.getItem(key)
    return { ok: true, text: typeof text === 'string' ? text : null }
  } catch {
    return { ok: false }
  }
}

/** The stored text, or null when absent or unreadable. */
export function readText(storage: PageStorage | null, key: string): string | null {
  const r = readStored(storage, key)
  return r.ok ? r.text : null
}

/** The parsed JSON of a stored text, or undefined when there is none or it is not JSON. */
export function jsonOf(text: string | null): unknown {
  if (text === null) return undefined
  try {
    return JSON.parse(text) as unknown
  } catch {
    return undefined
  }
}

/** The parsed JSON under a key, or undefined when absent, unreadable or not JSON. */
export function readJson(storage: PageStorage | null, key: string): unknown {
  return jsonOf(readText(storage, key))
}

/** Writes a text; false without storage or when the write fails (for example a full storage). */
export function writeText(storage: PageStorage | null, key: string, text: string): boolean {
  if (!storage) return false
  try {
    storage.setItem(key, text)
    return true
  } catch {
    return false
  }
}

/** Writes the JSON text of a value; false when it cannot be encoded or written. */
export function writeJson(storage: PageStorage | null, key: string, value: unknown): boolean {
  let text: string | undefined
  try {
    text = JSON.stringify(value)
  } catch {
    return false
  }
  return text !== undefined && writeText(storage, key, text)
}

/** Removes a key; false without storage or when the removal fails. */
export function removeStored(storage: PageStorage | null, key: string): boolean {
  if (!storage) return false
  try {
    storage.removeItem(key)
    return true
  } catch {
    return false
  }
}

/** Every key beginning with the prefix, or null when the storage is missing or cannot be listed. */
export function listStoredKeys(storage: PageStorage | null, prefix = ''): string[] | null {
  if (!storage) return null
  const keys: string[] = []
  try {
    const n = storage.length
    for (let i = 0; i < n; i++) {
      const k = storage.key(i)
      if (typeof k === 'string' && k.startsWith(prefix)) keys.push(k)
    }
  } catch {
    return null
  }
  return keys
}

/** Every key beginning with the prefix (none when the storage cannot be listed). */
export function storedKeys(storage: PageStorage | null, prefix = ''): string[] {
  return listStoredKeys(storage, prefix) ?? []
}

/**
 * The key of a record stored one per item: the prefix followed by the JSON text of its
 * identifying values. Readers rebuild it from the parsed record and ignore a mismatch.
 */
export function recordKey(prefix: string, identity: readonly (string | number)[]): string {
  return prefix + JSON.stringify(identity)
}

/**
 * A record stored one per item, from its stored text: parsed, accepted by `parse`, and its key
 * rebuilt by `keyOf` is the key it was read from. Null otherwise.
 */
export function parseKeyedRecord<T>(key: string, text: string | null, parse: (value: unknown) => T | null, keyOf: (record: T) => string): T | null {
  if (text === null) return null
  let value: unknown
  try {
    value = JSON.parse(text)
  } catch {
    return null
  }
  const record = parse(value)
  return record !== null && keyOf(record) === key ? record : null
}

export interface StorageChange {
  /** The changed key; null when another window cleared the whole storage. */
  readonly key: string | null
  readonly newValue: string | null
  readonly oldValue: string | null
}

/**
 * Follows other windows' writes to the shared storage (a window never hears its own). Returns the
 * function that stops listening; a no-op where there is no window.
 */
export function onStorageChange(handler: (change: StorageChange) => void): () => void {
  if (typeof window === 'undefined') return () => {}
  const listener = (e: StorageEvent) => {
    let local: PageStorage | null = null
    try {
      local = globalThis.localStorage
    } catch {
      return
    }
    // Session storage of this window raises the same event; only the shared storage counts.
    if (e.storageArea !== null && e.storageArea !== local) return
    handler({ key: e.key, newValue: e.newValue, oldValue: e.oldValue })
  }
  window.addEventListener('storage', listener)
  return () => window.removeEventListener('storage', listener)
}

/**
 * What storage holds under `key` once a change was heard: read again rather than taken from
 * the event, since another window's older write can be heard after a later one; nothing after
 * the storage was cleared.
 */
export function readAfterChange(storage: PageStorage | null, change: StorageChange, key: string): ReadResult {
  return change.key === null ? { ok: true, text: null } : readStored(storage, key)
}

/** A storage that lives in memory only: the stand-in when the real one cannot be obtained. */
export function memoryStorage(initial: Record<string, string> = {}): PageStorage {
  const items = new Map(Object.entries(initial))
  return {
    get length() {
      return items.size
    },
    key: (index) => [...items.keys()][index] ?? null,
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, String(value)),
    removeItem: (key) => void items.delete(key),
  }
}

// Broker time: the broker's UTC offset per terminal and server, measured from tick times, and the
// user's choice to show times in broker or local time. Bar and tick times are broker clock times
// written as if they were UTC; display times are shifted here and then formatted in UTC.
import type { DisplayTime } from '../chart-engine'
import { isRecord } from '../frame/check'
import { createStore } from '../frame/store'
import { onStorageChange, readAfterChange, pageStorage, readJson, readStored, readText, writeJson, writeText, type PageStorage } from '../frame/storage'

export const BROKER_OFFSETS_KEY = 'kestrelvane.broker-offsets.v1'
export const TIME_DISPLAY_KEY = 'kestrelvane.time-display.v1'

const HALF_HOUR = 1_800_000
/** A measured difference may miss a whole half hour by this much (transport and clock skew). */
export const OFFSET_TOLERANCE_MS = 5000
/** The largest offset accepted: 14 hours either way. */
export const MAX_OFFSET_MS = 14 * 3_600_000

/** The key of a terminal and server: the JSON of [lower-case path, server]. */
export function brokerOffsetKey(terminalPath: string, server: string): string {
  return JSON.stringify([terminalPath.toLowerCase(), server])
}

/** The offset a tick time implies, or null when the difference is not near a whole half hour within ±14 h. */
export function offsetFromTick(tickTime: number, arrival: number): number | null {
  const diff = tickTime - arrival
  if (!Number.isFinite(diff)) return null
  const rounded = Math.round(diff / HALF_HOUR) * HALF_HOUR || 0
  if (Math.abs(diff - rounded) > OFFSET_TOLERANCE_MS || Math.abs(rounded) > MAX_OFFSET_MS) return null
  return rounded
}

function isOffset(v: unknown): v is number {
  return typeof v === 'number' && Number.isInteger(v) && v % HALF_HOUR === 0 && Math.abs(v) <= MAX_OFFSET_MS
}

interface OffsetEntry {
  offsetMs: number
  measuredAt: number
}

/** What the store holds: the key it is active for and that key's offset. */
export interface BrokerOffsetReading {
  readonly activeKey: string | null
  readonly offsetMs: number | null
}

export interface BrokerOffsetStore {
  get(): BrokerOffsetReading
  subscribe(listener: () => void): () => void
  /** Makes the terminal and server active with its remembered or stored offset (or none). */
  activate(terminalPath: string, server: string): void
  /** Takes a tick time and the page time it arrived; returns the offset it gave, or null. */
  measure(terminalPath: string, server: string, tickTime: number, arrival: number): number | null
  clear(): void
  activeKey(): string | null
}

function parseJson(text: string | null): unknown {
  if (text === null) return undefined
  try {
    return JSON.parse(text) as unknown
  } catch {
    return undefined
  }
}

const NO_OFFSET: BrokerOffsetReading = Object.freeze({ activeKey: null, offsetMs: null })

export function createBrokerOffsetStore(storage: () => PageStorage | null): BrokerOffsetStore {
  const store = createStore<BrokerOffsetReading>(() => NO_OFFSET)
  const known = new Map<string, OffsetEntry>()

  const stored = (key: string): OffsetEntry | null => {
    const doc = readJson(storage(), BROKER_OFFSETS_KEY)
    if (!isRecord(doc) || !Object.prototype.hasOwnProperty.call(doc, key)) return null
    const entry = doc[key]
    if (!isRecord(entry) || !isOffset(entry.offsetMs) || typeof entry.measuredAt !== 'number' || !Number.isFinite(entry.measuredAt)) return null
    return { offsetMs: entry.offsetMs, measuredAt: entry.measuredAt }
  }

  const remembered = (key: string): OffsetEntry | null => {
    const hit = known.get(key) ?? stored(key)
    if (hit) known.set(key, hit)
    return hit
  }

  return {
    get: store.get,
    subscribe: store.subscribe,
    activate(terminalPath, server) {
      const key = brokerOffsetKey(terminalPath, server)
      const entry = remembered(key)
      const now = store.get()
      const offsetMs = entry ? entry.offsetMs : null
      if (now.activeKey !== key || now.offsetMs !== offsetMs) store.set({ activeKey: key, offsetMs })
    },
    measure(terminalPath, server, tickTime, arrival) {
      const offset = offsetFromTick(tickTime, arrival)
      if (offset === null) return null
      const key = brokerOffsetKey(terminalPath, server)
      if (remembered(key)?.offsetMs !== offset) {
        const entry = { offsetMs: offset, measuredAt: arrival }
        known.set(key, entry)
        // The document holds every terminal's offset: one that cannot be read now is not
        // written over with this key alone.
        const s = storage()
        const read = readStored(s, BROKER_OFFSETS_KEY)
        if (read.ok) {
          const doc = parseJson(read.text)
          // A damaged document is rebuilt from the offsets this window knows.
          const next: Record<string, unknown> = isRecord(doc) ? { ...doc } : Object.fromEntries(known)
          next[key] = entry
          writeJson(s, BROKER_OFFSETS_KEY, next)
        }
      }
      const now = store.get()
      if (now.activeKey === key && now.offsetMs !== offset) store.set({ activeKey: key, offsetMs: offset })
      return offset
    },
    clear() {
      store.set(NO_OFFSET)
    },
    activeKey: () => store.get().activeKey,
  }
}

export type TimeDisplayMode = 'broker' | 'local'

export interface TimeDisplayStore {
  get(): TimeDisplayMode
  subscribe(listener: () => void): () => void
  set(mode: TimeDisplayMode): void
  toggle(): void
}

const modeOf = (text: string | null): TimeDisplayMode => (text === 'local' ? 'local' : 'broker')

/** The mode in storage; it follows other windows' changes while anyone listens. */
export function createTimeDisplayStore(storage: () => PageStorage | null): TimeDisplayStore {
  const store = createStore<TimeDisplayMode>(() => modeOf(readText(storage(), TIME_DISPLAY_KEY)))
  let listeners = 0
  let stopFollowing: (() => void) | null = null
  const set = (mode: TimeDisplayMode) => {
    if (mode !== 'broker' && mode !== 'local') return
    writeText(storage(), TIME_DISPLAY_KEY, mode)
    store.set(mode)
  }
  return {
    get: store.get,
    subscribe(listener) {
      const stop = store.subscribe(listener)
      if (listeners++ === 0) {
        stopFollowing = onStorageChange((change) => {
          if (change.key !== TIME_DISPLAY_KEY && change.key !== null) return
          // Storage itself, not the event's value: an older write can be heard after a later one.
          const now = readAfterChange(storage(), change, TIME_DISPLAY_KEY)
          if (now.ok) store.set(modeOf(now.text))
        })
      }
      return () => {
        stop()
        if (--listeners === 0) {
          stopFollowing?.()
          stopFollowing = null
        }
      }
    },
    set,
    toggle: () => set(store.get() === 'broker' ? 'local' : 'broker'),
  }
}

let storageOnce: PageStorage | null | undefined
const windowStorage = () => (storageOnce === undefined ? (storageOnce = pageStorage()) : storageOnce)

/** The window's broker offsets. */
export const brokerOffsetStore: BrokerOffsetStore = createBrokerOffsetStore(windowStorage)
/** The window's time display mode. */
export const timeDisplayStore: TimeDisplayStore = createTimeDisplayStore(windowStorage)

/** The local clock's UTC offset at an instant. */
export function localOffsetMs(instant: number): number {
  const minutes = new Date(instant).getTimezoneOffset()
  return Number.isFinite(minutes) ? -minutes * 60_000 || 0 : 0
}

export interface DisplayClock {
  mode: TimeDisplayMode
  /** The active broker offset. */
  offsetMs: number | null
  localOffset: (instant: number) => number
}

function clockNow(): DisplayClock {
  return { mode: timeDisplayStore.get(), offsetMs: brokerOffsetStore.get().offsetMs, localOffset: localOffsetMs }
}

/**
 * A broker time shifted into the display time: unchanged in broker mode or without an offset; in
 * local mode plus the local offset at the instant (t − offset), minus the broker offset.
 */
export function toDisplayTime(t: number, clock: DisplayClock = clockNow()): number {
  if (clock.mode === 'broker' || clock.offsetMs === null) return t
  return t + clock.localOffset(t - clock.offsetMs) - clock.offsetMs
}

export interface DisplayCalendar {
  year: number
  /** 1 to 12. */
  month: number
  day: number
  hours: number
  minutes: number
  seconds: number
  /** 0 for Sunday. */
  weekday: number
}

/** The calendar fields of the display time (the shifted time read in UTC). */
export function displayCalendar(t: number, clock: DisplayClock = clockNow()): DisplayCalendar {
  const d = new Date(toDisplayTime(t, clock))
  return {
    year: d.getUTCFullYear(),
    month: d.getUTCMonth() + 1,
    day: d.getUTCDate(),
    hours: d.getUTCHours(),
    minutes: d.getUTCMinutes(),
    seconds: d.getUTCSeconds(),
    weekday: d.getUTCDay(),
  }
}

/** "UTC", a sign ("−" for west) and hours, with ":mm" when not whole; empty without a broker offset. */
export function utcOffsetLabel(t: number, clock: DisplayClock = clockNow()): string {
  if (clock.offsetMs === null) return ''
  const offset = clock.mode === 'broker' ? clock.offsetMs : clock.localOffset(t - clock.offsetMs)
  const minutes = Math.round(Math.abs(offset) / 60_000)
  const h = Math.floor(minutes / 60)
  const m = minutes % 60
  return 'UTC' + (offset < 0 ? '\u2212' : '+') + String(h) + (m === 0 ? '' : ':' + String(m).padStart(2, '0'))
}

/** Formatting options for a display time: the shift is applied already, so the zone is UTC. */
export function displayTimeOptions(options: Intl.DateTimeFormatOptions = {}): Intl.DateTimeFormatOptions {
  return { ...options, timeZone: 'UTC' }
}

/** The display shift as a chart engine takes it; it follows both stores. */
export const chartDisplayTime: DisplayTime = Object.freeze({
  toDisplay: (t: number) => toDisplayTime(t),
  subscribe(listener: () => void) {
    const a = timeDisplayStore.subscribe(listener)
    const b = brokerOffsetStore.subscribe(listener)
    return () => {
      a()
      b()
    }
  },
})

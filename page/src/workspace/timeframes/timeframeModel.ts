// The rules behind the timeframe bar, its menu and the workspace clock: timeframe names, the
// bar's items and roving focus, and the clock's reading in broker or local time.
import { TIMEFRAME_MENU, menuTimeframesFor, type TimeframeRecord } from '../../chart-engine/index'
import type { Locale } from '../../i18n/locale'
import { displayCalendar, utcOffsetLabel, type DisplayClock, type TimeDisplayMode } from '../../market/index'
import type { WorkspaceText } from '../text/workspaceText'

/** "1 hour", "15 minutes": the count, a blank and the unit word by the count. */
export function timeframeName(text: WorkspaceText, locale: Locale, entry: TimeframeRecord): string {
  return text.timeframes.units[entry.unit](entry.count, locale.integer(entry.count))
}

/** The bar's items: table entries in table order that are favourites or the current timeframe. */
export function barItems(favorites: ReadonlySet<string>, current: string): TimeframeRecord[] {
  return menuTimeframesFor(favorites, current)
}

/** The index `delta` steps from `index` among `count` items, wrapping around at both ends. */
export function wrapIndex(index: number, delta: number, count: number): number {
  if (count <= 0) return -1
  const from = index < 0 ? (delta > 0 ? -1 : 0) : index
  return (((from + delta) % count) + count) % count
}

/** Every entry of the menu, in menu order. */
export const MENU_ENTRIES: readonly TimeframeRecord[] = TIMEFRAME_MENU.flatMap((g) => g.items)

/** The favourites with one interval added or removed. */
export function toggleFavorite(favorites: ReadonlySet<string>, iv: string): Set<string> {
  const next = new Set(favorites)
  if (!next.delete(iv)) next.add(iv)
  return next
}

// The clock ----------------------------------------------------------------------------------

export const CLOCK_UNKNOWN = '--:--:--'
/** Ticks land this long after each whole second, so a tick never shows the second before. */
export const CLOCK_LAG_MS = 5

/** The delay from `now` to the next tick: 5 ms after the next whole second of the local clock. */
export function nextClockDelay(now: number): number {
  return 1000 - (((now % 1000) + 1000) % 1000) + CLOCK_LAG_MS
}

export interface ClockReading {
  /** "HH:MM:SS", or "--:--:--" while the broker offset is unknown. */
  readonly time: string
  /** "UTC+3", "UTC−4", "UTC+5:30"; empty while the broker offset is unknown. */
  readonly offset: string
  readonly mode: TimeDisplayMode
  readonly unavailable: boolean
}

const two = (n: number) => String(n).padStart(2, '0')

/**
 * The clock at `now` (local ms): the time of day of the broker's now (now + offset), shown as the
 * broker's wall time in broker mode and as the local wall time in local mode.
 */
export function clockReading(now: number, offsetMs: number | null, mode: TimeDisplayMode, localOffset: (instant: number) => number): ClockReading {
  if (offsetMs === null) return { time: CLOCK_UNKNOWN, offset: '', mode, unavailable: true }
  const clock: DisplayClock = { mode, offsetMs, localOffset }
  const brokerNow = now + offsetMs
  const c = displayCalendar(brokerNow, clock)
  return {
    time: two(c.hours) + ':' + two(c.minutes) + ':' + two(c.seconds),
    offset: utcOffsetLabel(brokerNow, clock),
    mode,
    unavailable: false,
  }
}

/** The clock button's label and tooltip: the mode text, " · " and "Click to switch". */
export function clockLabel(text: WorkspaceText, reading: ClockReading): string {
  const mode = reading.mode === 'broker' ? text.clock.broker : reading.unavailable ? text.clock.unavailable : text.clock.local
  return mode + ' · ' + text.clock.switch
}

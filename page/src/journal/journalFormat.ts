// Pure rules of the journal screens: durations, period groups of the profit bars, bar heights and
// the label of a range.
import { roundCents } from '../frame/money'
import type { Locale } from '../i18n/locale'
import type { JournalRange, JournalPreset, TimeWindow } from './range'

const MINUTE_MS = 60_000
const DAY_MS = 86_400_000

/** Trade times: short month, day, hours and minutes. */
export const TRADE_TIME: Intl.DateTimeFormatOptions = { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }
/** Axis and daily labels: short month and day. */
export const DAY_LABEL: Intl.DateTimeFormatOptions = { month: 'short', day: 'numeric' }
/** Range and coverage texts: year, short month and day. */
export const RANGE_DATE: Intl.DateTimeFormatOptions = { year: 'numeric', month: 'short', day: 'numeric' }

/** The units of a duration, "{n}" standing for the count. */
export interface DurationUnits {
  readonly day: string
  readonly hour: string
  readonly minute: string
}

/** "1d 1h", "1h 0m" or "0m" (in the language's units and digits), from the duration rounded to whole minutes. */
export function formatDuration(ms: number, units: DurationUnits, loc: Pick<Locale, 'integer'>): string {
  const minutes = Math.max(0, Math.round(ms / MINUTE_MS))
  const d = Math.floor(minutes / 1440)
  const h = Math.floor((minutes % 1440) / 60)
  const m = minutes % 60
  const put = (unit: string, n: number) => unit.replace('{n}', loc.integer(n))
  if (d > 0) return put(units.day, d) + ' ' + put(units.hour, h)
  if (h > 0) return put(units.hour, h) + ' ' + put(units.minute, m)
  return put(units.minute, m)
}

export type PeriodKind = 'day' | 'week' | 'month'

export interface PeriodGroup<T> {
  kind: PeriodKind
  /** UTC, inclusive. */
  start: number
  /** UTC, exclusive. */
  end: number
  profit: number
  /** In the order they were given. */
  trades: T[]
}

/** Days below 30 trades, weeks (from Monday) below 90, else calendar months; all in UTC. */
export function periodKind(count: number): PeriodKind {
  return count < 30 ? 'day' : count < 90 ? 'week' : 'month'
}

function periodOf(kind: PeriodKind, t: number): { start: number; end: number } {
  const day = Math.floor(t / DAY_MS)
  if (kind === 'day') return { start: day * DAY_MS, end: (day + 1) * DAY_MS }
  if (kind === 'week') {
    // 1970-01-01 was a Thursday: day + 3 counts from a Monday.
    const monday = day - (((day + 3) % 7) + 7) % 7
    return { start: monday * DAY_MS, end: (monday + 7) * DAY_MS }
  }
  const date = new Date(t)
  const y = date.getUTCFullYear()
  const m = date.getUTCMonth()
  return { start: Date.UTC(y, m, 1), end: Date.UTC(y, m + 1, 1) }
}

/** The trades grouped by the period of their close, oldest period first. */
export function periodGroups<T extends { profit: number; closedAt: number }>(trades: readonly T[]): PeriodGroup<T>[] {
  const kind = periodKind(trades.length)
  const groups = new Map<number, PeriodGroup<T> & { sum: number }>()
  for (const trade of trades) {
    const { start, end } = periodOf(kind, trade.closedAt)
    let g = groups.get(start)
    if (!g) groups.set(start, (g = { kind, start, end, profit: 0, sum: 0, trades: [] }))
    g.sum += trade.profit
    g.trades.push(trade)
  }
  return [...groups.values()]
    .sort((a, b) => a.start - b.start)
    .map(({ sum, ...g }) => ({ ...g, profit: roundCents(sum) }))
}

/** A bar's height in percent: its share of the largest (at least 1), never below 8 %. */
export function barHeight(value: number, largest: number): number {
  return Math.max(8, (Math.abs(value) / Math.max(1, largest)) * 100)
}

/** A bar's width in percent of the largest (at least 1). */
export function barWidth(value: number, largest: number): number {
  return (Math.abs(value) / Math.max(1, largest)) * 100
}

export interface RangeLabelTexts {
  presets: Readonly<Record<JournalPreset, string>>
  customRange: string
}

/** The preset's text; for Custom the covered days, or "Custom range" until the view is ready with both ends. */
export function rangeLabel(range: JournalRange, view: { status: string; window?: TimeWindow } | null, texts: RangeLabelTexts, loc: Locale): string {
  if (range.range !== 'Custom') return texts.presets[range.range]
  const w = view && view.status === 'ready' ? view.window : undefined
  if (!w || w.start === null || w.end === null) return texts.customRange
  return loc.date(w.start, RANGE_DATE) + ' – ' + loc.date(w.end - 1, RANGE_DATE)
}

// The user's date range of the journal pages and the time window it stands for.

/** Start inclusive, end exclusive, ms; null is open. */
export interface TimeWindow {
  start: number | null
  end: number | null
}

export const inWindow = (t: number, window: TimeWindow) => (window.start === null || t >= window.start) && (window.end === null || t < window.end)

export type JournalPreset = '1D' | '1W' | '1M' | 'All'
export type JournalRangeKind = JournalPreset | 'Custom'

export const JOURNAL_RANGES: readonly JournalRangeKind[] = ['1D', '1W', '1M', 'All', 'Custom']

export interface JournalRange {
  range: JournalRangeKind
  /** A date input's value (YYYY-MM-DD) in the computer's time zone, or "". */
  customStart: string
  customEnd: string
}

export const DEFAULT_JOURNAL_RANGE: JournalRange = Object.freeze({ range: '1M', customStart: '', customEnd: '' })

export type JournalRangeError = 'missing-both' | 'missing-start' | 'missing-end' | 'invalid-start' | 'invalid-end' | 'end-before-start'
export type JournalRangeField = 'start' | 'end'

export type ResolvedRange =
  | { ok: true; window: TimeWindow }
  | { ok: false; error: JournalRangeError; fields: JournalRangeField[] }

const DAY_MS = 86_400_000
const PRESET_DAYS: Readonly<Record<JournalPreset, number | null>> = { '1D': 1, '1W': 7, '1M': 30, All: null }
const DATE = /^(\d{4})-(\d{2})-(\d{2})$/

/** Local midnight of a calendar date, or null when the text is not a real date. */
function localMidnight(text: string, dayOffset = 0): number | null {
  const m = DATE.exec(text)
  if (!m) return null
  const y = Number(m[1])
  const month = Number(m[2])
  const d = Number(m[3])
  const date = new Date(y, month - 1, d)
  // Years below 100 would otherwise be read as 19xx.
  date.setFullYear(y, month - 1, d)
  if (date.getFullYear() !== y || date.getMonth() !== month - 1 || date.getDate() !== d) return null
  if (dayOffset !== 0) date.setDate(d + dayOffset)
  return date.getTime()
}

export function resolveJournalRange(range: JournalRange, now: number): ResolvedRange {
  if (range.range !== 'Custom') {
    const days = PRESET_DAYS[range.range]
    return { ok: true, window: { start: days === null ? null : now - days * DAY_MS, end: null } }
  }
  const { customStart, customEnd } = range
  if (customStart === '' && customEnd === '') return { ok: false, error: 'missing-both', fields: ['start', 'end'] }
  if (customStart === '') return { ok: false, error: 'missing-start', fields: ['start'] }
  if (customEnd === '') return { ok: false, error: 'missing-end', fields: ['end'] }
  const start = localMidnight(customStart)
  if (start === null) return { ok: false, error: 'invalid-start', fields: ['start'] }
  // Both days are included: the window ends at the midnight after the end date.
  const end = localMidnight(customEnd, 1)
  if (end === null) return { ok: false, error: 'invalid-end', fields: ['end'] }
  if (end <= start) return { ok: false, error: 'end-before-start', fields: ['end'] }
  return { ok: true, window: { start, end } }
}

/** The local calendar date of a time, as a date input writes it. */
export function localDateText(time: number, dayOffset = 0): string {
  const t = new Date(time)
  const date = new Date(t.getFullYear(), t.getMonth(), t.getDate())
  date.setFullYear(t.getFullYear(), t.getMonth(), t.getDate() + dayOffset)
  const pad = (n: number, w: number) => String(n).padStart(w, '0')
  return pad(date.getFullYear(), 4) + '-' + pad(date.getMonth() + 1, 2) + '-' + pad(date.getDate(), 2)
}

export type JournalRangeAction =
  | { type: 'range'; range: JournalRangeKind; anchor?: number }
  | { type: 'start'; value: string }
  | { type: 'end'; value: string }
  | { type: 'reset' }

export function journalRangeReducer(range: JournalRange, action: JournalRangeAction): JournalRange {
  switch (action.type) {
    case 'range':
      if (action.range === 'Custom' && range.customStart === '' && range.customEnd === '') {
        // Seven calendar days ending on the anchor's day (the history's read time, else now).
        const anchor = action.anchor ?? Date.now()
        return { range: 'Custom', customStart: localDateText(anchor, -6), customEnd: localDateText(anchor) }
      }
      return { ...range, range: action.range }
    case 'start':
      return { ...range, customStart: action.value }
    case 'end':
      return { ...range, customEnd: action.value }
    case 'reset':
      return DEFAULT_JOURNAL_RANGE
  }
}

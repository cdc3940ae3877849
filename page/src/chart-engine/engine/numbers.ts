// Number, time-range and time-zone text rules of the settings dialogs.

export type NumberTextResult =
  | { readonly ok: true; readonly value: number }
  | { readonly ok: false; readonly reason: 'empty' | 'invalid' }

const NUMBER_TEXT = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$/

/** The trimmed text with Persian and Arabic-Indic digits as ASCII digits and the Arabic decimal separator as a point. */
export function asciiNumberText(text: string): string {
  let s = ''
  for (const ch of text.trim()) {
    const code = ch.codePointAt(0)!
    if (code >= 0x06f0 && code <= 0x06f9) s += String(code - 0x06f0)
    else if (code >= 0x0660 && code <= 0x0669) s += String(code - 0x0660)
    else if (code === 0x066b) s += '.'
    else s += ch
  }
  return s
}

/** Reads a number typed with Latin, Persian or Arabic-Indic digits. */
export function parseLocalizedNumber(text: string): NumberTextResult {
  const s = asciiNumberText(text)
  if (s === '') return { ok: false, reason: 'empty' }
  if (!NUMBER_TEXT.test(s)) return { ok: false, reason: 'invalid' }
  const value = Number(s)
  if (!Number.isFinite(value)) return { ok: false, reason: 'invalid' }
  return { ok: true, value }
}

/** The same reader under the name the panels use. */
export const parseNumberText = parseLocalizedNumber

export interface NumberField {
  readonly integer?: boolean
  readonly min?: number
  readonly max?: number
}

export type NumberInputResult =
  | { readonly ok: true; readonly value: number }
  | { readonly ok: false; readonly reason: 'empty' | 'invalid' | 'integer' }
  | { readonly ok: false; readonly reason: 'min' | 'max'; readonly limit: number }

export function validateNumberInput(text: string, field: NumberField): NumberInputResult {
  const r = parseLocalizedNumber(text)
  if (!r.ok) return r
  if (field.integer && !Number.isInteger(r.value)) return { ok: false, reason: 'integer' }
  if (field.min !== undefined && r.value < field.min) return { ok: false, reason: 'min', limit: field.min }
  if (field.max !== undefined && r.value > field.max) return { ok: false, reason: 'max', limit: field.max }
  return r
}

export interface TimeRange {
  readonly from: number
  readonly to: number
}

/** "HHMM-HHMM" in minutes of the day; equal ends give null. */
export function parseTimeRange(text: unknown): TimeRange | null {
  if (typeof text !== 'string') return null
  const m = /^(\d{2})(\d{2})-(\d{2})(\d{2})$/.exec(text)
  if (!m) return null
  const [h1, m1, h2, m2] = [Number(m[1]), Number(m[2]), Number(m[3]), Number(m[4])]
  if (h1 > 23 || h2 > 23 || m1 > 59 || m2 > 59) return null
  const from = h1 * 60 + m1
  const to = h2 * 60 + m2
  return from === to ? null : { from, to }
}

function clock4(minutes: number): string {
  const h = Math.floor(minutes / 60)
  const m = minutes % 60
  return String(h).padStart(2, '0') + String(m).padStart(2, '0')
}

export function formatTimeRange(from: number, to: number): string {
  return clock4(from) + '-' + clock4(to)
}

/** "9:05" or "09:05" in minutes of the day, or null. */
export function parseClockTime(text: unknown): number | null {
  if (typeof text !== 'string') return null
  const m = /^(\d{1,2}):(\d{2})$/.exec(text)
  if (!m) return null
  const h = Number(m[1])
  const min = Number(m[2])
  if (h > 23 || min > 59) return null
  return h * 60 + min
}

export function isValidTimeZone(name: unknown): boolean {
  if (typeof name !== 'string' || name.length < 1 || name.length > 64) return false
  try {
    new Intl.DateTimeFormat('en-US', { timeZone: name })
    return true
  } catch {
    return false
  }
}

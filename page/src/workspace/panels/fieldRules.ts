// The text rules of the settings fields: number messages, the time window and the time zone.
import { formatTimeRange, isValidTimeZone, parseClockTime, parseTimeRange, validateNumberInput, type NumberField } from '../../chart-engine/index'
import type { NumberFieldResult } from '../kit'
import type { ToolPanelText } from './toolPanelText'

/** The number field's reading of a text with the indicator settings' messages. */
export function numberResult(text: string, field: NumberField, t: ToolPanelText, shown: (n: number) => string = String): NumberFieldResult {
  const r = validateNumberInput(text, field)
  if (r.ok) return r
  switch (r.reason) {
    case 'empty':
      return { ok: false, message: t.settings.enterNumber }
    case 'invalid':
      return { ok: false, message: t.settings.enterValidNumber }
    case 'integer':
      return { ok: false, message: t.settings.enterWholeNumber }
    case 'min':
      return { ok: false, message: t.settings.minimum(shown(r.limit)) }
    case 'max':
      return { ok: false, message: t.settings.maximum(shown(r.limit)) }
  }
}

const clock = (minutes: number) => String(Math.floor(minutes / 60)).padStart(2, '0') + ':' + String(minutes % 60).padStart(2, '0')

/** A stored "HHMM-HHMM" as the two fields' "HH:MM" texts; empty texts for anything else. */
export function timeWindowTexts(value: unknown): [string, string] {
  const r = parseTimeRange(value)
  return r ? [clock(r.from), clock(r.to)] : ['', '']
}

export type TimeWindowReading = { readonly ok: true; readonly value: string; readonly overnight: boolean } | { readonly ok: false }

/** Two typed times (H:MM or HH:MM) as the stored window, refused when either fails or both are equal. */
export function readTimeWindow(start: string, end: string): TimeWindowReading {
  const from = parseClockTime(start.trim())
  const to = parseClockTime(end.trim())
  if (from === null || to === null || from === to) return { ok: false }
  return { ok: true, value: formatTimeRange(from, to), overnight: from > to }
}

/** The time-zone name to store, or null when the browser does not know it. */
export function readTimeZone(text: string): string | null {
  const name = text.trim()
  return name.length >= 1 && name.length <= 64 && isValidTimeZone(name) ? name : null
}

/** The browser's time-zone names, or none when it offers no list. */
export function browserTimeZones(): readonly string[] {
  try {
    const list = (Intl as { supportedValuesOf?: (key: string) => string[] }).supportedValuesOf?.('timeZone')
    return Array.isArray(list) ? list : []
  } catch {
    return []
  }
}

// Price and time texts of the axes, the crosshair and the coordinate rows. Times arrive already
// shifted to the display time and are read in UTC.

import { civilFromDays, DAY_MS, pad2, type CivilDate } from './calendar'
import type { DateFormat } from './constants'

export function formatPrice(p: number, digits: number): string {
  if (!Number.isFinite(p)) return ''
  return p.toFixed(digits)
}

function clock(t: number): string {
  const minutes = Math.floor((t - Math.floor(t / DAY_MS) * DAY_MS) / 60_000)
  return pad2(Math.floor(minutes / 60)) + ':' + pad2(minutes % 60)
}

function civil(t: number): CivilDate {
  return civilFromDays(Math.floor(t / DAY_MS), { year: 0, month: 0, day: 0 })
}

function year4(y: number): string {
  return y < 0 ? '-' + String(-y).padStart(4, '0') : String(y).padStart(4, '0')
}

/** A bar time for the time labels: the date for steps of a day or more, else month-day and clock. */
export function formatBarTime(t: number, stepMs: number): string {
  if (!Number.isFinite(t)) return ''
  const d = civil(t)
  if (stepMs >= DAY_MS) return year4(d.year) + '-' + pad2(d.month + 1) + '-' + pad2(d.day)
  return pad2(d.month + 1) + '-' + pad2(d.day) + ' ' + clock(t)
}

const PERSIAN_DIGITS = '۰۱۲۳۴۵۶۷۸۹'

function persianDigits(text: string): string {
  return text.replace(/[0-9]/g, (c) => PERSIAN_DIGITS[c.charCodeAt(0) - 48]!)
}

/** Formats times in the chart's date format; keeps its Persian-calendar formatter between calls. */
export class CoordinateTimeFormatter {
  private persian: Intl.DateTimeFormat | null | undefined

  private persianFormat(): Intl.DateTimeFormat | null {
    if (this.persian === undefined) {
      try {
        const f = new Intl.DateTimeFormat('en-US-u-ca-persian-nu-latn', {
          timeZone: 'UTC',
          year: 'numeric',
          month: '2-digit',
          day: '2-digit',
        })
        this.persian = f.resolvedOptions().calendar === 'persian' ? f : null
      } catch {
        this.persian = null
      }
    }
    return this.persian
  }

  format(t: number, stepMs: number, dateFormat: DateFormat): string {
    if (!Number.isFinite(t)) return ''
    const d = civil(t)
    const y = year4(d.year)
    const m = pad2(d.month + 1)
    const day = pad2(d.day)
    const withClock = stepMs < DAY_MS
    switch (dateFormat) {
      case 'us':
        return m + '/' + day + '/' + y + (withClock ? ' ' + clock(t) : '')
      case 'eu':
        return day + '.' + m + '.' + y + (withClock ? ' ' + clock(t) : '')
      case 'fa': {
        const f = this.persianFormat()
        if (!f) return y + '-' + m + '-' + day + (withClock ? ' ' + clock(t) : '')
        const parts = f.formatToParts(t)
        const get = (type: string) => parts.find((p) => p.type === type)?.value ?? ''
        const text = get('year') + '/' + get('month') + '/' + get('day') + (withClock ? ' ' + clock(t) : '')
        return persianDigits(text)
      }
      default:
        return y + '-' + m + '-' + day + (withClock ? ' ' + clock(t) : '')
    }
  }
}

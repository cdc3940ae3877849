// Performance: the change of the last close against the close of the day one period earlier, as
// a table of the chosen periods.

import { IN, OB, type DefinitionInput } from './registry'
import { periods } from './ta'
import { N, RED, TEAL, definitionScript } from './builtins-common'
import type { TableCell } from './types'

const DAY_MS = 86_400_000

export const PERFORMANCE_PERIODS = ['1W', '1M', '3M', '6M', 'YTD', '1Y'] as const

const daysIn = (year: number, month: number): number => new Date(Date.UTC(year, month + 1, 0)).getUTCDate()

/**
 * The time a period reaches back to from `ref`: "YTD" is 1 January of ref's year; days and weeks
 * are whole days back; months and years keep the day of the month, clamped to the target month.
 */
export function performanceAnchor(ref: number, period: string): number {
  const d = new Date(ref)
  const year = d.getUTCFullYear()
  if (period === 'YTD') return Date.UTC(year, 0, 1)
  const m = /^(\d+)([DWMY])$/.exec(period)
  if (!m) return NaN
  const count = Number(m[1])
  const unit = m[2]
  if (unit === 'D' || unit === 'W') return ref - count * (unit === 'W' ? 7 : 1) * DAY_MS
  const months = unit === 'Y' ? 12 * count : count
  const total = year * 12 + d.getUTCMonth() - months
  const ty = Math.floor(total / 12)
  const tm = total - ty * 12
  const day = Math.min(d.getUTCDate(), daysIn(ty, tm))
  return Date.UTC(ty, tm, day) + (ref - Date.UTC(year, d.getUTCMonth(), d.getUTCDate()))
}

/** The value text: signed, two decimals and "%". */
export function performanceText(v: number): string {
  const s = v.toFixed(2)
  if (s === '0.00' || s === '-0.00') return '0.00%'
  return (v > 0 ? '+' : '') + s + '%'
}

const defs: DefinitionInput[] = [
  {
    id: 'performance',
    name: 'Performance',
    group: 'Other',
    pane: true,
    noScale: true,
    inputs: [
      ...PERFORMANCE_PERIODS.map((p) => IN.bool('tf' + p, p, true)),
      IN.float('cutoff', 'Color intensity cutoff (%)', 10, { min: 0.1, step: 0.5 }),
    ],
    objects: [
      OB('text', 'Text', '#FFFFFF', { lineWidth: false }),
      OB('positive', 'Positive color', TEAL, { lineWidth: false }),
      OB('negative', 'Negative color', RED, { lineWidth: false }),
    ],
    calc(x, p) {
      const chosen = PERFORMANCE_PERIODS.filter((q) => p['tf' + q] !== false)
      const given = N(p.cutoff)
      const cutoff = given - given === 0 ? Math.max(0.1, given) : 10
      const days = periods(x, 'D')
      const last = x.n > 0 ? x.c[x.n - 1]! : NaN
      const ref = days.length > 0 ? days[days.length - 1]!.k * DAY_MS : NaN
      const values: TableCell[] = chosen.map((q) => {
        const anchor = performanceAnchor(ref, q)
        if (anchor - anchor !== 0) return { text: 'n/a' }
        // The latest chart day that starts at or before the anchor.
        let j = days.length - 1
        while (j >= 0 && days[j]!.k * DAY_MS > anchor) j--
        const base = j >= 0 ? days[j]!.c : NaN
        // A day that closed at 0 has no percentage change (not an infinite one).
        const v = base !== 0 ? (100 * (last - base)) / base : NaN
        if (v - v !== 0) return { text: 'n/a' }
        return {
          text: performanceText(v),
          obj: v < 0 ? 'negative' : 'positive',
          alpha: 0.15 + 0.85 * Math.min(1, Math.abs(v) / cutoff),
        }
      })
      const header: TableCell[] = [{ text: 'Symbol' }, ...chosen.map((q) => ({ text: q }))]
      return { objects: [{ type: 'table', obj: 'text', rows: [header, [{ text: 'Chart' }, ...values]] }] }
    },
  },
]

declare module '../scripts/types' {
  interface QZNamespace {
    performanceAnchor?: typeof performanceAnchor
  }
}

export const builtinsPerformanceScript = definitionScript('indicators/builtins-performance.js', defs, (QZ) => {
  QZ.performanceAnchor = performanceAnchor
})

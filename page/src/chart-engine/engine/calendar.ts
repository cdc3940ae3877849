// Calendar fields of a millisecond time read in UTC, by integer arithmetic so that scanning
// thousands of bars per frame allocates nothing.

export const DAY_MS = 86_400_000

export interface CivilDate {
  year: number
  /** 0..11 */
  month: number
  /** 1..31 */
  day: number
}

/** Days since 1970-01-01 to a calendar date (proleptic Gregorian), written into `out`. */
export function civilFromDays(days: number, out: CivilDate): CivilDate {
  const z = days + 719468
  const era = Math.floor(z / 146097)
  const doe = z - era * 146097
  const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365)
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100))
  const mp = Math.floor((5 * doy + 2) / 153)
  const d = doy - Math.floor((153 * mp + 2) / 5) + 1
  const m = mp < 10 ? mp + 3 : mp - 9
  out.year = yoe + era * 400 + (m <= 2 ? 1 : 0)
  out.month = m - 1
  out.day = d
  return out
}

export const MONTH_SHORT = Object.freeze([
  'Jan',
  'Feb',
  'Mar',
  'Apr',
  'May',
  'Jun',
  'Jul',
  'Aug',
  'Sep',
  'Oct',
  'Nov',
  'Dec',
])

export function pad2(n: number): string {
  return n < 10 ? '0' + String(n) : String(n)
}

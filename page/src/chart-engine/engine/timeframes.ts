// Timeframe tables: the terminal's codes, the page's interval texts and the menu.

export const MT5_TIMEFRAMES = Object.freeze([
  'M1',
  'M2',
  'M3',
  'M4',
  'M5',
  'M6',
  'M10',
  'M12',
  'M15',
  'M20',
  'M30',
  'H1',
  'H2',
  'H3',
  'H4',
  'H6',
  'H8',
  'H12',
  'D1',
  'W1',
  'MN1',
] as const)

export type Mt5Timeframe = (typeof MT5_TIMEFRAMES)[number]
export type IntervalUnit = 'm' | 'h' | 'D' | 'W' | 'M'

export interface TimeframeRecord {
  readonly iv: string
  readonly count: number
  readonly unit: IntervalUnit
  readonly short: string
  readonly mt5: Mt5Timeframe
  readonly stepMs: number
}

const UNIT_CODE: Readonly<Record<IntervalUnit, string>> = { m: 'M', h: 'H', D: 'D', W: 'W', M: 'MN' }
const UNIT_MS: Readonly<Record<IntervalUnit, number>> = {
  m: 60_000,
  h: 3_600_000,
  D: 86_400_000,
  W: 604_800_000,
  M: 2_592_000_000,
}
const KNOWN = new Set<string>(MT5_TIMEFRAMES)

/** The record of an interval text such as "15m" or "4h", or null. */
export function parseTimeframe(iv: unknown): TimeframeRecord | null {
  if (typeof iv !== 'string') return null
  const m = /^(\d+)([mhDWM])$/.exec(iv)
  if (!m) return null
  const count = Number(m[1])
  const unit = m[2] as IntervalUnit
  const mt5 = UNIT_CODE[unit] + String(count)
  if (!KNOWN.has(mt5)) return null
  return Object.freeze({
    iv,
    count,
    unit,
    short: unit === 'h' ? `${count}H` : iv,
    mt5: mt5 as Mt5Timeframe,
    stepMs: count * UNIT_MS[unit],
  })
}

export function timeframeRecord(iv: string): TimeframeRecord {
  const r = parseTimeframe(iv)
  if (!r) throw new Error('unsupported timeframe ' + iv)
  return r
}

export interface TimeframeMenuGroup {
  readonly group: 'minutes' | 'hours' | 'days'
  readonly items: readonly TimeframeRecord[]
}

function group(name: TimeframeMenuGroup['group'], ivs: string[]): TimeframeMenuGroup {
  return Object.freeze({ group: name, items: Object.freeze(ivs.map(timeframeRecord)) })
}

export const TIMEFRAME_MENU: readonly TimeframeMenuGroup[] = Object.freeze([
  group('minutes', ['1m', '2m', '3m', '5m', '10m', '15m', '30m']),
  group('hours', ['1h', '2h', '3h', '4h', '6h', '8h', '12h']),
  group('days', ['1D', '1W', '1M']),
])

const MENU_RECORDS: readonly TimeframeRecord[] = Object.freeze(
  TIMEFRAME_MENU.flatMap((g) => g.items),
)

/** The menu record of an interval; the "1h" record when the interval is not in the menu. */
export function timeframeOf(iv: string): TimeframeRecord {
  return MENU_RECORDS.find((r) => r.iv === iv) ?? MENU_RECORDS.find((r) => r.iv === '1h')!
}

export function mt5CodeOf(iv: string): Mt5Timeframe | null {
  return parseTimeframe(iv)?.mt5 ?? null
}

/** Menu records, in menu order, whose interval is available or is the current one. */
export function menuTimeframesFor(
  available: Iterable<string>,
  current: string | null | undefined,
): TimeframeRecord[] {
  const set = new Set(available)
  return MENU_RECORDS.filter((r) => set.has(r.iv) || r.iv === current)
}

/** The favourite timeframes every new workspace starts with. */
export const DEFAULT_FAVORITE_TIMEFRAMES: readonly string[] = Object.freeze(['1m', '5m', '15m', '1h', '4h', '1D'])

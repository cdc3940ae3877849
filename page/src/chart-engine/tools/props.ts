// props.js: how a drawing's stored overrides combine with its tool's factory values, which
// overrides are worth storing, the colour and interval helpers the renderers use, and on which
// intervals a drawing shows.

import { defaultVisibility, sanitizeVisibility, VISIBILITY_UNITS, visibilityShows, type Visibility } from '../engine/visibility'
import type { ChartDrawing } from '../engine/types'
import type { EngineScriptRecord } from '../scripts/types'
import { colorOpacity, colorToHex, mulAlpha, parseColor, withOpacity, type RGBA } from './colors'
import {
  deepCopy,
  EDITABLE_TEXT_TOOLS,
  ELLIOTT_DEGREES,
  freshFactory,
  LABEL_TOOLS,
  TEXT_TOOLS,
  type PropSet,
} from './factory'

export type IntervalUnit = 's' | 'm' | 'h' | 'D' | 'W' | 'M'

export interface IntervalParts {
  readonly n: number
  readonly unit: IntervalUnit
}

const UNIT_MS: Readonly<Record<IntervalUnit, number>> = {
  s: 1000,
  m: 60_000,
  h: 3_600_000,
  D: 86_400_000,
  W: 7 * 86_400_000,
  M: 30 * 86_400_000,
}

/** A whole number and a unit letter; any other text reads as one hour. */
export function parseInterval(text: unknown): IntervalParts {
  const m = typeof text === 'string' ? /^(\d+)([smhDWM])$/.exec(text) : null
  return m ? { n: Number(m[1]), unit: m[2] as IntervalUnit } : { n: 1, unit: 'h' }
}

export function intervalMs(text: unknown): number {
  const { n, unit } = parseInterval(text)
  return n * UNIT_MS[unit]
}

/** "2d 4h 15m" for a number of bars of the given length (one hour when not given). */
export function fmtDuration(bars: number, barMs = 3_600_000): string {
  const total = Math.round((Math.abs(bars) * barMs) / 60_000)
  if (!Number.isFinite(total)) return '0m'
  const days = Math.floor(total / 1440)
  const hours = Math.floor((total % 1440) / 60)
  const minutes = total % 60
  const parts: string[] = []
  if (days) parts.push(days + 'd')
  if (hours) parts.push(hours + 'h')
  if (minutes) parts.push(minutes + 'm')
  return parts.length ? parts.join(' ') : '0m'
}

export interface VisRow {
  readonly key: string
  readonly title: string
  readonly min?: number
  readonly max?: number
}

const ROW_TITLES: Readonly<Record<string, string>> = {
  ticks: 'Ticks',
  seconds: 'Seconds',
  minutes: 'Minutes',
  hours: 'Hours',
  days: 'Days',
  weeks: 'Weeks',
  months: 'Months',
  ranges: 'Ranges',
}

export const VIS_ROWS: readonly VisRow[] = Object.freeze(
  VISIBILITY_UNITS.map((u) =>
    Object.freeze(u.min === null ? { key: u.key, title: ROW_TITLES[u.key]! } : { key: u.key, title: ROW_TITLES[u.key]!, min: u.min, max: u.max! }),
  ),
)

const UNIT_ROW: Readonly<Record<IntervalUnit, keyof Visibility>> = {
  s: 'seconds',
  m: 'minutes',
  h: 'hours',
  D: 'days',
  W: 'weeks',
  M: 'months',
}

/** Whether a visibility record admits an interval; no record, or no row for its unit, means shown. */
export function visShows(vis: unknown, interval: unknown): boolean {
  if (typeof vis !== 'object' || vis === null || Array.isArray(vis)) return true
  const { n, unit } = parseInterval(interval)
  const key = UNIT_ROW[unit]
  const row = Object.prototype.hasOwnProperty.call(vis, key) ? (vis as Visibility)[key] : undefined
  if (typeof row !== 'object' || row === null) return true
  return visibilityShows(row, n)
}

const ALL_INTERVALS = JSON.stringify(defaultVisibility())

/** A visibility that shows on every interval, however it is written. */
export function isAllIntervals(vis: unknown): boolean {
  const v = sanitizeVisibility(vis)
  return v !== null && JSON.stringify(v) === ALL_INTERVALS
}

/** The overrides worth storing: keys whose JSON text differs from the factory value's. */
export function diffAgainst(factory: PropSet | undefined, full: unknown): PropSet {
  const out: PropSet = {}
  if (typeof full !== 'object' || full === null) return out
  for (const key of Object.keys(full)) {
    const v = (full as PropSet)[key]
    if (v === undefined) continue
    if (key === 'visibility' && isAllIntervals(v)) continue
    const base = factory && Object.prototype.hasOwnProperty.call(factory, key) ? factory[key] : undefined
    if (JSON.stringify(v) === JSON.stringify(base)) continue
    Object.defineProperty(out, key, { value: deepCopy(v), enumerable: true, writable: true, configurable: true })
  }
  return out
}

export interface ColorApi {
  parse(text: unknown): RGBA
  toHex(text: unknown): string
  opacity(text: unknown): number
  withOpacity(text: unknown, alpha: number): string
  mulAlpha(text: unknown, k: number): string
}

export const COLOR: ColorApi = Object.freeze({ parse: parseColor, toHex: colorToHex, opacity: colorOpacity, withOpacity, mulAlpha })

type Drawingish = Pick<ChartDrawing, 'type' | 'props'>

declare module '../scripts/types' {
  interface QZNamespace {
    FACTORY?: Record<string, PropSet>
    P?: {
      (d: Drawingish): Readonly<PropSet>
      (d: Drawingish, key: string): unknown
    }
    propsCopy?: (d: Drawingish) => PropSet
    diffProps?: (toolId: string, full: unknown) => PropSet
    newProps?: (toolId: string) => PropSet
    color?: ColorApi
    parseInterval?: typeof parseInterval
    intervalMs?: typeof intervalMs
    fmtDuration?: typeof fmtDuration
    VIS_ROWS?: readonly VisRow[]
    defaultVisibility?: () => Visibility
    visShows?: typeof visShows
    visibleOn?: (d: Drawingish, interval: unknown) => boolean
    TEXT_TOOLS?: ReadonlySet<string>
    LABEL_TOOLS?: ReadonlySet<string>
    EDITABLE_TEXT_TOOLS?: ReadonlySet<string>
    ELLIOTT_DEGREES?: readonly string[]
  }
}

const DEFAULTS_KEY = 'qzReplica.toolDefaults'

/** The user defaults kept in the scripts' storage; an unreadable entry counts as none. */
function readToolDefaults(storage: { getItem(key: string): string | null }): Map<string, PropSet> {
  const out = new Map<string, PropSet>()
  let parsed: unknown
  try {
    parsed = JSON.parse(storage.getItem(DEFAULTS_KEY) ?? 'null')
  } catch {
    return out
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return out
  for (const [id, set] of Object.entries(parsed as Record<string, unknown>)) {
    if (typeof set === 'object' && set !== null && !Array.isArray(set)) out.set(id, set as PropSet)
  }
  return out
}

export const propsScript: EngineScriptRecord = {
  name: 'props.js',
  install(env) {
    const QZ = env.window.QZ
    const factory = freshFactory()
    const defaults = readToolDefaults(env.localStorage)
    const own = (d: Drawingish): PropSet | undefined =>
      typeof d.props === 'object' && d.props !== null ? d.props : undefined

    function P(d: Drawingish): Readonly<PropSet>
    function P(d: Drawingish, key: string): unknown
    function P(d: Drawingish, key?: string): unknown {
      const base = factory[d.type]
      const over = own(d)
      if (key === undefined) return { ...base, ...over }
      const v = over && Object.prototype.hasOwnProperty.call(over, key) ? over[key] : undefined
      if (v !== undefined) return v
      return base && Object.prototype.hasOwnProperty.call(base, key) ? base[key] : undefined
    }

    QZ.FACTORY = factory
    QZ.P = P
    QZ.propsCopy = (d) => deepCopy(P(d)) as PropSet
    QZ.diffProps = (toolId, full) => diffAgainst(factory[toolId], full)
    QZ.newProps = (toolId) => deepCopy(defaults.get(toolId) ?? {})
    QZ.color = COLOR
    QZ.parseInterval = parseInterval
    QZ.intervalMs = intervalMs
    QZ.fmtDuration = fmtDuration
    QZ.VIS_ROWS = VIS_ROWS
    QZ.defaultVisibility = defaultVisibility
    QZ.visShows = visShows
    QZ.visibleOn = (d, interval) => visShows(P(d, 'visibility'), interval)
    QZ.TEXT_TOOLS = TEXT_TOOLS
    QZ.LABEL_TOOLS = LABEL_TOOLS
    QZ.EDITABLE_TEXT_TOOLS = EDITABLE_TEXT_TOOLS
    QZ.ELLIOTT_DEGREES = ELLIOTT_DEGREES
  },
}

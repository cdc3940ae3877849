// The platform alert record, its storage key and the rules a stored copy must pass.
import { isFiniteNumber, isIntegerIn, isRecord, oneOf } from '../frame/check'
import { parseKeyedRecord, recordKey } from '../frame/storage'
import { sanitizeAlertName } from './alertName'

export const ALERT_KEY_PREFIX = 'kestrelvane.alerts.v1:'

export const ALERT_CATEGORIES = ['orders', 'connection', 'price', 'time'] as const
export type AlertCategory = (typeof ALERT_CATEGORIES)[number]

export const ALERT_KINDS = [
  'reconnected',
  'disconnected',
  'account-mismatch',
  'connection-error',
  'terminal-started',
  'terminal-stopped',
  'fill',
  'stop-loss',
  'take-profit',
  'pending-placed',
  'pending-partial',
  'pending-filled',
  'pending-canceled',
  'pending-rejected',
  'pending-expired',
  'position-levels-changed',
  'request-rejected',
  'chart-price-crossed',
  'chart-time-crossed',
] as const
export type AlertKind = (typeof ALERT_KINDS)[number]

export const POSITION_EXITS = ['out', 'out-by', 'reversal', 'partial', 'closed'] as const
export type PositionExit = (typeof POSITION_EXITS)[number]

/** Stop-loss and take-profit prices; 0 means not set. */
export interface LevelPair {
  sl: number
  tp: number
}

/** Estimated profit or loss at each level, null where unknown. */
export interface LevelMoneyPair {
  sl: number | null
  tp: number | null
}

export interface LevelImpact {
  currency: string
  before: LevelMoneyPair
  after: LevelMoneyPair
}

export interface ChartSound {
  tone: string
  repeats: number
  volume?: number
}

export interface PlatformAlert {
  accountKey: string
  id: string
  category: AlertCategory
  /** One of `ALERT_KINDS` for every producer of this page; a stored unknown kind is kept. */
  kind: string
  /** Milliseconds since the epoch. */
  at: number
  detail: string
  symbol?: string
  read: boolean
  positionId?: number
  exit?: PositionExit
  levels?: { before: LevelPair; after: LevelPair }
  levelImpact?: LevelImpact | null
  alertName?: string
  chartSound?: ChartSound
}

/** What a producer hands in: every alert is stored unread. */
export type NewPlatformAlert = Omit<PlatformAlert, 'read'> & { read?: boolean }

export const MAX_ALERT_TIME = 8.64e15

export function alertKey(accountKey: string, id: string): string {
  return recordKey(ALERT_KEY_PREFIX, [accountKey, id])
}

/** The start of every key of one account. */
export function accountKeyPrefix(accountKey: string): string {
  return ALERT_KEY_PREFIX + '[' + JSON.stringify(accountKey) + ','
}

export function isChartAlertKind(kind: string): boolean {
  return kind === 'chart-price-crossed' || kind === 'chart-time-crossed'
}

const CURRENCY = /^[A-Za-z0-9._-]{1,16}$/

const isNonEmptyText = (v: unknown): v is string => typeof v === 'string' && v.length > 0
const isLevelPair = (v: unknown): v is LevelPair => isRecord(v) && isFiniteNumber(v.sl) && isFiniteNumber(v.tp)
const isMoney = (v: unknown): v is number | null => v === null || isFiniteNumber(v)
const isMoneyPair = (v: unknown): v is LevelMoneyPair => isRecord(v) && isMoney(v.sl) && isMoney(v.tp)

function levelImpactOf(v: unknown): LevelImpact | null {
  if (!isRecord(v) || typeof v.currency !== 'string' || !CURRENCY.test(v.currency)) return null
  if (!isMoneyPair(v.before) || !isMoneyPair(v.after)) return null
  return { currency: v.currency, before: { sl: v.before.sl, tp: v.before.tp }, after: { sl: v.after.sl, tp: v.after.tp } }
}

function isChartSound(v: unknown): v is ChartSound {
  return (
    isRecord(v) &&
    typeof v.tone === 'string' &&
    isFiniteNumber(v.repeats) &&
    (v.volume === undefined || isFiniteNumber(v.volume))
  )
}

/**
 * A platform alert from a parsed value, with the repairs a stored copy gets: an invalid level
 * impact becomes null (dropped without levels), the name is sanitised (dropped when empty or
 * refused), and a level change once filed under "price" moves to "orders". Null when a field
 * rule fails. Fields not named here pass through.
 */
export function parseAlert(value: unknown): PlatformAlert | null {
  if (!isRecord(value)) return null
  const { accountKey, id, category, kind, at, detail, symbol, read, positionId, exit, levels } = value
  if (!isNonEmptyText(accountKey) || !isNonEmptyText(id) || !oneOf(category, ALERT_CATEGORIES)) return null
  if (typeof kind !== 'string' || !isIntegerIn(at, 1, MAX_ALERT_TIME) || typeof detail !== 'string') return null
  if (symbol !== undefined && typeof symbol !== 'string') return null
  if (typeof read !== 'boolean') return null
  if (positionId !== undefined && !isIntegerIn(positionId, 1, Number.MAX_SAFE_INTEGER)) return null
  if (exit !== undefined && (positionId === undefined || !oneOf(exit, POSITION_EXITS))) return null
  if (levels !== undefined) {
    if (positionId === undefined || !isRecord(levels) || !isLevelPair(levels.before) || !isLevelPair(levels.after)) return null
  }
  if (value.chartSound !== undefined && !isChartSound(value.chartSound)) return null

  const alert = { ...value } as unknown as PlatformAlert
  if (alert.kind === 'position-levels-changed' && alert.category === 'price') alert.category = 'orders'
  if ('levelImpact' in alert) {
    if (levels === undefined) delete alert.levelImpact
    else alert.levelImpact = levelImpactOf(value.levelImpact)
  }
  if ('alertName' in alert) {
    const name = sanitizeAlertName(value.alertName)
    if (name) alert.alertName = name
    else delete alert.alertName
  }
  return alert
}

/** A stored alert: valid, and its key rebuilds from its account and id. */
export function parseStoredAlert(key: string, text: string | null): PlatformAlert | null {
  return parseKeyedRecord(key, text, parseAlert, (a) => alertKey(a.accountKey, a.id))
}

/** Newest `at` first, ties by id in ascending text order. */
export function compareAlerts(a: PlatformAlert, b: PlatformAlert): number {
  if (a.at !== b.at) return b.at - a.at
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0
}

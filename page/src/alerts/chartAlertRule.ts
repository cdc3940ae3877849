// The chart price and time alert rule: its record, its storage key, and the sound a new rule takes.
import { hasControlCharacter, isBlank, isIntegerIn, isRecord, oneOf } from '../frame/check'
import { parseKeyedRecord, recordKey } from '../frame/storage'
import { sanitizeAlertName } from './alertName'
import { ALERT_TONES, type AlertTone } from './tones'

export const CHART_ALERT_KEY_PREFIX = 'kestrelvane.chart-alerts.v1:'

export const CHART_ALERT_KINDS = ['price', 'time'] as const
export type ChartAlertKind = (typeof CHART_ALERT_KINDS)[number]

export interface ChartAlertRule {
  accountKey: string
  /** 1 to 80 letters, digits, "_" and "-". */
  id: string
  kind: ChartAlertKind
  symbol: string
  /** The price the Bid must cross, or the broker-clock time to fire at (ms). */
  target: number
  /** Page time of arming. */
  armedAt: number
  /** Null for a price rule; for a time rule the real (UTC) time to fire. */
  dueAt: number | null
  sound: AlertTone
  /** How many times the tone plays, 1 to 5. */
  repeats: number
  /** Percent of the settings volume; absent counts as 100. */
  volume?: number
  alertName?: string
}

/** The sound, play count, volume and name a rule takes: what templates and the default keep. */
export interface ChartAlertSound {
  tone: AlertTone
  repeats: number
  volume?: number
  alertName?: string
}

/** "bell" once: the sound of new rules when no valid default is stored. */
export const DEFAULT_ALERT_SOUND: Readonly<ChartAlertSound> = Object.freeze({ tone: 'bell', repeats: 1 })

export const MAX_TIME = 8.64e15
const HALF_HOUR = 1_800_000
/** The largest broker offset: 14 hours either way. */
export const MAX_BROKER_OFFSET_MS = 50_400_000
const MAX_SYMBOL = 256
const ID = /^[A-Za-z0-9_-]{1,80}$/

export const isValidTime = (v: unknown): v is number => isIntegerIn(v, 1, MAX_TIME)

/** A broker offset a time rule can be armed with: a whole number of half hours within ±14 h. */
export function isBrokerOffset(v: unknown): v is number {
  return isIntegerIn(v, -MAX_BROKER_OFFSET_MS, MAX_BROKER_OFFSET_MS) && v % HALF_HOUR === 0
}

export function chartAlertKey(accountKey: string, id: string): string {
  return recordKey(CHART_ALERT_KEY_PREFIX, [accountKey, id])
}

export const ruleKey = (rule: Pick<ChartAlertRule, 'accountKey' | 'id'>): string => chartAlertKey(rule.accountKey, rule.id)

export const isRepeats = (v: unknown): v is number => isIntegerIn(v, 1, 5)
export const isRuleVolume = (v: unknown): v is number => isIntegerIn(v, 0, 100)

export function isSymbolText(v: unknown): v is string {
  return typeof v === 'string' && v.length <= MAX_SYMBOL && !isBlank(v) && !hasControlCharacter(v)
}

/** Every field rule of a rule that is already built (names sanitised). */
export function isValidRule(rule: ChartAlertRule): boolean {
  const { accountKey, id, kind, symbol, target, armedAt, dueAt, sound, repeats, volume, alertName } = rule
  if (typeof accountKey !== 'string' || accountKey === '' || typeof id !== 'string' || !ID.test(id)) return false
  if (!oneOf(kind, CHART_ALERT_KINDS) || !isSymbolText(symbol) || !isValidTime(armedAt)) return false
  if (typeof target !== 'number' || !Number.isFinite(target) || !(target > 0)) return false
  if (kind === 'price') {
    if (dueAt !== null) return false
  } else {
    if (!isValidTime(target) || !isValidTime(dueAt) || dueAt <= armedAt) return false
    if (!isBrokerOffset(target - dueAt)) return false
  }
  if (!oneOf(sound, ALERT_TONES) || !isRepeats(repeats)) return false
  if (volume !== undefined && !isRuleVolume(volume)) return false
  return alertName === undefined || (typeof alertName === 'string' && alertName !== '' && sanitizeAlertName(alertName) === alertName)
}

/**
 * A rule from a parsed stored value: a missing sound and play count default to "bell" and 1, the
 * name is sanitised (dropped when empty or refused), other fields are left out. Null when a field
 * rule fails.
 */
export function parseChartAlertRule(value: unknown): ChartAlertRule | null {
  if (!isRecord(value)) return null
  const rule: ChartAlertRule = {
    accountKey: value.accountKey as string,
    id: value.id as string,
    kind: value.kind as ChartAlertKind,
    symbol: value.symbol as string,
    target: value.target as number,
    armedAt: value.armedAt as number,
    dueAt: value.dueAt as number | null,
    sound: (value.sound === undefined ? 'bell' : value.sound) as AlertTone,
    repeats: (value.repeats === undefined ? 1 : value.repeats) as number,
  }
  if (value.volume !== undefined) rule.volume = value.volume as number
  if (value.alertName !== undefined) {
    const name = sanitizeAlertName(value.alertName)
    if (name) rule.alertName = name
  }
  return isValidRule(rule) ? rule : null
}

/** A stored rule: valid, and its key rebuilds from its account and id. */
export function parseStoredRule(key: string, text: string | null): ChartAlertRule | null {
  return parseKeyedRecord(key, text, parseChartAlertRule, ruleKey)
}

/** Two rules are the same alert when kind, symbol, target, arming and due time agree. */
export function sameAlert(a: ChartAlertRule, b: ChartAlertRule): boolean {
  return a.kind === b.kind && a.symbol === b.symbol && a.target === b.target && a.armedAt === b.armedAt && a.dueAt === b.dueAt
}

/** The same alert with the same sound, play count, volume and name. */
export function equalRules(a: ChartAlertRule, b: ChartAlertRule): boolean {
  return (
    sameAlert(a, b) && a.sound === b.sound && a.repeats === b.repeats && a.volume === b.volume && a.alertName === b.alertName
  )
}

/** Another rule of the same account on the same kind, symbol and target. */
export function isDuplicate(a: ChartAlertRule, b: ChartAlertRule): boolean {
  return a.id !== b.id && a.accountKey === b.accountKey && a.kind === b.kind && a.symbol === b.symbol && a.target === b.target
}

/**
 * A sound from a parsed value: a tone, a play count of 1 to 5, an optional volume of 0 to 100 and
 * an optional name (an empty one is dropped, a refused one makes the sound invalid).
 */
export function parseChartAlertSound(value: unknown): ChartAlertSound | null {
  if (!isRecord(value) || !oneOf(value.tone, ALERT_TONES) || !isRepeats(value.repeats)) return null
  const sound: ChartAlertSound = { tone: value.tone, repeats: value.repeats }
  if (value.volume !== undefined) {
    if (!isRuleVolume(value.volume)) return null
    sound.volume = value.volume
  }
  if (value.alertName !== undefined) {
    const name = sanitizeAlertName(value.alertName)
    if (name === null) return null
    if (name !== '') sound.alertName = name
  }
  return sound
}

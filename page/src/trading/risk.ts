// The user's risk settings: how orders drawn on the chart are sized and completed, how the order
// buttons activate and what the chart shows of trades. One store per window follows the others.
import { useSyncExternalStore } from 'react'
import { DEFAULT_TRADE_DISPLAY, sanitizeTradeDisplay, type TradeDisplayOptions } from '../chart-engine'
import { isRecord } from '../frame/check'
import { onStorageChange, pageStorage, readText, writeText, type PageStorage } from '../frame/storage'
import { createStore } from '../frame/store'

export const RISK_SETTINGS_KEY = 'kestrelvane.risk-management.v1'

export type RiskBasis = 'balance_percent' | 'fixed_balance_percent' | 'fixed_dollars'

export interface RiskProfile {
  readonly basis: RiskBasis
  readonly percent: number
  readonly fixedBalance: number
  readonly fixedDollars: number
}

export interface TakeProfitRule {
  readonly enabled: boolean
  readonly mode: 'rr' | 'fixed_dollars'
  readonly rr: number
  readonly fixedDollars: number
}

export interface PendingExpiryRule {
  readonly mode: 'off' | 'end_of_day' | 'hours' | 'date_time'
  readonly hours: number
  /** A local date-time text. */
  readonly at: string
}

/** What the chart shows of trades: the chart engine's own display options. */
export type BasicInfo = TradeDisplayOptions

export interface RiskSettings {
  readonly basicActivation: 'click' | 'hold'
  readonly basicInfo: BasicInfo
  readonly kvOrderRisk: RiskProfile
  readonly kvPendingRisk: RiskProfile
  readonly kvOrderTp: TakeProfitRule
  readonly kvPendingTp: TakeProfitRule
  readonly kvPendingExpiry: PendingExpiryRule
  /** Not offered: always off. */
  readonly automation: { readonly breakeven: false; readonly trailingStop: false }
}

const PROFILE: RiskProfile = { basis: 'balance_percent', percent: 1, fixedBalance: 1000, fixedDollars: 10 }
const TP: TakeProfitRule = { enabled: true, mode: 'rr', rr: 2, fixedDollars: 20 }

export const DEFAULT_RISK_SETTINGS: RiskSettings = Object.freeze({
  basicActivation: 'click',
  basicInfo: DEFAULT_TRADE_DISPLAY,
  kvOrderRisk: PROFILE,
  kvPendingRisk: PROFILE,
  kvOrderTp: TP,
  kvPendingTp: TP,
  kvPendingExpiry: Object.freeze({ mode: 'off', hours: 24, at: '' }),
  automation: Object.freeze({ breakeven: false, trailingStop: false }),
} as const)

type Src = Record<string, unknown>

const choice = <T extends string>(v: unknown, allowed: readonly T[], fallback: T): T =>
  typeof v === 'string' && (allowed as readonly string[]).includes(v) ? (v as T) : fallback
const bool = (v: unknown, fallback: boolean) => (typeof v === 'boolean' ? v : fallback)
const num = (v: unknown, fallback: number, min = 0) => (typeof v === 'number' && Number.isFinite(v) && v >= min ? v : fallback)
const part = (v: unknown): Src => (isRecord(v) ? v : {})

function profile(v: unknown): RiskProfile {
  const s = part(v)
  return {
    basis: choice(s.basis, ['balance_percent', 'fixed_balance_percent', 'fixed_dollars'], PROFILE.basis),
    percent: num(s.percent, PROFILE.percent),
    fixedBalance: num(s.fixedBalance, PROFILE.fixedBalance),
    fixedDollars: num(s.fixedDollars, PROFILE.fixedDollars),
  }
}

function takeProfit(v: unknown): TakeProfitRule {
  const s = part(v)
  return {
    enabled: bool(s.enabled, TP.enabled),
    mode: choice(s.mode, ['rr', 'fixed_dollars'], TP.mode),
    rr: num(s.rr, TP.rr),
    fixedDollars: num(s.fixedDollars, TP.fixedDollars),
  }
}

/** A stored record read back; never fails: every field out of its rule takes its default. */
export function sanitizeRiskSettings(value: unknown): RiskSettings {
  const s = part(value)
  const expiry = part(s.kvPendingExpiry)
  return {
    basicActivation: choice(s.basicActivation, ['click', 'hold'], 'click'),
    basicInfo: sanitizeTradeDisplay(s.basicInfo),
    kvOrderRisk: profile(s.kvOrderRisk),
    kvPendingRisk: profile(s.kvPendingRisk),
    kvOrderTp: takeProfit(s.kvOrderTp),
    kvPendingTp: takeProfit(s.kvPendingTp),
    kvPendingExpiry: {
      mode: choice(expiry.mode, ['off', 'end_of_day', 'hours', 'date_time'], 'off'),
      hours: num(expiry.hours, 24, 0.1),
      at: typeof expiry.at === 'string' ? expiry.at : '',
    },
    automation: { breakeven: false, trailingStop: false },
  }
}

export interface RiskSettingsStore {
  getSettings(): RiskSettings
  /** Sanitises and writes; only a stored value replaces the settings. False without storage or on a failed write. */
  saveSettings(value: unknown): boolean
  subscribe(listener: () => void): () => void
}

function parse(text: string | null): RiskSettings | null {
  if (text === null) return null
  try {
    return sanitizeRiskSettings(JSON.parse(text) as unknown)
  } catch {
    return null
  }
}

/** A window's settings store over the given storage; `follow` listens to other windows' writes. */
export function createRiskSettingsStore(storage: PageStorage | null, follow = true): RiskSettingsStore {
  const store = createStore<RiskSettings>(() => parse(readText(storage, RISK_SETTINGS_KEY)) ?? DEFAULT_RISK_SETTINGS)
  if (follow) {
    // Storage itself, not the event's value: another window's write can be heard after this
    // window's own later save, its event still carrying the older settings.
    onStorageChange((change) => {
      if (change.key !== RISK_SETTINGS_KEY || change.newValue === null) return
      const next = parse(readText(storage, RISK_SETTINGS_KEY))
      if (next) store.set(next)
    })
  }
  return {
    getSettings: store.get,
    saveSettings(value) {
      if (!storage) return false
      const next = sanitizeRiskSettings(value)
      if (!writeText(storage, RISK_SETTINGS_KEY, JSON.stringify(next))) return false
      store.set(next)
      return true
    },
    subscribe: store.subscribe,
  }
}

let pageStore: RiskSettingsStore | null = null

/** The window's settings store, created on first use. */
export function riskSettingsStore(): RiskSettingsStore {
  pageStore ??= createRiskSettingsStore(pageStorage())
  return pageStore
}

/** The current risk settings, as chart and tab templates capture them. */
export function getRiskSettings(): RiskSettings {
  return riskSettingsStore().getSettings()
}

/** Stores settings a template brings; true when written. */
export function saveRiskSettings(value: unknown): boolean {
  return riskSettingsStore().saveSettings(value)
}

export function useRiskSettings(): { settings: RiskSettings; save: (value: unknown) => boolean } {
  const store = riskSettingsStore()
  const settings = useSyncExternalStore(store.subscribe, store.getSettings, store.getSettings)
  return { settings, save: store.saveSettings }
}

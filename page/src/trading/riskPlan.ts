// The lot calculator: the volume that puts the chosen money at risk between entry and stop loss,
// the take profit of a ratio or a fixed profit, the pending expiry, and the completion of an order
// plan drawn on the chart.
import type { LiveAccountsState } from '../account/accountsState'
import { activeAccount } from '../account/accountsState'
import type { PendingExpiryRule, RiskProfile, RiskSettings, TakeProfitRule } from './risk'
import type { Side } from './orderModel'

/** The symbol's money data as the chart context gives it. */
export interface MoneyData {
  readonly tickSize: number | null
  readonly tickValue: number | null
  readonly tickValueProfit: number | null
  readonly tickValueLoss: number | null
  readonly contractSize?: number | null
}

export interface VolumeLimits {
  readonly min: number | null
  readonly max: number | null
  readonly step: number | null
}

export type RiskError =
  | 'balance_invalid'
  | 'risk_invalid'
  | 'price_invalid'
  | 'stop_invalid'
  | 'fixed_usd_conversion_unavailable'
  | 'money_metadata_invalid'
  | 'volume_metadata_invalid'
  | 'volume_below_min'
  | 'risk_out_of_tolerance'

export type RiskVolume = { readonly value: number; readonly error: null } | { readonly value: null; readonly error: RiskError }

export interface RiskVolumeInput {
  readonly profile: RiskProfile
  readonly balance: number | null
  readonly side: Side
  readonly entry: number
  readonly stopLoss: number
  readonly money: MoneyData
  readonly limits: VolumeLimits
  readonly currency: string | null
  /** US dollars to the account currency; the chart has none. */
  readonly usdRate?: number | null
}

const positive = (v: number | null | undefined): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0

/** 12 significant digits keep 0.2 lots from reading 0.19999999999999998. */
const significant12 = (v: number) => Number(v.toPrecision(12))

/** 1, or the US-dollar rate for a fixed-dollar amount on a non-USD account; null when that rate is missing. */
function dollarFactor(currency: string | null, usdRate: number | null | undefined): number | null {
  const code = currency ? currency.toUpperCase() : 'USD'
  if (code === 'USD') return 1
  return positive(usdRate) ? usdRate : null
}

/** Money per price unit per lot from the tick data of one side, else the contract size. */
function perUnit(tickValue: number | null, money: MoneyData): number | null {
  if (positive(tickValue) && positive(money.tickSize)) return tickValue / money.tickSize
  return positive(money.contractSize) ? money.contractSize : null
}

const TOLERANCE_LOW = 0.8999999999
const TOLERANCE_HIGH = 1.0500000001

const failures = new Map<RiskError, RiskVolume>()
// One frozen record per error: the magnet asks many times a frame and most answers are refusals.
function fail(error: RiskError): RiskVolume {
  let r = failures.get(error)
  if (!r) failures.set(error, (r = Object.freeze({ value: null, error })))
  return r
}

export function calculateRiskVolume(input: RiskVolumeInput): RiskVolume {
  return riskVolume(input.profile, input.balance, input.entry, input.stopLoss, input.money, input.limits, input.currency, input.usdRate)
}

function riskVolume(
  profile: RiskProfile,
  balance: number | null,
  entry: number,
  stopLoss: number,
  money: MoneyData,
  limits: VolumeLimits,
  currency: string | null,
  usdRate: number | null | undefined,
): RiskVolume {
  if (!positive(balance)) return fail('balance_invalid')
  if (!(profile.percent >= 0 && profile.fixedBalance >= 0 && profile.fixedDollars >= 0)) return fail('risk_invalid')
  if (!positive(entry)) return fail('price_invalid')
  if (!positive(stopLoss) || stopLoss === entry) return fail('stop_invalid')
  let factor = 1
  if (profile.basis === 'fixed_dollars') {
    const f = dollarFactor(currency, usdRate)
    if (f === null) return fail('fixed_usd_conversion_unavailable')
    factor = f
  }
  const unit = perUnit(money.tickValueLoss ?? money.tickValue, money)
  if (unit === null) return fail('money_metadata_invalid')
  const { min, max, step } = limits
  if (!positive(min) || !positive(max) || !positive(step) || max < min) return fail('volume_metadata_invalid')
  const target =
    profile.basis === 'fixed_dollars'
      ? Math.max(0, profile.fixedDollars) * factor
      : (Math.max(0, profile.basis === 'fixed_balance_percent' ? profile.fixedBalance : balance) * Math.max(0, profile.percent)) / 100
  const distance = Math.abs(entry - stopLoss)
  if (!(target > 0) || !(distance > 0)) return fail('risk_invalid')
  const raw = target / (distance * unit)
  if (!positive(raw)) return fail('money_metadata_invalid')
  let volume: number | null = null
  const n = Math.floor(raw / step + 1e-10)
  if (n > 0) {
    const m = Math.floor(max / step + 1e-10)
    const v = Math.min(n, m) * step
    if (v >= min) volume = significant12(v)
  }
  if (volume === null) {
    if (raw >= min) return fail('volume_metadata_invalid')
    volume = significant12(min)
    const ratio = (distance * unit * volume) / target
    return ratio >= TOLERANCE_LOW && ratio <= TOLERANCE_HIGH ? { value: volume, error: null } : fail('volume_below_min')
  }
  const ratio = (distance * unit * volume) / target
  return ratio >= TOLERANCE_LOW && ratio <= TOLERANCE_HIGH ? { value: volume, error: null } : fail('risk_out_of_tolerance')
}

export interface TakeProfitInput {
  readonly rule: TakeProfitRule
  readonly side: Side
  readonly entry: number
  readonly stopLoss: number
  readonly volume: number
  readonly digits: number
  readonly money: MoneyData
  readonly currency: string | null
  readonly usdRate?: number | null
}

/** The take profit price, or null. */
export function calculateTakeProfit(input: TakeProfitInput): number | null {
  return takeProfit(input.rule, input.side, input.entry, input.stopLoss, input.volume, input.digits, input.money, input.currency, input.usdRate)
}

function takeProfit(
  rule: TakeProfitRule,
  side: Side,
  entry: number,
  stopLoss: number,
  volume: number,
  digits: number,
  money: MoneyData,
  currency: string | null,
  usdRate: number | null | undefined,
): number | null {
  if (!rule.enabled || !positive(entry) || !positive(stopLoss) || !(volume > 0)) return null
  let distance: number
  if (rule.mode === 'fixed_dollars') {
    const factor = dollarFactor(currency, usdRate)
    if (factor === null) return null
    const unit = perUnit(money.tickValueProfit ?? money.tickValue, money) ?? 0
    distance = (rule.fixedDollars * factor) / (unit * volume)
  } else {
    distance = Math.abs(entry - stopLoss) * Math.max(0, rule.rr)
  }
  // Without money data the distance is infinite: no take profit, never one at infinity.
  if (!(distance > 0) || !Number.isFinite(distance)) return null
  const tp = side === 'buy' ? entry + distance : entry - distance
  if (!(tp > 0)) return null
  return Number(tp.toFixed(Math.min(20, Math.max(0, Math.trunc(digits)))))
}

const DATE_TIME = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2}))?$/

/** A local date-time text ("2026-10-21T17:30") as milliseconds, or null. */
function parseLocalDateTime(text: string): number | null {
  const m = DATE_TIME.exec(text)
  if (!m) return null
  const [y, mo, d, h, mi, s] = m.slice(1).map((x) => (x === undefined ? 0 : Number(x))) as [number, number, number, number, number, number]
  const date = new Date(y, mo - 1, d, h, mi, s)
  // Rejects the 31st of a short month and hours past 23 rather than rolling them over.
  if (date.getFullYear() !== y || date.getMonth() !== mo - 1 || date.getDate() !== d || date.getHours() !== h || date.getMinutes() !== mi) return null
  return date.getTime()
}

/** The expiry in whole Unix seconds, or null (never, or a rule that gives no time). */
export function pendingExpiry(rule: PendingExpiryRule, now: number = Date.now()): number | null {
  let ms: number | null
  switch (rule.mode) {
    case 'off':
      return null
    case 'end_of_day': {
      const d = new Date(now)
      d.setHours(23, 59, 59, 0)
      ms = d.getTime()
      break
    }
    case 'hours':
      ms = now + rule.hours * 3_600_000
      break
    case 'date_time':
      ms = parseLocalDateTime(rule.at)
      break
  }
  return ms !== null && Number.isFinite(ms) ? Math.floor(ms / 1000) : null
}

/** "off" is always valid; the other rules only when they give a time. */
export function pendingExpiryValid(rule: PendingExpiryRule, now: number = Date.now()): boolean {
  return rule.mode === 'off' || pendingExpiry(rule, now) !== null
}

/** A volume as the order bar's text: plain decimals, never an exponent. */
export function volumeTextOf(volume: number): string {
  const text = String(volume)
  return /e/i.test(text) ? volume.toFixed(8).replace(/\.?0+$/, '') : text
}

/** What a pane's plans are completed with: read once per change of account, settings or symbol. */
export interface RiskPlanInputs {
  readonly sample: boolean
  readonly balance: number | null
  readonly currency: string | null
  readonly money: MoneyData
  readonly limits: VolumeLimits
  readonly digits: number
  readonly settings: RiskSettings
}

/** The chart context fields the calculators read. */
export interface RiskContext extends MoneyData, Readonly<{ digits: number; volumeMin: number | null; volumeMax: number | null; volumeStep: number | null }> {}

/** The inputs of a pane: the active account's balance and currency (snapshot, else session) and the pane's symbol. */
export function riskPlanInputs(
  mode: 'live' | 'sample',
  state: LiveAccountsState,
  context: RiskContext | null,
  settings: RiskSettings,
): RiskPlanInputs {
  const account = activeAccount(state)
  const identity = account?.session.identity
  const snapshot = account?.snapshot
  return {
    sample: mode === 'sample',
    balance: snapshot ? snapshot.balance : (identity?.balance ?? null),
    currency: snapshot?.currency ?? identity?.currency ?? null,
    money: {
      tickSize: context?.tickSize ?? null,
      tickValue: context?.tickValue ?? null,
      tickValueProfit: context?.tickValueProfit ?? null,
      tickValueLoss: context?.tickValueLoss ?? null,
      contractSize: context?.contractSize ?? null,
    },
    limits: { min: context?.volumeMin ?? null, max: context?.volumeMax ?? null, step: context?.volumeStep ?? null },
    digits: context && Number.isInteger(context.digits) && context.digits >= 0 ? context.digits : 2,
    settings,
  }
}

/** An order plan from the chart: side, entry and stop, with whatever else the engine keeps. */
export interface OrderPlan {
  readonly side: Side
  readonly entry: number
  readonly sl: number
  readonly tp?: number | null
  readonly [key: string]: unknown
}

export interface PreparedPlan extends OrderPlan {
  readonly calculatedVolumeText?: string
  readonly riskError?: string | null
  readonly expiration?: number | null
}

// The results below name their fields before the plan's own and set them again after: V8 copies
// a plan spread into a literal quickly, but adding keys to such a copy costs microseconds, and the
// order magnet asks many times a frame.
type Mutable = { -readonly [K in keyof PreparedPlan]: PreparedPlan[K] }

function refused(plan: OrderPlan, riskError: string): PreparedPlan {
  const out: Mutable = { riskError, ...plan }
  out.riskError = riskError
  return out
}

function unsized(plan: OrderPlan, riskError: string): PreparedPlan {
  const out: Mutable = { tp: null, riskError, ...plan }
  out.tp = null
  out.riskError = riskError
  return out
}

function sized(plan: OrderPlan, calculatedVolumeText: string, tp: number | null, riskError: string | null): PreparedPlan {
  const out: Mutable = { calculatedVolumeText, tp, riskError, ...plan }
  out.calculatedVolumeText = calculatedVolumeText
  out.tp = tp
  out.riskError = riskError
  return out
}

/** Completes a plan with its volume, take profit and (pending) expiry, or names why it cannot be sized. */
export function prepareRiskPlan(plan: OrderPlan, inputs: RiskPlanInputs, pending: boolean, now?: number): PreparedPlan {
  if (inputs.sample) return plan
  if (inputs.balance === null) return refused(plan, 'balance_invalid')
  const s = inputs.settings
  const volume = riskVolume(pending ? s.kvPendingRisk : s.kvOrderRisk, inputs.balance, plan.entry, plan.sl, inputs.money, inputs.limits, inputs.currency, null)
  if (volume.error !== null) return unsized(plan, volume.error)
  const calculatedVolumeText = volumeTextOf(volume.value)
  const rule = pending ? s.kvPendingTp : s.kvOrderTp
  const tp = takeProfit(rule, plan.side, plan.entry, plan.sl, volume.value, inputs.digits, inputs.money, inputs.currency, null)
  if (rule.enabled && tp === null) return sized(plan, calculatedVolumeText, null, 'tp_invalid')
  if (!pending) return sized(plan, calculatedVolumeText, tp, null)
  const expiration = pendingExpiry(s.kvPendingExpiry, now)
  if (s.kvPendingExpiry.mode !== 'off' && expiration === null) return sized(plan, calculatedVolumeText, null, 'expiration_invalid')
  const out: Mutable = { calculatedVolumeText, tp, riskError: null, expiration, ...plan }
  out.calculatedVolumeText = calculatedVolumeText
  out.tp = tp
  out.riskError = null
  out.expiration = expiration
  return out
}

/** A text that changes whenever an input of the risk plan changes; the order magnet recomputes on it. */
export function riskToken(inputs: RiskPlanInputs): string {
  const { money, limits, settings: s } = inputs
  return JSON.stringify([
    inputs.sample ? 'sample' : 'live',
    inputs.balance,
    inputs.currency,
    [money.tickSize, money.tickValue, money.tickValueProfit, money.tickValueLoss, money.contractSize ?? null],
    limits.min,
    limits.max,
    limits.step,
    inputs.digits,
    s.kvOrderRisk,
    s.kvOrderTp,
    s.kvPendingRisk,
    s.kvPendingTp,
    s.kvPendingExpiry,
  ])
}

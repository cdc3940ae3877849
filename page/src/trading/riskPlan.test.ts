import { describe, expect, it } from 'vitest'
import { initialLiveAccountsState } from '../account/accountsState'
import { readyState } from './fixtures'
import { DEFAULT_RISK_SETTINGS, sanitizeRiskSettings, type RiskSettings } from './risk'
import {
  calculateRiskVolume,
  calculateTakeProfit,
  pendingExpiry,
  pendingExpiryValid,
  prepareRiskPlan,
  riskPlanInputs,
  riskToken,
  volumeTextOf,
  type RiskContext,
  type RiskVolumeInput,
} from './riskPlan'

const FX = { tickSize: 0.00001, tickValue: 1, tickValueProfit: 1, tickValueLoss: 1, contractSize: 100000 }
const base: RiskVolumeInput = {
  profile: DEFAULT_RISK_SETTINGS.kvOrderRisk,
  balance: 10000,
  side: 'buy',
  entry: 1.1,
  stopLoss: 1.095,
  money: FX,
  limits: { min: 0.01, max: 100, step: 0.01 },
  currency: 'USD',
}
const volume = (over: Partial<RiskVolumeInput>) => calculateRiskVolume({ ...base, ...over })
// A stop whose distance makes the raw volume exactly `raw` lots at 100 of risk and 100,000 per unit.
const stopFor = (raw: number) => 1.1 - 100 / (raw * 100000)

describe('calculateRiskVolume', () => {
  it.each([
    ['1 % of 10,000 over 50 points', {}, 0.2],
    ['a distance that sits a hair under 0.2 lots in binary', { entry: 1.3, stopLoss: 1.295 }, 0.2],
    ['a sell with its stop above', { side: 'sell' as const, stopLoss: 1.105 }, 0.2],
    ['tick size 0 with a contract size', { money: { ...FX, tickSize: 0 } }, 0.2],
    ['the loss side of the tick value first', { money: { ...FX, tickValueLoss: 2 } }, 0.1],
    ['no loss tick value: the tick value', { money: { ...FX, tickValueLoss: null } }, 0.2],
    ['1 % of a fixed 5,000', { profile: { ...base.profile, basis: 'fixed_balance_percent' as const, fixedBalance: 5000 } }, 0.1],
    ['fixed 10 dollars', { profile: { ...base.profile, basis: 'fixed_dollars' as const } }, 0.02],
    ['fixed dollars on EUR at a given rate', { profile: { ...base.profile, basis: 'fixed_dollars' as const }, currency: 'eur', usdRate: 0.5 }, 0.01],
    ['just above the minimum: the minimum within 5 %', { stopLoss: stopFor(0.0096) }, 0.01],
    ['a hundred lots capped at 100 within 5 %', { stopLoss: stopFor(102) }, 100],
    ['step 0.5 rounded down', { stopLoss: stopFor(1.02), limits: { min: 0.5, max: 100, step: 0.5 } }, 1],
  ])('%s', (_, over, lots) => {
    expect(volume(over)).toEqual({ value: lots, error: null })
  })

  it.each([
    ['balance 0', { balance: 0 }, 'balance_invalid'],
    ['no balance', { balance: null }, 'balance_invalid'],
    ['a negative percent', { profile: { ...base.profile, percent: -1 } }, 'risk_invalid'],
    ['entry 0', { entry: 0 }, 'price_invalid'],
    ['stop at the entry', { stopLoss: 1.1 }, 'stop_invalid'],
    ['fixed dollars on EUR', { profile: { ...base.profile, basis: 'fixed_dollars' as const }, currency: 'EUR' }, 'fixed_usd_conversion_unavailable'],
    ['no money data', { money: { tickSize: null, tickValue: null, tickValueProfit: null, tickValueLoss: null } }, 'money_metadata_invalid'],
    ['max below min', { limits: { min: 1, max: 0.5, step: 0.01 } }, 'volume_metadata_invalid'],
    ['no step', { limits: { min: 0.01, max: 100, step: null } }, 'volume_metadata_invalid'],
    ['a risk of 0 %', { profile: { ...base.profile, percent: 0 } }, 'risk_invalid'],
    ['step 0.5: 0.5 lots would risk 250 %', { limits: { min: 0.5, max: 100, step: 0.5 } }, 'volume_below_min'],
    ['just below the minimum: the minimum risks over 5 % more', { stopLoss: stopFor(0.0095) }, 'volume_below_min'],
    ['0.0299 lots rounded to 0.02 risk 67 %', { stopLoss: stopFor(0.0299) }, 'risk_out_of_tolerance'],
    ['150 lots capped at 100', { stopLoss: stopFor(150) }, 'risk_out_of_tolerance'],
  ])('%s → %s', (_, over, error) => {
    expect(volume(over)).toEqual({ value: null, error })
  })
})

describe('calculateTakeProfit', () => {
  const tp = { rule: DEFAULT_RISK_SETTINGS.kvOrderTp, side: 'buy' as const, entry: 1.1, stopLoss: 1.095, volume: 0.2, digits: 5, money: FX, currency: 'USD' }
  const fixed = { ...tp.rule, mode: 'fixed_dollars' as const }
  it.each([
    ['1:2 on a buy', {}, 1.11],
    ['1:2 on a sell', { side: 'sell' as const, stopLoss: 1.105 }, 1.09],
    ['1:1.5 rounded to the digits', { rule: { ...tp.rule, rr: 1.5 }, digits: 3 }, 1.108],
    ['20 dollars on the profit side', { rule: fixed }, 1.101],
    ['20 dollars at a profit tick value of 2', { rule: fixed, money: { ...FX, tickValueProfit: 2 } }, 1.1005],
    ['20 dollars on EUR at a rate', { rule: fixed, currency: 'EUR', usdRate: 2 }, 1.102],
  ])('%s', (_, over, price) => {
    expect(calculateTakeProfit({ ...tp, ...over })).toBe(price)
  })

  it.each([
    ['off', { rule: { ...tp.rule, enabled: false } }],
    ['ratio 0', { rule: { ...tp.rule, rr: 0 } }],
    ['volume 0', { volume: 0 }],
    ['fixed dollars on EUR', { rule: fixed, currency: 'EUR' }],
    ['fixed dollars without money data', { rule: fixed, money: { tickSize: null, tickValue: null, tickValueProfit: null, tickValueLoss: null } }],
    ['a sell target below zero', { side: 'sell' as const, entry: 0.004, stopLoss: 0.006 }],
  ])('none when %s', (_, over) => {
    expect(calculateTakeProfit({ ...tp, ...over })).toBeNull()
  })
})

describe('pendingExpiry', () => {
  const now = new Date(2026, 9, 20, 14, 5, 30).getTime()
  const rule = DEFAULT_RISK_SETTINGS.kvPendingExpiry
  it.each([
    ['never', { mode: 'off' as const }, null, true],
    ['end of the local day', { mode: 'end_of_day' as const }, new Date(2026, 9, 20, 23, 59, 59).getTime() / 1000, true],
    ['in 1.5 hours', { mode: 'hours' as const, hours: 1.5 }, Math.floor((now + 5_400_000) / 1000), true],
    ['at a local time', { mode: 'date_time' as const, at: '2026-10-21T17:30' }, new Date(2026, 9, 21, 17, 30).getTime() / 1000, true],
    ['at an impossible date', { mode: 'date_time' as const, at: '2026-02-30T10:00' }, null, false],
    ['with no date', { mode: 'date_time' as const, at: '' }, null, false],
  ])('%s', (_, over, seconds, valid) => {
    expect([pendingExpiry({ ...rule, ...over }, now), pendingExpiryValid({ ...rule, ...over }, now)]).toEqual([seconds, valid])
  })
})

describe('prepareRiskPlan', () => {
  const context: RiskContext = { ...FX, digits: 5, volumeMin: 0.01, volumeMax: 100, volumeStep: 0.01 }
  const plan = { side: 'buy' as const, entry: 1.1, sl: 1.095, tp: 1.5, kind: 'buy_limit' }
  const settings = (over: Record<string, unknown> = {}): RiskSettings => sanitizeRiskSettings({ ...DEFAULT_RISK_SETTINGS, ...over })
  const inputs = (s: RiskSettings = settings(), ctx = context) => riskPlanInputs('live', readyState(), ctx, s)

  it('sizes 1 % of the snapshot balance and replaces the take profit', () => {
    // 1 % of 9,761.01 over 50 points at 100,000 a unit: 0.195 lots, rounded down to 0.19 (97 % of the target).
    expect(prepareRiskPlan(plan, inputs(), false)).toEqual({ ...plan, calculatedVolumeText: '0.19', tp: 1.11, riskError: null })
    expect(prepareRiskPlan(plan, inputs(settings({ kvOrderTp: { enabled: false } })), false)).toMatchObject({ tp: null, riskError: null })
  })

  it('leaves a sample plan alone and names what stops a live one', () => {
    expect(prepareRiskPlan(plan, riskPlanInputs('sample', readyState(), context, settings()), false)).toBe(plan)
    expect(prepareRiskPlan(plan, riskPlanInputs('live', initialLiveAccountsState(), context, settings()), false)).toEqual({ ...plan, riskError: 'balance_invalid' })
    expect(prepareRiskPlan(plan, inputs(settings(), { ...context, volumeStep: 0 }), false)).toEqual({ ...plan, tp: null, riskError: 'volume_metadata_invalid' })
    const noTp = settings({ kvOrderTp: { enabled: true, mode: 'fixed_dollars', fixedDollars: 20 } })
    expect(prepareRiskPlan(plan, inputs(noTp, { ...context, tickValueProfit: null, tickValue: null, tickValueLoss: 1, contractSize: null }), false)).toEqual({
      ...plan,
      calculatedVolumeText: '0.19',
      tp: null,
      riskError: 'tp_invalid',
    })
  })

  it('completes a pending plan with its own profile and expiry', () => {
    const now = new Date(2026, 9, 20, 12).getTime()
    const pendingSettings = settings({ kvPendingRisk: { percent: 0.5 }, kvPendingTp: { enabled: false }, kvPendingExpiry: { mode: 'hours', hours: 2 } })
    expect(prepareRiskPlan(plan, inputs(pendingSettings), true, now)).toEqual({
      ...plan,
      calculatedVolumeText: '0.09',
      tp: null,
      riskError: null,
      expiration: Math.floor(now / 1000) + 7200,
    })
    const bad = settings({ kvPendingExpiry: { mode: 'date_time', at: 'soon' } })
    expect(prepareRiskPlan(plan, inputs(bad), true, now)).toMatchObject({ calculatedVolumeText: '0.19', tp: null, riskError: 'expiration_invalid' })
  })

  it('gives a token that follows every risk input', () => {
    const a = riskToken(inputs())
    expect(riskToken(inputs())).toBe(a)
    expect(riskToken(inputs(settings({ kvOrderRisk: { percent: 2 } })))).not.toBe(a)
    expect(riskToken(inputs(settings(), { ...context, volumeStep: 0.1 }))).not.toBe(a)
  })

  it('writes volumes without exponents', () => {
    expect([volumeTextOf(0.2), volumeTextOf(1e-7), volumeTextOf(12)]).toEqual(['0.2', '0.0000001', '12'])
  })
})

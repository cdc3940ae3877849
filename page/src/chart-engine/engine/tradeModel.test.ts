import { describe, expect, it } from 'vitest'
import {
  clampLevel,
  clampPendingEntry,
  marketPlan,
  moneyText,
  movePending,
  pendingPlan,
  previewMoney,
  readPrepared,
  rText,
  sanitizeTradeDisplay,
  DEFAULT_TRADE_DISPLAY,
  validVolume,
} from './tradeModel'
import { MagnetRunner, snapStopToValidVolume, tickDecimals, type SnapInput } from './magnet'

const market = { bid: 1.1, ask: 1.1002 }

describe('order plans from a clicked stop', () => {
  it.each([
    // stop, side, entry, risk, target
    [1.099, 'buy', 1.1002, 0.0012, 1.1026],
    [1.1001, 'sell', 1.1, 0.0001, 1.0998],
    [1.1, 'buy', 1.1002, 0.0002, 1.1006],
    [1.105, 'sell', 1.1, 0.005, 1.09],
  ] as const)('a market stop at %s is a %s entered at %s with risk %s and target %s', (stop, side, entry, risk, tp) => {
    const plan = marketPlan(stop, market, 4)!
    expect(plan).toMatchObject({ side, entry, sl: stop, tp })
    expect(Math.abs(plan.entry - plan.sl)).toBeCloseTo(risk, 10)
  })

  it.each([
    ['a stop at the market when bid and ask are equal (no risk)', 1.1, { bid: 1.1, ask: 1.1 }],
    ['a target below 0', 0.1, { bid: 0.06, ask: 0.0602 }],
    ['no market', 1.09, { bid: 0, ask: 0 }],
  ])('gives no market plan for %s', (_name, stop, m) => {
    expect(marketPlan(stop, m, 4)).toBeNull()
  })

  it.each([
    // entry, stop, kind (null = no plan)
    [1.1002, 1.099, null],
    [1.1, 1.101, null],
    [1.1001, 1.099, 'buy_limit'],
    [1.101, 1.1, 'buy_stop'],
    [1.1005, 1.101, 'sell_limit'],
    [1.0995, 1.1, 'sell_stop'],
    [1.1, 1.1, null],
  ] as const)('a pending entry at %s with the stop at %s is %s', (entry, stop, kind) => {
    const plan = pendingPlan(entry, stop, market, 4)
    if (kind === null) expect(plan).toBeNull()
    else {
      expect(plan?.kind).toBe(kind)
      expect(plan!.tp).toBeCloseTo(entry + 2 * (entry - stop), 10)
    }
  })
})

describe('dragged levels and pending entries', () => {
  it.each([
    // side, level, entry, pointer, expected
    ['buy', 'sl', 1.1, 1.2, 1.1],
    ['buy', 'sl', 1.1, 1.05, 1.05],
    ['buy', 'tp', 1.1, 1.05, 1.1],
    ['sell', 'sl', 1.1, 1.05, 1.1],
    ['sell', 'tp', 1.1, 1.2, 1.1],
    ['buy', 'sl', 1.1, -3, 0.0001],
    ['buy', 'tp', 1.1, 1.123456, 1.1235],
  ] as const)('a %s %s from entry %s at %s stays at %s', (side, level, entry, pointer, want) => {
    expect(clampLevel(side, level, entry, pointer, 4)).toBe(want)
  })

  it.each([
    ['buy_limit', 1.2, 1.1001],
    ['buy_stop', 1.0, 1.1003],
    ['sell_limit', 1.0, 1.1001],
    ['sell_stop', 1.2, 1.0999],
  ] as const)('a %s dragged to %s stops at %s', (kind, entry, want) => {
    expect(clampPendingEntry(kind, entry, 1.1, 1.1002, 4)).toBe(want)
  })

  it('moves a buy limit’s stop and target with its clamped entry', () => {
    const moved = movePending('buy_limit', { entry: 1.099, sl: 1.098, tp: 0 }, 0.01, 1.1, 1.1002, 4)
    expect(moved).toEqual({ entry: 1.1001, sl: 1.0991, tp: 0 })
  })
})

describe('texts and display options', () => {
  it.each([
    [12.345, false, '$12.35'],
    [-12.344, true, '$-12.34'],
    [0.001, true, '$+0.00'],
    [-0.004, true, '$+0.00'],
    [3, true, '$+3.00'],
  ])('money %s (signed %s) reads %s', (v, signed, text) => {
    expect(moneyText(v, signed)).toBe(text)
  })

  it.each([
    [0, 'R:0'],
    [2, 'R:2.0'],
    [1.26, 'R:1.3'],
    [-0.5, 'R:-0.5'],
  ])('R %s reads %s', (r, text) => expect(rText(r)).toBe(text))

  it('prices money from tick values by side, else the contract size, else nothing', () => {
    const money = { tickSize: 0.0001, tickValue: 1, tickValueProfit: 2, tickValueLoss: 3, contractSize: 100000 }
    expect(previewMoney(0.001, 1, money)).toBeCloseTo(20, 9)
    expect(previewMoney(-0.001, 1, money)).toBeCloseTo(-30, 9)
    expect(previewMoney(0.001, 2, { ...money, tickValue: null, tickValueProfit: null })).toBeCloseTo(200, 9)
    expect(previewMoney(0.001, 1, { ...money, tickValue: null, tickValueProfit: null, contractSize: null })).toBeNull()
  })

  it('keeps known display values and defaults the rest', () => {
    expect(sanitizeTradeDisplay({ showLines: false, positionBackgroundMode: 'selected', historyPnlAlign: 'top', price: 'yes' })).toEqual({
      ...DEFAULT_TRADE_DISPLAY,
      showLines: false,
      positionBackgroundMode: 'selected',
    })
    expect(sanitizeTradeDisplay(null)).toEqual(DEFAULT_TRADE_DISPLAY)
  })

  it('reads a prepared plan without trusting it', () => {
    const base = { side: 'buy' as const, entry: 1.1, sl: 1.09, tp: 1.12 }
    expect(readPrepared(base, { ...base, tp: null, calculatedVolumeText: '0.2', riskError: '' })).toMatchObject({ tp: null, volumeText: '0.2', riskError: null })
    expect(readPrepared(base, 'nonsense')).toMatchObject({ tp: 1.12, volumeText: null, riskError: null })
    expect(validVolume(readPrepared(base, { calculatedVolumeText: '0.2' }))).toBe(true)
    expect(validVolume(readPrepared(base, { calculatedVolumeText: '0' }))).toBe(false)
    expect(validVolume(readPrepared(base, { calculatedVolumeText: '0.2', riskError: 'volume_below_min' }))).toBe(false)
  })
})

describe('order magnet', () => {
  const base: SnapInput = {
    pointer: 1.0950004,
    pricePerPx: 0.0001,
    bid: 1.1,
    ask: 1.1002,
    tickSize: 0.00001,
    digits: 5,
    volumeAt: () => '0.1',
  }

  it.each([
    [0.00001, 5, 5],
    [0.25, 2, 2],
    [0.005, 2, 3],
    [1e-13, 4, 12],
  ])('writes ticks of %s with %s digits in %s decimals', (tick, digits, dec) => {
    expect(tickDecimals(tick, digits)).toBe(dec)
  })

  it.each([
    ['a pointer of 0', { pointer: 0 }],
    ['no tick size', { tickSize: 0 }],
    ['13 digits', { digits: 13 }],
    ['a negative radius', { radiusPx: -1 }],
    ['a pending entry of 0', { entry: 0 }],
  ])('is unavailable with %s', (_name, patch) => {
    expect(snapStopToValidVolume({ ...base, ...patch })).toEqual({ status: 'unavailable' })
  })

  it('checks the ticks nearest first, the lower one on a tie, and reports what it found', () => {
    const seen: number[] = []
    const r = snapStopToValidVolume({
      ...base,
      pointer: 1.095,
      volumeAt: (stop) => {
        seen.push(stop)
        return seen.length === 4 ? '0.3' : null
      },
    })
    expect(seen).toEqual([1.095, 1.09499, 1.09501, 1.09498])
    expect(r).toMatchObject({ status: 'snapped', price: 1.09498, side: 'buy', volume: '0.3', checks: 4, window: 161 })
    if (r.status === 'snapped') expect(r.distancePx).toBeCloseTo(0.2, 6)
  })

  it('keeps a buy stop at or below the bid and a sell stop above it', () => {
    const buy: number[] = []
    snapStopToValidVolume({ ...base, pointer: 1.09999, volumeAt: (s) => (buy.push(s), null) })
    expect(Math.max(...buy)).toBe(1.1)
    const sell: number[] = []
    snapStopToValidVolume({ ...base, pointer: 1.10001, volumeAt: (s) => (sell.push(s), null) })
    expect(Math.min(...sell)).toBe(1.10001)
    const pendingSell: number[] = []
    const r = snapStopToValidVolume({ ...base, entry: 1.2, pointer: 1.20001, volumeAt: (s, side) => (pendingSell.push(s), side === 'sell' ? null : '1') })
    expect(Math.min(...pendingSell)).toBe(1.20001)
    expect(r).toMatchObject({ status: 'none', side: 'sell', capped: false })
  })

  it('stops after 20,000 checks in a window of 50,000 ticks and says so', () => {
    let calls = 0
    const r = snapStopToValidVolume({ ...base, pointer: 0.6, pricePerPx: 0.0313, volumeAt: () => (calls++, null) })
    expect(r).toMatchObject({ status: 'none', checks: 20_000, capped: true })
    if (r.status === 'none') expect(r.window).toBeGreaterThanOrEqual(50_000)
    expect(calls).toBe(20_000)
  })

  it('runs the latest request once, drops a stale one, settles a click and counts it all', () => {
    let t = 0
    const runs: number[] = []
    const runner = new MagnetRunner(
      (raw) => (runs.push(raw), snapStopToValidVolume({ ...base, pointer: raw })),
      () => (t += 2),
    )
    runner.request(1.095, 'a')
    runner.request(1.096, 'a')
    expect(runner.run('a')?.result).toMatchObject({ status: 'snapped', price: 1.096 })
    runner.request(1.097, 'a')
    expect(runner.run('b')).toBeNull()
    // A click on the price of the last search reuses it; another price searches at once.
    expect(runner.settle(1.096, 'a').result).toMatchObject({ price: 1.096 })
    expect(runner.settle(1.098, 'a').result).toMatchObject({ price: 1.098 })
    expect(runs).toEqual([1.096, 1.098])
    expect(runner.stats).toMatchObject({ runs: 2, snapped: 2, superseded: 1, stale: 1, checksTotal: 2, checksMax: 1, timeMax: 2 })
    runner.reset(true)
    expect(runner.stats.runs).toBe(0)
  })
})

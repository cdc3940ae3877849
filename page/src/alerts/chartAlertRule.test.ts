import {
  chartAlertKey,
  equalRules,
  isDuplicate,
  parseChartAlertSound,
  parseStoredRule,
  sameAlert,
  type ChartAlertRule,
} from './chartAlertRule'
import { TEST_ACCOUNT } from './fixtures'

const ACCOUNT = TEST_ACCOUNT
const T = 1_700_000_000_000
const H = 3_600_000

const price: ChartAlertRule = {
  accountKey: ACCOUNT,
  id: 'r-1',
  kind: 'price',
  symbol: 'EURUSD',
  target: 1.1,
  armedAt: T,
  dueAt: null,
  sound: 'chime',
  repeats: 2,
}
const time: ChartAlertRule = { ...price, id: 'r-2', kind: 'time', target: T + 5 * H, dueAt: T + 2 * H }

const stored = (fields: Record<string, unknown>, base: ChartAlertRule = price) => {
  const value = { ...base, ...fields }
  for (const [k, v] of Object.entries(value)) if (v === undefined) delete (value as Record<string, unknown>)[k]
  return JSON.stringify(value)
}
const read = (fields: Record<string, unknown>, base: ChartAlertRule = price) =>
  parseStoredRule(chartAlertKey(base.accountKey, (fields.id as string | undefined) ?? base.id), stored(fields, base))

describe('stored chart alert rules', () => {
  it('keys a rule by the JSON of its account and id', () => {
    expect(chartAlertKey(ACCOUNT, 'r-1')).toBe('kestrelvane.chart-alerts.v1:' + JSON.stringify([ACCOUNT, 'r-1']))
    expect(parseStoredRule(chartAlertKey(ACCOUNT, 'r-1'), JSON.stringify(price))).toEqual(price)
    expect(parseStoredRule(chartAlertKey(ACCOUNT, 'other'), JSON.stringify(price))).toBeNull()
    expect(parseStoredRule(chartAlertKey(ACCOUNT, 'r-1'), '{"broken')).toBeNull()
    expect(parseStoredRule(chartAlertKey(ACCOUNT, 'r-1'), null)).toBeNull()
  })

  it.each<[string, Record<string, unknown>, ChartAlertRule | null, ChartAlertRule?]>([
    ['a missing sound and play count default to bell once', { sound: undefined, repeats: undefined }, { ...price, sound: 'bell', repeats: 1 }],
    ['a name is trimmed and normalised', { alertName: '  Cafe\u0301 ' }, { ...price, alertName: 'Café' }],
    ['an empty name is dropped', { alertName: '   ' }, price],
    ['a refused name is dropped, the rule kept', { alertName: 'right\u200fmark' }, price],
    ['unknown fields are left out', { extra: 1 }, price],
    ['a volume of 0 to 100', { volume: 0 }, { ...price, volume: 0 }],
    ['a volume above 100', { volume: 101 }, null],
    ['a fractional volume', { volume: 50.5 }, null],
    ['a null volume', { volume: null }, null],
    ['six plays', { repeats: 6 }, null],
    ['an unknown tone', { sound: 'gong' }, null],
    ['the silent tone', { sound: 'silent' }, { ...price, sound: 'silent' }],
    ['an empty account', { accountKey: '' }, null],
    ['an id with a dot', { id: 'a.b' }, null],
    ['an id of 80 characters', { id: 'x'.repeat(80) }, { ...price, id: 'x'.repeat(80) }],
    ['an id of 81 characters', { id: 'x'.repeat(81) }, null],
    ['a blank symbol', { symbol: '  ' }, null],
    ['a symbol with a control character', { symbol: 'EUR\u0085USD' }, null],
    ['a symbol of 257 characters', { symbol: 'S'.repeat(257) }, null],
    ['a price target of 0', { target: 0 }, null],
    ['a price rule with a due time', { dueAt: T }, null],
    ['an arming time of 0', { armedAt: 0 }, null],
    ['another kind', { kind: 'volume' }, null],
    ['a time rule with an offset of +3 h', {}, time, time],
    ['a time rule due at its arming', { dueAt: T }, null, time],
    ['a time rule whose offset is not a whole half hour', { dueAt: T + 2 * H + 60_000 }, null, time],
    ['a time rule with an offset of −14 h', { target: T + 2 * H, dueAt: T + 16 * H }, { ...time, target: T + 2 * H, dueAt: T + 16 * H }, time],
    ['a time rule with an offset of 14.5 h', { target: T + 2 * H, dueAt: T + 16.5 * H }, null, time],
    ['a time rule with a fractional target', { target: T + 5 * H + 0.5 }, null, time],
    ['a time rule without a due time', { dueAt: null }, null, time],
  ])('%s', (_, fields, expected, base = price) => {
    expect(read(fields, base)).toEqual(expected)
  })
})

describe('rule identity', () => {
  it('tells the same alert, an equal rule and a duplicate apart', () => {
    const renamed = { ...price, alertName: 'Top' }
    expect(sameAlert(price, renamed)).toBe(true)
    expect(equalRules(price, renamed)).toBe(false)
    expect(equalRules(price, { ...price })).toBe(true)
    expect(sameAlert(price, { ...price, armedAt: T + 1 })).toBe(false)
    expect(isDuplicate(price, { ...price, id: 'r-9', armedAt: T + 1, sound: 'bell' })).toBe(true)
    expect(isDuplicate(price, { ...price })).toBe(false)
    expect(isDuplicate(price, { ...price, id: 'r-9', target: 1.2 })).toBe(false)
    expect(isDuplicate(price, { ...price, id: 'r-9', accountKey: 'other' })).toBe(false)
  })
})

describe('chart alert sounds', () => {
  it.each<[unknown, unknown]>([
    [{ tone: 'harp', repeats: 3 }, { tone: 'harp', repeats: 3 }],
    [{ tone: 'harp', repeats: 3, volume: 40, alertName: ' Top ' }, { tone: 'harp', repeats: 3, volume: 40, alertName: 'Top' }],
    [{ tone: 'harp', repeats: 3, alertName: '' }, { tone: 'harp', repeats: 3 }],
    [{ tone: 'harp', repeats: 3, alertName: 'a\u202eb' }, null],
    [{ tone: 'harp', repeats: 0 }, null],
    [{ tone: 'harp', repeats: 1, volume: -1 }, null],
    [{ tone: 'horn', repeats: 1 }, null],
    ['bell', null],
  ])('%j → %j', (input, expected) => {
    expect(parseChartAlertSound(input)).toEqual(expected)
  })
})

import { alertKey, parseAlert, parseStoredAlert, type PlatformAlert } from './alertModel'
import { sanitizeAlertName } from './alertName'

const ACCOUNT = JSON.stringify(['/mt5/terminal64.exe', 111, 'Demo'])
const base: PlatformAlert = { accountKey: ACCOUNT, id: 'deal:7', category: 'orders', kind: 'fill', at: 1_700_000_000_000, detail: '#7 · 0.1 @ 1.1', read: false }
const levels = { before: { sl: 1.08, tp: 0 }, after: { sl: 1.085, tp: 1.1 } }
const impact = { currency: 'USD', before: { sl: -12.5, tp: null }, after: { sl: -8, tp: 40 } }

describe('platform alert field rules', () => {
  it.each<[string, Record<string, unknown>]>([
    ['empty account key', { accountKey: '' }],
    ['empty id', { id: '' }],
    ['unknown category', { category: 'news' }],
    ['time 0', { at: 0 }],
    ['time past 8.64e15', { at: 8.64e15 + 1 }],
    ['fractional time', { at: 1.5 }],
    ['detail missing', { detail: undefined }],
    ['symbol not a text', { symbol: 5 }],
    ['read not a boolean', { read: 'yes' }],
    ['position id 0', { positionId: 0 }],
    ['position id past 2^53', { positionId: 2 ** 53 }],
    ['exit without a position', { exit: 'closed' }],
    ['unknown exit', { positionId: 3, exit: 'gone' }],
    ['levels without a position', { levels }],
    ['levels with a non-finite price', { positionId: 3, levels: { before: { sl: 1, tp: 0 }, after: { sl: Infinity, tp: 0 } } }],
    ['chart sound without a tone', { chartSound: { repeats: 1 } }],
  ])('refuses %s', (_name, change) => {
    expect(parseAlert({ ...base, ...change })).toBeNull()
  })

  it('accepts the full record and passes unknown kinds and fields through', () => {
    const full = { ...base, symbol: 'EURUSD', positionId: 3, exit: 'partial', levels, levelImpact: impact, extra: 1 }
    expect(parseAlert(full)).toEqual(full)
    expect(parseAlert({ ...base, kind: 'something-new' })?.kind).toBe('something-new')
  })

  it.each<[string, Record<string, unknown>, Partial<PlatformAlert> | 'absent']>([
    ['an invalid level impact becomes null', { positionId: 3, levels, levelImpact: { ...impact, currency: 'US D' } }, { levelImpact: null }],
    ['a level impact without levels is dropped', { levelImpact: impact }, 'absent'],
    ['a level change filed under price moves to orders', { kind: 'position-levels-changed', category: 'price' }, { category: 'orders' }],
    ['a name is trimmed', { kind: 'chart-price-crossed', category: 'price', alertName: '  Top  ' }, { alertName: 'Top' }],
  ])('repairs: %s', (_name, change, expected) => {
    const alert = parseAlert({ ...base, ...change })
    expect(alert).not.toBeNull()
    if (expected === 'absent') expect(alert).not.toHaveProperty('levelImpact')
    else expect(alert).toMatchObject(expected)
  })

  it('drops a refused or empty name and keeps the alert', () => {
    expect(parseAlert({ ...base, alertName: 'a\u200fb' })).not.toHaveProperty('alertName')
    expect(parseAlert({ ...base, alertName: '   ' })).not.toHaveProperty('alertName')
  })

  it('accepts a stored alert only under the key its account and id rebuild', () => {
    const text = JSON.stringify(base)
    expect(parseStoredAlert(alertKey(ACCOUNT, 'deal:7'), text)).toEqual(base)
    expect(alertKey(ACCOUNT, 'deal:7')).toBe('kestrelvane.alerts.v1:' + JSON.stringify([ACCOUNT, 'deal:7']))
    expect(parseStoredAlert(alertKey(ACCOUNT, 'deal:8'), text)).toBeNull()
    expect(parseStoredAlert(alertKey(ACCOUNT, 'deal:7'), '{not json')).toBeNull()
  })
})

describe('sanitizeAlertName', () => {
  it.each<[unknown, string | null]>([
    ['  Breakout  ', 'Breakout'],
    ['Cafe\u0301', 'Café'],
    ['', ''],
    ['x'.repeat(64), 'x'.repeat(64)],
    ['x'.repeat(65), null],
    ['😀'.repeat(64), '😀'.repeat(64)],
    ['tab\there', null],
    ['mark\u200e', null],
    ['arabic mark\u061c', null],
    ['isolate\u2066', null],
    [42, null],
  ])('%j → %j', (input, expected) => {
    expect(sanitizeAlertName(input)).toBe(expected)
  })
})

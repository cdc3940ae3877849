import type { PlatformAlert } from './alertModel'
import { TEST_ACCOUNT, testAlert } from './fixtures'
import { LEVEL_CHANGE_TEXT } from './alertsPageText'
import type { ChartAlertRule } from './chartAlertRule'
import { groupAlerts, pendingRules, positionGroupKey, type AlertListRow } from './groupAlerts'
import { levelLegs } from './LevelChangeRow'

const A = TEST_ACCOUNT
const alert = testAlert

const opening = alert('deal:1', 100, { positionId: 7, symbol: 'EURUSD', read: true })
const stop = alert('deal:2', 300, { positionId: 7, kind: 'stop-loss', exit: 'closed', symbol: 'EURUSD' })
const levels = alert('levels:7:1', 200, { positionId: 7, kind: 'position-levels-changed', levels: { before: { sl: 1, tp: 0 }, after: { sl: 1.1, tp: 0 } } })
const refill = alert('deal:3', 150, { positionId: 7, symbol: 'EURUSD', read: true })
const drop = alert('connection:250:1', 250, { category: 'connection', kind: 'disconnected' })
const crossed = alert('chart:r1', 120, { category: 'price', kind: 'chart-price-crossed', symbol: 'XAUUSD', read: true })
const partial = alert('deal:9', 50, { positionId: 8, exit: 'partial', symbol: 'GBPUSD' })
const ALL = [stop, drop, levels, refill, crossed, opening, partial]

/** Rows as text: an alert by its id, a group by its position and its sections. */
const shape = (rows: AlertListRow[]) =>
  rows.map((r) =>
    r.type === 'alert' ? r.alert.id : { position: r.positionId, symbol: r.symbol, exits: r.exits.map((a) => a.id), levels: r.levels.map((a) => a.id), fills: r.fills.map((a) => a.id) },
  )

describe('groupAlerts', () => {
  const group7 = { position: 7, symbol: 'EURUSD', exits: ['deal:2'], levels: ['levels:7:1'], fills: ['deal:3', 'deal:1'] }
  it.each<[string, Parameters<typeof groupAlerts>[1], string[], unknown[]]>([
    ['all: a group stands where its newest event does', 'all', [], [group7, 'connection:250:1', 'chart:r1', { position: 8, symbol: 'GBPUSD', exits: ['deal:9'], levels: [], fills: [] }]],
    [
      'unread: the opening is listed though read',
      'unread',
      [],
      [{ ...group7, fills: ['deal:1'] }, 'connection:250:1', { position: 8, symbol: 'GBPUSD', exits: ['deal:9'], levels: [], fills: [] }],
    ],
    ['unread with the group pinned keeps its read events', 'unread', [JSON.stringify([A, 7])], [group7, 'connection:250:1', { position: 8, symbol: 'GBPUSD', exits: ['deal:9'], levels: [], fills: [] }]],
    ['price', 'price', [JSON.stringify([A, 7])], ['chart:r1']],
    ['connection', 'connection', [], ['connection:250:1']],
    ['time', 'time', [], []],
  ])('%s', (_, filter, pinned, expected) => {
    expect(shape(groupAlerts(ALL, filter, new Set(pinned)))).toEqual(expected)
  })

  it('takes the symbol of the first event when the position has no opening fill', () => {
    const rows = groupAlerts([alert('deal:5', 10, { positionId: 3, exit: 'out', symbol: 'XAUUSD' })], 'all', new Set())
    expect(rows).toMatchObject([{ type: 'group', opening: null, symbol: 'XAUUSD' }])
  })
})

describe('positionGroupKey', () => {
  it.each<[string, Partial<PlatformAlert>, string | null]>([
    ['a fill of a position', { positionId: 7 }, JSON.stringify([A, 7])],
    ['a take profit', { positionId: 7, kind: 'take-profit', exit: 'out' }, JSON.stringify([A, 7])],
    ['a fill without a position', {}, null],
    ['a pending order event', { positionId: 7, kind: 'pending-filled' }, null],
    ['a rejected request', { positionId: 7, kind: 'request-rejected' }, null],
    ['a level change filed as price', { positionId: 7, kind: 'position-levels-changed', category: 'price' }, null],
    ['position 0', { positionId: 0 }, null],
    ['an unsafe position', { positionId: 2 ** 53 }, null],
  ])('%s', (_, more, key) => {
    expect(positionGroupKey(alert('x', 1, more))).toBe(key)
  })
})

describe('pendingRules', () => {
  const rule = (id: string, kind: 'price' | 'time', armedAt: number): ChartAlertRule => ({
    accountKey: A,
    id,
    kind,
    symbol: 'EURUSD',
    target: kind === 'price' ? 1.1 : armedAt + 3_600_000,
    armedAt,
    dueAt: kind === 'price' ? null : armedAt + 1,
    sound: 'bell',
    repeats: 1,
  })
  const rules = [rule('r1', 'price', 10), rule('r2', 'price', 30), rule('r3', 'time', 20)]
  it.each<[Parameters<typeof pendingRules>[2], string[]]>([
    ['all', ['r2', 'r3']],
    ['price', ['r2']],
    ['time', ['r3']],
    ['unread', []],
    ['orders', []],
  ])('%s lists %j (r1 has fired already)', (filter, ids) => {
    expect(pendingRules(rules, ALL, filter).map((r) => r.id)).toEqual(ids)
  })
})

describe('level change legs', () => {
  const en = LEVEL_CHANGE_TEXT.en
  const legs = (before: { sl: number; tp: number }, after: { sl: number; tp: number }, impact: PlatformAlert['levelImpact'], language: 'en' | 'ar' = 'en') =>
    levelLegs({ before, after }, impact, '#51 · EURUSD', language, en).map((l) => ({
      side: l.side,
      before: l.before.text,
      change: l.change?.text ?? null,
      after: l.after.text,
      label: l.label,
    }))

  it('shows prices, "—" and "Not set" for a removed stop loss without estimates', () => {
    expect(legs({ sl: 1.085, tp: 1.2 }, { sl: 0, tp: 1.2 }, null)).toEqual([
      { side: 'sl', before: '1.085', change: null, after: '—', label: 'Stop loss · Before: 1.085 · After: Not set · #51 · EURUSD' },
    ])
  })

  it('shows money and the change when both estimates are known, rounded to their decimals', () => {
    const impact = { currency: 'USD', before: { sl: -50, tp: null }, after: { sl: -25.5, tp: 80.25 } }
    expect(legs({ sl: 1.08, tp: 0 }, { sl: 1.09, tp: 1.1 }, impact)).toEqual([
      {
        side: 'sl',
        before: '-$50',
        change: '+$24.5',
        after: '-$25.5',
        label: 'Stop loss · Before: 1.08 (Estimated P&L: -$50 USD) · Δ +$24.5 · After: 1.09 (Estimated P&L: -$25.5 USD) · #51 · EURUSD',
      },
      { side: 'tp', before: '—', change: null, after: '+$80.25', label: 'Take profit · Before: Not set · After: 1.1 (Estimated P&L: +$80.25 USD) · #51 · EURUSD' },
    ])
  })

  it('falls back to prices when a set level has no estimate, and writes other units after the number', () => {
    const partial = { currency: 'USD', before: { sl: -50, tp: null }, after: { sl: null, tp: null } }
    expect(legs({ sl: 1.08, tp: 0 }, { sl: 1.09, tp: 0 }, partial).map((l) => [l.before, l.after])).toEqual([['1.08', '1.09']])
    const points = { currency: 'pts', before: { sl: 0.1 + 0.2, tp: null }, after: { sl: 0, tp: null } }
    expect(legs({ sl: 1.08, tp: 0 }, { sl: 1.09, tp: 0 }, points).map((l) => [l.before, l.change, l.after])).toEqual([
      ['+0.30000000000000004\u00a0pts', '-0.30000000000000004\u00a0pts', '0\u00a0pts'],
    ])
  })
})

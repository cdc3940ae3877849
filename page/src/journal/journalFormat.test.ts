import { makeLocale } from '../i18n/locale'
import { barHeight, formatDuration, periodGroups, rangeLabel } from './journalFormat'
import { JOURNAL_TEXT } from './journalText'
import { DEFAULT_JOURNAL_RANGE, type JournalRange } from './range'

const DAY = 86_400_000
const MIN = 60_000

describe('formatDuration', () => {
  const en = JOURNAL_TEXT.en.duration
  it.each([
    [0, '0m'],
    [29_000, '0m'],
    [59 * MIN + 30_000, '1h 0m'],
    [25 * 60 * MIN, '1d 1h'],
    [2 * DAY + 59 * MIN, '2d 0h'],
    [-5 * MIN, '0m'],
  ])('%d ms reads %s', (ms, text) => {
    expect(formatDuration(ms, en, makeLocale('en'))).toBe(text)
  })

  it.each([
    ['ru', 5 * 60 * MIN, '5 ч 0 мин'],
    ['zh', 5 * 60 * MIN + 40 * MIN, '5小时 40分'],
    ['es', 40 * MIN, '40 min'],
    // Right-to-left languages keep each count as an isolated left-to-right run.
    ['ar', 5 * 60 * MIN, '\u20665\u2069 س \u20660\u2069 د'],
    ['fa', 26 * 60 * MIN, '\u20661\u2069 روز \u20662\u2069 ساعت'],
    ['hi', 5 * 60 * MIN, '5 घं 0 मि'],
    ['pt', 1234 * DAY, '1.234 d 0 h'],
  ] as const)('in %s, %d ms reads %s', (code, ms, text) => {
    expect(formatDuration(ms, JOURNAL_TEXT[code].duration, makeLocale(code))).toBe(text)
  })

  it('carries no Latin unit letter outside English, Spanish and Portuguese', () => {
    for (const code of ['ru', 'zh', 'ar', 'fa', 'hi'] as const) {
      expect(formatDuration(2 * DAY + 3 * 60 * MIN, JOURNAL_TEXT[code].duration, makeLocale(code))).not.toMatch(/[a-z]/i)
      expect(formatDuration(3 * 60 * MIN + 7 * MIN, JOURNAL_TEXT[code].duration, makeLocale(code))).not.toMatch(/[a-z]/i)
    }
  })
})

describe('periodGroups', () => {
  /** n trades closed one per UTC day from 2026-01-05 (a Monday), profit 1 each. */
  const daily = (n: number) => Array.from({ length: n }, (_, i) => ({ profit: 1, closedAt: Date.UTC(2026, 0, 5 + i, 10) }))

  it.each([
    [29, 'day', 29],
    [30, 'week', 5],
    [89, 'week', 13],
    [90, 'month', 4],
  ] as const)('%d trades make %s groups', (n, kind, groups) => {
    const g = periodGroups(daily(n))
    expect(g.every((x) => x.kind === kind)).toBe(true)
    expect(g).toHaveLength(groups)
    expect(g.reduce((s, x) => s + x.trades.length, 0)).toBe(n)
    expect(g.map((x) => x.start)).toEqual([...g.map((x) => x.start)].sort((a, b) => a - b))
  })

  it('puts a Sunday in the week of the Monday before and rounds each group to cents', () => {
    const trades = [
      ...daily(28),
      { profit: 0.105, closedAt: Date.UTC(2026, 1, 8, 23, 59) }, // Sunday 8 February
      { profit: 0.2, closedAt: Date.UTC(2026, 1, 2, 0, 0) }, // Monday 2 February
    ]
    const week = periodGroups(trades).find((g) => g.start === Date.UTC(2026, 1, 2))!
    expect(week).toMatchObject({ kind: 'week', end: Date.UTC(2026, 1, 9), profit: 0.31 })
    expect(week.trades.map((t) => t.profit)).toEqual([0.105, 0.2])
  })

  it('ends a month group on the first of the next month', () => {
    const trades = Array.from({ length: 90 }, (_, i) => ({ profit: -1, closedAt: Date.UTC(2025, 11, 1) + i * 3600_000 }))
    const [december] = periodGroups([...trades, { profit: 5, closedAt: Date.UTC(2026, 1, 28, 23) }])
    expect(december).toMatchObject({ start: Date.UTC(2025, 11, 1), end: Date.UTC(2026, 0, 1), profit: -90 })
  })
})

describe('barHeight', () => {
  it.each([
    [0.5, 1000, 8],
    [1000, 1000, 100],
    [-250, 1000, 25],
    [0.4, 0.5, 40],
    [0, 0, 8],
  ])('%d of largest %d is %d %%', (v, largest, pct) => {
    expect(barHeight(v, largest)).toBeCloseTo(pct, 10)
  })
})

describe('rangeLabel', () => {
  const t = JOURNAL_TEXT.en
  const loc = makeLocale('en')
  const custom: JournalRange = { range: 'Custom', customStart: '2026-10-01', customEnd: '2026-10-07' }
  const start = new Date(2026, 9, 1).getTime()
  const end = new Date(2026, 9, 8).getTime()

  it.each<[string, JournalRange, Parameters<typeof rangeLabel>[1], string]>([
    ['a preset', { ...DEFAULT_JOURNAL_RANGE, range: '1W' }, null, 'Last 7 days'],
    ['All', { ...DEFAULT_JOURNAL_RANGE, range: 'All' }, { status: 'ready', window: { start: null, end: null } }, 'All closed trades'],
    ['Custom before the view is ready', custom, null, 'Custom range'],
    ['Custom while invalid', custom, { status: 'invalid' }, 'Custom range'],
    ['Custom with an open end', custom, { status: 'ready', window: { start, end: null } }, 'Custom range'],
    ['Custom with both ends', custom, { status: 'ready', window: { start, end } }, 'Oct 1, 2026 – Oct 7, 2026'],
  ])('%s', (_name, range, view, text) => {
    expect(rangeLabel(range, view, t, loc)).toBe(text)
  })
})

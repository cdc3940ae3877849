import { DEFAULT_JOURNAL_RANGE, journalRangeReducer, resolveJournalRange, type JournalRange } from './range'

const NOW = Date.UTC(2026, 9, 20, 16, 58, 12)
const DAY = 86_400_000
const custom = (customStart: string, customEnd: string): JournalRange => ({ range: 'Custom', customStart, customEnd })

describe('resolveJournalRange', () => {
  it.each<[JournalRange['range'], number | null]>([
    ['1D', NOW - DAY],
    ['1W', NOW - 7 * DAY],
    ['1M', NOW - 30 * DAY],
    ['All', null],
  ])('preset %s reaches back from now with an open end', (range, start) => {
    expect(resolveJournalRange({ ...DEFAULT_JOURNAL_RANGE, range }, NOW)).toEqual({ ok: true, window: { start, end: null } })
  })

  it('covers both calendar days of a custom range in the computer’s zone', () => {
    expect(resolveJournalRange(custom('2026-02-03', '2026-02-03'), NOW)).toEqual({
      ok: true,
      window: { start: new Date(2026, 1, 3).getTime(), end: new Date(2026, 1, 4).getTime() },
    })
    expect(resolveJournalRange(custom('2026-12-30', '2027-01-01'), NOW)).toEqual({
      ok: true,
      window: { start: new Date(2026, 11, 30).getTime(), end: new Date(2027, 0, 2).getTime() },
    })
  })

  it.each<[string, JournalRange, string, string[]]>([
    ['both empty', custom('', ''), 'missing-both', ['start', 'end']],
    ['no start', custom('', '2026-02-03'), 'missing-start', ['start']],
    ['no end', custom('2026-02-03', ''), 'missing-end', ['end']],
    ['a day that does not exist', custom('2026-02-30', '2026-03-02'), 'invalid-start', ['start']],
    ['a month 13', custom('2026-02-01', '2026-13-01'), 'invalid-end', ['end']],
    ['a date without its zeros', custom('2026-2-03', '2026-02-04'), 'invalid-start', ['start']],
    ['the end before the start', custom('2026-02-04', '2026-02-03'), 'end-before-start', ['end']],
  ])('refuses %s', (_, range, error, fields) => {
    expect(resolveJournalRange(range, NOW)).toEqual({ ok: false, error, fields })
  })

  it('reads a date of a year below 100 as that year', () => {
    const r = resolveJournalRange(custom('0050-01-01', '0050-01-01'), NOW)
    expect(r.ok && new Date(r.window.start!).getFullYear()).toBe(50)
  })

  describe('in a zone with daylight saving', () => {
    const zone = process.env.TZ
    beforeAll(() => void (process.env.TZ = 'America/New_York'))
    afterAll(() => void (zone === undefined ? delete process.env.TZ : (process.env.TZ = zone)))

    it('covers a 23-hour day whole', () => {
      const r = resolveJournalRange(custom('2026-03-08', '2026-03-08'), NOW)
      expect(r).toEqual({ ok: true, window: { start: Date.UTC(2026, 2, 8, 5), end: Date.UTC(2026, 2, 9, 4) } })
    })
  })
})

describe('journalRangeReducer', () => {
  const anchor = new Date(2026, 9, 20, 0, 30).getTime()

  it('fills an empty custom range with the seven days ending on the anchor’s day', () => {
    expect(journalRangeReducer(DEFAULT_JOURNAL_RANGE, { type: 'range', range: 'Custom', anchor })).toEqual(custom('2026-10-14', '2026-10-20'))
    expect(journalRangeReducer(DEFAULT_JOURNAL_RANGE, { type: 'range', range: 'Custom', anchor: new Date(2026, 2, 3, 23).getTime() })).toEqual(
      custom('2026-02-25', '2026-03-03'),
    )
  })

  it('keeps dates already chosen, sets one date at a time and resets to the default', () => {
    const chosen = custom('2026-01-01', '')
    expect(journalRangeReducer({ ...chosen, range: '1W' }, { type: 'range', range: 'Custom', anchor })).toEqual(chosen)
    expect(journalRangeReducer(chosen, { type: 'range', range: 'All' })).toEqual({ ...chosen, range: 'All' })
    expect(journalRangeReducer(chosen, { type: 'end', value: '2026-01-05' })).toEqual(custom('2026-01-01', '2026-01-05'))
    expect(journalRangeReducer(chosen, { type: 'start', value: '' })).toEqual(custom('', ''))
    expect(journalRangeReducer(chosen, { type: 'reset' })).toEqual({ range: '1M', customStart: '', customEnd: '' })
  })
})

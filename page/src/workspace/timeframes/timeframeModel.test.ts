import { describe, expect, it } from 'vitest'
import { DEFAULT_FAVORITE_TIMEFRAMES, timeframeRecord } from '../../chart-engine/index'
import { makeLocale } from '../../i18n/locale'
import { WORKSPACE_TEXT } from '../text/workspaceText'
import { CLOCK_UNKNOWN, barItems, clockLabel, clockReading, nextClockDelay, timeframeName, toggleFavorite, wrapIndex } from './timeframeModel'

const H = 3_600_000
const ivs = (fav: Iterable<string>, current: string) => barItems(new Set(fav), current).map((r) => r.iv)

describe('timeframe bar items', () => {
  it.each([
    ['the six defaults', DEFAULT_FAVORITE_TIMEFRAMES, '1h', ['1m', '5m', '15m', '1h', '4h', '1D']],
    ['a current timeframe that is no favourite, in table order', DEFAULT_FAVORITE_TIMEFRAMES, '2h', ['1m', '5m', '15m', '1h', '2h', '4h', '1D']],
    ['the current one after its star was removed', toggleFavorite(new Set(DEFAULT_FAVORITE_TIMEFRAMES), '4h'), '4h', ['1m', '5m', '15m', '1h', '4h', '1D']],
    ['favourites outside the menu left out', ['7m', '1W', '1m'], '1M', ['1m', '1W', '1M']],
  ])('%s', (_, fav, current, want) => {
    expect(ivs(fav, current)).toEqual(want)
  })

  it('move with wrap-around at both ends', () => {
    expect([wrapIndex(0, -1, 6), wrapIndex(5, 1, 6), wrapIndex(2, 1, 6), wrapIndex(-1, 1, 6), wrapIndex(-1, -1, 6), wrapIndex(0, 1, 0)]).toEqual([5, 0, 3, 0, 5, -1])
  })
})

describe('timeframe names', () => {
  it.each([
    ['en', '1h', '1 hour'],
    ['en', '4h', '4 hours'],
    ['en', '15m', '15 minutes'],
    ['en', '1D', '1 day'],
    ['en', '1W', '1 week'],
    ['en', '1M', '1 month'],
    ['ru', '1h', '1 час'],
    ['ru', '2h', '2 часа'],
    ['ru', '12h', '12 часов'],
    ['ru', '1W', '1 неделя'],
    // Numbers stay a left-to-right run inside Arabic text.
    ['ar', '1h', '\u20661\u2069 ساعة'],
    ['ar', '2h', '\u20662\u2069 ساعتان'],
    ['ar', '3m', '\u20663\u2069 دقائق'],
    ['zh', '4h', '4 小时'],
    ['pt', '1M', '1 mês'],
  ] as const)('%s %s reads "%s"', (lang, iv, want) => {
    expect(timeframeName(WORKSPACE_TEXT[lang], makeLocale(lang), timeframeRecord(iv))).toBe(want)
  })
})

describe('the clock', () => {
  // 2027-01-04 21:59:58.250 UTC.
  const now = Date.UTC(2027, 0, 4, 21, 59, 58, 250)
  const zone = (offset: number) => () => offset

  it.each([
    ['broker UTC+3', 3 * H, 'broker', 0, '00:59:58', 'UTC+3'],
    ['broker UTC−4 with the minus sign', -4 * H, 'broker', 0, '17:59:58', 'UTC\u22124'],
    ['broker UTC+5:30', 5.5 * H, 'broker', 0, '03:29:58', 'UTC+5:30'],
    ['local time in a UTC+1 zone, broker at UTC+2', 2 * H, 'local', 1 * H, '22:59:58', 'UTC+1'],
    ['local time in a UTC−9:30 zone', 2 * H, 'local', -9.5 * H, '12:29:58', 'UTC\u22129:30'],
  ] as const)('%s', (_, offset, mode, local, time, label) => {
    expect(clockReading(now, offset, mode, zone(local))).toEqual({ time, offset: label, mode, unavailable: false })
  })

  it('shows "--:--:--" and no offset until the broker offset is known, in either mode', () => {
    for (const mode of ['broker', 'local'] as const) {
      expect(clockReading(now, null, mode, zone(H))).toEqual({ time: CLOCK_UNKNOWN, offset: '', mode, unavailable: true })
    }
  })

  it('labels its mode and how to switch', () => {
    const t = WORKSPACE_TEXT.en
    expect(clockLabel(t, clockReading(now, H, 'broker', zone(0)))).toBe('Broker/Server time · Click to switch')
    expect(clockLabel(t, clockReading(now, H, 'local', zone(0)))).toBe('Local system time · Click to switch')
    expect(clockLabel(t, clockReading(now, null, 'local', zone(0)))).toBe('Local time (unavailable) · Click to switch')
    expect(clockLabel(t, clockReading(now, null, 'broker', zone(0)))).toBe('Broker/Server time · Click to switch')
  })

  it('ticks 5 ms after each next whole second', () => {
    expect([nextClockDelay(1000), nextClockDelay(1999), nextClockDelay(1250), nextClockDelay(1005)]).toEqual([1005, 6, 755, 1000])
  })
})

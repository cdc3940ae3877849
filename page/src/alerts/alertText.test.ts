import { LANGUAGE_CODES } from '../i18n/languages'
import { ALERT_KINDS, type PlatformAlert } from './alertModel'
import { ALERT_KIND_TEXT, alertText } from './alertText'

const alert = (over: Partial<PlatformAlert>): PlatformAlert => ({
  accountKey: 'k',
  id: 'i',
  category: 'orders',
  kind: 'fill',
  at: 1,
  detail: '#7 · 0.1 @ 1.1',
  read: false,
  ...over,
})
const LRI = '\u2066'
const PDI = '\u2069'

describe('alertText', () => {
  it.each<[string, Partial<PlatformAlert>, string, string]>([
    ['a plain kind', { kind: 'pending-placed' }, 'Pending order placed', '#7 · 0.1 @ 1.1'],
    ['an unknown kind, by its category', { kind: 'margin-call', category: 'connection', detail: '' }, 'Connection', ''],
    ['a fill that closed its position', { positionId: 3, exit: 'closed' }, 'Position closed', '#7 · 0.1 @ 1.1'],
    ['a fill that closed part of it', { positionId: 3, exit: 'partial' }, 'Position partially closed', '#7 · 0.1 @ 1.1'],
    ['a stop loss with its exit', { kind: 'stop-loss', positionId: 3, exit: 'out' }, 'Stop loss triggered · Exit deal', '#7 · 0.1 @ 1.1'],
    ['a named chart alert', { kind: 'chart-price-crossed', category: 'price', alertName: 'Top', detail: '1.1 · Bid 1.0999 → 1.1' }, 'Top', 'Chart price alert triggered · 1.1 · Bid 1.0999 → 1.1'],
    ['an unnamed chart alert', { kind: 'chart-time-crossed', category: 'time', detail: '2026-01-01T12:00:00.000Z' }, 'Chart time alert triggered', '2026-01-01T12:00:00.000Z'],
    [
      'a level change, only the levels that moved',
      { kind: 'position-levels-changed', positionId: 3, detail: '', levels: { before: { sl: 1.08, tp: 1.1 }, after: { sl: 1.085, tp: 1.1 } } },
      'Position SL/TP changed',
      'SL 1.08 → 1.085',
    ],
    [
      'a level change with a detail, both legs',
      { kind: 'position-levels-changed', positionId: 3, detail: 'EURUSD', levels: { before: { sl: 1.08, tp: 0 }, after: { sl: 0, tp: 1.1 } } },
      'Position SL/TP changed',
      'EURUSD · SL 1.08 → 0 · TP 0 → 1.1',
    ],
  ])('%s', (_name, over, title, detail) => {
    expect(alertText(alert(over), 'en')).toEqual({ title, detail })
  })

  it('keeps each level leg left to right in Arabic and Persian', () => {
    const levels = { before: { sl: 1.08, tp: 0 }, after: { sl: 1.085, tp: 1.2 } }
    for (const lang of ['ar', 'fa'] as const) {
      const { detail } = alertText(alert({ kind: 'position-levels-changed', positionId: 3, detail: '', levels }), lang)
      expect(detail).toBe(LRI + 'SL 1.08 → 1.085' + PDI + ' · ' + LRI + 'TP 0 → 1.2' + PDI)
    }
  })

  it('titles every kind in every language', () => {
    for (const lang of LANGUAGE_CODES) {
      const titles = ALERT_KINDS.map((kind) => alertText(alert({ kind, exit: undefined }), lang).title)
      expect(new Set(titles).size).toBe(ALERT_KINDS.length)
      expect(titles).toEqual(ALERT_KINDS.map((k) => ALERT_KIND_TEXT[lang][k]))
    }
  })
})

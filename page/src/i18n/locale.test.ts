import { LANGUAGES, LANGUAGE_CODES, formattingLocale, isLanguageCode, type LanguageCode } from './languages'
import { makeLocale, plural } from './locale'

const T = Date.UTC(2026, 9, 20, 16, 58, 12)
const LRI = '\u2066'
const PDI = '\u2069'

// Per language: money, signedMoney, a sub-cent signedMoney, integer, fixed, pct, fixedPct,
// signedPct, marginLevel, a UTC date and a list of three.
const CASES: Record<LanguageCode, string[]> = {
  en: ['-$1,234.50', '−$1,234.50', '€0.00', '1,234,568', '1.08540', '12.3%', '5.00%', '+1.50%', '2,540.6%', 'Oct 20, 2026, 04:58 PM', 'A, B and C'],
  ru: ['-1\u00a0234,50\u00a0$', '−1\u00a0234,50\u00a0$', '0,00\u00a0€', '1\u00a0234\u00a0568', '1,08540', '12,3\u00a0%', '5,00\u00a0%', '+1,50\u00a0%', '2\u00a0540,6\u00a0%', '20 окт. 2026 г., 16:58', 'A, B и C'],
  zh: ['-US$1,234.50', '−US$1,234.50', '€0.00', '1,234,568', '1.08540', '12.3%', '5.00%', '+1.50%', '2,540.6%', '2026年10月20日 16:58', 'A、B和C'],
  es: ['-1234,50\u00a0US$', '−1234,50\u00a0US$', '0,00\u00a0€', '1.234.568', '1,08540', '12,3\u00a0%', '5,00\u00a0%', '+1,50\u00a0%', '2540,6\u00a0%', '20 oct 2026, 16:58', 'A, B y C'],
  ar: [
    LRI + '\u200f\u200e-1,234.50\u00a0US$' + PDI,
    LRI + '−\u200f1,234.50\u00a0US$' + PDI,
    LRI + '\u200f0.00\u00a0€' + PDI,
    LRI + '1,234,568' + PDI,
    LRI + '1.08540' + PDI,
    LRI + '12.3\u200e%\u200e' + PDI,
    LRI + '5.00\u200e%\u200e' + PDI,
    LRI + '+1.50\u200e%\u200e' + PDI,
    LRI + '2,540.6\u200e%\u200e' + PDI,
    '20 أكتوبر 2026، 04:58 م',
    'A، B وC',
  ],
  fa: [
    LRI + '\u200e−\u200e$\u00a01,234.50' + PDI,
    LRI + '−\u200e$\u00a01,234.50' + PDI,
    LRI + '\u200e€\u00a00.00' + PDI,
    LRI + '1,234,568' + PDI,
    LRI + '1.08540' + PDI,
    LRI + '12.3%' + PDI,
    LRI + '5.00%' + PDI,
    LRI + '+1.50%' + PDI,
    LRI + '2,540.6%' + PDI,
    '20 اکتبر 2026، 16:58',
    'A، B و C',
  ],
  hi: ['-$1,234.50', '−$1,234.50', '€0.00', '12,34,568', '1.08540', '12.3%', '5.00%', '+1.50%', '2,540.6%', '20 अक्टू॰ 2026, 04:58 pm', 'A, B और C'],
  pt: ['-US$\u00a01.234,50', '−US$\u00a01.234,50', '€\u00a00,00', '1.234.568', '1,08540', '12,3%', '5,00%', '+1,50%', '2.540,6%', '20 de out. de 2026, 16:58', 'A, B e C'],
}

describe('formatter set', () => {
  it.each(LANGUAGE_CODES)('formats numbers, money, dates and lists in %s', (code) => {
    const l = makeLocale(code)
    expect([
      l.money(-1234.5, 'USD'),
      l.signedMoney(-1234.5, 'USD'),
      l.signedMoney(0.004, 'EUR'),
      l.integer(1234567.5),
      l.fixed(1.0854, 5),
      l.pct(12.345),
      l.fixedPct(5, 2),
      l.signedPct(1.5),
      l.marginLevel(2540.56),
      l.date(T, { year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit', timeZone: 'UTC' }),
      l.list(['A', 'B', 'C']),
    ]).toEqual(CASES[code])
  })

  it('uses the real minus sign, never the hyphen, for signed values', () => {
    const en = makeLocale('en')
    expect(en.signedMoney(-1234.5, 'USD')).toBe('\u2212$1,234.50')
    expect(en.signedMoney(1234.5, 'USD')).toBe('+$1,234.50')
    expect(en.signedMoney(0, 'USD')).toBe('$0.00')
    expect(en.signedPct(-0.254)).toBe('\u22120.25%')
    expect(en.signedPct(0.001)).toBe('0.00%')
  })

  it('keeps Latin digits and the Gregorian calendar in every language', () => {
    for (const code of LANGUAGE_CODES) {
      const l = makeLocale(code)
      expect(l.integer(1234).replace(/[\u2066\u2069]/g, '')).toMatch(/^1\D?234$/)
      expect(l.date(T, { year: 'numeric', timeZone: 'UTC' })).toContain('2026')
    }
    expect(makeLocale('fa').integer(1234)).toBe(LRI + '1,234' + PDI)
    expect(formattingLocale('fa')).toBe('fa-IR-u-ca-gregory-nu-latn')
  })

  it('gives an unisolated em dash for a missing margin level in every language', () => {
    for (const code of LANGUAGE_CODES) expect(makeLocale(code).marginLevel(null)).toBe('—')
  })

  it('isolates only in right-to-left languages; dates stay unisolated', () => {
    expect(makeLocale('ar').ltr('#5012345')).toBe(LRI + '#5012345' + PDI)
    expect(makeLocale('en').ltr('#5012345')).toBe('#5012345')
    expect(makeLocale('ar').date(T, { year: 'numeric', timeZone: 'UTC' })).toBe('2026')
  })

  it('joins lists of every length', () => {
    const en = makeLocale('en')
    expect(en.list([])).toBe('')
    expect(en.list(['Alpha'])).toBe('Alpha')
    expect(en.list(['Alpha', 'Beta'])).toBe('Alpha and Beta')
    expect(makeLocale('ar').list(['عام', 'إشعارات', 'مظهر'])).toBe('عام، إشعارات ومظهر')
  })

  it('survives values the platform refuses', () => {
    const en = makeLocale('en')
    expect(en.money(5, 'not a currency')).toBe('5.00\u00a0not a currency')
    expect(en.date(Number.NaN)).toBe('—')
    expect(en.date(T, { timeZone: 'Nowhere/Atlantis' })).toBe('—')
    expect(en.fixed(1.5, 500)).toBe('1.' + '5'.padEnd(20, '0'))
  })

  it('builds one formatter set per language', () => {
    expect(makeLocale('ru')).toBe(makeLocale('ru'))
    expect(makeLocale('ru').dir).toBe('ltr')
    expect(makeLocale('fa').dir).toBe('rtl')
    expect(makeLocale('ar').tag).toBe('ar')
  })
})

describe('plural forms', () => {
  const arabic = { one: 'one', two: 'two', few: 'few', many: 'many', other: 'other' }
  it.each([
    ['ar', 0, 'other'],
    ['ar', 1, 'one'],
    ['ar', 2, 'two'],
    ['ar', 5, 'few'],
    ['ar', 11, 'many'],
    ['ar', 100, 'other'],
  ] as const)('%s %d → %s', (code, count, form) => {
    expect(plural(code, count, arabic)).toBe(form)
  })

  it('follows each language’s own rules', () => {
    const ru = { one: 'лот', few: 'лота', many: 'лотов', other: 'лота' }
    expect([1, 3, 5, 21, 0.5].map((n) => plural('ru', n, ru))).toEqual(['лот', 'лота', 'лотов', 'лот', 'лота'])
    expect(plural('en', 1, { one: 'alert', other: 'alerts' })).toBe('alert')
    expect(plural('en', 0, { one: 'alert', other: 'alerts' })).toBe('alerts')
    expect(plural('fr' as LanguageCode, 1, { other: 'x' })).toBe('x')
  })
})

describe('language table', () => {
  it('lists eight languages in menu order with ar and fa right to left', () => {
    expect(LANGUAGE_CODES).toEqual(['en', 'ru', 'zh', 'es', 'ar', 'fa', 'hi', 'pt'])
    expect(LANGUAGES.filter((l) => l.dir === 'rtl').map((l) => l.code)).toEqual(['ar', 'fa'])
    expect(isLanguageCode('pt')).toBe(true)
    expect(isLanguageCode('de')).toBe(false)
    expect(isLanguageCode(undefined)).toBe(false)
  })
})

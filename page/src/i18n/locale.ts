// Per-language formatters: numbers, money, percentages, dates, lists and plural forms.
import { formattingLocale, languageInfo, type LanguageCode, type TextDirection } from './languages'

export interface Locale {
  readonly locale: LanguageCode
  readonly dir: TextDirection
  readonly tag: string
  /** Keeps a run left-to-right inside right-to-left text (isolated); unchanged in ltr languages. */
  ltr(text: string): string
  /** Currency style with exactly two fraction digits, in the locale's own negative style. */
  money(value: number, currency: string): string
  /** "+", "−" or nothing, then the money of the absolute value. */
  signedMoney(value: number, currency: string): string
  fixed(value: number, digits: number): string
  integer(value: number): string
  /** The value read as percent (12.5 → 12.5 %) with 0 to `mostDigits` fraction digits. */
  pct(value: number, mostDigits?: number): string
  fixedPct(value: number, digits: number): string
  signedPct(value: number): string
  /** "—" for null, else percent with 0 to 1 fraction digits. */
  marginLevel(value: number | null): string
  /** Milliseconds since the epoch, formatted with the given options (not isolated). */
  date(time: number, options?: Intl.DateTimeFormatOptions): string
  list(items: readonly string[]): string
}

const LRI = '\u2066'
const PDI = '\u2069'
const MINUS = '\u2212'
export const EM_DASH = '\u2014'

const LIST_JOIN: Readonly<Record<LanguageCode, readonly [separator: string, last: string]>> = {
  en: [', ', ' and '],
  ru: [', ', ' и '],
  zh: ['、', '和'],
  es: [', ', ' y '],
  ar: ['، ', ' و'],
  fa: ['، ', ' و '],
  hi: [', ', ' और '],
  pt: [', ', ' e '],
}

// Formatters are costly to build; one per language and option set is enough.
const numberFormats = new Map<string, Intl.NumberFormat>()
const dateFormats = new Map<string, Intl.DateTimeFormat>()
const pluralRules = new Map<string, Intl.PluralRules>()

function cacheKey(code: LanguageCode, options: object | undefined): string {
  return code + '|' + JSON.stringify(options ?? {})
}

function numberFormat(code: LanguageCode, options: Intl.NumberFormatOptions): Intl.NumberFormat {
  const key = cacheKey(code, options)
  let f = numberFormats.get(key)
  if (!f) numberFormats.set(key, (f = new Intl.NumberFormat(formattingLocale(code), options)))
  return f
}

function dateFormat(code: LanguageCode, options: Intl.DateTimeFormatOptions | undefined): Intl.DateTimeFormat {
  const key = cacheKey(code, options)
  let f = dateFormats.get(key)
  if (!f) dateFormats.set(key, (f = new Intl.DateTimeFormat(formattingLocale(code), options)))
  return f
}

function rulesOf(code: LanguageCode): Intl.PluralRules {
  let r = pluralRules.get(code)
  if (!r) pluralRules.set(code, (r = new Intl.PluralRules(formattingLocale(code))))
  return r
}

export type PluralForms<T = string> = Partial<Record<Intl.LDMLPluralRule, T>> & { other: T }

/** The form of `count` by the language's plural rules; "other" when the forms lack its category. */
export function plural<T>(code: LanguageCode, count: number, forms: PluralForms<T>): T {
  const category = rulesOf(code).select(count)
  return forms[category] ?? forms.other
}

// 20 is the most fraction digits every supported engine accepts.
function clampDigits(digits: number): number {
  return Number.isFinite(digits) ? Math.min(20, Math.max(0, Math.trunc(digits))) : 0
}

// A value that shows as zero at the given precision carries no sign, so a tiny loss never
// reads "−$0.00".
function signOf(value: number, digits: number): string {
  const shown = Number(Math.abs(value).toFixed(digits))
  if (!(shown > 0)) return ''
  return value > 0 ? '+' : MINUS
}

const cache = new Map<LanguageCode, Locale>()

/**
 * Builds a number and a date formatter once. The first Intl formatter of a page loads the locale
 * data of the whole process (about 30 ms in Chromium, 20 ms in WebKitGTK); every later one, in
 * any language, takes about a millisecond. Called before the main script has been compiled, it
 * takes that load off the first render.
 */
export function warmFormatters(): void {
  const en = makeLocale('en')
  en.money(0, 'USD')
  en.date(0, { month: 'short', day: 'numeric' })
}

/** The formatter set of one language (built once and kept). */
export function makeLocale(code: LanguageCode): Locale {
  const known = cache.get(code)
  if (known) return known
  const info = languageInfo(code)
  const rtl = info.dir === 'rtl'
  const ltr = (text: string) => (rtl ? LRI + text + PDI : text)

  const moneyRaw = (value: number, currency: string): string => {
    try {
      return numberFormat(code, {
        style: 'currency',
        currency,
        minimumFractionDigits: 2,
        maximumFractionDigits: 2,
      }).format(value)
    } catch {
      // Not an ISO currency code: the amount with the code after it, never a broken screen.
      return numberFormat(code, { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(value) + '\u00a0' + currency
    }
  }
  const fixedRaw = (value: number, digits: number) => {
    const d = clampDigits(digits)
    return numberFormat(code, { minimumFractionDigits: d, maximumFractionDigits: d }).format(value)
  }
  const percentRaw = (value: number, least: number, most: number) =>
    numberFormat(code, { style: 'percent', minimumFractionDigits: least, maximumFractionDigits: most }).format(value / 100)
  const [separator, lastJoin] = LIST_JOIN[code]

  const locale: Locale = {
    locale: code,
    dir: info.dir,
    tag: info.tag,
    ltr,
    money: (value, currency) => ltr(moneyRaw(value, currency)),
    signedMoney: (value, currency) => ltr(signOf(value, 2) + moneyRaw(Math.abs(value), currency)),
    fixed: (value, digits) => ltr(fixedRaw(value, digits)),
    integer: (value) => ltr(numberFormat(code, { maximumFractionDigits: 0 }).format(value)),
    pct: (value, mostDigits = 1) => {
      const most = clampDigits(mostDigits)
      return ltr(percentRaw(value, 0, most))
    },
    fixedPct: (value, digits) => {
      const d = clampDigits(digits)
      return ltr(percentRaw(value, d, d))
    },
    signedPct: (value) => ltr(signOf(value / 100, 4) + percentRaw(Math.abs(value), 2, 2)),
    marginLevel: (value) => (value === null ? EM_DASH : ltr(percentRaw(value, 0, 1))),
    date: (time, options) => {
      if (!Number.isFinite(time)) return EM_DASH
      try {
        return dateFormat(code, options).format(time)
      } catch {
        // A time outside the representable range.
        return EM_DASH
      }
    },
    list: (items) => {
      if (items.length === 0) return ''
      if (items.length === 1) return items[0]!
      return items.slice(0, -1).join(separator) + lastJoin + items[items.length - 1]
    },
  }
  cache.set(code, locale)
  return locale
}

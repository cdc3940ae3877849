// The eight interface languages, in menu order.

export type LanguageCode = 'en' | 'ru' | 'zh' | 'es' | 'ar' | 'fa' | 'hi' | 'pt'
export type TextDirection = 'ltr' | 'rtl'

export interface LanguageInfo {
  readonly code: LanguageCode
  /** The language's own name, as the language menu shows it. */
  readonly nativeName: string
  readonly dir: TextDirection
  /** BCP 47 tag for `lang` attributes and formatting. */
  readonly tag: string
}

export const LANGUAGES: readonly LanguageInfo[] = [
  { code: 'en', nativeName: 'English', dir: 'ltr', tag: 'en-US' },
  { code: 'ru', nativeName: 'Русский', dir: 'ltr', tag: 'ru-RU' },
  { code: 'zh', nativeName: '简体中文', dir: 'ltr', tag: 'zh-CN' },
  { code: 'es', nativeName: 'Español', dir: 'ltr', tag: 'es-ES' },
  { code: 'ar', nativeName: 'العربية', dir: 'rtl', tag: 'ar' },
  { code: 'fa', nativeName: 'فارسی', dir: 'rtl', tag: 'fa-IR' },
  { code: 'hi', nativeName: 'हिन्दी', dir: 'ltr', tag: 'hi-IN' },
  { code: 'pt', nativeName: 'Português', dir: 'ltr', tag: 'pt-BR' },
]

export const LANGUAGE_CODES: readonly LanguageCode[] = LANGUAGES.map((l) => l.code)

export function isLanguageCode(value: unknown): value is LanguageCode {
  return typeof value === 'string' && (LANGUAGE_CODES as readonly string[]).includes(value)
}

export function languageInfo(code: LanguageCode): LanguageInfo {
  // Every code has an entry; the fallback only satisfies the type checker.
  return LANGUAGES.find((l) => l.code === code) ?? LANGUAGES[0]!
}

/**
 * The locale every formatter uses: the tag with the Gregorian calendar and Latin digits, so that
 * prices, dates and counts read the same way in every language.
 */
export function formattingLocale(code: LanguageCode): string {
  return languageInfo(code).tag + '-u-ca-gregory-nu-latn'
}

/**
 * A dictionary of one page part: one entry per language, each with the same tree of keys. There
 * is no fallback between languages, so every entry must be complete.
 */
export type Dictionary<T> = Readonly<Record<LanguageCode, T>>

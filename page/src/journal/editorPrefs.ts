// What the journal editor keeps on this computer: the comment box's base font and size, and the
// favourite fonts; and the list of fonts the font menu offers.
import { pageStorage, readJson, writeJson, type PageStorage } from '../frame/storage'
import { FONT_FAMILY_VALUE, clampTextSize } from './commentFormat'

export const TYPING_STYLE_KEY = 'kvd.tj.typingStyle.v1'
export const FAVORITE_FONTS_KEY = 'kvd.tj.favoriteFonts.v1'
export const FAVORITE_FONT_LIMIT = 24

export interface TypingStyle {
  readonly font: string | null
  readonly size: number | null
}

export const NO_TYPING_STYLE: TypingStyle = { font: null, size: null }

/** The stored typing style, read field by field; anything unusable reads as not set. */
export function readTypingStyle(storage: PageStorage | null = pageStorage()): TypingStyle {
  const value = readJson(storage, TYPING_STYLE_KEY)
  if (typeof value !== 'object' || value === null) return NO_TYPING_STYLE
  const { font, size } = value as { font?: unknown; size?: unknown }
  return {
    font: typeof font === 'string' && FONT_FAMILY_VALUE.test(font) ? font : null,
    size: typeof size === 'number' && Number.isFinite(size) ? clampTextSize(size) : null,
  }
}

/** Merges a change into what is stored now and stores it (a failing storage is ignored). */
export function storeTypingStyle(change: Partial<TypingStyle>, storage: PageStorage | null = pageStorage()): TypingStyle {
  const next = { ...readTypingStyle(storage), ...change }
  writeJson(storage, TYPING_STYLE_KEY, next)
  return next
}

export function readFavoriteFonts(storage: PageStorage | null = pageStorage()): readonly string[] {
  const value = readJson(storage, FAVORITE_FONTS_KEY)
  if (!Array.isArray(value)) return []
  return (value as unknown[]).filter((v): v is string => typeof v === 'string' && v.length >= 1 && v.length <= 120).slice(0, FAVORITE_FONT_LIMIT)
}

/** Removes a favourite that is there, else puts it first; at most 24 are kept. Stored at once. */
export function toggleFavoriteFont(name: string, storage: PageStorage | null = pageStorage()): readonly string[] {
  const now = readFavoriteFonts(storage)
  const next = now.includes(name) ? now.filter((f) => f !== name) : [name, ...now].slice(0, FAVORITE_FONT_LIMIT)
  writeJson(storage, FAVORITE_FONTS_KEY, next)
  return next
}

/** Offered when the computer's fonts cannot be listed. */
export const DEFAULT_FONTS: readonly string[] = [
  'Arial',
  'Calibri',
  'Cambria',
  'Consolas',
  'Courier New',
  'Georgia',
  'Segoe UI',
  'Tahoma',
  'Times New Roman',
  'Trebuchet MS',
  'Verdana',
  'Vazirmatn',
]

type FontQuery = () => Promise<ArrayLike<{ family?: unknown }>>

/**
 * The computer's font families (distinct, sorted for the locale) where the platform lists them;
 * the default list when it cannot, refuses, fails or lists none.
 */
export async function loadFontList(locale: string, query: FontQuery | undefined = platformFontQuery()): Promise<readonly string[]> {
  if (!query) return DEFAULT_FONTS
  try {
    const fonts = Array.from(await query())
    const families = new Set<string>()
    for (const f of fonts) if (typeof f?.family === 'string' && f.family.trim() !== '') families.add(f.family)
    if (families.size === 0) return DEFAULT_FONTS
    const collator = new Intl.Collator(locale)
    return [...families].sort(collator.compare)
  } catch {
    return DEFAULT_FONTS
  }
}

function platformFontQuery(): FontQuery | undefined {
  const w = globalThis as { queryLocalFonts?: unknown }
  return typeof w.queryLocalFonts === 'function' ? () => (w.queryLocalFonts as FontQuery)() : undefined
}

/**
 * The menu's two sections for a search: the listed fonts whose name holds the query (ignoring
 * case), the favourites first, each section in list order. A favourite the list lacks is not shown.
 */
export function fontSections(fonts: readonly string[], favorites: readonly string[], query: string): { favorites: string[]; others: string[] } {
  const q = query.trim().toLowerCase()
  const liked = new Set(favorites)
  const shown = fonts.filter((f) => f.toLowerCase().includes(q))
  return { favorites: shown.filter((f) => liked.has(f)), others: shown.filter((f) => !liked.has(f)) }
}

// What the symbol picker lists: one row per distinct symbol of the source list with its category
// and quote state, and the sections, counts and texts a query and a filter leave.
import type { PickerFilterKey } from '../text/workspaceText'

export type SymbolCategory = 'forex' | 'metals' | 'crypto' | 'indices' | 'energies' | 'stocks' | 'other'
export type SymbolFeed = 'live' | 'sample' | 'noTick' | 'unknown'

export interface SymbolQuote {
  readonly bid: number
  readonly ask: number | null
}

export interface SymbolRow {
  readonly name: string
  readonly description: string
  readonly digits: number | null
  readonly hidden: boolean
  readonly category: SymbolCategory
  readonly feed: SymbolFeed
  readonly quote: SymbolQuote | null
}

/** A record of the source list, as the account or the sample data gives it. */
export interface SymbolSource {
  readonly name?: unknown
  readonly description?: unknown
  readonly digits?: unknown
  readonly visible?: unknown
}

const METALS = ['XAU', 'XAG', 'XPT', 'XPD', 'GOLD', 'SILVER']
const CRYPTO = ['BTC', 'ETH', 'LTC', 'XRP', 'BCH', 'SOL', 'ADA', 'DOGE', 'DOT', 'BNB', 'XLM', 'LINK', 'AVAX', 'TRX', 'MATIC', 'SHIB', 'XMR', 'EOS']
const ENERGIES = ['XBR', 'XTI', 'XNG', 'WTI', 'BRENT', 'USOIL', 'UKOIL', 'OIL', 'NGAS', 'NATGAS', 'CRUDE']
const INDICES = [
  'US30', 'US100', 'US500', 'US2000', 'USTEC', 'NAS100', 'NDX', 'SPX', 'SP500', 'DJ30', 'DJI', 'GER30', 'GER40', 'DE30', 'DE40', 'DAX',
  'UK100', 'FTSE', 'FRA40', 'CAC40', 'EU50', 'STOXX', 'ESP35', 'IT40', 'JP225', 'JPN225', 'NIKKEI', 'HK50', 'HSI', 'AUS200', 'ASX200',
  'CHINA50', 'CN50', 'VIX', 'DXY', 'USDX',
]
const CURRENCIES = new Set([
  'EUR', 'USD', 'GBP', 'JPY', 'CHF', 'AUD', 'NZD', 'CAD', 'SEK', 'NOK', 'DKK', 'PLN', 'HUF', 'CZK', 'TRY', 'ZAR', 'MXN', 'SGD', 'HKD',
  'CNH', 'CNY', 'RUB', 'INR', 'THB', 'ILS', 'KRW', 'BRL', 'TWD',
])

const startsWithAny = (s: string, list: readonly string[]) => list.some((p) => s.startsWith(p))

/** The category a symbol's name suggests; the name is upper-cased and kept to letters and digits. */
export function symbolCategory(name: string): SymbolCategory {
  const s = name.toUpperCase().replace(/[^A-Z0-9]/g, '')
  if (startsWithAny(s, METALS)) return 'metals'
  if (startsWithAny(s, CRYPTO)) return 'crypto'
  if (startsWithAny(s, ENERGIES)) return 'energies'
  if (startsWithAny(s, INDICES)) return 'indices'
  if (/^[A-Z]{6}/.test(s) && CURRENCIES.has(s.slice(0, 3)) && CURRENCIES.has(s.slice(3, 6))) return 'forex'
  return 'other'
}

/** The quote state the workspace's slot views give: quotes by symbol, and symbols seen without a tick. */
export interface QuoteBook {
  readonly quotes: ReadonlyMap<string, SymbolQuote>
  readonly noTick: ReadonlySet<string>
}

export const NO_QUOTES: QuoteBook = { quotes: new Map(), noTick: new Set() }

/** What a slot view says about quotes: its status, shown symbol and tick. */
export interface SlotQuoteView {
  readonly status: string
  readonly data: { readonly symbol: string; readonly tick: { readonly bid: number; readonly ask: number | null } | null } | null
}

/**
 * Quotes from the ready slot views: a finite bid gives its symbol a quote (the ask when finite);
 * a ready view without one marks its symbol as having no tick unless another view quoted it.
 */
export function slotQuotes(views: readonly SlotQuoteView[]): QuoteBook {
  const quotes = new Map<string, SymbolQuote>()
  const seen = new Set<string>()
  for (const v of views) {
    if (v.status !== 'ready' || !v.data) continue
    const tick = v.data.tick
    if (tick && Number.isFinite(tick.bid)) {
      quotes.set(v.data.symbol, { bid: tick.bid, ask: typeof tick.ask === 'number' && Number.isFinite(tick.ask) ? tick.ask : null })
    } else seen.add(v.data.symbol)
  }
  const noTick = new Set([...seen].filter((s) => !quotes.has(s)))
  return { quotes, noTick }
}

/**
 * The picker's rows: records without a text name, with an empty name or repeating an earlier
 * name are skipped. In sample mode every row carries its sample quote.
 */
export function symbolRows(source: readonly SymbolSource[], book: QuoteBook, sample: boolean, sampleQuote?: (name: string) => SymbolQuote | null): SymbolRow[] {
  const rows: SymbolRow[] = []
  const names = new Set<string>()
  for (const r of source) {
    const name = r.name
    if (typeof name !== 'string' || name === '' || names.has(name)) continue
    names.add(name)
    const digits = typeof r.digits === 'number' && Number.isInteger(r.digits) && r.digits >= 0 ? r.digits : null
    const quote = sample ? (sampleQuote?.(name) ?? null) : (book.quotes.get(name) ?? null)
    const feed: SymbolFeed = quote ? (sample ? 'sample' : 'live') : !sample && book.noTick.has(name) ? 'noTick' : 'unknown'
    rows.push({
      name,
      description: typeof r.description === 'string' ? r.description : '',
      digits,
      hidden: r.visible === false,
      category: symbolCategory(name),
      feed,
      quote,
    })
  }
  return rows
}

export const PICKER_FILTERS: readonly PickerFilterKey[] = ['all', 'favorites', 'forex', 'metals', 'crypto', 'indices', 'energies', 'stocks', 'other']

export interface PickerLists {
  /** Favourite rows in the favourites' order, or none under a category filter. */
  readonly favorites: readonly SymbolRow[]
  readonly list: readonly SymbolRow[]
  readonly counts: Readonly<Record<PickerFilterKey, number>>
  /** Distinct names in the favourites section and the list together. */
  readonly distinct: number
  readonly showFavorites: boolean
  /** The list carries the title "All symbols" (the favourites section shows above it). */
  readonly listTitled: boolean
  /** What the picker says when nothing shows: a query that matched nothing, or no symbols at all. */
  readonly empty: 'noMatch' | 'empty' | null
}

/** Rows, favourites, the query and the filter into the picker's sections. */
export function pickerLists(rows: readonly SymbolRow[], favoriteNames: readonly string[], query: string, filter: PickerFilterKey): PickerLists {
  const q = query.trim().toLowerCase()
  const matching = q === '' ? rows : rows.filter((r) => r.name.toLowerCase().includes(q) || r.description.toLowerCase().includes(q))
  const byName = new Map(matching.map((r) => [r.name, r]))
  const favoriteRows = favoriteNames.flatMap((n) => {
    const row = byName.get(n)
    return row ? [row] : []
  })
  const counts = { all: matching.length, favorites: favoriteRows.length } as Record<PickerFilterKey, number>
  for (const f of PICKER_FILTERS.slice(2)) counts[f] = matching.filter((r) => r.category === f).length

  const category = filter !== 'all' && filter !== 'favorites'
  const favorites = category ? [] : favoriteRows
  const list = filter === 'all' ? matching : filter === 'favorites' ? [] : matching.filter((r) => r.category === filter)
  const showFavorites =
    !category && (favoriteRows.length > 0 || (q === '' && (filter === 'favorites' || favoriteNames.length === 0)))
  const distinct = new Set([...favorites, ...list].map((r) => r.name)).size
  const nothing = favorites.length === 0 && list.length === 0 && !(filter === 'favorites' && q === '')
  return {
    favorites,
    list,
    counts,
    distinct,
    showFavorites,
    listTitled: filter === 'all' && showFavorites,
    empty: nothing ? (q === '' ? 'empty' : 'noMatch') : null,
  }
}

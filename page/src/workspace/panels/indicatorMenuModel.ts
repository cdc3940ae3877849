// The indicator menu's rows: which definitions a tab, category and search show, in which order,
// and which characters of a name the search marks.

/** What the menu reads of an indicator definition. */
export interface MenuDefinition {
  readonly id: string
  readonly name: string
  readonly short?: string
  readonly keywords?: string
  readonly author?: string
  readonly source?: string
  readonly group?: string
  readonly pane?: boolean
}

export type IndicatorMenuTab = 'favorites' | 'builtin' | 'community'
export const INDICATOR_MENU_TABS: readonly IndicatorMenuTab[] = ['favorites', 'builtin', 'community']
/** The category that shows every group. */
export const ALL_CATEGORY = ''

/** The engine's groups that hold at least one built-in indicator, in the engine's order. */
export function menuCategories(groups: readonly string[], defs: readonly MenuDefinition[]): string[] {
  return groups.filter((g) => defs.some((d) => d.source !== 'community' && d.group === g))
}

export interface MenuFilter {
  readonly tab: IndicatorMenuTab
  readonly category: string
  readonly search: string
  readonly favorites: readonly string[]
  /** The language tag the names are sorted by. */
  readonly locale: string
}

export function menuRows(defs: readonly MenuDefinition[], f: MenuFilter): MenuDefinition[] {
  const q = f.search.trim().toLowerCase()
  const favs = new Set(f.favorites)
  const out = defs.filter((d) => {
    if (f.tab === 'favorites' && !favs.has(d.id)) return false
    if (f.tab === 'builtin' && (d.source === 'community' || (f.category !== ALL_CATEGORY && d.group !== f.category))) return false
    if (f.tab === 'community' && d.source !== 'community') return false
    if (q === '') return true
    return [d.name, d.short ?? '', d.keywords ?? '', d.author ?? ''].join(' ').toLowerCase().includes(q)
  })
  const collator = new Intl.Collator(f.locale)
  return out.sort((a, b) => collator.compare(a.name, b.name))
}

const ALNUM = /[\p{L}\p{N}]/u
const LOWER = /\p{Ll}/u
const UPPER = /\p{Lu}/u

function greedy(chars: readonly string[], positions: readonly number[], needle: readonly string[]): number[] | null {
  const out: number[] = []
  let k = 0
  for (const ch of needle) {
    while (k < positions.length && chars[positions[k]!] !== ch) k++
    if (k >= positions.length) return null
    out.push(positions[k]!)
    k++
  }
  return out
}

/**
 * The character positions (of `Array.from(name)`) that the search marks: the first occurrence of
 * the search text, spaces excepted; else its letters in order on the word starts; else on any
 * characters; else none.
 */
export function highlightPositions(name: string, search: string): number[] {
  const q = Array.from(search.trim().toLowerCase())
  if (q.length === 0) return []
  const orig = Array.from(name)
  const chars = orig.map((c) => c.toLowerCase())
  for (let i = 0; i + q.length <= chars.length; i++) {
    let hit = true
    for (let j = 0; j < q.length; j++) {
      if (chars[i + j] !== q[j]) {
        hit = false
        break
      }
    }
    if (hit) {
      const out: number[] = []
      for (let j = 0; j < q.length; j++) if (q[j]!.trim() !== '') out.push(i + j)
      return out
    }
  }
  const needle = q.filter((c) => c.trim() !== '')
  if (needle.length === 0) return []
  const starts: number[] = []
  orig.forEach((c, i) => {
    if (!ALNUM.test(c)) return
    const prev = i > 0 ? orig[i - 1]! : null
    if (prev === null || !ALNUM.test(prev) || (UPPER.test(c) && LOWER.test(prev))) starts.push(i)
  })
  const atStarts = greedy(chars, starts, needle)
  if (atStarts) return atStarts
  return greedy(chars, chars.map((_, i) => i), needle) ?? []
}

export interface TextPart {
  readonly text: string
  readonly marked: boolean
}

/** The name cut into marked and unmarked runs, for rendering as plain text. */
export function highlightParts(name: string, search: string): TextPart[] {
  const marks = new Set(highlightPositions(name, search))
  const parts: TextPart[] = []
  Array.from(name).forEach((c, i) => {
    const marked = marks.has(i)
    const last = parts[parts.length - 1]
    if (last && last.marked === marked) parts[parts.length - 1] = { text: last.text + c, marked }
    else parts.push({ text: c, marked })
  })
  return parts
}

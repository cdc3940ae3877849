// The symbol picker: a searchable popover of the account's (or the sample) symbols with their
// quote state, grouped by category, favourites first. Picking hands the name to the page.
import { useRef, useState, type KeyboardEvent } from 'react'
import { CrossIcon, cx } from '../../frame/kit'
import { motionAllowed } from '../../frame/motion'
import { useLocale } from '../../i18n/context'
import { GlassStarIcon } from '../glass'
import { AnchoredPopover, type Anchor } from '../kit'
import type { PickerFilterKey, WorkspaceText } from '../text/workspaceText'
import { PICKER_FILTERS, pickerLists, type SymbolRow } from './symbolModel'
import './picker.css'

/** The closing animation; close requests during it are ignored. */
export const PICKER_CLOSE_MS = 140

export interface SymbolPickerProps {
  readonly text: WorkspaceText
  readonly anchor: Anchor
  /** The toolbar button: focus returns to it. */
  readonly owner: HTMLElement | null
  readonly rows: readonly SymbolRow[]
  readonly current: string | null
  readonly description: string
  readonly favorites: readonly string[]
  readonly onToggleFavorite: (name: string) => void
  readonly onPick: (name: string) => void
  readonly onClose: () => void
}

const ROW = '.kvw-picker-main'

export function SymbolPicker({ text, anchor, owner, rows, current, description, favorites, onToggleFavorite, onPick, onClose }: SymbolPickerProps) {
  const t = text.picker
  const locale = useLocale()
  const [query, setQuery] = useState('')
  const [filter, setFilter] = useState<PickerFilterKey>('all')
  const [closing, setClosing] = useState(false)
  const closingRef = useRef(false)
  const search = useRef<HTMLInputElement | null>(null)
  const body = useRef<HTMLDivElement | null>(null)
  const lists = pickerLists(rows, favorites, query, filter)
  const favoriteSet = new Set(favorites)

  const requestClose = () => {
    if (closingRef.current) return
    closingRef.current = true
    if (!motionAllowed(body.current)) {
      onClose()
      return
    }
    setClosing(true)
    setTimeout(onClose, PICKER_CLOSE_MS)
  }
  const closeToOwner = () => {
    owner?.focus({ preventScroll: true })
    requestClose()
  }

  const rowButtons = () => [...(body.current?.querySelectorAll<HTMLElement>(ROW) ?? [])]
  const firstShown = (): SymbolRow | undefined => lists.favorites[0] ?? lists.list[0]

  const onSearchKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Escape' && query !== '') {
      e.preventDefault()
      e.stopPropagation()
      setQuery('')
    } else if (e.key === 'ArrowDown') {
      const first = rowButtons()[0]
      if (!first) return
      e.preventDefault()
      first.focus()
    } else if (e.key === 'Enter' && !e.nativeEvent.isComposing && e.keyCode !== 229) {
      const row = firstShown()
      if (!row) return
      e.preventDefault()
      onPick(row.name)
    }
  }

  const onListKey = (e: KeyboardEvent<HTMLDivElement>) => {
    const list = rowButtons()
    if (list.length === 0) return
    const at = list.indexOf(e.target as HTMLElement)
    let next: HTMLElement | undefined
    if (e.key === 'Home') next = list[0]
    else if (e.key === 'End') next = list[list.length - 1]
    else if (e.key === 'ArrowDown') next = at < 0 ? list[0] : list[Math.min(list.length - 1, at + 1)]
    else if (e.key === 'ArrowUp') {
      if (at <= 0) {
        e.preventDefault()
        e.stopPropagation()
        search.current?.focus()
        return
      }
      next = list[at - 1]
    } else return
    e.preventDefault()
    e.stopPropagation()
    next?.focus()
  }

  const renderRow = (r: SymbolRow, section: string) => {
    const digits = r.digits ?? 5
    const quote = r.quote ? locale.fixed(r.quote.bid, digits) + (r.quote.ask !== null ? ' / ' + locale.fixed(r.quote.ask, digits) : '') : null
    const tags: string[] = []
    if (r.feed !== 'unknown') tags.push(t.tags[r.feed])
    if (r.hidden) tags.push(t.tags.hidden)
    if (tags.length === 0) tags.push(t.tags.unknown)
    if (r.digits !== null) tags.push(t.digits(r.digits, locale.integer(r.digits)))
    const isCurrent = r.name === current
    const fav = favoriteSet.has(r.name)
    return (
      <div key={section + r.name} className={cx('kvw-picker-row', isCurrent && 'is-current')}>
        <button
          type="button"
          role="menuitemradio"
          aria-checked={isCurrent}
          className="kvw-picker-main"
          title={r.description ? r.name + ' · ' + r.description : r.name}
          onClick={() => onPick(r.name)}
        >
          <span className="kvw-picker-name" dir="ltr">
            {r.name}
          </span>
          <span className="kvw-picker-desc">{r.description}</span>
          {quote !== null ? (
            <span className="kvw-picker-quote" dir="ltr">
              {quote}
            </span>
          ) : null}
          <span className="kvw-picker-tags">
            {tags.map((tag) => (
              <span key={tag} className="kvw-picker-tag">
                {tag}
              </span>
            ))}
            {isCurrent ? <span className="kvw-picker-tag is-current">{t.current}</span> : null}
          </span>
        </button>
        <button
          type="button"
          className="kvw-picker-star"
          aria-pressed={fav}
          aria-label={fav ? t.removeFavorite(locale.ltr(r.name)) : t.addFavorite(locale.ltr(r.name))}
          title={fav ? t.removeFavorite(locale.ltr(r.name)) : t.addFavorite(locale.ltr(r.name))}
          onClick={() => onToggleFavorite(r.name)}
        >
          <GlassStarIcon on={fav} />
        </button>
      </div>
    )
  }

  return (
    <AnchoredPopover
      anchor={anchor}
      owner={owner}
      label={text.page.chooseSymbol}
      role="dialog"
      draggable={false}
      className={cx('kvw-pop', 'kvw-picker', closing && 'is-closing')}
      focus=".kvw-picker-search input"
      dir={locale.dir}
      onClose={requestClose}
    >
      <div className="kvw-picker-head">
        <div className="kvw-picker-title">
          <span className="kvw-picker-kicker">{t.kicker}</span>
          <strong className="kvw-picker-symbol" dir="ltr">
            {current ?? '—'}
          </strong>
          {description ? <span className="kvw-picker-current-desc">{description}</span> : null}
        </div>
        <button type="button" className="kvw-picker-close" aria-label={t.close} title={t.close} onClick={closeToOwner}>
          <CrossIcon />
        </button>
      </div>
      <div className="kvw-picker-search">
        <input
          ref={search}
          type="search"
          dir="ltr"
          aria-label={t.search}
          placeholder={t.search}
          autoComplete="off"
          autoCorrect="off"
          autoCapitalize="off"
          spellCheck={false}
          value={query}
          onChange={(e) => setQuery(e.target.value)}
          onKeyDown={onSearchKey}
        />
        {query !== '' ? (
          <button
            type="button"
            className="kvw-picker-clear"
            aria-label={t.clear}
            title={t.clear}
            onClick={() => {
              setQuery('')
              search.current?.focus()
            }}
          >
            <CrossIcon />
          </button>
        ) : null}
      </div>
      <div role="toolbar" aria-label={t.categories} className="kvw-picker-cats">
        {PICKER_FILTERS.map((f) => (
          <button key={f} type="button" className="kvw-picker-cat" aria-pressed={filter === f} onClick={() => setFilter(f)}>
            {t.filters[f]}
            <span className="kvw-picker-cat-count">{locale.integer(lists.counts[f])}</span>
          </button>
        ))}
      </div>
      <div className="kvw-picker-count" aria-live="polite">
        {t.count(lists.distinct, locale.integer(lists.distinct))}
      </div>
      <div ref={body} className="kvw-picker-body" onKeyDown={onListKey}>
        {lists.showFavorites ? (
          <div role="group" aria-label={t.favorites} className="kvw-picker-section">
            <div className="kvw-menu-title">{t.favorites}</div>
            {lists.favorites.length > 0 ? lists.favorites.map((r) => renderRow(r, 'f:')) : <p className="kvw-picker-hint">{t.noFavorites}</p>}
          </div>
        ) : null}
        {lists.list.length > 0 ? (
          <div role="group" aria-label={lists.listTitled ? t.allSymbols : t.filters[filter]} className="kvw-picker-section">
            {lists.listTitled ? <div className="kvw-menu-title">{t.allSymbols}</div> : null}
            {lists.list.map((r) => renderRow(r, 'l:'))}
          </div>
        ) : null}
        {lists.empty !== null ? (
          <p className="kvw-picker-empty">{lists.empty === 'noMatch' ? t.noMatch(locale.ltr(query.trim())) : t.empty}</p>
        ) : null}
      </div>
    </AnchoredPopover>
  )
}

// The indicator menu: search, favourites, the built-in and community lists with their categories,
// and the indicators already on the chart.
import { useId, useMemo, useState } from 'react'
import type { ChartEngine, EngineSnapshot } from '../../chart-engine/index'
import { cx } from '../../frame/kit'
import { useDictionary, useLocale } from '../../i18n/context'
import { GlassStarIcon } from '../glass'
import { AnchoredPopover, PanelHead, PanelTabs, STAR_ATTR, type Anchor } from '../kit'
import { useLastTab } from '../persistence/lastTab'
import { indicatorDefinitions, indicatorGroups, knownIndicatorIds } from './engineReads'
import { INDICATOR_NAMES, indicatorNameOf, type IndicatorNames } from '../text/indicatorNames'
import { useFavoriteIndicators } from './favoriteIndicators'
import { ALL_CATEGORY, INDICATOR_MENU_TABS, highlightParts, menuCategories, menuRows, type IndicatorMenuTab, type MenuDefinition } from './indicatorMenuModel'
import { TOOL_PANEL_TEXT, type IndicatorGroupKey } from './toolPanelText'

export interface IndicatorMenuProps {
  engine: ChartEngine
  snapshot: EngineSnapshot | null
  anchor: Anchor
  owner: HTMLElement | null
  /** Where the dialog goes (default: the owner's chart shell). */
  host?: HTMLElement | null
  onClose: () => void
  onSettings?: (uid: string, element: HTMLElement | null) => void
}

/** The catalogue under the names of the page's language; the English name still finds an indicator. */
export function localDefinitions<D extends MenuDefinition>(defs: readonly D[], names: IndicatorNames): readonly D[] {
  if (names === INDICATOR_NAMES.en) return defs
  return defs.map((d) => ({ ...d, name: indicatorNameOf(names, d.id, d.name), keywords: [d.name, d.keywords ?? ''].join(' ').trim() }))
}

export function IndicatorMenu({ engine, snapshot, anchor, owner, host, onClose, onSettings }: IndicatorMenuProps) {
  const t = useDictionary(TOOL_PANEL_TEXT)
  const locale = useLocale()
  const uid = 'kvw-im' + useId().replace(/[^A-Za-z0-9_-]/g, '')
  const [tab, setTab] = useLastTab<IndicatorMenuTab>('indicatorMenu', INDICATOR_MENU_TABS, 'builtin')
  const [category, setCategory] = useState(ALL_CATEGORY)
  const [search, setSearch] = useState('')
  const [favorites, favoriteStore] = useFavoriteIndicators(() => knownIndicatorIds(engine))
  const names = useDictionary(INDICATOR_NAMES)
  const catalogue = indicatorDefinitions(engine)
  const defs = useMemo(() => localDefinitions(catalogue, names), [catalogue, names])
  const categories = useMemo(() => menuCategories(indicatorGroups(engine), defs), [engine, defs])
  const rows = useMemo(
    () => menuRows(defs, { tab, category, search, favorites, locale: locale.tag }),
    [defs, tab, category, search, favorites, locale.tag],
  )
  const onChart = snapshot?.indicators ?? []
  const counts = new Map<string, number>()
  for (const i of onChart) counts.set(i.id, (counts.get(i.id) ?? 0) + 1)
  const favs = new Set(favorites)
  const groupName = (g: string) => t.menu.groups[g as IndicatorGroupKey] ?? g
  const tabLabel: Record<IndicatorMenuTab, string> = { favorites: t.menu.favorites, builtin: t.menu.technicals, community: t.menu.community }

  return (
    <AnchoredPopover
      anchor={anchor}
      owner={owner}
      host={host}
      label={t.menu.title}
      role="dialog"
      draggable={false}
      className="kvw-pop kvw-ind-menu"
      focus="input[type='search']"
      dir={locale.dir}
      lang={locale.tag}
      onClose={onClose}
    >
      <PanelHead title={t.menu.title} closeLabel={t.close} onClose={onClose} />
      <input
        type="search"
        className="kvw-input kvw-ind-search"
        placeholder={t.menu.search}
        aria-label={t.menu.search}
        value={search}
        autoComplete="off"
        spellCheck={false}
        onChange={(e) => setSearch(e.target.value)}
      />
      <PanelTabs uid={uid} label={t.menu.tabs} tabs={INDICATOR_MENU_TABS.map((id) => ({ id, label: tabLabel[id] }))} current={tab} onSelect={setTab} />
      <div id={uid + '-panel-' + tab} role="tabpanel" aria-labelledby={uid + '-tab-' + tab} className="kvw-ind-body">
        {tab === 'builtin' && categories.length > 0 ? (
          <div className="kvw-ind-cats" role="group" aria-label={t.menu.categories}>
            {[ALL_CATEGORY, ...categories].map((g) => (
              <button key={g || 'all'} type="button" className="kvw-ind-cat" aria-pressed={category === g} onClick={() => setCategory(g)}>
                {g === ALL_CATEGORY ? t.menu.all : groupName(g)}
              </button>
            ))}
          </div>
        ) : null}
        <p className="kvw-ind-count" aria-live="polite">
          {t.menu.count(locale.integer(rows.length))}
        </p>
        {rows.length === 0 ? (
          <p className="kvw-ind-empty">{t.menu.none}</p>
        ) : (
          <ul className="kvw-ind-list">
            {rows.map((d) => {
              const n = counts.get(d.id) ?? 0
              const fav = favs.has(d.id)
              return (
                <li key={d.id} className="kvw-ind-row">
                  <button type="button" className="kvw-ind-add" title={d.name} onClick={() => engine.addIndicator(d.id)}>
                    <span className="kvw-ind-name">
                      {highlightParts(d.name, search).map((p, k) => (p.marked ? <mark key={k}>{p.text}</mark> : <span key={k}>{p.text}</span>))}
                    </span>
                    <span className="kvw-ind-meta">{d.author ?? (d.pane ? t.menu.pane : t.menu.overlay)}</span>
                    {n > 0 ? <span className="kvw-ind-on">{n === 1 ? t.menu.onChart : t.menu.onChartTimes(locale.integer(n))}</span> : null}
                  </button>
                  <button
                    type="button"
                    className={cx('kvw-icon-button', 'kvw-ind-star', fav && 'is-on')}
                    {...{ [STAR_ATTR]: '' }}
                    aria-pressed={fav}
                    aria-label={fav ? t.menu.removeFavorite(d.name) : t.menu.addFavorite(d.name)}
                    title={fav ? t.menu.removeFavorite(d.name) : t.menu.addFavorite(d.name)}
                    onClick={() => favoriteStore.toggle(d.id)}
                  >
                    <GlassStarIcon on={fav} />
                  </button>
                </li>
              )
            })}
          </ul>
        )}
      </div>
      <div className="kvw-ind-chart">
        <div className="kvw-ind-chart-head">
          <span className="kvw-ind-chart-title">{t.menu.onChart}</span>
          <button type="button" className="kvw-button" disabled={onChart.length === 0} onClick={() => engine.remove('indicators')}>
            {t.menu.removeAll}
          </button>
        </div>
        {onChart.length === 0 ? (
          <p className="kvw-ind-empty">{t.menu.emptyChart}</p>
        ) : (
          <ul className="kvw-ind-chips">
            {onChart.map((inst) => {
              const title = engine.indicatorTitle(inst)
              return (
                <li key={inst.uid} className={cx('kvw-ind-chip', inst.visible === false && 'is-hidden')}>
                  <button
                    type="button"
                    className="kvw-ind-chip-title"
                    title={t.settingsOf(title)}
                    disabled={!onSettings}
                    onClick={(e) => onSettings?.(inst.uid, e.currentTarget)}
                  >
                    <span dir="auto">{title}</span>
                  </button>
                  <button
                    type="button"
                    className="kvw-ind-chip-x"
                    aria-label={t.removeOf(title)}
                    title={t.removeOf(title)}
                    onClick={() => engine.removeIndicator(inst.uid)}
                  >
                    ×
                  </button>
                </li>
              )
            })}
          </ul>
        )}
      </div>
    </AnchoredPopover>
  )
}

// The navigation sidebar: brand, page items, the theme button and the collapse button.
import { useRef } from 'react'
import { SETTINGS_TEXT } from '../settings/settingsText'
import type { Theme } from '../settings/settings'
import { useDictionary, useLocale } from '../i18n/context'
import { SrOnly, cx, useActiveIndicator } from '../frame/kit'
import { nextTheme, type ResolvedTheme } from './look'
import { NAV_TEXT } from '../frame/navText'
import { ChevronLeftIcon, ChevronRightIcon, MonitorIcon, MoonIcon, NAV_GROUPS, SunIcon, type NavId, type NavItem, type PageId } from './navGroups'
import { SAMPLE_USER } from '../frame/sampleData'

export const PRODUCT_NAME = 'Kestrelvane v1'

export interface SidebarProps {
  page: PageId
  onNavigate: (id: NavId) => void
  collapsed: boolean
  onToggle: () => void
  theme: Theme
  resolvedTheme: ResolvedTheme
  onTheme: () => void
  /** What moves the active item: re-measured when any of these change. */
  density: string
}

export function Brand() {
  return (
    <div className="kvd-brand" dir="ltr">
      <img className="kvd-brand-logo" src="/brand/kv-logo.png" width={36} height={36} alt="" />
      <span className="kvd-brand-text">
        <span className="kvd-brand-name" translate="no" lang="en">
          {PRODUCT_NAME}
        </span>
        <span className="kvd-brand-user" translate="no" lang="en">
          {SAMPLE_USER}
        </span>
      </span>
    </div>
  )
}

export function Sidebar({ page, onNavigate, collapsed, onToggle, theme, resolvedTheme, onTheme, density }: SidebarProps) {
  const t = useDictionary(NAV_TEXT)
  const themes = useDictionary(SETTINGS_TEXT).appearance.themes
  const { locale } = useLocale()
  const mainList = useRef<HTMLUListElement>(null)
  const bottomList = useRef<HTMLUListElement>(null)
  useActiveIndicator(mainList, [page, collapsed, density, locale])
  useActiveIndicator(bottomList, [page, collapsed, density, locale])

  const renderItems = (items: readonly NavItem[]) =>
    items.map((item, i) => {
      const label = t.nav[item.id]
      const separator = i > 0 && items[i - 1]!.group !== item.group
      const Icon = item.icon
      const active = !item.future && item.id === page
      return [
        separator ? <li key={item.id + '-sep'} role="separator" className="kvd-nav-sep" /> : null,
        <li key={item.id} className="kvd-nav-entry" data-active={active ? 'true' : undefined}>
          {item.future ? (
            <button
              type="button"
              className="kvd-nav-item is-future"
              aria-disabled="true"
              title={t.futureTitle(label)}
              onDoubleClick={onToggle}
            >
              <Icon />
              <span className="kvd-nav-label">{label}</span>
              <span className="kvd-nav-soon" aria-hidden="true">
                {t.soon}
              </span>
              <SrOnly>{t.soonSr}</SrOnly>
            </button>
          ) : (
            <button
              type="button"
              className={cx('kvd-nav-item', active && 'is-active')}
              aria-current={active ? 'page' : undefined}
              title={collapsed ? t.collapsedTitle(label) : t.expandedTitle}
              onClick={() => onNavigate(item.id)}
              onDoubleClick={onToggle}
            >
              <Icon />
              <span className="kvd-nav-label">{label}</span>
            </button>
          )}
        </li>,
      ]
    })

  const next = nextTheme(theme)
  const themeTitle =
    theme === 'system' ? t.themeTitleSystem(themes.system, themes[resolvedTheme], themes[next]) : t.themeTitle(themes[theme], themes[next])
  const ThemeIcon = theme === 'dark' ? MoonIcon : theme === 'light' ? SunIcon : MonitorIcon
  const toggleLabel = collapsed ? t.expandSidebar : t.collapseSidebar

  return (
    <aside className="kvd-sidebar">
      <Brand />
      <hr className="kvd-sidebar-sep" />
      <nav className="kvd-nav" aria-label={t.navAria}>
        <ul ref={mainList} className="kvd-nav-list">
          {renderItems(NAV_GROUPS.filter((i) => i.group !== 'bottom'))}
        </ul>
        <ul ref={bottomList} className="kvd-nav-list is-bottom">
          <li role="separator" className="kvd-nav-sep" />
          {renderItems(NAV_GROUPS.filter((i) => i.group === 'bottom'))}
        </ul>
      </nav>
      <div className="kvd-sidebar-foot">
        <button type="button" className="kvd-icon-button kvd-theme-button" aria-label={t.themeAria(themes[theme], themes[next])} title={themeTitle} onClick={onTheme}>
          <ThemeIcon />
        </button>
        <button type="button" className="kvd-icon-button kvd-collapse-button" aria-label={toggleLabel} title={toggleLabel} aria-expanded={!collapsed} onClick={onToggle}>
          {collapsed ? <ChevronRightIcon className="kvd-mirror" /> : <ChevronLeftIcon className="kvd-mirror" />}
        </button>
      </div>
    </aside>
  )
}

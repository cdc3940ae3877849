// How the draft settings dress the frame: theme, accent, glass, motion and density, and the media
// queries the frame follows.
import { useCallback, useEffect, useState, useSyncExternalStore, type CSSProperties } from 'react'
import { accentOf, type Settings, type Theme } from '../settings/settings'
import { languageInfo } from '../i18n/languages'
import { cx } from '../frame/kit'
import { STILL_CLASS } from '../frame/motion'

export type ResolvedTheme = 'dark' | 'light'

export function resolveTheme(theme: Theme, systemDark: boolean): ResolvedTheme {
  if (theme === 'system') return systemDark ? 'dark' : 'light'
  return theme
}

/** The sidebar button's cycle: dark, light, system, dark. */
export function nextTheme(theme: Theme): Theme {
  return theme === 'dark' ? 'light' : theme === 'light' ? 'system' : 'dark'
}

export interface FrameLook {
  className: string
  style: CSSProperties
  'data-theme': ResolvedTheme
  lang: string
  dir: 'ltr' | 'rtl'
}

/** The attributes of the frame's root element. */
export function frameLook(draft: Settings, collapsed: boolean, systemDark: boolean): FrameLook {
  const accent = accentOf(draft.accent)
  const language = languageInfo(draft.language)
  return {
    className: cx('kvd', collapsed && 'is-collapsed', draft.reduceMotion && STILL_CLASS, draft.density === 'compact' && 'is-compact'),
    style: {
      '--kvd-accent': accent.hex,
      '--kvd-accent-rgb': accent.rgb,
      '--kvd-glass': String(draft.glass / 100),
    } as CSSProperties,
    'data-theme': resolveTheme(draft.theme, systemDark),
    lang: language.tag,
    dir: language.dir,
  }
}

function mediaList(query: string): MediaQueryList | null {
  try {
    return typeof matchMedia === 'function' ? matchMedia(query) : null
  } catch {
    return null
  }
}

/** Whether a media query matches, followed through its changes; `fallback` where none can be asked. */
export function useMediaQuery(query: string, fallback: boolean): boolean {
  const subscribe = useCallback(
    (notify: () => void) => {
      const list = mediaList(query)
      if (!list) return () => {}
      list.addEventListener('change', notify)
      return () => list.removeEventListener('change', notify)
    },
    [query],
  )
  const read = () => mediaList(query)?.matches ?? fallback
  return useSyncExternalStore(subscribe, read, read)
}

export const NARROW_QUERY = '(max-width: 1200px)'
export const DARK_QUERY = '(prefers-color-scheme: dark)'

export interface SidebarState {
  collapsed: boolean
  toggle(): void
}

/**
 * Narrow windows start collapsed and may be opened; wide windows remember their own choice
 * (expanded at first). A change of width class closes a narrow opening again.
 */
export function useSidebarState(): SidebarState {
  const narrow = useMediaQuery(NARROW_QUERY, false)
  const [wideCollapsed, setWideCollapsed] = useState(false)
  const [narrowOpen, setNarrowOpen] = useState(false)
  useEffect(() => setNarrowOpen(false), [narrow])
  const toggle = useCallback(() => {
    if (narrow) setNarrowOpen((v) => !v)
    else setWideCollapsed((v) => !v)
  }, [narrow])
  return { collapsed: narrow ? !narrowOpen : wideCollapsed, toggle }
}

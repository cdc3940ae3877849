// The menu of all timeframes: a glass drop-down that grows from the bar's handle, grouped into
// minutes, hours and days, where each row picks its timeframe or stars it as a favourite.
import { Fragment, useCallback, useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent, type RefObject } from 'react'
import { CrossIcon, cx } from '../../frame/kit'
import { useLocale } from '../../i18n/context'
import { TIMEFRAME_MENU, type TimeframeRecord } from '../../chart-engine/index'
import { GlassMenuPanel, GlassStarIcon, type PillBox } from '../glass'
import { boxWithin, cssSafeId } from '../kit'
import type { WorkspaceText } from '../text/workspaceText'
import { timeframeName, wrapIndex } from './timeframeModel'
import './timeframes.css'

export interface TimeframeMenuProps {
  readonly text: WorkspaceText
  readonly open: boolean
  readonly current: TimeframeRecord
  readonly favorites: ReadonlySet<string>
  readonly onSelect: (iv: string) => void
  readonly onToggleFavorite: (iv: string) => void
  readonly onClose: () => void
  /** The workspace section the menu is laid out in. */
  readonly section: RefObject<HTMLElement | null>
  readonly handle: RefObject<HTMLElement | null>
}

interface Layout {
  readonly shell: { readonly width: number; readonly height: number }
  readonly pill: PillBox
}

function measure(section: HTMLElement | null, handle: HTMLElement | null): Layout | null {
  if (!section || !handle) return null
  const box = boxWithin(section, handle)
  return {
    shell: { width: section.clientWidth, height: section.clientHeight },
    pill: { cx: box.left + box.width / 2, cy: box.top + box.height / 2, width: box.width, height: box.height },
  }
}

/** The menu's content is measured the first time it opens and kept. */
const FIRST_GUESS = 480

export function TimeframeMenu(props: TimeframeMenuProps) {
  const { open, section, handle } = props
  const [layout, setLayout] = useState<Layout | null>(null)
  useLayoutEffect(() => {
    if (!open) return
    const again = () => setLayout(measure(section.current, handle.current))
    again()
    window.addEventListener('resize', again)
    return () => window.removeEventListener('resize', again)
  }, [open, section, handle])
  return (
    <div className="kvw-tf-menu" inert={!open} hidden={!open}>
      {open && layout ? <OpenMenu {...props} layout={layout} /> : null}
    </div>
  )
}

function OpenMenu({ text, current, favorites, onSelect, onToggleFavorite, onClose, handle, layout }: TimeframeMenuProps & { layout: Layout }) {
  const locale = useLocale()
  const id = 'kvw-tfm-' + cssSafeId(useId())
  const panel = useRef<HTMLDivElement | null>(null)
  const list = useRef<HTMLDivElement | null>(null)
  const [content, setContent] = useState<number | null>(() => measuredContent)

  const close = useCallback(() => {
    onClose()
    handle.current?.focus({ preventScroll: true })
  }, [onClose, handle])

  useLayoutEffect(() => {
    const el = list.current
    if (!el) return
    if (content === null) {
      measuredContent = el.scrollHeight + 14
      setContent(measuredContent)
      return
    }
    // The checked item sits in the middle of the list and takes focus.
    const item = el.querySelector<HTMLElement>('[role="menuitemradio"][aria-checked="true"]')
    const body = el.parentElement
    if (item && body) body.scrollTop = item.offsetTop - (body.clientHeight - item.offsetHeight) / 2
    item?.focus({ preventScroll: true })
    // Only when the menu opens (and once its content has been measured).
  }, [content === null])

  // A press outside the menu and its handle closes it, seen before anything else handles it.
  const latest = useRef({ onClose, handle })
  latest.current = { onClose, handle }
  useEffect(() => {
    const doc = panel.current?.ownerDocument ?? document
    const onPress = (e: Event) => {
      const target = e.target as Node | null
      if (!target || panel.current?.contains(target) || latest.current.handle.current?.contains(target)) return
      latest.current.onClose()
    }
    doc.addEventListener('pointerdown', onPress, true)
    return () => doc.removeEventListener('pointerdown', onPress, true)
  }, [])

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Escape') {
      e.preventDefault()
      e.stopPropagation()
      close()
      return
    }
    const target = e.target as HTMLElement
    const row = target.closest<HTMLElement>('[data-iv]')
    if (!row || !list.current) return
    const items = [...list.current.querySelectorAll<HTMLElement>('[role="menuitemradio"]')]
    const item = row.querySelector<HTMLElement>('[role="menuitemradio"]')
    const star = row.querySelector<HTMLElement>('[role="menuitemcheckbox"]')
    let next: HTMLElement | null | undefined = null
    if (e.key === 'ArrowRight' && target === item) next = star
    else if (e.key === 'ArrowLeft' && target === star) next = item
    else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      const at = items.indexOf(item as HTMLElement)
      next = items[wrapIndex(at, e.key === 'ArrowDown' ? 1 : -1, items.length)]
    }
    if (!next) return
    e.preventDefault()
    e.stopPropagation()
    next.focus({ preventScroll: false })
  }

  return (
    <div ref={panel} onKeyDown={onKeyDown}>
      <GlassMenuPanel
        id={id}
        shell={layout.shell}
        pill={layout.pill}
        contentHeight={content ?? FIRST_GUESS}
        className="kvw-tf-panel"
        notch={
          <button type="button" className="kvw-tf-menu-close" aria-label={text.timeframes.all} title={text.timeframes.all} onClick={close}>
            <CrossIcon />
          </button>
        }
      >
        <div ref={list} role="menu" aria-label={text.timeframes.all} className="kvw-tf-list" dir={locale.dir}>
          {TIMEFRAME_MENU.map((g) => (
            <Fragment key={g.group}>
              <div className="kvw-menu-title" role="presentation">
                {text.timeframes.groups[g.group]}
              </div>
              {g.items.map((r) => {
                const name = timeframeName(text, locale, r)
                const on = r.iv === current.iv
                const fav = favorites.has(r.iv)
                return (
                  <div key={r.iv} className={cx('kvw-tf-row', on && 'is-current')} data-iv={r.iv} role="presentation">
                    <button
                      type="button"
                      role="menuitemradio"
                      aria-checked={on}
                      tabIndex={-1}
                      className="kvw-tf-pick"
                      onClick={() => {
                        onSelect(r.iv)
                        close()
                      }}
                    >
                      <span className="kvw-tf-name">{name}</span>
                      <span className="kvw-tf-short" dir="ltr">
                        {r.short}
                      </span>
                    </button>
                    <button
                      type="button"
                      role="menuitemcheckbox"
                      aria-checked={fav}
                      tabIndex={-1}
                      className="kvw-tf-star"
                      aria-label={fav ? text.timeframes.removeFavorite(name) : text.timeframes.addFavorite(name)}
                      title={fav ? text.timeframes.removeFavorite(name) : text.timeframes.addFavorite(name)}
                      onClick={() => onToggleFavorite(r.iv)}
                    >
                      <GlassStarIcon on={fav} />
                    </button>
                  </div>
                )
              })}
            </Fragment>
          ))}
        </div>
      </GlassMenuPanel>
    </div>
  )
}

let measuredContent: number | null = null

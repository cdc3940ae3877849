// The row of tabs above a window's content: select, add, close, rename, reorder by keyboard or
// pointer, and drag a tab out of the window.
import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react'
import { NAV_TEXT, type NavText } from '../frame/navText'
import { CrossIcon } from '../frame/kit'
import type { Point } from '../frame/shell'
import { useDictionary } from '../i18n/context'
import { TAB_NAME_MAX, normalizeTabName, type Tab, type TabAction, type TabState } from './tabModel'
import { TAB_STRIP_TEXT, type TabStripText } from './tabStripText'
import type { ClientRect } from './tabWindows'

/** How far the pointer moves before a press becomes a drag. */
export const DRAG_THRESHOLD_PX = 4
/** How far beyond the strip the pointer must go before a tab tears out. */
export const TEAR_OUT_MARGIN_PX = 36

export interface DragOutHandlers {
  /** The tab was released outside the strip. */
  onDropOutside(tab: Tab, grab: Point, strip: ClientRect): void
  /** The pointer left the strip's surroundings, or came back. */
  onTearOutChange(tab: Tab, grab: Point, outside: boolean): void
  /** Every drag ends here, dropped or cancelled. */
  onTearEnd(tab: Tab): void
}

export interface TabStripProps {
  /** Unique per app root; the tab and view element ids start with it. */
  id: string
  state: TabState
  dispatch: (action: TabAction) => void
  /** Offered only inside the host, and only where a tab may leave the window. */
  dragOut?: DragOutHandlers | null
  /** The window controls (the title bar) at the end of the strip. */
  controls?: ReactNode
}

export const tabButtonId = (stripId: string, key: number) => stripId + '-tab-' + key
export const tabPanelId = (stripId: string, key: number) => stripId + '-panel-' + key
export const dashboardPanelId = (stripId: string) => stripId + '-panel-dashboard'

export function tabTitle(tab: Tab, t: TabStripText): string {
  return tab.name ?? t.tabName(tab.no)
}

function tabMeta(tab: Tab, nav: NavText): string {
  if (tab.page === 'dashboard') return nav.nav.dashboard
  return tab.symbol ?? nav.nav.trading
}

/** How many tabs of the strip have their middle left of a client x (all of them for infinity). */
export function tabsLeftOf(stripId: string, x: number): number {
  const tabs = document.getElementById(stripId)?.querySelectorAll<HTMLElement>('.kvd-tab') ?? []
  if (tabs.length === 0) return 0
  let n = 0
  for (const el of tabs) {
    const r = el.getBoundingClientRect()
    if (r.left + r.width / 2 < x) n++
  }
  return n
}

function focusLater(id: string) {
  const run = () => document.getElementById(id)?.focus({ preventScroll: true })
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(run)
  else run()
}

interface Drag {
  tab: Tab
  index: number
  startX: number
  startY: number
  grab: Point
  rects: DOMRect[]
  gap: number
  strip: DOMRect
  els: HTMLElement[]
  started: boolean
  outside: boolean
  target: number
  last: PointerEvent | null
  frame: number
  stop: () => void
}

export function TabStrip({ id, state, dispatch, dragOut, controls }: TabStripProps) {
  const t = useDictionary(TAB_STRIP_TEXT)
  const nav = useDictionary(NAV_TEXT)
  const [renaming, setRenaming] = useState<number | null>(null)
  const stripRef = useRef<HTMLDivElement>(null)
  const listRef = useRef<HTMLDivElement>(null)
  const drag = useRef<Drag | null>(null)
  const ignoreClick = useRef(false)
  // Handlers read the newest props; a drag outlives the render it started in.
  const latest = useRef({ state, dispatch, dragOut })
  latest.current = { state, dispatch, dragOut }

  const tabs = state.tabs
  const canDrag = tabs.length > 1 || !!dragOut

  useEffect(() => () => drag.current?.stop(), [])

  const select = (key: number) => dispatch({ type: 'select', key })

  const resetStyles = (d: Drag) => {
    for (const el of d.els) {
      el.style.transform = ''
      el.style.opacity = ''
      el.style.zIndex = ''
      delete el.dataset.dragging
    }
    listRef.current?.classList.remove('is-sorting')
  }

  const applyFrame = (d: Drag) => {
    d.frame = 0
    const e = d.last
    if (!e || !d.started) return
    const { dragOut: handlers } = latest.current
    const dx = e.clientX - d.startX
    const dy = e.clientY - d.startY
    const outside =
      !!handlers &&
      (e.clientX <= d.strip.left - TEAR_OUT_MARGIN_PX ||
        e.clientX >= d.strip.right + TEAR_OUT_MARGIN_PX ||
        e.clientY <= d.strip.top - TEAR_OUT_MARGIN_PX ||
        e.clientY >= d.strip.bottom + TEAR_OUT_MARGIN_PX)
    if (outside !== d.outside) {
      d.outside = outside
      handlers?.onTearOutChange(d.tab, d.grab, outside)
    }
    const self = d.els[d.index]!
    if (outside) {
      self.style.transform = `translate(${dx}px, ${dy}px)`
      self.style.opacity = handlers ? '0.35' : '0.85'
      d.els.forEach((el, i) => {
        if (i !== d.index) el.style.transform = ''
      })
      d.target = d.index
      return
    }
    self.style.opacity = ''
    const own = d.rects[d.index]!
    const first = d.rects[0]!
    const last = d.rects[d.rects.length - 1]!
    const left = Math.min(last.right - own.width, Math.max(first.left, own.left + dx))
    self.style.transform = `translateX(${left - own.left}px)`
    const middle = left + own.width / 2
    d.target = d.rects.filter((r, i) => i !== d.index && r.left + r.width / 2 < middle).length
    const step = own.width + d.gap
    d.els.forEach((el, i) => {
      if (i === d.index) return
      const shift = d.target > d.index && i > d.index && i <= d.target ? -step : d.target < d.index && i >= d.target && i < d.index ? step : 0
      el.style.transform = shift ? `translateX(${shift}px)` : ''
    })
  }

  const endDrag = (d: Drag, released: PointerEvent | null) => {
    d.stop()
    drag.current = null
    if (d.frame) cancelAnimationFrame(d.frame)
    if (released && d.started) {
      d.last = released
      applyFrame(d)
    }
    resetStyles(d)
    if (!d.started) return
    // The click that ends a drag is not a selection.
    ignoreClick.current = true
    setTimeout(() => {
      ignoreClick.current = false
    }, 0)
    const { dispatch: send, dragOut: handlers } = latest.current
    if (released) {
      if (d.outside) {
        const r = d.strip
        handlers?.onDropOutside(d.tab, d.grab, { left: r.left, top: r.top, right: r.right, bottom: r.bottom })
      } else if (d.target !== d.index) {
        send({ type: 'move', key: d.tab.key, to: d.target })
      }
    }
    handlers?.onTearEnd(d.tab)
  }

  const onPointerDown = (e: ReactPointerEvent<HTMLButtonElement>, tab: Tab, index: number) => {
    if (e.button !== 0 || renaming !== null || !canDrag || drag.current) return
    const list = listRef.current
    const strip = stripRef.current
    if (!list || !strip) return
    const els = [...list.querySelectorAll<HTMLElement>(':scope > .kvd-tab')]
    const rects = els.map((el) => el.getBoundingClientRect())
    const own = rects[index]
    if (!own || els.length !== tabs.length) return
    const gap = rects.length > 1 ? rects[1]!.left - rects[0]!.right : 2
    if (dragOut) {
      try {
        e.currentTarget.setPointerCapture(e.pointerId)
      } catch {
        // the drag still works inside the window
      }
    }
    const onMove = (ev: PointerEvent) => {
      const d = drag.current
      if (!d || ev.pointerId !== e.pointerId) return
      if (!d.started) {
        if (Math.abs(ev.clientX - d.startX) < DRAG_THRESHOLD_PX && Math.abs(ev.clientY - d.startY) < DRAG_THRESHOLD_PX) return
        d.started = true
        d.els[d.index]!.dataset.dragging = 'true'
        d.els[d.index]!.style.zIndex = '2'
        listRef.current?.classList.add('is-sorting')
      }
      d.last = ev
      if (!d.frame) d.frame = requestAnimationFrame(() => applyFrame(d))
    }
    const onUp = (ev: PointerEvent) => {
      if (drag.current && ev.pointerId === e.pointerId) endDrag(drag.current, ev)
    }
    const onCancel = (ev: PointerEvent) => {
      if (drag.current && ev.pointerId === e.pointerId) endDrag(drag.current, null)
    }
    window.addEventListener('pointermove', onMove)
    window.addEventListener('pointerup', onUp)
    window.addEventListener('pointercancel', onCancel)
    drag.current = {
      tab,
      index,
      startX: e.clientX,
      startY: e.clientY,
      grab: { x: rects[0]!.left + (e.clientX - own.left), y: e.clientY },
      rects,
      gap,
      strip: strip.getBoundingClientRect(),
      els,
      started: false,
      outside: false,
      target: index,
      last: null,
      frame: 0,
      stop: () => {
        window.removeEventListener('pointermove', onMove)
        window.removeEventListener('pointerup', onUp)
        window.removeEventListener('pointercancel', onCancel)
      },
    }
  }

  const onKeyDown = (e: KeyboardEvent<HTMLButtonElement>, index: number) => {
    const tab = tabs[index]!
    if (e.key === 'F2') {
      e.preventDefault()
      setRenaming(tab.key)
      return
    }
    if (e.altKey && (e.key === 'ArrowRight' || e.key === 'ArrowLeft')) {
      e.preventDefault()
      const to = index + (e.key === 'ArrowRight' ? 1 : -1)
      if (to < 0 || to >= tabs.length) return
      dispatch({ type: 'move', key: tab.key, to })
      focusLater(tabButtonId(id, tab.key))
      return
    }
    const to =
      e.key === 'ArrowRight' ? Math.min(tabs.length - 1, index + 1)
      : e.key === 'ArrowLeft' ? Math.max(0, index - 1)
      : e.key === 'Home' ? 0
      : e.key === 'End' ? tabs.length - 1
      : null
    if (to === null) return
    e.preventDefault()
    const next = tabs[to]!
    select(next.key)
    focusLater(tabButtonId(id, next.key))
  }

  const close = (index: number) => {
    const tab = tabs[index]!
    const rest = tabs.filter((_, i) => i !== index)
    const focus = rest[Math.min(index, rest.length - 1)]
    dispatch({ type: 'close', key: tab.key })
    if (focus) focusLater(tabButtonId(id, focus.key))
  }

  return (
    <div id={id} ref={stripRef} className="kvd-tabstrip" dir="ltr">
      <div ref={listRef} role="tablist" aria-label={t.aria} className="kvd-tablist">
        {tabs.map((tab, index) => {
          const active = index === state.active
          const title = tabTitle(tab, t)
          const panel = tab.page === 'dashboard' ? dashboardPanelId(id) : tabPanelId(id, tab.key)
          return (
            <div key={tab.key} role="presentation" className="kvd-tab" data-active={active ? 'true' : undefined} data-page={tab.page}>
              {renaming === tab.key ? (
                <TabRenameInput
                  title={title}
                  label={t.renameAria(title)}
                  onDone={(name, refocus) => {
                    setRenaming(null)
                    // Confirming the shown title as it stands keeps a default title default.
                    if (name !== null && normalizeTabName(name) !== title) dispatch({ type: 'rename', key: tab.key, name })
                    if (refocus) focusLater(tabButtonId(id, tab.key))
                  }}
                />
              ) : (
                <button
                  type="button"
                  role="tab"
                  id={tabButtonId(id, tab.key)}
                  aria-selected={active}
                  aria-controls={panel}
                  tabIndex={active ? 0 : -1}
                  title={t.renameHint}
                  className="kvd-tab-button"
                  onClick={() => {
                    if (!ignoreClick.current) select(tab.key)
                  }}
                  onDoubleClick={() => {
                    select(tab.key)
                    setRenaming(tab.key)
                  }}
                  onKeyDown={(e) => onKeyDown(e, index)}
                  onPointerDown={(e) => onPointerDown(e, tab, index)}
                >
                  <span className="kvd-tab-title" dir="auto">
                    {title}
                  </span>
                  <span className="kvd-tab-meta" dir="auto">
                    {tabMeta(tab, nav)}
                  </span>
                </button>
              )}
              {tabs.length > 1 ? (
                <button
                  type="button"
                  className="kvd-tab-close"
                  aria-label={t.closeTab(title)}
                  title={t.closeTab(title)}
                  tabIndex={active ? 0 : -1}
                  onClick={() => close(index)}
                >
                  <CrossIcon />
                </button>
              ) : null}
            </div>
          )
        })}
      </div>
      <button type="button" className="kvd-tab-new" aria-label={t.newTab} title={t.newTab} onClick={() => dispatch({ type: 'add' })}>
        <PlusIcon />
      </button>
      {controls}
    </div>
  )
}

function PlusIcon() {
  return (
    <svg className="kvd-icon" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.6} strokeLinecap="round" aria-hidden="true" focusable="false">
      <path d="M12 5v14M5 12h14" />
    </svg>
  )
}

/**
 * The field that replaces a tab while it is renamed. Enter saves and returns to the tab, Escape
 * cancels and returns, leaving the field saves; only the first of these counts.
 */
export function TabRenameInput({
  title,
  label,
  onDone,
}: {
  title: string
  label: string
  onDone: (name: string | null, refocus: boolean) => void
}) {
  const ref = useRef<HTMLInputElement>(null)
  const done = useRef(false)
  const finish = (name: string | null, refocus: boolean) => {
    if (done.current) return
    done.current = true
    onDone(name, refocus)
  }
  useEffect(() => {
    ref.current?.focus({ preventScroll: true })
    ref.current?.select()
  }, [])
  return (
    <input
      ref={ref}
      className="kvd-tab-rename"
      defaultValue={title}
      maxLength={TAB_NAME_MAX}
      spellCheck={false}
      autoComplete="off"
      dir="auto"
      aria-label={label}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault()
          finish(e.currentTarget.value, true)
        } else if (e.key === 'Escape') {
          e.preventDefault()
          e.stopPropagation()
          e.nativeEvent.stopImmediatePropagation()
          finish(null, true)
        }
      }}
      onBlur={(e) => finish(e.currentTarget.value, false)}
    />
  )
}

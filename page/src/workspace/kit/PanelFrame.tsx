// The dialog frame: a head with title and close button (optionally the drag handle), tabs and
// the tab bodies they control.
import { useRef, type KeyboardEvent, type ReactNode } from 'react'
import { CrossIcon, cx } from '../../frame/kit'
import { DRAG_ATTR, focusQuietly, isRtl } from './dom'

export interface PanelHeadProps {
  title: ReactNode
  closeLabel: string
  onClose: () => void
  /** Extra content between the title and the close button. */
  children?: ReactNode
  /** The head is the dialog's drag handle. */
  drag?: boolean
  titleId?: string
}

export function PanelHead({ title, closeLabel, onClose, children, drag, titleId }: PanelHeadProps) {
  return (
    <div className={cx('kvw-head', drag && 'is-grip')} {...(drag ? { [DRAG_ATTR]: '' } : {})}>
      <h2 className="kvw-head-title" id={titleId}>
        {title}
      </h2>
      {children}
      <button type="button" className="kvw-icon-button kvw-head-close" aria-label={closeLabel} title={closeLabel} onClick={onClose}>
        <CrossIcon />
      </button>
    </div>
  )
}

export interface PanelTab<T extends string> {
  readonly id: T
  readonly label: string
  /** A "coming soon" text: the tab cannot be chosen. */
  readonly soon?: string
}

export interface PanelTabsProps<T extends string> {
  uid: string
  label: string
  tabs: readonly PanelTab<T>[]
  current: T
  onSelect: (id: T) => void
  /** ArrowLeft and ArrowRight swap in right-to-left text (default on). */
  mirror?: boolean
}

export const panelTabId = (uid: string, id: string) => uid + '-tab-' + id
export const panelBodyId = (uid: string, id: string) => uid + '-panel-' + id

export function PanelTabs<T extends string>({ uid, label, tabs, current, onSelect, mirror = true }: PanelTabsProps<T>) {
  const list = useRef<HTMLDivElement | null>(null)
  const onKeyDown = (e: KeyboardEvent<HTMLButtonElement>, from: number) => {
    const open = tabs.map((t, i) => (t.soon ? -1 : i)).filter((i) => i >= 0)
    if (open.length === 0) return
    let step = 0
    if (e.key === 'ArrowRight') step = 1
    else if (e.key === 'ArrowLeft') step = -1
    else if (e.key !== 'Home' && e.key !== 'End') return
    if (step !== 0 && mirror && isRtl(list.current)) step = -step
    e.preventDefault()
    let target: number
    if (e.key === 'Home') target = open[0]!
    else if (e.key === 'End') target = open[open.length - 1]!
    else {
      const at = open.indexOf(from)
      const k = at < 0 ? 0 : (at + step + open.length) % open.length
      target = open[k]!
    }
    const tab = tabs[target]!
    if (tab.id !== current) onSelect(tab.id)
    focusQuietly(list.current?.ownerDocument.getElementById(panelTabId(uid, tab.id)))
  }
  return (
    <div ref={list} role="tablist" aria-label={label} className="kvw-tabs">
      {tabs.map((t, i) => {
        const selected = t.id === current
        return (
          <button
            key={t.id}
            id={panelTabId(uid, t.id)}
            type="button"
            role="tab"
            className="kvw-tab"
            aria-selected={selected}
            aria-controls={panelBodyId(uid, t.id)}
            aria-disabled={t.soon ? true : undefined}
            disabled={Boolean(t.soon)}
            title={t.soon ? t.label + ' · ' + t.soon : undefined}
            tabIndex={selected ? 0 : -1}
            onClick={() => {
              if (!t.soon && !selected) onSelect(t.id)
            }}
            onKeyDown={(e) => onKeyDown(e, i)}
          >
            {t.label}
          </button>
        )
      })}
    </div>
  )
}

export interface PanelTabBodyProps {
  uid: string
  id: string
  current: string
  children?: ReactNode
  className?: string
}

/** A tab's body; only the current tab's is rendered. */
export function PanelTabBody({ uid, id, current, children, className }: PanelTabBodyProps) {
  if (id !== current) return null
  return (
    <div id={panelBodyId(uid, id)} role="tabpanel" aria-labelledby={panelTabId(uid, id)} className={cx('kvw-tab-body', className)}>
      {children}
    </div>
  )
}

// Menu entries: plain, check and radio items, titles, separators and items that open a submenu.
import { Fragment, useId, useRef, useState, type KeyboardEvent, type ReactNode } from 'react'
import { CheckIcon, cx } from '../../frame/kit'
import { AnchoredPopover, usePopoverScope } from './AnchoredPopover'
import { focusQuietly } from './dom'
import { EngineIcon, type IconSource } from './EngineIcon'
import { boxWithin, innerBox, type Anchor, type Box } from './geometry'

export interface MenuItemProps {
  /** The engine whose icons `icon` names. */
  engine?: IconSource | null
  icon?: string
  glyph?: ReactNode
  label: string
  /** Parts shown with separators; the label then serves assistive technology. */
  segments?: readonly string[]
  /** Shortcut text. */
  hint?: string
  /** Makes it a check item (a radio item with `radio`). */
  checked?: boolean
  radio?: boolean
  current?: boolean
  disabled?: boolean
  danger?: boolean
  /** A "coming soon" text: the item is disabled and titled with the label and this text. */
  soon?: string
  onSelect?: () => void
  /** Marks a favourite star, which never takes focus on opening. */
  star?: boolean
  className?: string
  children?: ReactNode
}

export function MenuItem({
  engine,
  icon,
  glyph,
  label,
  segments,
  hint,
  checked,
  radio,
  current,
  disabled,
  danger,
  soon,
  onSelect,
  star,
  className,
  children,
}: MenuItemProps) {
  const scope = usePopoverScope()
  const role = checked === undefined ? 'menuitem' : radio ? 'menuitemradio' : 'menuitemcheckbox'
  const off = Boolean(disabled || soon)
  return (
    <button
      type="button"
      role={role}
      className={cx('kvw-mi', danger && 'is-danger', className)}
      aria-checked={checked === undefined ? undefined : checked}
      aria-current={current ? 'true' : undefined}
      aria-label={segments ? label : undefined}
      title={soon ? label + ' · ' + soon : undefined}
      disabled={off}
      data-kvw-star={star ? '' : undefined}
      onPointerEnter={(e) => {
        scope?.setSubmenu(null)
        // The pointer and the keyboard share one position in the menu.
        if (!off) focusQuietly(e.currentTarget)
      }}
      onClick={() => {
        if (!off) onSelect?.()
      }}
    >
      {checked !== undefined && (
        <span className={cx('kvw-mi-check', radio && 'is-radio')} aria-hidden="true">
          {checked ? <CheckIcon /> : null}
        </span>
      )}
      {(icon || glyph) && (
        <span className="kvw-mi-icon" aria-hidden="true">
          {glyph ?? (icon ? <EngineIcon engine={engine} name={icon} /> : null)}
        </span>
      )}
      <span className="kvw-mi-label">
        {segments
          ? segments.map((s, i) => (
              <Fragment key={i}>
                {i > 0 && <span className="kvw-mi-sep" aria-hidden="true" />}
                <span className="kvw-mi-seg">{s}</span>
              </Fragment>
            ))
          : label}
      </span>
      {children}
      {soon ? <span className="kvw-mi-soon">{soon}</span> : hint ? <kbd className="kvw-mi-hint">{hint}</kbd> : null}
    </button>
  )
}

export function MenuTitle({ children }: { children: ReactNode }) {
  return (
    <div className="kvw-menu-title" role="presentation">
      {children}
    </div>
  )
}

export function MenuSeparator() {
  return <div className="kvw-menu-sep" role="separator" />
}

export interface SubmenuItemProps {
  engine?: IconSource | null
  icon?: string
  glyph?: ReactNode
  label: string
  disabled?: boolean
  /** The submenu's entries. */
  children: ReactNode
}

/**
 * A menu item with an arrow that opens its submenu beside it, in the same tree; one submenu per
 * popover is open at a time.
 */
export function SubmenuItem({ engine, icon, glyph, label, disabled, children }: SubmenuItemProps) {
  const scope = usePopoverScope()
  const id = useId()
  const row = useRef<HTMLButtonElement | null>(null)
  const [boxes, setBoxes] = useState<{ row: Box; anchor: Anchor } | null>(null)
  const open = scope !== null && scope.submenu === id && boxes !== null

  const show = () => {
    const el = row.current
    const host = scope?.host
    if (!el || !host || disabled) return
    const r = boxWithin(host, el)
    const h = innerBox(host)
    setBoxes({ row: r, anchor: { left: r.left + r.width, top: r.top, width: h.width, limit: h.height } })
    scope.setSubmenu(id)
  }
  const hide = (refocus: boolean) => {
    if (scope?.submenu === id) scope.setSubmenu(null)
    if (refocus) focusQuietly(row.current)
  }
  const onKeyDown = (e: KeyboardEvent<HTMLButtonElement>) => {
    if (e.key === 'ArrowRight' || e.key === 'Enter' || e.key === ' ') {
      e.preventDefault()
      show()
    }
  }
  return (
    <>
      <button
        ref={row}
        type="button"
        role="menuitem"
        className={cx('kvw-mi', 'kvw-mi-sub', open && 'is-open')}
        aria-haspopup="menu"
        aria-expanded={open}
        disabled={disabled}
        onPointerEnter={show}
        onClick={show}
        onKeyDown={onKeyDown}
      >
        {(icon || glyph) && (
          <span className="kvw-mi-icon" aria-hidden="true">
            {glyph ?? (icon ? <EngineIcon engine={engine} name={icon} /> : null)}
          </span>
        )}
        <span className="kvw-mi-label">{label}</span>
        <span className="kvw-mi-arrow" aria-hidden="true" />
      </button>
      {open && scope && boxes && (
        <AnchoredPopover
          anchor={boxes.anchor}
          owner={row.current}
          label={label}
          treeId={scope.treeId}
          beside={{ row: boxes.row, shell: { width: boxes.anchor.width, height: boxes.anchor.limit } }}
          onBack={() => hide(true)}
          onClose={() => hide(false)}
        >
          {children}
        </AnchoredPopover>
      )}
    </>
  )
}

// Single and multiple choice drop-downs whose lists open as popovers in the chart shell. Only one
// list is open in a window: opening one tells every other to close.
import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode, type RefObject } from 'react'
import { ChevronDownIcon, cx } from '../../frame/kit'
import { AnchoredPopover, popoverHostOf } from './AnchoredPopover'
import { focusQuietly, surroundings } from './dom'
import { anchorBelow, type Anchor } from './geometry'
import { MenuItem } from './MenuItem'

/** The document event that closes every open drop-down but the one opening. */
export const SELECT_OPEN_EVENT = 'kvw-select-open'

const OPEN_KEYS = new Set(['ArrowDown', 'ArrowUp', 'Home', 'End', 'Enter', ' '])

interface ListPlace {
  host: HTMLElement
  anchor: Anchor
  dir: 'ltr' | 'rtl'
  lang: string | undefined
}

/** The open state of one drop-down, closed whenever another drop-down opens. */
function useDropList(button: RefObject<HTMLButtonElement | null>, disabled: boolean) {
  const [place, setPlace] = useState<ListPlace | null>(null)
  const token = useRef({})
  useEffect(() => {
    if (!place) return
    const onOther = (e: Event) => {
      if ((e as CustomEvent<unknown>).detail !== token.current) setPlace(null)
    }
    document.addEventListener(SELECT_OPEN_EVENT, onOther)
    return () => document.removeEventListener(SELECT_OPEN_EVENT, onOther)
  }, [place])
  useEffect(() => {
    if (disabled) setPlace(null)
  }, [disabled])
  const open = () => {
    const el = button.current
    const host = popoverHostOf(el)
    if (!el || !host || disabled) return
    document.dispatchEvent(new CustomEvent(SELECT_OPEN_EVENT, { detail: token.current }))
    setPlace({ host, anchor: anchorBelow(host, el, 'below'), ...surroundings(el) })
  }
  const close = (refocus: boolean) => {
    setPlace(null)
    if (refocus) focusQuietly(button.current)
  }
  const buttonEvents = {
    onClick: () => (place ? close(false) : open()),
    onKeyDown: (e: KeyboardEvent<HTMLButtonElement>) => {
      if (e.key !== 'Escape' && e.key !== 'Tab') e.stopPropagation()
      if (OPEN_KEYS.has(e.key)) {
        e.preventDefault()
        if (!place) open()
      }
    },
    onPointerDown: (e: PointerEvent) => e.stopPropagation(),
  }
  return { place, close, buttonEvents }
}

function DropList({
  place,
  owner,
  label,
  onClose,
  children,
}: {
  place: ListPlace
  owner: HTMLElement | null
  label: string
  onClose: () => void
  children: ReactNode
}) {
  return (
    <AnchoredPopover
      anchor={place.anchor}
      owner={owner}
      host={place.host}
      label={label}
      className="kvw-pop kvw-menu kvw-select-list"
      dir={place.dir}
      lang={place.lang}
      style={{ minWidth: owner?.offsetWidth ?? undefined }}
      onClose={onClose}
    >
      <div onClick={(e) => e.stopPropagation()}>{children}</div>
    </AnchoredPopover>
  )
}

interface DropDownProps {
  label: string
  disabled: boolean
  className?: string
  id?: string
  /** What the button shows; `aria` names it when that is an icon. */
  face: ReactNode
  aria?: string
  title?: string
  /** The list's entries; `close` closes it, giving focus back to the button when asked. */
  list: (close: (refocus: boolean) => void) => ReactNode
}

/** The button and its list, shared by the single and the multiple choice. */
function DropDown({ label, disabled, className, id, face, aria, title, list }: DropDownProps) {
  const button = useRef<HTMLButtonElement | null>(null)
  const { place, close, buttonEvents } = useDropList(button, disabled)
  return (
    <>
      <button
        ref={button}
        id={id}
        type="button"
        className={cx('kvw-select', className)}
        aria-haspopup="menu"
        aria-expanded={place !== null}
        aria-label={aria}
        title={title}
        disabled={disabled}
        {...buttonEvents}
      >
        {face}
        <ChevronDownIcon className="kvw-select-chevron" />
      </button>
      {place && (
        <DropList place={place} owner={button.current} label={label} onClose={() => close(false)}>
          {list(close)}
        </DropList>
      )}
    </>
  )
}

export interface ShellSelectOption<V extends string> {
  readonly value: V
  readonly label: string
  /** Shown instead of the label on the button (the label stays for assistive technology). */
  readonly icon?: ReactNode
}

export interface ShellSelectProps<V extends string> {
  value: V
  options: readonly ShellSelectOption<V>[]
  label: string
  disabled?: boolean
  onChange: (value: V) => void
  className?: string
  id?: string
}

export function ShellSelect<V extends string>({ value, options, label, disabled, onChange, className, id }: ShellSelectProps<V>) {
  const chosen = options.find((o) => o.value === value)
  const face = chosen?.icon ? (
    <span className="kvw-select-icon" aria-hidden="true">
      {chosen.icon}
    </span>
  ) : (
    <>
      <span className="kvw-sr">{label + ': '}</span>
      <span className="kvw-select-text">{chosen?.label ?? ''}</span>
    </>
  )
  return (
    <DropDown
      label={label}
      disabled={Boolean(disabled) || options.length === 0}
      className={className}
      id={id}
      face={face}
      aria={chosen?.icon ? label + ': ' + chosen.label : undefined}
      title={chosen?.icon ? chosen.label : undefined}
      list={(close) =>
        options.map((o) => (
          <MenuItem
            key={o.value}
            radio
            checked={o.value === value}
            label={o.label}
            glyph={o.icon}
            onSelect={() => {
              onChange(o.value)
              close(true)
            }}
          />
        ))
      }
    />
  )
}

export interface MultiSelectOption<V extends string> {
  readonly value: V
  readonly label: string
  readonly checked: boolean
}

export interface MultiSelectProps<V extends string> {
  options: readonly MultiSelectOption<V>[]
  label: string
  /** The button's text when nothing is checked. */
  empty: string
  disabled?: boolean
  onToggle: (value: V, checked: boolean) => void
  className?: string
  id?: string
}

export function MultiSelect<V extends string>({ options, label, empty, disabled, onToggle, className, id }: MultiSelectProps<V>) {
  const checked = options.filter((o) => o.checked).map((o) => o.label)
  return (
    <DropDown
      label={label}
      disabled={Boolean(disabled) || options.length === 0}
      className={className}
      id={id}
      face={
        <>
          <span className="kvw-sr">{label + ': '}</span>
          <span className="kvw-select-text">{checked.length ? checked.join(', ') : empty}</span>
        </>
      }
      list={() =>
        options.map((o) => (
          <MenuItem key={o.value} checked={o.checked} label={o.label} onSelect={() => onToggle(o.value, !o.checked)} />
        ))
      }
    />
  )
}

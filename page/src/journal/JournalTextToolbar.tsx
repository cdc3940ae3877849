// The comment's text toolbar: font, text size and text colour, each applied to the selection last
// seen in the comment box (or to the whole comment when nothing was selected).
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type KeyboardEvent, type MouseEvent, type ReactNode, type RefObject } from 'react'
import { createPortal } from 'react-dom'
import { parseNumberText } from '../chart-engine'
import { ChevronDownIcon, cx } from '../frame/kit'
import { useLocale } from '../i18n/context'
import { cycleTab, focusQuietly } from '../workspace'
import { MAX_TEXT_SIZE, MIN_TEXT_SIZE, clampTextSize, cssFontFamily } from './commentFormat'
import { fontSections, loadFontList, readFavoriteFonts, toggleFavoriteFont, type TypingStyle } from './editorPrefs'
import type { JournalEditorText } from './editorText'
import { DEFAULT_TEXT_COLOR, JournalColorPicker } from './JournalColorPicker'
import { applyTextStyle, rangeInside, textSizeAt, type TextStyle } from './richEdit'

export interface JournalTextToolbarProps {
  text: JournalEditorText
  /** The comment box the styles go to. */
  box: RefObject<HTMLDivElement | null>
  /** Until the notes are loaded nothing can be styled. */
  disabled: boolean
  /** The box's base size, shown until a selection tells another. */
  baseSize: number
  /** After every style change, so the comment is read again. */
  onStyled: () => void
  /** A chosen font or size also becomes the box's base style on this computer. */
  onTypingStyle: (change: Partial<TypingStyle>) => void
}

type Tool = 'font' | 'color'

// Toolbar buttons do not take focus from the comment box, so its selection stays.
const keepFocus = (e: MouseEvent) => e.preventDefault()

/** The size field's text read as a size: the first "," is a decimal point. */
export function readSizeText(typed: string): number | null {
  const read = parseNumberText(typed.replace(',', '.'))
  return read.ok ? clampTextSize(read.value) : null
}

export function JournalTextToolbar({ text, box, disabled, baseSize, onStyled, onTypingStyle }: JournalTextToolbarProps) {
  const locale = useLocale()
  const root = useRef<HTMLDivElement | null>(null)
  const sizeField = useRef<HTMLInputElement | null>(null)
  const remembered = useRef<Range | null>(null)
  const colorEscape = useRef<(() => boolean) | null>(null)
  const popover = useRef<HTMLDivElement | null>(null)
  const byKeyboard = useRef(false)
  const [open, setOpen] = useState<Tool | null>(null)
  const [size, setSize] = useState(baseSize)
  const [sizeDraft, setSizeDraftState] = useState<string | null>(null)
  // The draft is also read by the blur that applying a size causes, before the next render.
  const draft = useRef<string | null>(null)
  const setSizeDraft = (value: string | null) => {
    draft.current = value
    setSizeDraftState(value)
  }
  const [color, setColor] = useState(DEFAULT_TEXT_COLOR)
  const [fonts, setFonts] = useState<readonly string[] | null>(null)
  const [favorites, setFavorites] = useState<readonly string[]>(() => readFavoriteFonts())
  const [query, setQuery] = useState('')
  const fontsAsked = useRef(false)

  useEffect(() => setSize(baseSize), [baseSize])

  // Remember the selection while it lies in the box, and show the size where it starts.
  useEffect(() => {
    const onSelection = () => {
      const el = box.current
      if (!el) return
      const range = rangeInside(el)
      if (!range) return
      remembered.current = range
      const at = textSizeAt(el.ownerDocument.getSelection()?.anchorNode ?? null)
      if (at !== null) setSize(at)
    }
    document.addEventListener('selectionchange', onSelection)
    return () => document.removeEventListener('selectionchange', onSelection)
  }, [box])

  // One popover at a time; a press outside the toolbar or Escape closes it.
  useEffect(() => {
    if (!open) return
    const onPress = (e: PointerEvent) => {
      if (e.button !== 0) return
      if (e.target instanceof Node && (root.current?.contains(e.target) || popover.current?.contains(e.target))) return
      setOpen(null)
    }
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key !== 'Escape') return
      e.preventDefault()
      e.stopPropagation()
      if (open === 'color' && colorEscape.current?.()) return
      const focused = document.activeElement
      const inside = !!focused && (root.current?.contains(focused) || popover.current?.contains(focused)) === true
      setOpen(null)
      if (inside) focusQuietly(root.current?.querySelector(`[data-tool="${open}"]`))
    }
    document.addEventListener('pointerdown', onPress, true)
    window.addEventListener('keydown', onKey, true)
    return () => {
      document.removeEventListener('pointerdown', onPress, true)
      window.removeEventListener('keydown', onKey, true)
    }
  }, [open])

  useEffect(() => {
    if (disabled) setOpen(null)
  }, [disabled])

  const apply = (style: TextStyle) => {
    const el = box.current
    if (!el || disabled) return
    applyTextStyle(el, remembered.current, style)
    remembered.current = rangeInside(el)
    onStyled()
  }

  const applySize = (value: number, refocus = false) => {
    const px = clampTextSize(value)
    setSize(px)
    setSizeDraft(null)
    apply({ kind: 'size', px })
    onTypingStyle({ size: px })
    if (refocus) focusQuietly(sizeField.current)
  }

  const commitSizeDraft = () => {
    const typed = draft.current
    if (typed === null) return
    const value = readSizeText(typed)
    setSizeDraft(null)
    if (value !== null) applySize(value)
  }

  const onSizeKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault()
      commitSizeDraft()
    } else if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
      e.preventDefault()
      applySize(size + (e.key === 'ArrowUp' ? 1 : -1), true)
    }
  }

  const toggle = (tool: Tool, keyboard: boolean) => {
    byKeyboard.current = keyboard
    if (open === tool) {
      setOpen(null)
      return
    }
    if (tool === 'font') {
      setQuery('')
      setFavorites(readFavoriteFonts())
      if (!fontsAsked.current) {
        fontsAsked.current = true
        void loadFontList(locale.tag).then(setFonts)
      }
    }
    setOpen(tool)
  }

  const chooseFont = (name: string) => {
    apply({ kind: 'font', name })
    onTypingStyle({ font: name })
    setOpen(null)
  }

  const sections = fonts ? fontSections(fonts, favorites, query) : null
  const fontRow = (name: string) => {
    const liked = favorites.includes(name)
    const label = liked ? text.fontFavoriteRemove(name) : text.fontFavoriteAdd(name)
    return (
      <li key={name} className="kvd-tj-font-row">
        <button type="button" className="kvd-tj-font-name" style={{ fontFamily: cssFontFamily(name) }} onMouseDown={keepFocus} onClick={() => chooseFont(name)}>
          {name}
        </button>
        <button
          type="button"
          className={cx('kvd-tj-star', liked && 'is-on')}
          aria-pressed={liked}
          aria-label={label}
          title={label}
          onMouseDown={keepFocus}
          onClick={() => setFavorites(toggleFavoriteFont(name))}
        >
          <StarIcon on={liked} />
        </button>
      </li>
    )
  }

  const shownSize = sizeDraft ?? locale.fixed(size, Number.isInteger(size) ? 0 : 1)
  return (
    <div ref={root} className="kvd-tj-toolbar" role="toolbar" aria-label={text.toolbarAria} dir="ltr">
      <ToolButton tool="font" label={text.fontButton} title={text.fontButton} open={open === 'font'} disabled={disabled} onToggle={toggle}>
        <FontIcon />
        <ChevronDownIcon className="kvd-tj-caret" />
      </ToolButton>
      <div className="kvd-tj-size" role="group" aria-label={text.sizeLabel}>
        <input
          ref={sizeField}
          type="text"
          inputMode="decimal"
          className="kvd-tj-size-field"
          aria-label={text.sizeLabel}
          title={text.sizeLabel}
          value={shownSize}
          disabled={disabled}
          onChange={(e) => setSizeDraft(e.target.value)}
          onKeyDown={onSizeKey}
          onBlur={commitSizeDraft}
        />
        <span className="kvd-tj-size-steps">
          <button type="button" aria-label={text.sizeUp} title={text.sizeUp} disabled={disabled || size >= MAX_TEXT_SIZE} onMouseDown={keepFocus} onClick={() => applySize(size + 1)}>
            <StepIcon up />
          </button>
          <button type="button" aria-label={text.sizeDown} title={text.sizeDown} disabled={disabled || size <= MIN_TEXT_SIZE} onMouseDown={keepFocus} onClick={() => applySize(size - 1)}>
            <StepIcon />
          </button>
        </span>
      </div>
      <ToolButton tool="color" label={text.colorButton} title={text.colorHint} open={open === 'color'} disabled={disabled} onToggle={toggle}>
        <span className="kvd-tj-color-face" style={{ '--kvd-tj-chip': color } as CSSProperties}>
          <ColorIcon />
        </span>
      </ToolButton>

      {open === 'font' && (
        <ToolbarPopover popover={popover} toolbar={root} label={text.fontButton} className="kvd-tj-font-pop" dir={locale.dir}>
          <input type="search" className="kvd-tj-font-search" placeholder={text.fontSearch} aria-label={text.fontSearch} dir="auto" autoFocus value={query} onChange={(e) => setQuery(e.target.value)} />
          <div className="kvd-tj-font-list">
            {sections === null ? null : sections.favorites.length + sections.others.length === 0 ? (
              <p className="kvd-tj-font-none">{text.fontNone}</p>
            ) : (
              <>
                {sections.favorites.length > 0 && (
                  <section aria-label={text.fontFavorites}>
                    <h4 className="kvd-tj-font-section">{text.fontFavorites}</h4>
                    <ul>{sections.favorites.map(fontRow)}</ul>
                  </section>
                )}
                {sections.others.length > 0 && (
                  <section aria-label={text.fontAll}>
                    <h4 className="kvd-tj-font-section">{text.fontAll}</h4>
                    <ul>{sections.others.map(fontRow)}</ul>
                  </section>
                )}
              </>
            )}
          </div>
        </ToolbarPopover>
      )}
      {open === 'color' && (
        <ToolbarPopover popover={popover} toolbar={root} label={text.colorButton} className="kvd-tj-color-pop" dir={locale.dir} focusFirst={byKeyboard.current}>
          <JournalColorPicker
            title={text.colorButton}
            hint={text.colorHint}
            value={color}
            escapeRef={colorEscape}
            onPick={(hex) => {
              setColor(hex)
              apply({ kind: 'color', hex })
            }}
          />
        </ToolbarPopover>
      )}
    </div>
  )
}

interface ToolButtonProps {
  tool: Tool
  label: string
  title: string
  open: boolean
  disabled: boolean
  onToggle: (tool: Tool, byKeyboard: boolean) => void
  children: ReactNode
}

function ToolButton({ tool, label, title, open, disabled, onToggle, children }: ToolButtonProps) {
  return (
    <button
      type="button"
      data-tool={tool}
      className={cx('kvd-tj-tool', open && 'is-open')}
      aria-label={label}
      title={title}
      aria-haspopup="dialog"
      aria-expanded={open}
      disabled={disabled}
      onMouseDown={keepFocus}
      onClick={(e) => onToggle(tool, e.detail === 0)}
    >
      {children}
    </button>
  )
}

interface ToolbarPopoverProps {
  popover: RefObject<HTMLDivElement | null>
  toolbar: RefObject<HTMLDivElement | null>
  label: string
  className: string
  dir: 'ltr' | 'rtl'
  /** Opened from the keyboard: focus its first control (a mouse press leaves focus in the comment). */
  focusFirst?: boolean
  children: ReactNode
}

/**
 * A toolbar popover, placed over the page (so no scrolling drawer clips it) under the toolbar's
 * end, or above it when there is more room there. It counts as part of the drawer.
 */
function ToolbarPopover({ popover, toolbar, label, className, dir, focusFirst, children }: ToolbarPopoverProps) {
  const [host, setHost] = useState<Element | null>(null)
  useLayoutEffect(() => setHost(toolbar.current?.closest('.kvd') ?? document.body), [toolbar])
  useLayoutEffect(() => {
    const el = popover.current
    const bar = toolbar.current
    if (!el || !bar) return
    const place = () => {
      const anchor = bar.getBoundingClientRect()
      el.style.maxHeight = ''
      const height = el.getBoundingClientRect().height
      const width = el.getBoundingClientRect().width
      const below = window.innerHeight - anchor.bottom - 14
      const above = anchor.top - 14
      const up = height > below && above > below
      const left = Math.min(window.innerWidth - width - 8, Math.max(8, anchor.right - width))
      el.style.left = left + 'px'
      el.style.top = (up ? Math.max(8, anchor.top - 6 - Math.min(height, above)) : anchor.bottom + 6) + 'px'
      el.style.maxHeight = Math.max(160, up ? above : below) + 'px'
    }
    place()
    window.addEventListener('resize', place)
    window.addEventListener('scroll', place, true)
    const watch = typeof ResizeObserver === 'function' ? new ResizeObserver(place) : null
    if (el.firstElementChild) watch?.observe(el.firstElementChild)
    return () => {
      window.removeEventListener('resize', place)
      window.removeEventListener('scroll', place, true)
      watch?.disconnect()
    }
  }, [host, popover, toolbar])
  useEffect(() => {
    const el = popover.current
    if (host && focusFirst && el) focusQuietly(el.querySelector('[tabindex="0"]') ?? el.querySelector('button:not(:disabled),input'))
  }, [host, focusFirst, popover])
  if (!host) return null
  return createPortal(
    <div
      ref={popover}
      className={cx('kvw-pop', 'kvd-tj-pop', className)}
      role="dialog"
      aria-label={label}
      dir={dir}
      data-drawer-trigger=""
      onKeyDown={(e) => {
        if (e.key === 'Tab' && !e.defaultPrevented && cycleTab(e.currentTarget, e.shiftKey)) e.preventDefault()
      }}
    >
      <div className="kvd-tj-pop-body">{children}</div>
    </div>,
    host,
  )
}

function FontIcon() {
  return (
    <svg className="kvd-icon" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.6} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      <path d="M4 19L9.5 5h1L16 19M6.3 14h7.4" />
      <path d="M17 12.5c.6-.6 1.4-1 2.3-1 1.4 0 2.2.8 2.2 2.2V19M21.5 16.2c-2.9-.3-4.7.3-4.7 1.6 0 .9.7 1.4 1.7 1.4 1.6 0 3-1.2 3-3" />
    </svg>
  )
}

function ColorIcon() {
  return (
    <svg className="kvd-icon" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.6} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      <path d="M6 16L11.5 3h1L18 16M8.1 11h7.8" />
    </svg>
  )
}

function StepIcon({ up = false }: { up?: boolean }) {
  return (
    <svg viewBox="0 0 10 6" aria-hidden="true" focusable="false">
      <path d={up ? 'M1 5l4-4 4 4' : 'M1 1l4 4 4-4'} fill="none" stroke="currentColor" strokeWidth={1.4} strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  )
}

function StarIcon({ on }: { on: boolean }) {
  return (
    <svg viewBox="0 0 24 24" aria-hidden="true" focusable="false">
      <path
        d="M12 3.6l2.6 5.3 5.8.8-4.2 4.1 1 5.8L12 16.9l-5.2 2.7 1-5.8-4.2-4.1 5.8-.8z"
        fill={on ? 'currentColor' : 'none'}
        stroke="currentColor"
        strokeWidth={1.5}
        strokeLinejoin="round"
      />
    </svg>
  )
}

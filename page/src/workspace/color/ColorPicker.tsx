// The colour button and the one colour picker it opens: palette, opacity, custom colours and the
// editor of new custom colours. One picker is open in a window at a time.
import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent,
  type ReactNode,
} from 'react'
import { cx } from '../../frame/kit'
import { useDictionary, useLocale } from '../../i18n/context'
import { AnchoredPopover, popoverHostOf } from '../kit/AnchoredPopover'
import { focusQuietly, isRtl } from '../kit/dom'
import { anchorBelow, type Anchor } from '../kit/geometry'
import { ColorBar } from './ColorBars'
import { ColorEditor } from './ColorEditor'
import { COLOR_TEXT, type ColorText } from './colorText'
import { CUSTOM_COLOR_LIMIT, customColorStore, useCustomColors, type CustomColorStore } from './customColors'
import {
  PICKER_PALETTE,
  colorCss,
  colorKey,
  colorWithFallback,
  parseColorText,
  percentText,
  swatchName,
  type ColorValue,
} from './model'

// The picker open in this window; opening another closes it.
let openPicker: { close: () => void } | null = null

/** Where a palette key moves focus from index `at` (ArrowLeft and ArrowRight swapped in rtl). */
export function paletteKeyTarget(key: string, at: number, rtl: boolean, count = PICKER_PALETTE.length): number | null {
  const cols = 10
  const rowStart = at - (at % cols)
  const right = rtl ? -1 : 1
  switch (key) {
    case 'ArrowRight':
      return Math.min(count - 1, Math.max(0, at + right))
    case 'ArrowLeft':
      return Math.min(count - 1, Math.max(0, at - right))
    case 'ArrowDown':
      return at + cols < count ? at + cols : at
    case 'ArrowUp':
      return at - cols >= 0 ? at - cols : at
    case 'Home':
      return rowStart
    case 'End':
      return Math.min(count - 1, rowStart + cols - 1)
    default:
      return null
  }
}

export interface ColorPickerProps {
  /** The picker's texts (default: the current language's). */
  text?: ColorText
  label: string
  anchor: Anchor
  owner: HTMLElement | null
  value: string | null | undefined
  fallback?: string
  /** Opacity allowed. */
  alpha?: boolean
  onChange: (css: string) => void
  onClose: () => void
  /** Extra rows shown under the palette. */
  rows?: ReactNode
  host?: HTMLElement | null
  /** The custom colours (default: this window's store). */
  store?: CustomColorStore
}

export function ColorPicker({
  text: given,
  label,
  anchor,
  owner,
  value,
  fallback,
  alpha = false,
  onChange,
  onClose,
  rows,
  host,
  store = customColorStore(),
}: ColorPickerProps) {
  const own = useDictionary(COLOR_TEXT)
  const text = given ?? own
  const locale = useLocale()
  const [color, setColor] = useState<ColorValue>(() => {
    const c = colorWithFallback(value, fallback)
    return alpha ? c : { hex: c.hex, alpha: 1 }
  })
  const initial = useRef(colorCss(color, alpha))
  const lastSent = useRef(initial.current)
  const [editor, setEditor] = useState(false)
  const [caption, setCaption] = useState<string | null>(null)
  const plus = useRef<HTMLButtonElement | null>(null)
  const grid = useRef<HTMLDivElement | null>(null)
  const customs = useCustomColors(store)
  const full = customs.length >= CUSTOM_COLOR_LIMIT

  const live = useRef(onClose)
  live.current = onClose
  useLayoutEffect(() => {
    const me = { close: () => live.current() }
    openPicker?.close()
    openPicker = me
    return () => {
      if (openPicker === me) openPicker = null
    }
  }, [])

  const send = (next: ColorValue) => {
    const c = alpha ? next : { hex: next.hex, alpha: 1 }
    setColor(c)
    const css = colorCss(c, alpha)
    if (css === lastSent.current) return
    lastSent.current = css
    onChange(css)
  }

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key !== 'Escape') return
    if (editor) {
      // Only the editor closes; the picker stays.
      e.preventDefault()
      e.stopPropagation()
      setEditor(false)
      focusQuietly(plus.current)
      return
    }
    if (lastSent.current !== initial.current) {
      lastSent.current = initial.current
      onChange(initial.current)
    }
    // The popover closes on this Escape and returns focus to the button.
  }

  const selectedIndex = PICKER_PALETTE.findIndex((s) => s.hex === color.hex)
  const tabbable = selectedIndex >= 0 ? selectedIndex : 0
  const nameOf = (i: number) => {
    const s = PICKER_PALETTE[i]!
    return swatchName(s, text.families) + ' · ' + s.hex
  }
  const captionOf = (i: number) => {
    const s = PICKER_PALETTE[i]!
    return swatchName(s, text.families) + ' · ' + locale.ltr(s.hex)
  }
  const onPaletteKey = (e: KeyboardEvent<HTMLButtonElement>, at: number) => {
    const next = paletteKeyTarget(e.key, at, isRtl(grid.current))
    if (next === null) return
    e.preventDefault()
    focusQuietly(grid.current?.children[next])
  }

  const css = colorCss(color, alpha)
  const key = colorKey(color)
  return (
    <AnchoredPopover
      anchor={anchor}
      owner={owner}
      host={host}
      role="dialog"
      draggable={false}
      label={text.color + ': ' + label}
      className="kvw-pop kvw-cp"
      onClose={onClose}
    >
      <div className="kvw-cp-inner" onKeyDown={onKeyDown}>
        <div className="kvw-cp-head">
          <span className="kvw-cp-title">{label}</span>
          <span className="kvw-chip" style={{ '--kvw-chip': css } as CSSProperties} aria-hidden="true" />
          <span className="kvw-cp-css" dir="ltr">
            {css}
          </span>
        </div>

        <div className="kvw-cp-section-title">{text.palette}</div>
        <div
          ref={grid}
          className="kvw-cp-palette"
          role="group"
          aria-label={text.palette}
          onPointerLeave={() => setCaption(null)}
        >
          {PICKER_PALETTE.map((s, i) => (
            <button
              key={i}
              type="button"
              className="kvw-cp-swatch"
              style={{ '--kvw-chip': s.hex } as CSSProperties}
              aria-label={nameOf(i)}
              aria-pressed={i === selectedIndex}
              tabIndex={i === tabbable ? 0 : -1}
              onFocus={() => setCaption(captionOf(i))}
              onBlur={() => setCaption(null)}
              onPointerEnter={() => setCaption(captionOf(i))}
              onKeyDown={(e) => onPaletteKey(e, i)}
              onClick={() => send({ hex: s.hex, alpha: color.alpha })}
            />
          ))}
        </div>
        <div className="kvw-cp-caption" aria-hidden="true">
          {caption ?? ' '}
        </div>

        {rows}

        {alpha && (
          <div className="kvw-cp-row">
            <span className="kvw-cp-row-label">{text.opacity}</span>
            <ColorBar
              label={text.opacity}
              className="kvw-bar-alpha"
              track={`linear-gradient(to right, transparent, ${color.hex})`}
              value={color.alpha}
              onChange={(a) => send({ hex: color.hex, alpha: a })}
            />
            <span className="kvw-cp-pct">{percentText(color.alpha)}</span>
          </div>
        )}

        <div className="kvw-cp-section-title">{text.custom}</div>
        <div className="kvw-cp-custom">
          <button
            ref={plus}
            type="button"
            className={cx('kvw-cp-plus', editor && 'is-open')}
            aria-label={text.addCustom}
            title={full ? text.limit : text.addCustom}
            aria-expanded={editor}
            onClick={() => setEditor((v) => !v)}
          >
            +
          </button>
          {customs.length === 0 ? (
            <span className="kvw-cp-none">{text.noCustom}</span>
          ) : (
            customs.map((stored) => {
              const c = parseColorText(stored)
              if (!c) return null
              const label = colorCss(c, true)
              return (
                <span key={stored} className="kvw-cp-custom-item">
                  <button
                    type="button"
                    className="kvw-cp-swatch"
                    style={{ '--kvw-chip': label } as CSSProperties}
                    aria-label={locale.ltr(label)}
                    title={label}
                    aria-pressed={stored === key}
                    onClick={() => send(c)}
                  />
                  <button
                    type="button"
                    className="kvw-cp-remove"
                    aria-label={text.remove(locale.ltr(label))}
                    title={text.remove(label)}
                    onClick={() => store.remove(stored)}
                  >
                    ×
                  </button>
                </span>
              )
            })
          )}
        </div>

        {editor && (
          <ColorEditor
            text={text}
            start={color}
            alpha={alpha}
            full={full}
            onCancel={() => {
              setEditor(false)
              focusQuietly(plus.current)
            }}
            onAdd={(c) => {
              store.add(c)
              send(c)
              setEditor(false)
              focusQuietly(plus.current)
            }}
          />
        )}
      </div>
    </AnchoredPopover>
  )
}

export interface ColorButtonProps {
  /** The picker's texts (default: the current language's). */
  text?: ColorText
  label: string
  value: string | null | undefined
  fallback?: string
  /** Opacity allowed. */
  alpha?: boolean
  disabled?: boolean
  onChange: (css: string) => void
  /** The button's face (default: a chip of the colour). */
  children?: ReactNode
  /** Extra rows of the picker. */
  rows?: ReactNode
  className?: string
  title?: string
}

/** A button that shows a colour and opens the picker below itself; a second press closes it. */
export function ColorButton({
  text,
  label,
  value,
  fallback,
  alpha = false,
  disabled,
  onChange,
  children,
  rows,
  className,
  title,
}: ColorButtonProps) {
  const button = useRef<HTMLButtonElement | null>(null)
  const [open, setOpen] = useState<{ host: HTMLElement; anchor: Anchor } | null>(null)
  useEffect(() => {
    if (disabled) setOpen(null)
  }, [disabled])
  const current = colorWithFallback(value, fallback)
  const face = colorCss(alpha ? current : { hex: current.hex, alpha: 1 }, alpha)
  return (
    <>
      <button
        ref={button}
        type="button"
        className={cx('kvw-color-button', open && 'is-open', className)}
        aria-label={label}
        title={title ?? label}
        aria-haspopup="dialog"
        aria-expanded={open !== null}
        disabled={disabled}
        onPointerDown={(e) => e.stopPropagation()}
        onClick={() => {
          if (open) {
            setOpen(null)
            return
          }
          const el = button.current
          const host = popoverHostOf(el)
          if (el && host) setOpen({ host, anchor: anchorBelow(host, el, 'below') })
        }}
      >
        {children ?? <span className="kvw-chip" style={{ '--kvw-chip': face } as CSSProperties} aria-hidden="true" />}
      </button>
      {open && (
        <ColorPicker
          text={text}
          label={label}
          anchor={open.anchor}
          host={open.host}
          owner={button.current}
          value={value}
          fallback={fallback}
          alpha={alpha}
          rows={rows}
          onChange={onChange}
          onClose={() => setOpen(null)}
        />
      )}
    </>
  )
}

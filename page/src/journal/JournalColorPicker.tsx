// The journal's text colour picker: the 80-swatch palette, the custom colours shared with every
// other colour picker of the window, and the form for a new custom colour. Opaque colours only.
// Swatches and custom colours wear the workspace picker's look as well.
import { useRef, useState, type CSSProperties, type KeyboardEvent, type MouseEvent, type MutableRefObject } from 'react'
import { cx } from '../frame/kit'
import { useDictionary, useLocale } from '../i18n/context'
import {
  COLOR_TEXT,
  CUSTOM_COLOR_LIMIT,
  ColorEditor,
  PICKER_PALETTE,
  colorKey,
  customColorStore,
  cycleTab,
  focusQuietly,
  isRtl,
  paletteKeyTarget,
  parseColorText,
  swatchName,
  useCustomColors,
  type ColorText,
  type ColorValue,
  type CustomColorStore,
} from '../workspace'

export const DEFAULT_TEXT_COLOR = '#2962ff'

export interface JournalColorEditorProps {
  text: ColorText
  start: ColorValue
  full: boolean
  onAdd: (color: ColorValue) => void
  onCancel: () => void
}

/** The form of a new custom colour, without opacity. */
export function JournalColorEditor({ text, start, full, onAdd, onCancel }: JournalColorEditorProps) {
  return <ColorEditor text={text} start={{ hex: start.hex, alpha: 1 }} alpha={false} full={full} onAdd={(c) => onAdd({ hex: c.hex, alpha: 1 })} onCancel={onCancel} />
}

export interface JournalColorPickerProps {
  title: string
  hint: string
  /** The last chosen colour. */
  value: string
  onPick: (hex: string) => void
  /** Set by the picker: closes the custom-colour form when it is open and tells whether it was. */
  escapeRef?: MutableRefObject<(() => boolean) | null>
  store?: CustomColorStore
}

export function JournalColorPicker({ title, hint, value, onPick, escapeRef, store = customColorStore() }: JournalColorPickerProps) {
  const text = useDictionary(COLOR_TEXT)
  const locale = useLocale()
  const current = parseColorText(value) ?? { hex: DEFAULT_TEXT_COLOR, alpha: 1 }
  const [form, setForm] = useState(false)
  const [caption, setCaption] = useState<string | null>(null)
  const root = useRef<HTMLDivElement | null>(null)
  const grid = useRef<HTMLDivElement | null>(null)
  const plus = useRef<HTMLButtonElement | null>(null)
  const customs = useCustomColors(store)
  const full = customs.length >= CUSTOM_COLOR_LIMIT

  const closeForm = () => {
    setForm(false)
    focusQuietly(plus.current)
  }
  if (escapeRef) {
    escapeRef.current = () => {
      if (!form) return false
      closeForm()
      return true
    }
  }

  const selected = PICKER_PALETTE.findIndex((s) => s.hex === current.hex)
  const tabbable = selected >= 0 ? selected : 0
  const labelOf = (i: number, ltr = (t: string) => t) => {
    const s = PICKER_PALETTE[i]!
    return swatchName(s, text.families) + ' · ' + ltr(s.hex)
  }
  const onPaletteKey = (e: KeyboardEvent<HTMLButtonElement>, at: number) => {
    const next = paletteKeyTarget(e.key, at, isRtl(grid.current))
    if (next === null) return
    e.preventDefault()
    focusQuietly(grid.current?.children[next])
  }
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Tab' && root.current && cycleTab(root.current, e.shiftKey)) e.preventDefault()
  }
  // Pressing anything but a field keeps the comment's selection where it was.
  const keepSelection = (e: MouseEvent<HTMLDivElement>) => {
    if (!(e.target instanceof Element && e.target.closest('input'))) e.preventDefault()
  }
  const key = colorKey(current)

  return (
    <div ref={root} className="kvd-tj-cp kvw-cp-inner" role="group" aria-label={title} onKeyDown={onKeyDown} onMouseDown={keepSelection}>
      <div className="kvd-tj-cp-head kvw-cp-head">
        <span className="kvd-tj-cp-title kvw-cp-title">{title}</span>
        <span className="kvd-tj-cp-chip kvw-chip" style={{ '--kvw-chip': current.hex } as CSSProperties} aria-hidden="true" />
        <span className="kvd-tj-cp-hex kvw-cp-css" dir="ltr">
          {current.hex}
        </span>
      </div>
      <div ref={grid} className="kvd-tj-cp-palette kvw-cp-palette" role="group" aria-label={text.palette} onPointerLeave={() => setCaption(null)}>
        {PICKER_PALETTE.map((s, i) => (
          <button
            key={i}
            type="button"
            className="kvd-tj-cp-swatch kvw-cp-swatch"
            style={{ '--kvw-chip': s.hex } as CSSProperties}
            aria-label={labelOf(i)}
            aria-pressed={i === selected}
            tabIndex={i === tabbable ? 0 : -1}
            onFocus={() => setCaption(labelOf(i, locale.ltr))}
            onBlur={() => setCaption(null)}
            onPointerEnter={() => setCaption(labelOf(i, locale.ltr))}
            onKeyDown={(e) => onPaletteKey(e, i)}
            onClick={() => onPick(s.hex)}
          />
        ))}
      </div>
      <div className="kvd-tj-cp-caption kvw-cp-caption" aria-hidden="true">
        {caption ?? ' '}
      </div>
      <div className="kvd-tj-cp-section kvw-cp-section-title">{text.custom}</div>
      <div className="kvd-tj-cp-custom kvw-cp-custom">
        <button
          ref={plus}
          type="button"
          className={cx('kvd-tj-cp-plus kvw-cp-plus', form && 'is-open')}
          aria-label={text.addCustom}
          title={full ? text.limit : text.addCustom}
          aria-expanded={form}
          onClick={() => setForm((v) => !v)}
        >
          +
        </button>
        {customs.length === 0 ? (
          <span className="kvd-tj-cp-none kvw-cp-none">{text.noCustom}</span>
        ) : (
          customs.map((stored) => {
            const c = parseColorText(stored)
            if (!c) return null
            return (
              <span key={stored} className="kvd-tj-cp-custom-item kvw-cp-custom-item">
                <button
                  type="button"
                  className="kvd-tj-cp-swatch kvw-cp-swatch"
                  style={{ '--kvw-chip': c.hex } as CSSProperties}
                  aria-label={locale.ltr(c.hex)}
                  title={c.hex}
                  aria-pressed={stored === key}
                  onClick={() => onPick(c.hex)}
                />
                <button
                  type="button"
                  className="kvd-tj-cp-remove kvw-cp-remove"
                  aria-label={text.remove(locale.ltr(stored))}
                  title={text.remove(stored)}
                  onClick={() => store.remove(stored)}
                >
                  ×
                </button>
              </span>
            )
          })
        )}
      </div>
      {form && (
        <JournalColorEditor
          text={text}
          start={current}
          full={full}
          onCancel={closeForm}
          onAdd={(c) => {
            store.add(c)
            onPick(c.hex)
            closeForm()
          }}
        />
      )}
      <p className="kvd-tj-cp-hint">{hint}</p>
    </div>
  )
}

// The editor of a new custom colour: saturation and brightness area, hue and opacity bars, and
// HEX and RGBA fields that follow each other.
import { useId, useState, type CSSProperties } from 'react'
import { cx } from '../../frame/kit'
import { useLocale } from '../../i18n/context'
import { ColorArea, ColorBar } from './ColorBars'
import type { ColorText } from './colorText'
import {
  colorCss,
  colorKey,
  hexToHsv,
  hsvToHex,
  parseHexField,
  parseRgbText,
  rgbaFieldText,
  type ColorValue,
  type Hsv,
} from './model'

const MAX_HUE = 359.9

export interface ColorEditorProps {
  text: ColorText
  /** The colour at opening. */
  start: ColorValue
  alpha: boolean
  /** The custom list is full: Add stays disabled. */
  full: boolean
  onAdd: (color: ColorValue) => void
  onCancel: () => void
}

interface Draft {
  hex: string
  hsv: Hsv
  alpha: number
  hexText: string
  rgbaText: string
  invalid: 'hex' | 'rgba' | null
}

function draftOf(color: ColorValue, hue?: number): Draft {
  const hsv = hexToHsv(color.hex)
  // A grey has no hue of its own: keep the one the user had.
  const h = hue !== undefined && hsv.s === 0 ? hue : Math.min(MAX_HUE, hsv.h)
  return { hex: color.hex, hsv: { ...hsv, h }, alpha: color.alpha, hexText: colorKey(color), rgbaText: rgbaFieldText(color), invalid: null }
}

export function ColorEditor({ text, start, alpha, full, onAdd, onCancel }: ColorEditorProps) {
  const locale = useLocale()
  const ids = useId()
  const [draft, setDraft] = useState<Draft>(() => draftOf({ hex: start.hex, alpha: alpha ? start.alpha : 1 }))
  const color: ColorValue = { hex: draft.hex, alpha: draft.alpha }

  const moved = (hsv: Hsv, a: number) => {
    const c = { hex: hsvToHex(hsv), alpha: a }
    setDraft({ hex: c.hex, hsv, alpha: a, hexText: colorKey(c), rgbaText: rgbaFieldText(c), invalid: null })
  }
  const typed = (field: 'hex' | 'rgba', value: string) => {
    const parsed = field === 'hex' ? parseHexField(value) : parseRgbText(value)
    if (!parsed) {
      setDraft((d) => ({ ...d, [field === 'hex' ? 'hexText' : 'rgbaText']: value, invalid: field }))
      return
    }
    const c = { hex: parsed.hex, alpha: alpha ? parsed.alpha : 1 }
    const next = draftOf(c, draft.hsv.h)
    setDraft(field === 'hex' ? { ...next, hexText: value } : { ...next, rgbaText: value })
  }

  const invalidId = ids + '-invalid'
  const field = (name: 'hex' | 'rgba', label: string, maxLength: number, value: string) => (
    <label className={cx('kvw-cp-field', name === 'rgba' && 'is-wide')}>
      <span>{label}</span>
      <input
        type="text"
        dir="ltr"
        spellCheck={false}
        autoComplete="off"
        maxLength={maxLength}
        value={value}
        onChange={(e) => typed(name, e.target.value)}
        aria-invalid={draft.invalid === name ? true : undefined}
        aria-describedby={draft.invalid === name ? invalidId : undefined}
      />
    </label>
  )
  return (
    <div className="kvw-cp-editor">
      <ColorArea
        label={text.area}
        hue={draft.hsv.h}
        value={{ s: draft.hsv.s, v: draft.hsv.v }}
        onChange={(sv) => moved({ h: draft.hsv.h, s: sv.s, v: sv.v }, draft.alpha)}
      />
      <ColorBar
        label={text.hue}
        className="kvw-bar-hue"
        track="linear-gradient(to right, #f00, #ff0, #0f0, #0ff, #00f, #f0f, #f00)"
        value={Math.min(1, draft.hsv.h / MAX_HUE)}
        valueNow={Math.round(draft.hsv.h * 10) / 10}
        valueMax={MAX_HUE}
        valueText={Math.round(draft.hsv.h) + '°'}
        onChange={(f) => moved({ ...draft.hsv, h: Math.round(f * MAX_HUE * 10) / 10 }, draft.alpha)}
      />
      {alpha && (
        <ColorBar
          label={text.opacity}
          className="kvw-bar-alpha"
          track={`linear-gradient(to right, transparent, ${color.hex})`}
          value={draft.alpha}
          onChange={(a) => moved(draft.hsv, a)}
        />
      )}
      <div className="kvw-cp-fields">
        {field('hex', text.hex, 9, draft.hexText)}
        {field('rgba', text.rgba, 40, draft.rgbaText)}
      </div>
      {draft.invalid && (
        <p id={invalidId} className="kvw-cp-error" role="alert">
          {text.invalid}
        </p>
      )}
      <div className="kvw-cp-preview" role="group" aria-label={text.preview}>
        <span className="kvw-cp-preview-label">{text.preview}</span>
        <span className="kvw-chip is-wide" style={{ '--kvw-chip': colorCss(start, alpha) } as CSSProperties} title={locale.ltr(colorCss(start, alpha))} />
        <span className="kvw-chip is-wide" style={{ '--kvw-chip': colorCss(color, alpha) } as CSSProperties} title={locale.ltr(colorCss(color, alpha))} />
      </div>
      {full && <p className="kvw-cp-note">{text.limit}</p>}
      <div className="kvw-cp-actions">
        <button type="button" className="kvw-button" onClick={onCancel}>
          {text.cancel}
        </button>
        <button
          type="button"
          className={cx('kvw-button', 'is-primary')}
          disabled={draft.invalid !== null || full}
          onClick={() => onAdd({ hex: color.hex, alpha: alpha ? color.alpha : 1 })}
        >
          {text.add}
        </button>
      </div>
    </div>
  )
}

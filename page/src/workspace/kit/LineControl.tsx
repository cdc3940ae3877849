// The line control: one colour button that shows the line and whose picker also sets the line's
// thickness and (when the line has one) its style.
import type { CSSProperties } from 'react'
import { useDictionary } from '../../i18n/context'
import { ColorButton } from '../color/ColorPicker'
import { colorCss, colorWithFallback } from '../color/model'
import { KIT_TEXT } from './kitText'
import { LineChoices, type LineStyle } from './rows'

export interface LinePreview {
  readonly strokeWidth: number
  readonly dash: string | undefined
  readonly cap: 'round' | 'butt'
}

const round2 = (n: number) => Math.round(n * 100) / 100

/** How the button draws a line of this width and style. */
export function linePreview(width: number, style: number | undefined): LinePreview {
  const w = Number.isFinite(width) ? width : 1
  const strokeWidth = Math.max(1, Math.min(w, 4))
  const n = Math.max(1, Math.min(w, 4))
  if (style === 1) return { strokeWidth, dash: round2(0.01) + ' ' + round2(Math.max(2.6, 2.2 * n)), cap: 'round' }
  if (style === 2) return { strokeWidth, dash: round2(Math.max(4.5, 2.6 * n)) + ' ' + round2(Math.max(3, 1.8 * n)), cap: 'butt' }
  return { strokeWidth, dash: undefined, cap: 'round' }
}

export type LineChange = { readonly color: string } | { readonly width: number } | { readonly style: LineStyle }

export interface LineControlProps {
  label: string
  color: string | null | undefined
  fallback?: string
  width: number
  /** Without a style the picker offers no style row. */
  style?: number
  /** Opacity allowed. */
  alpha?: boolean
  disabled?: boolean
  onChange: (change: LineChange) => void
}

const THICKNESS = [1, 2, 3, 4] as const
// The picker's order differs from the style segments': Solid, Dashed, Dotted.
const PICKER_STYLES = [0, 2, 1] as const

export function LineControl({ label, color, fallback, width, style, alpha, disabled, onChange }: LineControlProps) {
  const t = useDictionary(KIT_TEXT)
  const preview = linePreview(width, style)
  const current = colorWithFallback(color, fallback)
  const names: Readonly<Record<LineStyle, string>> = { 0: t.solid, 1: t.dotted, 2: t.dashed }
  const rows = (
    <>
      <div className="kvw-cp-row">
        <span className="kvw-cp-row-label">{t.thickness}</span>
        <LineChoices
          label={t.thickness}
          value={width}
          choices={THICKNESS.map((w) => ({ value: w, label: t.pixels(w), width: w }))}
          onChange={(w) => onChange({ width: w })}
        />
      </div>
      {style !== undefined && (
        <div className="kvw-cp-row">
          <span className="kvw-cp-row-label">{t.lineStyle}</span>
          <LineChoices
            label={t.lineStyle}
            value={style}
            choices={PICKER_STYLES.map((s) => {
              const p = linePreview(2, s)
              return { value: s, label: names[s], width: p.strokeWidth, dash: p.dash, cap: p.cap }
            })}
            onChange={(s) => onChange({ style: s })}
          />
        </div>
      )}
    </>
  )
  return (
    <ColorButton
      label={label}
      value={color}
      fallback={fallback}
      alpha={alpha}
      disabled={disabled}
      rows={rows}
      className="kvw-line-button"
      onChange={(css) => onChange({ color: css })}
    >
      <span className="kvw-chip" style={{ '--kvw-chip': colorCss(current, Boolean(alpha)) } as CSSProperties} aria-hidden="true" />
      <svg className="kvw-line-preview" viewBox="0 0 32 10" width="32" height="10" aria-hidden="true" focusable="false">
        <line
          x1="3"
          y1="5"
          x2="29"
          y2="5"
          stroke={colorCss(current, Boolean(alpha))}
          strokeWidth={preview.strokeWidth}
          strokeDasharray={preview.dash}
          strokeLinecap={preview.cap}
        />
      </svg>
    </ColorButton>
  )
}

// Settings rows of the panels: labelled rows, check options, switches, colour rows, line style
// segments, the width select and the number field.
import { useId, useState, type ReactNode } from 'react'
import { cx } from '../../frame/kit'
import { useDictionary } from '../../i18n/context'
import { ColorButton, type ColorButtonProps } from '../color/ColorPicker'
import { KIT_TEXT } from './kitText'
import { ShellSelect, type ShellSelectOption } from './ShellSelect'

export function SettingRow({ label, children, className }: { label: ReactNode; children?: ReactNode; className?: string }) {
  const id = useId()
  return (
    <div className={cx('kvw-row', className)} role="group" aria-labelledby={id}>
      <span className="kvw-row-label" id={id}>
        {label}
      </span>
      <div className="kvw-row-control">{children}</div>
    </div>
  )
}

export interface CheckOptionProps {
  label: ReactNode
  checked: boolean
  disabled?: boolean
  onChange: (checked: boolean) => void
}

export function CheckOption({ label, checked, disabled, onChange }: CheckOptionProps) {
  return (
    <label className={cx('kvw-check', disabled && 'is-disabled')}>
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  )
}

export interface SwitchRowProps {
  label: string
  checked: boolean
  disabled?: boolean
  onChange: (checked: boolean) => void
  /** A control beside the switch (for example the colour it turns on). */
  children?: ReactNode
}

export function SwitchRow({ label, checked, disabled, onChange, children }: SwitchRowProps) {
  return (
    <div className="kvw-row kvw-switch-row">
      <button
        type="button"
        role="switch"
        aria-checked={checked}
        disabled={disabled}
        className="kvw-switch"
        onClick={() => onChange(!checked)}
      >
        <span className="kvw-switch-track" aria-hidden="true">
          <span className="kvw-switch-knob" />
        </span>
        <span className="kvw-row-label">{label}</span>
      </button>
      {children && <div className="kvw-row-control">{children}</div>}
    </div>
  )
}

export type ColorRowProps = Pick<ColorButtonProps, 'label' | 'value' | 'fallback' | 'alpha' | 'disabled' | 'onChange'>

export function ColorRow({ label, value, fallback, alpha, disabled, onChange }: ColorRowProps) {
  return (
    <SettingRow label={label}>
      <ColorButton label={label} value={value} fallback={fallback} alpha={alpha} disabled={disabled} onChange={onChange} />
    </SettingRow>
  )
}

/** The line styles by number: 0 solid, 1 dotted, 2 dashed. */
export type LineStyle = 0 | 1 | 2

export function isLineStyle(v: unknown): v is LineStyle {
  return v === 0 || v === 1 || v === 2
}

const SEGMENT_DASH: Readonly<Record<LineStyle, string | undefined>> = { 0: undefined, 1: '1.5 3', 2: '5 3' }

export function LineSample({ dash, width = 2, cap = 'round' }: { dash?: string; width?: number; cap?: 'round' | 'butt' }) {
  return (
    <svg className="kvw-line-sample" viewBox="0 0 28 8" width="28" height="8" aria-hidden="true" focusable="false">
      <line x1="2" y1="4" x2="26" y2="4" stroke="currentColor" strokeWidth={width} strokeDasharray={dash} strokeLinecap={cap} />
    </svg>
  )
}

export interface LineChoice<V extends number> {
  readonly value: V
  readonly label: string
  /** The sample line's thickness, dash pattern and ends. */
  readonly width?: number
  readonly dash?: string
  readonly cap?: 'round' | 'butt'
}

export interface LineChoicesProps<V extends number> {
  label: string
  value: number
  choices: readonly LineChoice<V>[]
  disabled?: boolean
  onChange: (value: V) => void
}

/** Pressed-state buttons that each show a sample line. */
export function LineChoices<V extends number>({ label, value, choices, disabled, onChange }: LineChoicesProps<V>) {
  return (
    <div className="kvw-segments" role="group" aria-label={label}>
      {choices.map((c) => (
        <button
          key={c.value}
          type="button"
          className="kvw-segment"
          aria-pressed={value === c.value}
          aria-label={c.label}
          title={c.label}
          disabled={disabled}
          onClick={() => onChange(c.value)}
        >
          <LineSample dash={c.dash} width={c.width} cap={c.cap} />
        </button>
      ))}
    </div>
  )
}

export interface StyleSegmentsProps {
  label: string
  value: number
  disabled?: boolean
  onChange: (style: LineStyle) => void
}

/** Solid, Dotted and Dashed with line previews. */
export function StyleSegments({ label, value, disabled, onChange }: StyleSegmentsProps) {
  const t = useDictionary(KIT_TEXT)
  const names: Readonly<Record<LineStyle, string>> = { 0: t.solid, 1: t.dotted, 2: t.dashed }
  const choices = ([0, 1, 2] as const).map((s) => ({ value: s, label: names[s], dash: SEGMENT_DASH[s] }))
  return <LineChoices label={label} value={value} choices={choices} disabled={disabled} onChange={onChange} />
}

export const WIDTH_CHOICES: readonly number[] = [1, 2, 3, 4, 6, 8]

/** The width list, with a current width that is not in it added in order. */
export function widthChoices(current: number, base: readonly number[] = WIDTH_CHOICES): number[] {
  const list = [...base]
  if (Number.isFinite(current) && current > 0 && !list.includes(current)) list.push(current)
  return list.sort((a, b) => a - b)
}

export interface WidthSelectProps {
  label: string
  value: number
  disabled?: boolean
  onChange: (width: number) => void
}

export function WidthSelect({ label, value, disabled, onChange }: WidthSelectProps) {
  const t = useDictionary(KIT_TEXT)
  const options: ShellSelectOption<string>[] = widthChoices(value).map((w) => ({ value: String(w), label: t.pixels(w) }))
  return <ShellSelect value={String(value)} options={options} label={label} disabled={disabled} onChange={(v) => onChange(Number(v))} />
}

/** What a number field's parser says of a text: a value, or the message to show. */
export type NumberFieldResult = { readonly ok: true; readonly value: number } | { readonly ok: false; readonly message: string }

export interface NumberFieldProps {
  label: string
  /** The stored value. */
  value: number
  parse: (text: string) => NumberFieldResult
  onChange: (value: number) => void
  disabled?: boolean
  /** Whole numbers get the numeric keyboard, others the decimal one. */
  integer?: boolean
  /** The stored value as text (default: its plain number text). */
  format?: (value: number) => string
  id?: string
  /** Shown before and after the input ("1:", "%", "$"). */
  prefix?: ReactNode
  suffix?: ReactNode
  /** ArrowUp and ArrowDown add or take one step, kept within min and max. */
  step?: number
  min?: number
  max?: number
}

/** One step up or down from a value, on the step's grid of decimals and within the bounds. */
export function stepValue(value: number, step: number, direction: 1 | -1, min = -Infinity, max = Infinity): number {
  const decimals = (String(step).split('.')[1] ?? '').length
  const next = Number((value + direction * step).toFixed(Math.min(20, decimals + 2)))
  return Math.min(max, Math.max(min, next))
}

/**
 * A text input that keeps what is typed while it is being edited; every valid change is written at
 * once, an invalid one shows its message; Enter or leaving the field shows the stored value again.
 */
export function NumberField({ label, value, parse, onChange, disabled, integer, format = String, id, prefix, suffix, step, min, max }: NumberFieldProps) {
  const own = useId()
  const fieldId = id ?? own
  const [typed, setTyped] = useState<string | null>(null)
  const [error, setError] = useState<string | null>(null)
  const settle = () => {
    setTyped(null)
    setError(null)
  }
  return (
    <div className="kvw-row kvw-number-row">
      <label className="kvw-row-label" htmlFor={fieldId}>
        {label}
      </label>
      <div className="kvw-row-control">
        {prefix !== undefined && <bdi className="kvw-affix" dir="ltr">{prefix}</bdi>}
        <input
          id={fieldId}
          type="text"
          dir="ltr"
          inputMode={integer ? 'numeric' : 'decimal'}
          autoComplete="off"
          spellCheck={false}
          className={cx('kvw-input', error !== null && 'is-invalid')}
          aria-invalid={error !== null ? true : undefined}
          aria-describedby={error !== null ? fieldId + '-error' : undefined}
          disabled={disabled}
          value={typed ?? format(value)}
          onChange={(e) => {
            const text = e.target.value
            setTyped(text)
            const r = parse(text)
            if (r.ok) {
              setError(null)
              onChange(r.value)
            } else setError(r.message)
          }}
          onKeyDown={(e) => {
            if (e.key === 'Enter') settle()
            else if (step !== undefined && (e.key === 'ArrowUp' || e.key === 'ArrowDown')) {
              e.preventDefault()
              settle()
              onChange(stepValue(value, step, e.key === 'ArrowUp' ? 1 : -1, min, max))
            }
          }}
          onBlur={settle}
        />
        {suffix !== undefined && <bdi className="kvw-affix">{suffix}</bdi>}
      </div>
      {error !== null && (
        <p className="kvw-row-error" id={fieldId + '-error'} role="alert">
          {error}
        </p>
      )}
    </div>
  )
}

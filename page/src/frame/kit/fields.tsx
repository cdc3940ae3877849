// Form controls: select, range, labelled field and switch row.
import { useId, type ReactNode } from 'react'
import { ChevronDownIcon } from './icons'
import { cx } from './tone'

export interface SelectOption<V extends string> {
  value: V
  label: string
}

export interface SelectProps<V extends string> {
  id?: string
  value: V
  options: readonly SelectOption<V>[]
  onChange: (value: V) => void
  describedBy?: string
  disabled?: boolean
}

/** A native select; only a value among the options is ever reported. */
export function Select<V extends string>({ id, value, options, onChange, describedBy, disabled }: SelectProps<V>) {
  return (
    <span className="kvd-select">
      <select
        id={id}
        value={value}
        disabled={disabled}
        aria-describedby={describedBy}
        onChange={(e) => {
          const picked = options.find((o) => o.value === e.target.value)
          if (picked) onChange(picked.value)
        }}
      >
        {options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </select>
      <ChevronDownIcon className="kvd-select-chevron" />
    </span>
  )
}

export interface RangeFieldProps {
  id?: string
  value: number
  min: number
  max: number
  unit: string
  disabled?: boolean
  describedBy?: string
  onChange: (value: number) => void
}

export function RangeField({ id, value, min, max, unit, disabled, describedBy, onChange }: RangeFieldProps) {
  const own = useId()
  const inputId = id ?? own
  return (
    <span className="kvd-range">
      <input
        id={inputId}
        type="range"
        min={min}
        max={max}
        value={value}
        disabled={disabled}
        aria-describedby={describedBy}
        aria-valuetext={value + unit}
        onChange={(e) => {
          const n = Number(e.target.value)
          if (Number.isFinite(n)) onChange(n)
        }}
      />
      <output htmlFor={inputId} dir="ltr" className="kvd-range-value">
        {value + unit}
      </output>
    </span>
  )
}

export interface FieldIds {
  id: string
  labelId: string
  describedBy: string | undefined
}

export interface FieldProps {
  label: string
  hint?: ReactNode
  error?: ReactNode
  /** A plain caption in place of a label element, for radio groups. */
  group?: boolean
  children: (ids: FieldIds) => ReactNode
}

export function Field({ label, hint, error, group, children }: FieldProps) {
  const id = useId()
  const labelId = id + '-label'
  const hintId = id + '-hint'
  const errorId = id + '-error'
  const describedBy = cx(hint ? hintId : null, error ? errorId : null) || undefined
  return (
    <div className={cx('kvd-field', group && 'is-group')}>
      {group ? (
        <span id={labelId} className="kvd-field-label">
          {label}
        </span>
      ) : (
        <label id={labelId} htmlFor={id} className="kvd-field-label">
          {label}
        </label>
      )}
      {children({ id, labelId, describedBy })}
      {hint ? (
        <p id={hintId} className="kvd-field-hint">
          {hint}
        </p>
      ) : null}
      {error ? (
        <p id={errorId} role="alert" className="kvd-field-error">
          {error}
        </p>
      ) : null}
    </div>
  )
}

export interface SwitchRowProps {
  label: string
  description?: ReactNode
  checked: boolean
  onChange: (checked: boolean) => void
}

export function SwitchRow({ label, description, checked, onChange }: SwitchRowProps) {
  const id = useId()
  return (
    <div className="kvd-switch-row">
      <span className="kvd-switch-text">
        <span id={id + '-label'} className="kvd-switch-label">
          {label}
        </span>
        {description ? (
          <span id={id + '-desc'} className="kvd-switch-desc">
            {description}
          </span>
        ) : null}
      </span>
      <button
        type="button"
        role="switch"
        aria-checked={checked}
        aria-labelledby={id + '-label'}
        aria-describedby={description ? id + '-desc' : undefined}
        className="kvd-switch"
        onClick={() => onChange(!checked)}
      >
        <span className="kvd-switch-knob" aria-hidden="true" />
      </button>
    </div>
  )
}

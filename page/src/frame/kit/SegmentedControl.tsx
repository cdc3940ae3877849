// A radio group of buttons with a sliding thumb.
import { useRef, type KeyboardEvent } from 'react'
import { useActiveIndicator } from './indicator'
import { arrowStep, cx } from './tone'

export interface SegmentedOption<V extends string> {
  value: V
  label: string
  disabled?: boolean
  badge?: string
}

export interface SegmentedControlProps<V extends string> {
  value: V
  options: readonly SegmentedOption<V>[]
  onChange: (value: V) => void
  /** Accessible name; or name it by another element with `labelledBy`. */
  label?: string
  labelledBy?: string
  describedBy?: string
  className?: string
}

export function SegmentedControl<V extends string>({
  value,
  options,
  onChange,
  label,
  labelledBy,
  describedBy,
  className,
}: SegmentedControlProps<V>) {
  const listRef = useRef<HTMLDivElement>(null)
  const buttons = useRef<(HTMLButtonElement | null)[]>([])
  useActiveIndicator(listRef, [value, options])
  const checkedIndex = options.findIndex((o) => o.value === value)
  // With no checked option the first enabled one takes the tab stop, so the group stays reachable.
  const tabStop = checkedIndex >= 0 ? checkedIndex : options.findIndex((o) => !o.disabled)

  const onKeyDown = (e: KeyboardEvent<HTMLButtonElement>, from: number) => {
    const step = arrowStep(e.key)
    if (step === 0) return
    e.preventDefault()
    const n = options.length
    for (let k = 1; k <= n; k++) {
      const i = (((from + step * k) % n) + n) % n
      const o = options[i]!
      if (o.disabled) continue
      if (o.value !== value) onChange(o.value)
      buttons.current[i]?.focus()
      return
    }
  }

  return (
    <div
      ref={listRef}
      role="radiogroup"
      aria-label={labelledBy ? undefined : label}
      aria-labelledby={labelledBy}
      aria-describedby={describedBy}
      className={cx('kvd-seg', className)}
    >
      {options.map((o, i) => {
        const checked = i === checkedIndex
        return (
          <button
            key={o.value}
            ref={(el) => {
              buttons.current[i] = el
            }}
            type="button"
            role="radio"
            aria-checked={checked}
            tabIndex={i === tabStop ? 0 : -1}
            disabled={o.disabled}
            data-active={checked ? 'true' : undefined}
            title={o.badge ? o.label + ' · ' + o.badge : undefined}
            className="kvd-seg-option"
            onClick={() => {
              if (!o.disabled && o.value !== value) onChange(o.value)
            }}
            onKeyDown={(e) => onKeyDown(e, i)}
          >
            <span className="kvd-seg-label">{o.label}</span>
            {o.badge ? <span className="kvd-seg-badge">{o.badge}</span> : null}
          </button>
        )
      })}
      <span className="kvd-seg-thumb" aria-hidden="true" />
    </div>
  )
}

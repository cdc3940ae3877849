// A radio group of colour swatches.
import { useRef, type CSSProperties, type KeyboardEvent } from 'react'
import { CheckIcon } from './icons'
import { arrowStep } from './tone'

export interface SwatchOption<V extends string> {
  id: V
  hex: string
  label: string
}

export interface SwatchPickerProps<V extends string> {
  value: V
  options: readonly SwatchOption<V>[]
  labelledBy: string
  onChange: (value: V) => void
}

export function SwatchPicker<V extends string>({ value, options, labelledBy, onChange }: SwatchPickerProps<V>) {
  const buttons = useRef<(HTMLButtonElement | null)[]>([])
  const checkedIndex = options.findIndex((o) => o.id === value)
  const onKeyDown = (e: KeyboardEvent<HTMLButtonElement>, from: number) => {
    const step = arrowStep(e.key)
    if (step === 0 || options.length === 0) return
    e.preventDefault()
    const n = options.length
    const i = (((from + step) % n) + n) % n
    const o = options[i]!
    if (o.id !== value) onChange(o.id)
    buttons.current[i]?.focus()
  }
  return (
    <div role="radiogroup" aria-labelledby={labelledBy} className="kvd-swatches">
      {options.map((o, i) => {
        const checked = i === checkedIndex
        return (
          <button
            key={o.id}
            ref={(el) => {
              buttons.current[i] = el
            }}
            type="button"
            role="radio"
            aria-checked={checked}
            aria-label={o.label}
            title={o.label}
            tabIndex={checked || (checkedIndex < 0 && i === 0) ? 0 : -1}
            className="kvd-swatch-option"
            style={{ '--swatch': o.hex } as CSSProperties}
            onClick={() => {
              if (o.id !== value) onChange(o.id)
            }}
            onKeyDown={(e) => onKeyDown(e, i)}
          >
            {checked ? <CheckIcon /> : null}
          </button>
        )
      })}
    </div>
  )
}

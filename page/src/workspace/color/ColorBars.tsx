// The picker's sliders: bars (opacity, hue) and the saturation and brightness area, each moved
// by the pointer and by keys in steps of 0.01 (0.1 with Shift), kept to two decimals in 0..1.
import { useRef, type CSSProperties, type KeyboardEvent, type PointerEvent } from 'react'
import { cx } from '../../frame/kit'

const round2 = (n: number) => Math.round(n * 100) / 100
const unit = (n: number) => Math.min(1, Math.max(0, round2(n)))

/** A bar's value after a key, or null for a key the bar does not take. */
export function barKeyValue(key: string, shift: boolean, value: number): number | null {
  const step = shift ? 0.1 : 0.01
  switch (key) {
    case 'ArrowRight':
    case 'ArrowUp':
      return unit(value + step)
    case 'ArrowLeft':
    case 'ArrowDown':
      return unit(value - step)
    case 'PageUp':
      return unit(value + 0.1)
    case 'PageDown':
      return unit(value - 0.1)
    case 'Home':
      return 0
    case 'End':
      return 1
    default:
      return null
  }
}

export interface AreaValue {
  /** Saturation, across. */
  readonly s: number
  /** Brightness, upwards. */
  readonly v: number
}

export function areaKeyValue(key: string, shift: boolean, value: AreaValue): AreaValue | null {
  const step = shift ? 0.1 : 0.01
  switch (key) {
    case 'ArrowRight':
      return { s: unit(value.s + step), v: value.v }
    case 'ArrowLeft':
      return { s: unit(value.s - step), v: value.v }
    case 'ArrowUp':
      return { s: value.s, v: unit(value.v + step) }
    case 'ArrowDown':
      return { s: value.s, v: unit(value.v - step) }
    default:
      return null
  }
}

/** The area's announced value: both percentages joined by " / ". */
export function areaValueText(value: AreaValue): string {
  return Math.round(value.s * 100) + '% / ' + Math.round(value.v * 100) + '%'
}

/**
 * Pointer handlers that report the pointer on every press and move until release, holding the
 * pointer captured so a move off the control still counts.
 */
function usePointerSlide(at: (e: PointerEvent<HTMLDivElement>) => void) {
  const pressed = useRef(false)
  const release = () => {
    pressed.current = false
  }
  return {
    onPointerDown: (e: PointerEvent<HTMLDivElement>) => {
      if (e.button !== 0) return
      pressed.current = true
      try {
        e.currentTarget.setPointerCapture?.(e.pointerId)
      } catch {
        // A pointer that is already gone cannot be captured; the press still counts.
      }
      at(e)
    },
    onPointerMove: (e: PointerEvent<HTMLDivElement>) => {
      if (pressed.current) at(e)
    },
    onPointerUp: release,
    onPointerCancel: release,
  }
}

function fraction(rect: DOMRect, x: number, size: 'width' | 'height', start: number): number {
  const length = rect[size]
  return length > 0 ? unit((x - start) / length) : 0
}

export interface ColorBarProps {
  label: string
  /** 0..1 */
  value: number
  onChange: (value: number) => void
  /** The bar's background (a gradient). */
  track: string
  /** Shown value for assistive technology (default: the percentage). */
  valueNow?: number
  valueMax?: number
  valueText?: string
  className?: string
}

export function ColorBar({ label, value, onChange, track, valueNow, valueMax = 100, valueText, className }: ColorBarProps) {
  const slide = usePointerSlide((e) => {
    const r = e.currentTarget.getBoundingClientRect()
    onChange(fraction(r, e.clientX, 'width', r.left))
  })
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const next = barKeyValue(e.key, e.shiftKey, value)
    if (next === null) return
    e.preventDefault()
    if (next !== value) onChange(next)
  }
  return (
    <div
      role="slider"
      tabIndex={0}
      dir="ltr"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={valueMax}
      aria-valuenow={valueNow ?? Math.round(value * 100)}
      aria-valuetext={valueText ?? Math.round(value * 100) + '%'}
      aria-orientation="horizontal"
      className={cx('kvw-bar', className)}
      style={{ '--kvw-track': track, '--kvw-at': value } as CSSProperties}
      onKeyDown={onKeyDown}
      {...slide}
    >
      <span className="kvw-bar-thumb" aria-hidden="true" />
    </div>
  )
}

export interface ColorAreaProps {
  label: string
  /** Hue in degrees, for the area's background. */
  hue: number
  value: AreaValue
  onChange: (value: AreaValue) => void
}

export function ColorArea({ label, hue, value, onChange }: ColorAreaProps) {
  const slide = usePointerSlide((e) => {
    const r = e.currentTarget.getBoundingClientRect()
    onChange({ s: fraction(r, e.clientX, 'width', r.left), v: unit(1 - fraction(r, e.clientY, 'height', r.top)) })
  })
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const next = areaKeyValue(e.key, e.shiftKey, value)
    if (!next) return
    e.preventDefault()
    onChange(next)
  }
  return (
    <div
      role="slider"
      tabIndex={0}
      dir="ltr"
      aria-label={label}
      aria-valuetext={areaValueText(value)}
      className="kvw-area"
      style={{ '--kvw-hue': hue, '--kvw-s': value.s, '--kvw-v': value.v } as CSSProperties}
      onKeyDown={onKeyDown}
      {...slide}
    >
      <span className="kvw-area-thumb" aria-hidden="true" />
    </div>
  )
}

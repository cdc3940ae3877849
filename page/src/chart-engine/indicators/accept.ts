// The values an indicator instance accepts when the user changes it. Each function answers what
// may be stored, or undefined when the value is refused (a refused value changes nothing).

import { SOURCES } from './registry'
import type {
  FillDef,
  FillSettings,
  InputDef,
  LevelDef,
  LevelSettings,
  LineStyle,
  ObjectSettings,
  ObjectStyleDef,
  PlotDef,
  PlotSettings,
  PlotStyle,
} from './types'

const HEX6 = /^#[0-9a-fA-F]{6}$/
const FUNCTIONAL = /^(rgba?)\(([^()]*)\)$/
const CONTROL = /[\u0000-\u001f\u007f]/g
const TIME_RANGE = /^([01]\d|2[0-3])([0-5]\d)-([01]\d|2[0-3])([0-5]\d)$/
const NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/

/** "#rrggbb"; with transparency also rgb(r, g, b) and rgba(r, g, b, a) with channels ≤ 255, a ≤ 1. */
export function isIndicatorColor(v: unknown, transparency: boolean): v is string {
  if (typeof v !== 'string') return false
  if (HEX6.test(v)) return true
  if (!transparency) return false
  const m = FUNCTIONAL.exec(v.trim())
  if (!m) return false
  const parts = m[2]!.split(',').map((s) => s.trim())
  if (parts.length !== (m[1] === 'rgba' ? 4 : 3)) return false
  const nums = parts.map((s) => (NUMBER.test(s) ? Number(s) : NaN))
  if (!nums.every((x) => Number.isFinite(x) && x >= 0)) return false
  return nums.slice(0, 3).every((x) => x <= 255) && (nums.length === 3 || nums[3]! <= 1)
}

export function isTimeZone(name: string): boolean {
  if (name.length < 1 || name.length > 64) return false
  try {
    new Intl.DateTimeFormat('en-US', { timeZone: name })
    return true
  } catch {
    return false
  }
}

function readNumber(v: unknown): number {
  if (typeof v === 'number') return v
  if (typeof v === 'string' && NUMBER.test(v.trim())) return Number(v.trim())
  return NaN
}

function clampWidth(v: unknown): number | undefined {
  const n = readNumber(v)
  return Number.isFinite(n) ? Math.min(10, Math.max(1, Math.round(n))) : undefined
}

/** The value an input of this kind accepts, or undefined. */
export function acceptInputValue(input: InputDef, value: unknown): unknown {
  switch (input.type) {
    case 'int':
    case 'float': {
      let n = readNumber(value)
      if (!Number.isFinite(n)) return undefined
      if (input.type === 'int') n = Math.round(n)
      if (typeof input.min === 'number') n = Math.max(input.min, n)
      if (typeof input.max === 'number') n = Math.min(input.max, n)
      return n
    }
    case 'bool':
      return Boolean(value)
    case 'source':
      return typeof value === 'string' && (SOURCES as readonly string[]).includes(value) ? value : undefined
    case 'select': {
      const text = String(value)
      return input.options?.find((o) => String(o) === text)
    }
    case 'text': {
      if (typeof value !== 'string') return undefined
      if (input.format === 'timezone') {
        const name = value.trim()
        return isTimeZone(name) ? name : undefined
      }
      const limit = readNumber(input.maxLength ?? 64)
      const max = Number.isFinite(limit) ? Math.min(64, Math.max(1, Math.round(limit))) : 64
      return Array.from(value.replace(CONTROL, '')).slice(0, max).join('')
    }
    case 'time': {
      if (typeof value !== 'string') return undefined
      const m = TIME_RANGE.exec(value)
      if (!m || m[1] + m[2]! === m[3] + m[4]!) return undefined
      return value
    }
    case 'color':
      return isIndicatorColor(value, true) ? value : undefined
    default:
      return undefined
  }
}

const LINE_FAMILY: readonly PlotStyle[] = ['line', 'linebr', 'step', 'area']
const MARK_FAMILY: readonly PlotStyle[] = ['histogram', 'columns', 'circles', 'cross']

function familyOf(style: PlotStyle): readonly PlotStyle[] {
  if (LINE_FAMILY.includes(style)) return LINE_FAMILY
  if (MARK_FAMILY.includes(style)) return MARK_FAMILY
  return [style]
}

function record(v: unknown): Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {}
}

/** The keys of a plot style change that the plot accepts (helper plots accept none). */
export function acceptPlotStyle(plot: PlotDef, change: unknown): Partial<PlotSettings> {
  const v = record(change)
  const out: Partial<PlotSettings> = {}
  if (plot.helper) return out
  if (typeof v.visible === 'boolean') out.visible = v.visible
  if (isIndicatorColor(v.color, false)) out.color = v.color
  if (plot.colorDown !== undefined && isIndicatorColor(v.colorDown, false)) out.colorDown = v.colorDown
  if (plot.style !== 'barcolor' && v.width !== undefined) {
    const w = clampWidth(v.width)
    if (w !== undefined) out.width = w
  }
  if (typeof v.style === 'string' && familyOf(plot.style).includes(v.style as PlotStyle)) {
    out.style = v.style as PlotStyle
  }
  const palette = v.palette
  if (
    plot.palette &&
    Array.isArray(palette) &&
    palette.length === plot.palette.length &&
    palette.every((c) => isIndicatorColor(c, false))
  ) {
    out.palette = [...(palette as string[])]
  }
  return out
}

/** Titles of a plot's palette entries, as its settings show them. */
export function paletteTitles(plot: PlotDef): string[] {
  return (plot.palette ?? []).map((_, i) => plot.paletteTitles?.[i] ?? `${plot.title} ${i + 1}`)
}

export function acceptLevelStyle(_level: LevelDef, change: unknown): Partial<LevelSettings> {
  const v = record(change)
  const out: Partial<LevelSettings> = {}
  if (typeof v.visible === 'boolean') out.visible = v.visible
  if (isIndicatorColor(v.color, true)) out.color = v.color
  if (v.width !== undefined) {
    const w = clampWidth(v.width)
    if (w !== undefined) out.width = w
  }
  if (v.style === 0 || v.style === 1 || v.style === 2) out.style = v.style as LineStyle
  if (v.value !== undefined) {
    const n = readNumber(v.value)
    if (Number.isFinite(n) && Math.abs(n) <= 1_000_000_000) out.value = n
  }
  return out
}

export function acceptFillStyle(fill: FillDef, change: unknown): Partial<FillSettings> {
  const v = record(change)
  const out: Partial<FillSettings> = {}
  if (typeof v.visible === 'boolean') out.visible = v.visible
  if (isIndicatorColor(v.color, true)) out.color = v.color
  if (fill.colorDown !== undefined && isIndicatorColor(v.colorDown, true)) out.colorDown = v.colorDown
  return out
}

export function acceptObjectStyle(style: ObjectStyleDef, change: unknown): Partial<ObjectSettings> {
  const v = record(change)
  const out: Partial<ObjectSettings> = {}
  if (typeof v.visible === 'boolean') out.visible = v.visible
  if (isIndicatorColor(v.color, true)) out.color = v.color
  if (style.lineWidth !== false && v.width !== undefined) {
    const w = clampWidth(v.width)
    if (w !== undefined) out.width = w
  }
  if (style.bg !== undefined && isIndicatorColor(v.bg, true)) out.bg = v.bg
  return out
}

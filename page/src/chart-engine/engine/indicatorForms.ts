// What the indicator settings dialog offers and accepts: one control per input, the rows of the
// Style tab and the value rules of both. Definitions are read structurally, so these helpers
// work with any definition record that carries the documented fields.

import { isChartColor } from './constants'
import { isValidTimeZone, parseTimeRange } from './numbers'

export type InputKind = 'int' | 'float' | 'source' | 'bool' | 'select' | 'text' | 'time' | 'color'

export interface InputDefinitionLike {
  readonly id: string
  readonly title?: string
  readonly type: string
  readonly def?: unknown
  readonly min?: number
  readonly max?: number
  readonly step?: number
  readonly options?: readonly unknown[]
  readonly maxLength?: number
  readonly format?: string
}

export interface PlotDefinitionLike {
  readonly id: string
  readonly title?: string
  readonly style?: string
  readonly colorDown?: string
  readonly palette?: readonly string[]
  readonly paletteTitles?: readonly string[]
  readonly helper?: boolean
}

export interface LevelDefinitionLike {
  readonly id: string
  readonly title?: string
}

export interface FillDefinitionLike {
  readonly id: string
  readonly title?: string
  readonly colorDown?: string
}

export interface ObjectStyleDefinitionLike {
  readonly id: string
  readonly title?: string
  readonly bg?: string
  readonly lineWidth?: boolean
  readonly fixedColor?: boolean
}

export interface IndicatorDefinitionLike {
  readonly id: string
  readonly inputs?: readonly InputDefinitionLike[]
  readonly plots?: readonly PlotDefinitionLike[]
  readonly hlines?: readonly LevelDefinitionLike[]
  readonly fills?: readonly FillDefinitionLike[]
  readonly objects?: readonly ObjectStyleDefinitionLike[]
}

export type InputControl =
  | {
      readonly kind: 'number'
      readonly input: InputDefinitionLike
      readonly integer: boolean
      readonly min: number | null
      readonly max: number | null
      readonly step: number | 'any'
    }
  | { readonly kind: 'switch'; readonly input: InputDefinitionLike }
  | { readonly kind: 'choice'; readonly input: InputDefinitionLike; readonly options: readonly string[] }
  | { readonly kind: 'text'; readonly input: InputDefinitionLike; readonly maxLength: number }
  | { readonly kind: 'time'; readonly input: InputDefinitionLike }
  | { readonly kind: 'color'; readonly input: InputDefinitionLike }

function textLimit(input: InputDefinitionLike): number {
  const n = input.maxLength
  if (typeof n !== 'number' || !Number.isFinite(n)) return 64
  return Math.min(64, Math.max(1, Math.floor(n)))
}

function finiteOrNull(v: unknown): number | null {
  return typeof v === 'number' && Number.isFinite(v) ? v : null
}

export function indicatorInputControls(
  definition: IndicatorDefinitionLike,
  sources: readonly string[],
): InputControl[] {
  const out: InputControl[] = []
  for (const input of definition.inputs ?? []) {
    switch (input.type) {
      case 'int':
      case 'float': {
        const integer = input.type === 'int'
        const step = finiteOrNull(input.step) ?? (integer ? 1 : 'any')
        out.push({
          kind: 'number',
          input,
          integer,
          min: finiteOrNull(input.min),
          max: finiteOrNull(input.max),
          step,
        })
        break
      }
      case 'bool':
        out.push({ kind: 'switch', input })
        break
      case 'source':
        out.push({ kind: 'choice', input, options: [...sources] })
        break
      case 'select':
        out.push({ kind: 'choice', input, options: (input.options ?? []).map((o) => String(o)) })
        break
      case 'text':
        out.push({ kind: 'text', input, maxLength: textLimit(input) })
        break
      case 'time':
        out.push({ kind: 'time', input })
        break
      case 'color':
        out.push({ kind: 'color', input })
        break
      default:
        break
    }
  }
  return out
}

function stripControls(text: string): string {
  let s = ''
  for (const ch of text) {
    const c = ch.codePointAt(0)!
    if (c <= 0x1f || c === 0x7f) continue
    s += ch
  }
  return s
}

/** The accepted form of a text, time or colour input value, or null when it is refused. */
export function sanitizeIndicatorInputText(input: InputDefinitionLike, value: unknown): string | null {
  if (typeof value !== 'string') return null
  switch (input.type) {
    case 'text': {
      if (input.format === 'timezone') {
        const t = value.trim()
        return isValidTimeZone(t) ? t : null
      }
      return [...stripControls(value)].slice(0, textLimit(input)).join('')
    }
    case 'time':
      return parseTimeRange(value) ? value : null
    case 'color':
      return isChartColor(value, true) ? value : null
    default:
      return null
  }
}

export type StyleSection = 'plots' | 'hlines' | 'fills' | 'objects'

export const LINE_PLOT_STYLES = Object.freeze(['line', 'linebr', 'step', 'area'])
export const BAR_PLOT_STYLES = Object.freeze(['histogram', 'columns', 'circles', 'cross'])

export interface StyleRow {
  readonly section: StyleSection
  readonly id: string
  readonly title: string
  /** Whether the colours may carry transparency. */
  readonly alpha: boolean
  readonly color2: boolean
  readonly width: boolean
  /** The plot styles offered, or null when the style cannot change. */
  readonly styles: readonly string[] | null
  readonly lineStyle: boolean
  readonly value: boolean
  readonly bg: boolean
  readonly fixedColor: boolean
  /** Titles of the palette entries, or null without a palette. */
  readonly palette: readonly string[] | null
}

function baseRow(section: StyleSection, id: string, title: string): StyleRow {
  return {
    section,
    id,
    title,
    alpha: section !== 'plots',
    color2: false,
    width: false,
    styles: null,
    lineStyle: false,
    value: false,
    bg: false,
    fixedColor: false,
    palette: null,
  }
}

export function indicatorStyleRows(definition: IndicatorDefinitionLike): StyleRow[] {
  const rows: StyleRow[] = []
  for (const p of definition.plots ?? []) {
    if (p.helper) continue
    const title = p.title ?? p.id
    const style = p.style ?? 'line'
    const styles = LINE_PLOT_STYLES.includes(style)
      ? LINE_PLOT_STYLES
      : BAR_PLOT_STYLES.includes(style)
        ? BAR_PLOT_STYLES
        : null
    const palette = p.palette
      ? p.palette.map((_, k) => p.paletteTitles?.[k] ?? `${title} ${k + 1}`)
      : null
    rows.push({
      ...baseRow('plots', p.id, title),
      color2: typeof p.colorDown === 'string',
      width: style !== 'barcolor',
      styles,
      palette,
    })
  }
  for (const h of definition.hlines ?? []) {
    rows.push({ ...baseRow('hlines', h.id, h.title ?? h.id), width: true, lineStyle: true, value: true })
  }
  for (const f of definition.fills ?? []) {
    rows.push({ ...baseRow('fills', f.id, f.title ?? f.id), color2: typeof f.colorDown === 'string' })
  }
  for (const o of definition.objects ?? []) {
    rows.push({
      ...baseRow('objects', o.id, o.title ?? o.id),
      width: o.lineWidth !== false,
      bg: typeof o.bg === 'string',
      fixedColor: o.fixedColor === true,
    })
  }
  return rows
}

export interface StylePatch {
  visible?: boolean
  color?: string
  colorDown?: string
  width?: number
  style?: string | number
  value?: number
  bg?: string
  palette?: string[]
}

function own(obj: Record<string, unknown>, key: string): unknown {
  return Object.prototype.hasOwnProperty.call(obj, key) ? obj[key] : undefined
}

/** Keeps from `value` only what the Style row allows. */
export function sanitizeIndicatorStyle(row: StyleRow, value: unknown): StylePatch {
  const out: StylePatch = {}
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return out
  const v = value as Record<string, unknown>
  const visible = own(v, 'visible')
  if (typeof visible === 'boolean') out.visible = visible
  const color = own(v, 'color')
  if (!row.fixedColor && isChartColor(color, row.alpha)) out.color = color as string
  const color2 = own(v, 'colorDown')
  if (row.color2 && isChartColor(color2, row.alpha)) out.colorDown = color2 as string
  const width = own(v, 'width')
  if (row.width && typeof width === 'number' && Number.isFinite(width)) {
    out.width = Math.min(10, Math.max(1, Math.round(width)))
  }
  const style = own(v, 'style')
  if (row.styles && typeof style === 'string' && row.styles.includes(style)) out.style = style
  if (row.lineStyle && (style === 0 || style === 1 || style === 2)) out.style = style
  const level = own(v, 'value')
  if (row.value && typeof level === 'number' && Number.isFinite(level) && Math.abs(level) <= 1e9) {
    out.value = level
  }
  const bg = own(v, 'bg')
  if (row.bg && isChartColor(bg, true)) out.bg = bg as string
  const palette = own(v, 'palette')
  if (
    row.palette &&
    Array.isArray(palette) &&
    palette.length === row.palette.length &&
    palette.every((c) => isChartColor(c, false))
  ) {
    out.palette = palette.slice() as string[]
  }
  return out
}

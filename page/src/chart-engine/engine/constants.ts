// Tables the engine and the pages around it share: theme, default chart settings and their
// sanitizer, dash patterns, hotkeys and paint layers.

export const CHART_THEME = Object.freeze({
  spacing: 22,
  bodyRatio: 0.58,
  axisW: 40,
  axisH: 20,
  grid: 'rgba(255, 255, 255, 0.035)',
  text: 'rgba(232, 236, 244, 0.5)',
  up: '#47b990',
  down: '#d6636e',
  line: '#a9bcff',
  cross: 'rgba(232, 236, 244, 0.42)',
  frame: 'rgba(255, 255, 255, 0.06)',
  label: 'rgba(44, 47, 56, 0.96)',
})

export type ChartTheme = typeof CHART_THEME
export type ThemeName = 'dark' | 'light'

export interface ThemeColors {
  readonly grid: string
  readonly text: string
  readonly cross: string
  readonly frame: string
  readonly label: string
  readonly paneEdge: string
}

export const CHART_THEME_COLORS: Readonly<Record<ThemeName, ThemeColors>> = Object.freeze({
  dark: Object.freeze({
    grid: CHART_THEME.grid,
    text: CHART_THEME.text,
    cross: CHART_THEME.cross,
    frame: CHART_THEME.frame,
    label: CHART_THEME.label,
    paneEdge: 'rgba(169, 188, 255, 0.30)',
  }),
  light: Object.freeze({
    grid: 'rgba(20, 24, 34, 0.07)',
    text: 'rgba(30, 34, 45, 0.64)',
    cross: 'rgba(30, 34, 45, 0.45)',
    frame: 'rgba(20, 24, 34, 0.12)',
    label: 'rgba(44, 47, 56, 0.92)',
    paneEdge: 'rgba(52, 72, 150, 0.32)',
  }),
})

/** The working colour set of an engine: the theme record with one theme's swapped colours. */
export interface ChartColors extends ThemeColors {
  readonly up: string
  readonly down: string
  readonly line: string
}

export function chartColors(theme: ThemeName): ChartColors {
  return Object.freeze({ ...CHART_THEME, ...CHART_THEME_COLORS[theme] })
}

export type LineStyle = 0 | 1 | 2

/** Solid, dotted and dashed; each pattern is frozen so painters can pass it to setLineDash as is. */
export const LINE_DASHES: readonly (readonly number[])[] = Object.freeze([
  Object.freeze([]),
  Object.freeze([1, 3]),
  Object.freeze([4, 4]),
])

export type GridMode = 'both' | 'vert' | 'horz' | 'none'
export type DateFormat = 'iso' | 'us' | 'eu' | 'fa'
export type BackgroundMode = 'glass' | 'gradient' | 'solid'

export interface CandleSettings {
  upColor: string
  downColor: string
  body: boolean
  borders: boolean
  wick: boolean
  prevClose: boolean
}

export interface ChartSettings {
  showBid: boolean
  bidColor: string | null
  bidWidth: number
  bidStyle: LineStyle
  showAsk: boolean
  askColor: string | null
  askWidth: number
  askStyle: LineStyle
  grid: GridMode
  gridVertical: boolean
  gridVerticalColor: string | null
  gridVerticalWidth: number
  gridVerticalStyle: LineStyle
  gridHorizontal: boolean
  gridHorizontalColor: string | null
  gridHorizontalWidth: number
  gridHorizontalStyle: LineStyle
  crosshair: boolean
  crosshairColor: string | null
  crosshairWidth: number
  crossStyle: LineStyle
  dateFormat: DateFormat
  priceLabels: boolean
  priceLabelColor: string | null
  timeLabels: boolean
  timeLabelColor: string | null
  lineLabels: boolean
  lineLabelColor: string | null
  candles: CandleSettings
  bgMode: BackgroundMode
  bgColor: string | null
  bgColor2: string | null
}

export const DEFAULT_CHART_SETTINGS: Readonly<ChartSettings> = deepFreeze({
  showBid: true,
  bidColor: null,
  bidWidth: 1,
  bidStyle: 1,
  showAsk: false,
  askColor: null,
  askWidth: 1,
  askStyle: 1,
  grid: 'both',
  gridVertical: true,
  gridVerticalColor: null,
  gridVerticalWidth: 1,
  gridVerticalStyle: 0,
  gridHorizontal: true,
  gridHorizontalColor: null,
  gridHorizontalWidth: 1,
  gridHorizontalStyle: 0,
  crosshair: true,
  crosshairColor: null,
  crosshairWidth: 1,
  crossStyle: 2,
  dateFormat: 'iso',
  priceLabels: true,
  priceLabelColor: null,
  timeLabels: true,
  timeLabelColor: null,
  lineLabels: true,
  lineLabelColor: null,
  candles: {
    upColor: '#47b990',
    downColor: '#d6636e',
    body: true,
    borders: false,
    wick: true,
    prevClose: false,
  },
  bgMode: 'glass',
  bgColor: null,
  bgColor2: null,
})

function deepFreeze<T extends object>(value: T): T {
  for (const v of Object.values(value)) {
    if (v && typeof v === 'object') deepFreeze(v as object)
  }
  return Object.freeze(value)
}

const HEX6 = /^#[0-9a-fA-F]{6}$/

const BOOL_FIELDS = [
  'showBid',
  'showAsk',
  'crosshair',
  'priceLabels',
  'timeLabels',
  'lineLabels',
] as const
const COLOR_FIELDS = [
  'bidColor',
  'askColor',
  'gridVerticalColor',
  'gridHorizontalColor',
  'crosshairColor',
  'priceLabelColor',
  'timeLabelColor',
  'lineLabelColor',
] as const
const WIDTH_FIELDS = [
  'bidWidth',
  'askWidth',
  'gridVerticalWidth',
  'gridHorizontalWidth',
  'crosshairWidth',
] as const
const STYLE_FIELDS = [
  'bidStyle',
  'askStyle',
  'gridVerticalStyle',
  'gridHorizontalStyle',
  'crossStyle',
] as const
const CANDLE_BOOLS = ['body', 'borders', 'wick', 'prevClose'] as const

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v)
}

function own(obj: Record<string, unknown>, key: string): unknown {
  return Object.prototype.hasOwnProperty.call(obj, key) ? obj[key] : undefined
}

/** A settings colour: "#rrggbb" or an rgb/rgba text, stored lower-case; null means the theme's. */
function settingsColor(v: unknown): string | null | undefined {
  if (v === null) return null
  if (typeof v !== 'string') return undefined
  // The same rule as every other chart colour: rgb components up to 255, opacity up to 1.
  if (isChartColor(v, true)) return v.toLowerCase()
  return undefined
}

function isLineStyle(v: unknown): v is LineStyle {
  return v === 0 || v === 1 || v === 2
}

/** A complete settings record from `base` with the valid fields of an unchecked `input` over it. */
export function sanitizeChartSettings(base: Readonly<ChartSettings>, input: unknown): ChartSettings {
  const src = isRecord(input) ? input : {}
  const out: ChartSettings = { ...base, candles: { ...base.candles } }
  for (const k of BOOL_FIELDS) {
    const v = own(src, k)
    if (typeof v === 'boolean') out[k] = v
  }
  for (const k of COLOR_FIELDS) {
    const v = settingsColor(own(src, k))
    if (v !== undefined) out[k] = v
  }
  for (const k of WIDTH_FIELDS) {
    const v = own(src, k)
    if (typeof v === 'number' && Number.isFinite(v)) out[k] = Math.min(8, Math.max(1, v))
  }
  for (const k of STYLE_FIELDS) {
    const v = own(src, k)
    if (isLineStyle(v)) out[k] = v
  }
  const grid = own(src, 'grid')
  if (grid === 'both' || grid === 'vert' || grid === 'horz' || grid === 'none') {
    out.gridVertical = grid === 'both' || grid === 'vert'
    out.gridHorizontal = grid === 'both' || grid === 'horz'
  }
  const gv = own(src, 'gridVertical')
  if (typeof gv === 'boolean') out.gridVertical = gv
  const gh = own(src, 'gridHorizontal')
  if (typeof gh === 'boolean') out.gridHorizontal = gh
  out.grid = out.gridVertical
    ? out.gridHorizontal
      ? 'both'
      : 'vert'
    : out.gridHorizontal
      ? 'horz'
      : 'none'
  const df = own(src, 'dateFormat')
  if (df === 'iso' || df === 'us' || df === 'eu' || df === 'fa') out.dateFormat = df
  const candles = own(src, 'candles')
  const c = isRecord(candles) ? candles : {}
  for (const k of ['upColor', 'downColor'] as const) {
    const v = own(c, k)
    if (typeof v === 'string' && HEX6.test(v)) out.candles[k] = v.toLowerCase()
  }
  for (const k of CANDLE_BOOLS) {
    const v = own(c, k)
    if (typeof v === 'boolean') out.candles[k] = v
  }
  const mode = own(src, 'bgMode')
  if (mode === 'glass' || mode === 'gradient' || mode === 'solid') out.bgMode = mode
  for (const k of ['bgColor', 'bgColor2'] as const) {
    const v = own(src, k)
    if (v === null) out[k] = null
    else if (typeof v === 'string' && HEX6.test(v)) out[k] = v.toLowerCase()
  }
  return out
}

/** "#rrggbb"; with transparency also rgb()/rgba() with channels up to 255 and opacity up to 1. */
export function isChartColor(text: unknown, transparencyAllowed = false): boolean {
  if (typeof text !== 'string') return false
  if (HEX6.test(text)) return true
  if (!transparencyAllowed) return false
  const m =
    /^rgb\(\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*\)$/i.exec(text) ??
    /^rgba\(\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*,\s*(\d*\.?\d+)\s*\)$/i.exec(
      text,
    )
  if (!m) return false
  for (let k = 1; k <= 3; k++) if (Number(m[k]) > 255) return false
  return m[4] === undefined || Number(m[4]) <= 1
}

/** Physical key codes that arm a drawing tool together with Alt. */
export const TOOL_HOTKEYS: Readonly<Record<string, string>> = Object.freeze(
  Object.assign(Object.create(null) as Record<string, string>, {
    KeyT: 'LineToolTrendLine',
    KeyH: 'LineToolHorzLine',
    KeyJ: 'LineToolHorzRay',
    KeyV: 'LineToolVertLine',
    KeyC: 'LineToolCrossLine',
    KeyF: 'LineToolFibRetracement',
  }),
)

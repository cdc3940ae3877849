// The colour text model of every colour setting: reading typed and stored colour texts, the CSS
// and key forms written back, HSV, and the picker's palette.

/** A colour: `hex` is #rrggbb in lower case, `alpha` 0 to 1. */
export interface ColorValue {
  readonly hex: string
  readonly alpha: number
}

export interface Hsv {
  /** Degrees, 0 to 360. */
  readonly h: number
  readonly s: number
  readonly v: number
}

export const DEFAULT_COLOR: ColorValue = { hex: '#2962ff', alpha: 1 }

const HEX6 = /^#[0-9a-f]{6}$/
const HEX_WITH_HASH = /^#([0-9a-fA-F]{3}|[0-9a-fA-F]{4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/
const HEX_BARE = /^([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/
const RGB_CALL = /^rgba?\((.*)\)$/i
const BARE_LIST = /^[0-9., ]+$/
const UNSIGNED = /^(?:\d+\.?\d*|\.\d+)$/

const round3 = (n: number) => Math.round(n * 1000) / 1000

function fromHexDigits(digits: string): ColorValue {
  const full = digits.length <= 4 ? [...digits].map((d) => d + d).join('') : digits
  const lower = full.toLowerCase()
  const alpha = lower.length === 8 ? round3(Number.parseInt(lower.slice(6), 16) / 255) : 1
  return { hex: '#' + lower.slice(0, 6), alpha }
}

function hex2(v: number): string {
  return Math.max(0, Math.min(255, Math.round(v)))
    .toString(16)
    .padStart(2, '0')
}

export function rgbToHex(r: number, g: number, b: number): string {
  return '#' + hex2(r) + hex2(g) + hex2(b)
}

/** The RGB form alone: "rgb(…)", "rgba(…)" or a bare list of 3 or 4 unsigned numbers. */
export function parseRgbText(text: string): ColorValue | null {
  if (typeof text !== 'string' || text.length > 64) return null
  const t = text.trim()
  let inside: string
  const call = RGB_CALL.exec(t)
  if (call) inside = call[1] ?? ''
  else if (BARE_LIST.test(t)) inside = t
  else return null
  const parts = inside.split(',').map((p) => p.trim())
  if (parts.length !== 3 && parts.length !== 4) return null
  if (!parts.every((p) => UNSIGNED.test(p))) return null
  const [r, g, b, a = 1] = parts.map(Number) as [number, number, number, number?]
  if (r > 255 || g > 255 || b > 255 || a > 1) return null
  return { hex: rgbToHex(r, g, b), alpha: round3(a) }
}

/** A colour text in hex or RGB form, or null when it is not a colour. */
export function parseColorText(text: unknown): ColorValue | null {
  if (typeof text !== 'string' || text.length > 64) return null
  const t = text.trim()
  const hashed = HEX_WITH_HASH.exec(t)
  if (hashed) return fromHexDigits(hashed[1]!)
  const bare = HEX_BARE.exec(t)
  if (bare) return fromHexDigits(bare[1]!)
  return parseRgbText(t)
}

/** The editor's HEX field: only 6 or 8 hex digits, with or without "#". */
export function parseHexField(text: string): ColorValue | null {
  const m = /^#?([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.exec(text.trim())
  return m ? fromHexDigits(m[1]!) : null
}

/** The value's colour, else the fallback's, else the default blue. */
export function colorWithFallback(value: unknown, fallback?: unknown): ColorValue {
  return parseColorText(value) ?? parseColorText(fallback) ?? DEFAULT_COLOR
}

function validHex(hex: string): string {
  return HEX6.test(hex) ? hex : DEFAULT_COLOR.hex
}

function channels(hex: string): [number, number, number] {
  const n = Number.parseInt(validHex(hex).slice(1), 16)
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255]
}

/** Up to three decimals, trailing zeros dropped. */
function short(n: number): string {
  return String(round3(n))
}

/** The CSS text of a colour: the hex when opaque (or opacity not allowed), else rgba(). */
export function colorCss(color: ColorValue, alphaAllowed: boolean): string {
  const hex = validHex(color.hex)
  const a = Number.isFinite(color.alpha) ? color.alpha : 1
  if (!alphaAllowed || a >= 1) return hex
  const [r, g, b] = channels(hex)
  return 'rgba(' + [r, g, b, short(Math.max(0, a))].join(', ') + ')'
}

/** The stored form: the hex, with two more hex digits of the opacity when it is not opaque. */
export function colorKey(color: ColorValue): string {
  const hex = color.hex.toLowerCase()
  const a = Number.isFinite(color.alpha) ? color.alpha : 1
  if (a >= 1) return hex
  return hex + hex2(Math.max(0, a) * 255)
}

export function percentText(alpha: number): string {
  return Math.round(alpha * 100) + '%'
}

export function hexToHsv(hex: string): Hsv {
  const [r, g, b] = channels(hex).map((c) => c / 255) as [number, number, number]
  const max = Math.max(r, g, b)
  const min = Math.min(r, g, b)
  const d = max - min
  let h = 0
  if (d > 0) {
    if (max === r) h = ((g - b) / d) % 6
    else if (max === g) h = (b - r) / d + 2
    else h = (r - g) / d + 4
    h *= 60
    if (h < 0) h += 360
  }
  return { h, s: max === 0 ? 0 : d / max, v: max }
}

export function hsvToHex({ h, s, v }: Hsv): string {
  const hh = (((h % 360) + 360) % 360) / 60
  const c = v * s
  const x = c * (1 - Math.abs((hh % 2) - 1))
  const m = v - c
  const [r, g, b] =
    hh < 1 ? [c, x, 0] : hh < 2 ? [x, c, 0] : hh < 3 ? [0, c, x] : hh < 4 ? [0, x, c] : hh < 5 ? [x, 0, c] : [c, 0, x]
  return rgbToHex((r + m) * 255, (g + m) * 255, (b + m) * 255)
}

/** The editor's RGBA text: "r, g, b, a" with the opacity to at most two decimals. */
export function rgbaFieldText(color: ColorValue): string {
  const [r, g, b] = channels(color.hex)
  return [r, g, b, String(Math.round(color.alpha * 100) / 100)].join(', ')
}

export type ColorFamily = 'red' | 'orange' | 'yellow' | 'green' | 'teal' | 'cyan' | 'blue' | 'purple' | 'pink' | 'neutral'

export const COLOR_FAMILIES: readonly ColorFamily[] = [
  'red',
  'orange',
  'yellow',
  'green',
  'teal',
  'cyan',
  'blue',
  'purple',
  'pink',
  'neutral',
]

// One row per shade, one column per family.
const SHADES: readonly (readonly string[])[] = [
  ['#ffcdd2', '#ffe0b2', '#fff9c4', '#c8e6c9', '#b2dfdb', '#b2ebf2', '#bbdefb', '#e1bee7', '#f8bbd0', '#ffffff'],
  ['#ef9a9a', '#ffcc80', '#fff59d', '#a5d6a7', '#80cbc4', '#80deea', '#90caf9', '#ce93d8', '#f48fb1', '#dbdbdb'],
  ['#e57373', '#ffb74d', '#fff176', '#81c784', '#4db6ac', '#4dd0e1', '#64b5f6', '#ba68c8', '#f06292', '#b2b5be'],
  ['#ef5350', '#ffa726', '#ffee58', '#66bb6a', '#26a69a', '#26c6da', '#42a5f5', '#ab47bc', '#ec407a', '#9598a1'],
  ['#f23645', '#ff9800', '#ffeb3b', '#4caf50', '#089981', '#00bcd4', '#1976d2', '#9c27b0', '#e91e63', '#787b86'],
  ['#d32f2f', '#f57c00', '#fbc02d', '#388e3c', '#00796b', '#0097a7', '#2962ff', '#7b1fa2', '#c2185b', '#5d606b'],
  ['#b71c1c', '#e65100', '#f57f17', '#1b5e20', '#004d40', '#006064', '#0d47a1', '#4a148c', '#880e4f', '#2a2e39'],
  ['#801922', '#994b00', '#8a6d00', '#0d3d14', '#00332b', '#003f44', '#0a2e6b', '#2e0c57', '#560a32', '#000000'],
]

export interface PaletteSwatch {
  readonly hex: string
  readonly family: ColorFamily
  /** 1 to 8, lightest first. */
  readonly shade: number
}

/** 80 swatches; index = 10 × (shade − 1) + family index. */
export const PICKER_PALETTE: readonly PaletteSwatch[] = SHADES.flatMap((row, shade) =>
  row.map((hex, family) => ({ hex, family: COLOR_FAMILIES[family]!, shade: shade + 1 })),
)

/** "Blue 6": the family's name in the given texts and the shade number. */
export function swatchName(swatch: PaletteSwatch, families: Readonly<Record<ColorFamily, string>>): string {
  return families[swatch.family] + ' ' + swatch.shade
}

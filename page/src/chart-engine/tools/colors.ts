// Colour texts of the drawing properties: reading every form a property may hold, and writing the
// rgba form the factory values use.

export type RGBA = [number, number, number, number]

const BLUE: Readonly<RGBA> = [41, 98, 255, 1]

/** "#" with 3 to 8 hex digits, or rgb()/rgba(); anything else reads as blue. */
export function parseColor(text: unknown): RGBA {
  const t = typeof text === 'string' ? text.trim() : ''
  let m = /^#([0-9a-f]{3,8})$/i.exec(t)
  if (m) {
    let h = m[1]!
    if (h.length === 3 || h.length === 4) h = [...h].map((c) => c + c).join('')
    const pair = (k: number): number => Number.parseInt(h.slice(k, k + 2), 16)
    return [pair(0), pair(2), pair(4), h.length === 8 ? pair(6) / 255 : 1]
  }
  m = /^rgba?\((.*)\)$/i.exec(t)
  if (m) {
    const parts = m[1]!.split(',').map((s) => Number(s.trim()))
    const ch = (k: number): number => {
      const v = parts[k]
      return v !== undefined && Number.isFinite(v) ? v : 0
    }
    const a = parts[3]
    return [ch(0), ch(1), ch(2), a !== undefined && Number.isFinite(a) ? a : 1]
  }
  return [...BLUE] as RGBA
}

function alphaText(a: number): string {
  const v = Math.min(1, Math.max(0, Number.isFinite(a) ? a : 1))
  return String(Number(v.toFixed(3)))
}

/** The rgba form: whole channels, alpha with at most three decimals. */
export function formatRgba([r, g, b, a]: readonly number[]): string {
  return `rgba(${Math.round(r!)}, ${Math.round(g!)}, ${Math.round(b!)}, ${alphaText(a!)})`
}

export function colorToHex(text: unknown): string {
  const [r, g, b] = parseColor(text)
  return '#' + [r, g, b].map((c) => Math.round(Math.min(255, Math.max(0, c))).toString(16).padStart(2, '0')).join('')
}

export function colorOpacity(text: unknown): number {
  return parseColor(text)[3]
}

/** The colour with its alpha replaced. */
export function withOpacity(text: unknown, alpha: number): string {
  const c = parseColor(text)
  return formatRgba([c[0], c[1], c[2], alpha])
}

/** The colour with its alpha multiplied by k. */
export function mulAlpha(text: unknown, k: number): string {
  const c = parseColor(text)
  return formatRgba([c[0], c[1], c[2], c[3] * k])
}

const HEX_FORMS = /^#(?:[0-9a-f]{3}|[0-9a-f]{4}|[0-9a-f]{6}|[0-9a-f]{8})$/i
const FUNCTIONAL = /^rgba?\([0-9., %]*\)$/i

/** Whether a property value may be stored as a colour (at most 64 characters). */
export function isPropColor(value: unknown): value is string {
  return typeof value === 'string' && value.length <= 64 && (HEX_FORMS.test(value) || FUNCTIONAL.test(value))
}

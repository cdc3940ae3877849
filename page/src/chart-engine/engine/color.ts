// Small colour helpers for the painters: hex parsing, per-channel mixing and alpha texts.

export type RGB = readonly [number, number, number]

const HEX6 = /^#[0-9a-fA-F]{6}$/

export function isHex6(text: unknown): text is string {
  return typeof text === 'string' && HEX6.test(text)
}

/** "#rrggbb" to channels, or null. */
export function parseHex(text: string): RGB | null {
  if (!HEX6.test(text)) return null
  const n = Number.parseInt(text.slice(1), 16)
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255]
}

function hex2(v: number): string {
  const c = Math.max(0, Math.min(255, Math.round(v)))
  return c.toString(16).padStart(2, '0')
}

export function toHex(rgb: RGB): string {
  return '#' + hex2(rgb[0]) + hex2(rgb[1]) + hex2(rgb[2])
}

/** Mixes a colour towards another by `share` (0..1), each channel rounded. */
export function mixRgb(a: RGB, b: RGB, share: number): RGB {
  return [
    Math.round(a[0] + (b[0] - a[0]) * share),
    Math.round(a[1] + (b[1] - a[1]) * share),
    Math.round(a[2] + (b[2] - a[2]) * share),
  ]
}

export const WHITE: RGB = [255, 255, 255]
export const BLACK: RGB = [0, 0, 0]

export function mixHex(hex: string, towards: RGB, share: number): string {
  const rgb = parseHex(hex) ?? [136, 136, 136]
  return toHex(mixRgb(rgb, towards, share))
}

/** The colour with the given opacity as an rgba() text; non-hex colours come back unchanged. */
export function withAlpha(color: string, alpha: number): string {
  const rgb = parseHex(color)
  if (!rgb) {
    const m = /^rgba?\(([^,]+),([^,]+),([^,)]+)/i.exec(color)
    if (!m) return color
    return `rgba(${m[1]!.trim()}, ${m[2]!.trim()}, ${m[3]!.trim()}, ${alpha})`
  }
  return `rgba(${rgb[0]}, ${rgb[1]}, ${rgb[2]}, ${alpha})`
}

/** Any CSS colour form the painters receive to "#rrggbb", or null when it cannot be read here. */
export function cssToHex(color: string): string | null {
  const t = color.trim().toLowerCase()
  if (HEX6.test(t)) return t
  const short = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/.exec(t)
  if (short) return '#' + short[1]! + short[1]! + short[2]! + short[2]! + short[3]! + short[3]!
  const m = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*[\d.]+\s*)?\)$/.exec(t)
  if (m) return toHex([Number(m[1]), Number(m[2]), Number(m[3])])
  return null
}

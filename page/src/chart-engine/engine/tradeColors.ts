// Colours of the trade overlays and the blends between them.

import type { ThemeName } from './constants'

export const TRADE_COLORS = Object.freeze({
  sl: '#f23645',
  tp: '#089981',
  entry: '#2962ff',
  entryUnder: 'rgba(41,98,255,0.22)',
  entryTag: '#1f4fd6',
  pending: '#a259ff',
  pendingUnder: 'rgba(162,89,255,0.24)',
  pendingTag: '#7a3fe0',
  text: '#ffffff',
  errorText: '#202124',
  divider: 'rgba(255,255,255,0.72)',
  border: 'rgba(255,255,255,0.14)',
  shadow: 'rgba(0,0,0,0.32)',
  holdGround: 'rgba(31,79,214,0.08)',
  holdEdge: 'rgba(120,160,255,0.72)',
  liveLine: '#9598a1',
})

export const BACKGROUND_COLORS: Readonly<Record<ThemeName, { profit: string; loss: string }>> = Object.freeze({
  dark: { profit: '#29c49d', loss: '#ed6076' },
  light: { profit: '#087e67', loss: '#c23c52' },
})

type RGBA = [number, number, number, number]

function parse(color: string): RGBA | null {
  const hex = /^#([0-9a-f]{6})([0-9a-f]{2})?$/i.exec(color)
  if (hex) {
    const n = Number.parseInt(hex[1]!, 16)
    const a = hex[2] ? Number.parseInt(hex[2], 16) / 255 : 1
    return [(n >> 16) & 255, (n >> 8) & 255, n & 255, a]
  }
  const m = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+)\s*)?\)$/i.exec(color)
  if (!m) return null
  return [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined ? 1 : Number(m[4])]
}

/** `a` blended towards `b` by t (0..1), as an rgba() text; `a` itself when either cannot be read. */
export function blendColor(a: string, b: string, t: number): string {
  if (t <= 0) return a
  if (t >= 1) return b
  const x = parse(a)
  const y = parse(b)
  if (!x || !y) return a
  const c = (k: number) => Math.round(x[k]! + (y[k]! - x[k]!) * t)
  const alpha = Math.round((x[3] + (y[3] - x[3]) * t) * 1000) / 1000
  return `rgba(${c(0)},${c(1)},${c(2)},${alpha})`
}

/** The hover ink of a colour: 20 % towards white in the dark theme, 16 % towards "#14243a" in the light one. */
export function hoverInk(color: string, theme: ThemeName): string {
  return theme === 'light' ? blendColor(color, '#14243a', 0.16) : blendColor(color, '#ffffff', 0.2)
}

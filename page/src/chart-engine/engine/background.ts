// Chart backgrounds: the CSS background behind the price area and the same look painted into
// indicator panes.

import { BLACK, mixHex, WHITE, withAlpha } from './color'
import type { BackgroundMode, ThemeName } from './constants'

export const CHART_BACKGROUND_BASE: Readonly<Record<ThemeName, string>> = Object.freeze({
  dark: '#15171e',
  light: '#f4f6f9',
})

const HEX6 = /^#[0-9a-fA-F]{6}$/

function validColor(c: unknown): string | null {
  return typeof c === 'string' && HEX6.test(c) ? c.toLowerCase() : null
}

function gradientEnds(base: string, colour2: string | null): [string, string] {
  if (colour2) return [base, colour2]
  return [mixHex(base, WHITE, 0.08), mixHex(base, BLACK, 0.32)]
}

/** The CSS background of the price area, or '' for the page's default glass look. */
export function chartBackgroundCss(
  mode: BackgroundMode,
  colour: string | null | undefined,
  theme: ThemeName,
  colour2?: string | null,
): string {
  const c = validColor(colour)
  const base = c ?? CHART_BACKGROUND_BASE[theme] ?? CHART_BACKGROUND_BASE.dark
  switch (mode) {
    case 'gradient': {
      const [top, bottom] = gradientEnds(base, validColor(colour2))
      return `linear-gradient(180deg, ${top} 0%, ${bottom} 100%)`
    }
    case 'solid':
      return base
    default:
      return c ? `linear-gradient(180deg, ${withAlpha(c, 0.34)} 0%, ${withAlpha(c, 0.22)} 100%)` : ''
  }
}

export interface GradientContext {
  fillStyle: string | CanvasGradient | CanvasPattern
  createLinearGradient(x0: number, y0: number, x1: number, y1: number): CanvasGradient
  fillRect(x: number, y: number, w: number, h: number): void
}

/** Paints a background rectangle; answers whether anything was painted. */
export function chartBackgroundFill(
  ctx: GradientContext,
  mode: BackgroundMode,
  colour: string | null | undefined,
  theme: ThemeName,
  x: number,
  y: number,
  w: number,
  h: number,
  colour2?: string | null,
): boolean {
  if (!(w > 0) || !(h > 0)) return false
  const c = validColor(colour)
  const base = c ?? CHART_BACKGROUND_BASE[theme] ?? CHART_BACKGROUND_BASE.dark
  switch (mode) {
    case 'gradient': {
      const [top, bottom] = gradientEnds(base, validColor(colour2))
      const g = ctx.createLinearGradient(0, y, 0, y + h)
      g.addColorStop(0, top)
      g.addColorStop(1, bottom)
      ctx.fillStyle = g
      break
    }
    case 'solid':
      ctx.fillStyle = base
      break
    default: {
      if (!c) return false
      const g = ctx.createLinearGradient(0, y, 0, y + h)
      g.addColorStop(0, withAlpha(c, 0.2))
      g.addColorStop(1, withAlpha(c, 0.1))
      ctx.fillStyle = g
      break
    }
  }
  ctx.fillRect(x, y, w, h)
  return true
}

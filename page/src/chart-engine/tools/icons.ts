// icons.js and icons-pro.js: the icon glyphs by key and the functions that wrap one into an
// inline SVG element. The first set is single-tone; the second, built from the same glyph data
// with the full construction rules and the crosshair, replaces every entry of the first.

import type { EngineScriptRecord } from '../scripts/types'
import { buildGlyph, type GlyphStyle } from './glyph'
import { CROSSHAIR, GLYPHS } from './glyphs'

function iconSet(style: GlyphStyle): Readonly<Record<string, string>> {
  const out: Record<string, string> = {}
  for (const [key, data] of Object.entries(GLYPHS)) out[key] = buildGlyph(data, style).markup
  if (style === 'pro') out.crosshair = buildGlyph(CROSSHAIR, style).markup
  return Object.freeze(out)
}

// Built once per page: the markup is constant, each namespace copies it into its own table.
let plain: Readonly<Record<string, string>> | null = null
let pro: Readonly<Record<string, string>> | null = null
export const PLAIN_ICONS = (): Readonly<Record<string, string>> => (plain ??= iconSet('plain'))
export const PRO_ICONS = (): Readonly<Record<string, string>> => (pro ??= iconSet('pro'))

const OPEN = '<svg class="ico" viewBox="0 0 28 28" aria-hidden="true" focusable="false">'
export const CHEVRON = '<svg class="ico" viewBox="0 0 10 10" aria-hidden="true" focusable="false"><path d="M3 2L7 5L3 8"/></svg>'

declare module '../scripts/types' {
  interface QZNamespace {
    ICONS?: Record<string, string>
    icon?: (key: string) => string
    chevron?: () => string
  }
}

function table(QZ: { ICONS?: Record<string, string> }): Record<string, string> {
  if (!QZ.ICONS || typeof QZ.ICONS !== 'object') QZ.ICONS = Object.create(null) as Record<string, string>
  return QZ.ICONS
}

export const iconsScript: EngineScriptRecord = {
  name: 'icons.js',
  install(env) {
    const QZ = env.window.QZ
    const icons = table(QZ)
    Object.assign(icons, PLAIN_ICONS())
    QZ.icon = (key) => {
      const set = QZ.ICONS
      const body = set && typeof key === 'string' && Object.prototype.hasOwnProperty.call(set, key) ? set[key] : ''
      return OPEN + (typeof body === 'string' ? body : '') + '</svg>'
    }
    QZ.chevron = () => CHEVRON
  },
}

export const iconsProScript: EngineScriptRecord = {
  name: 'icons-pro.js',
  install(env) {
    Object.assign(table(env.window.QZ), PRO_ICONS())
  },
}

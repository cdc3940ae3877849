// The page's text font list, less the families this computer does not have. The browser looks up
// every family before the first one it finds, again for each size and weight the first layout
// draws (in WebKitGTK that costs hundreds of milliseconds at start); a family that is not there
// draws no glyph, so leaving it out changes nothing on screen.

/** The text font list, in the order the style sheet names it. */
export const TEXT_FONTS: readonly string[] = ["'Inter'", "'Segoe UI'", 'system-ui', '-apple-system', "'Noto Sans'", "'DejaVu Sans'", 'sans-serif']

/** The custom property the style sheet reads the list from when it is set. */
export const INSTALLED_FONTS_PROPERTY = '--kvd-installed-fonts'

// Generic families always resolve to some font. system-ui is not one of them: WebKitGTK resolves it
// to the desktop's interface font by name (Cantarell on a bare GNOME setting), draws nothing with it
// where that font is missing and pays a failed lookup for each size and weight, so it is probed
// like a named family.
const GENERIC = new Set(['sans-serif', 'serif', 'monospace', 'cursive', 'fantasy'])

/** Whether a family (as the style sheet writes it) draws with a font of its own. */
export type FontProbe = (family: string) => boolean

/** `families` without those the probe finds missing; generic families always stay. */
export function installedFonts(families: readonly string[], has: FontProbe): string[] {
  return families.filter((f) => GENERIC.has(f) || has(f))
}

// Proportional letters: a family that is there sets them at a width of its own, one that is not
// falls back to the monospace font and measures exactly as it does.
const SAMPLE = 'mmmmmmmmmmlliWW@#'

/** A probe that measures a sample on a canvas; null where there is no 2D canvas. */
export function canvasFontProbe(doc: Document): FontProbe | null {
  let ctx: CanvasRenderingContext2D | null = null
  try {
    ctx = doc.createElement('canvas').getContext('2d')
  } catch {
    ctx = null
  }
  if (!ctx || typeof ctx.measureText !== 'function') return null
  const c = ctx
  const width = (font: string) => {
    c.font = font
    return c.measureText(SAMPLE).width
  }
  const base = width('72px monospace')
  if (!(base > 0)) return null
  return (family) => width(`72px ${family}, monospace`) !== base
}

/**
 * Sets the installed part of the text font list on the document's root before the first layout;
 * leaves the style sheet's whole list in force where fonts cannot be probed.
 */
export function applyInstalledFonts(doc: Document): void {
  const probe = canvasFontProbe(doc)
  if (!probe) return
  doc.documentElement.style.setProperty(INSTALLED_FONTS_PROPERTY, installedFonts(TEXT_FONTS, probe).join(', '))
}

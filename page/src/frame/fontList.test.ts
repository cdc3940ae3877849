import { describe, expect, it } from 'vitest'
import { INSTALLED_FONTS_PROPERTY, TEXT_FONTS, applyInstalledFonts, canvasFontProbe, installedFonts } from './fontList'

/** A document whose canvas measures by the first family of the font it is set to that `installed` has. */
function fakeDocument(installed: readonly string[] | null): Document {
  const doc = document.implementation.createHTMLDocument('t')
  const create = doc.createElement.bind(doc)
  doc.createElement = ((tag: string) => {
    const el = create(tag)
    if (tag !== 'canvas') return el
    let font = ''
    const ctx = {
      set font(f: string) {
        font = f
      },
      get font() {
        return font
      },
      measureText: () => {
        const families = font.replace(/^72px /, '').split(', ')
        const found = families.find((f) => f === 'monospace' || installed?.includes(f))
        return { width: found === 'monospace' ? 100 : 90 + families.indexOf(found!) }
      },
    }
    ;(el as HTMLCanvasElement).getContext = (() => (installed ? ctx : null)) as never
    return el
  }) as typeof doc.createElement
  return doc
}

describe('installed text fonts', () => {
  it.each([
    ['none of the named families', [], 'sans-serif'],
    ['the last ones', ["'DejaVu Sans'"], "'DejaVu Sans', sans-serif"],
    ['the first one', ["'Inter'", "'Noto Sans'"], "'Inter', 'Noto Sans', sans-serif"],
    ['the interface font where it resolves', ['system-ui', "'DejaVu Sans'"], "system-ui, 'DejaVu Sans', sans-serif"],
    ['every one', TEXT_FONTS, TEXT_FONTS.join(', ')],
  ])('keeps the order and drops only what is missing: %s', (_name, installed, list) => {
    expect(installedFonts(TEXT_FONTS, (f) => installed.includes(f)).join(', ')).toBe(list)
    const doc = fakeDocument(installed)
    applyInstalledFonts(doc)
    expect(doc.documentElement.style.getPropertyValue(INSTALLED_FONTS_PROPERTY)).toBe(list)
  })

  it('never probes the generic families, but does the interface font', () => {
    const asked: string[] = []
    installedFonts(TEXT_FONTS, (f) => (asked.push(f), false))
    expect(asked).not.toContain('sans-serif')
    expect(asked).toContain('system-ui')
  })

  it('leaves the whole list to the style sheet where there is no canvas', () => {
    const doc = fakeDocument(null)
    expect(canvasFontProbe(doc)).toBeNull()
    applyInstalledFonts(doc)
    expect(doc.documentElement.style.getPropertyValue(INSTALLED_FONTS_PROPERTY)).toBe('')
  })
})

describe('the style sheet', () => {
  it('falls back to the same list the page probes', async () => {
    const { readFileSync } = await import('node:fs')
    const css = readFileSync(new URL(import.meta.url).pathname.replace(/frame\/fontList\.test\.ts$/, 'index.css'), 'utf8')
    const list = /--kvd-font: var\(--kvd-installed-fonts, ([^;]*)\);/.exec(css)?.[1]
    expect(list).toBe(TEXT_FONTS.join(', '))
  })
})

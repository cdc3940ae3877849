// Browser test of the drawing-tool icons: every glyph of the icon set the rail shows is drawn in a
// grid on the dark and the light theme inside the served page, each one paints, and the page
// reports no problem. The screenshots are for looking at each glyph's shape.

import assert from 'node:assert/strict'
import { join } from 'node:path'
import { createServer } from 'vite'
import { defineTests, PAGE_DIR, shotDir } from './harness.mjs'

const shots = shotDir('tool-icons')

/** The icon table and QZ.icon as a namespace builds them, loaded from the page's source. */
async function loadIcons() {
  const vite = await createServer({ root: PAGE_DIR, logLevel: 'error', server: { middlewareMode: true, hmr: false }, appType: 'custom' })
  try {
    const { createToolNamespace } = await vite.ssrLoadModule('/src/chart-engine/scripts/host.ts')
    const { PRO_ICONS } = await vite.ssrLoadModule('/src/chart-engine/tools/icons.ts')
    const QZ = createToolNamespace()
    const keys = Object.keys(PRO_ICONS())
    return keys.map((key) => ({ key, svg: QZ.icon(key) }))
  } finally {
    await vite.close()
  }
}

const THEMES = {
  dark: { bg: '#131722', fg: '#d1d4dc' },
  light: { bg: '#ffffff', fg: '#1e222d' },
}

export default defineTests((test) => {
  test('every tool icon draws on the dark and the light theme', async ({ page, base, problems }) => {
    const icons = await loadIcons()
    assert.equal(icons.length, 112)
    await page.setViewportSize({ width: 1280, height: 900 })
    await page.goto(base + '/')
    for (const [theme, colors] of Object.entries(THEMES)) {
      const painted = await page.evaluate(
        async ({ icons, colors }) => {
          document.getElementById('kv-icon-grid')?.remove()
          const grid = document.createElement('div')
          grid.id = 'kv-icon-grid'
          const style = document.createElement('style')
          style.textContent =
            `#kv-icon-grid{position:fixed;inset:0;z-index:99999;overflow:hidden;display:grid;` +
            `grid-template-columns:repeat(14,84px);gap:4px;padding:10px;align-content:start;` +
            `background:${colors.bg};color:${colors.fg};font:10px sans-serif}` +
            `#kv-icon-grid figure{margin:0;text-align:center}` +
            `#kv-icon-grid .ico{width:56px;height:56px;stroke:currentColor;fill:none;stroke-width:1.5;` +
            `stroke-linecap:round;stroke-linejoin:round}`
          grid.append(style)
          for (const { key, svg } of icons) {
            const cell = document.createElement('figure')
            cell.innerHTML = svg
            const caption = document.createElement('figcaption')
            caption.textContent = key
            cell.append(caption)
            grid.append(cell)
          }
          document.body.append(grid)
          // Rasterise each glyph on its own to count the pixels it paints.
          const canvas = document.createElement('canvas')
          canvas.width = 56
          canvas.height = 56
          const ctx = canvas.getContext('2d', { willReadFrequently: true })
          const counts = {}
          for (const { key, svg } of icons) {
            const markup = svg
              .replace('<svg ', `<svg xmlns="http://www.w3.org/2000/svg" width="56" height="56" stroke="${colors.fg}" color="${colors.fg}" fill="none" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round" `)
            const img = new Image()
            img.src = 'data:image/svg+xml,' + encodeURIComponent(markup)
            await img.decode()
            ctx.clearRect(0, 0, 56, 56)
            ctx.drawImage(img, 0, 0)
            const data = ctx.getImageData(0, 0, 56, 56).data
            let n = 0
            for (let k = 3; k < data.length; k += 4) if (data[k] > 96) n++
            counts[key] = n
          }
          return counts
        },
        { icons, colors },
      )
      const blank = Object.entries(painted).filter(([, n]) => n < 40)
      assert.deepEqual(blank, [], `glyphs that paint almost nothing on ${theme}`)
      await page.screenshot({ path: join(shots, `icons-${theme}.png`) })
    }
    assert.deepEqual(problems, [])
  })
})

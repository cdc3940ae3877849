// Browser tests of the pattern, Elliott, cycle, forecasting, volume, measuring, shape and text
// renderers: a sheet of all those tools on the sample bars, unselected and selected, on the dark
// and the light theme, at device pixel ratio 1 and 2; every drawing paints and selection adds its
// handles; notes and callouts holding Arabic text on a right-to-left page.

import assert from 'node:assert/strict'
import { createRequire } from 'node:module'
import { join } from 'node:path'
import { CSP } from './serve.mjs'
import { defineTests, PAGE_DIR, shotDir } from './harness.mjs'

const shots = shotDir('tool-renderers-ii')

let bundled = null
async function sheetScript() {
  if (!bundled) {
    const esbuild = createRequire(join(PAGE_DIR, 'package.json'))('esbuild')
    const out = await esbuild.build({
      entryPoints: [join(PAGE_DIR, 'tests/browser/tool-sheet-entry.ts')],
      bundle: true,
      write: false,
      format: 'iife',
      target: 'es2022',
    })
    bundled = out.outputFiles[0].text
  }
  return bundled
}

const SHEET_HTML = '<!doctype html><html><head><meta charset="utf-8"></head><body><script src="/tool-sheet-ii.js"></script></body></html>'

async function openSheet(context, base, problems) {
  const script = await sheetScript()
  await context.route(base + '/tool-sheet-ii*', (route) => {
    const html = route.request().url().endsWith('.html')
    route.fulfill({
      status: 200,
      headers: { 'Content-Type': html ? 'text/html; charset=utf-8' : 'text/javascript; charset=utf-8', 'Content-Security-Policy': CSP },
      body: html ? SHEET_HTML : script,
    })
  })
  const page = await context.newPage()
  page.on('pageerror', (e) => problems.push('page error: ' + e.message))
  page.on('console', (m) => {
    if (m.type() === 'error' && !/favicon/.test(m.text())) problems.push('console: ' + m.text())
  })
  await page.goto(base + '/tool-sheet-ii.html')
  await page.waitForFunction(() => typeof window.buildToolSheet === 'function')
  return page
}

const build = (page, options) => page.evaluate((o) => window.buildToolSheet(o), options)
const inspect = (page) => page.evaluate(() => window.inspectToolSheet())
const VIEWPORT = { width: 1832, height: 1200 }

export default defineTests((test) => {
  for (const dpr of [1, 2]) {
    test(
      `every pattern, forecasting, shape and text tool paints on both themes, selected and not, at device pixel ratio ${dpr}`,
      async ({ browser, base }) => {
        const problems = []
        const context = await browser.newContext({ viewport: VIEWPORT, deviceScaleFactor: dpr })
        try {
          const page = await openSheet(context, base, problems)
          assert.equal(await page.evaluate(() => window.TOOL_SHEET_II.length), 57)
          const failures = []
          for (const theme of ['dark', 'light']) {
            const seen = {}
            for (const selected of [false, true]) {
              await build(page, { theme, selected, dir: 'ltr', set: 'II' })
              const cells = await inspect(page)
              await page.screenshot({ path: join(shots, `sheet-${theme}-${selected ? 'selected' : 'plain'}-dpr${dpr}.png`), fullPage: true })
              for (const c of cells) {
                if (c.id === 'empty') continue
                // The smallest marks (a flag, an arrow mark) still change a hundred device pixels.
                if (c.changed < 60 * dpr) failures.push(`${theme} ${c.id}${selected ? ' selected' : ''} changes only ${c.changed} pixels`)
                if (selected && seen[c.id] === c.hash) failures.push(`${theme} ${c.id}: selecting it changes nothing`)
                if (!selected) seen[c.id] = c.hash
              }
            }
          }
          assert.deepEqual(failures, [])
          assert.deepEqual(problems, [])
        } finally {
          await context.close()
        }
      },
      { serial: true },
    )
  }

  test('notes and callouts holding Arabic text paint on a right-to-left page', async ({ browser, base }) => {
    const problems = []
    const context = await browser.newContext({ viewport: VIEWPORT, deviceScaleFactor: 2 })
    try {
      const page = await openSheet(context, base, problems)
      await build(page, { theme: 'dark', selected: false, dir: 'rtl', set: 'ar' })
      const cells = await inspect(page)
      await page.screenshot({ path: join(shots, 'sheet-ar-dark-dpr2.png'), fullPage: true })
      for (const c of cells) if (c.id !== 'empty') assert.ok(c.changed > 400, `${c.id} paints its Arabic text (${c.changed} pixels)`)
      assert.deepEqual(problems, [])
    } finally {
      await context.close()
    }
  })
})

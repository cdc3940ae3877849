// Browser tests of the pattern, Elliott, cycle, forecasting, volume, measuring, shape and text
// renderers: a sheet of all those tools on the sample bars, unselected and selected, on the dark
// and the light theme, at device pixel ratio 1 and 2; every drawing paints and selection adds its
// handles; notes and callouts holding Arabic text on a right-to-left page.

import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, shotDir } from './harness.mjs'
import { openSheet as openNamedSheet } from './tool-sheet.mjs'

const shots = shotDir('tool-renderers-ii')

const openSheet = (context, base, problems) => openNamedSheet(context, base, problems, 'tool-sheet-ii')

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

// Browser tests of the line, channel, pitchfork, Fibonacci and Gann renderers: a sheet of every
// tool on the sample bars, unselected and selected, on the dark and the light theme, at device
// pixel ratio 1 and 2; every drawing paints, selection adds its handles, a right-to-left page
// paints the same pixels; and the trading tab in Arabic keeps its chart unmirrored.

import assert from 'node:assert/strict'
import { join } from 'node:path'
import { CHART_CANVAS, defineTests, frameRoot, nav, openSettings, shotDir } from './harness.mjs'
import { openSheet as openNamedSheet, sheetScript } from './tool-sheet.mjs'

const shots = shotDir('tool-renderers')

const openSheet = (context, base, problems) => openNamedSheet(context, base, problems, 'tool-sheet')

const build = (page, options) => page.evaluate((o) => window.buildToolSheet(o), options)
const inspect = (page) => page.evaluate(() => window.inspectToolSheet())
const VIEWPORT = { width: 1832, height: 1200 }

export default defineTests((test) => {
  for (const dpr of [1, 2]) {
    test(
      `every tool paints on both themes, selected and not, at device pixel ratio ${dpr}`,
      async ({ browser, base }) => {
        const problems = []
        const context = await browser.newContext({ viewport: VIEWPORT, deviceScaleFactor: dpr })
        try {
          const page = await openSheet(context, base, problems)
          const failures = []
          for (const theme of ['dark', 'light']) {
            const seen = {}
            for (const selected of [false, true]) {
              await build(page, { theme, selected, dir: 'ltr' })
              const cells = await inspect(page)
              await page.screenshot({ path: join(shots, `sheet-${theme}-${selected ? 'selected' : 'plain'}-dpr${dpr}.png`), fullPage: true })
              for (const c of cells) {
                if (c.id === 'empty') continue
                // A drawing changes at least a few hundred device pixels of its chart.
                if (c.changed < 150 * dpr) failures.push(`${theme} ${c.id}${selected ? ' selected' : ''} changes only ${c.changed} pixels`)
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

  test('a right-to-left page paints every drawing exactly as a left-to-right one', async ({ browser, base }) => {
    const problems = []
    const context = await browser.newContext({ viewport: VIEWPORT, deviceScaleFactor: 1 })
    try {
      const page = await openSheet(context, base, problems)
      await build(page, { theme: 'dark', selected: false, dir: 'ltr' })
      const ltr = await inspect(page)
      await build(page, { theme: 'dark', selected: false, dir: 'rtl' })
      const rtl = await inspect(page)
      await page.screenshot({ path: join(shots, 'sheet-dark-plain-rtl.png'), fullPage: true })
      const differing = ltr.filter((c, k) => c.hash !== rtl[k].hash).map((c) => c.id)
      assert.deepEqual(differing, [])
      assert.deepEqual(problems, [])
    } finally {
      await context.close()
    }
  })

  test('the trading tab in Arabic keeps its chart and its drawings left to right', async ({ page, base, problems }) => {
    const script = await sheetScript()
    await page.route(base + '/tool-sheet.js', (route) =>
      route.fulfill({ status: 200, headers: { 'Content-Type': 'text/javascript; charset=utf-8' }, body: script }),
    )
    const drawOverChart = async (trading) => {
      await nav(page, trading).click()
      await page.waitForSelector(CHART_CANVAS)
      await page.addScriptTag({ url: base + '/tool-sheet.js' })
      return page.evaluate(() => window.mountToolsOverChart('.kvw-chart'))
    }
    await page.goto(base + '/')
    const ltr = await drawOverChart('Trading')
    await page.getByRole('button', { name: 'Exit to Dashboard' }).click()
    await openSettings(page)
    await page.locator('.kvd-settings select').first().selectOption('ar')
    assert.equal(await frameRoot(page).getAttribute('dir'), 'rtl')
    const rtl = await drawOverChart('التداول')
    // The workspace stays left to right on a right-to-left page.
    assert.equal(ltr.direction, 'ltr')
    assert.equal(rtl.direction, 'ltr')
    assert.equal(rtl.hash, ltr.hash, 'the drawings paint the same pixels on the Arabic page')
    const layout = await page.$eval(CHART_CANVAS, (c) => {
      const ctx = c.getContext('2d')
      // The price axis stands at the right: its labels (light grey, where the candles are green
      // and red) paint the last 40 pixels, not the first.
      const strip = (x0) => {
        const data = ctx.getImageData(x0, 0, Math.round(40 * devicePixelRatio), Math.round(c.height * 0.8)).data
        let n = 0
        for (let k = 0; k < data.length; k += 4) {
          const hi = Math.max(data[k], data[k + 1], data[k + 2])
          if (data[k + 3] > 100 && hi > 110 && hi - Math.min(data[k], data[k + 1], data[k + 2]) < 40) n++
        }
        return n
      }
      return { transform: getComputedStyle(c).transform, right: strip(c.width - Math.round(40 * devicePixelRatio)), left: strip(0) }
    })
    assert.equal(layout.transform, 'none')
    assert.ok(layout.right > layout.left, `axis labels on the right (${layout.right} against ${layout.left})`)
    await page.screenshot({ path: join(shots, 'trading-ar.png') })
    assert.deepEqual(problems, [])
  })
})

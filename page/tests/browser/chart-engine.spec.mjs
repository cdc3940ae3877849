// Browser tests of the chart engine on a sample trading tab: every chart type draws, symbols and
// timeframes switch, the backing store follows the device pixel ratio, and nothing trips the
// page's Content-Security-Policy.

import assert from 'node:assert/strict'
import { join } from 'node:path'
import { CHART_CANVAS, defineTests, grabEngine, shotDir } from './harness.mjs'

const CHART_TYPES = [
  'bars',
  'candles',
  'hollow',
  'line',
  'linemarkers',
  'step',
  'area',
  'hlcarea',
  'baseline',
  'columns',
  'hilo',
  'heikin',
]

/** Counts painted pixels of the chart canvas inside its plot (left of the axis, above the time axis). */
async function paintedPixels(page) {
  return page.evaluate(() => {
    const c = document.querySelector('.kvw-canvas')
    const ctx = c.getContext('2d')
    const w = Math.floor(c.width * 0.85)
    const h = Math.floor(c.height * 0.9)
    const data = ctx.getImageData(0, 0, w, h).data
    let n = 0
    for (let k = 3; k < data.length; k += 16) if (data[k] > 40) n++
    return n
  })
}

async function nextFrames(page, count = 3) {
  await page.evaluate(
    (n) =>
      new Promise((done) => {
        const step = (k) => (k === 0 ? done() : requestAnimationFrame(() => step(k - 1)))
        step(n)
      }),
    count,
  )
}

async function openPage(browser, url, options) {
  const page = await browser.newPage(options)
  const problems = []
  page.on('pageerror', (e) => problems.push('page error: ' + e.message))
  page.on('console', (m) => {
    if (m.type() === 'error' && !/favicon|404/.test(m.text())) problems.push('console: ' + m.text())
  })
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      console.error('csp violation: ' + e.violatedDirective)
    })
  })
  await page.goto(url)
  // Outside the host the trading tab shows the engine on the sample bars.
  await page.getByRole('navigation').getByRole('button', { name: 'Trading', exact: true }).click()
  await grabEngine(page)
  await nextFrames(page)
  return { page, problems }
}

// Each test collects its failed checks and reports them together.
function checked(run) {
  return async ({ browser, base }) => {
    const failures = []
    const check = (ok, message) => {
      if (!ok) failures.push(message)
    }
    await run({ browser, url: base + '/', check })
    assert.deepEqual(failures, [])
  }
}

const shots = shotDir('chart-engine')

export default defineTests((test) => {
  for (const t of [
    {
      name: 'every chart type draws the sample chart',
      run: checked(async ({ browser, url, check }) => {
        const { page, problems } = await openPage(browser, url, { viewport: { width: 1200, height: 700 } })
        const blank = await page.evaluate(() => {
          const c = document.querySelector('.kvw-canvas')
          return c.width > 0 && c.height > 0
        })
        check(blank, 'canvas has a backing store')
        for (const type of CHART_TYPES) {
          await page.evaluate((t) => window.__engine.setChartType(t), type)
          await nextFrames(page)
          const shown = await page.evaluate(() => window.__engine.getSnapshot().chartType)
          check(shown === type, `chart type ${type} selected (got ${shown})`)
          const painted = await paintedPixels(page)
          check(painted > 500, `chart type ${type} paints the plot (${painted} samples)`)
          await page.screenshot({ path: join(shots, `type-${type}.png`) })
        }
        check(problems.length === 0, problems.join('; '))
        await page.close()
      }),
    },
    {
      name: 'symbols and timeframes switch without errors',
      run: checked(async ({ browser, url, check }) => {
        const { page, problems } = await openPage(browser, url, { viewport: { width: 1000, height: 600 } })
        for (const [symbol, tf] of [
          ['XAUUSD', '5 minutes'],
          ['GBPUSD', '1 day'],
          ['USDJPY', '1 month'],
        ]) {
          await page.getByRole('button', { name: /^Choose a symbol/ }).click()
          await page.getByRole('menuitemradio', { name: new RegExp('^' + symbol) }).click()
          await page.getByRole('button', { name: 'All timeframes' }).click()
          await page.getByRole('menuitemradio', { name: new RegExp('^' + tf) }).click()
          await nextFrames(page, 6)
          const key = await page.evaluate(() => window.__engine.contextKey())
          check(key === `p1|sample|${symbol}|${tf === '5 minutes' ? '5m' : tf === '1 day' ? '1D' : '1M'}`, `${symbol} ${tf} shown (${key})`)
          check((await paintedPixels(page)) > 500, `${symbol} ${tf} paints`)
          await page.screenshot({ path: join(shots, `symbol-${symbol}-${tf}.png`) })
        }
        check(problems.length === 0, problems.join('; '))
        await page.close()
      }),
    },
    {
      name: 'the backing store follows a device pixel ratio of 2',
      run: checked(async ({ browser, url, check }) => {
        const { page, problems } = await openPage(browser, url, {
          viewport: { width: 900, height: 500 },
          deviceScaleFactor: 2,
        })
        // Zoom with the wheel so several frames run at the new ratio.
        const box = await page.$eval(CHART_CANVAS, (c) => {
          const r = c.getBoundingClientRect()
          return { x: r.left + r.width / 3, y: r.top + r.height / 2 }
        })
        await page.mouse.move(box.x, box.y)
        for (let k = 0; k < 5; k++) await page.mouse.wheel(0, -120)
        await nextFrames(page, 20)
        const size = await page.$eval(CHART_CANVAS, (c) => ({
          w: c.width,
          h: c.height,
          cw: c.parentElement.clientWidth,
          ch: c.parentElement.clientHeight,
          dpr: window.devicePixelRatio,
        }))
        check(size.dpr === 2, `device pixel ratio is 2 (${size.dpr})`)
        check(size.w === Math.round(size.cw * 2), `bitmap width ${size.w} is twice ${size.cw}`)
        check(size.h === Math.round(size.ch * 2), `bitmap height ${size.h} is twice ${size.ch}`)
        check((await paintedPixels(page)) > 500, 'paints at DPR 2')
        await page.screenshot({ path: join(shots, 'dpr2.png') })
        check(problems.length === 0, problems.join('; '))
        await page.close()
      }),
    },
    {
      name: 'wheel, drag and keys move the view',
      run: checked(async ({ browser, url, check }) => {
        const { page, problems } = await openPage(browser, url, { viewport: { width: 1000, height: 600 } })
        const canvas = await page.$(CHART_CANVAS)
        const r = await canvas.boundingBox()
        const before = await page.screenshot({ clip: r })
        await page.mouse.move(r.x + r.width / 2, r.y + r.height / 2)
        await page.mouse.down()
        await page.mouse.move(r.x + r.width / 2 + 200, r.y + r.height / 2, { steps: 8 })
        await page.mouse.up()
        await nextFrames(page, 30)
        const panned = await page.screenshot({ clip: r })
        check(!before.equals(panned), 'dragging the plot pans the chart')
        await page.screenshot({ path: join(shots, 'panned.png') })
        await page.keyboard.press('Alt+KeyR')
        await nextFrames(page, 10)
        await page.mouse.move(r.x + r.width + 400, r.y)
        await nextFrames(page, 3)
        const reset = await page.screenshot({ clip: r })
        check(!reset.equals(panned), 'Alt+R resets the view')
        check(problems.length === 0, problems.join('; '))
        await page.close()
      }),
    },
  ])
    test(t.name, t.run)
})

// Browser tests of the page's start-up script: it runs before the main script, under the strict
// Content-Security-Policy, and leaves the first render its font list and loaded locale data.
import assert from 'node:assert/strict'
import { defineTests, reportCspViolations } from './harness.mjs'

export default defineTests((test) => {
  test('runs before the main script: font list on the root, locale data loaded in a worker that finishes', async ({ page, context, base, problems }) => {
    await reportCspViolations(context)
    await context.addInitScript(() => {
      // What the main script finds when it starts, and how the workers of the page end.
      const seen = (globalThis.__startUpSeen = { fonts: null, rendered: null, workers: [], failed: 0 })
      const Native = globalThis.Worker
      globalThis.Worker = class extends Native {
        constructor(url, options) {
          super(url, options)
          seen.workers.push(String(url).split(':')[0])
          this.addEventListener('error', () => seen.failed++)
        }
      }
      // Both module scripts have run by now; the first render has not been committed yet.
      document.addEventListener('DOMContentLoaded', () => {
        seen.fonts = document.documentElement.style.getPropertyValue('--kvd-installed-fonts')
        seen.rendered = document.getElementById('root')?.childElementCount ?? null
      })
    })
    await page.goto(base + '/')
    const scripts = await page.evaluate(() => [...document.querySelectorAll('script[type="module"]')].map((s) => new URL(s.src).pathname))
    assert.equal(scripts.length, 2, scripts.join(', '))
    assert.match(scripts[0], /^\/assets\/startUp-[\w-]+\.js$/)
    assert.match(scripts[1], /^\/assets\/index-[\w-]+\.js$/)
    await page.locator('.kvd-nav').waitFor()
    const seen = await page.evaluate(() => globalThis.__startUpSeen)
    // Only families this browser draws, generic sans-serif last; the interface font only where it draws.
    assert.ok(seen.fonts && seen.fonts.endsWith('sans-serif'), JSON.stringify(seen))
    assert.equal(seen.rendered, 0)
    assert.deepEqual(seen.workers, ['blob'])
    await page.waitForTimeout(300)
    assert.equal(await page.evaluate(() => globalThis.__startUpSeen.failed), 0)
    assert.deepEqual(problems, [])
  })
})

// Browser tests of the page's start-up: the first view its HTML shows until the app renders, and
// the start-up script, which runs before the main script, under the strict
// Content-Security-Policy, and leaves the first render its font list and loaded locale data.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, nextFrames, reportCspViolations, seedStorage, shotDir } from './harness.mjs'

const SETTINGS_KEY = 'kestrelvane.prototype.settings'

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
        seen.rendered = [...(document.getElementById('root')?.children ?? [])].map((e) => e.className)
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
    assert.deepEqual(seen.rendered, ['kv-first-view'])
    assert.deepEqual(seen.workers, ['blob'])
    await page.waitForTimeout(300)
    assert.equal(await page.evaluate(() => globalThis.__startUpSeen.failed), 0)
    assert.deepEqual(problems, [])
  })

  for (const lang of ['en', 'ar']) {
    test(`the first view (${lang}): the logo and name centred on the dark page before any script, then replaced by the app`, async ({ page, context, base, problems }) => {
      await reportCspViolations(context)
      await seedStorage(context, { [SETTINGS_KEY]: JSON.stringify({ version: 2, settings: { language: lang } }) })
      // The page's scripts wait until the first view has been looked at.
      let release
      const held = new Promise((ok) => (release = ok))
      await context.route('**/assets/*.js', async (route) => {
        await held
        await route.continue()
      })
      await page.goto(base + '/', { waitUntil: 'commit' })
      const view = page.locator('#root > .kv-first-view')
      await view.locator('img').evaluate((img) => img.decode())
      await nextFrames(page, 2)
      const seen = await page.evaluate(() => {
        const root = document.getElementById('root')
        const view = root.querySelector('.kv-first-view')
        const img = view.querySelector('img').getBoundingClientRect()
        const name = view.querySelector('span')
        const box = name.getBoundingClientRect()
        return {
          children: root.children.length,
          scripts: document.querySelectorAll('script:not([src])').length,
          rendered: Boolean(document.querySelector('.kvd')),
          text: view.textContent,
          translate: name.translate,
          interactive: view.querySelectorAll('a, button, input, select, textarea, [tabindex], [onclick]').length,
          centre: [(img.left + img.right) / 2, (img.top + box.bottom) / 2, (box.left + box.right) / 2],
          logo: [img.width, img.height],
          colours: [getComputedStyle(document.body).backgroundColor, getComputedStyle(name).color],
          cursor: getComputedStyle(view).cursor,
        }
      })
      assert.deepEqual(
        { ...seen, centre: seen.centre.map(Math.round) },
        {
          children: 1,
          scripts: 0,
          rendered: false,
          text: 'Kestrelvane v1',
          translate: false,
          interactive: 0,
          centre: [720, 450, 720],
          logo: [96, 96],
          colours: ['rgb(11, 13, 19)', 'rgb(233, 235, 243)'],
          cursor: 'auto',
        },
      )
      await page.screenshot({ path: join(shotDir('start-up'), `first-view-${lang}.png`) })
      release()
      await page.locator('.kvd-nav').waitFor()
      const after = await page.evaluate(() => ({
        root: [...document.getElementById('root').children].map((e) => e.className.split(' ')[0]),
        leftover: document.querySelectorAll('.kv-first-view').length,
        dir: document.querySelector('.kvd').dir,
      }))
      assert.deepEqual(after, { root: ['kvd'], leftover: 0, dir: lang === 'ar' ? 'rtl' : 'ltr' })
      await page.screenshot({ path: join(shotDir('start-up'), `settled-${lang}.png`) })
      assert.deepEqual(problems, [])
    })
  }
})

// The chart menu and alert markers live against a simulated terminal: a price alert added from
// the chart menu shows its marker, a tone chosen on its toolbar reaches the stored rule, and
// deleting it removes both the marker and the rule.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, nav, nextFrames, shotDir } from './harness.mjs'
import { startHost } from './live.mjs'

const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'
const RULE_PREFIX = 'kestrelvane.chart-alerts.v1:'
const shots = shotDir('chart-menus-live')

const storedRules = (page) =>
  page.evaluate((prefix) => {
    const out = []
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i)
      if (k.startsWith(prefix)) out.push(JSON.parse(localStorage.getItem(k)))
    }
    return out
  }, RULE_PREFIX)

export default defineTests((test) => {
  test(
    'a price alert from the chart menu shows its marker; its tone is set from the toolbar; deleting removes both',
    async ({ context, base }) => {
      const host = await startHost()
      try {
        const term = await host.terminal()
        await context.addInitScript(([k, v]) => localStorage.setItem(k, v), [LIVE_TERMINALS_KEY, JSON.stringify({ paths: [term.path], active: term.path })])
        const { page } = await host.openWindow(context, base + '/')
        await page.locator('.kvd-live-account-bar').getByText('MT5 · Connected').waitFor()
        await nav(page, 'Trading').click()
        await page.waitForFunction(() => {
          const p = document.querySelector('.kvw-pane')
          return p && p.dataset.origin === 'live' && Number(p.dataset.bars) >= 100
        }, null, { timeout: 30000 })
        await page.waitForFunction(() => /\d/.test(document.querySelector('.kvw-inst-quote')?.textContent ?? ''))
        await nextFrames(page, 4)

        // A right-click in the upper part of the plot: a price above the market.
        const box = await page.locator('.kvw-canvas').first().boundingBox()
        let row = null
        for (let attempt = 0; attempt < 20 && !row; attempt++) {
          await page.mouse.click(box.x + box.width * 0.4, box.y + 140, { button: 'right' })
          const menu = page.getByRole('menu', { name: 'Chart menu' })
          await menu.waitFor()
          const price = menu.getByRole('menuitem', { name: /^Add price alert, \d/ })
          if ((await price.count()) === 1 && (await price.isEnabled())) row = price
          else {
            await page.keyboard.press('Escape')
            await page.waitForTimeout(500)
          }
        }
        assert.ok(row, 'the price row became enabled on live data')
        await page.screenshot({ path: join(shots, 'en-live-chart-menu.png') })
        await row.click()
        const marker = page.getByRole('button', { name: /^Alert: Price · EURUSD · / })
        await marker.waitFor({ timeout: 10000 })
        let [rule] = await storedRules(page)
        assert.equal(rule.kind, 'price')
        assert.equal(rule.symbol, 'EURUSD')

        // The toolbar: a tone, then delete.
        await marker.click()
        const bar = page.getByRole('toolbar', { name: 'Alert controls' })
        await bar.waitFor()
        await bar.getByRole('button', { name: /^Tone: / }).click()
        await page.getByRole('menu', { name: 'Tone' }).getByRole('menuitemradio', { name: 'Harp' }).click()
        await page.waitForFunction((prefix) => {
          for (let i = 0; i < localStorage.length; i++) {
            const k = localStorage.key(i)
            if (k.startsWith(prefix) && JSON.parse(localStorage.getItem(k)).sound === 'harp') return true
          }
          return false
        }, RULE_PREFIX)
        assert.equal(await bar.getByRole('button', { name: 'Tone: Harp' }).count(), 1)
        await page.screenshot({ path: join(shots, 'en-alert-toolbar.png') })
        await bar.getByRole('button', { name: 'Delete alert' }).click()
        await marker.waitFor({ state: 'detached' })
        assert.deepEqual(await storedRules(page), [])
      } finally {
        await host.close()
      }
    },
    { serial: true },
  )
})

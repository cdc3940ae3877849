// The chart menu and alert markers live against a simulated terminal: a price alert added from
// the chart menu shows its marker; its toolbar steps clear of the marker, sets a tone and opens
// the settings dialog, where a name and a volume are set; the stored rule takes all three; the
// Arabic toolbar and dialog; deleting removes the marker and the rule.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, nav, nextFrames, openSettings, shotDir, transitionsDone } from './harness.mjs'
import { startHost } from './live.mjs'

const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'
const RULE_PREFIX = 'kestrelvane.chart-alerts.v1:'
const POSITION_KEY = 'kestrelvane.trading.tool-settings-position.v1'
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

async function waitForRule(page, check) {
  for (let i = 0; i < 100; i++) {
    const [rule] = await storedRules(page)
    if (rule && check(rule)) return rule
    await page.waitForTimeout(100)
  }
  throw new Error('the stored rule did not change: ' + JSON.stringify(await storedRules(page)))
}

/** The centre of an element relative to the alert layer. */
async function centreIn(page, el) {
  const [b, layer] = await Promise.all([el.boundingBox(), page.locator('.kvw-alert-layer').boundingBox()])
  return { x: b.x + b.width / 2 - layer.x, y: b.y + b.height / 2 - layer.y }
}

export default defineTests((test) => {
  test(
    'a chart alert: marker from the menu, tone from its toolbar, name and volume from its dialog, delete; English and Arabic',
    async ({ context, base }) => {
      const host = await startHost()
      try {
        const term = await host.terminal()
        await context.addInitScript(([k, v]) => localStorage.setItem(k, v), [LIVE_TERMINALS_KEY, JSON.stringify({ paths: [term.path], active: term.path })])
        const { page, problems } = await host.openWindow(context, base + '/')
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
          await page.mouse.click(box.x + box.width * 0.4, box.y + 170, { button: 'right' })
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
        await row.click()
        const marker = page.getByRole('button', { name: /^Alert: Price · EURUSD · / })
        await marker.waitFor({ timeout: 10000 })
        let [rule] = await storedRules(page)
        assert.deepEqual([rule.kind, rule.symbol, rule.sound, rule.repeats, rule.volume, rule.alertName], ['price', 'EURUSD', 'bell', 1, undefined, undefined])

        // The bar's saved place lies on the marker: the bar steps 16 px above it, centred.
        const at = await centreIn(page, marker)
        await page.evaluate(([k, p]) => localStorage.setItem(k, JSON.stringify({ v: 1, x: Math.round(p.x - 60), y: Math.round(p.y - 10) })), [POSITION_KEY, at])
        await marker.click()
        const bar = page.getByRole('toolbar', { name: 'Alert controls' })
        await bar.waitFor()
        await nextFrames(page)
        const barBox = await bar.boundingBox()
        const layer = await page.locator('.kvw-alert-layer').boundingBox()
        assert.ok(Math.abs(barBox.y + barBox.height - layer.y - (at.y - 16)) <= 1.5, 'bar bottom 16 px above the marker: ' + JSON.stringify({ barBox, at }))
        const centreX = Math.min(at.x, layer.width - 8 - barBox.width / 2)
        assert.ok(Math.abs(barBox.x + barBox.width / 2 - layer.x - centreX) <= 1.5, 'centred on the marker unless kept inside: ' + JSON.stringify({ barBox, layer, at }))
        assert.deepEqual(
          await bar.locator('button').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label'))),
          ['Move toolbar', 'Template', 'Tone: Bell', 'Play count: 1', 'Delete alert', 'Alert settings'],
        )

        // A tone from the toolbar.
        await bar.getByRole('button', { name: 'Tone: Bell' }).click()
        await page.getByRole('menu', { name: 'Tone' }).getByRole('menuitemradio', { name: 'Harp' }).click()
        rule = await waitForRule(page, (r) => r.sound === 'harp')
        await bar.getByRole('button', { name: 'Tone: Harp' }).waitFor()
        await page.screenshot({ path: join(shots, 'en-alert-toolbar.png') })

        // The settings dialog from the gear: a name and a volume, saved with Done.
        await bar.getByRole('button', { name: 'Alert settings' }).click()
        const dialog = page.getByRole('dialog', { name: 'Alert settings' })
        await dialog.waitFor()
        assert.equal(await bar.count(), 0, 'one editor at a time')
        assert.equal(await dialog.getByRole('heading').textContent(), 'Price')
        await dialog.getByRole('button', { name: 'Rename alert' }).click()
        const name = dialog.getByRole('textbox', { name: 'Alert name' })
        await name.fill('a\u202eb')
        await dialog.getByText('Use up to 64 characters without control or direction marks, or leave the name blank.').waitFor()
        assert.ok(await dialog.getByRole('button', { name: 'Done' }).isDisabled())
        await name.fill('Breakout')
        await dialog.getByRole('slider', { name: 'Sound volume' }).fill('60')
        await dialog.getByText('60%').first().waitFor()
        await transitionsDone(page)
        await page.screenshot({ path: join(shots, 'en-alert-settings.png') })
        await dialog.getByRole('button', { name: 'Done' }).click()
        await dialog.waitFor({ state: 'detached' })
        rule = await waitForRule(page, (r) => r.alertName === 'Breakout')
        assert.deepEqual([rule.sound, rule.repeats, rule.volume, rule.alertName], ['harp', 1, 60, 'Breakout'])
        const named = page.getByRole('button', { name: /^Alert: Price · Breakout · EURUSD · / })
        await named.waitFor()
        assert.ok(await named.evaluate((el) => el === document.activeElement), 'focus back on the marker')

        // Arabic: the toolbar and, by a double-click, the dialog.
        await page.getByRole('button', { name: 'Exit to Dashboard' }).click()
        await openSettings(page)
        await page.getByLabel('Interface language').selectOption('ar')
        await nav(page, 'التداول').click()
        const arMarker = page.locator('.kvw-alert-marker').first()
        await arMarker.waitFor()
        await arMarker.click()
        const arBar = page.getByRole('toolbar', { name: 'عناصر التحكم في التنبيه' })
        await arBar.waitFor()
        await transitionsDone(page)
        await page.screenshot({ path: join(shots, 'ar-alert-toolbar.png') })
        await page.keyboard.press('Escape')
        await arBar.waitFor({ state: 'detached' })
        await arMarker.dblclick()
        const arDialog = page.getByRole('dialog', { name: 'إعدادات التنبيه' })
        await arDialog.waitFor()
        assert.equal(await arDialog.getByRole('heading').textContent(), 'Breakout')
        await transitionsDone(page)
        await page.screenshot({ path: join(shots, 'ar-alert-settings.png') })
        // Escape closes without saving.
        await arDialog.getByRole('slider').fill('20')
        await page.keyboard.press('Escape')
        await arDialog.waitFor({ state: 'detached' })
        assert.equal((await storedRules(page))[0].volume, 60)

        // Deleting removes the marker and the rule.
        await arMarker.click()
        await arBar.getByRole('button', { name: 'حذف التنبيه' }).click()
        await arMarker.waitFor({ state: 'detached' })
        assert.deepEqual(await storedRules(page), [])
        assert.deepEqual(problems, [])
      } finally {
        await host.close()
      }
    },
    { serial: true },
  )
})

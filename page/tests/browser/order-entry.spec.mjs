// Order entry in sample mode: the order bar of a trading tab sends nothing and says why, refuses
// an unsendable volume, holds for 2 seconds under the page clock, explains hold buttons to a
// user who taps, keeps the magnet across a reload, and edits the risk settings with templates.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, nav, nextFrames, shotDir, transitionsDone } from './harness.mjs'

const shots = shotDir('order-entry')
const SETTINGS_KEY = 'kestrelvane.prototype.settings'
const RISK_KEY = 'kestrelvane.risk-management.v1'
const TEMPLATES_KEY = 'kestrelvane.risk-management.templates.v1'
const MAGNET_KEY = 'kestrelvane.kv-magnet.v1'

const bar = (page) => page.locator('.kvw-pane-head').getByRole('group', { name: 'Order controls: EURUSD' })
const results = (page) => page.getByRole('list', { name: 'Order results' })

/** Opens the sample trading tab (EURUSD) and waits for its order bar. */
async function openTrading(page, base, { seed = {}, clock = false, trading = 'Trading' } = {}) {
  await page.addInitScript((entries) => {
    for (const [k, v] of entries) if (localStorage.getItem(k) === null) localStorage.setItem(k, v)
  }, Object.entries(seed))
  if (clock) await page.clock.install()
  await page.goto(base + '/')
  await nav(page, trading).click()
  // The bar sits in the pane's header, beside the instrument card.
  await page.locator('.kvw-pane-head .kvt-order-bar').waitFor()
  await nextFrames(page)
  // The page's clock moves only when the test moves it.
  if (clock) await page.clock.pauseAt(Date.now() + 60_000)
}

export default defineTests((test) => {
  test('Buy sends nothing outside the host and says so; an unsendable volume sends nothing either', async ({ page, base, problems }) => {
    const requests = []
    page.on('request', (r) => requests.push(new URL(r.url()).origin))
    // A paused page clock keeps the results from fading while the test reads them.
    await openTrading(page, base, { clock: true })
    await page.locator('.kvw-pane-head').screenshot({ path: join(shots, 'en-pane-header.png') })
    await bar(page).getByRole('button', { name: 'Buy 0.01 lots of EURUSD at market' }).click()
    const entry = results(page).getByRole('listitem')
    await entry.waitFor()
    assert.match(await entry.innerText(), /Not sent\s+Buy\s+EURUSD\s+0\.01/)
    assert.ok((await entry.innerText()).includes('Sample data: no order is sent in the browser. Use the desktop app with an MT5 account.'))
    await page.screenshot({ path: join(shots, 'en-sample-not-sent.png') })

    const volume = bar(page).getByLabel('Volume (lots)')
    await volume.fill('0.001')
    await volume.press('Enter')
    const message = page.getByRole('alert').filter({ hasText: 'Volume must be at least 0.01' })
    await message.waitFor()
    assert.equal(await message.innerText(), 'Volume must be at least 0.01 and at most 500, with up to 8 decimals. Nothing was sent.')
    await bar(page).getByRole('button', { name: 'Sell 0.001 lots of EURUSD at market' }).click()
    assert.equal(await results(page).getByRole('listitem').count(), 1)

    // Persian digits with the Arabic decimal separator read as 0.25.
    await volume.fill('۰٫۲۵')
    await volume.press('Enter')
    assert.equal(await message.count(), 0)
    await bar(page).getByRole('button', { name: 'Sell 0.25 lots of EURUSD at market' }).click()
    await results(page).getByRole('listitem').nth(1).waitFor()
    assert.match(await results(page).getByRole('listitem').first().innerText(), /Not sent\s+Sell\s+EURUSD\s+0\.25/)
    assert.deepEqual([...new Set(requests)], [base])
    assert.deepEqual(problems, [])
  })

  test('in hold mode sends only after 2 s under the page clock, once, and two taps show the hint', async ({ page, base, problems }) => {
    await openTrading(page, base, { seed: { [RISK_KEY]: JSON.stringify({ basicActivation: 'hold' }) }, clock: true })
    const buy = bar(page).getByRole('button', { name: 'Buy 0.01 lots of EURUSD at market' })
    assert.equal(await buy.getAttribute('data-hold-hint'), 'open')
    // The header can still settle after it first shows (the instrument card fills in), so the
    // button is aimed at again before each press, and each press is seen to start a hold.
    let x = 0
    let y = 0
    const aim = async () => {
      const b = await buy.boundingBox()
      x = b.x + b.width / 2
      y = b.y + b.height / 2
      await page.mouse.move(x, y)
    }
    const holding = async () => {
      for (let i = 0; i < 40; i++) {
        if (/is-holding/.test((await buy.getAttribute('class')) ?? '')) return true
        await new Promise((r) => setTimeout(r, 50))
      }
      return false
    }
    const entries = results(page).getByRole('listitem')

    await aim()
    await page.mouse.down()
    assert.ok(await holding(), 'the first press starts a hold')
    await page.clock.runFor(1900)
    await page.mouse.up()
    await page.clock.runFor(500)
    assert.equal(await entries.count(), 0)

    await aim()
    await page.mouse.down()
    await page.clock.runFor(1000)
    assert.ok(await holding(), 'the second press is still holding after 1 s')
    await page.screenshot({ path: join(shots, 'en-holding.png') })
    await page.clock.runFor(1000)
    await entries.first().waitFor()
    await page.clock.runFor(1500)
    await page.mouse.up()
    assert.equal(await entries.count(), 1)
    // Nothing runs on Enter held down with auto-repeat but the one hold.
    await page.clock.runFor(3100)
    assert.equal(await entries.count(), 0)
    await buy.focus()
    await page.keyboard.down('Space')
    for (let i = 0; i < 5; i++) {
      await page.clock.runFor(300)
      await buy.dispatchEvent('keydown', { key: ' ', repeat: true })
    }
    await page.clock.runFor(600)
    await page.keyboard.up('Space')
    assert.equal(await entries.count(), 1)

    // Two quick taps: the hint by the second, for 3 s; a tap that moved 9 px does not count.
    await page.clock.runFor(3100)
    const hint = page.getByRole('status').filter({ hasText: 'Hold the button to open a trade' })
    await aim()
    const tap = async (dx = 0) => {
      await page.mouse.move(x, y)
      await page.mouse.down()
      await page.clock.runFor(120)
      await page.mouse.move(x + dx, y)
      await page.mouse.up()
      await page.clock.runFor(80)
    }
    await tap()
    await tap(9)
    await tap()
    assert.equal(await hint.count(), 0)
    await tap()
    await hint.waitFor()
    const h = await hint.boundingBox()
    assert.ok(Math.abs(h.x - (x + 12)) < 2 || Math.abs(h.x + h.width - (x - 12)) < 2, `hint at ${h.x} for a tap at ${x}`)
    await page.screenshot({ path: join(shots, 'en-hold-hint.png') })
    await page.clock.runFor(2500)
    assert.equal(await hint.count(), 1)
    await page.clock.runFor(700)
    assert.equal(await hint.count(), 0)
    assert.equal(await entries.count(), 0)
    assert.deepEqual(problems, [])
  })

  test('the magnet switch stays on after a reload and follows another window', async ({ page, context, base, problems }) => {
    await openTrading(page, base)
    const magnet = bar(page).getByRole('button', { name: 'Magnet Off' })
    assert.equal(await magnet.getAttribute('aria-pressed'), 'false')
    await magnet.click()
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), MAGNET_KEY), '{"on":true}')
    await page.reload()
    const on = bar(page).getByRole('button', { name: 'Magnet On' })
    await on.waitFor()
    assert.equal(await on.getAttribute('aria-pressed'), 'true')
    const other = await context.newPage()
    await other.goto(base + '/')
    await other.evaluate((k) => localStorage.setItem(k, '{"on":"yes"}'), MAGNET_KEY)
    await bar(page).getByRole('button', { name: 'Magnet Off' }).waitFor()
    assert.deepEqual(problems, [])
  })

  test('the risk panel edits a working copy, stores it on Done, and keeps templates', async ({ page, base, problems }) => {
    await openTrading(page, base)
    const open = async () => {
      await bar(page).getByRole('button', { name: 'Risk Management' }).click()
      const d = page.getByRole('dialog', { name: 'Risk Management' })
      await d.waitFor()
      return d
    }
    let dialog = await open()
    const tabs = dialog.getByRole('tab')
    assert.deepEqual(await tabs.allInnerTexts(), ['Basic', 'KV Order', 'KV Pending'])
    await tabs.first().focus()
    await page.keyboard.press('ArrowLeft')
    assert.equal(await dialog.getByRole('tab', { selected: true }).innerText(), 'KV Pending')
    await page.keyboard.press('Home')
    await page.keyboard.press('ArrowRight')
    assert.equal(await dialog.getByRole('tab', { selected: true }).innerText(), 'KV Order')
    const percent = dialog.getByLabel('Percent')
    await percent.fill('150')
    await dialog.getByRole('alert').filter({ hasText: 'Enter a number from 0.1 to 100' }).waitFor()
    await percent.fill('٢٫٥')
    await percent.press('Enter')
    assert.equal(await percent.inputValue(), '2.5')
    await page.screenshot({ path: join(shots, 'en-risk-order.png') })
    // Closing drops the working copy.
    await dialog.getByRole('button', { name: 'Close' }).click()
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), RISK_KEY), null)
    dialog = await open()
    assert.equal(await dialog.getByRole('tab', { selected: true }).innerText(), 'KV Order')
    assert.equal(await dialog.getByLabel('Percent').inputValue(), '1')
    await dialog.getByLabel('Percent').fill('2.5')

    // A template of the working copy, in use until the copy changes.
    const templateButton = dialog.getByRole('button', { name: 'Template' })
    await templateButton.click()
    const menu = page.getByRole('menu', { name: 'Templates' })
    assert.ok((await menu.innerText()).includes('No templates saved'))
    await menu.getByRole('menuitem', { name: 'Save template' }).click()
    const prompt = page.getByRole('dialog', { name: 'Save template' })
    await prompt.getByRole('button', { name: 'Save' }).click()
    await prompt.getByText('Name is required').waitFor()
    await prompt.getByPlaceholder('Template name').fill('  Swing   2.5 ')
    await prompt.getByRole('button', { name: 'Save' }).click()
    await prompt.waitFor({ state: 'detached' })
    const stored = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), TEMPLATES_KEY))
    assert.equal(stored.schema, 1)
    assert.deepEqual(stored.templates.map((t) => [t.name, t.settings.kvOrderRisk.percent]), [['Swing 2.5', 2.5]])
    await templateButton.click()
    assert.equal(await menu.getByRole('menuitem', { name: 'Swing 2.5' }).getAttribute('title'), 'Swing 2.5 · In use')
    await page.screenshot({ path: join(shots, 'en-risk-templates.png') })
    await page.keyboard.press('Escape')
    await dialog.getByLabel('Percent').fill('3')
    await templateButton.click()
    assert.equal(await menu.getByRole('menuitem', { name: 'Swing 2.5' }).getAttribute('title'), 'Swing 2.5')
    await menu.getByRole('menuitem', { name: 'Swing 2.5' }).click()
    assert.equal(await dialog.getByLabel('Percent').inputValue(), '2.5')
    await dialog.getByRole('button', { name: 'Done' }).click()
    await dialog.waitFor({ state: 'detached' })
    assert.equal(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), RISK_KEY)).kvOrderRisk.percent, 2.5)

    // After a reload: the template is there; a short hold of its delete keeps it, a full one removes
    // it (the exact 0.9 s and 1 s are held to the page's own clock in the unit tests).
    await page.reload()
    await bar(page).waitFor()
    dialog = await open()
    await dialog.getByRole('button', { name: 'Template' }).click()
    const remove = menu.getByRole('button', { name: 'Remove template: Swing 2.5' })
    assert.equal(await remove.getAttribute('title'), 'Hold 1 second to delete')
    assert.equal(await remove.getAttribute('data-hold-hint'), 'delete')
    const r = await remove.boundingBox()
    await page.mouse.move(r.x + r.width / 2, r.y + r.height / 2)
    await page.mouse.down()
    await page.waitForTimeout(400)
    await page.mouse.up()
    await page.waitForTimeout(1000)
    assert.equal(await remove.count(), 1)
    await page.mouse.down()
    await page.waitForTimeout(1300)
    await page.mouse.up()
    await menu.getByText('No templates saved').waitFor()
    assert.deepEqual(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), TEMPLATES_KEY)).templates, [])
    assert.deepEqual(problems, [])
  })

  test('every pane of a four-chart layout carries its own order bar in its header', async ({ page, base, problems }) => {
    await openTrading(page, base)
    await page.getByRole('button', { name: 'Multi-chart layout' }).click()
    await page.getByRole('menuitemradio', { name: 'Four charts in a grid', exact: true }).click()
    const panes = page.locator('.kvw-pane')
    await page.waitForFunction(() => document.querySelectorAll('.kvw-pane .kvw-pane-head .kvt-order-bar').length === 4)
    assert.deepEqual(await panes.evaluateAll((ps) => ps.map((p) => p.querySelectorAll('.kvt-order-bar').length)), [1, 1, 1, 1])
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'en-four-panes.png') })
    assert.deepEqual(problems, [])
  })

  test('shows the bar, a result and the risk panel in Arabic, right to left', async ({ page, base, problems }) => {
    await openTrading(page, base, { seed: { [SETTINGS_KEY]: JSON.stringify({ version: 2, settings: { language: 'ar' } }) }, trading: 'التداول' })
    assert.equal(await page.locator('.kvd').first().getAttribute('dir'), 'rtl')
    await page.locator('.kvw-pane-head').screenshot({ path: join(shots, 'ar-pane-header.png') })
    await page.getByRole('button', { name: 'شراء 0.01 لوت من EURUSD بسعر السوق' }).click()
    await page.locator('.kvt-result').waitFor()
    assert.ok((await page.locator('.kvt-result').innerText()).includes('بيانات تجريبية'))
    await page.getByRole('button', { name: 'إدارة المخاطر' }).click()
    const dialog = page.getByRole('dialog', { name: 'إدارة المخاطر' })
    await dialog.waitFor()
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'ar-risk-basic.png') })
    await dialog.getByRole('tab', { name: 'KV Pending' }).click()
    await page.screenshot({ path: join(shots, 'ar-risk-pending.png') })
    assert.deepEqual(problems, [])
  })
})

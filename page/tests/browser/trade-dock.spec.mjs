// The trading dock in sample mode: the Trade and History views opened from their toggles, the
// history ranges, resizing by keys, Escape, the column widths with Reset Scale, and Arabic.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, openSettings, nav, shotDir } from './harness.mjs'

const shots = shotDir('trade-dock')
const COLUMNS_KEY = 'kestrelvane.dockColumns'

const dock = (page) => page.locator('section.kvd-dock').locator('visible=true')
const bar = (page) => page.locator('.kvw-bottom').locator('visible=true')
const toggle = (page, name) => bar(page).getByRole('button', { name, exact: true })
const column = (locator, n) => locator.locator('.kvd-dock-grid-row').evaluateAll((rows, n) => rows.map((r) => r.children[n].textContent.trim()), n)

export default defineTests((test) => {
  test('opens the Trade and History views, switches ranges, resizes by keys and closes on Escape', async ({ page, base, problems }) => {
    await page.goto(base + '/')
    await nav(page, 'Trading').click()
    await toggle(page, 'Trade').waitFor()
    assert.equal(await dock(page).count(), 0)

    // Trade: the sample account's positions and orders.
    await toggle(page, 'Trade').click()
    const panel = dock(page)
    assert.equal(await panel.getAttribute('aria-label'), 'Trade and history panel: Trade')
    assert.equal(await toggle(page, 'Trade').getAttribute('aria-pressed'), 'true')
    assert.equal(await panel.locator('.kvd-dock-head .kvd-chip').innerText(), 'Sample data')
    const tables = panel.getByRole('table')
    assert.deepEqual(await column(tables.nth(0), 2), ['EURUSD', 'XAUUSD', 'BTCUSD'])
    assert.deepEqual(await column(tables.nth(1), 2), ['GBPUSD', 'USDJPY'])
    // Sample positions cannot be closed and Close All is not offered.
    assert.equal(await panel.getByRole('button', { name: 'Close All' }).count(), 0)
    await page.screenshot({ path: join(shots, 'en-trade.png') })

    // Resize by keys within the body's bounds; the height is kept across views.
    const handle = panel.getByRole('separator', { name: 'Resize the panel' })
    assert.equal(await handle.getAttribute('aria-valuenow'), '260')
    await handle.focus()
    await page.keyboard.press('ArrowUp')
    assert.equal(await handle.getAttribute('aria-valuenow'), '276')
    await page.keyboard.press('PageDown')
    assert.equal(await handle.getAttribute('aria-valuenow'), '212')
    await page.keyboard.press('Home')
    assert.equal(await handle.getAttribute('aria-valuenow'), '140')
    await page.keyboard.press('End')
    const max = await handle.getAttribute('aria-valuemax')
    assert.equal(await handle.getAttribute('aria-valuenow'), max)
    const hostHeight = await panel.evaluate((el) => el.parentElement.parentElement.getBoundingClientRect().height)
    assert.equal(Number(max), Math.floor((hostHeight - 42) * 0.65))
    assert.equal(Math.round(await panel.evaluate((el) => el.getBoundingClientRect().height)), Number(max))

    // History: the range bar over the shared journal range, 1M at first.
    await toggle(page, 'History').click()
    assert.equal(await panel.getAttribute('aria-label'), 'Trade and history panel: History')
    assert.equal(await toggle(page, 'Trade').getAttribute('aria-pressed'), 'false')
    const range = (name) => panel.getByRole('radio', { name, exact: true })
    assert.equal(await range('1M').getAttribute('aria-checked'), 'true')
    const rows = panel.getByRole('table').first()
    assert.deepEqual(await column(rows, 0), ['#6', '#5', '#4', '#3', '#2', '#1'])
    await page.screenshot({ path: join(shots, 'en-history.png') })
    await range('1D').click()
    assert.deepEqual(await column(rows, 0), ['#6', '#5', '#4'])
    await range('All').click()
    assert.deepEqual(await column(rows, 0), ['#6', '#5', '#4', '#3', '#2', '#1'])

    // Column widths: a grip moves by keys, Reset Scale forgets the table's widths.
    const grip = rows.getByRole('separator', { name: 'Resize column Symbol' })
    const start = await grip.getAttribute('aria-valuenow')
    await grip.focus()
    await page.keyboard.press('ArrowRight')
    await page.keyboard.press('ArrowRight')
    assert.equal(Number(await grip.getAttribute('aria-valuenow')), Number(start) + 16)
    assert.deepEqual(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), COLUMNS_KEY)), { 'history:symbol': Number(start) + 16 })
    await panel.getByRole('button', { name: 'Reset Scale' }).first().click()
    assert.equal(await grip.getAttribute('aria-valuenow'), start)
    assert.deepEqual(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), COLUMNS_KEY)), {})

    // Custom starts as the seven days up to the read, shared with the journal page.
    await range('Custom').click()
    assert.deepEqual(await column(rows, 0), ['#6', '#5', '#4', '#3', '#2'])
    await range('1M').click()

    // Escape closes the dock.
    await panel.locator('.kvd-dock-title').click()
    await page.keyboard.press('Escape')
    assert.equal(await dock(page).count(), 0)
    assert.equal(await toggle(page, 'History').getAttribute('aria-pressed'), 'false')
    assert.deepEqual(problems, [])
  }, { context: { timezoneId: 'UTC' } })

  test('reads right to left in Arabic with symbols and prices left to right', async ({ page, base, problems }) => {
    await page.goto(base + '/')
    await openSettings(page)
    await page.getByLabel('Interface language').selectOption('ar')
    await nav(page, 'التداول').click()
    const buttons = bar(page).locator('.kvd-dock-toggle')
    await buttons.first().waitFor()
    const [trade, history] = await buttons.allInnerTexts()
    await buttons.first().click()
    const panel = dock(page)
    assert.equal(await panel.evaluate((el) => getComputedStyle(el).direction), 'rtl')
    const symbol = panel.locator('.kvd-dock-grid-row .is-symbol b').first()
    assert.equal(await symbol.getAttribute('dir'), 'ltr')
    await page.screenshot({ path: join(shots, 'ar-trade.png') })
    await bar(page).getByRole('button', { name: history, exact: true }).click()
    await panel.getByRole('radio').first().waitFor()
    await page.screenshot({ path: join(shots, 'ar-history.png') })
    assert.notEqual(trade, 'Trade')
    assert.deepEqual(problems, [])
  }, { context: { timezoneId: 'UTC' } })
})

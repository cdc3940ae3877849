// The sample Portfolio page: summary cards, the open-trades and pending-orders tables, the
// exposure box, the preview scenarios with the retry, column widths, and the page in Arabic.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, heading, nav, shotDir } from './harness.mjs'

const shots = shotDir('portfolio')
const SETTINGS_KEY = 'kestrelvane.prototype.settings'
const COLUMNS_KEY = 'kestrelvane.dockColumns'

const box = (page, name) => page.getByRole('region', { name, exact: true })
const texts = (locator) => locator.evaluateAll((els) => els.map((e) => e.innerText.replace(/\s+/g, ' ').trim()))
const cells = (locator) => locator.locator('tbody tr').evaluateAll((rows) => rows.map((r) => [...r.cells].map((c) => c.innerText.replace(/\s+/g, ' ').trim())))

async function openPortfolio(page, base, query = '') {
  await page.goto(base + '/' + query)
  await nav(page, 'Portfolio').click()
  await heading(page).filter({ hasText: 'Portfolio' }).waitFor()
}

export default defineTests((test) => {
  test('shows the sample account: cards, open positions with RR-Live, pending orders and exposure', async ({ page, base, problems }) => {
    await openPortfolio(page, base)
    assert.deepEqual(await texts(page.locator('.kvd-portfolio .kvd-kpi')), [
      'Total equity $10,482.35 Balance + floating P/L',
      'Balance $10,250.00 Account currency USD',
      'Floating P/L +$232.35 3 open positions',
      'Used margin $412.60 3.9% of equity',
      'Free margin $10,069.75 Available for new positions',
      'Margin level 2,540.6% Equity ÷ used margin',
    ])
    const positions = box(page, 'Open positions, mock data')
    assert.deepEqual(await cells(positions), [
      ['—', 'Oct 20, 11:32', 'EURUSD', 'Buy', '0.30', '1.08212', '1.08000', '1.09000', 'R:1.6', '+$99.00'],
      ['—', 'Oct 20, 14:50', 'XAUUSD', 'Sell', '0.05', '2,381.20', '2,395.00', '— Not set', 'R:0', '−$16.25'],
      ['—', 'Oct 18, 13:58', 'BTCUSD', 'Buy', '0.05', '64,253.10', '— Not set', '70,000.00', 'R:0', '+$149.60'],
    ])
    // Sample rows have no ticket: their close buttons say where closing works.
    const close = positions.getByRole('button', { name: "Closing is available in the desktop app, for the live account's current positions." })
    assert.equal(await close.count(), 3)
    assert.equal(await close.first().isDisabled(), true)
    assert.deepEqual(await cells(box(page, 'Pending orders, mock data')), [
      ['GBPUSD Pound vs US Dollar', 'Buy Limit', '0.20', '1.27000 Ask 1.27330', '1.26600', '1.27800', 'Placed', 'Oct 20, 13:46'],
      ['USDJPY US Dollar vs Yen', 'Sell Stop', '0.10', '151.500 Bid 151.842', '152.100', '— Not set', 'Placed', 'Oct 20, 16:17'],
    ])
    const exposure = box(page, 'Exposure')
    assert.match(await exposure.locator('.kvd-box-note').innerText(), /^Sample notional value of open positions: volume × contract size × current price, in USD\./)
    assert.deepEqual(await texts(exposure.locator('.kvd-exposure-split, .kvd-exposure-symbols li')), [
      'Buy vs Sell Buy 75.1% · $35,924.86 Sell 24.9% · $11,922.25 Total notional $47,847.11',
      'EURUSD Buy 68.1% $32,562.60',
      'XAUUSD Sell 24.9% $11,922.25',
      'BTCUSD Buy 7.0% $3,362.26',
    ])

    // Column widths: a grip moves by keys and is stored at once; Reset Scale removes the table's widths.
    const grip = positions.getByRole('separator', { name: 'Resize column Symbol' })
    const symbolWidth = () => positions.locator('th.is-symbol').evaluate((th) => th.getBoundingClientRect().width)
    const before = await symbolWidth()
    await grip.focus()
    for (let i = 0; i < 5; i++) await page.keyboard.press('ArrowRight')
    assert.equal(await grip.getAttribute('aria-valuenow'), '136')
    assert.ok((await symbolWidth()) > before + 20)
    await page.keyboard.press('End')
    assert.deepEqual(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), COLUMNS_KEY)), { 'openTrades:symbol': 480 })
    await page.reload()
    await nav(page, 'Portfolio').click()
    assert.equal(await grip.getAttribute('aria-valuenow'), '480')
    await positions.locator('xpath=..').getByRole('button', { name: 'Reset Scale' }).click()
    assert.equal(await grip.getAttribute('aria-valuenow'), '96')
    assert.deepEqual(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), COLUMNS_KEY)), {})
    await page.screenshot({ path: join(shots, 'en-sample.png'), fullPage: true })
    assert.deepEqual(problems, [])
  }, { context: { timezoneId: 'UTC', viewport: { width: 1440, height: 1400 } } })

  test('switches the preview scenarios; Retry reads again and comes back after 900 ms', async ({ page, base, problems }) => {
    await page.clock.install()
    await openPortfolio(page, base, '?preview=1')
    const scenario = (name) => page.locator('.kvd-preview').getByRole('radio', { name, exact: true })
    const kpis = () => texts(page.locator('.kvd-portfolio .kvd-kpi'))

    await scenario('No positions').click()
    assert.deepEqual((await kpis()).slice(2), [
      'Floating P/L $0.00 No open positions',
      'Used margin $0.00 No margin in use',
      'Free margin $10,250.00 Available for new positions',
      'Margin level — Not applicable · no margin in use',
    ])
    assert.equal(await box(page, 'Open positions').locator('.kvd-state-title').innerText(), 'No open positions')
    assert.equal(await box(page, 'Exposure').locator('.kvd-state-title').innerText(), 'No open exposure')
    assert.equal(await box(page, 'Pending orders, mock data').locator('tbody tr').count(), 2)

    await scenario('No orders').click()
    assert.equal(await box(page, 'Pending orders').locator('.kvd-state-title').innerText(), 'No pending orders')
    assert.equal(await box(page, 'Open positions, mock data').locator('tbody tr').count(), 3)

    await scenario('Loading').click()
    assert.deepEqual(await page.locator('.kvd-portfolio [role="status"][aria-busy="true"]').allInnerTexts(), ['Loading exposure…', 'Loading positions…', 'Loading pending orders…'])
    assert.equal(await page.locator('.kvd-snapshot').innerText(), 'Reading the portfolio snapshot…')

    await scenario('Unavailable').click()
    assert.deepEqual(await page.locator('.kvd-portfolio .kvd-state.is-error .kvd-state-title').allInnerTexts(), [
      'Exposure unavailable',
      'Open positions unavailable',
      'Pending orders unavailable',
    ])
    assert.equal(await page.locator('.kvd-portfolio .kvd-kpi .kvd-kpi-value').first().innerText(), 'Unavailable')
    await page.screenshot({ path: join(shots, 'en-unavailable.png'), fullPage: true })
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000)
    await box(page, 'Open positions').getByRole('button', { name: 'Retry' }).click()
    assert.equal(await scenario('Loading').getAttribute('aria-checked'), 'true')
    await page.clock.runFor(899)
    assert.equal(await page.locator('.kvd-portfolio .kvd-loading').count(), 3)
    await page.clock.runFor(2)
    await box(page, 'Open positions, mock data').locator('tbody tr').first().waitFor()
    assert.equal(await scenario('Sample').getAttribute('aria-checked'), 'true')
    assert.deepEqual(problems, [])
  }, { context: { timezoneId: 'UTC' } })

  test('reads right to left in Arabic with prices and symbols left to right', async ({ page, context, base, problems }) => {
    await context.addInitScript((key) => localStorage.setItem(key, JSON.stringify({ version: 2, settings: { language: 'ar' } })), SETTINGS_KEY)
    await page.goto(base + '/')
    await page.locator('.kvd-nav-item').filter({ hasText: 'المحفظة' }).click()
    await heading(page).filter({ hasText: 'المحفظة' }).waitFor()
    assert.equal(await page.locator('.kvd').first().getAttribute('dir'), 'rtl')
    const row = page.locator('.kvd-positions tbody tr').first()
    assert.equal(await row.locator('td.is-symbol').getAttribute('dir'), 'ltr')
    assert.equal(await row.locator('td.is-openPrice').innerText(), '\u20661.08212\u2069')
    assert.equal(await page.getByRole('button', { name: 'إعادة ضبط المقياس' }).count(), 1)
    // The grip's keys follow the reading direction: ArrowLeft widens in right-to-left text.
    const grip = page.getByRole('separator', { name: 'تغيير عرض العمود الرمز' })
    await grip.focus()
    await page.keyboard.press('ArrowLeft')
    assert.equal(await grip.getAttribute('aria-valuenow'), '104')
    await page.screenshot({ path: join(shots, 'ar-sample.png'), fullPage: true })
    assert.deepEqual(problems, [])
  }, { context: { timezoneId: 'UTC', viewport: { width: 1440, height: 1400 } } })
})

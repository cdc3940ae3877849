// The sample Dashboard: each sample account's figures, trades and volatility, the balance and
// equity chart with its ranges, compare mode and pointer, and the page in every language.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, heading, nav, shotDir } from './harness.mjs'

const shots = shotDir('dashboard')
const SETTINGS_KEY = 'kestrelvane.prototype.settings'

const card = (page, name) => page.getByRole('region', { name, exact: true })
const texts = (locator) => locator.evaluateAll((els) => els.map((e) => e.innerText.replace(/\s+/g, ' ').trim()))

/** The texts of the open-trades table, one array of cells per row. */
const tableCells = (page) =>
  page.locator('.kvd-open-trades tbody tr').evaluateAll((rows) => rows.map((r) => [...r.cells].map((c) => c.textContent.trim())))

export default defineTests((test) => {
  test('shows each sample account: tiles, open and recent trades, volatility', async ({ page, base, problems }) => {
    await page.goto(base + '/')
    await heading(page).filter({ hasText: 'Dashboard' }).waitFor()
    const expected = {
      'acc-1': {
        summary: 'Summary of Main demo · Demo · USD',
        positions: 3,
        tiles: ['Balance $10,250.00 Account currency USD', 'Equity $10,482.35 +$232.35 floating'],
        trades: [
          ['—', 'Oct 20, 11:32', 'EURUSD', 'Buy', '0.30', '1.08212', '1.08000', '1.09000', 'R:1.6', '+$99.00'],
          ['—', 'Oct 20, 14:50', 'XAUUSD', 'Sell', '0.05', '2,381.20', '2,395.00', '—Not set', 'R:0', '−$16.25'],
          ['—', 'Oct 18, 13:58', 'BTCUSD', 'Buy', '0.05', '64,253.10', '—Not set', '70,000.00', 'R:0', '+$149.60'],
        ],
        recent: ['Buy 0.10 GBPUSD Closed Oct 20, 15:58 +$38.20 1.26936 → 1.27318', 'Sell 0.20 EURUSD Closed Oct 20, 13:38 +$24.00 1.08710 → 1.08590', 'Buy 0.10 XAUUSD Closed Oct 20, 07:58 +$55.00 2,376.40 → 2,381.90'],
        volatility: ['EURUSD Bid 1.08542 +0.42%', 'BTCUSD Bid 67,245.10 +1.16%', 'GBPUSD Bid 1.27318 +0.12%'],
      },
      'acc-2': {
        summary: 'Summary of Live USD · Real · USD',
        positions: 3,
        tiles: ['Balance $24,800.00 Account currency USD', 'Equity $24,960.07 +$160.07 floating'],
        volatility: ['EURUSD Bid 1.08542 +0.42%', 'GBPUSD Bid 1.27318 +0.12%', 'USDJPY Bid 151.842 −0.27%'],
      },
      'acc-3': {
        summary: 'Summary of EUR demo · Demo · EUR',
        positions: 1,
        tiles: ['Balance €5,000.00 Account currency EUR', 'Equity €4,966.93 −€33.07 floating'],
        volatility: ['EURUSD Bid 1.08542 +0.42%'],
      },
    }
    for (const [id, want] of Object.entries(expected)) {
      await page.getByLabel('Active account', { exact: true }).selectOption(id)
      await page.locator('.kvd-summary-line').filter({ hasText: want.summary }).waitFor()
      assert.deepEqual(await texts(page.locator('.kvd-dashboard .kvd-kpi')), want.tiles, id)
      assert.deepEqual(await texts(card(page, 'Volatility').getByRole('listitem')), want.volatility, id)
      if (want.trades) {
        assert.deepEqual(await tableCells(page), want.trades)
        assert.deepEqual(await texts(card(page, 'Recent trades').getByRole('listitem')), want.recent)
      }
      assert.equal(await card(page, 'Open trades').locator('tbody tr').count(), want.positions, id)
      assert.deepEqual(await card(page, 'Open trades').getByRole('button').allInnerTexts(), ['See all', 'Reset Scale'], id + ': no close buttons')
      await page.screenshot({ path: join(shots, `en-${id}.png`) })
    }
    assert.equal(await page.getByRole('region', { name: 'Open positions, mock data' }).count(), 1)
    assert.equal(await card(page, 'Important alerts').getByText('Nothing to review').count(), 1)
    // The links lead to their pages.
    await card(page, 'Open trades').getByRole('button', { name: 'See all' }).click()
    await heading(page).filter({ hasText: 'Portfolio' }).waitFor()
    await nav(page, 'Dashboard').click()
    await page.getByRole('button', { name: 'Account details' }).click()
    await heading(page).filter({ hasText: 'Account' }).waitFor()
    assert.deepEqual(problems, [])
  }, { context: { timezoneId: 'UTC', viewport: { width: 1440, height: 1900 } } })

  test('draws balance and equity over each range, compares accounts, follows the pointer', async ({ page, base, problems }) => {
    await page.goto(base + '/')
    const chart = card(page, 'Balance and equity')
    const description = () => chart.locator('.kvd-line-chart .kvd-sr').textContent()
    const axis = () => texts(chart.locator('.kvd-line-chart-axis span'))
    assert.match(await description(), /^Main demo, the last month: equity from \$[\d,.]+ to \$10,482\.35; balance from \$[\d,.]+ to \$10,250\.00\.$/)
    assert.equal((await axis()).length, 2)
    await chart.getByRole('radio', { name: '1D' }).click()
    assert.match(await description(), /^Main demo, the last day: /)
    for (const t of await axis()) assert.match(t, /^\d\d:\d\d$/)
    await chart.getByRole('radio', { name: '1W' }).click()
    for (const t of await axis()) assert.match(t, /^[A-Z][a-z]{2} \d\d:\d\d$/)

    // Another account in the chart only.
    await chart.getByLabel('Account').selectOption('acc-3')
    assert.match(await description(), /^EUR demo, the last week: equity from €/)
    await chart.getByText('Showing EUR demo. The rest of the dashboard shows the active account.').waitFor()
    assert.equal(await page.getByLabel('Active account', { exact: true }).inputValue(), 'acc-1')

    // The pointer: a cursor, one marker per series, a tooltip that opens left past 62 %.
    const plot = chart.locator('.kvd-line-chart-plot')
    const box = await plot.boundingBox()
    await page.mouse.move(box.x + box.width * 0.2, box.y + box.height / 2)
    assert.equal(await chart.locator('.kvd-line-chart-marker').count(), 2)
    assert.equal(await chart.locator('.kvd-line-chart-tooltip.is-flipped').count(), 0)
    await page.mouse.move(box.x + box.width * 0.9, box.y + box.height / 2)
    assert.equal(await chart.locator('.kvd-line-chart-tooltip.is-flipped').count(), 1)
    assert.match(await chart.locator('.kvd-line-chart-tooltip').innerText(), /Equity\s+€[\d,.]+\s+Balance\s+€[\d,.]+/)
    await page.screenshot({ path: join(shots, 'en-chart-pointer.png') })
    await page.mouse.move(box.x + box.width / 2, box.y - 40)
    assert.equal(await chart.locator('.kvd-line-chart-tooltip').count(), 0)

    // Compare: every sample account at first; the last one selected stays on.
    await chart.getByRole('radio', { name: 'Compare' }).click()
    const toggle = (name) => chart.getByRole('button', { name, exact: true })
    assert.deepEqual(await texts(chart.locator('.kvd-compare-list li .kvd-legend-item')), ['Main demo', 'Live USD', 'EUR demo'])
    await toggle('Live USD').click()
    await toggle('EUR demo').click()
    assert.equal(await toggle('Main demo').getAttribute('title'), 'At least one account stays selected')
    await toggle('Main demo').click()
    assert.equal(await toggle('Main demo').getAttribute('aria-pressed'), 'true')
    await chart.getByRole('radio', { name: 'Balance' }).click()
    assert.match(await description(), /^Change in balance over the last week, percent: Main demo [+−]?\d+\.\d\d%\.$/)
    await chart.getByText(/^Change in balance since the start of the range, in %/).waitFor()
    await toggle('EUR demo').click()
    assert.equal(await chart.locator('.kvd-line-chart-line').count(), 2)
    assert.deepEqual(await texts(chart.locator('.kvd-compare-list li b')), ['$10,250.00', '€5,000.00'])
    await page.screenshot({ path: join(shots, 'en-compare.png') })

    // The compared accounts stay with the window: a new sample account keeps them.
    await page.getByLabel('Active account', { exact: true }).selectOption('acc-2')
    await card(page, 'Balance and equity').getByRole('radio', { name: 'Compare' }).click()
    assert.deepEqual(await texts(chart.locator('.kvd-compare-list li .kvd-legend-item')), ['Main demo', 'EUR demo'])
    assert.deepEqual(problems, [])
  })

  test('renders the Dashboard and the Account screen in every language with no English left', async ({ page, context, base, problems }) => {
    // Names, codes and numbers are data; these words are the same in the language.
    const same = {
      es: ['Demo', 'Real', 'Bid', 'Ticket', 'Stop loss', 'Take profit', 'Terminal'],
      pt: ['Demo', 'Real', 'Bid', 'Ticket', 'Volume', 'Stop loss', 'Take profit', 'Terminal', 'Login'],
    }
    const collect = () =>
      page.locator('.kvd-main').evaluate((main) => {
        const out = new Set()
        const walker = document.createTreeWalker(main, NodeFilter.SHOW_TEXT)
        while (walker.nextNode()) out.add(walker.currentNode.textContent.replace(/^[\s·]+|[\s·]+$/g, ''))
        for (const el of main.querySelectorAll('[title],[aria-label],[placeholder]')) {
          for (const a of ['title', 'aria-label', 'placeholder']) if (el.getAttribute(a)) out.add(el.getAttribute(a).trim())
        }
        return [...out].filter((t) => /[A-Za-z]{2}/.test(t))
      })
    const pages = async () => {
      await page.goto(base + '/?preview=1')
      await page.locator('.kvd-dashboard').waitFor()
      const dashboard = await collect()
      await page.locator('.kvd-nav-item').nth(6).click()
      await page.locator('.kvd-account-screen').waitFor()
      return [...dashboard, ...(await collect())]
    }
    const english = new Set(await pages())
    const data = /^(#?\d|RR-Live$|MT5|[A-Z]{3,6}$|Kestrel|Main demo|Live USD|EUR demo|Sample Markets|Northwind|SampleMarkets|C:\\|D:\\|R:|1[DWM]$|terminal64)/
    for (const language of ['ru', 'zh', 'es', 'ar', 'fa', 'hi', 'pt']) {
      await context.addInitScript(
        ([key, lang]) => localStorage.setItem(key, JSON.stringify({ version: 2, settings: { language: lang } })),
        [SETTINGS_KEY, language],
      )
      const left = (await pages()).filter((t) => english.has(t) && !data.test(t) && !(same[language] ?? []).includes(t))
      assert.deepEqual([...new Set(left)], [], language)
      if (language === 'ar') {
        await page.setViewportSize({ width: 1440, height: 1900 })
        assert.equal(await page.locator('.kvd').first().getAttribute('dir'), 'rtl')
        await page.screenshot({ path: join(shots, 'ar-account.png') })
        await page.locator('.kvd-nav-item').first().click()
        await page.locator('.kvd-dashboard').waitFor()
        await page.screenshot({ path: join(shots, 'ar-dashboard.png') })
      }
    }
    assert.deepEqual(problems, [])
  })
})

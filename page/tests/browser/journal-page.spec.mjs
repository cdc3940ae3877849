// The sample Journal & Analytics page: both tabs in every range and preview scenario, the Custom
// range filled and broken, the trade drawer, the account history views with their marks and
// candles, and the page in every language.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, nav, nextFrames, shotDir, transitionsDone } from './harness.mjs'

const shots = shotDir('journal-page')
const SETTINGS_KEY = 'kestrelvane.prototype.settings'
const SAMPLE_TIME = Date.UTC(2026, 9, 20, 16, 58, 12)
const HOUR = 3_600_000
const DAY = 24 * HOUR
/** Close ages of the first sample account's trades, newest first. */
const MAIN_CLOSES = [HOUR, 3 * HOUR + 20 * 60_000, 9 * HOUR, 2 * DAY, 5 * DAY, 12 * DAY].map((age) => SAMPLE_TIME - age)

const texts = (locator) => locator.evaluateAll((els) => els.map((e) => e.innerText.replace(/\s+/g, ' ').trim()))
const region = (page, name) => page.getByRole('region', { name, exact: true })
const radio = (scope, name) => scope.getByRole('radio', { name, exact: true })
const rows = (page) => page.locator('.kvd-j-trade-row')
const drawer = (page) => page.getByRole('complementary', { name: 'Trade details' })
const boxCount = (box) => box.locator('.kvd-box-count').evaluate((e) => e.textContent.replace(/^\D+/, ''))

async function openJournal(page, base, query = '?preview=1') {
  await page.goto(base + '/' + query)
  await nav(page, 'Journal & Analytics').click()
  await page.locator('.kvd-journal-page').waitFor()
}

/** How many of the main account's trades close in the seven local days ending on the sample date, as Custom fills them. */
function customCount() {
  const d = new Date(SAMPLE_TIME)
  const start = new Date(d.getFullYear(), d.getMonth(), d.getDate() - 6).getTime()
  const end = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1).getTime()
  return MAIN_CLOSES.filter((t) => t >= start && t < end).length
}

export default defineTests((test) => {
  test('shows both tabs in every range and scenario, and never calls the host', async ({ page, base, problems }) => {
    await openJournal(page, base)
    // Outside the host the scenarios are shown without any request of their own.
    const requests = []
    // The page's own code chunks may still arrive after the first paint; they are not calls.
    page.on('request', (r) => { if (!r.url().startsWith(base + '/assets/')) requests.push(r.url()) })
    const counts = { '1D': 3, '1W': 5, '1M': 6, All: 6, Custom: customCount() }
    const labels = { '1D': 'Last 24 hours', '1W': 'Last 7 days', '1M': 'Last 30 days', All: 'All closed trades', Custom: 'Oct 14, 2026 – Oct 20, 2026' }
    const ranges = page.getByRole('radiogroup', { name: 'Journal range' })
    const tabs = page.getByRole('radiogroup', { name: 'Journal and analytics sections' })
    const scenarios = page.locator('.kvd-preview')
    for (const scenario of ['Sample', 'No trades', 'Loading', 'Error']) {
      await radio(scenarios, scenario).click()
      for (const tab of ['Journal', 'Analytics']) {
        await radio(tabs, tab).click()
        for (const range of ['1D', '1W', '1M', 'All', 'Custom']) {
          await radio(ranges, range).click()
          const n = counts[range]
          const where = `${scenario} / ${tab} / ${range}`
          await page.locator('.kvd-j-range-note').filter({ hasText: `${n} closed trade${n === 1 ? '' : 's'} in range · ${labels[range]}` }).waitFor()
          const main = page.locator('.kvd-journal-page')
          if (scenario === 'Sample' && tab === 'Journal') {
            assert.equal(await rows(page).count(), n, where)
            assert.equal(await boxCount(region(page, 'Trade History')), String(n), where)
          } else if (scenario === 'Sample') {
            assert.equal(await page.locator('.kvd-j-headlines').getByText(`${n} closed trade${n === 1 ? '' : 's'}`).count(), 1, where)
            assert.equal(await boxCount(region(page, 'Account history')), String(n), where)
          } else {
            assert.equal(await rows(page).count(), 0, where)
            assert.equal(await page.locator('.kvd-j-headlines').count(), 0, where)
            const expected = {
              'No trades': tab === 'Journal' ? 'No closed trades' : 'Nothing to analyse',
              Loading: tab === 'Journal' ? 'Loading journal…' : 'Loading analytics…',
              Error: tab === 'Journal' ? "Journal couldn't be loaded" : "Analytics couldn't be loaded",
            }[scenario]
            assert.equal(await main.getByText(expected, { exact: true }).count(), 1, where)
            if (scenario === 'Loading') assert.equal(await main.locator('.kvd-loading-row').count(), tab === 'Journal' ? 4 : 3, where)
          }
        }
      }
    }
    assert.deepEqual(requests, [])

    // Another sample account remounts the page: its scenario is back to Sample.
    await radio(scenarios, 'Error').click()
    await page.getByLabel('Active account', { exact: true }).selectOption('acc-2')
    await page.locator('.kvd-page-actions').getByText('Live USD').waitFor()
    assert.equal(await radio(scenarios, 'Sample').getAttribute('aria-checked'), 'true')
    // A Real sample account keeps its own chips; the page states no order text of its own.
    assert.equal(await page.locator('.kvd-real-note').count(), 0)
    assert.deepEqual(problems, [])
  })

  test('fills Custom with seven days to the sample date, then shows the errors of a broken range', async ({ page, base, problems }) => {
    await openJournal(page, base, '')
    const ranges = page.getByRole('radiogroup', { name: 'Journal range' })
    assert.equal(await page.getByRole('button', { name: 'Reset filters' }).isDisabled(), true)
    await radio(ranges, 'Custom').click()
    const start = page.getByLabel('Start date')
    const end = page.getByLabel('End date')
    assert.deepEqual([await start.inputValue(), await end.inputValue()], ['2026-10-14', '2026-10-20'])
    assert.equal(await start.getAttribute('aria-describedby').then((d) => page.locator('#' + d.split(' ')[0]).innerText()), "Calendar days in this computer's time. The start and end days are included.")
    assert.equal(await rows(page).count(), customCount())

    await start.fill('')
    await page.getByRole('alert').filter({ hasText: 'Choose a start date.' }).waitFor()
    assert.equal(await start.getAttribute('aria-invalid'), 'true')
    assert.equal(await end.getAttribute('aria-invalid'), null)
    assert.equal((await start.getAttribute('aria-describedby')).split(' ').length, 2)
    assert.equal(await page.locator('.kvd-j-range-note').innerText(), 'Range not applied')
    assert.equal(await page.getByText('Date range not applied').count(), 1)
    assert.equal(await page.getByText('Choose a start date. Nothing is shown or calculated until the range is valid.').count(), 1)
    assert.equal(await rows(page).count(), 0)

    await start.fill('2026-10-19')
    await end.fill('2026-10-18')
    await page.getByRole('alert').filter({ hasText: 'The end date is before the start date.' }).waitFor()
    assert.equal(await end.getAttribute('aria-invalid'), 'true')
    assert.equal(await start.getAttribute('aria-invalid'), null)
    await page.screenshot({ path: join(shots, 'en-custom-broken.png') })

    // A Custom range of one day covers that whole day.
    await end.fill('2026-10-19')
    await page.locator('.kvd-j-range-note').filter({ hasText: 'in range · Oct 19, 2026 – Oct 19, 2026' }).waitFor()

    await page.getByRole('button', { name: 'Reset filters' }).first().click()
    assert.equal(await radio(ranges, '1M').getAttribute('aria-checked'), 'true')
    assert.equal(await page.getByLabel('Start date').count(), 0)
    assert.equal(await rows(page).count(), 6)
    // Days without a trade: the list's own reset returns to 1M.
    await page.getByLabel('Active account', { exact: true }).selectOption('acc-3')
    await radio(ranges, 'Custom').click()
    await page.getByLabel('Start date').fill('2026-09-01')
    await page.getByLabel('End date').fill('2026-09-02')
    await page.getByText('No closed trades in this range', { exact: true }).waitFor()
    assert.equal(await page.locator('.kvd-j-range-note').innerText(), '0 closed trades in range · Sep 1, 2026 – Sep 2, 2026')
    await region(page, 'Trade History').getByRole('button', { name: 'Reset filters' }).click()
    assert.equal(await radio(ranges, '1M').getAttribute('aria-checked'), 'true')
    assert.equal(await rows(page).count(), 2)
    assert.deepEqual(problems, [])
  })

  test('switches the drawer between rows and closes it by the row, Escape, a press outside and its button', async ({ page, base, problems }) => {
    await openJournal(page, base, '')
    const row = (i) => rows(page).nth(i).getByRole('button')
    await row(1).click()
    assert.equal(await drawer(page).getByRole('heading', { level: 2 }).innerText(), 'EURUSD · Sell')
    assert.equal(await row(1).getAttribute('aria-pressed'), 'true')
    assert.deepEqual(await texts(drawer(page).locator('.kvd-j-section')), [
      'Entry reason EURUSD resistance rejection',
      'Exit reason Manual close',
      'Journal note Closed after the move slowed near support. EURUSD Reversal',
    ])
    assert.match(await drawer(page).innerText(), /Trade #5 · details/i)
    assert.match(await drawer(page).innerText(), /＋\s*\+\$24\.00\s*Win · 5h 40m\s*Win/)

    await row(0).click()
    assert.equal(await drawer(page).count(), 1)
    assert.equal(await drawer(page).getByRole('heading', { level: 2 }).innerText(), 'GBPUSD · Buy')
    assert.equal(await row(1).getAttribute('aria-pressed'), 'false')
    await row(0).click()
    assert.equal(await drawer(page).count(), 0)

    await row(2).click()
    await page.keyboard.press('Escape')
    assert.equal(await drawer(page).count(), 0)
    await row(2).click()
    await page.locator('.kvd-page-title').click()
    assert.equal(await drawer(page).count(), 0)
    await row(3).click()
    await drawer(page).getByRole('button', { name: 'Close trade details' }).click()
    assert.equal(await drawer(page).count(), 0)

    // A range that leaves the open trade out closes its drawer for good.
    await row(5).click()
    await radio(page.getByRole('radiogroup', { name: 'Journal range' }), '1W').click()
    assert.equal(await drawer(page).count(), 0)
    await radio(page.getByRole('radiogroup', { name: 'Journal range' }), '1M').click()
    assert.equal(await drawer(page).count(), 0)
    assert.deepEqual(problems, [])
  })

  test('draws equity, balance, compare and candles, and moves between trades with the keyboard', async ({ page, base, problems }) => {
    await openJournal(page, base, '')
    await radio(page.getByRole('radiogroup', { name: 'Journal and analytics sections' }), 'Analytics').click()
    const box = region(page, 'Account history')
    const views = box.getByRole('radiogroup', { name: 'Account history view' })
    const marks = box.locator('.kvd-j-mark')
    assert.equal(await marks.count(), 0, 'the equity line has no trade points')
    assert.match(await box.locator('.kvd-box-note').innerText(), /^6 closed trades \(Trade #1–#6\), 2 losing\. The equity line has no trade points\./)
    assert.equal(await box.locator('.kvd-j-line').count(), 1)
    assert.equal(await box.locator('.kvd-j-area').count(), 1)

    await radio(views, 'Balance').click()
    assert.equal(await marks.count(), 6)
    assert.equal(await box.locator('.kvd-j-line.is-balance').count(), 1)
    assert.deepEqual(await texts(box.locator('.kvd-j-series li')), ['Balance $10,250.00 −$2.28 in range'])
    assert.equal(await box.locator('.kvd-j-mark.is-loss').count(), 2)

    // One mark in the tab order; arrows, Home and End move it and reveal its tip; Enter opens the trade.
    assert.deepEqual(await marks.evaluateAll((els) => els.map((e) => e.tabIndex)), [0, -1, -1, -1, -1, -1])
    await marks.first().focus()
    await page.keyboard.press('ArrowRight')
    await page.keyboard.press('ArrowDown')
    const focused = () => page.evaluate(() => [...document.querySelectorAll('.kvd-j-mark')].indexOf(document.activeElement))
    assert.equal(await focused(), 2)
    assert.match(await box.locator('.kvd-j-tip').innerText(), /^Trade #3\nBTCUSD · Sell · 0\.02\nClosed Oct 18, 16:58/)
    await page.keyboard.press('End')
    assert.equal(await focused(), 5)
    await page.keyboard.press('ArrowRight')
    assert.equal(await focused(), 5, 'the arrows stop at the newest trade')
    assert.equal(await box.locator('.kvd-j-tip.is-flipped').count(), 1, 'the newest trade’s tip opens to its left')
    await page.keyboard.press('Home')
    assert.equal(await focused(), 0)
    await page.keyboard.press('ArrowLeft')
    assert.equal(await focused(), 0)
    await page.keyboard.press('Enter')
    assert.equal(await drawer(page).getByRole('heading', { level: 2 }).innerText(), 'EURUSD · Buy')
    assert.equal(await marks.first().getAttribute('aria-current'), 'true')
    await page.keyboard.press('Enter')
    assert.equal(await drawer(page).count(), 0)
    assert.match(await marks.nth(3).getAttribute('aria-label'), /^Trade #4, XAUUSD Buy, closed Oct 20, 07:58, Win, P\/L \+\$55\.00, balance after \$10,187\.80, equity \$[\d,.]+ \(hourly sample\)\. Open trade details\.$/)

    // A pointer on a mark shows its tip; a click opens it.
    await marks.nth(1).hover()
    assert.match(await box.locator('.kvd-j-tip').innerText(), /^Trade #2\n/)
    await marks.nth(1).click()
    assert.equal(await drawer(page).getByRole('heading', { level: 2 }).innerText(), 'USDJPY · Buy')
    await page.keyboard.press('Escape')

    await radio(views, 'Compare').click()
    assert.equal(await box.locator('.kvd-j-line').count(), 2)
    assert.equal(await box.locator('.kvd-j-area').count(), 0)
    const series = await texts(box.locator('.kvd-j-series li'))
    assert.equal(series.length, 3)
    assert.match(series[2], /^Equity − balance \+\$232\.35 · floating P\/L at the end of the range$/)
    assert.equal(await marks.count(), 6)

    await radio(views, 'Equity').click()
    await radio(box.getByRole('radiogroup', { name: 'Equity chart type' }), 'Candles').click()
    const candles = box.locator('.kvd-j-candle')
    assert.equal(await candles.count(), 6)
    assert.deepEqual(await texts(box.locator('.kvd-j-candle-labels span')), ['#1', '#2', '#3', '#4', '#5', '#6'])
    assert.match(await box.locator('.kvd-box-note').innerText(), /One candle per trade, oldest first/)
    await candles.first().focus()
    await page.keyboard.press('ArrowRight')
    assert.match(await box.locator('.kvd-j-tip').innerText(), /^Trade #2\nUSDJPY · Buy · 0\.30\nOct 14, 16:58 → Oct 15, 16:58\nEquity at open/)
    await page.keyboard.press('Enter')
    assert.equal(await drawer(page).getByRole('heading', { level: 2 }).innerText(), 'USDJPY · Buy')
    await page.keyboard.press('Escape')

    // A daily bar opens its period.
    const bars = region(page, 'Daily profit / loss').locator('.kvd-j-bar')
    assert.equal(await bars.count(), 4)
    await bars.first().click()
    assert.match(await drawer(page).innerText(), /^Oct 8\s+↓\s+−\$255\.00\s+1 trade\s/)
    assert.deepEqual(await texts(drawer(page).locator('tbody tr')), ['EURUSD Buy Oct 7, 16:58 Oct 8, 16:58 1.00 −$255.00'])
    await bars.nth(1).click()
    assert.match(await drawer(page).innerText(), /^Oct 15\n/)
    assert.deepEqual(problems, [])
  })

  test('renders in every language with no English left, and in Arabic from right to left', async ({ page, context, base, problems }) => {
    // Names, codes and numbers are data; these words are the same in the language.
    const same = { es: ['Error', 'Balance'], pt: ['Volume'] }
    const collect = () =>
      page.locator('.kvd-main').evaluate((main) => {
        const out = new Set()
        const walker = document.createTreeWalker(main, NodeFilter.SHOW_TEXT)
        while (walker.nextNode()) {
          const el = walker.currentNode.parentElement
          if (el?.closest('[lang="en"]')) continue
          out.add(walker.currentNode.textContent.replace(/^[\s·,()]+|[\s·,()]+$/g, ''))
        }
        for (const el of main.querySelectorAll('[title],[aria-label],[placeholder]')) {
          for (const a of ['title', 'aria-label', 'placeholder']) if (el.getAttribute(a)) out.add(el.getAttribute(a).trim())
        }
        return [...out].filter((t) => /[A-Za-z]{2}/.test(t))
      })
    const screens = async (shoot) => {
      await page.goto(base + '/?preview=1')
      await page.locator('.kvd-nav-item').nth(4).click()
      await page.locator('.kvd-journal-page').waitFor()
      await rows(page).nth(0).getByRole('button').click()
      await nextFrames(page)
      await transitionsDone(page)
      if (shoot) await page.screenshot({ path: join(shots, shoot + '-journal.png') })
      const journal = await collect()
      await page.keyboard.press('Escape')
      await page.locator('.kvd-j-tabs [role="radio"]').nth(1).click()
      await page.locator('.kvd-j-account-history').waitFor()
      await page.locator('.kvd-j-account-history [role="radio"]').nth(1).click()
      await page.locator('.kvd-j-mark').nth(2).hover()
      await transitionsDone(page)
      if (shoot) {
        await page.setViewportSize({ width: 1440, height: 1700 })
        await page.screenshot({ path: join(shots, shoot + '-analytics.png') })
        await page.setViewportSize({ width: 1440, height: 900 })
      }
      return [...journal, ...(await collect())]
    }
    const english = new Set(await screens('en'))
    const data = /^(#?\d|[+−-]?\$|RR|MT5|[A-Z]{3,6}$|Main demo|SampleMarkets|C:\\|\d+[dhm]|1[DWM]$|Pound vs|Euro vs|Gold vs|Bitcoin vs|US Dollar vs)/
    for (const language of ['ru', 'zh', 'es', 'ar', 'fa', 'hi', 'pt']) {
      await context.addInitScript(
        ([key, lang]) => localStorage.setItem(key, JSON.stringify({ version: 2, settings: { language: lang } })),
        [SETTINGS_KEY, language],
      )
      const left = (await screens(language === 'ar' ? 'ar' : null)).filter((t) => english.has(t) && !data.test(t) && !(same[language] ?? []).includes(t))
      assert.deepEqual([...new Set(left)], [], language)
      if (language === 'ar') assert.equal(await page.locator('.kvd').first().getAttribute('dir'), 'rtl')
    }
    assert.deepEqual(problems, [])
  })
})

// Browser tests of the trading workspace in sample mode: the symbol picker with its favourites,
// the timeframe bar, menu and clock, layouts up to four panes with maximize, close and dividers,
// the sync switches, the context drawer, a failing save, and a reload that restores the tab; with
// screenshots in English and Arabic.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, grabEngine, nav, nextFrames, openSettings, shotDir, transitionsDone } from './harness.mjs'

const shots = shotDir('workspace')
const FAVORITES = 'kestrelvane.trading.favoriteSymbols'
const SHARED_SYNC = 'kestrelvane.trading.sharedSync'

async function openTrading(page, base) {
  await page.goto(base + '/')
  await nav(page, 'Trading').click()
  await page.locator('.kvw-canvas').first().waitFor()
  await grabEngine(page)
  await nextFrames(page)
}

const symbolButton = (page) => page.locator('.kvw-symbol-pick')
const picker = (page) => page.getByRole('dialog', { name: 'Choose a symbol' })
const search = (page) => page.getByRole('searchbox', { name: 'Search symbol or description' })
const bar = (page) => page.getByRole('radiogroup', { name: 'Timeframe' })
const barItems = (page) => bar(page).getByRole('radio').allTextContents()
const current = (page) => bar(page).locator('[aria-checked="true"]').textContent()
const panes = (page) => page.locator('.kvw-pane')
/** The context keys of every pane's engine, in slot order. */
const paneKeys = (page) =>
  page.evaluate(() => {
    const canvas = document.querySelector('.kvw-canvas')
    const fiber = Object.keys(canvas).find((n) => n.startsWith('__reactFiber$'))
    for (let f = canvas[fiber]; f; f = f.return) {
      for (let h = f.memoizedState; h && typeof h === 'object' && 'next' in h; h = h.next) {
        const engines = h.memoizedState?.current?.engines
        if (engines instanceof Map) return [...document.querySelectorAll('.kvw-pane')].map((p) => engines.get(p.dataset.pane)?.contextKey() ?? null)
      }
    }
    return []
  })
const storedWorkspace = (page) =>
  page.evaluate(() => {
    const key = Object.keys(localStorage).find((k) => k.startsWith('kestrelvane.trading.workspace.'))
    return key ? JSON.parse(localStorage.getItem(key)) : null
  })

async function chooseLayout(page, title) {
  await page.getByRole('button', { name: 'Multi-chart layout' }).click()
  await page.getByRole('menuitemradio', { name: title, exact: true }).click()
}

export default defineTests((test) => {
  test('the symbol picker picks, searches, stars across windows and keeps its keys', async ({ page, context, base, problems }) => {
    await openTrading(page, base)
    await symbolButton(page).click()
    await picker(page).waitFor()
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Search symbol or description')
    assert.equal(await picker(page).locator('.kvw-picker-count').textContent(), '5 symbols')
    const cats = await picker(page).getByRole('toolbar', { name: 'Symbol categories' }).getByRole('button').allTextContents()
    assert.deepEqual(cats, ['All5', 'Favorites0', 'Forex3', 'Metals1', 'Crypto1', 'Indices0', 'Energies0', 'Stocks0', 'Other0'])
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'en-picker.png') })

    // A star in another window of the same storage is kept when this window stars too.
    const other = await context.newPage()
    await other.goto(base + '/')
    await other.evaluate((k) => localStorage.setItem(k, JSON.stringify({ version: 1, symbols: ['BTCUSD'] })), FAVORITES)
    await page.getByRole('button', { name: 'Add XAUUSD to favorites' }).click()
    assert.deepEqual(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), FAVORITES)), { version: 1, symbols: ['BTCUSD', 'XAUUSD'] })
    const favs = picker(page).getByRole('group', { name: 'Favorites' }).locator('.kvw-picker-name')
    assert.deepEqual(await favs.allTextContents(), ['BTCUSD', 'XAUUSD'])
    await other.close()

    // Search and keys: Escape clears a query first; Enter picks the first row shown.
    await search(page).fill('pound')
    assert.deepEqual(await picker(page).locator('.kvw-picker-name').allTextContents(), ['GBPUSD'])
    await search(page).press('Escape')
    assert.equal(await search(page).inputValue(), '')
    assert.equal(await picker(page).count(), 1)
    await search(page).fill('zzz')
    await picker(page).getByText('No symbol matches "zzz".').waitFor()
    await search(page).fill('yen')
    await search(page).press('Enter')
    await picker(page).waitFor({ state: 'detached' })
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('kvw-symbol-pick')), true)
    await page.waitForFunction(() => document.querySelector('.kvw-inst-symbol')?.textContent === 'USDJPY')
    assert.deepEqual(await paneKeys(page), ['p1|sample|USDJPY|1h'])
    // The frame keeps the symbol on the tab.
    assert.match(await page.getByRole('tab').first().innerText(), /USDJPY/)
    assert.equal(await symbolButton(page).getAttribute('aria-label'), 'Choose a symbol: USDJPY')

    // Escape with an empty query closes and hands focus back.
    await symbolButton(page).click()
    await search(page).press('ArrowDown')
    await page.keyboard.press('ArrowUp')
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('type')), 'search')
    await page.keyboard.press('Escape')
    await picker(page).waitFor({ state: 'detached' })
    assert.deepEqual(problems, [])
  })

  test('the timeframe bar, its menu and the clock', async ({ page, base, problems }) => {
    await openTrading(page, base)
    assert.deepEqual(await barItems(page), ['1m', '5m', '15m', '1H', '4H', '1D'])
    await bar(page).getByRole('radio', { name: '1 minute', exact: true }).click()
    await page.keyboard.press('ArrowLeft')
    assert.equal(await current(page), '1D')
    assert.deepEqual(await paneKeys(page), ['p1|sample|EURUSD|1D'])

    // 2h from the menu stays on the bar until another timeframe is chosen.
    const handle = page.getByRole('button', { name: 'All timeframes' })
    await handle.click()
    const menu = page.getByRole('menu', { name: 'All timeframes' })
    await menu.waitFor()
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), '1 day1D')
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'en-timeframes.png') })
    await menu.getByRole('menuitemcheckbox', { name: 'Remove from favorites: 1 day' }).click()
    assert.equal(await menu.count(), 1)
    await menu.getByRole('menuitemradio', { name: /^2 hours/ }).click()
    await menu.waitFor({ state: 'detached' })
    assert.deepEqual(await barItems(page), ['1m', '5m', '15m', '1H', '2H', '4H'])
    await bar(page).getByRole('radio', { name: '4 hours', exact: true }).click()
    assert.deepEqual(await barItems(page), ['1m', '5m', '15m', '1H', '4H'])
    const thumb = await page.locator('.kvw-tf-bar').evaluate((el) => el.style.getPropertyValue('--seg-index'))
    assert.equal(thumb, '4')
    // A double-click opens the menu; Escape closes it back onto the handle.
    await bar(page).getByRole('radio', { name: '5 minutes', exact: true }).dblclick()
    await menu.waitFor()
    await page.keyboard.press('Escape')
    await menu.waitFor({ state: 'detached' })
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'All timeframes')

    // No clock in sample mode: there is no broker whose time or offset it could show.
    assert.equal(await page.locator('.kvw-clock').count(), 0)

    // The compare button only says it is coming.
    await page.getByRole('button', { name: 'Compare symbol' }).dispatchEvent('click')
    await page.locator('.kvw-notice').getByText('Compare symbol · Coming soon').waitFor()
    assert.deepEqual(problems, [])
  })

  test('layouts up to four panes, maximize, close, dividers and the sync switches', async ({ page, base, problems }) => {
    await openTrading(page, base)
    assert.equal(await page.locator('.kvw-pane-button').count(), 0)
    await page.getByRole('button', { name: 'Multi-chart layout' }).click()
    const menu = page.getByRole('menu', { name: 'Multi-chart layout' })
    const rows = await menu.locator('.kvw-layout-row').evaluateAll((rs) => rs.map((r) => r.querySelectorAll('[role="menuitemradio"]').length))
    assert.deepEqual(rows, [1, 2, 6, 10])
    assert.equal(await menu.getByRole('menuitemradio', { checked: true }).getAttribute('aria-label'), 'One chart')
    await menu.getByRole('menuitemradio', { name: 'Four charts in a grid' }).click()
    await page.waitForFunction(() => document.querySelectorAll('.kvw-canvas').length === 4)
    assert.equal(await page.locator('.kvw-divider').count(), 3)
    assert.deepEqual(await paneKeys(page), ['p1|sample|EURUSD|1h', 'p2|sample|EURUSD|1h', 'p3|sample|EURUSD|1h', 'p4|sample|EURUSD|1h'])

    // A trend line armed on the first pane is armed on the second once focus moves there.
    await page.evaluate(() => window.__engine.setTool('LineToolTrendLine'))
    await page.locator('.kvw-canvas').nth(1).focus()
    assert.match(await panes(page).nth(1).getAttribute('class'), /is-active/)
    assert.equal(await panes(page).nth(1).locator('.kvw-chart').getAttribute('data-tool'), 'LineToolTrendLine')
    await page.keyboard.press('Escape')
    assert.equal(await panes(page).nth(1).locator('.kvw-chart').getAttribute('data-tool'), '')

    // The second pane gets XAUUSD and 4h; the others keep theirs.
    await symbolButton(page).click()
    await picker(page).getByRole('menuitemradio', { name: /^XAUUSD/ }).click()
    await bar(page).getByRole('radio', { name: '4 hours', exact: true }).click()
    await page.waitForFunction(() => document.querySelectorAll('.kvw-inst-symbol')[1]?.textContent === 'XAUUSD')
    assert.deepEqual((await paneKeys(page)).slice(0, 2), ['p1|sample|EURUSD|1h', 'p2|sample|XAUUSD|4h'])
    assert.equal(await panes(page).nth(1).getAttribute('aria-label'), 'Chart 2: XAUUSD, 4 hours')
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'en-4g.png') })

    // A divider moves by keys and by dragging.
    const divider = page.locator('.kvw-divider.is-vertical')
    await divider.focus()
    await page.keyboard.press('Shift+ArrowRight')
    assert.equal(await divider.getAttribute('aria-valuenow'), '60')
    const box = await divider.boundingBox()
    await page.mouse.move(box.x + box.width / 2, box.y + 100)
    await page.mouse.down()
    await page.mouse.move(box.x - 800, box.y + 100, { steps: 5 })
    await page.mouse.up()
    assert.equal(await divider.getAttribute('aria-valuenow'), '15')

    // Maximize renders only that pane; restoring brings the layout back.
    await page.getByRole('button', { name: 'Maximize chart: Chart 2' }).click()
    await page.waitForFunction(() => document.querySelectorAll('.kvw-pane').length === 1)
    assert.equal(await page.locator('.kvw-panes').getAttribute('data-layout'), 'max')
    assert.equal(await page.locator('.kvw-divider').count(), 0)
    await page.getByRole('button', { name: 'Restore layout: Chart 2' }).click()
    await page.waitForFunction(() => document.querySelectorAll('.kvw-pane').length === 4)

    // Closing a pane steps the layout down: 4g → 3, then 2v, then one chart without pane buttons.
    await page.getByRole('button', { name: 'Close chart: Chart 4' }).click()
    await page.waitForFunction(() => document.querySelector('.kvw-panes')?.dataset.layout === '3')
    // The first pane is 15 % wide here, so the favourites bar floating over its chart covers its
    // header buttons: the close button is pressed from the keyboard.
    await page.getByRole('button', { name: 'Close chart: Chart 1' }).focus()
    await page.keyboard.press('Enter')
    await page.waitForFunction(() => document.querySelector('.kvw-panes')?.dataset.layout === '2v')
    await page.getByRole('button', { name: 'Close chart: Chart 2' }).click()
    await page.waitForFunction(() => document.querySelector('.kvw-panes')?.dataset.layout === '1')
    assert.equal(await page.locator('.kvw-pane-button').count(), 0)
    assert.deepEqual(await paneKeys(page), ['p2|sample|XAUUSD|4h'])

    // Sync Symbol from the layout menu: stored as the shared default, and a pick reaches every pane.
    await chooseLayout(page, 'Two charts stacked')
    await page.waitForFunction(() => document.querySelectorAll('.kvw-canvas').length === 2)
    await page.getByRole('button', { name: 'Multi-chart layout' }).click()
    await page.getByRole('menuitemcheckbox', { name: 'Sync Symbol' }).click()
    assert.equal(await page.getByRole('menuitemcheckbox', { name: 'Sync Symbol' }).getAttribute('aria-checked'), 'true')
    assert.deepEqual(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), SHARED_SYNC)), { symbol: true })
    await page.keyboard.press('Escape')
    await symbolButton(page).click()
    await picker(page).getByRole('menuitemradio', { name: /^BTCUSD/ }).click()
    await page.waitForFunction(() => [...document.querySelectorAll('.kvw-inst-symbol')].every((e) => e.textContent === 'BTCUSD'))
    assert.deepEqual(problems, [])
  })

  test('a reload restores the tab; a save that fails says so', async ({ page, base, problems }) => {
    await openTrading(page, base)
    await chooseLayout(page, 'Two charts side by side')
    await panes(page).nth(1).click({ position: { x: 200, y: 200 } })
    await symbolButton(page).click()
    await picker(page).getByRole('menuitemradio', { name: /^GBPUSD/ }).click()
    await bar(page).getByRole('radio', { name: '15 minutes', exact: true }).click()
    await page.evaluate(() => window.__engine.setChartType('line'))
    await page.waitForFunction(() => {
      const key = Object.keys(localStorage).find((k) => k.startsWith('kestrelvane.trading.workspace.'))
      const doc = key && JSON.parse(localStorage.getItem(key))
      return doc && doc.layout === '2v' && doc.panes[1].symbol === 'GBPUSD' && doc.panes[1].tf === '15m' && doc.panes[0].chart?.chartType === 'line'
    })
    const saved = await storedWorkspace(page)
    assert.equal(saved.schemaVersion, 2)
    assert.equal(saved.active, 'p2')

    await page.reload()
    await page.waitForFunction(() => document.querySelectorAll('.kvw-canvas').length === 2)
    await grabEngine(page)
    assert.deepEqual(await paneKeys(page), ['p1|sample|EURUSD|1h', 'p2|sample|GBPUSD|15m'])
    assert.equal(await page.evaluate(() => window.__engine.getSnapshot().chartType), 'line')
    assert.equal(await current(page), '15m')
    assert.match(await panes(page).nth(1).getAttribute('class'), /is-active/)
    // A restarted workspace shows the six default favourites again (with the current one).
    assert.deepEqual(await barItems(page), ['1m', '5m', '15m', '1H', '4H', '1D'])

    // A full storage: the notice says the layout stays only until the app closes.
    await page.evaluate(() => {
      const setItem = Storage.prototype.setItem
      Storage.prototype.setItem = function (key, value) {
        if (String(key).startsWith('kestrelvane.trading.workspace.')) throw new DOMException('full', 'QuotaExceededError')
        return setItem.call(this, key, value)
      }
    })
    await chooseLayout(page, 'Two charts stacked')
    await page.locator('.kvw-notice').getByText('Chart layout and drawings could not be saved on this computer. They stay until the app is closed.').waitFor()
    await page.screenshot({ path: join(shots, 'en-save-failed.png') })
    assert.deepEqual(problems, [])
  })

  test('a sample tab opens on its sample symbol, else EURUSD; the drawer and the page read in Arabic', async ({ page, base, problems }) => {
    await page.addInitScript(() => {
      if (sessionStorage.getItem('seeded')) return
      sessionStorage.setItem('seeded', '1')
      const tab = (id, no, symbol) => ({ id, no, name: null, page: 'trading', symbol })
      localStorage.setItem(
        'kestrelvane.app.tabs',
        JSON.stringify({ schemaVersion: 1, instance: 'seed', active: 0, nextNo: 3, tabs: [tab('gb-1', 1, 'GBPUSD'), tab('aapl-2', 2, 'AAPL')] }),
      )
    })
    await page.goto(base + '/')
    await page.locator('.kvw-canvas').first().waitFor()
    await page.waitForFunction(() => document.querySelector('.kvw-inst-symbol')?.textContent === 'GBPUSD')
    await page.getByRole('tab', { name: /Tab 2/ }).click()
    await page.waitForFunction(() => [...document.querySelectorAll('.kvw-inst-symbol')].some((e) => e.offsetParent && e.textContent === 'EURUSD'))

    // A hidden tab closes its popover and shows none when it comes back.
    await symbolButton(page).locator('visible=true').click()
    await picker(page).waitFor()
    await page.getByRole('tab', { name: /Tab 1/ }).click()
    await page.getByRole('tab', { name: /Tab 2/ }).click()
    await page.waitForFunction(() => [...document.querySelectorAll('.kvw-inst-symbol')].some((e) => e.offsetParent && e.textContent === 'EURUSD'))
    assert.equal(await page.locator('.kvw-picker').count(), 0)

    // The context drawer: its texts, and Escape closes it.
    await page.getByRole('button', { name: 'Context' }).click()
    const drawer = page.getByRole('complementary', { name: 'Workspace context' })
    await drawer.waitFor()
    assert.match(await drawer.innerText(), /CONTEXT RAIL[\s\S]*Selected instrument[\s\S]*EURUSD[\s\S]*Euro vs US Dollar[\s\S]*Chart interval\s*1 hour[\s\S]*Data\s*Sample candles[\s\S]*MT5 account and session details will appear here\./)
    await page.keyboard.press('Escape')
    await page.waitForFunction(() => !document.querySelector('.kvw-drawer.is-open'))

    // Arabic: the workspace section stays left to right, texts translated, symbols kept LTR.
    await page.getByRole('tab', { name: /Tab 1/ }).click()
    await page.getByRole('button', { name: 'Exit to Dashboard' }).click()
    await openSettings(page)
    await page.getByLabel('Interface language').selectOption('ar')
    await nav(page, 'التداول').click()
    const section = page.getByRole('region', { name: 'مساحة التداول' })
    await section.waitFor()
    assert.equal(await section.getAttribute('dir'), 'ltr')
    assert.equal(await page.locator('.kvd').first().getAttribute('dir'), 'rtl')
    await page.getByRole('button', { name: 'تخطيط رسوم متعددة' }).click()
    await page.getByRole('menuitemradio', { name: 'ثلاثة رسوم بيانية', exact: true }).click()
    await page.waitForFunction(() => document.querySelectorAll('.kvw-canvas').length >= 3)
    await page.getByRole('img', { name: 'رسم الشموع اليابانية لـ GBPUSD، \u20661\u2069 ساعة' }).first().waitFor()
    await page.getByRole('button', { name: 'السياق' }).click()
    await page.getByRole('complementary', { name: 'سياق مساحة العمل' }).waitFor()
    await nextFrames(page, 4)
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'ar-workspace.png') })
    await page.keyboard.press('Escape')
    await page.getByRole('button', { name: 'كل الأطر الزمنية' }).click()
    await page.getByRole('menu', { name: 'كل الأطر الزمنية' }).waitFor()
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'ar-timeframes.png') })
    await page.keyboard.press('Escape')
    await page.getByRole('button', { name: /^اختيار رمز/ }).click()
    await page.getByRole('dialog', { name: 'اختيار رمز' }).waitFor()
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'ar-picker.png') })
    assert.deepEqual(problems, [])
  })
})

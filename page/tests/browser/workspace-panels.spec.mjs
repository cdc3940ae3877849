// Browser tests of the workspace's panels in sample mode from the trading tab: the indicator menu
// with search, stars and chips, the legend of added indicators, an indicator's settings, the
// remembered tabs after a reload; with screenshots in English and Arabic.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, grabEngine, nextFrames, openTrading, shotDir, transitionsDone } from './harness.mjs'

const shots = shotDir('workspace-panels')
const FAVORITES = 'kestrelvane.trading.favoriteIndicators'

const menu = (page) => page.getByRole('dialog', { name: /^(Indicators|المؤشرات)$/ })
const legend = (page) => page.getByRole('group', { name: 'Indicators' })

export default defineTests((test) => {
  test('the indicator menu adds, searches, stars and lists what is on the chart', async ({ page, context, base }) => {
    await openTrading(page, base)
    await page.getByRole('button', { name: 'Indicators', exact: true }).click()
    await menu(page).waitFor()
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('type')), 'search')
    const search = menu(page).getByRole('searchbox', { name: 'Search indicators' })
    await search.fill('rsi')
    const names = await menu(page).locator('.kvw-ind-name').allTextContents()
    assert.ok(names.includes('Relative Strength Index'), names.join(', '))
    // The word starts R, S, I are marked where the name does not contain the text.
    const marks = await menu(page).locator('.kvw-ind-add', { hasText: 'Relative Strength Index' }).first().locator('mark').allTextContents()
    assert.deepEqual(marks, ['R', 'S', 'I'])

    // A row adds and keeps the menu open; twice gives ×2 and two chips.
    const rsi = menu(page).locator('.kvw-ind-add[title="Relative Strength Index"]')
    await rsi.click()
    await rsi.click()
    assert.equal(await menu(page).count(), 1)
    await menu(page).locator('.kvw-ind-on', { hasText: 'On the chart ×2' }).first().waitFor()
    assert.equal(await menu(page).locator('.kvw-ind-chip').count(), 2)

    // A star written by another window stays when this window stars too.
    const other = await context.newPage()
    await other.goto(base + '/')
    await other.evaluate((k) => localStorage.setItem(k, JSON.stringify({ version: 1, indicators: ['macd'] })), FAVORITES)
    await menu(page).getByRole('button', { name: 'Add to favorites: Relative Strength Index' }).click()
    assert.deepEqual(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), FAVORITES)), { version: 1, indicators: ['macd', 'rsi'] })
    await other.close()
    await search.fill('')
    await menu(page).getByRole('tab', { name: 'Favorites' }).click()
    assert.equal(await menu(page).locator('.kvw-ind-count').textContent(), 'Indicators: 2')
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'en-menu.png') })

    // Remove indicators empties the chart.
    await menu(page).getByRole('button', { name: 'Remove indicators' }).click()
    await menu(page).getByText('No indicators on the chart').waitFor()
    assert.equal(await page.evaluate(() => window.__engine.getSnapshot().indicators.length), 0)
  })

  test('the legend follows added indicators and opens their settings; tabs are remembered', async ({ page, base }) => {
    await openTrading(page, base)
    await page.evaluate(() => {
      window.__engine.addIndicator('rsi')
      window.__engine.addIndicator('sma')
    })
    await legend(page).waitFor()
    await nextFrames(page)
    const rows = legend(page).locator('.kvw-legend-row')
    assert.equal(await rows.count(), 2)
    // Hidden: dimmed, no values, still listed.
    const rsiTitle = await rows.first().locator('.kvw-legend-title').textContent()
    await legend(page).getByRole('button', { name: 'Hide: ' + rsiTitle }).click()
    await legend(page).locator('.kvw-legend-row.is-hidden').waitFor()
    assert.equal(await rows.first().locator('.kvw-legend-values span').count(), 0)
    await legend(page).getByRole('button', { name: 'Show: ' + rsiTitle }).click()

    await legend(page).getByRole('button', { name: 'Settings: ' + rsiTitle }).click()
    const dialog = page.getByRole('dialog', { name: 'Settings: Relative Strength Index' })
    await dialog.waitFor()
    const length = dialog.getByRole('textbox', { name: 'RSI length', exact: true })
    await length.fill('')
    await dialog.getByRole('alert').filter({ hasText: 'Enter a number.' }).waitFor()
    await length.fill('21')
    assert.equal(await page.evaluate(() => window.__engine.getSnapshot().indicators[0].inputs.len), 21)
    await dialog.getByRole('tab', { name: 'Style' }).click()
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'en-indicator-style.png') })
    await dialog.getByRole('tab', { name: 'Visibility' }).click()
    await dialog.getByRole('checkbox', { name: 'All TimeFrame' }).uncheck()
    await dialog.getByRole('checkbox', { name: 'H1' }).uncheck()
    const vis = await page.evaluate(() => window.__engine.getSnapshot().indicators[0].visibility.hours)
    assert.deepEqual(vis.list, [4])
    await dialog.getByRole('button', { name: 'Done' }).click()
    assert.equal(await dialog.count(), 0)

    // Collapse and expand; the remembered tab comes back after a reload.
    await legend(page).getByRole('button', { name: 'Collapse indicator legend' }).click()
    await page.getByRole('button', { name: 'Show indicator legend' }).waitFor()
    await page.reload()
    await grabEngine(page)
    await nextFrames(page)
    await page.getByRole('button', { name: 'Show indicator legend' }).click()
    await legend(page).getByRole('button', { name: 'Settings: ' + rsiTitle.replace('14', '21') }).click()
    const again = page.getByRole('dialog', { name: 'Settings: Relative Strength Index' })
    await again.waitFor()
    assert.equal(await again.getByRole('tab', { name: 'Visibility' }).getAttribute('aria-selected'), 'true')
  })

  test('a drawing\'s settings open on a double click, write at once and remember their tab', async ({ page, base }) => {
    await openTrading(page, base)
    const box = await page.locator('.kvw-canvas').boundingBox()
    const at = (fx, fy) => [box.x + box.width * fx, box.y + box.height * fy]
    await page.evaluate(() => window.__engine.setTool('LineToolTrendLine'))
    const [a, b] = [at(0.3, 0.5), at(0.6, 0.3)]
    await page.mouse.click(...a)
    await page.mouse.click(...b)
    await page.waitForFunction(() => window.__engine.getSnapshot().drawings === 1)
    await page.evaluate(() => window.__engine.setTool(null))
    const mid = [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2]
    await page.mouse.dblclick(...mid)
    const dialog = page.getByRole('dialog', { name: /^Drawing: / })
    await dialog.waitFor()
    const tabs = await dialog.getByRole('tab').allTextContents()
    assert.deepEqual(tabs.slice(0, 2), ['Style', 'Text'])
    assert.ok(tabs.includes('Coordinates') && tabs.includes('Visibility'), tabs.join(', '))
    await dialog.getByRole('checkbox', { name: 'Middle point' }).check()
    const props = () => page.evaluate(() => window.__engine.drawingInfo(window.__engine.getSnapshot().selectedId ?? JSON.parse(window.__engine.drawingsText())[0].id).props)
    assert.equal((await props()).showMiddlePoint, true)

    // Coordinates: Arabic-Indic digits with the Arabic separator write the same number; a bad one stays in the field.
    await dialog.getByRole('tab', { name: 'Coordinates' }).click()
    const first = dialog.getByRole('textbox', { name: '#1 (price)' })
    await first.fill('١٫٠٧٥')
    const price = await page.evaluate(() => JSON.parse(window.__engine.drawingsText())[0].pts[0].p)
    assert.equal(price, 1.075)
    await first.fill('1.2.3')
    await dialog.getByRole('alert').filter({ hasText: 'Enter a valid number, like 1.2345.' }).waitFor()
    assert.equal(await page.evaluate(() => JSON.parse(window.__engine.drawingsText())[0].pts[0].p), 1.075)
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'en-drawing-coords.png') })
    await dialog.getByRole('button', { name: 'Done' }).click()

    // The tab of the type is remembered after a reload.
    await page.reload()
    await grabEngine(page)
    await nextFrames(page)
    // The first point moved; the engine's own request opens the settings of the drawing.
    await page.evaluate(() => window.__engine.onDrawingSettings(JSON.parse(window.__engine.drawingsText())[0].id))
    const again = page.getByRole('dialog', { name: /^Drawing: / })
    await again.waitFor()
    assert.equal(await again.getByRole('tab', { name: 'Coordinates' }).getAttribute('aria-selected'), 'true')
    await again.getByRole('tab', { name: 'Style' }).click()
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'en-drawing-style.png') })
  })

  test('chart settings from the toolbar write to the engine and remember their tab', async ({ page, base }) => {
    await openTrading(page, base)
    await page.getByRole('button', { name: 'Chart settings', exact: true }).click()
    const dialog = page.getByRole('dialog', { name: 'Chart settings' })
    await dialog.waitFor()
    // A line chart has no body, borders or wick; the values stay.
    await dialog.getByRole('button', { name: /^Chart type/ }).click()
    await page.getByRole('menuitemradio', { name: 'Line', exact: true }).click()
    assert.equal(await dialog.getByRole('checkbox', { name: 'Body' }).isDisabled(), true)
    assert.equal(await dialog.getByRole('checkbox', { name: 'Body' }).isChecked(), true)
    await dialog.getByRole('checkbox', { name: 'Tick volume' }).check()
    assert.equal(await page.evaluate(() => window.__engine.getSnapshot().volume), true)
    await dialog.getByRole('tab', { name: 'Canvas' }).click()
    await dialog.getByRole('switch', { name: 'Crosshair' }).click()
    assert.equal(await dialog.getByRole('button', { name: /^Date format/ }).isDisabled(), true)
    assert.equal(await page.evaluate(() => window.__engine.getSnapshot().settings.crosshair), false)
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'en-chart-settings.png') })
    await dialog.getByRole('button', { name: 'Done' }).click()
    await page.reload()
    await grabEngine(page)
    await page.getByRole('button', { name: 'Chart settings', exact: true }).click()
    assert.equal(await page.getByRole('dialog', { name: 'Chart settings' }).getByRole('tab', { name: 'Canvas' }).getAttribute('aria-selected'), 'true')
  })

  test('the panels read right to left in Arabic', async ({ page, base }) => {
    await openTrading(page, base, 'ar')
    await page.evaluate(() => window.__engine.addIndicator('macd'))
    await page.getByRole('button', { name: 'المؤشرات', exact: true }).click()
    await menu(page).waitFor()
    assert.equal(await menu(page).getAttribute('dir'), 'rtl')
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'ar-menu.png') })
    await menu(page).locator('.kvw-ind-chip-title').first().click()
    const dialog = page.getByRole('dialog', { name: /^الإعدادات: / })
    await dialog.waitFor()
    await dialog.getByRole('tab', { name: 'النمط' }).click()
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'ar-indicator-style.png') })
    await dialog.getByRole('button', { name: 'تم' }).click()
    await page.getByRole('button', { name: 'إعدادات الرسم البياني', exact: true }).click()
    await page.getByRole('dialog', { name: 'إعدادات الرسم البياني' }).waitFor()
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'ar-chart-settings.png') })
  })
})

// Templates in sample mode: a chart template saved, the page reloaded and the template applied
// and in use; a drawing template saved from the drawing toolbar and applied to another drawing;
// the gear of an armed tool opening its defaults; a tab template applied after a layout change.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, grabEngine, nav, nextFrames, openSettings, openTrading, shotDir } from './harness.mjs'

const shots = shotDir('templates')

/** Adds a trend line through the engine and selects it; returns its id. */
function addTrendLine(page, back = 40) {
  return page.evaluate((n) => {
    const e = window.__engine
    const bars = e.data()
    const a = bars[bars.length - n]
    const b = bars[bars.length - n + 25]
    const id = e.newDrawingId()
    e.mergeDrawings(JSON.stringify([{ id, type: 'LineToolTrendLine', pts: [{ t: a.t, p: a.l }, { t: b.t, p: b.h }], props: {} }]))
    e.select(id)
    return id
  }, back)
}

const notice = (page, text) => page.getByText(text, { exact: true }).first().waitFor()

async function saveAs(page, name) {
  await page.getByRole('menuitem', { name: 'Save as template…' }).click()
  const field = page.getByPlaceholder('Template name')
  await field.fill(name)
  await page.getByRole('dialog', { name: 'Save as template…' }).getByRole('button', { name: 'Save', exact: true }).click()
}

export default defineTests((test) => {
  test('a chart template saved, the page reloaded, the template applied and in use; English and Arabic', async ({ page, base }) => {
    await openTrading(page, base)
    await page.evaluate(() => {
      const e = window.__engine
      e.setChartType('line')
      e.addIndicator('rsi')
      e.setSettings({ showBid: false })
    })
    await page.getByRole('button', { name: 'Chart settings' }).click()
    const dialog = page.getByRole('dialog', { name: 'Chart settings' })
    await dialog.getByText('No template applied').waitFor()
    await dialog.getByRole('button', { name: 'Template' }).click()
    const menu = page.getByRole('menu', { name: 'Templates' })
    await menu.getByText('No templates yet. Save the current chart as a template.').waitFor()
    await menu.getByRole('button', { name: 'About templates' }).hover()
    await page.getByRole('tooltip').getByText(/Account, login and orders are never saved\./).waitFor()
    await page.screenshot({ path: join(shots, 'en-chart-menu.png') })
    await saveAs(page, '  Swing   setup ')
    await notice(page, 'Saved template "Swing setup"')
    await dialog.getByText('Current template: Swing setup').waitFor()

    // The page comes back on the trading tab.
    await page.reload()
    await grabEngine(page)
    await nextFrames(page)
    await page.evaluate(() => {
      const e = window.__engine
      e.setChartType('candles')
      for (const i of e.getSnapshot().indicators) e.removeIndicator(i.uid)
      e.setSettings({ showBid: true })
    })
    await page.getByRole('button', { name: 'Chart settings' }).click()
    await dialog.getByRole('button', { name: 'Template' }).click()
    await menu.getByRole('menuitem', { name: 'Swing setup' }).click()
    await notice(page, 'Applied template "Swing setup"')
    const snap = await page.evaluate(() => {
      const s = window.__engine.getSnapshot()
      return { type: s.chartType, ids: s.indicators.map((i) => i.id), bid: s.settings.showBid }
    })
    assert.deepEqual(snap, { type: 'line', ids: ['rsi'], bid: false })
    await dialog.getByRole('button', { name: 'Template' }).click()
    assert.equal(await menu.getByRole('menuitem', { name: /Swing setup/ }).getAttribute('title'), 'Swing setup · In use')
    await page.screenshot({ path: join(shots, 'en-chart-in-use.png') })
    // A change to the chart takes the mark away.
    await page.keyboard.press('Escape')
    await page.evaluate(() => window.__engine.setSettings({ showBid: true }))
    await dialog.getByRole('button', { name: 'Template' }).click()
    assert.equal(await menu.getByRole('menuitem', { name: /Swing setup/ }).getAttribute('title'), 'Swing setup')
    await page.keyboard.press('Escape')

    // Arabic: the same menu translated, its note beside it.
    await page.keyboard.press('Escape')
    await page.getByRole('button', { name: 'Exit to Dashboard' }).click()
    await openTrading(page, base, 'ar')
    await page.getByRole('button', { name: 'إعدادات الرسم البياني' }).first().click()
    await page.getByRole('button', { name: 'قالب', exact: true }).click()
    await page.getByRole('menu', { name: 'القوالب' }).getByRole('button', { name: 'حول القوالب' }).hover()
    await page.getByRole('tooltip').waitFor()
    await page.screenshot({ path: join(shots, 'ar-chart-menu.png') })
  })

  test('a drawing template saved from the drawing toolbar and applied to another drawing; the gear of an armed tool', async ({ page, base }) => {
    await openTrading(page, base)
    const first = await addTrendLine(page)
    await page.evaluate((id) => window.__engine.setDrawingProps(id, { linewidth: 4, linecolor: '#ff9900' }), first)
    const bar = page.getByRole('toolbar', { name: /^Drawing: / })
    await bar.waitFor()
    await bar.getByRole('button', { name: 'Template', exact: true }).click()
    await page.getByText('No templates for this tool yet.').waitFor()
    await saveAs(page, 'Thick orange')
    await notice(page, 'Saved template "Thick orange"')

    const second = await addTrendLine(page, 70)
    await nextFrames(page)
    await bar.getByRole('button', { name: 'Template', exact: true }).click()
    const row = page.getByRole('menuitem', { name: 'Thick orange' })
    assert.equal(await row.getAttribute('title'), 'Thick orange')
    await page.screenshot({ path: join(shots, 'en-drawing-menu.png') })
    await row.click()
    await notice(page, 'Applied template "Thick orange"')
    const props = await page.evaluate((id) => window.__engine.drawingInfo(id).props, second)
    assert.deepEqual([props.linewidth, props.linecolor], [4, '#ff9900'])

    // "Save as default" makes new trend lines on this tab look the same.
    await bar.getByRole('button', { name: 'Template', exact: true }).click()
    await page.getByRole('menuitem', { name: 'Save as default' }).click()
    await notice(page, 'New drawings of this tool on this tab will use these settings')
    assert.equal(await page.evaluate(() => window.__engine.toolSettings('LineToolTrendLine').linewidth), 4)

    // A locked drawing keeps the template button but not its rows or reset.
    await bar.getByRole('button', { name: 'Lock drawing' }).click()
    await bar.getByRole('button', { name: 'Template', exact: true }).click()
    assert.ok(await page.getByRole('menuitem', { name: 'Thick orange' }).isDisabled())
    assert.ok(await page.getByRole('menuitem', { name: 'Reset', exact: true }).isDisabled())
    await page.keyboard.press('Escape')

    // With a tool armed and nothing selected, the gear opens the tool's "New drawings" settings.
    await page.evaluate(() => {
      window.__engine.select(null)
      window.__engine.setTool('LineToolTrendLine')
    })
    const tool = page.getByRole('toolbar', { name: /^New drawings: / })
    await tool.waitFor()
    await tool.getByRole('button', { name: /^New drawings: / }).click()
    const defaults = page.getByRole('dialog', { name: /^New drawings: / })
    await defaults.waitFor()
    await defaults.getByRole('button', { name: 'Template', exact: true }).click()
    await page.getByRole('menuitem', { name: /Thick orange/ }).waitFor()
    assert.equal(await page.getByRole('menuitem', { name: 'Save as default' }).count(), 0)
    await page.screenshot({ path: join(shots, 'en-tool-defaults.png') })
  })

  test('a tab template applied after a layout change; Arabic', async ({ page, base }) => {
    await openTrading(page, base)
    await page.evaluate(() => window.__engine.addIndicator('macd'))
    const button = page.getByRole('button', { name: 'Tab template' })
    await button.click()
    await page.getByText('No tab templates yet. Save this tab as a template.').waitFor()
    await saveAs(page, 'One chart')
    await notice(page, 'Saved template "One chart"')

    await page.getByRole('button', { name: 'Multi-chart layout' }).click()
    await page.locator('.kvw-layout-opt[data-layout="2v"]').click()
    await page.locator('.kvw-panes[data-layout="2v"]').waitFor()
    await button.click()
    await page.getByRole('menu', { name: 'Tab templates' }).getByRole('menuitem', { name: 'One chart' }).click()
    await notice(page, 'Applied template "One chart"')
    await page.locator('.kvw-panes[data-layout="1"]').waitFor()
    assert.equal(await page.locator('.kvw-canvas').count(), 1)
    // The loaded pane brings the template's indicator.
    await page.locator('.kvw-legend-box').getByText(/MACD/).first().waitFor()
    await page.screenshot({ path: join(shots, 'en-tab-applied.png') })

    // Arabic (the loaded pane has a new id, so no engine is looked up).
    await page.getByRole('button', { name: 'Exit to Dashboard' }).click()
    await openSettings(page)
    await page.getByLabel('Interface language').selectOption('ar')
    await nav(page, 'التداول').click()
    await page.getByRole('button', { name: 'قالب التبويب' }).click()
    await page.getByRole('menu', { name: 'قوالب التبويب' }).waitFor()
    await page.screenshot({ path: join(shots, 'ar-tab-menu.png') })
  })
})

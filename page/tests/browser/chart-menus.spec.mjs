// The chart's menus in sample mode: the context menu for the chart, a drawing and an indicator,
// Paste only after a copy, the alert rows disabled on sample data, the drawing toolbar of a tool,
// of a drawing and of a locked drawing, the chart type menu, and the indicator pane buttons.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, nextFrames, openTrading, shotDir } from './harness.mjs'

const shots = shotDir('chart-menus')

/** Right-clicks the chart at a point of its canvas (CSS pixels from its top left). */
async function rightClick(page, x, y) {
  const box = await page.locator('.kvw-canvas').first().boundingBox()
  await page.mouse.click(box.x + x, box.y + y, { button: 'right' })
}

const menu = (page, name) => page.getByRole('menu', { name, exact: true })

/** Adds a trend line through the engine and selects it; returns its id. */
function addTrendLine(page) {
  return page.evaluate(() => {
    const e = window.__engine
    const bars = e.data()
    const a = bars[bars.length - 40]
    const b = bars[bars.length - 10]
    const id = e.newDrawingId()
    const ok = e.mergeDrawings(JSON.stringify([{ id, type: 'LineToolTrendLine', pts: [{ t: a.t, p: a.l }, { t: b.t, p: b.h }], props: {} }]))
    e.select(id)
    return { id, ok }
  })
}

export default defineTests((test) => {
  test('the chart menu: view commands, Paste after a copy, alert rows disabled on sample data; English and Arabic', async ({ page, base }) => {
    await openTrading(page, base)
    await rightClick(page, 200, 150)
    const chart = menu(page, 'Chart menu')
    await chart.waitFor()
    for (const name of ['Reset view', 'Auto scale', 'Hide drawings', 'Chart settings']) assert.ok(await chart.getByRole(/menuitem/.test(name) ? 'menuitem' : 'menuitem', { name }).or(chart.getByRole('menuitemcheckbox', { name })).count(), name)
    // Sample data: both alert rows show their values as "—" and stay disabled.
    const priceRow = chart.getByRole('menuitem', { name: 'Add price alert, —' })
    const timeRow = chart.getByRole('menuitem', { name: 'Add time alert, —' })
    assert.ok(await priceRow.isDisabled())
    assert.ok(await timeRow.isDisabled())
    assert.ok(await chart.getByRole('menuitem', { name: 'Paste' }).isDisabled())
    assert.ok(await chart.getByRole('menuitem', { name: 'Remove drawings' }).isDisabled())
    await page.screenshot({ path: join(shots, 'en-chart-menu.png') })
    // Auto scale toggles and closes the menu.
    const before = await page.evaluate(() => window.__engine.getSnapshot().autoscale)
    await chart.getByRole('menuitemcheckbox', { name: 'Auto scale' }).click()
    assert.equal(await chart.count(), 0)
    assert.equal(await page.evaluate(() => window.__engine.getSnapshot().autoscale), !before)

    // A selected drawing gets its own menu; Copy there enables Paste in this pane.
    const { id, ok } = await addTrendLine(page)
    assert.ok(ok)
    await nextFrames(page)
    await rightClick(page, 200, 150)
    const drawing = page.getByRole('menu', { name: /^Drawing: / })
    await drawing.waitFor()
    await page.screenshot({ path: join(shots, 'en-drawing-menu.png') })
    await drawing.getByRole('menuitem', { name: 'Copy' }).click()
    await page.evaluate(() => window.__engine.select(null))
    await nextFrames(page)
    await rightClick(page, 200, 150)
    await chart.waitFor()
    const paste = chart.getByRole('menuitem', { name: 'Paste' })
    assert.ok(await paste.isEnabled())
    await paste.click()
    assert.equal(await page.evaluate(() => window.__engine.getSnapshot().drawings), 2)

    // Locking from the menu disables Remove drawing there.
    await page.evaluate((d) => window.__engine.select(d), id)
    await rightClick(page, 200, 150)
    await drawing.getByRole('menuitem', { name: 'Lock drawing' }).click()
    await rightClick(page, 200, 150)
    assert.ok(await drawing.getByRole('menuitem', { name: 'Remove drawing' }).isDisabled())
    await page.keyboard.press('Escape')
  })

  test('the drawing toolbar: a tool armed over a selection, a drawing, a locked drawing', async ({ page, base }) => {
    await openTrading(page, base)
    const { id } = await addTrendLine(page)
    const bar = page.getByRole('toolbar', { name: /^Drawing: / })
    await bar.waitFor()
    for (const name of ['Move toolbar', 'Line color', 'Width', 'Line style', 'Lock drawing', 'Remove drawing', 'More']) assert.equal(await bar.getByRole('button', { name }).count(), 1, name)
    // Width: the menu offers 1 to 4 px and writes the choice.
    await bar.getByRole('button', { name: 'Width' }).click()
    await page.getByRole('menu', { name: 'Width' }).getByRole('menuitemcheckbox', { name: '4 px' }).click()
    assert.equal(await page.evaluate((d) => window.__engine.drawingInfo(d).props.linewidth, id), 4)
    await page.screenshot({ path: join(shots, 'en-drawing-toolbar.png') })

    // Locked: the property buttons and Remove are disabled, the grip, lock and More stay enabled.
    await bar.getByRole('button', { name: 'Lock drawing' }).click()
    for (const name of ['Line color', 'Width', 'Line style', 'Remove drawing']) assert.ok(await bar.getByRole('button', { name }).isDisabled(), name)
    for (const name of ['Move toolbar', 'Unlock drawing', 'More']) assert.ok(await bar.getByRole('button', { name }).isEnabled(), name)

    // Arming a tool while the drawing is selected shows the tool's toolbar.
    await page.evaluate(() => window.__engine.setTool('LineToolHorzLine'))
    const tool = page.getByRole('toolbar', { name: /^New drawings: / })
    await tool.waitFor()
    assert.equal(await tool.getByRole('button', { name: 'Lock drawing' }).count(), 0)
  })

  test(
    'a small Arabic window: the toolbar of an armed tool keeps clear of the order bar and its results until dragged; titles and a new text read Arabic',
    async ({ page, base, problems }) => {
      await openTrading(page, base, 'ar')
      const rect = (sel) => page.locator(sel).first().evaluate((el) => el.getBoundingClientRect().toJSON())
      const overlap = (a, b) => a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top
      await page.evaluate(() => {
        const e = window.__engine
        e.addIndicator('rsi')
        e.setIndicatorInputs(e.addIndicator('bb').uid, { src: 'hl2' })
      })
      await page.getByText('RSI 14 الإغلاق', { exact: true }).first().waitFor()
      await page.getByText('BB 20 SMA hl2 2', { exact: true }).first().waitFor()

      // A new text drawing starts with the tool's Arabic name.
      const canvas = await page.locator('.kvw-canvas').first().boundingBox()
      await page.evaluate(() => window.__engine.setTool('LineToolText'))
      await page.mouse.click(canvas.x + canvas.width * 0.3, canvas.y + canvas.height * 0.6)
      assert.equal(await page.evaluate(() => window.__engine.drawingInfo(window.__engine.getSnapshot().selectedId).text), 'نص')

      await page.evaluate(() => window.__engine.setTool('LineToolTrendLine'))
      const toolbar = page.locator('.kvw-dt')
      await toolbar.waitFor()
      await nextFrames(page)
      assert.ok(!overlap(await rect('.kvw-dt'), await rect('.kvt-order-bar')), 'the toolbar covers the order bar')
      // A result hangs below the order bar: the toolbar steps below it as well.
      await page.locator('.kvt-side.is-buy').evaluate((b) => b.click())
      await page.locator('.kvt-result').first().waitFor()
      await nextFrames(page)
      const result = await rect('.kvt-result')
      assert.ok(result.height > 0)
      assert.ok(!overlap(await rect('.kvw-dt'), result), 'the toolbar covers the order result')
      assert.ok(!overlap(await rect('.kvw-dt'), await rect('.kvt-order-bar')), 'the toolbar covers the order bar')
      // So does the chart's favourites bar below the header.
      const favourites = await rect('.kv4-fav-bar')
      assert.ok(favourites.height > 0, 'the favourites bar is not shown')
      assert.ok(!overlap(favourites, result), 'the favourites bar covers the order result')
      assert.ok(!overlap(favourites, await rect('.kvt-order-bar')), 'the favourites bar covers the order bar')
      await page.screenshot({ path: join(shots, 'ar-small-toolbar-clear.png') })

      // Dragged onto the order bar by the user, it stays where it was put.
      const grip = await page.locator('.kvw-dt-grip').boundingBox()
      const target = await rect('.kvt-order-bar')
      await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2)
      await page.mouse.down()
      await page.mouse.move(target.left + 40, target.top + 20, { steps: 6 })
      await page.mouse.up()
      await nextFrames(page)
      assert.ok(overlap(await rect('.kvw-dt'), target), 'the dragged toolbar was moved off the order bar')
      assert.deepEqual(problems, [])
    },
    { context: { viewport: { width: 1024, height: 640 } } },
  )

  test('the chart type menu in groups, the indicator pane buttons and the minimised bar; Arabic', async ({ page, base }) => {
    await openTrading(page, base)
    await page.getByRole('button', { name: 'Chart type' }).click()
    const types = menu(page, 'Chart type')
    await types.waitFor()
    assert.equal(await types.getByRole('menuitemcheckbox').count(), 12)
    assert.equal(await types.getByRole('separator').count(), 4)
    assert.equal(await types.getByRole('menuitemcheckbox', { checked: true }).getAttribute('aria-label').catch(() => null), null)
    await page.screenshot({ path: join(shots, 'en-chart-types.png') })
    await types.getByRole('menuitemcheckbox', { name: 'Line', exact: true }).click()
    assert.equal(await page.evaluate(() => window.__engine.getSnapshot().chartType), 'line')

    // Two indicator panes: each has a group with a move grip; one minimised leaves none.
    await page.evaluate(() => {
      window.__engine.addIndicator('rsi')
      window.__engine.addIndicator('macd')
    })
    await nextFrames(page, 4)
    const groups = page.locator('.kvw-ipane')
    assert.equal(await groups.count(), 2)
    assert.equal(await page.getByRole('button', { name: 'Drag to move pane' }).count(), 2)
    const order = () => page.evaluate(() => window.__engine.paneBoxes().map((b) => b.uid).join(','))
    const first = await order()
    await page.getByRole('button', { name: 'Drag to move pane' }).first().press('ArrowDown')
    await nextFrames(page)
    assert.notEqual(await order(), first)
    await page.screenshot({ path: join(shots, 'en-indicator-panes.png') })
    await groups.first().getByRole('button', { name: 'Minimize pane' }).click()
    await nextFrames(page)
    assert.equal(await page.getByRole('button', { name: 'Drag to move pane' }).count(), 0)
    const chip = page.getByRole('group', { name: 'Minimized indicator panes' }).getByRole('button', { name: /^Restore / })
    assert.equal(await chip.count(), 1)
    await chip.click()
    await nextFrames(page)
    assert.equal(await page.locator('.kvw-ipane').count(), 2)
  })

  test('Arabic: the chart menu and the chart type menu read translated', async ({ page, base }) => {
    await openTrading(page, base, 'ar')
    await rightClick(page, 200, 150)
    await menu(page, 'قائمة الرسم البياني').waitFor()
    await page.screenshot({ path: join(shots, 'ar-chart-menu.png') })
    await page.keyboard.press('Escape')
    await page.getByRole('button', { name: 'نوع الرسم البياني' }).click()
    await menu(page, 'نوع الرسم البياني').waitFor()
    await page.screenshot({ path: join(shots, 'ar-chart-types.png') })
  })
})

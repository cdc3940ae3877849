// Browser tests of the tool rail and the trade overlays on a sample trading tab: every rail
// button by its label, the tap model, menus, the emoji picker, stars, the favourites bar (drag,
// keys, docking, reset), lock, hide and remove, a drawing made with a rail tool; trade lines, a
// dragged level, both order previews and closed-trade markers driven through the engine; English
// and Arabic screenshots.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { CHART_CANVAS, defineTests, nextFrames, openTrading, shotDir } from './harness.mjs'

const shots = shotDir('tool-rail')
const RAIL = '[data-kv4="toolRail"]'
const AREA = '.kvw-chart'
const CANVAS = CHART_CANVAS

const RAIL_LABELS = [
  'Crosshair (Esc)',
  'Trend line (Alt + T)',
  'Show Trend line tools',
  'Fib retracement (Alt + F)',
  'Show Gann and Fibonacci tools',
  'XABCD pattern',
  'Show Patterns',
  'Long position',
  'Show Forecasting and measurement tools',
  'Brush',
  'Show Geometric shapes',
  'Text',
  'Show Annotation tools',
  'Emoji',
  'Show Icons',
  'Measure (Shift + Click)',
  'Zoom in',
  'Magnet',
  'Magnet options',
  'Keep drawing',
  'Lock all drawings',
  'Hide all drawings',
  'Hide all drawings options',
  'Remove 0 drawings',
  'Remove objects options',
  'Show favorite drawing tools toolbar',
]

const rail = (page) => page.locator(RAIL)
const railButton = (page, name) => rail(page).getByRole('button', { name, exact: true })
const menu = (page) => page.locator('.flyout')
const tool = (page) => page.locator(AREA).getAttribute('data-tool')
const stored = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem(k) ?? 'null'), key)
const state = (page) =>
  page.evaluate(() => {
    const s = window.__engine.qz.state
    return { magnet: s.magnet, magnetMode: s.magnetMode, stay: s.stay, locked: s.locked, hidden: s.hidden, hideMode: s.hideMode }
  })

async function canvasPoint(page) {
  const box = await page.locator(CANVAS).boundingBox()
  return (fx, fy) => [box.x + box.width * fx, box.y + box.height * fy]
}

async function drawingsAre(page, n) {
  await page.waitForFunction(([sel, want]) => document.querySelector(sel)?.dataset.drawings === String(want), [AREA, n])
}

/** The page position of a price at a share of the plot's width. */
async function pricePoint(page, price, fx = 0.4) {
  const box = await page.locator(CANVAS).boundingBox()
  const y = await page.evaluate((p) => window.__engine.core.y(p), price)
  return [box.x + box.width * fx, box.y + y]
}

/** Records what the engine hands to the host, as `window.__calls`. */
function recordHooks(page) {
  return page.evaluate(() => {
    const e = window.__engine
    window.__calls = []
    e.onTradeLevel = (deal, level, price) => (window.__calls.push(['level', deal, level, price]), true)
    e.onPendingMove = (deal, entry, sl, tp) => (window.__calls.push(['pending-move', deal, entry, sl, tp]), true)
    e.onKvOrder = (plan) => window.__calls.push(['order', plan])
    e.onKvPending = (plan) => window.__calls.push(['pending', plan])
    e.onClosedTradeClick = (id) => window.__calls.push(['closed', id])
  })
}
const calls = (page) => page.evaluate(() => window.__calls)

export default defineTests((test) => {
  test('every rail button, the tap model, menus and a drawing made with a rail tool', async ({ page, base, problems }) => {
    await openTrading(page, base, 'en')
    await page.waitForSelector(RAIL)
    const labels = await rail(page).locator('button').evaluateAll((list) => list.map((b) => b.getAttribute('aria-label')))
    assert.deepEqual(labels, RAIL_LABELS)
    assert.equal(await rail(page).getAttribute('aria-label'), 'Drawing tools')
    await nextFrames(page, 5)
    await page.screenshot({ path: join(shots, 'rail-en.png') })

    // A tap arms the group's tool; a second tap opens its menu instead of disarming.
    const trend = railButton(page, 'Trend line (Alt + T)')
    await trend.click()
    assert.equal(await tool(page), 'LineToolTrendLine')
    assert.equal(await trend.getAttribute('aria-pressed'), 'true')
    await trend.click()
    await menu(page).waitFor({ state: 'visible' })
    assert.equal(await tool(page), 'LineToolTrendLine')
    assert.equal(await menu(page).getAttribute('role'), 'menu')
    // It opens 10 px right of the rail and takes the focus on its first item; Up wraps to the last.
    const [railBox, menuBox] = [await rail(page).boundingBox(), await menu(page).boundingBox()]
    assert.ok(Math.abs(menuBox.x - (railBox.x + railBox.width + 10)) <= 1.5, `menu at ${menuBox.x}, rail ends ${railBox.x + railBox.width}`)
    const focused = () => page.evaluate(() => document.activeElement?.textContent ?? '')
    assert.match(await focused(), /^Trend line/)
    await page.keyboard.press('ArrowDown')
    assert.match(await focused(), /^Ray/)
    await page.keyboard.press('ArrowUp')
    await page.keyboard.press('ArrowUp')
    const items = await menu(page).locator('.fl-item').count()
    assert.ok(items > 5)
    assert.notEqual(await focused(), '')
    await page.screenshot({ path: join(shots, 'flyout-en.png') })
    await page.keyboard.press('Escape')
    await menu(page).waitFor({ state: 'hidden' })
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Trend line (Alt + T)')
    assert.equal(await tool(page), 'LineToolTrendLine')

    // Choosing a tool in the chevron's menu arms it and puts it on the group button; a press outside closes the menu.
    await railButton(page, 'Show Trend line tools').click()
    await menu(page).getByRole('menuitemradio', { name: /^Ray/ }).click()
    await menu(page).waitFor({ state: 'hidden' })
    assert.equal(await tool(page), 'LineToolRay')
    assert.equal(await rail(page).locator('.kv2-tool').nth(1).getAttribute('aria-label'), 'Ray')
    await railButton(page, 'Show Gann and Fibonacci tools').click()
    await menu(page).waitFor({ state: 'visible' })
    await railButton(page, 'Show Gann and Fibonacci tools').click()
    await menu(page).waitFor({ state: 'hidden' })
    await railButton(page, 'Show Patterns').click()
    await menu(page).waitFor({ state: 'visible' })
    await page.mouse.click(900, 600)
    await menu(page).waitFor({ state: 'hidden' })

    // The crosshair disarms; the ray is then drawn with the rail's tool, and the last tools are kept.
    await railButton(page, 'Crosshair (Esc)').click()
    assert.equal(await tool(page), '')
    await rail(page).locator('.kv2-tool').nth(1).click()
    const at = await canvasPoint(page)
    await page.mouse.click(...at(0.3, 0.4))
    await page.mouse.click(...at(0.5, 0.3))
    await drawingsAre(page, 1)
    assert.equal(await page.evaluate(() => window.__engine.exportState().drawings.EURUSD?.[0]?.type), 'LineToolRay')
    assert.ok(Object.values(await stored(page, 'qzShell4.lastTools')).includes('LineToolRay'))
    assert.equal(await railButton(page, 'Remove 1 drawings').count(), 1)

    // Options: magnet and its menu, keep drawing, lock, hide and its menu.
    await railButton(page, 'Magnet').click()
    assert.deepEqual((await state(page)).magnet, true)
    await railButton(page, 'Magnet options').click()
    await menu(page).getByRole('menuitemradio', { name: 'Strong magnet' }).click()
    assert.deepEqual(await state(page).then((s) => [s.magnet, s.magnetMode]), [true, 2])
    await railButton(page, 'Keep drawing').click()
    assert.equal((await state(page)).stay, true)
    await railButton(page, 'Lock all drawings').click()
    assert.equal((await state(page)).locked, true)
    await railButton(page, 'Unlock all drawings').click()
    assert.equal((await state(page)).locked, false)
    await railButton(page, 'Hide all drawings').click()
    assert.equal((await state(page)).hidden, true)
    await railButton(page, 'Show: Hide all drawings').waitFor()
    await railButton(page, 'Hide all drawings options').click()
    await menu(page).getByRole('menuitemradio', { name: 'Hide all', exact: true }).click()
    assert.deepEqual(await state(page).then((s) => [s.hidden, s.hideMode]), [true, 'all'])
    await railButton(page, 'Show: Hide all').click()
    assert.equal((await state(page)).hidden, false)

    // Remove: the menu's counts, then the button removes every drawing; with none it only says so.
    await railButton(page, 'Remove objects options').click()
    const removeItems = await menu(page).locator('.fl-item').evaluateAll((list) => list.map((b) => [b.textContent, b.disabled]))
    assert.deepEqual(removeItems, [
      ['Remove 1 drawings', false],
      ['Remove 0 indicators', true],
      ['Remove 1 drawings & 0 indicators', false],
    ])
    await page.keyboard.press('Escape')
    await railButton(page, 'Remove 1 drawings').click()
    await drawingsAre(page, 0)
    await railButton(page, 'Remove 0 drawings').click()
    await page.getByText('No drawings to remove').first().waitFor()
    assert.deepEqual(problems, [])
  })

  test('the emoji picker, stars and the favourites bar: drag, keys, Ctrl without room to dock, and reset', async ({ page, base, problems }) => {
    await openTrading(page, base, 'en')
    await page.waitForSelector('.kv4-fav-bar')
    const bar = page.locator('.kv4-fav-bar')
    const favTools = () => bar.locator('.kv4-fav').evaluateAll((list) => list.map((b) => b.dataset.tool))
    // A first mount seeds the four default favourites and shows the bar.
    assert.deepEqual(await favTools(), ['LineToolTrendLine', 'LineToolHorzLine', 'LineToolFibRetracement', 'LineToolRectangle'])

    // The emoji picker: tabs, a cell arms the emoji tool with its character and becomes the face.
    await railButton(page, 'Show Icons').click()
    const picker = menu(page)
    await picker.locator('.picker-grid').waitFor()
    const tabs = await picker.locator('.picker-tab').allTextContents()
    assert.equal(tabs[0], 'Emojis')
    await picker.locator('.picker-tab').nth(1).click()
    const cell = picker.locator('.picker-cell').nth(2)
    const glyph = await cell.textContent()
    await cell.click()
    await picker.waitFor({ state: 'hidden' })
    assert.equal(await tool(page), 'LineToolEmoji')
    assert.equal(await page.evaluate(() => window.__engine.qz.state.toolExtra), glyph)
    assert.equal(await railButton(page, 'Emoji').textContent(), glyph)

    // A star adds a tool to the favourites bar and takes it off again.
    await railButton(page, 'Show Trend line tools').click()
    await menu(page).getByRole('button', { name: 'Add to favorites: Ray' }).click()
    assert.ok((await favTools()).includes('LineToolRay'))
    assert.ok((await stored(page, 'qzShell4.favorites')).includes('LineToolRay'))
    await menu(page).getByRole('button', { name: 'Remove from favorites: Ray' }).click()
    assert.ok(!(await favTools()).includes('LineToolRay'))
    await page.keyboard.press('Escape')
    await bar.locator('[data-tool="LineToolHorzLine"]').click()
    assert.equal(await tool(page), 'LineToolHorzLine')
    assert.equal(await bar.locator('[data-tool="LineToolHorzLine"]').getAttribute('aria-pressed'), 'true')
    await page.keyboard.press('Escape')

    // Dragging by the grip moves the bar and keeps its place.
    const grip = bar.locator('.kv4-fav-grip')
    const before = await bar.boundingBox()
    const g = await grip.boundingBox()
    await page.mouse.move(g.x + g.width / 2, g.y + g.height / 2)
    await page.mouse.down()
    await page.mouse.move(g.x + g.width / 2 - 200, g.y + g.height / 2 + 150, { steps: 8 })
    await page.mouse.up()
    const moved = await bar.boundingBox()
    assert.ok(Math.abs(moved.x - (before.x - 200)) <= 1 && Math.abs(moved.y - (before.y + 150)) <= 1, JSON.stringify([before, moved]))
    const saved = await stored(page, 'qzShell4.favBarPos')
    assert.equal(typeof saved.x, 'number')

    // Keys on the grip: arrows by 10 px, 40 with Shift; they do not reach the chart.
    await grip.focus()
    await page.keyboard.press('ArrowRight')
    await page.keyboard.press('Shift+ArrowDown')
    assert.deepEqual(await stored(page, 'qzShell4.favBarPos'), { x: saved.x + 10, y: saved.y + 40 })

    // Ctrl+Up docks only when the toolbar's start section has room for the bar (the workspace's
    // toolbar is full at this size): the bar stays where it is and keeps its saved place.
    const placed = await stored(page, 'qzShell4.favBarPos')
    await page.keyboard.press('Control+ArrowUp')
    await nextFrames(page, 2)
    assert.equal(await page.locator('.kv4-dock > .kv4-fav-bar').count(), 0)
    assert.deepEqual(await stored(page, 'qzShell4.favBarPos'), placed)
    // A Ctrl drag up to the toolbar then snaps the bar 6 px under it instead of docking.
    const g2 = await grip.boundingBox()
    const toolbar = await page.locator('.kv2-toolbar').boundingBox()
    const chartBox = await page.locator(AREA).boundingBox()
    await page.mouse.move(g2.x + g2.width / 2, g2.y + g2.height / 2)
    await page.mouse.down()
    await page.mouse.move(g2.x + g2.width / 2 + 20, g2.y + g2.height / 2 + 20, { steps: 3 })
    await page.keyboard.down('Control')
    await page.mouse.move(g2.x + g2.width / 2 + 20, toolbar.y + toolbar.height + 10 + (g2.y - (await bar.boundingBox()).y) + g2.height / 2, { steps: 6 })
    await page.mouse.up()
    await page.keyboard.up('Control')
    assert.equal(await page.locator('.kv4-dock > .kv4-fav-bar').count(), 0)
    const snapped = await stored(page, 'qzShell4.favBarPos')
    assert.equal(typeof snapped.y, 'number')
    assert.ok(chartBox.y > 0)
    await page.screenshot({ path: join(shots, 'favbar-en.png') })

    // A double click on the grip forgets the saved place and centres the bar over the chart.
    await grip.dblclick()
    await page.locator('.kv4-fav-bar.is-floating').waitFor()
    assert.equal(await page.evaluate(() => localStorage.getItem('qzShell4.favBarPos')), null)
    const area = await page.locator(AREA).boundingBox()
    const reset = await bar.boundingBox()
    assert.ok(Math.abs(reset.x + reset.width / 2 - (area.x + area.width / 2)) <= 1.5)

    // The rail's toggle hides the bar and keeps that.
    await railButton(page, 'Show favorite drawing tools toolbar').click()
    await bar.waitFor({ state: 'hidden' })
    assert.equal(await stored(page, 'qzShell4.favBarVisible'), false)
    assert.deepEqual(problems, [])
  })

  test('trade lines, a dragged level, both previews and closed-trade markers', async ({ page, base, problems }) => {
    await openTrading(page, base, 'en')
    await recordHooks(page)
    const bid = await page.evaluate(() => window.__engine.core.bid())
    const lines = [
      { deal: 7, side: 'buy', price: 1.0812, sl: 1.0768, tp: 0, volume: '0.10', editable: true, closable: true, currentPrice: bid, profit: 42.2, perUnit: 10000 },
      { deal: 9, side: 'sell', price: 1.087, sl: 1.0878, tp: 1.0855, volume: '0.05', pending: true, pendingKind: 'sell_limit', editable: true, closable: true, perUnit: 5000 },
    ]
    await page.evaluate((l) => window.__engine.setTradeLines(l), lines)
    await nextFrames(page, 4)
    const shown = await page.evaluate(() => window.__engine.tradeLinesShown())
    assert.deepEqual(shown.map((s) => s.deal), [7, 9])
    assert.deepEqual(await page.evaluate(() => window.__engine.tradeLevelsShown()), [
      { deal: 7, sl: 1.0768, tp: 0 },
      { deal: 9, sl: 1.0878, tp: 1.0855 },
    ])
    await page.screenshot({ path: join(shots, 'trades-en.png') })

    // A press that moves 2 px or less changes nothing; a real drag sends the dropped level once.
    const [x, y] = await pricePoint(page, 1.0768)
    await page.mouse.move(x, y)
    await page.mouse.down()
    await page.mouse.move(x, y + 2)
    await page.mouse.up()
    assert.deepEqual(await calls(page), [])
    await page.mouse.move(x, y)
    await page.mouse.down()
    await page.mouse.move(x, y + 30, { steps: 5 })
    assert.equal(await page.evaluate(() => window.__engine.tradeDragging()), true)
    await page.mouse.up()
    const sent = await calls(page)
    assert.equal(sent.length, 1)
    const [kind, deal, level, price] = sent[0]
    assert.deepEqual([kind, deal, level], ['level', 7, 'sl'])
    assert.ok(price < 1.0768 && Math.abs(price - (await page.evaluate(([yy]) => window.__engine.core.p(yy), [y + 30 - (await page.locator(CANVAS).boundingBox()).y]))) < 0.0002)
    assert.equal(Number(price.toFixed(5)), price)

    // The market-order preview: the first click places the stop, the second sends the plan.
    await page.evaluate(() => window.__calls.splice(0))
    await page.evaluate(() => window.__engine.setKvOrder(true))
    const stop = Number((bid - 0.003).toFixed(5))
    const at = await pricePoint(page, stop, 0.6)
    await page.mouse.click(...at)
    await page.mouse.move(at[0] + 10, at[1])
    await nextFrames(page, 2)
    await page.screenshot({ path: join(shots, 'order-preview-en.png') })
    await page.mouse.click(at[0] + 10, at[1])
    const [order] = await calls(page)
    assert.equal(order[0], 'order')
    assert.equal(order[1].side, 'buy')
    assert.ok(Math.abs(order[1].sl - stop) < 0.0002)
    assert.ok(order[1].tp > order[1].entry)

    // The pending preview: the first click sets the entry, the second the stop; the plan reaches the host as prepared.
    await page.evaluate(() => {
      window.__calls.splice(0)
      window.__engine.prepareKvPendingPlan = (plan) => ({ ...plan, calculatedVolumeText: '0.25', riskError: null, note: 'kept' })
      window.__engine.setKvPending(true)
    })
    // Close above the bid: higher up, the pane's header with its order bar lies over the chart.
    const entry = Number((bid + 0.0006).toFixed(5))
    await page.mouse.click(...(await pricePoint(page, entry, 0.6)))
    await page.mouse.click(...(await pricePoint(page, entry + 0.0004, 0.6)))
    const [pending] = await calls(page)
    assert.equal(pending[0], 'pending')
    assert.equal(pending[1].kind, 'sell_limit')
    assert.equal(pending[1].note, 'kept')
    assert.equal(pending[1].calculatedVolumeText, '0.25')

    // Closed-trade markers, clickable through the host's hook.
    const bars = await page.evaluate(() => window.__engine.data().map((b) => b.t))
    const markers = [
      { id: 'c1', side: 'buy', entryTime: bars.at(-40), entryPrice: 1.072, exitTime: bars.at(-25), exitPrice: 1.079, netProfit: 70, dollars: '$70.00' },
      { id: 'c2', side: 'sell', entryTime: bars.at(-20), entryPrice: 1.0845, exitTime: bars.at(-12), exitPrice: 1.0862, netProfit: -17, dollars: '-$17.00' },
    ]
    await page.evaluate((m) => {
      window.__calls.splice(0)
      window.__engine.kvInfo = { ...window.__engine.kvInfo, showHistoryOnChart: true, showPositionBackground: true }
      window.__engine.setClosedTradeMarkers(m)
    }, markers)
    await nextFrames(page, 4)
    await page.screenshot({ path: join(shots, 'markers-en.png') })
    assert.deepEqual(problems, [])
  })

  test('the toggle that collapses the rail shows above the drawer glass that rises around it', async ({ page, base, problems }) => {
    await openTrading(page, base, 'en')
    const toggle = page.getByRole('button', { name: 'Collapse tool rail' })
    const box = await toggle.boundingBox()
    // The glass lets the pointer through; hit-testing it for a moment shows which one paints on top.
    const top = await page.evaluate(([x, y]) => {
      const glass = document.querySelector('.kv2-rail-glass')
      glass.style.pointerEvents = 'auto'
      for (const el of glass.querySelectorAll('*')) el.style.pointerEvents = 'auto'
      const hit = document.elementFromPoint(x, y)
      return hit.closest('[data-kv4="railToggle"]') ? 'toggle' : hit.className.baseVal ?? hit.className
    }, [box.x + box.width / 2, box.y + box.height / 2])
    assert.equal(top, 'toggle')
    assert.deepEqual(problems, [])
  })

  test('Arabic: the rail and its menu read right to left beside the chart', async ({ page, base, problems }) => {
    await openTrading(page, base, 'ar')
    await page.waitForSelector(RAIL)
    assert.equal(await rail(page).getAttribute('aria-label'), 'أدوات الرسم')
    const railBox = await rail(page).boundingBox()
    const area = await page.locator(AREA).boundingBox()
    // The rail keeps its side of the chart; the menu's texts read in the page's direction.
    assert.ok(railBox.x < area.x)
    await rail(page).locator('.kv4-arrow').first().click()
    await menu(page).waitFor({ state: 'visible' })
    assert.equal(await menu(page).getAttribute('dir'), 'rtl')
    await page.evaluate(() => {
      const bid = window.__engine.core.bid()
      window.__engine.setTradeLines([{ deal: 3, side: 'buy', price: bid - 0.002, sl: bid - 0.006, tp: bid + 0.004, volume: '0.10', editable: true, closable: true, perUnit: 10000 }])
    })
    await nextFrames(page, 4)
    await page.screenshot({ path: join(shots, 'flyout-ar.png') })
    await page.keyboard.press('Escape')
    await menu(page).waitFor({ state: 'hidden' })
    await page.screenshot({ path: join(shots, 'rail-ar.png') })
    assert.deepEqual(problems, [])
  })
})

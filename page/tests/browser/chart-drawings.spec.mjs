// Browser tests of drawing on the sample trading tab: tools by hotkey and click, select, move,
// Ctrl-clone, copy and paste, delete, undo and redo by keys, and the drawings kept over a reload,
// in English and in Arabic.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, nav, nextFrames, shotDir } from './harness.mjs'

const shots = shotDir('chart-drawings')
const AREA = '.kvw-chart'
const WORKSPACE = 'kestrelvane.trading.workspace.'

async function openTrading(page, base) {
  await page.goto(base + '/')
  await nav(page, 'Trading').click()
  return chartPoints(page)
}

/** The page reopens on the trading tab it was left on. */
async function chartPoints(page) {
  await page.waitForSelector('.kvw-canvas')
  await nextFrames(page)
  const box = await page.locator('.kvw-canvas').boundingBox()
  // A point of the plot by its share of the canvas.
  return (fx, fy) => [box.x + box.width * fx, box.y + box.height * fy]
}

const attr = (page, name) => page.locator(AREA).getAttribute(name)

async function drawingsAre(page, n) {
  await page.waitForFunction(([sel, want]) => document.querySelector(sel)?.dataset.drawings === String(want), [AREA, n])
}

/** The saved drawings of the tab's chart, once the saver has written `n` of them. */
async function savedDrawings(page, n) {
  const handle = await page.waitForFunction(
    ([prefix, want]) => {
      const key = Object.keys(localStorage).find((k) => k.startsWith(prefix))
      if (!key) return null
      const doc = JSON.parse(localStorage.getItem(key))
      const list = doc.panes[0].chart?.drawings?.EURUSD ?? []
      return list.length === want ? list : null
    },
    [WORKSPACE, n],
  )
  return handle.jsonValue()
}

async function click(page, [x, y], modifiers = []) {
  for (const m of modifiers) await page.keyboard.down(m)
  await page.mouse.click(x, y)
  for (const m of modifiers) await page.keyboard.up(m)
}

async function drag(page, [x0, y0], [x1, y1], modifiers = []) {
  for (const m of modifiers) await page.keyboard.down(m)
  await page.mouse.move(x0, y0)
  await page.mouse.down()
  await page.mouse.move(x1, y1, { steps: 6 })
  await page.mouse.up()
  for (const m of modifiers) await page.keyboard.up(m)
}

export default defineTests((test) => {
  test('draws, edits, undoes by keys and keeps the drawings over a reload', async ({ page, base, problems }) => {
    const at = await openTrading(page, base)
    await page.keyboard.press('Alt+KeyT')
    assert.equal(await attr(page, 'data-tool'), 'LineToolTrendLine')
    const a = at(0.45, 0.45)
    const b = at(0.7, 0.3)
    await click(page, a)
    await page.mouse.move(...b, { steps: 4 })
    await click(page, b)
    await drawingsAre(page, 1)
    assert.equal(await attr(page, 'data-tool'), '')
    await page.keyboard.press('Alt+KeyH')
    await click(page, at(0.3, 0.7))
    await drawingsAre(page, 2)
    await page.screenshot({ path: join(shots, 'drawn-en.png') })

    // Select the trend line at its middle and move it.
    const mid = [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2]
    await click(page, at(0.2, 0.2))
    assert.equal(await attr(page, 'data-selected'), '')
    await click(page, mid)
    const id = Number(await attr(page, 'data-selected'))
    assert.ok(id > 0, 'the trend line is selected')
    const before = (await savedDrawings(page, 2)).find((d) => d.id === id)
    await drag(page, mid, [mid[0] + 120, mid[1] + 40])
    await page.waitForFunction(
      ([prefix, id, t]) => {
        const key = Object.keys(localStorage).find((k) => k.startsWith(prefix))
        const d = JSON.parse(localStorage.getItem(key)).panes[0].chart.drawings.EURUSD.find((x) => x.id === id)
        return d && d.pts[0].t > t
      },
      [WORKSPACE, id, before.pts[0].t],
    )

    // Ctrl-drag makes a clone; copy and paste make another; Delete removes the selection.
    const moved = [mid[0] + 120, mid[1] + 40]
    await drag(page, moved, [moved[0], moved[1] + 80], ['Control'])
    await drawingsAre(page, 3)
    assert.notEqual(Number(await attr(page, 'data-selected')), id)
    await page.keyboard.press('Control+KeyC')
    await page.getByRole('status').getByText('Copied', { exact: true }).waitFor()
    await page.keyboard.press('Control+KeyV')
    await drawingsAre(page, 4)
    await page.screenshot({ path: join(shots, 'pasted-en.png') })
    await page.keyboard.press('Delete')
    await drawingsAre(page, 3)
    await page.keyboard.press('Control+KeyZ')
    await drawingsAre(page, 4)
    await page.keyboard.press('Control+KeyY')
    await drawingsAre(page, 3)
    const saved = await savedDrawings(page, 3)

    await page.reload()
    await chartPoints(page)
    await drawingsAre(page, 3)
    assert.deepEqual(await savedDrawings(page, 3), saved)
    await page.screenshot({ path: join(shots, 'reloaded-en.png') })
    assert.deepEqual(problems, [])
  })

  test('shows the notices in Arabic', async ({ context, page, base, problems }) => {
    await context.addInitScript(() => {
      const key = 'kestrelvane.prototype.settings'
      if (!localStorage.getItem(key)) localStorage.setItem(key, JSON.stringify({ version: 2, settings: { language: 'ar' } }))
    })
    await page.goto(base + '/')
    const trading = page.getByRole('navigation').getByRole('button', { name: 'التداول', exact: true })
    await trading.click()
    await page.waitForSelector('.kvw-canvas')
    await nextFrames(page)
    const box = await page.locator('.kvw-canvas').boundingBox()
    const at = (fx, fy) => [box.x + box.width * fx, box.y + box.height * fy]
    await page.keyboard.press('Alt+KeyT')
    await click(page, at(0.4, 0.5))
    await page.mouse.move(...at(0.65, 0.35), { steps: 4 })
    await click(page, at(0.65, 0.35))
    await drawingsAre(page, 1)
    await page.keyboard.press('Control+KeyC')
    await page.getByRole('status').getByText('تم النسخ', { exact: true }).waitFor()
    await page.screenshot({ path: join(shots, 'copied-ar.png') })
    await page.keyboard.press('Alt+Shift+KeyR')
    assert.equal(await attr(page, 'data-tool'), 'LineToolRectangle')
    await click(page, at(0.6, 0.6))
    // Escape drops the rectangle being built and puts the tool down.
    await page.keyboard.press('Escape')
    assert.equal(await attr(page, 'data-tool'), '')
    assert.deepEqual(problems, [])
  })
})

// Browser tests of the workspace panel kit on a fixture page of its own (built into a temporary
// folder here, never into page/dist): menus and submenus, drop-downs, the tabbed dialog and its
// dragging, the colour picker, the floating bar and the glass drop-down, in English and Arabic.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { PAGE_DIR, defineTests, nextFrames, shotDir, transitionsDone } from './harness.mjs'
import { serveFixture } from './serve.mjs'

const FIXTURE = join(PAGE_DIR, 'tests', 'browser', 'fixtures', 'workspace-kit')
const shots = shotDir('workspace-kit')

/** Builds and serves the fixture once for every test of this file. */
const fixture = () => serveFixture(FIXTURE, 'kv-kit-')

async function open(page, query = '') {
  const { url } = await fixture()
  await page.goto(url + query)
  await page.locator('.kvw-shell').waitFor()
  await nextFrames(page)
}

const box = (locator) => locator.evaluate((el) => {
  const r = el.getBoundingClientRect()
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height }
})
const focused = (page) =>
  page.evaluate(() => {
    const el = document.activeElement
    return el?.getAttribute('aria-label') || (el?.querySelector('.kvw-mi-label') ?? el)?.textContent?.trim()
  })

async function dragBy(page, locator, dx, dy, { cancel } = {}) {
  const b = await box(locator)
  const x = b.left + 40
  const y = b.top + b.height / 2
  await page.mouse.move(x, y)
  await page.mouse.down()
  await page.mouse.move(x + dx / 2, y + dy / 2)
  await page.mouse.move(x + dx, y + dy)
  if (cancel) await page.keyboard.press('Escape')
  await page.mouse.up()
  await nextFrames(page, 2)
}

export default defineTests((test) => {
  test('a menu with its submenu, keys and dismissal stay inside the chart shell', async ({ page, problems }) => {
    await open(page)
    const owner = page.getByRole('button', { name: 'Chart menu' })
    await owner.click()
    const menu = page.getByRole('menu', { name: 'Chart menu' })
    await menu.waitFor()
    // The current item takes focus; arrows wrap around the enabled items.
    assert.equal(await focused(page), 'Candles')
    await page.keyboard.press('ArrowUp')
    assert.equal(await focused(page), 'Remove drawings')
    await page.keyboard.press('ArrowDown')
    assert.equal(await focused(page), 'Candles')
    const sync = page.getByRole('menuitem', { name: 'Sync This Chart' })
    await sync.hover()
    const sub = page.getByRole('menu', { name: 'Sync This Chart' })
    await sub.waitFor()
    const [row, subBox, shell] = await Promise.all([box(sync), box(sub), box(page.locator('.kvw-shell'))])
    assert.ok(Math.abs(subBox.left - (row.right + 2)) < 1, `submenu beside its row (${subBox.left} vs ${row.right})`)
    assert.ok(subBox.right <= shell.right - 4 + 0.5)
    assert.equal(await page.getByRole('menuitem', { name: 'Replay' }).getAttribute('title'), 'Replay · Coming soon')
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'en-menu-submenu.png') })
    // ArrowLeft goes back to the row; hovering a plain item closes the submenu.
    await page.keyboard.press('ArrowLeft')
    assert.equal(await focused(page), 'Sync This Chart')
    await page.getByRole('menuitem', { name: 'Reset view' }).hover()
    assert.equal(await sub.count(), 0)
    await page.keyboard.press('Escape')
    assert.equal(await menu.count(), 0)
    assert.equal(await focused(page), 'Chart menu')
    // An outside press closes it without a click reaching anything.
    await owner.click()
    await menu.waitFor()
    await page.mouse.click(700, 600)
    assert.equal(await menu.count(), 0)

    // Drop-downs: one list at a time, the list below its button.
    const select = page.getByRole('button', { name: /Chart type/ })
    await select.click()
    const list = page.locator('.kvw-select-list')
    await list.waitFor()
    assert.equal(await focused(page), 'candles')
    const [b, l] = await Promise.all([box(select), box(list)])
    assert.ok(Math.abs(l.top - (b.bottom + 4)) < 1, `list below its button (${l.top} vs ${b.bottom})`)
    await page.keyboard.press('ArrowDown')
    await page.keyboard.press('Enter')
    assert.equal(await list.count(), 0)
    assert.match(await select.innerText(), /line/)
    assert.deepEqual(problems, [])
  })

  test('the tabbed dialog drags by its head, Escape mid-drag puts it back, and the colour picker edits', async ({ page, problems }) => {
    await open(page)
    await page.getByRole('button', { name: 'Drawing settings' }).click()
    const dialog = page.getByRole('dialog', { name: 'Drawing settings' })
    await dialog.waitFor()
    assert.equal(await focused(page), 'Style')
    const head = dialog.locator('.kvw-head')
    await transitionsDone(page)
    const start = await box(dialog)
    await dragBy(page, head, 2, 0)
    assert.deepEqual(await box(dialog), start, 'a 2 px drag moves nothing')
    await dragBy(page, head, -120, 60, { cancel: true })
    assert.deepEqual(await box(dialog), start, 'Escape during the drag puts it back')
    assert.equal(await dialog.count(), 1, 'and keeps it open')
    await dragBy(page, head, -120, -400)
    const moved = await box(dialog)
    const strip = await box(page.locator('.kvd-tabstrip'))
    assert.ok(Math.abs(moved.left - (start.left - 120)) < 1)
    assert.ok(moved.top >= strip.bottom - 0.5, 'never above the tab strip')
    // Tab cycles inside; the soon tab is not reachable.
    const soon = page.getByRole('tab', { name: 'Visibility' })
    assert.equal(await soon.isDisabled(), true)
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'en-dialog.png') })

    // The line control's picker: palette, opacity, thickness and style rows.
    await dialog.getByRole('button', { name: 'Line', exact: true }).click()
    const picker = page.getByRole('dialog', { name: 'Color: Line' })
    await picker.waitFor()
    assert.equal(await picker.getByRole('group', { name: 'Thickness' }).count(), 1)
    assert.deepEqual(
      await picker.getByRole('group', { name: 'Line style' }).getByRole('button').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label'))),
      ['Solid', 'Dashed', 'Dotted'],
    )
    await picker.getByRole('button', { name: 'Blue 6 · #2962ff' }).hover()
    assert.equal(await picker.locator('.kvw-cp-caption').innerText(), 'Blue 6 · #2962ff')
    await picker.getByRole('button', { name: 'Blue 6 · #2962ff' }).click()
    const state = async () => JSON.parse(await page.locator('#dialog-state').textContent())
    assert.equal((await state()).line.color, 'rgba(41, 98, 255, 0.8)', 'a swatch keeps the opacity')
    await picker.getByRole('button', { name: 'Add custom color' }).click()
    const hex = picker.getByRole('textbox', { name: 'HEX' })
    await hex.fill('#12345')
    assert.equal(await picker.getByRole('alert').innerText(), 'Not a valid color')
    assert.equal(await picker.getByRole('button', { name: 'Add', exact: true }).isDisabled(), true)
    await hex.fill('#123456')
    // Six digits are an opaque colour.
    assert.equal(await picker.getByRole('textbox', { name: 'RGBA' }).inputValue(), '18, 52, 86, 1')
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'en-color-editor.png') })
    await picker.getByRole('button', { name: 'Add', exact: true }).click()
    assert.equal((await state()).line.color, '#123456')
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('kestrelvane.trading.customColors'))), {
      version: 1,
      colors: ['#123456'],
    })
    // Escape with the editor closed restores the colour at opening and closes the picker only.
    await page.keyboard.press('Escape')
    assert.equal(await picker.count(), 0)
    assert.equal((await state()).line.color, 'rgba(242, 54, 69, 0.8)')
    assert.equal(await dialog.count(), 1)
    assert.equal(await focused(page), 'Line')
    assert.deepEqual(problems, [])
  })

  test('in Arabic the palette and the tab arrows are mirrored', async ({ page, problems }) => {
    await open(page, '?lang=ar')
    await page.getByRole('button', { name: 'إعدادات الرسم' }).click()
    const dialog = page.getByRole('dialog', { name: 'إعدادات الرسم' })
    await dialog.waitFor()
    // ArrowLeft moves to the next tab in right-to-left text.
    await page.keyboard.press('ArrowLeft')
    assert.equal(await focused(page), 'النص')
    assert.equal(await page.getByRole('tab', { name: 'النص' }).getAttribute('aria-selected'), 'true')
    await page.keyboard.press('ArrowRight')
    assert.equal(await focused(page), 'النمط')
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'ar-dialog.png') })
    await dialog.getByRole('button', { name: 'الخط', exact: true }).click()
    const picker = page.getByRole('dialog', { name: 'اللون: الخط' })
    await picker.waitFor()
    const swatches = picker.locator('.kvw-cp-palette > button')
    const [first, second] = await Promise.all([box(swatches.nth(0)), box(swatches.nth(1))])
    assert.ok(first.left > second.left, 'the first family sits on the right')
    await swatches.nth(0).focus()
    await page.keyboard.press('ArrowLeft')
    assert.equal(await focused(page), 'برتقالي 1 · #ffe0b2')
    assert.match(await picker.locator('.kvw-cp-caption').innerText(), /برتقالي 1 · .*#ffe0b2/)
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'ar-color-picker.png') })
    assert.deepEqual(problems, [])
  })

  test('the glass drop-down grows from its handle, its lens installs, and Reduce motion stills it', async ({ page, problems }) => {
    await open(page)
    const thumb = page.getByTestId('glass-thumb')
    await page.waitForFunction(() => document.querySelector('[data-testid="glass-thumb"]')?.dataset.ready === 'true')
    const lens = await thumb.evaluate((el) => ({
      backdrop: el.style.getPropertyValue('backdrop-filter'),
      light: el.querySelector('img')?.getAttribute('src')?.slice(0, 22),
      filter: document.querySelector('filter#fixture-thumbglass feDisplacementMap')?.getAttribute('scale'),
    }))
    assert.deepEqual(lens, { backdrop: 'url("#fixture-thumbglass")', light: 'data:image/png;base64,', filter: String((9 * 0.55 * 255) / 127) })
    const handle = page.getByRole('button', { name: 'All timeframes' })
    // Counts the script animations started, so a short one that ends before we look still counts.
    const countAnimations = () =>
      page.evaluate(() => {
        const started = { n: 0 }
        const animate = Element.prototype.animate
        Element.prototype.animate = function (...args) {
          started.n++
          return animate.apply(this, args)
        }
        globalThis.__kvAnimationsStarted = started
      })
    await countAnimations()
    await handle.click()
    const panel = page.locator('.kvw-glass-panel')
    await panel.waitFor()
    assert.ok((await page.evaluate(() => globalThis.__kvAnimationsStarted.n)) > 0, 'the panel animates open')
    await transitionsDone(page)
    const [p, h] = await Promise.all([box(panel), box(handle)])
    assert.equal(p.width, 216)
    assert.ok(Math.abs(p.top - (h.top + h.height / 2 - (h.height + 2) / 2)) < 1, 'the notch sits on the handle')
    assert.match(await panel.locator('path').first().getAttribute('d'), /^M 0 \d+(\.\d+)? A 18 18 0 0 1 18 /)
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'en-glass-dropdown.png') })

    const alpha = (locator) => locator.evaluate((el) => Number(/\/ ([\d.]+)\)|, ([\d.]+)\)$/.exec(getComputedStyle(el).backgroundColor)?.slice(1).find(Boolean)))
    const denseFill = await alpha(panel.locator('.kvw-glass-fill'))

    // Reduce motion: nothing animates from script; a lower glass density shows more through.
    await open(page, '?still=1&glass=30')
    await page.getByRole('button', { name: 'All timeframes' }).click()
    await page.locator('.kvw-glass-panel').waitFor()
    await page.getByRole('button', { name: 'Chart menu' }).click()
    const menu = page.getByRole('menu', { name: 'Chart menu' })
    await menu.waitFor()
    // Stilled transitions last 0.01 ms but read as running until the next frame, which a loaded
    // machine can hold back: only an animation with a visible length counts as motion.
    const moving = await page.evaluate(() =>
      document
        .getAnimations()
        .filter((a) => a.playState === 'running' && Number(a.effect?.getComputedTiming().duration) > 1)
        .map((a) => a.animationName ?? a.transitionProperty ?? 'script'),
    )
    assert.deepEqual(moving, [])
    assert.ok((await alpha(page.locator('.kvw-glass-fill'))) < denseFill, 'the glass follows its density')
    assert.ok(Math.abs((await alpha(menu)) - (0.3 + 0.7 * 0.3)) < 0.01, 'and so does the menu')
    assert.deepEqual(problems, [])
  })

  test('the floating bar drags, saves its position and comes back there', async ({ page, problems }) => {
    await open(page)
    const bar = page.getByRole('toolbar', { name: 'Drawing toolbar' })
    const toolbar = await box(page.locator('.kvw-toolbar'))
    const start = await box(bar)
    assert.ok(Math.abs(start.top - (toolbar.bottom + 12)) < 1, 'starts 12 px below the chart toolbar')
    const grip = page.getByRole('button', { name: 'Move toolbar' })
    const g = await box(grip)
    await page.mouse.move(g.left + 5, g.top + 5)
    await page.mouse.down()
    await page.mouse.move(g.left + 105, g.top + 205, { steps: 4 })
    await page.mouse.up()
    const moved = await box(bar)
    assert.deepEqual([Math.round(moved.left - start.left), Math.round(moved.top - start.top)], [100, 200])
    const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('kestrelvane.trading.tool-settings-position.v1')))
    assert.equal(saved.v, 1)
    await grip.focus()
    await page.keyboard.press('Shift+ArrowLeft')
    assert.equal((await box(bar)).left, moved.left - 40)
    await page.reload()
    await bar.waitFor()
    await nextFrames(page)
    assert.equal((await box(bar)).left, moved.left - 40)
    assert.deepEqual(problems, [])
  })
})

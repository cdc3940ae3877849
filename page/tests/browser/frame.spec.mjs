// Browser tests of the page frame in sample mode: entry document, navigation, tabs, settings,
// languages and the narrow window.
import assert from 'node:assert/strict'
import { readdirSync, statSync } from 'node:fs'
import { join, relative, sep } from 'node:path'
import { DIST, defineTests, frameRoot as frame, heading, indicatorSettled, nav, openSettings, SHOTS as shots, transitionsDone } from './harness.mjs'

const dist = DIST
const tabs = (page) => page.getByRole('tab')
const tabTitles = (page) => page.locator('.kvd-tab-title').allInnerTexts()

function filesUnder(root) {
  const out = []
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const p = join(dir, name)
      if (statSync(p).isDirectory()) walk(p)
      else out.push('/' + relative(root, p).split(sep).join('/'))
    }
  }
  walk(root)
  return out.sort()
}

export default defineTests((test) => {
  test('serves the entry document and exactly the page files', async ({ page, base, problems }) => {
    await page.goto(base + '/')
    assert.equal(await page.title(), 'Kestrelvane v1')
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'en')
    assert.equal(await page.evaluate(() => document.querySelector('link[rel="icon"]')?.getAttribute('href')), '/brand/kv-logo.png')
    const files = filesUnder(dist).filter((f) => !f.startsWith('/audio/'))
    assert.ok(files.includes('/index.html') && files.includes('/brand/kv-logo.png'), files.join(', '))
    for (const ext of ['.css', '.woff2']) {
      assert.equal(files.filter((f) => f.startsWith('/assets/') && f.endsWith(ext)).length, 1, ext)
    }
    const scripts = files.filter((f) => f.endsWith('.js'))
    assert.equal(files.length, 4 + scripts.length, files.join(', '))
    assert.ok(scripts.every((f) => f.startsWith('/assets/')), scripts.join(', '))
    // The entry script, then the trading tab's parts and the sidebar's other pages (with the chunks
    // they share), which the page fetches after its first paint: all of them, from
    // its own origin.
    const chunk = (name) => scripts.filter((f) => f.startsWith('/assets/' + name + '-'))
    for (const name of ['index', 'tradingParts', 'pageParts']) assert.equal(chunk(name).length, 1, name + ': ' + scripts.join(', '))
    await page.waitForFunction(
      (want) => want.every((f) => performance.getEntriesByType('resource').some((r) => new URL(r.name).pathname === f)),
      scripts,
    )
    const logo = page.locator('.kvd-brand-logo')
    await logo.waitFor()
    await page.waitForFunction(() => document.querySelector('.kvd-brand-logo')?.complete)
    assert.deepEqual(
      await logo.evaluate((img) => [img.naturalWidth, img.naturalHeight, img.getBoundingClientRect().width]),
      [600, 600, 36],
    )
    assert.deepEqual(problems, [])
  })

  test('leads every navigation entry to its page in sample mode', async ({ page, base, problems }) => {
    await page.goto(base + '/')
    const root = frame(page)
    assert.equal(await root.getAttribute('dir'), 'ltr')
    assert.equal(await root.getAttribute('lang'), 'en-US')
    assert.equal(await page.getByRole('group', { name: 'Window controls' }).count(), 0)
    assert.equal(await page.getByLabel('Active account', { exact: true }).inputValue(), 'acc-1')
    assert.ok(await page.getByText('SampleMarkets-Demo').isVisible())
    await indicatorSettled(page, '.kvd-nav-list', '[data-active="true"]')
    await page.screenshot({ path: join(shots, 'en-dashboard.png') })

    for (const entry of ['Portfolio', 'Journal & Analytics', 'Alerts', 'Account', 'Settings', 'Dashboard']) {
      await nav(page, entry).click()
      await heading(page).filter({ hasText: entry }).waitFor()
      assert.equal(await nav(page, entry).getAttribute('aria-current'), 'page')
      const titleId = await heading(page).getAttribute('id')
      assert.equal(await page.getByRole('main').getAttribute('aria-labelledby'), titleId)
      assert.equal(await page.getByLabel('Active account', { exact: true }).count(), entry === 'Settings' ? 0 : 1, entry)
    }
    // Replay is not built: it stays where it is.
    const replay = page.getByRole('button', { name: /^Replay/ })
    assert.equal(await replay.getAttribute('aria-disabled'), 'true')
    await replay.dispatchEvent('click')
    assert.equal(await heading(page).innerText(), 'Dashboard')

    // Trading turns the tab into a trading tab on EURUSD, sliding in, with the exit hint lit.
    await nav(page, 'Trading').click()
    await page.locator('.kvd-trading-view:visible').waitFor()
    assert.equal(await tabs(page).first().innerText(), 'Tab 1\nEURUSD')
    assert.match(await page.getByRole('button', { name: 'Exit to Dashboard' }).getAttribute('class'), /is-hinted/)
    await page.waitForFunction(() => !document.querySelector('.kvd-view.is-slide-from-right'))
    await page.screenshot({ path: join(shots, 'en-trading.png') })
    await page.getByRole('button', { name: 'Exit to Dashboard' }).click()
    await heading(page).filter({ hasText: 'Dashboard' }).waitFor()
    assert.equal(await tabs(page).first().innerText(), 'Tab 1\nDashboard')
    assert.deepEqual(problems, [])
  })

  test('renames and reorders tabs by keyboard and by dragging, and keeps them after a reload', async ({ page, base, problems }) => {
    await page.goto(base + '/')
    for (let i = 0; i < 3; i++) await page.getByRole('button', { name: 'New tab' }).click()
    assert.deepEqual(await tabTitles(page), ['Tab 1', 'Tab 2', 'Tab 3', 'Tab 4'])

    // Double-click renames; F2 renames the focused tab; Escape leaves a name as it was.
    await tabs(page).nth(1).dblclick()
    await page.getByRole('textbox', { name: 'Rename Tab 2' }).fill('  Gold   desk  ')
    await page.keyboard.press('Enter')
    await tabs(page).nth(2).click()
    await page.keyboard.press('F2')
    await page.keyboard.type('x'.repeat(40))
    await page.keyboard.press('Enter')
    await page.keyboard.press('F2')
    await page.keyboard.type('dropped')
    await page.keyboard.press('Escape')
    assert.deepEqual(await tabTitles(page), ['Tab 1', 'Gold desk', 'x'.repeat(32), 'Tab 4'])

    // Alt + arrow moves the focused tab one place (Escape gave the focus back to the tab).
    await page.waitForFunction(() => document.activeElement?.getAttribute('role') === 'tab')
    await page.keyboard.press('Alt+ArrowLeft')
    assert.deepEqual(await tabTitles(page), ['Tab 1', 'x'.repeat(32), 'Gold desk', 'Tab 4'])
    assert.equal(await page.evaluate(() => document.activeElement?.querySelector('.kvd-tab-title')?.textContent), 'x'.repeat(32))

    // Drag "Tab 1" past the middles of the next two tabs.
    const first = await tabs(page).first().boundingBox()
    const width = (await page.locator('.kvd-tab').first().boundingBox()).width
    await page.mouse.move(first.x + 20, first.y + first.height / 2)
    await page.mouse.down()
    for (let dx = 4; dx <= width * 2 + 10; dx += 12) await page.mouse.move(first.x + 20 + dx, first.y + first.height / 2 + 3)
    await page.screenshot({ path: join(shots, 'tabs-dragging.png') })
    await page.mouse.up()
    assert.deepEqual(await tabTitles(page), ['x'.repeat(32), 'Gold desk', 'Tab 1', 'Tab 4'])
    // The click that ended the drag did not select the dragged tab.
    assert.equal(await page.getByRole('tab', { selected: true }).locator('.kvd-tab-title').innerText(), 'x'.repeat(32))

    // Closing the active middle tab selects its right neighbour.
    await tabs(page).nth(1).click()
    await page.getByRole('button', { name: 'Close Gold desk' }).click()
    assert.equal(await page.getByRole('tab', { selected: true }).locator('.kvd-tab-title').innerText(), 'Tab 1')
    await page.screenshot({ path: join(shots, 'tabs.png') })

    await page.reload()
    await tabs(page).first().waitFor()
    assert.deepEqual(await tabTitles(page), ['x'.repeat(32), 'Tab 1', 'Tab 4'])
    assert.equal(await page.getByRole('tab', { selected: true }).locator('.kvd-tab-title').innerText(), 'Tab 1')
    assert.deepEqual(problems, [])
  })

  test('keeps a saved setting after a reload and drops an unsaved one', async ({ page, base, problems }) => {
    await page.goto(base + '/')
    await openSettings(page)
    await page.getByRole('radio', { name: 'Appearance' }).click()
    await page.getByRole('radio', { name: 'Teal' }).click()
    await page.getByRole('radio', { name: 'Compact' }).click()
    assert.ok(await page.getByText('2 unsaved changes').isVisible())
    await page.getByRole('button', { name: 'Save changes' }).click()
    await page.getByText('Saved. These settings stay after a refresh.').waitFor()
    // Shown at once but never saved.
    await page.getByRole('radio', { name: 'Day', exact: true }).click()
    assert.equal(await frame(page).getAttribute('data-theme'), 'light')
    await transitionsDone(page)
    await page.screenshot({ path: join(shots, 'settings-light.png') })

    await page.reload()
    const root = frame(page)
    await root.waitFor()
    assert.equal(await root.getAttribute('data-theme'), 'dark')
    assert.equal(await root.evaluate((el) => el.style.getPropertyValue('--kvd-accent')), '#45d6c4')
    assert.match(await root.getAttribute('class'), /is-compact/)
    await openSettings(page)
    await page.getByRole('radio', { name: 'Appearance' }).click()
    assert.equal(await page.getByRole('radio', { name: 'Teal' }).getAttribute('aria-checked'), 'true')

    // The sidebar's theme button saves the theme alone, at once.
    await page.getByRole('button', { name: 'Theme: Night. Switch to Day' }).click()
    await page.reload()
    await frame(page).waitFor()
    assert.equal(await frame(page).getAttribute('data-theme'), 'light')
    await page.screenshot({ path: join(shots, 'light.png') })
    assert.deepEqual(problems, [])
  })

  test('switches to Persian, right to left in Vazirmatn, and back to English', async ({ page, base, problems }) => {
    await page.goto(base + '/')
    await openSettings(page)
    await page.getByLabel('Interface language').selectOption('fa')
    const root = frame(page)
    assert.equal(await root.getAttribute('dir'), 'rtl')
    assert.equal(await root.getAttribute('lang'), 'fa-IR')
    await heading(page).filter({ hasText: 'تنظیمات' }).waitFor()
    await page.waitForFunction(
      () => [...document.fonts].some((f) => f.family.replace(/["']/g, '') === 'Vazirmatn' && f.status === 'loaded'),
      null,
      { timeout: 10000 },
    )
    const style = await root.evaluate((el) => {
      const s = getComputedStyle(el)
      return { family: s.fontFamily, spacing: s.letterSpacing }
    })
    assert.match(style.family, /^"?Vazirmatn"?,/)
    assert.ok(style.spacing === 'normal' || style.spacing === '0px', style.spacing)
    // Mirrored: the sidebar moves to the right; the tab strip stays left to right.
    const sidebar = await page.locator('.kvd-sidebar').boundingBox()
    const main = await page.getByRole('main').boundingBox()
    assert.ok(sidebar.x > main.x, JSON.stringify({ sidebar, main }))
    const tab = await tabs(page).first().boundingBox()
    assert.ok(tab.x < 20, JSON.stringify(tab))
    // The count is kept left to right inside the Persian text.
    assert.equal(await page.locator('.kvd-chip.is-warn').innerText(), '\u20661\u2069 تغییر ذخیره‌نشده')
    await indicatorSettled(page, '.kvd-nav-list.is-bottom', '[data-active="true"]')
    await page.screenshot({ path: join(shots, 'fa-settings.png') })

    await page.getByLabel('زبان رابط').selectOption('en')
    assert.equal(await root.getAttribute('dir'), 'ltr')
    assert.equal(await root.getAttribute('lang'), 'en-US')
    await heading(page).filter({ hasText: 'Settings' }).waitFor()
    assert.equal(await page.getByText(/unsaved change/).count(), 0)
    assert.deepEqual(problems, [])
  })

  test('switches among all eight languages without errors', async ({ page, base, problems }) => {
    await page.goto(base + '/')
    await openSettings(page)
    const expected = { en: 'en-US', ru: 'ru-RU', zh: 'zh-CN', es: 'es-ES', ar: 'ar', fa: 'fa-IR', hi: 'hi-IN', pt: 'pt-BR' }
    let previous = ''
    for (const [code, tag] of Object.entries(expected)) {
      await page.locator('.kvd-settings select').first().selectOption(code)
      const root = frame(page)
      assert.equal(await root.getAttribute('lang'), tag)
      assert.equal(await root.getAttribute('dir'), code === 'ar' || code === 'fa' ? 'rtl' : 'ltr')
      const title = await heading(page).innerText()
      assert.notEqual(title, previous, code)
      previous = title
      if (code === 'ar') {
        await indicatorSettled(page, '.kvd-nav-list.is-bottom', '[data-active="true"]')
        await transitionsDone(page)
        await page.screenshot({ path: join(shots, 'ar-settings.png') })
      }
    }
    assert.deepEqual(problems, [])
  })

  test('starts a narrow window with the sidebar collapsed', async ({ page, base, problems }) => {
    await page.setViewportSize({ width: 1100, height: 800 })
    await page.goto(base + '/')
    const root = frame(page)
    assert.match(await root.getAttribute('class'), /is-collapsed/)
    const sidebar = page.locator('.kvd-sidebar')
    await page.waitForFunction(() => document.querySelector('.kvd-sidebar')?.getBoundingClientRect().width < 80)
    await page.screenshot({ path: join(shots, 'narrow.png') })
    await page.getByRole('button', { name: 'Expand sidebar' }).click()
    assert.doesNotMatch(await root.getAttribute('class'), /is-collapsed/)
    await page.waitForFunction(() => document.querySelector('.kvd-sidebar')?.getBoundingClientRect().width > 200)
    assert.ok((await sidebar.boundingBox()).width > 200)
    assert.deepEqual(problems, [])
  })
})

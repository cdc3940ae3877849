// Browser tests: the built page (page/dist) served on 127.0.0.1 and driven in headless chromium,
// in sample mode (no desktop shell). Builds nothing itself. Prints "N passed, N failed" last and
// exits non-zero when a test fails. Screenshots land in page/test-results/.
import assert from 'node:assert/strict'
import { createReadStream, existsSync, mkdirSync, readdirSync, statSync } from 'node:fs'
import { createServer } from 'node:http'
import { dirname, extname, join, normalize, relative, sep } from 'node:path'
import { fileURLToPath } from 'node:url'
import { launchChromium } from './chromium.mjs'
import { CSP } from './serve.mjs'
import chartEngineTests from './chart-engine.spec.mjs'

const pageDir = join(dirname(fileURLToPath(import.meta.url)), '..', '..')
const dist = join(pageDir, 'dist')
const shots = join(pageDir, 'test-results')

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.png': 'image/png',
  '.wav': 'audio/wav',
}

function serve(root) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://127.0.0.1').pathname)
    const file = normalize(join(root, path === '/' ? 'index.html' : path))
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end()
      return
    }
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream', 'Content-Security-Policy': CSP })
    createReadStream(file).pipe(res)
  })
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)))
}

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

// ---- Tests ---------------------------------------------------------------------------------

const tests = []
const test = (name, fn) => tests.push({ name, fn })

const frame = (page) => page.locator('.kvd').first()
const nav = (page, name) => page.getByRole('navigation').getByRole('button', { name, exact: true })
const heading = (page) => page.getByRole('heading', { level: 1 }).locator('visible=true')
const tabs = (page) => page.getByRole('tab')
const tabTitles = (page) => page.locator('.kvd-tab-title').allInnerTexts()

// Sliding indicators settle after their transition; wait until the one asked for sits under its item.
function indicatorSettled(page, list, item) {
  return page.waitForFunction(
    ([listSel, itemSel]) => {
      const l = document.querySelector(listSel)
      const i = l?.querySelector(itemSel)
      if (!l || !i) return false
      const pill = getComputedStyle(l, '::before')
      const m = new DOMMatrixReadOnly(pill.transform)
      return Math.abs(m.m42 - i.offsetTop) < 0.5 && Math.abs(parseFloat(pill.height) - i.offsetHeight) < 0.5
    },
    [list, item],
  )
}

// Running transitions and animations (colours after a theme change, sliding thumbs) have ended.
// A transition that a style change replaces is cancelled (its promise rejects); the one that takes
// its place is awaited on the next round.
function transitionsDone(page) {
  return page.evaluate(async () => {
    for (let round = 0; round < 50; round++) {
      const running = document
        .getAnimations()
        .filter((a) => a.playState === 'running' && a.effect?.getTiming().iterations !== Infinity)
      if (running.length === 0) return
      await Promise.all(running.map((a) => a.finished.catch(() => {})))
    }
    throw new Error('transitions keep starting')
  })
}

async function openSettings(page) {
  await nav(page, 'Settings').click()
  await heading(page).filter({ hasText: 'Settings' }).waitFor()
}

test('serves the entry document and exactly the page files', async ({ page, base, problems }) => {
  await page.goto(base + '/')
  assert.equal(await page.title(), 'Kestrelvane v1')
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en')
  assert.equal(await page.evaluate(() => document.querySelector('link[rel="icon"]')?.getAttribute('href')), '/brand/kv-logo.png')
  const files = filesUnder(dist).filter((f) => !f.startsWith('/audio/'))
  assert.equal(files.length, 5, files.join(', '))
  assert.ok(files.includes('/index.html') && files.includes('/brand/kv-logo.png'), files.join(', '))
  for (const ext of ['.js', '.css', '.woff2']) {
    assert.equal(files.filter((f) => f.startsWith('/assets/') && f.endsWith(ext)).length, 1, ext)
  }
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
  assert.equal(await page.getByLabel('Active account').inputValue(), 'acc-1')
  assert.ok(await page.getByText('SampleMarkets-Demo').isVisible())
  await indicatorSettled(page, '.kvd-nav-list', '[data-active="true"]')
  await page.screenshot({ path: join(shots, 'en-dashboard.png') })

  for (const entry of ['Portfolio', 'Journal & Analytics', 'Alerts', 'Account', 'Settings', 'Dashboard']) {
    await nav(page, entry).click()
    await heading(page).filter({ hasText: entry }).waitFor()
    assert.equal(await nav(page, entry).getAttribute('aria-current'), 'page')
    const titleId = await heading(page).getAttribute('id')
    assert.equal(await page.getByRole('main').getAttribute('aria-labelledby'), titleId)
    assert.equal(await page.getByLabel('Active account').count(), entry === 'Settings' ? 0 : 1, entry)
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

// ---- Runner --------------------------------------------------------------------------------

let passed = 0
let failed = 0
if (!existsSync(join(dist, 'index.html'))) {
  console.error('page/dist/index.html is missing: build the page first')
  failed = 1
} else {
  mkdirSync(shots, { recursive: true })
  const server = await serve(dist)
  const base = `http://127.0.0.1:${server.address().port}`
  const browser = await launchChromium()
  try {
    for (const t of tests) {
      const context = await browser.newContext({ viewport: { width: 1440, height: 900 } })
      const page = await context.newPage()
      page.setDefaultTimeout(10000)
      const problems = []
      page.on('pageerror', (e) => problems.push('page error: ' + e.message))
      page.on('console', (m) => {
        if (m.type() === 'error') problems.push('console: ' + m.text())
      })
      page.on('requestfailed', (r) => problems.push('request failed: ' + r.url()))
      page.on('response', (r) => {
        if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`)
      })
      try {
        await t.fn({ page, base, problems })
        passed++
        console.log('ok - ' + t.name)
      } catch (e) {
        failed++
        console.log('not ok - ' + t.name)
        console.log('  ' + String(e?.stack ?? e).split('\n').join('\n  '))
      } finally {
        await context.close()
      }
    }
    // The chart engine's own tests bring their pages and checks.
    const failures = []
    const check = (ok, message) => {
      if (!ok) failures.push(message)
    }
    for (const t of chartEngineTests({ url: base + '/', browser, outDir: shots, check })) {
      failures.length = 0
      try {
        await t.run()
      } catch (e) {
        failures.push(String(e?.stack ?? e))
      }
      if (failures.length === 0) {
        passed++
        console.log('ok - ' + t.name)
      } else {
        failed++
        console.log('not ok - ' + t.name + '\n  ' + failures.join('\n  '))
      }
    }
  } finally {
    await browser.close()
    server.close()
  }
}
console.log(`${passed} passed, ${failed} failed`)
process.exit(failed ? 1 : 0)

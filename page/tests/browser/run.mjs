// Browser tests: the built page (page/dist) served on 127.0.0.1 and driven in headless chromium,
// in sample mode (no desktop shell). Builds nothing itself. Prints "N passed, N failed" last and
// exits non-zero when a test fails. Screenshots land in page/test-results/.
import assert from 'node:assert/strict'
import { createReadStream, existsSync, mkdirSync, readdirSync, statSync } from 'node:fs'
import { createServer } from 'node:http'
import { dirname, extname, join, normalize, relative, sep } from 'node:path'
import { fileURLToPath } from 'node:url'
import { launchChromium } from './chromium.mjs'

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
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' })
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

// The segmented thumb slides; wait until it has settled under the checked option.
function thumbSettled(page) {
  return page.waitForFunction(() => {
    const t = document.querySelector('.kvd-seg-thumb')?.getBoundingClientRect()
    const b = document.querySelector('.kvd-seg [aria-checked="true"]')?.getBoundingClientRect()
    return !!t && !!b && b.width > 0 && Math.abs(t.x - b.x) < 0.5 && Math.abs(t.width - b.width) < 0.5
  })
}

async function chooseLanguage(page, code) {
  await page.locator('.kvd-start-head select').selectOption(code)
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

test('shows the sample account in English, left to right', async ({ page, base, problems }) => {
  await page.goto(base + '/')
  const root = frame(page)
  assert.equal(await root.getAttribute('dir'), 'ltr')
  assert.equal(await root.getAttribute('lang'), 'en-US')
  await page.getByText('$10,482.35').waitFor()
  assert.ok(await page.getByText('SampleMarkets-Demo').isVisible())
  assert.ok(await page.getByText('+$232.35').first().isVisible())
  assert.equal(await page.getByRole('region', { name: 'Open positions' }).locator('li').count(), 3)
  await thumbSettled(page)
  await page.screenshot({ path: join(shots, 'en.png'), fullPage: true })

  // The account switcher: keyboard selection and the thumb under the checked option.
  const group = page.getByRole('radiogroup', { name: 'Sample account' })
  await group.getByRole('radio', { checked: true }).focus()
  await page.keyboard.press('ArrowRight')
  const checked = group.getByRole('radio', { checked: true })
  assert.match(await checked.innerText(), /^Live USD · Real · USD$/)
  await page.getByText('$24,960.07').waitFor()
  assert.ok(await page.getByText('Real account').isVisible())
  await page.waitForFunction(() => document.querySelector('.kvd-seg')?.getAttribute('data-ready') === 'true')
  await thumbSettled(page)
  assert.deepEqual(problems, [])
})

test('lays Arabic out right to left in Vazirmatn', async ({ page, base, problems }) => {
  await page.goto(base + '/')
  await chooseLanguage(page, 'ar')
  const root = frame(page)
  assert.equal(await root.getAttribute('dir'), 'rtl')
  assert.equal(await root.getAttribute('lang'), 'ar')
  await page.getByText('الرصيد').first().waitFor()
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
  assert.ok(await page.evaluate(() => document.fonts.check('16px Vazirmatn', 'الرصيد')))

  // Mirrored: the brand moves to the right, the language field to the left.
  const brand = await page.locator('.kvd-brand').boundingBox()
  const field = await page.locator('.kvd-start-head .kvd-field').boundingBox()
  assert.ok(brand && field && brand.x > field.x, JSON.stringify({ brand, field }))
  // Figures keep their left-to-right order inside the Arabic text.
  const equity = await page.locator('.kvd-kpi.is-highlight .kvd-kpi-value').innerText()
  assert.equal(equity.replace(/[\u200e\u200f]/g, ''), '\u206610,482.35\u00a0US$\u2069')
  // Measured again once the font changed the option widths.
  await thumbSettled(page)
  await page.screenshot({ path: join(shots, 'ar.png'), fullPage: true })
  assert.deepEqual(problems, [])
})

test('switches among all eight languages without errors', async ({ page, base, problems }) => {
  await page.goto(base + '/')
  const expected = { en: 'en-US', ru: 'ru-RU', zh: 'zh-CN', es: 'es-ES', ar: 'ar', fa: 'fa-IR', hi: 'hi-IN', pt: 'pt-BR' }
  let previous = ''
  for (const [code, tag] of Object.entries(expected)) {
    await chooseLanguage(page, code)
    const root = frame(page)
    assert.equal(await root.getAttribute('lang'), tag)
    assert.equal(await root.getAttribute('dir'), code === 'ar' || code === 'fa' ? 'rtl' : 'ltr')
    const label = await page.locator('.kvd-kpi-label').first().innerText()
    assert.notEqual(label, previous, code)
    previous = label
  }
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
  } finally {
    await browser.close()
    server.close()
  }
}
console.log(`${passed} passed, ${failed} failed`)
process.exit(failed ? 1 : 0)

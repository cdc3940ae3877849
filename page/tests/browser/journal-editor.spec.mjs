// Browser tests of the trade journal editor on a fixture page of its own (built into a temporary
// folder here, never into page/dist): a trade list and a drawer holding the editor, its shell
// bridged to the command harness on temporary XDG roots, so pictures and comments land on disk.
import assert from 'node:assert/strict'
import { readFileSync, readdirSync } from 'node:fs'
import { join } from 'node:path'
import { crc32, deflateSync } from 'node:zlib'
import { PAGE_DIR, defineTests, nextFrames, shotDir, transitionsDone } from './harness.mjs'
import { startHost } from './live.mjs'
import { serveFixture } from './serve.mjs'

const FIXTURE = join(PAGE_DIR, 'tests', 'browser', 'fixtures', 'journal-editor')
const shots = shotDir('journal-editor')
const MARKER = '<!--kvd-rich-v1-->'

/** Builds and serves the fixture once for every test of this file. */
const fixture = () => serveFixture(FIXTURE, 'kv-tj-')

/** A PNG of w by h pixels: a dark chart with a line of the given colour. */
function png(w, h, [r, g, b], seed = 1) {
  const chunk = (type, data) => {
    const head = Buffer.alloc(8)
    head.writeUInt32BE(data.length, 0)
    head.write(type, 4, 'latin1')
    const crc = Buffer.alloc(4)
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])) >>> 0, 0)
    return Buffer.concat([head, data, crc])
  }
  const ihdr = Buffer.alloc(13)
  ihdr.writeUInt32BE(w, 0)
  ihdr.writeUInt32BE(h, 4)
  ihdr.set([8, 2, 0, 0, 0], 8)
  const lineAt = (x) => h / 2 + Math.sin((x + seed * 37) / 23) * h * 0.22 + Math.sin((x + seed * 11) / 7) * h * 0.05
  const rows = []
  for (let y = 0; y < h; y++) {
    const row = Buffer.alloc(1 + w * 3)
    for (let x = 0; x < w; x++) {
      const grid = x % 40 === 0 || y % 30 === 0
      let px = grid ? [34, 38, 52] : [16, 19, 28]
      const ly = lineAt(x)
      if (y > ly) px = px.map((c, i) => Math.round(c + ([r, g, b][i] - c) * 0.16))
      if (Math.abs(y - ly) < 1.6) px = [r, g, b]
      row.set(px, 1 + x * 3)
    }
    rows.push(row)
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr), chunk('IDAT', deflateSync(Buffer.concat(rows))), chunk('IEND', Buffer.alloc(0))])
}

const COLOURS = [
  [41, 98, 255],
  [8, 153, 129],
  [242, 54, 69],
  [255, 152, 0],
  [156, 39, 176],
  [0, 188, 212],
]
const picture = (i, name = `chart-${i}.png`) => ({ name, mimeType: 'image/png', buffer: png(320, 180, COLOURS[i % COLOURS.length], i + 1) })
const notAPicture = { name: 'notes.png', mimeType: 'image/png', buffer: Buffer.from('these are not picture bytes') }

/** The trade's folder on disk (below the account folder), or null before anything was stored. */
function tradeFolder(host, trade) {
  const root = join(host.env.XDG_DATA_HOME, 'com.kestrelvane.dashboard-mt5', 'trade-journal', 'v1')
  let accounts = []
  try {
    accounts = readdirSync(root)
  } catch {
    return null
  }
  for (const a of accounts) {
    const dir = join(root, a, trade)
    try {
      readdirSync(dir)
      return dir
    } catch {
      // not this account
    }
  }
  return null
}
const storedPictures = (host, trade) => {
  const dir = tradeFolder(host, trade)
  return dir ? readdirSync(dir).filter((n) => /^\d{6}\.png$/.test(n)).sort() : []
}

async function openLive(host, context, query) {
  const { url } = await fixture()
  const { page, problems } = await host.openWindow(context, url + query)
  return { page, problems }
}

const box = (page) => page.getByRole('textbox', { name: /Comment on this trade|تعليق على هذه الصفقة/ })
const loadedBox = (page) => page.locator('.kvd-tj-box[contenteditable="true"]').waitFor()
const cells = (page) => page.locator('.kvd-tj-cell')
const calls = (host, cmd) => host.commands().filter((c) => c.cmd === cmd)
const errorLine = (page) => page.locator('.kvd-tj-error')

async function pastePicture(page, file) {
  await page.evaluate(
    ([b64, name]) => {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))
      const data = new DataTransfer()
      data.items.add(new File([bytes], name, { type: 'image/png' }))
      ;(document.activeElement ?? document.body).dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }))
    },
    [file.buffer.toString('base64'), file.name],
  )
}

async function waitForCells(page, n) {
  await page.waitForFunction((k) => document.querySelectorAll('.kvd-tj-cell').length === k, n)
}

export default defineTests((test) => {
  test('pictures: Browse and paste, a refused file, the fourth-picture limit, the viewer and remove', async ({ context }) => {
    const host = await startHost()
    try {
      const { page, problems } = await openLive(host, context, '?open=d1001')
      await loadedBox(page)
      const browse = page.getByRole('button', { name: 'Browse picture' })
      const input = page.locator('input[type="file"]')
      assert.equal(await input.getAttribute('accept'), 'image/png,image/jpeg,image/gif,image/webp,image/bmp')
      assert.equal(await page.getByText('0 / 4 pictures').count(), 1)

      await input.setInputFiles([picture(0)])
      await waitForCells(page, 1)

      // The second of three is refused: the first is kept and shown, the third never sent.
      await input.setInputFiles([picture(1), notAPicture, picture(2)])
      await errorLine(page).waitFor()
      assert.equal(await errorLine(page).innerText(), 'This file is not a supported picture (PNG, JPG, GIF, WebP or BMP).')
      assert.equal(await cells(page).count(), 2)
      assert.equal(calls(host, 'add_trade_image').length, 3)
      assert.deepEqual(storedPictures(host, 'd1001'), ['000001.png', '000002.png'])

      // A paste while the focus is on the trade list still goes to the open trade.
      await page.getByRole('button', { name: 'd1002' }).focus()
      await pastePicture(page, picture(3, 'image.png'))
      await waitForCells(page, 3)
      assert.equal(await errorLine(page).count(), 0, 'the next upload clears the error')
      assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'd1002')
      assert.equal(await page.getByText('3 / 4 pictures').count(), 1)
      await nextFrames(page)
      await page.screenshot({ path: join(shots, 'en-three-pictures.png') })

      // With one free place, four chosen files send only the first.
      const before = calls(host, 'add_trade_image').length
      await input.setInputFiles([picture(4), picture(5), picture(0), picture(1)])
      await waitForCells(page, 4)
      assert.equal(calls(host, 'add_trade_image').length, before + 1)
      assert.equal(await browse.isDisabled(), true)
      assert.equal(await page.getByText('Up to 4 pictures per trade').count(), 1)
      await pastePicture(page, picture(2))
      await nextFrames(page)
      assert.equal(calls(host, 'add_trade_image').length, before + 1, 'no paste without a free place')
      assert.deepEqual(storedPictures(host, 'd1001'), ['000001.png', '000002.png', '000003.png', '000004.png'])

      // The viewer: arrows wrap, Escape closes it before the drawer, the picture itself does not close it.
      await page.getByRole('button', { name: 'Open picture 3 of 4' }).click()
      const viewer = page.getByRole('dialog', { name: 'Picture viewer' })
      await viewer.waitFor()
      const shown = () => viewer.locator('img').getAttribute('alt')
      assert.equal(await shown(), 'Open picture 3 of 4')
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Close picture')
      await page.keyboard.press('ArrowRight')
      await page.keyboard.press('ArrowRight')
      assert.equal(await shown(), 'Open picture 1 of 4')
      await page.keyboard.press('ArrowLeft')
      assert.equal(await shown(), 'Open picture 4 of 4')
      await viewer.getByRole('button', { name: 'Previous picture' }).click()
      assert.equal(await shown(), 'Open picture 3 of 4')
      await viewer.locator('img').click()
      assert.equal(await viewer.count(), 1, 'a click on the picture keeps the viewer')
      await transitionsDone(page)
      await page.screenshot({ path: join(shots, 'en-viewer.png') })
      await page.keyboard.press('Escape')
      assert.equal(await viewer.count(), 0)
      assert.equal(await page.getByRole('complementary', { name: 'Trade details' }).count(), 1, 'the drawer stays open')
      await page.getByRole('button', { name: 'Open picture 1 of 4' }).click()
      await viewer.waitFor()
      await page.mouse.click(8, 450)
      assert.equal(await viewer.count(), 0, 'the backdrop closes the viewer')
      assert.equal(await page.getByRole('complementary', { name: 'Trade details' }).count(), 1)

      // Remove: the button shows on hover, the picture goes at once and its file with it.
      await cells(page).nth(1).hover()
      await transitionsDone(page)
      const remove = page.getByRole('button', { name: 'Remove picture 2' })
      assert.equal(await remove.evaluate((el) => getComputedStyle(el).opacity), '1')
      await remove.click()
      await waitForCells(page, 3)
      assert.deepEqual(calls(host, 'remove_trade_image').at(-1).args, { login: 5120341, server: 'KestrelMarkets-Demo', trade: 'd1001', id: '000002.png' })
      assert.deepEqual(storedPictures(host, 'd1001'), ['000001.png', '000003.png', '000004.png'])
      assert.equal(await browse.isDisabled(), false)
      // Stored changes so far: 1 + 1 + 1 + 1 uploads and 1 removal.
      assert.equal(await page.locator('#changes').innerText(), '5')

      // The other trade has its own, empty journal.
      await page.getByRole('button', { name: 'd1002' }).click()
      await loadedBox(page)
      assert.equal(await cells(page).count(), 0)
      assert.deepEqual(problems, [])
    } finally {
      await host.close()
    }
  })

  test('the comment: a coloured word stored with the marker and read back, sizes, fonts, and notes kept after a stray click', async ({ context }) => {
    const host = await startHost()
    try {
      const { page, problems } = await openLive(host, context, '?open=d1001')
      await loadedBox(page)
      const comment = box(page)
      assert.equal(await page.locator('.kvd-tj-placeholder').innerText(), 'Write your notes about this trade…')
      await comment.click()
      await page.keyboard.type('Entry was early')
      await page.keyboard.press('Enter')
      await page.keyboard.type('مدخل')
      assert.equal(await page.locator('.kvd-tj-placeholder').count(), 0)
      // Select "early" on the first line and colour it.
      await page.keyboard.press('ArrowUp')
      await page.keyboard.press('End')
      for (let i = 0; i < 5; i++) await page.keyboard.press('Shift+ArrowLeft')
      await page.getByRole('button', { name: 'Text color' }).click()
      const picker = page.getByRole('dialog', { name: 'Text color' })
      await picker.waitFor()
      await picker.getByRole('button', { name: 'Red 6 · #d32f2f' }).click()
      assert.equal(await picker.count(), 1, 'the picker stays open after a swatch')
      assert.equal(await page.evaluate(() => getSelection()?.toString()), 'early', 'the selection is kept')
      await page.keyboard.press('Escape')
      assert.equal(await picker.count(), 0)
      assert.equal(await page.getByRole('complementary', { name: 'Trade details' }).count(), 1, 'Escape closed only the picker')

      await page.getByRole('button', { name: 'Save' }).click()
      await page.getByRole('complementary', { name: 'Trade details' }).waitFor({ state: 'detached' })
      const written = calls(host, 'write_trade_comment')
      assert.equal(written.length, 1)
      const stored = written[0].args.comment
      assert.equal(stored, MARKER + 'Entry was <span style="color:rgb(211, 47, 47)">early</span>\nمدخل')
      assert.equal(readFileSync(join(tradeFolder(host, 'd1001'), 'comment.txt'), 'utf8'), stored)

      // Read back: the colour is there; an unchanged Save sends nothing and closes.
      await page.getByRole('button', { name: 'd1001' }).click()
      await loadedBox(page)
      const span = comment.locator('span')
      assert.equal(await span.innerText(), 'early')
      assert.equal(await span.evaluate((el) => getComputedStyle(el).color), 'rgb(211, 47, 47)')
      assert.equal(await comment.getAttribute('dir'), 'auto')
      await page.getByRole('button', { name: 'Save' }).click()
      await page.getByRole('complementary', { name: 'Trade details' }).waitFor({ state: 'detached' })
      assert.equal(calls(host, 'write_trade_comment').length, 1)

      // The size field: a caret means the whole comment; "13,5" is 13.5 px, 7 is 8 px, abc changes nothing.
      await page.getByRole('button', { name: 'd1001' }).click()
      await loadedBox(page)
      await comment.click()
      const size = page.getByRole('textbox', { name: 'Text size' })
      const sizes = () => comment.evaluate((el) => [...el.querySelectorAll('[style*="font-size"]')].map((s) => s.style.fontSize))
      await size.fill('13,5')
      await size.press('Enter')
      assert.deepEqual([...new Set(await sizes())], ['13.5px'])
      assert.equal(await comment.evaluate((el) => el.innerText.replace(/\s+/g, ' ').trim()), 'Entry was early مدخل')
      await size.fill('7')
      await size.press('Enter')
      assert.deepEqual([...new Set(await sizes())], ['8px'])
      assert.equal(await size.inputValue(), '8')
      await size.fill('abc')
      await size.press('Enter')
      assert.equal(await size.inputValue(), '8')
      assert.deepEqual([...new Set(await sizes())], ['8px'])
      await size.press('ArrowUp')
      assert.equal(await size.inputValue(), '9')
      assert.deepEqual([...new Set(await sizes())], ['9px'])
      assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem('kvd.tj.typingStyle.v1')).size), 9)

      // Fonts: the default list here (the browser lists none), search, a favourite first.
      await page.getByRole('button', { name: 'Font', exact: true }).click()
      const fonts = page.getByRole('dialog', { name: 'Font' })
      await fonts.waitFor()
      const search = fonts.getByRole('searchbox', { name: 'Search fonts' })
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Search fonts')
      await fonts.locator('.kvd-tj-font-name').first().waitFor()
      assert.equal(await fonts.locator('.kvd-tj-font-name').count(), 12)
      await fonts.getByRole('button', { name: 'Add Verdana to Favorite' }).click()
      assert.deepEqual(await fonts.locator('h4').allInnerTexts(), ['FAVORITE', 'ALL FONTS'])
      assert.equal(await fonts.locator('section').first().locator('.kvd-tj-font-name').innerText(), 'Verdana')
      await fonts.locator('.kvd-tj-font-list').evaluate((el) => el.scrollTo(0, 0))
      await transitionsDone(page)
      await page.screenshot({ path: join(shots, 'en-font-menu.png') })
      await search.fill('zzz')
      assert.equal(await fonts.getByText('No font found').count(), 1)
      await search.fill(' GEOR ')
      await fonts.getByRole('button', { name: 'Georgia', exact: true }).click()
      assert.equal(await fonts.count(), 0)
      assert.match(await comment.innerHTML(), /font-family: Georgia/)

      // A stray click outside the drawer closes it; the typed notes come back with the trade.
      await comment.click()
      await page.keyboard.press('End')
      await page.keyboard.type(' later')
      await page.mouse.click(400, 700)
      await page.getByRole('complementary', { name: 'Trade details' }).waitFor({ state: 'detached' })
      await page.getByRole('button', { name: 'd1001' }).click()
      await loadedBox(page)
      assert.match(await comment.innerText(), /later$/)
      assert.equal(calls(host, 'write_trade_comment').length, 1)
      // Cancel drops them: the stored comment shows again next time.
      await page.getByRole('button', { name: 'Cancel' }).click()
      await page.getByRole('button', { name: 'd1001' }).click()
      await loadedBox(page)
      assert.doesNotMatch(await comment.innerText(), /later/)
      assert.equal(await comment.locator('span').first().evaluate((el) => getComputedStyle(el).color), 'rgb(211, 47, 47)')

      // Clearing the comment and saving sends the empty text; the file goes.
      await comment.click()
      await page.keyboard.press('Control+A')
      await page.keyboard.press('Delete')
      await page.getByRole('button', { name: 'Save' }).click()
      await page.getByRole('complementary', { name: 'Trade details' }).waitFor({ state: 'detached' })
      assert.equal(calls(host, 'write_trade_comment').at(-1).args.comment, '')
      assert.deepEqual(readdirSync(tradeFolder(host, 'd1001')), [])
      assert.deepEqual(problems, [])
    } finally {
      await host.close()
    }
  })

  test('outside the desktop shell every action shows the desktop-only text and hostile comments run nothing', async ({ page, problems }) => {
    const { url } = await fixture()
    // Without the page's script policy, so that only the comment format stands between a hostile
    // comment and the page.
    await page.route('**/*', async (route) => {
      const response = await route.fetch()
      const headers = { ...response.headers() }
      delete headers['content-security-policy']
      await route.fulfill({ response, headers })
    })
    await page.goto(url + '?open=d1001')
    await loadedBox(page)
    assert.equal(await errorLine(page).innerText(), 'Saving pictures and comments works in the desktop app only.')
    await page.locator('input[type="file"]').setInputFiles([picture(0)])
    await page.waitForFunction(() => document.querySelector('.kvd-tj-error')?.textContent?.includes('desktop app only'))
    assert.equal(await cells(page).count(), 0)
    await box(page).click()
    await page.keyboard.type('note')
    await page.getByRole('button', { name: 'Save' }).click()
    await page.waitForFunction(() => document.querySelector('.kvd-tj-error')?.textContent?.includes('desktop app only'))
    assert.equal(await page.getByRole('complementary', { name: 'Trade details' }).count(), 1, 'a failed save keeps the editor open')

    const results = await page.evaluate(async () => {
      const f = window.__journalFormat
      const hostile = [
        '<img src="/missing.png" onerror="window.__ran = 1">x',
        '<svg><image href="/missing.svg" onerror="window.__ran = 1"></image></svg>',
        '<script>window.__ran = 1</script>',
        '<iframe src="/missing.html"></iframe><object data="/missing.bin"></object>',
        '<style>@import "/missing.css"; body { background: url(/missing-bg.png) }</style>',
        '<link rel="stylesheet" href="/missing-link.css"><video poster="/missing-poster.png"></video>',
        '<span style="background:url(/missing-span.png);color:#abc">y</span>',
      ]
      const out = hostile.map((h) => f.sanitizeRichHtml(h))
      const shown = hostile.map((h) => f.commentToHtml('<!--kvd-rich-v1-->' + h))
      await new Promise((r) => setTimeout(r, 300))
      return { out, shown, ran: window.__ran ?? null, loaded: performance.getEntriesByType('resource').map((e) => e.name).filter((n) => n.includes('missing')) }
    })
    assert.equal(results.ran, null)
    assert.deepEqual(results.loaded, [])
    assert.deepEqual(results.shown, results.out)
    assert.deepEqual(results.out, [
      'x',
      '',
      'window.__ran = 1',
      '',
      '@import "/missing.css"; body { background: url(/missing-bg.png) }',
      '',
      '<span style="color:#abc">y</span>',
    ])
    assert.deepEqual(problems, [])
  })

  test('in Arabic the editor, its colour picker and the viewer are shown right to left', async ({ context }) => {
    const host = await startHost()
    try {
      const { page, problems } = await openLive(host, context, '?open=d1001&lang=ar')
      await loadedBox(page)
      await page.locator('input[type="file"]').setInputFiles([picture(0), picture(1), picture(2)])
      await waitForCells(page, 3)
      assert.equal((await page.locator('.kvd-tj-count').innerText()).replace(/[\u2066-\u2069]/g, ''), '3 / 4 صور')
      await box(page).click()
      await page.keyboard.type('دخلت الصفقة مبكرًا عند 1.0850')
      // Opened from the keyboard, the picker takes the focus on the current swatch.
      await page.getByRole('button', { name: 'لون النص' }).focus()
      await page.keyboard.press('Enter')
      const picker = page.getByRole('dialog', { name: 'لون النص' })
      await picker.waitFor()
      const swatch = picker.getByRole('button', { name: 'أزرق 6 · #2962ff' })
      assert.equal(await swatch.getAttribute('aria-pressed'), 'true')
      await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'أزرق 6 · #2962ff')
      // Arrow keys move across the palette mirrored: ArrowLeft goes to the next family.
      await page.keyboard.press('ArrowLeft')
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'بنفسجي 6 · #7b1fa2')
      await picker.getByRole('button', { name: 'إضافة لون مخصّص' }).click()
      await picker.getByRole('textbox', { name: 'HEX' }).fill('12')
      assert.equal(await picker.getByText('ليس لونًا صالحًا').count(), 1)
      await page.locator('.kvd-tj-pop-body').evaluate((el) => el.scrollTo(0, el.scrollHeight))
      await transitionsDone(page)
      await page.screenshot({ path: join(shots, 'ar-editor-color.png') })
      // Escape closes the form first and focuses "+", then the picker.
      await page.keyboard.press('Escape')
      assert.equal(await picker.getByRole('textbox', { name: 'HEX' }).count(), 0)
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'إضافة لون مخصّص')
      await page.keyboard.press('Escape')
      assert.equal(await picker.count(), 0)

      await page.getByRole('button', { name: 'فتح الصورة \u20662\u2069 من \u20663\u2069' }).click()
      const viewer = page.getByRole('dialog', { name: 'عارض الصور' })
      await viewer.waitFor()
      assert.equal(await viewer.getAttribute('dir'), 'rtl')
      await transitionsDone(page)
      await page.screenshot({ path: join(shots, 'ar-viewer.png') })
      await page.keyboard.press('Escape')
      assert.deepEqual(problems, [])
    } finally {
      await host.close()
    }
  })
})

// Update checks and the update notice card: in sample mode, against the default build (no feed
// configured), and against the loopback build, whose feed this file serves itself on
// 127.0.0.1:47613 with manifests signed by the loopback test key.
import assert from 'node:assert/strict'
import { createHash, createPrivateKey, sign } from 'node:crypto'
import { existsSync, readFileSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:http'
import { join } from 'node:path'
import { PAGE_DIR, defineTests, nav, openSettings, shotDir } from './harness.mjs'
import { startHost } from './live.mjs'

const LOOPBACK_BIN = process.env.KV_LOOPBACK_BIN || join(PAGE_DIR, '..', 'build-loopback-updates', 'bin')
const FEED_PORT = 47613
const SIGNING_TAG = 'gbxubdmwqpa-vldppbe-q27-o4'
// The loopback build's key pair: test data, never a release key.
const SEED = createHash('sha256').update('kestrelvane-loopback-updates').digest()
const KEY = createPrivateKey({ key: Buffer.concat([Buffer.from('302e020100300506032b657004220420', 'hex'), SEED]), format: 'der', type: 'pkcs8' })

const VERSION = '1.2.3'
const FILE = `/downloads/Kestrelvane-${VERSION}-x64.exe`
const IDENTIFIER = 'com.kestrelvane.dashboard-mt5'
const CHECK_EVERY_MS = 6 * 60 * 60 * 1000

/** A stand-in installer that writes its argument count and arguments, one a line, to `log`. */
const standIn = (log) => `#!/bin/sh\nprintf '%s\\n' "$#" "$@" > '${log}.part' && mv '${log}.part' '${log}'\n`

/** The feed's answer for `installer`; `tamper` signs a text other than the one sent. */
function manifest(installer, { tamper = false } = {}) {
  const bytes = Buffer.byteLength(installer)
  const sha256 = createHash('sha256').update(installer).digest('hex')
  const signed = JSON.stringify([SIGNING_TAG, VERSION, FILE, tamper ? bytes + 1 : bytes, sha256])
  const signature = sign(null, Buffer.from(signed), KEY).toString('base64url')
  return { text: JSON.stringify({ version: VERSION, file: FILE, bytes, sha256, signature }), sha256 }
}

/** The update endpoint: the feed and the installer it names; every request is recorded. */
async function startFeed(installer) {
  const feed = { body: manifest(installer).text, requests: [] }
  const server = createServer((req, res) => {
    feed.requests.push(req.method + ' ' + req.url)
    if (req.method === 'GET' && req.url === '/api/desktop/updates') res.writeHead(200, { 'Content-Type': 'application/json' }).end(feed.body)
    else if (req.method === 'GET' && req.url === FILE) res.writeHead(200, { 'Content-Length': Buffer.byteLength(installer) }).end(installer)
    else res.writeHead(404).end()
  })
  await new Promise((resolve, reject) => {
    server.once('error', reject)
    server.listen(FEED_PORT, '127.0.0.1', resolve)
  })
  feed.close = () => new Promise((resolve) => server.close(resolve))
  return feed
}

/** A loopback host, its stand-in installer, the feed offering it and the main window on a fake clock. */
async function loopbackWindow(context, base, { language } = {}) {
  const host = await startHost({ bin: LOOPBACK_BIN })
  const log = join(host.root, 'installer-args.txt')
  const installer = standIn(log)
  let feed = null
  try {
    feed = await startFeed(installer)
    if (language) await storeLanguage(context, language)
    await context.clock.install()
    const { page, problems } = await host.openWindow(context, base + '/')
    await page.getByRole('group', { name: 'Window controls' }).waitFor()
    const installed = join(host.env.XDG_STATE_HOME, IDENTIFIER, 'updates', manifest(installer).sha256, FILE.slice('/downloads/'.length))
    const close = async () => {
      await host.close()
      await feed.close()
    }
    return { host, feed, page, problems, installer, installed, log, close }
  } catch (e) {
    await host.close()
    await feed?.close()
    throw e
  }
}

const storeLanguage = (context, language) =>
  context.addInitScript((lang) => {
    const key = 'kestrelvane.prototype.settings'
    if (!localStorage.getItem(key)) localStorage.setItem(key, JSON.stringify({ version: 2, settings: { language: lang } }))
  }, language)

async function until(check, what, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs
  while (!check()) {
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + what)
    await new Promise((r) => setTimeout(r, 25))
  }
}

const card = (page) => page.locator('.kvd-update-notice')
const count = (host, cmd) => host.commands().filter((c) => c.cmd === cmd).length

/** The card sits 20 px from the bottom and from the inline-end side, at most 365 px wide. */
async function assertCorner(page, side) {
  const box = await card(page).boundingBox()
  const { width, height } = page.viewportSize()
  assert.ok(box.width <= 365 && box.width > 300, JSON.stringify(box))
  assert.ok(Math.abs(box.y + box.height - (height - 20)) < 1, JSON.stringify(box))
  const edge = side === 'right' ? width - 20 - (box.x + box.width) : box.x - 20
  assert.ok(Math.abs(edge) < 1, side + ' ' + JSON.stringify(box))
}

export default defineTests((test) => {
  test('in sample mode "Check and download now" says updates are not configured, without a call or a card', async ({ page, base, problems }) => {
    await page.goto(base + '/')
    await openSettings(page)
    const requests = []
    // The page's own code chunks may still arrive after the first paint; they are not calls.
    page.on('request', (r) => { if (!r.url().startsWith(base + '/assets/')) requests.push(r.url()) })
    await page.getByRole('button', { name: 'Check and download now' }).click()
    await page.locator('.kvd-update-status').filter({ hasText: 'Update verification is not configured in this build.' }).waitFor()
    assert.equal(await page.evaluate(() => '__KESTRELVANE_SHELL__' in globalThis), false)
    assert.deepEqual(requests, [])
    assert.equal(await card(page).count(), 0)
    assert.deepEqual(problems, [])
  })

  test('the default build answers the first check with the disabled text', async ({ context, base }) => {
    const host = await startHost()
    try {
      await context.clock.install()
      const { page, problems } = await host.openWindow(context, base + '/')
      await openSettings(page)
      await context.clock.fastForward(15_000)
      await page.locator('.kvd-update-status').filter({ hasText: 'Update verification is not configured in this build.' }).waitFor()
      assert.equal(count(host, 'download_update'), 1)
      assert.equal(count(host, 'claim_update_notice'), 0)
      assert.equal(await card(page).count(), 0)
      assert.deepEqual(problems, [])
    } finally {
      await host.close()
    }
  })

  if (!process.env.KV_LOOPBACK_BIN && !existsSync(join(LOOPBACK_BIN, 'kestrelvane-invoke'))) {
    console.error(`updates: the loopback tests need ${LOOPBACK_BIN} (cmake --preset loopback-updates); not run`)
    return
  }

  test(
    'loopback: the first check shows the card; a refused install keeps it with its line; Update starts setup with /UPDATE',
    async ({ context, base }) => {
      const w = await loopbackWindow(context, base)
      const { host, feed, page, problems } = w
      try {
        await context.clock.fastForward(15_000)
        const notice = page.getByRole('region', { name: `Ready to install · Kestrelvane ${VERSION}` })
        await notice.waitFor()
        assert.deepEqual(feed.requests, ['GET /api/desktop/updates', 'GET ' + FILE])
        assert.deepEqual(
          host.commands().map((c) => [c.window, c.cmd, c.args]),
          [
            ['main', 'download_update', {}],
            ['main', 'claim_update_notice', { version: VERSION }],
          ],
        )
        assert.equal(await notice.locator('[dir="ltr"]').innerText(), `Kestrelvane ${VERSION}`)
        await assertCorner(page, 'right')
        await page.screenshot({ path: join(shotDir('updates'), 'en-card.png') })

        // The downloaded installer changes on disk: the host refuses to start it.
        const bytes = readFileSync(w.installed)
        writeFileSync(w.installed, Buffer.from(bytes.toString().replace('printf', 'printF')))
        await notice.getByRole('button', { name: 'Update' }).click()
        await notice.getByRole('alert').filter({ hasText: 'Could not start setup. Check for updates again in Settings.' }).waitFor()
        assert.equal(await notice.getByRole('button', { name: 'Update' }).isEnabled(), true)
        assert.equal(existsSync(w.log), false)
        await page.screenshot({ path: join(shotDir('updates'), 'en-card-failed.png') })

        writeFileSync(w.installed, bytes)
        await notice.getByRole('button', { name: 'Update' }).click()
        await card(page).waitFor({ state: 'detached' })
        await until(() => existsSync(w.log), 'the stand-in installer to run')
        assert.equal(readFileSync(w.log, 'utf8'), '1\n/UPDATE\n')
        assert.deepEqual(
          host.commands().filter((c) => c.cmd === 'install_update').map((c) => c.args),
          [{ version: VERSION }, { version: VERSION }],
        )
        assert.deepEqual(problems, [])
      } finally {
        await w.close()
      }
    },
    { serial: true },
  )

  test(
    'loopback: the card mirrors in Arabic; after Later a check shows no new card; a badly signed manifest fails with its code',
    async ({ context, base }) => {
      const w = await loopbackWindow(context, base, { language: 'ar' })
      const { host, feed, page, problems } = w
      try {
        await context.clock.fastForward(15_000)
        const notice = page.getByRole('region', { name: `جاهز للتثبيت · Kestrelvane ${VERSION}` })
        await notice.waitFor()
        await assertCorner(page, 'left')
        await page.screenshot({ path: join(shotDir('updates'), 'ar-card.png') })

        await notice.getByRole('button', { name: 'لاحقًا' }).click()
        await card(page).waitFor({ state: 'detached' })
        await context.clock.fastForward(CHECK_EVERY_MS)
        await host.waitForCalls(() => count(host, 'claim_update_notice') === 2)
        await nav(page, 'الإعدادات').click()
        const status = page.locator('.kvd-update-status')
        await status.filter({ hasText: `جاهز للتثبيت ${VERSION}` }).waitFor()
        assert.equal(await card(page).count(), 0)
        assert.equal(count(host, 'download_update'), 2)

        feed.body = manifest(w.installer, { tamper: true }).text
        await page.getByRole('button', { name: 'تحقق ونزّل الآن' }).click()
        await status.filter({ hasText: 'تعذر التحقق من التحديث أو تنزيله. feed_verify' }).waitFor()
        assert.equal(await status.locator('[dir="ltr"]').innerText(), 'feed_verify')
        assert.equal(count(host, 'claim_update_notice'), 2)
        assert.equal(await card(page).count(), 0)
        assert.deepEqual(problems, [])
      } finally {
        await w.close()
      }
    },
    { serial: true },
  )
})

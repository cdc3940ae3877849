// The live accounts: a page bridged to the command harness restores a stored terminal by itself,
// keeps reading it, follows the terminal's stop and start, and switches it from the account bar;
// outside the host the page sends nothing and leaves the stored list alone.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, nav, shotDir } from './harness.mjs'
import { SIM, startHost } from './live.mjs'

const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'
const SETTINGS_KEY = 'kestrelvane.prototype.settings'
const shots = shotDir('live-accounts')

/** Seeds the page's storage before its own code runs. */
function seed(context, items) {
  return context.addInitScript((entries) => {
    for (const [k, v] of entries) localStorage.setItem(k, v)
  }, Object.entries(items))
}

const statusChip = (page) => page.locator('.kvd-live-account-bar .kvd-chip').nth(1)
// The trade history's pages are snapshot reads too; these tests follow the session loop's.
const isHistoryRead = (c) => c.cmd === 'read_mt5_account_snapshot' && c.args.scope === 'history'
const sent = (host, cmd) => host.calls.filter((c) => c.cmd === cmd && !isHistoryRead(c))

/** Milliseconds between successive calls of a command from `from` on. */
function gaps(host, cmd, from = 0) {
  const at = sent(host, cmd)
    .filter((c) => c.at >= from)
    .map((c) => c.at)
  return at.slice(1).map((t, i) => t - at[i])
}

export default defineTests((test) => {
  test('restores the stored terminal, reads it every 3 s, follows its stop and start, and switches from the bar', async ({ context, base }) => {
    const host = await startHost()
    try {
      const term = await host.terminal()
      await seed(context, { [LIVE_TERMINALS_KEY]: JSON.stringify({ paths: [term.path], active: term.path }) })
      const { page, problems } = await host.openWindow(context, base + '/')
      const select = page.getByLabel('Active account', { exact: true })
      await page.locator('.kvd-live-account-bar').getByText('MT5 · Connected').waitFor()
      assert.equal(await page.locator('.kvd-live-account-bar .kvd-identity').textContent(), `${SIM.DEMO} · #${SIM.MAIN_LOGIN} · Kestrel Markets Ltd · ${term.path}`)
      assert.deepEqual(await select.locator('option').allInnerTexts(), [
        `#${SIM.MAIN_LOGIN} · ${SIM.DEMO} · Demo · USD`,
        `#${SIM.EURO_LOGIN} · ${SIM.DEMO} · Stored profile`,
        `#${SIM.LIVE_LOGIN} · ${SIM.LIVE} · Stored profile`,
      ])
      await page.screenshot({ path: join(shots, 'en-connected.png') })

      // Restore: listing and discovery of the stored path, then the loop: discovery, reads; the
      // watcher observes beside them.
      const first = host.commands().filter((c) => c.cmd !== 'observe_mt5_terminal_process' && !isHistoryRead(c)).slice(0, 4)
      assert.deepEqual(
        first.map((c) => c.cmd),
        ['list_mt5_stored_accounts', 'discover_mt5_terminal', 'discover_mt5_terminal', 'read_mt5_account_snapshot'],
      )
      for (const c of first) assert.equal(c.args.terminalPath ?? c.args.context.terminalPath, term.path)
      assert.deepEqual(sent(host, 'observe_mt5_terminal_process')[0].args, { terminalPath: term.path })

      // Reads and observations go on about every 3 s, never closer (a pass on a loaded machine
      // can take seconds of its own, and history pages share the queue).
      await host.waitForCalls(() => sent(host, 'read_mt5_account_snapshot').length >= 4 && sent(host, 'observe_mt5_terminal_process').length >= 4)
      for (const cmd of ['read_mt5_account_snapshot', 'observe_mt5_terminal_process']) {
        for (const g of gaps(host, cmd)) assert.ok(g >= 2950 && g < 12000, `${cmd} gap ${g} ms`)
      }
      assert.equal(sent(host, 'discover_mt5_terminal').length, 2)

      // The terminal stops: the account and its bar stay, marked; each pass discovers again.
      await term.stop()
      const stoppedAt = Date.now()
      await page.locator('.kvd-live-account-bar').getByText('MT5 · Not updated').waitFor({ timeout: 15000 })
      assert.equal(await select.inputValue(), JSON.stringify([term.path.toLowerCase(), SIM.MAIN_LOGIN, SIM.DEMO]))
      await host.waitForCalls(() => sent(host, 'discover_mt5_terminal').filter((c) => c.at > stoppedAt).length >= 2)
      for (const g of gaps(host, 'discover_mt5_terminal', stoppedAt)) assert.ok(g >= 2950 && g < 12000, `rediscovery gap ${g} ms`)
      await page.screenshot({ path: join(shots, 'en-stopped.png') })

      // It starts again: connected with no user action.
      await term.start()
      await page.locator('.kvd-live-account-bar').getByText('MT5 · Connected').waitFor({ timeout: 15000 })
      // The watcher saw the old run end and a new one begin: one alert each, for this account.
      const mainKey = JSON.stringify([term.path.toLowerCase(), SIM.MAIN_LOGIN, SIM.DEMO])
      const processAlerts = () =>
        page.evaluate(() =>
          Object.keys(localStorage)
            .filter((k) => k.startsWith('kestrelvane.alerts.v1:'))
            .map((k) => JSON.parse(localStorage.getItem(k)))
            .filter((a) => a.kind.startsWith('terminal-'))
            .map((a) => [a.accountKey, a.kind, a.id.split(':')[0]]),
        )
      await page.waitForFunction(() => Object.keys(localStorage).some((k) => k.includes('terminal-started:')), null, { timeout: 10000 })
      assert.deepEqual((await processAlerts()).sort(), [
        [mainKey, 'terminal-started', 'terminal-started'],
        [mainKey, 'terminal-stopped', 'terminal-stopped'],
      ])

      // A stored account chosen in the bar: the switch is seen through, slowed so its state shows.
      term.control({ terminal: { delayMs: { login: 4000 } } })
      await select.selectOption({ label: `#${SIM.EURO_LOGIN} · ${SIM.DEMO} · Stored profile` })
      await page.locator('.kvd-live-account-bar').getByText('MT5 · Switching…').waitFor()
      assert.equal(await select.isDisabled(), true)
      await page.screenshot({ path: join(shots, 'en-switching.png') })
      await page.locator('.kvd-live-account-bar').getByText('MT5 · Connected').waitFor({ timeout: 30000 })
      term.clearControl()
      assert.equal(await select.isDisabled(), false)
      assert.equal(await page.locator('.kvd-live-account-bar .kvd-identity').textContent(), `${SIM.DEMO} · #${SIM.EURO_LOGIN} · Kestrel Markets Ltd · ${term.path}`)
      assert.equal((await select.locator('option:checked').innerText()).trim(), `#${SIM.EURO_LOGIN} · ${SIM.DEMO} · Demo · EUR`)
      assert.deepEqual(
        sent(host, 'switch_mt5_account').map((c) => c.args),
        [{ terminalPath: term.path, login: SIM.EURO_LOGIN, server: SIM.DEMO }],
      )
      await host.waitForCalls(() => sent(host, 'read_mt5_account_snapshot').some((c) => c.args.context.login === SIM.EURO_LOGIN))
      // The list remembers the terminal; the active account's terminal is the same one.
      const stored = await page.evaluate((k) => localStorage.getItem(k), LIVE_TERMINALS_KEY)
      assert.equal(stored, JSON.stringify({ paths: [term.path], active: term.path }))
      assert.deepEqual(problems, [])
    } finally {
      await host.close()
    }
  })

  test('shows the live bar in Arabic, right to left, with the account left to right', async ({ context, base }) => {
    const host = await startHost()
    try {
      const term = await host.terminal({ seed: 2 })
      await seed(context, {
        [LIVE_TERMINALS_KEY]: JSON.stringify({ paths: [term.path], active: term.path }),
        [SETTINGS_KEY]: JSON.stringify({ version: 2, settings: { language: 'ar' } }),
      })
      const { page, problems } = await host.openWindow(context, base + '/')
      const bar = page.locator('.kvd-live-account-bar')
      await bar.getByText('MT5 · متصل').waitFor()
      assert.equal(await page.locator('.kvd').first().getAttribute('dir'), 'rtl')
      assert.equal(await bar.locator('.kvd-identity').getAttribute('dir'), 'ltr')
      await page.screenshot({ path: join(shots, 'ar-connected.png') })
      term.control({ terminal: { delayMs: { login: 4000 } } })
      await bar.locator('select').selectOption({ index: 2 })
      await bar.getByText('MT5 · جارٍ التبديل…').waitFor()
      await page.screenshot({ path: join(shots, 'ar-switching.png') })
      await bar.getByText('حساب حقيقي').waitFor({ timeout: 30000 })
      await bar.getByText('MT5 · متصل').waitFor()
      await page.screenshot({ path: join(shots, 'ar-real.png') })
      assert.deepEqual(problems, [])
    } finally {
      await host.close()
    }
  })

  test('without a stored terminal offers "Connect a terminal", which opens the Account page', async ({ context, base }) => {
    const host = await startHost()
    try {
      const { page, problems } = await host.openWindow(context, base + '/')
      const bar = page.locator('.kvd-live-account-bar')
      await bar.getByText('No MT5 terminal connected').waitFor()
      await page.screenshot({ path: join(shots, 'en-no-terminal.png') })
      await bar.getByRole('button', { name: 'Connect a terminal' }).click()
      await page.getByRole('heading', { level: 1, name: 'Account' }).waitFor()
      assert.deepEqual(host.commands(), [])
      assert.deepEqual(problems, [])
    } finally {
      await host.close()
    }
  })

  test('in sample mode sends nothing, keeps the sample bar and leaves a stored list untouched', async ({ page, context, base, problems }) => {
    const doc = JSON.stringify({ paths: ['C:\\MT5\\terminal64.exe'], active: 'C:\\MT5\\terminal64.exe' })
    await seed(context, { [LIVE_TERMINALS_KEY]: doc })
    const requests = []
    page.on('request', (r) => requests.push(new URL(r.url()).origin))
    await page.goto(base + '/')
    assert.equal(await page.getByLabel('Active account', { exact: true }).inputValue(), 'acc-1')
    assert.ok(await page.getByText('SampleMarkets-Demo').isVisible())
    assert.equal(await page.locator('.kvd-live-account-bar').count(), 0)
    for (const entry of ['Portfolio', 'Account', 'Dashboard']) {
      await nav(page, entry).click()
      assert.equal(await page.getByLabel('Active account', { exact: true }).inputValue(), 'acc-1')
    }
    await page.waitForTimeout(3500)
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), LIVE_TERMINALS_KEY), doc)
    assert.deepEqual([...new Set(requests)], [base])
    assert.deepEqual(problems, [])
  })
})

// The Account screen and the Dashboard against simulated terminals: connecting by a typed or
// quoted path, the text of each failure, making a stored account active, the Dashboard's figures
// and positions, and the notes of a Real account.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, heading, nav, shotDir } from './harness.mjs'
import { SIM, startHost } from './live.mjs'

const shots = shotDir('live-account-dashboard')
const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'
const ORDER_COMMANDS = /^(open|close|modify|cancel|place)_|_order$|_position$/

const message = async (page) => (await page.locator('.kvd-connect-message').innerText()).replace(/\n+/g, '\n')
const sent = (host, cmd) => host.calls.filter((c) => c.cmd === cmd)
const card = (page, name) => page.getByRole('region', { name, exact: true })
const row = (page, login) => page.locator('.kvd-account-row').filter({ has: page.getByText('#' + login, { exact: true }) })

/** Types a path and presses Enter, then waits until the card is no longer busy. */
async function connect(page, path) {
  const field = page.getByLabel('MT5 terminal')
  await field.fill(path)
  await field.press('Enter')
  await page.waitForFunction(() => !document.querySelector('.kvd-connect[aria-busy]'), null, { timeout: 30000 })
}

export default defineTests((test) => {
  test('connects a typed and a quoted path, and says why a wrong file, a missing terminal or module fails', async ({ context, base }) => {
    // The file chooser is cancelled: Browse then does nothing.
    const host = await startHost({ env: { KV_INVOKE_FILE_ANSWERS: '[null]' } })
    try {
      const term = await host.terminal()
      const stopped = await host.terminal({ name: 'stopped', start: false })
      const noModule = await host.terminal({ name: 'nomodule', start: false })
      noModule.control({ moduleMissing: true })
      const { page, problems } = await host.openWindow(context, base + '/')
      await nav(page, 'Account').click()
      await heading(page).filter({ hasText: 'Account' }).waitFor()
      const intro = await message(page)

      await page.getByRole('button', { name: 'Browse…' }).click()
      await host.waitForCalls(() => sent(host, 'pick_mt5_terminal').length === 1)
      await page.waitForFunction(() => !document.querySelector('.kvd-connect[aria-busy]'))
      assert.equal(await message(page), intro)

      // The page refuses a file that is not terminal64.exe without asking the host.
      await connect(page, join(term.folder, 'simulator.json'))
      assert.equal(await message(page), 'Choose the terminal64.exe file of an installed MT5 terminal.')
      assert.equal(sent(host, 'discover_mt5_terminal').length, 0)

      const failures = [
        [join(host.root, 'nowhere', 'terminal64.exe'), 'Choose the terminal64.exe file of an installed MT5 terminal.'],
        [stopped.path, "The terminal didn't start or didn't answer. Open MT5, wait until it has loaded, then try again."],
        [
          noModule.path,
          "The MT5 connection component isn't installed on this computer. Install it with the command below, then try again.\nInstall command: py -3.11 -m pip install MetaTrader5",
        ],
      ]
      for (const [path, text] of failures) {
        await connect(page, path)
        assert.equal(await message(page), text, path)
        assert.equal(await page.getByLabel('MT5 terminal').inputValue(), path)
      }
      // Its stored accounts could not be listed either, for the same reason.
      const listing = page.locator('.kvd-terminal').filter({ hasText: noModule.path })
      assert.match(await listing.getByRole('alert').innerText(), /^The stored accounts of this terminal couldn't be listed\.[^]*Install command: py -3\.11 -m pip install MetaTrader5$/)
      await page.screenshot({ path: join(shots, 'en-module-missing.png') })
      // A terminal that failed stays listed until removed.
      assert.equal(await page.locator('.kvd-terminal').count(), 3)
      await page.getByRole('button', { name: `Remove the terminal ${stopped.path} and its accounts from this list` }).click()
      assert.equal(await page.locator('.kvd-terminal').count(), 2)

      await connect(page, term.path)
      assert.equal(await message(page), `Connected · #${SIM.MAIN_LOGIN} · ${SIM.DEMO}`)
      assert.equal(await page.getByLabel('MT5 terminal').inputValue(), '')
      await connect(page, `  "${term.path}" `)
      assert.equal(await message(page), `Connected · #${SIM.MAIN_LOGIN} · ${SIM.DEMO}`)
      await row(page, SIM.EURO_LOGIN).waitFor()
      const chips = (login) => row(page, login).locator('.kvd-chip').allInnerTexts()
      assert.deepEqual(await chips(SIM.MAIN_LOGIN), ['Demo', 'Connected'])
      assert.deepEqual(await chips(SIM.LIVE_LOGIN), ['Stored profile', 'Not signed in'])
      assert.deepEqual(await page.locator('.kvd-permissions .kvd-kv-value').allInnerTexts(), ['Allowed', 'Allowed'])
      await page.screenshot({ path: join(shots, 'en-connected.png') })

      // The host got each path as typed, the quotes taken off.
      assert.deepEqual(
        sent(host, 'discover_mt5_terminal')
          .slice(0, 5)
          .map((c) => c.args.terminalPath),
        [failures[0][0], stopped.path, noModule.path, term.path, term.path],
      )
      assert.equal(host.commands().filter((c) => ORDER_COMMANDS.test(c.cmd)).length, 0)
      assert.deepEqual(problems, [])
    } finally {
      await host.close()
    }
  })

  test('shows the Dashboard of the active account, makes a stored Real account active, and tells what orders do there', async ({ context, base }) => {
    const host = await startHost()
    try {
      const term = await host.terminal()
      await context.addInitScript(
        ([key, doc]) => localStorage.setItem(key, doc),
        [LIVE_TERMINALS_KEY, JSON.stringify({ paths: [term.path], active: term.path })],
      )
      const { page, problems } = await host.openWindow(context, base + '/')
      await page.setViewportSize({ width: 1440, height: 1500 })
      const trades = card(page, 'Open trades')
      await trades.locator('tbody tr').first().waitFor({ timeout: 20000 })

      // Tiles in the account's currency, one row per open position of the snapshot.
      const identity = (await host.call('discover_mt5_terminal', { terminalPath: term.path })).value.identity
      const money = (v) => '$' + v.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })
      assert.equal(await page.locator('.kvd-kpi').first().innerText(), `Balance\n${money(identity.balance)}\nAccount currency USD`)
      assert.match(await page.locator('.kvd-kpi').nth(1).innerText(), /^Equity\n\$[\d,]+\.\d\d\n[+−]?\$[\d,]+\.\d\d floating$/)
      const symbols = await trades.locator('tbody td.is-symbol').allInnerTexts()
      assert.deepEqual([...symbols].sort(), ['EURUSD', 'US500', 'USDJPY', 'XAUUSD'])
      assert.equal(await trades.locator('.kvd-box-count').textContent(), 'Count: 4')
      assert.deepEqual(await trades.getByRole('button').allInnerTexts(), ['Reset Scale'])
      // Volatility follows the closed trades of the full history, with the daily quotes the chart
      // data store reads for those symbols.
      await card(page, 'Volatility').getByRole('listitem').nth(2).waitFor({ timeout: 20000 })
      const volatility = card(page, 'Volatility').getByRole('listitem')
      for (let tries = 0; (await volatility.allInnerTexts()).some((l) => l.includes('Loading')); tries++) {
        assert.ok(tries < 200, 'daily quotes arrive')
        await page.waitForTimeout(100)
      }
      for (const line of await card(page, 'Volatility').getByRole('listitem').allInnerTexts()) assert.match(line, /^\S+\nBid \d[\d,]*(\.\d+)?\n[+−]?\d+\.\d\d%$/)
      assert.equal(await page.locator('.kvd-real-note').count(), 0)
      await page.screenshot({ path: join(shots, 'en-dashboard.png') })

      // The stored Real account is made active from the Account page: the terminal switches.
      await nav(page, 'Account').click()
      await row(page, SIM.LIVE_LOGIN).getByRole('button', { name: `Make #${SIM.LIVE_LOGIN} · ${SIM.LIVE} the active account` }).click()
      await page.locator('.kvd-switch-note').waitFor()
      await row(page, SIM.LIVE_LOGIN)
        .getByRole('button', { name: `#${SIM.LIVE_LOGIN} · ${SIM.LIVE} is the active account` })
        .waitFor({ timeout: 45000 })
      assert.deepEqual(
        sent(host, 'switch_mt5_account').map((c) => c.args),
        [{ terminalPath: term.path, login: SIM.LIVE_LOGIN, server: SIM.LIVE }],
      )
      assert.equal(
        await page.locator('.kvd-real-note').innerText(),
        `Real account. #${SIM.LIVE_LOGIN} · ${SIM.LIVE} trades real money. Orders you send from Kestrelvane are executed on this account through its MT5 terminal.`,
      )
      assert.equal(
        await page.locator('.kvd-account-closing').innerText(),
        'Kestrelvane sends an order only when you ask for it: to open, change, cancel or close a trade, and shows the answer MT5 gives. It never asks for or stores an MT5 password. Making another account active signs the terminal in with the password saved in MT5.',
      )
      await page.screenshot({ path: join(shots, 'en-account-real.png') })

      await nav(page, 'Dashboard').click()
      assert.equal(
        await page.locator('.kvd-real-note').innerText(),
        `#${SIM.LIVE_LOGIN} · ${SIM.LIVE} trades real money. Orders you send from Kestrelvane are executed on this account through its MT5 terminal.`,
      )
      await trades.getByText('No open trades').waitFor({ timeout: 20000 })
      await page.screenshot({ path: join(shots, 'en-dashboard-real.png') })
      assert.equal(host.commands().filter((c) => ORDER_COMMANDS.test(c.cmd)).length, 0)
      assert.deepEqual(problems, [])
    } finally {
      await host.close()
    }
  })
})

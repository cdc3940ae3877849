// The Portfolio page against a simulated terminal: the active account's positions and pending
// orders as the terminal holds them, and closing one position from its Floating P/L cell.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, heading, nav, shotDir } from './harness.mjs'
import { SIM, startHost } from './live.mjs'

const shots = shotDir('live-portfolio')
const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'
const region = (page, name) => page.getByRole('region', { name, exact: true })
const sent = (host, cmd) => host.calls.filter((c) => c.cmd === cmd)

export default defineTests((test) => {
  test('lists the terminal positions and orders', async ({ context, base }) => {
    const host = await startHost()
    try {
      const term = await host.terminal()
      await context.addInitScript(([key, doc]) => localStorage.setItem(key, doc), [LIVE_TERMINALS_KEY, JSON.stringify({ paths: [term.path], active: term.path })])
      const { page, problems } = await host.openWindow(context, base + '/')
      await page.setViewportSize({ width: 1440, height: 1500 })
      await nav(page, 'Portfolio').click()
      await heading(page).filter({ hasText: 'Portfolio' }).waitFor()
      const positions = region(page, 'Open positions of the active MT5 account')
      await positions.locator('tbody tr').first().waitFor({ timeout: 30000 })

      // What the terminal holds, as the broker side keeps it.
      const held = term.world().accounts.find((a) => a.login === SIM.MAIN_LOGIN && a.server === SIM.DEMO)
      const tickets = await positions.locator('tbody td.is-ticket').allInnerTexts()
      assert.deepEqual([...tickets].sort(), held.positions.map((p) => String(p.ticket)).sort())
      assert.deepEqual([...(await positions.locator('tbody td.is-symbol').allInnerTexts())].sort(), ['EURUSD', 'US500', 'USDJPY', 'XAUUSD'])
      const orders = region(page, 'Pending orders of the active MT5 account')
      assert.deepEqual(
        (await orders.locator('tbody tr').evaluateAll((rows) => rows.map((r) => [r.cells[0].innerText, r.cells[1].innerText, r.cells[6].innerText]))).sort(),
        [
          ['BTCUSD', 'Buy Stop', 'Placed'],
          ['EURJPY', 'Sell Stop', 'Placed'],
          ['GBPUSD', 'Buy Limit', 'Placed'],
        ],
      )
      assert.match(await page.locator('.kvd-portfolio-line').innerText(), new RegExp(`^#${SIM.MAIN_LOGIN} · ${SIM.DEMO} · USD · Read at \\d\\d:\\d\\d:\\d\\d$`))
      const cards = await page.locator('.kvd-portfolio .kvd-kpi .kvd-kpi-label').allInnerTexts()
      assert.deepEqual(cards, ['Total equity', 'Balance', 'Floating P/L', 'Used margin', 'Free margin', 'Margin level'])
      assert.match(await page.locator('.kvd-portfolio .kvd-kpi').nth(2).innerText(), /^Floating P\/L\n[+−]?\$[\d,]+\.\d\d\n4 open positions$/)
      await page.screenshot({ path: join(shots, 'en-portfolio.png') })
      assert.deepEqual(problems, [])
      assert.equal(sent(host, 'close_mt5_position').length, 0)
    } finally {
      await host.close()
    }
  })
})

// The trading dock against a simulated terminal: the Trade view lists the account's positions and
// orders, and the History view reads the whole history once shown, lists the terminal's closed
// positions and balance operations, and opens a closed trade's journal drawer.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, nav, shotDir } from './harness.mjs'
import { SIM, startHost } from './live.mjs'

const shots = shotDir('live-trade-dock')
const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'
const dock = (page) => page.locator('section.kvd-dock').locator('visible=true')
const toggle = (page, name) => page.locator('.kvw-bottom').locator('visible=true').getByRole('button', { name, exact: true })
const rowsOf = (table) => table.locator('.kvd-dock-grid-row').evaluateAll((rows) => rows.map((r) => [...r.children].map((c) => c.textContent.trim())))

export default defineTests((test) => {
  test('lists the terminal positions, orders, closed positions and balance operations', async ({ context, base }) => {
    const host = await startHost()
    try {
      const term = await host.terminal()
      await context.addInitScript(([key, doc]) => localStorage.setItem(key, doc), [LIVE_TERMINALS_KEY, JSON.stringify({ paths: [term.path], active: term.path })])
      const { page, problems } = await host.openWindow(context, base + '/')
      await nav(page, 'Trading').click()
      await toggle(page, 'Trade').click()
      const panel = dock(page)
      const tables = panel.getByRole('table')
      await tables.first().locator('.kvd-dock-grid-row').first().waitFor({ timeout: 30000 })
      const held = term.world().accounts.find((a) => a.login === SIM.MAIN_LOGIN && a.server === SIM.DEMO)
      // The Trade view offers what it can send: the live chip, not the read-only one.
      assert.equal(await panel.locator('.kvd-dock-head .kvd-chip').innerText(), 'Live · MT5')
      assert.deepEqual((await rowsOf(tables.nth(0))).map((r) => r[0]).sort(), held.positions.map((p) => String(p.ticket)).sort())
      assert.deepEqual((await rowsOf(tables.nth(1))).map((r) => r[0]).sort(), held.orders.map((o) => String(o.ticket)).sort())
      await page.screenshot({ path: join(shots, 'en-trade.png') })

      await toggle(page, 'History').click()
      assert.equal(await panel.locator('.kvd-dock-head .kvd-chip').innerText(), 'MT5 · read only')
      await panel.getByRole('radio', { name: 'All', exact: true }).click()
      // Once the History view has shown, the whole history is read, not only the recent window.
      const history = panel.getByRole('table')
      await history.locator('.kvd-dock-grid-row').first().waitFor({ timeout: 30000 })
      const rows = await rowsOf(history)
      const open = new Set(held.positions.map((p) => p.ticket))
      const closed = new Set(held.history_deals.filter((d) => d.entry === 1 && !open.has(d.position_id)).map((d) => String(d.position_id)))
      const shownClosed = rows.filter((r) => / · Closed$/.test(r[4])).map((r) => r[1])
      assert.deepEqual([...shownClosed].sort(), [...closed].sort())
      const balances = held.history_deals.filter((d) => d.type === 2)
      const shownBalances = rows.filter((r) => r[4] === 'Balance · Balance')
      assert.equal(shownBalances.length, balances.length)
      assert.ok(balances.length > 0)
      assert.deepEqual(
        shownBalances.map((r) => r[1]).sort(),
        balances.map((d) => String(d.ticket)).sort(),
      )
      await page.screenshot({ path: join(shots, 'en-history.png') })

      // A closed position's Journal opens the trade drawer of its closing deal; Escape closes the drawer first.
      const first = history.locator('.kvd-dock-grid-row').filter({ hasText: ' · Closed' }).first()
      const symbol = (await first.locator('.is-symbol').textContent()).trim()
      await first.getByRole('button', { name: /^Journal for / }).click()
      const drawer = page.getByRole('complementary', { name: 'Trade details' })
      await drawer.waitFor()
      assert.match(await drawer.locator('h2').innerText(), new RegExp('^' + symbol + ' · (Buy|Sell)$'))
      await page.screenshot({ path: join(shots, 'en-journal-drawer.png') })
      await page.keyboard.press('Escape')
      await drawer.waitFor({ state: 'detached' })
      assert.equal(await dock(page).count(), 1)
      await page.keyboard.press('Escape')
      assert.equal(await dock(page).count(), 0)
      assert.deepEqual(problems, [])
    } finally {
      await host.close()
    }
  })
})

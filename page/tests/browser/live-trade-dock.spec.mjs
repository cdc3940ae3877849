// The trading dock against a simulated terminal: the Trade view lists the account's positions and
// orders, and the History view reads the whole history once shown, lists the terminal's closed
// positions and balance operations, and opens a closed trade's journal drawer; the Trade view
// closes a position and cancels pending orders, with their status lines.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, nav, shotDir } from './harness.mjs'
import { SIM, withStoredTerminal } from './live.mjs'

const shots = shotDir('live-trade-dock')
const dock = (page) => page.locator('section.kvd-dock').locator('visible=true')
const toggle = (page, name) => page.locator('.kvw-bottom').locator('visible=true').getByRole('button', { name, exact: true })
const sent = (host, cmd) => host.calls.filter((c) => c.cmd === cmd)
const held = (term) => term.world().accounts.find((a) => a.login === SIM.MAIN_LOGIN && a.server === SIM.DEMO)
const rowsOf = (table) => table.locator('.kvd-dock-grid-row').evaluateAll((rows) => rows.map((r) => [...r.children].map((c) => c.textContent.trim())))

export default defineTests((test) => {
  test('lists the terminal positions, orders, closed positions and balance operations', async ({ context, base }) => {
    await withStoredTerminal(context, base + '/', async ({ host, term, page, problems }) => {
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
    })
  })

  test('closes a position and cancels pending orders from the Trade view, with their status lines', async ({ context, base }) => {
    await withStoredTerminal(context, base + '/', async ({ host, term, page, problems }) => {
      await nav(page, 'Trading').click()
      await toggle(page, 'Trade').click()
      const panel = dock(page)
      const [positions, orders] = [panel.getByRole('table').nth(0), panel.getByRole('table').nth(1)]
      await positions.locator('.kvd-dock-grid-row').first().waitFor({ timeout: 30000 })
      const status = panel.locator('.kvd-dock-status')
      const ticketsOf = async (table) => (await rowsOf(table)).map((r) => r[0])

      // Close: the status line tells the outcome with MT5's details, and the row leaves with the next read.
      const position = held(term).positions.find((p) => p.symbol === 'EURUSD')
      await panel.getByRole('button', { name: 'Close position ' + position.ticket, exact: true }).click()
      await status.filter({ hasText: 'Position ' + position.ticket + ' is closed.' }).waitFor({ timeout: 20000 })
      assert.match(await status.first().innerText(), /^Position \d+ is closed\.\s*retcode 10009 · order \d+ · deal \d+/)
      await page.screenshot({ path: join(shots, 'en-closed.png') })
      assert.deepEqual(sent(host, 'close_mt5_position').map((c) => c.args.ticket), [position.ticket])
      await page.waitForFunction((t) => ![...document.querySelectorAll('section.kvd-dock .kvd-dock-grid-row')].some((r) => r.children[0].textContent.trim() === t), String(position.ticket))
      assert.ok(!held(term).positions.some((p) => p.ticket === position.ticket))
      // The closed line fades and goes.
      await status.waitFor({ state: 'detached', timeout: 10000 })

      // Cancel: the order is cancelled in MT5 and leaves the table.
      const [first, second] = held(term).orders
      await panel.getByRole('button', { name: 'Cancel order ' + first.ticket, exact: true }).click()
      await status.filter({ hasText: 'Order ' + first.ticket + ' is cancelled.' }).waitFor({ timeout: 20000 })
      await page.waitForFunction((t) => ![...document.querySelectorAll('section.kvd-dock .kvd-dock-grid-row')].some((r) => r.children[0].textContent.trim() === t), String(first.ticket))
      assert.ok(!held(term).orders.some((o) => o.ticket === first.ticket))

      // A cancel MT5 refuses stays as an alert with its retcode, and the order stays pending.
      term.control({ terminal: { rejectSend: 10006 } })
      await panel.getByRole('button', { name: 'Cancel order ' + second.ticket, exact: true }).click()
      const refused = panel.getByRole('alert').filter({ hasText: 'MT5 refused to cancel order ' + second.ticket + '. It is still pending.' })
      await refused.waitFor({ timeout: 20000 })
      assert.match(await refused.innerText(), /retcode 10006/)
      await refused.scrollIntoViewIfNeeded()
      await page.screenshot({ path: join(shots, 'en-cancel-refused.png') })
      assert.ok((await ticketsOf(orders)).includes(String(second.ticket)))
      assert.ok(held(term).orders.some((o) => o.ticket === second.ticket))
      assert.deepEqual(sent(host, 'cancel_mt5_order').map((c) => c.args.ticket), [first.ticket, second.ticket])
      assert.deepEqual(problems, [])
    })
  })
})

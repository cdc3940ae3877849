// The live Journal & Analytics page against a simulated terminal: its closed trades and headline
// figures beside those computed from the terminal's own deals, the balance marks by pointer and
// keyboard, and a trade's notes written through the drawer and read back.
import assert from 'node:assert/strict'
import { readdirSync, readFileSync, statSync } from 'node:fs'
import { join } from 'node:path'
import { defineTests, nav, shotDir, transitionsDone } from './harness.mjs'
import { SIM, startHost } from './live.mjs'

const shots = shotDir('journal-live')
const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'
const cents = (x) => Math.round(x * 100) / 100 + 0
const sent = (host, cmd) => host.calls.filter((c) => c.cmd === cmd)

const usd = new Intl.NumberFormat('en-US', { style: 'currency', currency: 'USD', minimumFractionDigits: 2, maximumFractionDigits: 2 })
const signed = (v) => (Number(Math.abs(v).toFixed(2)) > 0 ? (v > 0 ? '+' : '−') : '') + usd.format(Math.abs(v))

/** The terminal's buy and sell deals in time order, and its report over them the way MT5 counts it. */
function terminalFigures(account) {
  const deals = [...account.history_deals].sort((a, b) => a.time_msc - b.time_msc || a.ticket - b.ticket).filter((d) => d.type === 0 || d.type === 1)
  const closes = deals.filter((d) => d.entry !== 0)
  let total = 0
  let peak = 0
  let drawdown = 0
  let gains = 0
  let losses = 0
  let wins = 0
  for (const d of deals) {
    const net = cents(d.profit + d.swap + d.commission + d.fee)
    if (d.entry !== 0 && net >= 0) wins++
    if (net > 0) gains += net
    else losses -= net
    total = cents(total + net)
    peak = Math.max(peak, total)
    drawdown = Math.max(drawdown, peak - total)
  }
  return { closes, total, drawdown: cents(drawdown), wins, losses: closes.length - wins, factor: gains / losses }
}

/** Files under a folder, recursively. */
const filesUnder = (dir) =>
  readdirSync(dir).flatMap((name) => {
    const p = join(dir, name)
    return statSync(p).isDirectory() ? filesUnder(p) : [p]
  })

export default defineTests((test) => {
  test(
    'shows the terminal’s closed trades and figures, reveals the balance marks, and keeps a trade’s notes',
    async ({ context, base }) => {
      const host = await startHost()
      try {
        const term = await host.terminal()
        await context.addInitScript(([k, v]) => localStorage.setItem(k, v), [LIVE_TERMINALS_KEY, JSON.stringify({ paths: [term.path], active: term.path })])
        const { page, problems } = await host.openWindow(context, base + '/')
        await nav(page, 'Journal & Analytics').click()
        await page.getByRole('radiogroup', { name: 'Journal range' }).getByRole('radio', { name: 'All', exact: true }).click()
        const rows = page.locator('.kvd-j-trade-row')
        await rows.first().waitFor({ timeout: 60000 })

        const account = term.world().accounts.find((a) => a.login === SIM.MAIN_LOGIN)
        const want = terminalFigures(account)
        assert.ok(want.closes.length > 30, `${want.closes.length} closing deals`)
        assert.equal(await rows.count(), want.closes.length)
        assert.equal(await page.locator('.kvd-j-range-note').innerText(), `${want.closes.length} closed trades in range · All closed trades`)
        assert.deepEqual(
          await rows.locator('[data-col="symbol"]').allTextContents(),
          [...want.closes].reverse().map((d) => d.symbol),
        )
        await page.screenshot({ path: join(shots, 'en-journal.png') })

        // The headline figures are the terminal's report over the same deals.
        await page.getByRole('radiogroup', { name: 'Journal and analytics sections' }).getByRole('radio', { name: 'Analytics' }).click()
        const figures = page.locator('.kvd-j-figure')
        await figures.first().waitFor()
        const pct = new Intl.NumberFormat('en-US', { style: 'percent', minimumFractionDigits: 1, maximumFractionDigits: 1 }).format(want.wins / want.closes.length)
        assert.deepEqual(await figures.evaluateAll((els) => els.map((e) => e.innerText.replace(/\s+/g, ' ').trim())), [
          `Total P/L ${signed(want.total)} ${want.closes.length} closed trades`,
          `Max drawdown ${usd.format(want.drawdown)} Trading balance · deal by deal`,
          `Win rate ${pct} ${want.wins} wins · ${want.losses} losses`,
          `Profit factor ${want.factor.toFixed(2)} Gross profit ÷ gross loss`,
        ])
        const balance = page.getByRole('region', { name: 'Balance from deal history' })
        assert.equal(await balance.locator('.kvd-box-count').evaluate((e) => e.textContent.replace(/^\D+/, '')), String(want.closes.length))
        assert.match(await balance.locator('.kvd-j-chart-total').innerText(), new RegExp('^Balance ' + usd.format(account.balance).replace(/[$.]/g, '\\$&')))

        // A pointer 11 px from a mark reveals it; 13 px away reveals nothing.
        const marks = balance.locator('.kvd-j-mark')
        assert.equal(await marks.count(), want.closes.length)
        const box = await marks.nth(10).boundingBox()
        const cx = box.x + box.width / 2
        const cy = box.y + box.height / 2
        await page.mouse.move(cx, cy - 13)
        assert.equal(await balance.locator('.kvd-j-mark.is-revealed').count(), 0)
        await page.mouse.move(cx, cy - 11)
        await balance.locator('.kvd-j-mark.is-revealed').waitFor()
        assert.equal(await marks.nth(10).evaluate((e) => e.classList.contains('is-revealed')), true)
        assert.match(await balance.locator('.kvd-j-tip').innerText(), /^Trade #\d+\n/)
        await page.mouse.click(cx, cy - 11)
        const drawer = page.getByRole('complementary', { name: 'Trade details' })
        const trade11 = want.closes[10]
        await drawer.getByRole('heading', { level: 2, name: new RegExp('^' + trade11.symbol + ' · ' + (trade11.type === 1 ? 'Buy' : 'Sell') + '$') }).waitFor()
        await page.mouse.move(cx, cy + 80)
        // The keyboard walks the marks; Enter on another one switches the drawer.
        await marks.first().focus()
        await page.keyboard.press('End')
        await page.keyboard.press('ArrowLeft')
        assert.equal(await page.evaluate(() => [...document.querySelectorAll('.kvd-j-mark')].indexOf(document.activeElement)), want.closes.length - 2)
        assert.equal(await balance.locator('.kvd-j-mark.is-revealed').count(), 1)
        await page.keyboard.press('Enter')
        await page.waitForFunction(
          (id) => document.querySelector('[aria-current="true"].kvd-j-mark')?.getAttribute('aria-label')?.includes(id),
          want.closes.at(-2).symbol,
        )
        await transitionsDone(page)
        await page.setViewportSize({ width: 1440, height: 1500 })
        await page.screenshot({ path: join(shots, 'en-analytics.png') })
        await page.setViewportSize({ width: 1440, height: 900 })
        await drawer.getByRole('button', { name: 'Close trade details' }).click()

        // The newest trade's drawer reads its notes, saves a comment and the row takes the has-note look.
        await page.getByRole('radiogroup', { name: 'Journal and analytics sections' }).getByRole('radio', { name: 'Journal' }).click()
        const newest = want.closes.at(-1)
        const key = { login: SIM.MAIN_LOGIN, server: SIM.DEMO, trade: 'd' + newest.ticket }
        assert.equal(await rows.first().locator('.has-note').count(), 0)
        await rows.first().getByRole('button').click()
        await host.waitForCalls(() => sent(host, 'read_trade_journal').some((c) => c.args.trade === key.trade))
        assert.deepEqual(sent(host, 'read_trade_journal').at(-1).args, key)
        const marksBefore = sent(host, 'list_trade_journal_marks').length
        assert.deepEqual(sent(host, 'list_trade_journal_marks')[0].args, { login: SIM.MAIN_LOGIN, server: SIM.DEMO })
        const comment = page.getByRole('textbox', { name: 'Comment on this trade' })
        await page.waitForFunction(() => document.querySelector('[aria-label="Comment on this trade"]')?.isContentEditable)
        await comment.click()
        await page.keyboard.type('Held through the news.')
        await drawer.getByRole('button', { name: 'Save' }).click()
        await drawer.waitFor({ state: 'detached' })
        assert.deepEqual(sent(host, 'write_trade_comment').map((c) => c.args), [{ ...key, comment: 'Held through the news.' }])
        await rows.first().locator('.kvd-j-details.has-note').waitFor()
        assert.ok(sent(host, 'list_trade_journal_marks').length > marksBefore)
        const stored = filesUnder(join(host.root, 'data')).filter((f) => f.endsWith('comment.txt'))
        assert.deepEqual(stored.map((f) => readFileSync(f, 'utf8')), ['Held through the news.'])

        // Opened again, the drawer shows what was stored.
        await rows.first().getByRole('button').click()
        await page.waitForFunction(() => document.querySelector('[aria-label="Comment on this trade"]')?.textContent === 'Held through the news.')
        await page.screenshot({ path: join(shots, 'en-drawer.png') })
        assert.deepEqual(problems, [])
      } finally {
        await host.close()
      }
    },
    { serial: true },
  )
})

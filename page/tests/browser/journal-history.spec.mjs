// The page's trade history against a simulated terminal: the whole history window by window while
// the Dashboard shows, read again 5 s after each result, and only the window around now while a
// trading tab shows.
import assert from 'node:assert/strict'
import { defineTests } from './harness.mjs'
import { SIM, startHost } from './live.mjs'

const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'
const WINDOW = 2_592_000
const DAY = 86_400

const historyCalls = (host) => host.calls.filter((c) => c.cmd === 'read_mt5_account_snapshot' && c.args.scope === 'history')
const span = (c) => c.args.toTimeSec - c.args.fromTimeSec

/** How many windows a full read asks for: up to the 12th empty window in a row after the last one holding a deal. */
function windowsToRead(deals, end) {
  let empty = 0
  for (let i = 0; i < 130; i++) {
    const from = (end - (i + 1) * WINDOW) * 1000
    const to = (end - i * WINDOW) * 1000
    empty = deals.some((d) => d.time_msc >= from && d.time_msc < to) ? 0 : empty + 1
    if (empty === 12) return i + 1
  }
  return 130
}

export default defineTests((test) => {
  test(
    'reads the whole history on the Dashboard, again 5 s after each result, and only the recent window on a trading tab',
    async ({ context, base }) => {
      const host = await startHost()
      try {
        const term = await host.terminal()
        await context.addInitScript(([k, v]) => localStorage.setItem(k, v), [LIVE_TERMINALS_KEY, JSON.stringify({ paths: [term.path], active: term.path })])
        const { page, problems } = await host.openWindow(context, base + '/')

        // The first full read: window after window, newest first, joined, one page each. A page the
        // page refused would end the read there, so the whole run also shows every answer passed.
        await host.waitForCalls(() => historyCalls(host).length >= 1, 20000)
        const end = historyCalls(host)[0].args.toTimeSec
        assert.ok(Math.abs(end - DAY - Date.now() / 1000) < 60, 'the newest window ends a day after now')
        const main = term.world().accounts.find((a) => a.login === SIM.MAIN_LOGIN)
        const expected = windowsToRead(main.history_deals, end)
        assert.ok(expected >= 13 && expected < 130, `${expected} windows`)
        await host.waitForCalls(() => historyCalls(host).length >= expected, 30000)
        const first = historyCalls(host).slice(0, expected)
        first.forEach((c, i) => {
          assert.deepEqual(
            { ...c.args, context: c.args.context.login },
            { context: SIM.MAIN_LOGIN, fromTimeSec: end - (i + 1) * WINDOW, toTimeSec: end - i * WINDOW, offset: 0, limit: 500, scope: 'history' },
          )
        })
        assert.equal(first[0].args.context.terminalPath, term.path)

        // Nothing more until 5 s after the result, then the same read from the newest window.
        await host.waitForCalls(() => historyCalls(host).length > expected, 15000)
        const again = historyCalls(host)[expected]
        const gap = again.at - first[expected - 1].at
        assert.ok(gap >= 4900 && gap < 9000, `refresh after ${gap} ms`)
        assert.equal(span(again), WINDOW)
        assert.ok(Math.abs(again.args.toTimeSec - end) < 60)

        // A trading tab: the read in progress gives way to the recent window alone, every 5 s.
        await page.getByRole('navigation').getByRole('button', { name: 'Trading', exact: true }).click()
        const switchedAt = Date.now()
        await host.waitForCalls(() => historyCalls(host).filter((c) => c.at > switchedAt && span(c) === 2 * DAY).length >= 2, 20000)
        const recent = historyCalls(host).filter((c) => c.at > switchedAt && span(c) === 2 * DAY)
        const nowSec = Math.floor(recent[0].at / 1000)
        assert.ok(Math.abs(recent[0].args.toTimeSec - (nowSec + DAY)) <= 2)
        assert.deepEqual(
          recent.map((c) => [c.args.offset, c.args.limit]),
          [
            [0, 500],
            [0, 500],
          ],
        )
        assert.ok(recent[1].at - recent[0].at >= 4900, 'the recent window is read again after 5 s')
        const firstRecent = host.calls.indexOf(recent[0])
        assert.ok(
          historyCalls(host).every((c) => host.calls.indexOf(c) < firstRecent || span(c) === 2 * DAY),
          'no full window is asked for once the trading tab shows',
        )

        // Back on the Dashboard the whole history is read again from the newest window.
        const backAt = Date.now()
        await page.getByRole('button', { name: 'Exit to Dashboard' }).click()
        await host.waitForCalls(() => historyCalls(host).some((c) => c.at > backAt && span(c) === WINDOW), 15000)
        assert.ok(Math.abs(historyCalls(host).find((c) => c.at > backAt && span(c) === WINDOW).args.toTimeSec - end) < 60)
        assert.deepEqual(problems, [])
      } finally {
        await host.close()
      }
    },
    { serial: true },
  )
})

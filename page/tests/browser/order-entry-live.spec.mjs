// Order entry live: the page bridged to the command harness with a simulated terminal. A market
// order from the order bar fills and its position is in the next snapshot; refused sends read
// rejected with one alert; a reply made unreadable after sending reads unknown, sent once.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, shotDir } from './harness.mjs'
import { SIM, startHost } from './live.mjs'

const shots = shotDir('order-entry')
const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'
const TABS_KEY = 'kestrelvane.app.tabs'
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/

/** A host whose answers are kept beside the calls, a terminal, and a window on an XAUUSD trading tab. */
async function openLive(context, base, control) {
  const host = await startHost()
  const answers = []
  const call = host.call.bind(host)
  host.call = async (cmd, args, label) => {
    const r = await call(cmd, args, label)
    answers.push({ cmd, args, r, at: Date.now() })
    return r
  }
  const term = await host.terminal()
  if (control) term.control(control)
  const seed = {
    [LIVE_TERMINALS_KEY]: JSON.stringify({ paths: [term.path], active: term.path }),
    [TABS_KEY]: JSON.stringify({ schemaVersion: 1, instance: 'live-test', tabs: [{ no: 1, id: 'live-test-1', page: 'trading', symbol: 'XAUUSD' }], active: 0, nextNo: 2 }),
  }
  await context.addInitScript((entries) => {
    for (const [k, v] of entries) if (localStorage.getItem(k) === null) localStorage.setItem(k, v)
  }, Object.entries(seed))
  const { page, problems } = await host.openWindow(context, base + '/')
  const bar = page.locator('.kvw-pane-head').getByRole('group', { name: 'Order controls: XAUUSD' })
  await bar.waitFor()
  // The account is ready once the session loop has read it.
  const snapshots = () => answers.filter((a) => a.cmd === 'read_mt5_account_snapshot' && a.args.scope === 'current' && a.r.ok)
  await host.waitForCalls(() => snapshots().length >= 1, 20000)
  const opens = () => host.calls.filter((c) => c.cmd === 'open_mt5_position')
  return { host, term, page, problems, bar, answers, snapshots, opens }
}

const alertsOf = (page) =>
  page.evaluate(() =>
    Object.keys(localStorage)
      .filter((k) => k.startsWith('kestrelvane.alerts.v1:'))
      .map((k) => JSON.parse(localStorage.getItem(k))),
  )

export default defineTests((test) => {
  test('live: a market order from the order bar fills, sent once, and the position is in the next snapshot', async ({ context, base }) => {
    const live = await openLive(context, base)
    try {
      const { page, bar, answers, snapshots, opens, host, problems } = live
      await bar.getByRole('button', { name: 'Buy 0.01 lots of XAUUSD at market' }).click()
      const entry = page.getByRole('list', { name: 'Order results' }).getByRole('listitem')
      await entry.and(page.locator('[data-outcome="filled"]')).waitFor({ timeout: 30000 })
      assert.equal(opens().length, 1)
      const sent = opens()[0].args
      const context0 = snapshots()[0].args.context
      assert.deepEqual(Object.keys(sent).sort(), ['context', 'login', 'requestId', 'server', 'side', 'sl', 'symbol', 'terminalPath', 'tp', 'volumeText'])
      assert.deepEqual(sent.context, context0)
      assert.deepEqual(
        [sent.terminalPath, sent.login, sent.server, sent.symbol, sent.side, sent.volumeText, sent.sl, sent.tp],
        [context0.terminalPath, SIM.MAIN_LOGIN, SIM.DEMO, 'XAUUSD', 'buy', '0.01', null, null],
      )
      assert.match(sent.requestId, UUID)
      const filled = answers.find((a) => a.cmd === 'open_mt5_position')
      assert.equal(filled.r.value.outcome, 'filled')
      const text = await entry.innerText()
      assert.match(text, /Filled\s+Buy\s+XAUUSD\s+0\.01/)
      assert.match(text, new RegExp('Deal\\s+' + filled.r.value.result.deal))
      await page.screenshot({ path: join(shots, 'en-live-filled.png') })

      const positionId = filled.r.value.positionId
      await host.waitForCalls(() => snapshots().some((a) => a.at > filled.at && a.r.value.positions.items.some((p) => p.ticket === positionId)), 15000)
      const next = snapshots().find((a) => a.at > filled.at)
      assert.ok(next.r.value.positions.items.some((p) => p.ticket === positionId && p.symbol === 'XAUUSD' && p.volume === 0.01), 'the first snapshot after the fill lists the position')
      assert.equal(opens().length, 1)
      assert.deepEqual(problems, [])
    } finally {
      await live.host.close()
    }
  })

  test('live: refused sends read rejected and store one alert', async ({ context, base }) => {
    const live = await openLive(context, base, { terminal: { rejectSend: 10006 } })
    try {
      const { page, bar, opens, problems } = live
      await bar.getByRole('button', { name: 'Sell 0.01 lots of XAUUSD at market' }).click()
      const entry = page.locator('.kvt-result[data-outcome="rejected"]')
      await entry.waitFor({ timeout: 30000 })
      assert.ok((await entry.innerText()).includes('MT5 refused the order. No position was opened.'))
      await page.waitForFunction(() => Object.keys(localStorage).some((k) => k.includes('request-rejected')))
      const alerts = (await alertsOf(page)).filter((a) => a.kind === 'request-rejected')
      const requestId = opens()[0].args.requestId
      assert.equal(alerts.length, 1)
      assert.deepEqual(
        { id: alerts[0].id, category: alerts[0].category, symbol: alerts[0].symbol, account: JSON.parse(alerts[0].accountKey)[1] },
        { id: 'request-rejected:' + requestId, category: 'orders', symbol: 'XAUUSD', account: SIM.MAIN_LOGIN },
      )
      assert.match(alerts[0].detail, /^MT5 10006( · .+)?$/)
      await page.screenshot({ path: join(shots, 'en-live-rejected.png') })
      assert.equal(opens().length, 1)
      assert.deepEqual(problems, [])
    } finally {
      await live.host.close()
    }
  })

  test('live: a reply made unreadable after sending reads unknown and nothing is sent again', async ({ context, base }) => {
    const live = await openLive(context, base, { faults: [{ script: 'open_position_connector.py', action: 'malformed' }] })
    try {
      const { page, bar, opens, answers, term, problems } = live
      const positions = () => term.world().accounts.find((a) => a.login === SIM.MAIN_LOGIN).positions.length
      const before = positions()
      await bar.getByRole('button', { name: 'Buy 0.01 lots of XAUUSD at market' }).click()
      const entry = page.locator('.kvt-result[data-outcome="unknown"]')
      await entry.waitFor({ timeout: 30000 })
      assert.equal(answers.find((a) => a.cmd === 'open_mt5_position').r.value.outcome, 'unknown')
      assert.ok((await entry.innerText()).includes('MT5 did not confirm the result. Check the Trade tab and MT5 before placing another order.'))
      // The order did reach the terminal: only the reply was lost.
      assert.equal(positions(), before + 1)
      await page.waitForTimeout(5000)
      assert.equal(opens().length, 1)
      assert.equal(await entry.count(), 1, 'an unknown result stays until dismissed')
      await page.screenshot({ path: join(shots, 'en-live-unknown.png') })
      assert.deepEqual(problems, [])
    } finally {
      await live.host.close()
    }
  })
})

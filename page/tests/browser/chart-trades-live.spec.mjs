// Trading on the chart, live: the page bridged to the command harness with a simulated terminal.
// A position with both levels shows its buttons; removing its take profit sends one change and
// stores one level alert; a change made outside the page gives one alert; a fill is drawn once;
// closing from the label removes the line; a pending order is cancelled from its label; an SL/TP
// answer with other levels than asked shows the unknown text.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, shotDir } from './harness.mjs'
import { SIM, startHost } from './live.mjs'

const shots = shotDir('chart-trades')
const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'
const TABS_KEY = 'kestrelvane.app.tabs'
const SETTINGS_KEY = 'kestrelvane.prototype.settings'
// The simulated account's EURUSD buy with both levels, and its GBPUSD buy limit.
const POSITION = 51200159
const PENDING = 51200163

async function openLive(context, base, symbol, { control, language, hold } = {}) {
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
    [TABS_KEY]: JSON.stringify({ schemaVersion: 1, instance: 'live-test', tabs: [{ no: 1, id: 'live-test-1', page: 'trading', symbol }], active: 0, nextNo: 2 }),
  }
  if (language) seed[SETTINGS_KEY] = JSON.stringify({ version: 2, settings: { language } })
  if (hold) seed['kestrelvane.risk-management.v1'] = JSON.stringify({ basicActivation: 'hold' })
  await context.addInitScript((entries) => {
    for (const [k, v] of entries) if (localStorage.getItem(k) === null) localStorage.setItem(k, v)
  }, Object.entries(seed))
  const { page, problems } = await host.openWindow(context, base + '/')
  const layer = page.locator('.kvt-trade-layer')
  await layer.waitFor({ state: 'attached', timeout: 30000 })
  const snapshots = () => answers.filter((a) => a.cmd === 'read_mt5_account_snapshot' && a.args.scope === 'current' && a.r.ok)
  await host.waitForCalls(() => snapshots().length >= 1, 20000)
  const sent = (cmd) => host.calls.filter((c) => c.cmd === cmd)
  return { host, term, page, problems, layer, answers, snapshots, sent }
}

const levelAlerts = (page) =>
  page.evaluate(() =>
    Object.keys(localStorage)
      .filter((k) => k.startsWith('kestrelvane.alerts.v1:'))
      .map((k) => JSON.parse(localStorage.getItem(k)))
      .filter((a) => a.kind === 'position-levels-changed'),
  )

/** Drags the price axis down: the price range widens until far levels are in view. */
async function widenPrices(page) {
  const box = await page.locator('.kvw-canvas').first().boundingBox()
  const x = box.x + box.width - 30
  const y = box.y + box.height / 2 - 150
  await page.mouse.move(x, y)
  await page.mouse.down()
  await page.mouse.move(x, y + 180, { steps: 6 })
  await page.mouse.move(x, y + 360, { steps: 6 })
  await page.mouse.up()
}

const drawnDeals = (page) => page.locator('.kvt-trade-layer').getAttribute('data-trade-deals')

export default defineTests((test) => {
  test('live: removing a take profit from its label sends one change and stores one level alert; a change outside the page gives one more', async ({ context, base }) => {
    const live = await openLive(context, base, 'EURUSD')
    try {
      const { page, host, sent, snapshots, problems } = live
      await widenPrices(page)
      const removeTp = page.getByRole('button', { name: 'Remove the take profit of position ' + POSITION })
      await removeTp.waitFor({ timeout: 20000 })
      await page.getByRole('button', { name: 'Remove the stop loss of position ' + POSITION }).waitFor()
      await page.getByRole('button', { name: 'Close position ' + POSITION }).waitFor()
      await page.screenshot({ path: join(shots, 'en-live-labels.png') })
      await removeTp.click()
      await host.waitForCalls(() => sent('modify_mt5_sltp').length === 1, 20000)
      const args = sent('modify_mt5_sltp')[0].args
      const held = snapshots()[0].r.value.positions.items.find((p) => p.ticket === POSITION)
      assert.deepEqual([args.ticket, args.sl, args.tp], [POSITION, held.sl, 0], JSON.stringify(held))
      await page.waitForFunction(() => Object.keys(localStorage).some((k) => k.includes('levels:')), null, { timeout: 20000 })
      await page.getByRole('button', { name: 'Remove the take profit of position ' + POSITION }).waitFor({ state: 'detached' })
      // Further snapshots announce nothing more.
      const count = snapshots().length
      await host.waitForCalls(() => snapshots().length >= count + 2, 20000)
      let alerts = await levelAlerts(page)
      assert.equal(alerts.length, 1)
      assert.deepEqual(alerts[0].levels, { before: { sl: held.sl, tp: held.tp }, after: { sl: held.sl, tp: 0 } })
      assert.equal(alerts[0].positionId, POSITION)

      // A change the page did not make: read from the snapshots, announced once.
      const context0 = snapshots().at(-1).args.context
      const moved = Number((held.sl + 0.0005).toFixed(5))
      const outside = await host.call('modify_mt5_sltp', { context: context0, terminalPath: context0.terminalPath, login: SIM.MAIN_LOGIN, server: SIM.DEMO, ticket: POSITION, sl: moved, tp: 0 })
      assert.equal(outside.ok, true, JSON.stringify(outside))
      await page.waitForFunction(() => Object.keys(localStorage).filter((k) => k.includes('levels:')).length >= 2, null, { timeout: 20000 })
      const more = snapshots().length
      await host.waitForCalls(() => snapshots().length >= more + 2, 20000)
      alerts = await levelAlerts(page)
      assert.equal(alerts.length, 2)
      assert.deepEqual(alerts.map((a) => a.levels.after).sort((a, b) => a.sl - b.sl), [{ sl: held.sl, tp: 0 }, { sl: moved, tp: 0 }])
      // The page sent nothing more; the second change is the test's own call.
      assert.equal(sent('modify_mt5_sltp').length, 2)
      assert.deepEqual(problems, [])
    } finally {
      await live.host.close()
    }
  })

  test('live: a fill is drawn once; closing it from its label removes its line', async ({ context, base }) => {
    const live = await openLive(context, base, 'XAUUSD')
    try {
      const { page, host, sent, snapshots, answers, problems } = live
      const bar = page.locator('.kvw-pane-head').getByRole('group', { name: 'Order controls: XAUUSD' })
      await bar.getByRole('button', { name: 'Buy 0.01 lots of XAUUSD at market' }).click()
      await host.waitForCalls(() => answers.some((a) => a.cmd === 'open_mt5_position'), 30000)
      const filled = answers.find((a) => a.cmd === 'open_mt5_position').r.value
      assert.equal(filled.outcome, 'filled')
      const position = filled.positionId
      const key = (deal) => (deals) => (deals ?? '').split(' ').filter((d) => d === String(deal)).length
      await page.waitForFunction(
        ([deal, pos]) => {
          const list = (document.querySelector('.kvt-trade-layer')?.getAttribute('data-trade-deals') ?? '').split(' ')
          return list.includes(String(deal)) || list.includes(String(pos))
        },
        [filled.result.deal, position],
        { timeout: 10000 },
      )
      const after = answers.findIndex((a) => a.cmd === 'open_mt5_position')
      await host.waitForCalls(() => snapshots().some((s) => answers.indexOf(s) > after && s.r.value.positions.items.some((p) => p.ticket === position)), 20000)
      await page.waitForTimeout(500)
      const deals = await drawnDeals(page)
      assert.equal(key(position)(deals) + (position === filled.result.deal ? 0 : key(filled.result.deal)(deals)), 1, 'drawn once: ' + deals)

      const close = page.getByRole('button', { name: 'Close position ' + position })
      await close.waitFor({ timeout: 10000 })
      await close.click()
      await host.waitForCalls(() => sent('close_mt5_position').length === 1, 20000)
      assert.equal(sent('close_mt5_position')[0].args.ticket, position)
      await page.waitForFunction((pos) => !(document.querySelector('.kvt-trade-layer')?.getAttribute('data-trade-deals') ?? '').split(' ').includes(String(pos)), position, {
        timeout: 20000,
      })
      assert.equal(sent('close_mt5_position').length, 1)
      assert.deepEqual(problems, [])
    } finally {
      await live.host.close()
    }
  })

  test('live: a pending order is cancelled from its label', async ({ context, base }) => {
    const live = await openLive(context, base, 'GBPUSD')
    try {
      const { page, host, sent, problems } = live
      await widenPrices(page)
      const cancel = page.getByRole('button', { name: 'Cancel order ' + PENDING })
      await cancel.waitFor({ timeout: 20000 })
      assert.equal(await cancel.getAttribute('title'), 'Cancel this pending order in MT5')
      await page.getByRole('button', { name: 'Remove the take profit of pending order ' + PENDING }).waitFor()
      await cancel.click()
      await host.waitForCalls(() => sent('cancel_mt5_order').length === 1, 20000)
      assert.equal(sent('cancel_mt5_order')[0].args.ticket, PENDING)
      await cancel.waitFor({ state: 'detached', timeout: 20000 })
      assert.equal(sent('cancel_mt5_order').length, 1)
      assert.deepEqual(problems, [])
    } finally {
      await live.host.close()
    }
  })

  test('live: an SL/TP answer with other levels than asked shows the unknown text', async ({ context, base }) => {
    const live = await openLive(context, base, 'EURUSD', {
      control: { faults: [{ script: 'modify_sltp_connector.py', action: 'merge', merge: { after: { sl: 1.01, tp: 1.1 } } }] },
    })
    try {
      const { page, host, sent, problems } = live
      await widenPrices(page)
      const removeTp = page.getByRole('button', { name: 'Remove the take profit of position ' + POSITION })
      await removeTp.waitFor({ timeout: 20000 })
      await removeTp.click()
      await host.waitForCalls(() => sent('modify_mt5_sltp').length === 1, 20000)
      const text = page.locator('.kvt-label-status')
      await text.filter({ hasText: 'The result of the SL / TP change of position ' + POSITION + ' is unknown. Check it in MT5.' }).waitFor({ timeout: 20000 })
      await page.screenshot({ path: join(shots, 'en-live-unknown.png') })
      assert.equal(sent('modify_mt5_sltp').length, 1)
      assert.deepEqual(problems, [])
    } finally {
      await live.host.close()
    }
  })

  test('live: the labels and a held close button in Arabic; a short hold sends nothing', async ({ context, base }) => {
    const live = await openLive(context, base, 'EURUSD', { language: 'ar', hold: true })
    try {
      const { page, sent, problems } = live
      await widenPrices(page)
      await page.locator('.kvt-label-button').nth(2).waitFor({ timeout: 20000 })
      await page.screenshot({ path: join(shots, 'ar-live-labels.png') })
      const close = page.locator('.kvt-label-button[data-hold-hint="close"]')
      const box = await close.boundingBox()
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
      await page.mouse.down()
      await page.waitForTimeout(300)
      await page.mouse.up()
      await page.waitForTimeout(2200)
      assert.equal(sent('close_mt5_position').length, 0)
      // The hold's progress on the label (a slow screenshot may let the hold finish and close).
      await page.mouse.down()
      await page.waitForTimeout(900)
      await page.screenshot({ path: join(shots, 'ar-live-hold.png') })
      await page.mouse.up()
      assert.deepEqual(problems, [])
    } finally {
      await live.host.close()
    }
  })
})

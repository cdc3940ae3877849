// Chart alerts live, two windows of one storage against a simulated terminal: a price rule fires
// on a real Bid crossing in one window only, with its sound attempt recorded; a time rule fires at
// its time, and a window opened afterwards does not fire it again.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, nav, shotDir } from './harness.mjs'
import { SIM, startHost } from './live.mjs'

const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'
const ALERT_PREFIX = 'kestrelvane.alerts.v1:'
const RULE_PREFIX = 'kestrelvane.chart-alerts.v1:'
const DIAGNOSTIC_KEY = 'kestrelvane.chart-sound-diagnostic'
const H = 3_600_000
const shots = shotDir('chart-alerts-live')

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

/** Every "[chart-alert-audio]" record a page logs. */
function soundLog(page) {
  const records = []
  page.on('console', async (m) => {
    if (!m.text().startsWith('[chart-alert-audio]')) return
    const [, record] = m.args()
    records.push(record ? await record.jsonValue().catch(() => null) : null)
  })
  return records
}

async function waitFor(check, what, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    const value = await check()
    if (value) return value
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + what)
    await sleep(100)
  }
}

export default defineTests((test) => {
  test(
    'a price rule fires once on a Bid crossing, a time rule at its time, and no second window fires them again',
    async ({ context, base }) => {
      const host = await startHost()
      try {
        const term = await host.terminal()
        const key = JSON.stringify([term.path.toLowerCase(), SIM.MAIN_LOGIN, SIM.DEMO])
        const ruleKey = (id) => RULE_PREFIX + JSON.stringify([key, id])
        const alertKey = (id) => ALERT_PREFIX + JSON.stringify([key, id])
        await context.addInitScript((entry) => {
          if (!localStorage.getItem(entry[0])) localStorage.setItem(entry[0], entry[1])
        }, [LIVE_TERMINALS_KEY, JSON.stringify({ paths: [term.path], active: term.path })])

        const a = await host.openWindow(context, base + '/')
        const b = await host.openWindow(context, base + '/', { label: 'tab-second' })
        const logs = new Map([
          [a.page, soundLog(a.page)],
          [b.page, soundLog(b.page)],
        ])
        for (const w of [a, b]) await w.page.locator('.kvd-live-account-bar').getByText('MT5 · Connected').waitFor({ timeout: 20000 })
        // Rules arrive from a third page, so both windows hear of them through the storage event.
        const helper = await context.newPage()
        await helper.goto(base + '/')
        const put = (rule) => helper.evaluate(([k, v]) => localStorage.setItem(k, v), [ruleKey(rule.id), JSON.stringify(rule)])
        const read = (page, k) => page.evaluate((x) => localStorage.getItem(x), k)
        // A five-digit symbol in Market Watch that neither window reads yet.
        const read_ = new Set(host.calls.filter((c) => c.cmd === 'read_mt5_tick').map((c) => c.args.symbol))
        const symbol = ['USDCAD', 'USDCHF', 'NZDUSD'].find((s) => !read_.has(s))
        assert.ok(symbol, 'a symbol nobody reads')
        const rule = (id, target, more = {}) => ({ accountKey: key, id, kind: 'price', symbol, target, armedAt: Date.now(), dueAt: null, sound: 'bell', repeats: 1, ...more })

        // A rule far below the market makes both windows read the symbol at one minute.
        await put(rule('floor', 0.0001))
        await host.waitForCalls((calls) =>
          ['main', 'tab-second'].every((w) => calls.some((c) => c.window === w && c.cmd === 'read_mt5_tick' && c.args.symbol === symbol && c.args.timeframe === 'M1')),
        )
        // Two rules half a point either side of the Bid now: the next move crosses one of them.
        const tickCall = host.calls.find((c) => c.window === 'main' && c.cmd === 'read_mt5_tick' && c.args.symbol === symbol)
        const tick = await host.call('read_mt5_tick', tickCall.args)
        assert.equal(tick.ok, true)
        const bid = tick.value.tick.bid
        await sleep(300)
        const up = Number((bid + 0.000005).toFixed(6))
        const down = Number((bid - 0.000005).toFixed(6))
        await put(rule('up', up))
        await put(rule('down', down))

        const fired = await waitFor(async () => {
          for (const id of ['up', 'down']) {
            const text = await read(a.page, alertKey('chart:' + id))
            if (text) return { id, alert: JSON.parse(text) }
          }
          return null
        }, 'a price alert', 40000)
        // The other rule goes from the third page (a removal reads every key in the windows).
        const other = fired.id === 'up' ? 'down' : 'up'
        await helper.evaluate((k) => localStorage.removeItem(k), ruleKey(other))
        const target = fired.id === 'up' ? up : down
        const m = /^(\S+) · Bid (\S+) → (\S+)$/.exec(fired.alert.detail)
        assert.ok(m, fired.alert.detail)
        const [from, to] = [Number(m[2]), Number(m[3])]
        assert.equal(Number(m[1]), target)
        // The Bid may move past a level before a window first sees the symbol with its rule, and
        // then cross it back: a crossing is one either way.
        assert.ok(from < target ? to >= target : from > target && to <= target, fired.alert.detail)
        assert.deepEqual(
          { ...fired.alert, at: undefined, detail: undefined },
          {
            accountKey: key,
            id: 'chart:' + fired.id,
            category: 'price',
            kind: 'chart-price-crossed',
            symbol,
            chartSound: { tone: 'bell', repeats: 1 },
            read: false,
            at: undefined,
            detail: undefined,
          },
        )
        assert.equal(await read(a.page, ruleKey(fired.id)), null)
        // The window that fired tried to play the tone and recorded it; the other stayed silent.
        const diagnostic = JSON.parse(await waitFor(() => read(a.page, DIAGNOSTIC_KEY), 'the sound diagnostic'))
        assert.equal(diagnostic.kind, 'chart-price-crossed')
        assert.equal(diagnostic.tone, 'bell')
        await sleep(1500)
        // The Bid may also reach the other level before its rule is gone: that is a second alert of
        // its own. Each alert sounds once, in one window; a second window never sounds it again.
        const alerts = []
        for (const id of ['up', 'down']) if (await read(a.page, alertKey('chart:' + id))) alerts.push(id)
        const attempts = [...logs.values()].map((records) => records.filter((r) => r?.kind === 'chart-price-crossed' && r.stage === 'requesting-media'))
        assert.equal(attempts.flat().length, alerts.length, 'each crossing sounds once: alerts ' + alerts.join(', ') + ', attempts per window ' + attempts.map((r) => r.length).join(', '))
        for (const records of attempts) for (const r of records) assert.equal(r.reason, 'no-audio-context')

        // A time rule two seconds of the broker clock (UTC+2) ahead, fired by the one window left.
        await b.page.close()
        const dueAt = Math.ceil((Date.now() + 4000) / 1000) * 1000
        await put({ accountKey: key, id: 'at-time', kind: 'time', symbol: 'EURUSD', target: dueAt + 2 * H, armedAt: Date.now(), dueAt, sound: 'chime', repeats: 2, alertName: 'Open bell' })
        const timeAlert = JSON.parse(await waitFor(() => read(a.page, alertKey('chart:at-time')), 'the time alert', 15000))
        const seenAt = Date.now()
        assert.ok(seenAt >= dueAt, 'not before its time')
        assert.ok(seenAt - dueAt < 3000, 'at its time')
        assert.deepEqual(
          { at: timeAlert.at, detail: timeAlert.detail, kind: timeAlert.kind, category: timeAlert.category, alertName: timeAlert.alertName, chartSound: timeAlert.chartSound },
          { at: dueAt, detail: new Date(dueAt).toISOString(), kind: 'chart-time-crossed', category: 'time', alertName: 'Open bell', chartSound: { tone: 'chime', repeats: 2 } },
        )
        assert.equal(await read(a.page, ruleKey('at-time')), null)
        await waitFor(async () => JSON.parse((await read(a.page, DIAGNOSTIC_KEY)) ?? '{}').kind === 'chart-time-crossed', 'the time sound diagnostic')

        // A window opened now reads the rules afresh: nothing fires again, and its Alerts page
        // lists the fired alerts with the rules still armed above them.
        const c = await host.openWindow(context, base + '/', { label: 'tab-third' })
        const late = soundLog(c.page)
        await c.page.locator('.kvd-live-account-bar').getByText('MT5 · Connected').waitFor({ timeout: 20000 })
        await nav(c.page, 'Alerts').click()
        await c.page.getByRole('radio', { name: 'All' }).click()
        const pending = c.page.getByRole('list', { name: 'Pending alerts', exact: true })
        await pending.waitFor()
        assert.deepEqual(await pending.locator('.kvd-alert-title').allTextContents(), ['Price · ' + symbol])
        const titles = await c.page.getByRole('list', { name: 'Alerts, newest first', exact: true }).locator('.kvd-alert-title').allTextContents()
        assert.equal(titles[0], 'Open bell · EURUSD')
        assert.ok(titles.includes('Chart price alert triggered · ' + symbol), titles.join(' | '))
        await c.page.screenshot({ path: join(shots, 'en-fired.png') })
        await sleep(1000)
        assert.deepEqual(late, [])
        assert.deepEqual([...a.problems, ...c.problems], [])
      } finally {
        await host.close()
      }
    },
    { serial: true },
  )
})

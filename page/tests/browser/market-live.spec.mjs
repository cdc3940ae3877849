// The chart data store live: a trading tab of a page bridged to the command harness reads its
// chart from a simulated terminal (cache miss, latest page, one older page, the write back),
// shows the cached candles first after a reload and writes nothing for them, reads ticks for the
// pane and the open positions, and after an account switch reads with the new generation and the
// new account's cache key. Outside the host the trading tab keeps the sample chart and sends nothing.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, seedStorage, nav, shotDir } from './harness.mjs'
import { SIM, startHost } from './live.mjs'

const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'
const SETTINGS_KEY = 'kestrelvane.prototype.settings'
const shots = shotDir('market-live')

const chartCalls = (host, from = 0) =>
  host.calls.filter((c) => c.at >= from && ['read_chart_cache', 'write_chart_cache', 'read_mt5_chart', 'read_mt5_chart_symbols'].includes(c.cmd))
const describe = (c) => c.cmd + (c.cmd === 'read_mt5_chart' ? (c.args.beforeTimestamp ? ' older' : ' latest') : '')
const pane = (page) => page.locator('.kvw-pane').first()

async function paneState(page) {
  return pane(page).evaluate((el) => ({
    status: el.dataset.status,
    origin: el.dataset.origin,
    history: el.dataset.history,
    bars: Number(el.dataset.bars),
  }))
}

export default defineTests((test) => {
  test(
    'a live trading tab reads, pages back and caches its chart, shows the cache first after a reload, and follows a switch',
    async ({ context, base }) => {
      const host = await startHost()
      try {
        const term = await host.terminal()
        const cacheKey = (login) => ({ terminalIdentity: term.path.toLowerCase(), server: SIM.DEMO, login, symbol: 'EURUSD', timeframe: 'H1' })
        await seedStorage(context, { [LIVE_TERMINALS_KEY]: JSON.stringify({ paths: [term.path], active: term.path }) })
        const { page, problems } = await host.openWindow(context, base + '/')
        await page.locator('.kvd-live-account-bar').getByText('MT5 · Connected').waitFor()
        await nav(page, 'Trading').click()

        // The tab has no symbol: the first visible one of the account, at one hour. The latest
        // page is written at once; near the first bar the pane asks for one older page, which
        // joins in front and is written again.
        await page.waitForFunction(() => {
          const el = document.querySelector('.kvw-pane')
          return el && el.dataset.origin === 'live' && Number(el.dataset.bars) > 1000
        }, null, { timeout: 20000 })
        await host.waitForCalls(() => chartCalls(host).filter((c) => c.cmd === 'write_chart_cache').length >= 2)
        const first = await paneState(page)
        assert.equal(await pane(page).locator('.kvw-inst-symbol').textContent(), 'EURUSD')
        assert.equal(await page.getByRole('img', { name: 'EURUSD candlestick chart, 1 hour' }).count(), 1)
        const sent = chartCalls(host)
        assert.deepEqual(
          [...new Set(sent.map(describe))],
          ['read_mt5_chart_symbols', 'read_chart_cache', 'read_mt5_chart latest', 'write_chart_cache', 'read_mt5_chart older'],
        )
        assert.deepEqual(sent.filter((c) => c.cmd === 'read_chart_cache').map((c) => c.args.key), [cacheKey(SIM.MAIN_LOGIN)])
        const older = sent.filter((c) => describe(c) === 'read_mt5_chart older')
        assert.equal(older.length, 1)
        for (const c of sent.filter((c) => c.cmd === 'read_mt5_chart')) {
          assert.equal(c.args.sessionGeneration, 1)
          assert.equal(c.args.symbol, 'EURUSD')
          assert.equal(c.args.timeframe, 'H1')
        }
        const writes = sent.filter((c) => c.cmd === 'write_chart_cache').map((c) => c.args.cache)
        assert.equal(writes.length, 2)
        assert.equal(writes[0].closedCandles.length, 100)
        assert.equal(writes[1].closedCandles.length, first.bars - 1)
        assert.ok(writes[1].oldestClosedTimeMsc < older[0].args.beforeTimestamp)
        assert.deepEqual(
          { ...writes[1], closedCandles: undefined, lastSyncTimeMsc: undefined, oldestClosedTimeMsc: undefined, newestClosedTimeMsc: undefined, symbolDigits: undefined },
          { ...cacheKey(SIM.MAIN_LOGIN), schemaVersion: 2, source: 'MT5 session read-only', closedCandles: undefined, lastSyncTimeMsc: undefined, oldestClosedTimeMsc: undefined, newestClosedTimeMsc: undefined, symbolDigits: undefined },
        )
        await page.screenshot({ path: join(shots, 'en-live.png') })

        // Ticks: the pane's pair and the open positions at one minute, with the same generation.
        await host.waitForCalls(() => host.calls.filter((c) => c.cmd === 'read_mt5_tick').length >= 8)
        const ticks = host.calls.filter((c) => c.cmd === 'read_mt5_tick')
        const pairs = new Set(ticks.map((c) => c.args.symbol + ' ' + c.args.timeframe))
        for (const p of ['EURUSD H1', 'XAUUSD M1', 'US500 M1', 'EURUSD M1', 'USDJPY M1']) assert.ok(pairs.has(p), p + ' read')
        assert.ok(ticks.every((c) => c.args.sessionGeneration === 1 && c.args.context.login === SIM.MAIN_LOGIN))
        // The broker's offset (the simulated servers run at UTC+2) is measured and kept.
        await page.waitForFunction(() => localStorage.getItem('kestrelvane.broker-offsets.v1') !== null)
        const offsets = JSON.parse(await page.evaluate(() => localStorage.getItem('kestrelvane.broker-offsets.v1')))
        assert.deepEqual(Object.values(offsets).map((e) => e.offsetMs), [2 * 3600_000])

        // A reload: the cached candles show while the latest page is slow, and nothing is written
        // for candles that did not change.
        term.control({ faults: [{ script: 'read_connector.py', op: 'chart', action: 'delay', delayMs: 3000, times: 1 }] })
        const reloadAt = Date.now()
        await page.reload()
        await page.waitForFunction(() => document.querySelector('.kvw-pane')?.dataset.origin === 'cache', null, { timeout: 20000 })
        const cached = await paneState(page)
        assert.equal(cached.status, 'ready')
        assert.ok(cached.bars >= first.bars - 2 && cached.bars <= first.bars, `cached ${cached.bars} of ${first.bars}`)
        await page.screenshot({ path: join(shots, 'en-cached.png') })
        await page.waitForFunction(() => document.querySelector('.kvw-pane')?.dataset.origin === 'live', null, { timeout: 20000 })
        await host.waitForCalls(() => chartCalls(host, reloadAt).filter((c) => describe(c) === 'read_mt5_chart latest').length >= 2)
        term.clearControl()
        const again = chartCalls(host, reloadAt)
        assert.equal(again.filter((c) => c.cmd === 'read_chart_cache').length, 1)
        assert.equal(again.filter((c) => describe(c) === 'read_mt5_chart older').length, 0)
        // A candle that closed meanwhile is the only reason to write.
        const lastCached = writes[1].newestClosedTimeMsc
        const latestNow = await page.evaluate(() => Number(document.querySelector('.kvw-pane').dataset.bars))
        if (latestNow === cached.bars + 1 || latestNow === cached.bars) {
          const newer = again.filter((c) => c.cmd === 'write_chart_cache').map((c) => c.args.cache.newestClosedTimeMsc)
          assert.ok(newer.every((t) => t > lastCached), 'only a newer closed candle is written')
        }

        // A switch from the account bar: every read carries the new generation and the cache key
        // names the new account.
        await page.getByRole('button', { name: 'Exit to Dashboard' }).click()
        const select = page.getByLabel('Active account')
        const switchAt = Date.now()
        await select.selectOption({ label: `#${SIM.EURO_LOGIN} · ${SIM.DEMO} · Stored profile` })
        await page.locator('.kvd-live-account-bar').getByText('MT5 · Connected').waitFor({ timeout: 30000 })
        await nav(page, 'Trading').click()
        await page.waitForFunction(() => document.querySelector('.kvw-pane')?.dataset.origin === 'live', null, { timeout: 20000 })
        await host.waitForCalls(() => host.calls.some((c) => c.at > switchAt && c.cmd === 'read_mt5_tick' && c.args.timeframe === 'H1'))
        // From the new account's first snapshot on (the old loop ended when the switch began).
        const resumedAt = host.calls.find((c) => c.at > switchAt && c.cmd === 'read_mt5_account_snapshot' && c.args.context.login === SIM.EURO_LOGIN).at
        const after = host.calls.filter((c) => c.at >= resumedAt)
        const reads = after.filter((c) => c.cmd === 'read_mt5_chart' || c.cmd === 'read_mt5_tick')
        assert.ok(reads.length > 0)
        for (const c of reads) {
          assert.equal(c.args.sessionGeneration, 2, c.cmd + ' generation')
          assert.equal(c.args.context.login, SIM.EURO_LOGIN)
        }
        assert.deepEqual(after.filter((c) => c.cmd === 'read_chart_cache').map((c) => c.args.key), [cacheKey(SIM.EURO_LOGIN)])
        for (const c of after.filter((c) => c.cmd === 'write_chart_cache')) assert.equal(c.args.cache.login, SIM.EURO_LOGIN)
        assert.deepEqual(problems, [])
      } finally {
        await host.close()
      }
    },
    { serial: true },
  )

  test('shows the status of the pane in Arabic while the account connects, then the chart', async ({ context, base }) => {
    const host = await startHost()
    try {
      const term = await host.terminal({ seed: 2 })
      term.control({ terminal: { delayMs: { account_info: 1500 } } })
      await seedStorage(context, {
        [LIVE_TERMINALS_KEY]: JSON.stringify({ paths: [term.path], active: term.path }),
        [SETTINGS_KEY]: JSON.stringify({ version: 2, settings: { language: 'ar' } }),
      })
      const { page, problems } = await host.openWindow(context, base + '/')
      await nav(page, 'التداول').click()
      const status = pane(page).getByRole('status')
      await status.waitFor()
      assert.equal(await status.textContent(), 'جارٍ قراءة الرسم البياني من MT5…')
      await page.screenshot({ path: join(shots, 'ar-waiting.png') })
      term.clearControl()
      await page.waitForFunction(() => document.querySelector('.kvw-pane')?.dataset.origin === 'live', null, { timeout: 30000 })
      assert.equal(await page.locator('.kvd').first().getAttribute('dir'), 'rtl')
      assert.equal(await pane(page).locator('.kvw-inst-symbol').getAttribute('dir'), 'ltr')
      assert.equal(await page.getByRole('img', { name: 'رسم الشموع اليابانية لـ EURUSD، \u20661\u2069 ساعة' }).count(), 1)
      await page.screenshot({ path: join(shots, 'ar-live.png') })
      assert.deepEqual(problems, [])
    } finally {
      await host.close()
    }
  })

  test('in sample mode the trading tab shows the sample chart and sends nothing', async ({ page, base, problems }) => {
    const requests = []
    page.on('request', (r) => requests.push(new URL(r.url()).origin))
    await page.goto(base + '/')
    await nav(page, 'Trading').click()
    await page.waitForSelector('.kvw-canvas')
    assert.equal(await pane(page).getAttribute('data-status'), 'none')
    assert.equal(await page.getByRole('button', { name: 'Choose a symbol: EURUSD' }).count(), 1)
    assert.equal(await page.getByRole('radiogroup', { name: 'Timeframe' }).count(), 1)
    assert.equal(await page.getByRole('img', { name: 'EURUSD candlestick chart, 1 hour' }).count(), 1)
    await page.waitForTimeout(3500)
    const keys = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes('broker-offsets') || k.includes('time-display')))
    assert.deepEqual(keys, [])
    assert.deepEqual([...new Set(requests)], [base])
    assert.deepEqual(problems, [])
  })
})

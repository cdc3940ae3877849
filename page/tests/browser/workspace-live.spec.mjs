// The trading workspace live: a page bridged to the command harness and a simulated terminal
// charts the account's first visible symbol, shows the broker's time on the clock, charts another
// symbol picked from the account's list, reads four panes at once, and without an account shows
// the placeholder that says so.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { defineTests, grabEngine, nav, nextFrames, shotDir, transitionsDone } from './harness.mjs'
import { SIM, startHost } from './live.mjs'

const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'
const SETTINGS_KEY = 'kestrelvane.prototype.settings'
const shots = shotDir('workspace-live')

/** Every pane's engine context key and data state, in slot order. */
const paneStates = (page) =>
  page.evaluate(() => {
    const canvas = document.querySelector('.kvw-canvas')
    let engines = null
    const fiber = canvas && Object.keys(canvas).find((n) => n.startsWith('__reactFiber$'))
    for (let f = fiber ? canvas[fiber] : null; f && !engines; f = f.return) {
      for (let h = f.memoizedState; h && typeof h === 'object' && 'next' in h; h = h.next) {
        if (h.memoizedState?.current?.engines instanceof Map) engines = h.memoizedState.current.engines
      }
    }
    return [...document.querySelectorAll('.kvw-pane')].map((p) => ({
      key: engines?.get(p.dataset.pane)?.contextKey() ?? null,
      origin: p.dataset.origin,
      bars: Number(p.dataset.bars),
      symbol: p.querySelector('.kvw-inst-symbol')?.textContent ?? null,
    }))
  })

const allLive = (page, n, minBars = 100) =>
  page.waitForFunction(
    ([count, least]) => {
      const panes = [...document.querySelectorAll('.kvw-pane')]
      return panes.length === count && panes.every((p) => p.dataset.origin === 'live' && Number(p.dataset.bars) >= least && p.querySelector('.kvw-canvas'))
    },
    [n, minBars],
    { timeout: 30000 },
  )

export default defineTests((test) => {
  test(
    'a live trading tab charts the first visible symbol, keeps the broker clock, charts a picked symbol and four panes',
    async ({ context, base }) => {
      const host = await startHost()
      try {
        const term = await host.terminal()
        await context.addInitScript(([k, v]) => localStorage.setItem(k, v), [LIVE_TERMINALS_KEY, JSON.stringify({ paths: [term.path], active: term.path })])
        const { page, problems } = await host.openWindow(context, base + '/')
        await page.locator('.kvd-live-account-bar').getByText('MT5 · Connected').waitFor()
        await nav(page, 'Trading').click()

        // No symbol on the tab: the account's first visible symbol at one hour, nothing written back.
        await allLive(page, 1)
        const key = JSON.stringify([term.path.toLowerCase(), SIM.MAIN_LOGIN, SIM.DEMO])
        let [pane] = await paneStates(page)
        assert.equal(pane.symbol, 'EURUSD')
        assert.ok(pane.key.startsWith(`p1|live|${key}|`) && /\|\d+\|EURUSD\|H1$/.test(pane.key), pane.key)
        await page.waitForFunction(() => /\d/.test(document.querySelector('.kvw-inst-quote')?.textContent ?? ''))
        assert.equal(await page.getByRole('button', { name: 'Choose a symbol: EURUSD' }).count(), 1)
        const reads = host.calls.filter((c) => c.cmd === 'read_mt5_chart')
        assert.ok(reads.length > 0 && reads.every((c) => c.args.symbol === 'EURUSD' && c.args.timeframe === 'H1'))

        // The clock on the server's offset: the simulated servers run at UTC+2.
        await page.waitForFunction(() => document.querySelector('.kvw-clock-offset')?.textContent === 'UTC+2', null, { timeout: 20000 })
        const shown = await page.locator('.kvw-clock-time').textContent()
        const brokerNow = new Date(Date.now() + 2 * 3_600_000)
        const [h, m, s] = shown.split(':').map(Number)
        const diff = Math.abs((h * 3600 + m * 60 + s) - (brokerNow.getUTCHours() * 3600 + brokerNow.getUTCMinutes() * 60 + brokerNow.getUTCSeconds()))
        assert.ok(diff <= 3 || diff >= 86_397, `clock ${shown} against broker ${brokerNow.toISOString()}`)
        const clock = page.locator('.kvw-clock')
        assert.equal(await clock.getAttribute('aria-label'), 'Broker/Server time · Click to switch')
        // A click switches to local time and is stored; a second one switches back.
        await clock.click()
        assert.equal(await clock.getAttribute('aria-pressed'), 'true')
        assert.equal(await clock.getAttribute('aria-label'), 'Local system time · Click to switch')
        assert.equal(await page.evaluate(() => localStorage.getItem('kestrelvane.time-display.v1')), 'local')
        await clock.click()
        assert.equal(await clock.getAttribute('aria-pressed'), 'false')
        await nextFrames(page, 4)
        await page.screenshot({ path: join(shots, 'en-first-symbol.png') })

        // Another symbol from the account's list: read and shown, and kept on the tab.
        await page.locator('.kvw-symbol-pick').click()
        const picker = page.getByRole('dialog', { name: 'Choose a symbol' })
        await picker.waitFor()
        const eur = picker.getByRole('menuitemradio', { name: /^EURUSD/ })
        assert.match(await eur.innerText(), /Live/)
        await picker.getByRole('searchbox').fill('XAU')
        await transitionsDone(page)
        await page.screenshot({ path: join(shots, 'en-picker.png') })
        const pickedAt = Date.now()
        await picker.getByRole('menuitemradio', { name: /^XAUUSD/ }).click()
        await page.waitForFunction(() => document.querySelector('.kvw-inst-symbol')?.textContent === 'XAUUSD', null, { timeout: 20000 })
        await allLive(page, 1, 10)
        ;[pane] = await paneStates(page)
        assert.match(pane.key, /^p1\|live\|.*\|XAUUSD\|H1$/)
        assert.ok(host.calls.some((c) => c.at >= pickedAt && c.cmd === 'read_mt5_chart' && c.args.symbol === 'XAUUSD' && c.args.timeframe === 'H1'))
        assert.match(await page.getByRole('tab').first().innerText(), /XAUUSD/)

        // Four panes, the second one on USDJPY at four hours: every slot reads its own chart.
        await page.getByRole('button', { name: 'Multi-chart layout' }).click()
        await page.getByRole('menuitemradio', { name: 'Four charts in a grid' }).click()
        await allLive(page, 4, 10)
        await page.locator('.kvw-pane').nth(1).click({ position: { x: 300, y: 220 } })
        await page.locator('.kvw-symbol-pick').click()
        await picker.getByRole('menuitemradio', { name: /^USDJPY/ }).click()
        await page.getByRole('radiogroup', { name: 'Timeframe' }).getByRole('radio', { name: '4 hours', exact: true }).click()
        await page.waitForFunction(() => document.querySelectorAll('.kvw-inst-symbol')[1]?.textContent === 'USDJPY', null, { timeout: 20000 })
        await page.waitForFunction(() => document.querySelectorAll('.kvw-pane')[1]?.dataset.origin === 'live', null, { timeout: 20000 })
        await allLive(page, 4, 10)
        const states = await paneStates(page)
        assert.deepEqual(
          states.map((p) => p.key.split('|').slice(-2).join(' ')),
          ['XAUUSD H1', 'USDJPY H4', 'XAUUSD H1', 'XAUUSD H1'],
        )
        assert.deepEqual(states.map((p) => p.key.split('|')[0]), ['p1', 'p2', 'p3', 'p4'])
        assert.ok(host.calls.some((c) => c.cmd === 'read_mt5_chart' && c.args.symbol === 'USDJPY' && c.args.timeframe === 'H4'))
        await grabEngine(page)
        await nextFrames(page, 4)
        await page.screenshot({ path: join(shots, 'en-four-panes.png') })
        assert.deepEqual(problems, [])
      } finally {
        await host.close()
      }
    },
    { serial: true },
  )

  test('without an account the pane says none is active, in Arabic', async ({ context, base }) => {
    const host = await startHost()
    try {
      await context.addInitScript(([k, v]) => localStorage.setItem(k, v), [SETTINGS_KEY, JSON.stringify({ version: 2, settings: { language: 'ar' } })])
      const { page, problems } = await host.openWindow(context, base + '/')
      await nav(page, 'التداول').click()
      const status = page.locator('.kvw-placeholder')
      await status.waitFor()
      await page.waitForFunction(() => document.querySelector('.kvw-placeholder')?.dataset.status === 'none', null, { timeout: 20000 })
      assert.equal(await status.getAttribute('role'), 'status')
      assert.equal(await status.locator('.kvw-placeholder-title').textContent(), 'لا يوجد حساب MT5 نشط')
      assert.equal(
        await status.locator('.kvw-placeholder-text').textContent(),
        'صِل منصة من صفحة الحساب. بعدها يقرأ الرسم البياني الشموع من ذلك الحساب في MT5.',
      )
      // Nothing to pick from, and nothing read.
      assert.equal(await page.locator('.kvw-symbol-pick').isDisabled(), true)
      assert.equal(await page.locator('.kvw-canvas').count(), 0)
      assert.equal(host.calls.filter((c) => c.cmd === 'read_mt5_chart').length, 0)
      await page.screenshot({ path: join(shots, 'ar-no-account.png') })
      assert.deepEqual(problems, [])
    } finally {
      await host.close()
    }
  })
})

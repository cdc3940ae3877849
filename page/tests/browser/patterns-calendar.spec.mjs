// Browser tests of the candlestick patterns, the trading sessions, the performance table and the
// community indicators on the sample chart of a trading tab, added through the engine's own
// interface, in English and Arabic; and the Technical Ratings on a live trading tab whose candles
// come from a simulated terminal through the command harness.

import assert from 'node:assert/strict'
import { join } from 'node:path'
import { colouredPixels, defineTests, grabEngine, nav, nextFrames, openTrading, shotDir } from './harness.mjs'
import { startHost } from './live.mjs'

const shots = shotDir('patterns-calendar')
const NAME = '<img src=x onerror="window.__injected=1">Tokyo'

/** Adds the indicators; answers their legend rows and the plot size in CSS pixels. */
function addIndicators(page, ids) {
  return page.evaluate((list) => {
    const e = window.__engine
    const added = list.map((id) => {
      const inst = e.addIndicator(id)
      if (!inst) throw new Error('no indicator ' + id)
      return inst.uid
    })
    const axis = e.axisBox()
    const r = document.querySelector('.kvw-canvas').getBoundingClientRect()
    return { uids: added, plot: { w: r.width - axis.axisW, h: r.height - axis.axisH } }
  }, ids)
}

const legendErrors = (page) =>
  page.evaluate(() =>
    window.__engine
      .legend()
      .filter((l) => l.error !== null)
      .map((l) => l.title + ': ' + l.error),
  )

export default defineTests((test) => {
  test('Technical Ratings compute from the tick volume of a live chart', async ({ context, base }) => {
    const host = await startHost()
    try {
      const term = await host.terminal()
      await context.addInitScript(
        ([k, v]) => localStorage.setItem(k, v),
        ['kestrelVane.liveTerminals.v1', JSON.stringify({ paths: [term.path], active: term.path })],
      )
      const { page, problems } = await host.openWindow(context, base + '/')
      await page.locator('.kvd-live-account-bar').getByText('MT5 · Connected').waitFor()
      await nav(page, 'Trading').click()
      await page.waitForFunction(() => {
        const el = document.querySelector('.kvw-pane')
        return el && el.dataset.origin === 'live' && Number(el.dataset.bars) > 300
      }, null, { timeout: 20000 })
      await grabEngine(page)
      const got = await page.evaluate(() => {
        const e = window.__engine
        const inst = e.addIndicator('tech-ratings')
        const data = e.data()
        const r = e.qz.calcIndicator(inst, data)
        const rating = Array.from(r.rating ?? [])
        return {
          error: r.error ?? null,
          bars: data.length,
          volume: data.filter((b) => Number.isFinite(b.v) && b.v >= 0).length,
          rated: rating.filter(Number.isFinite).length,
          inRange: rating.every((v) => Number.isNaN(v) || (v >= -1 && v <= 1)),
          legend: e.legend().find((l) => l.uid === inst.uid).error,
        }
      })
      assert.equal(got.error, null)
      assert.equal(got.legend, null)
      assert.equal(got.volume, got.bars, 'every live bar carries its tick volume')
      // Both groups vote from the fifteenth bar on (RSI warms up the longest of the first votes).
      assert.ok(got.rated >= got.bars - 15, `${got.rated} of ${got.bars} bars rated`)
      assert.ok(got.inRange)
      await nextFrames(page, 12)
      await page.screenshot({ path: join(shots, 'ratings-live.png') })
      assert.ok(host.calls.some((c) => c.cmd === 'read_mt5_chart'))
      assert.deepEqual(problems, [])
    } finally {
      await host.close()
    }
  })

  for (const lang of ['en', 'ar']) {
    test(`candlestick patterns, sessions and the performance table paint on a trading tab (${lang})`, async ({ page, base, problems }) => {
      await openTrading(page, base, lang)
      const { uids, plot } = await addIndicators(page, ['cdl-all', 'trading-sessions', 'performance'])
      // A session name is text: markup in it is shown as written and never reaches the page.
      await page.evaluate(([uid, name]) => window.__engine.setIndicatorInputs(uid, { name1: name }), [uids[1], NAME])
      await nextFrames(page, 12)
      assert.deepEqual(await legendErrors(page), [])
      const got = await page.evaluate((list) => {
        const e = window.__engine
        const byUid = (uid) => e.getSnapshot().indicators.find((i) => i.uid === uid)
        const [patterns, sessions, performance] = list.map((uid) => e.qz.calcIndicator(byUid(uid), e.data()).objects)
        return {
          labels: patterns.length,
          stacked: patterns.filter((o) => o.stack > 0).length,
          boxes: sessions.filter((o) => o.obj === 'boxes').length,
          names: sessions.filter((o) => o.type === 'label').map((o) => o.text),
          table: performance[0].rows.map((r) => r.map((c) => c.text)),
          panes: e.paneBoxes(),
          injected: window.__injected === 1 || document.querySelector('img[src="x"]') !== null,
        }
      }, uids)
      assert.ok(got.labels > 20, `${got.labels} pattern labels`)
      assert.ok(got.stacked > 0, 'labels on one bar and side are stacked')
      assert.ok(got.boxes > 20, `${got.boxes} session boxes`)
      assert.ok(got.names.some((t) => t.startsWith(NAME.slice(0, 32) + '  ·  ')), got.names[0])
      assert.equal(got.injected, false)
      // About 17 days of hourly sample bars: a week back is on the chart, a month back is not.
      assert.deepEqual(got.table[0], ['Symbol', '1W', '1M', '3M', '6M', 'YTD', '1Y'])
      assert.match(got.table[1][1], /^[+-]?\d+\.\d\d%$/)
      assert.deepEqual(got.table[1].slice(2), ['n/a', 'n/a', 'n/a', 'n/a', 'n/a'])
      assert.equal(got.panes.length, 1)
      const pane = got.panes[0]
      assert.ok((await colouredPixels(page, { x: 0, y: pane.top + 3, w: plot.w, h: pane.h - 6 })) > 100, 'the table paints its cells')
      assert.ok((await colouredPixels(page, { x: 0, y: 0, w: plot.w, h: pane.top })) > 2000, 'labels and boxes paint the price pane')
      await page.screenshot({ path: join(shots, `patterns-sessions-${lang}.png`) })
      assert.deepEqual(problems, [])
    })

    test(`community indicators paint on a trading tab (${lang})`, async ({ page, base, problems }) => {
      await openTrading(page, base, lang)
      const { plot } = await addIndicators(page, ['zyl-squeeze-momentum', 'zyl-wavetrend', 'morrith-chandelier-exit', 'dellquist-ut-bot'])
      await nextFrames(page, 12)
      assert.deepEqual(await legendErrors(page), [])
      const panes = await page.evaluate(() => window.__engine.paneBoxes())
      assert.equal(panes.length, 2)
      for (const p of panes) {
        const n = await colouredPixels(page, { x: 0, y: p.top + 3, w: plot.w, h: p.h - 6 })
        assert.ok(n > 150, `${p.title} paints its pane (${n} coloured pixels)`)
      }
      // Values keep their sign on the left in a right-to-left page too: the chart reads left to right.
      assert.equal(await page.evaluate(() => document.querySelector('.kvw-canvas').getContext('2d').direction), 'ltr')
      await page.screenshot({ path: join(shots, `community-${lang}.png`) })
      assert.deepEqual(problems, [])
    })
  }
})

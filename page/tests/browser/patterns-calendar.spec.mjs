// Browser tests of the candlestick patterns, the trading sessions, the performance table and the
// community indicators on the sample chart of a trading tab, added through the engine's own
// interface, in English and Arabic.

import assert from 'node:assert/strict'
import { join } from 'node:path'
import { colouredPixels, defineTests, nextFrames, openTrading, shotDir } from './harness.mjs'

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
    const r = document.querySelector('[data-testid="chart-canvas"]').getBoundingClientRect()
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
      assert.equal(await page.evaluate(() => document.querySelector('[data-testid="chart-canvas"]').getContext('2d').direction), 'ltr')
      await page.screenshot({ path: join(shots, `community-${lang}.png`) })
      assert.deepEqual(problems, [])
    })
  }
})

// Browser tests of indicator painting on the sample chart of a trading tab: overlays and four
// panes added through the engine's own interface, in English and Arabic, at device pixel ratios
// 1 and 2; a volume indicator on the sample bars, which carry no volume, draws nothing; and volume
// indicators on candles read from a simulated terminal through the command harness.

import assert from 'node:assert/strict'
import { join } from 'node:path'
import { colouredPixels, defineTests, nextFrames, openTrading, shotDir } from './harness.mjs'
import { startHost } from './live.mjs'

const shots = shotDir('indicators')
const OVERLAYS = ['bb', 'ichimoku', 'supertrend', 'pivots-standard']
const PANES = ['rsi', 'macd', 'dmi', 'vortex']

const VOLUME = ['volume', 'obv', 'ad', 'cmf', 'mfi', 'pvt', 'efi', 'klinger', 'vwap', 'vol-24h', 'rvat', 'vpvr']

export default defineTests((test) => {
  test('volume indicators compute on candles read from a simulated terminal', async ({ page, base, problems }) => {
    const host = await startHost()
    try {
      const term = await host.terminal()
      const found = await host.call('discover_mt5_terminal', { terminalPath: term.path })
      assert.ok(found.ok, JSON.stringify(found))
      const read = (beforeTimestamp) =>
        host.call('read_mt5_chart', {
          context: found.value.accountContext,
          symbol: 'EURUSD',
          timeframe: 'H1',
          sessionGeneration: 1,
          ...(beforeTimestamp === undefined ? {} : { beforeTimestamp }),
        })
      const latest = await read()
      assert.ok(latest.ok, JSON.stringify(latest))
      const older = await read(latest.value.candles[0].timestamp)
      const candles = [...older.value.candles, ...latest.value.candles].map((c) => ({
        t: c.timestamp,
        o: c.open,
        h: c.high,
        l: c.low,
        c: c.close,
        tickVolume: c.tickVolume,
      }))
      assert.ok(candles.length > 1000 && candles.every((c) => c.tickVolume >= 0), `${candles.length} candles with tick volume`)

      // The terminal's candles go into the sample chart's engine as the trading chart will feed them.
      await openTrading(page, base, 'en')
      const tick = latest.value.tick
      const got = await page.evaluate(
        ([bars, ids, quote, login]) => {
          const e = window.__engine
          e.setData(
            {
              key: `live|${login}|1|EURUSD|H1`,
              symbol: 'EURUSD',
              interval: '1h',
              stepMs: 3_600_000,
              digits: 5,
              tickSize: null,
              tickValue: null,
              tickValueProfit: null,
              tickValueLoss: null,
              volumeMin: null,
              volumeMax: null,
              volumeStep: null,
              contractSize: null,
            },
            bars,
            quote,
          )
          const added = ids.map((id) => e.addIndicator(id))
          const data = e.data()
          const obv = e.qz.calcIndicator(added[1], data).obv
          return {
            bars: data.length,
            legend: e.legend().map((l) => ({ title: l.title, error: l.error })),
            volume: Array.from(e.qz.calcIndicator(added[0], data).vol.slice(-3)),
            obv: obv[obv.length - 1],
          }
        },
        [candles, VOLUME, { bid: tick.bid, ask: tick.ask }, found.value.accountContext.login],
      )
      assert.equal(got.bars, candles.length)
      assert.deepEqual(
        got.legend.filter((l) => l.error !== null),
        [],
      )
      assert.deepEqual(got.volume, candles.slice(-3).map((c) => c.tickVolume))
      // On balance volume by hand from the terminal's tick volumes.
      let obv = 0
      for (let i = 1; i < candles.length; i++) {
        const d = candles[i].c - candles[i - 1].c
        obv += d > 0 ? candles[i].tickVolume : d < 0 ? -candles[i].tickVolume : 0
      }
      assert.equal(got.obv, obv)
      await nextFrames(page, 12)
      await page.screenshot({ path: join(shots, 'volume-live.png') })
      assert.ok(host.commands().filter((c) => c.cmd === 'read_mt5_chart').length === 2)
      assert.deepEqual(problems, [])
    } finally {
      await host.close()
    }
  })

  for (const [lang, dpr] of [
    ['en', 1],
    ['ar', 1],
    ['en', 2],
    ['ar', 2],
  ]) {
    test(
      `overlays and four panes paint on a trading tab (${lang}, DPR ${dpr})`,
      async ({ page, base, problems }) => {
        await openTrading(page, base, lang)
        const plot = await page.evaluate(() => {
          const axis = window.__engine.axisBox()
          const r = document.querySelector('.kvw-canvas').getBoundingClientRect()
          return { w: r.width - axis.axisW, h: r.height - axis.axisH }
        })
        await page.evaluate(
          ([overlays, panes]) => {
            for (const id of [...overlays, ...panes]) if (!window.__engine.addIndicator(id)) throw new Error('no ' + id)
          },
          [OVERLAYS, PANES],
        )
        await nextFrames(page, 12)
        const state = await page.evaluate(() => ({
          panes: window.__engine.paneBoxes(),
          legend: window.__engine
            .legend()
            .map((l, k) => ({ title: l.title, error: l.error, values: l.values.length, plots: k !== 3 })),
        }))
        assert.deepEqual(
          // Pivot points (the fourth) draw objects only and have no values.
          state.legend.filter((l) => l.error !== null || (l.plots && l.values === 0)),
          [],
          'every indicator computes and has legend values',
        )
        assert.equal(state.panes.length, 4)
        // Four panes share 0.6 of the height below the price pane, each drawn with its indicator.
        const price = state.panes[0].top
        assert.ok(Math.abs(price - plot.h * 0.4) <= 1, `price pane ${price} of ${plot.h}`)
        for (const p of state.panes) {
          const n = await colouredPixels(page, { x: 0, y: p.top + 3, w: plot.w, h: p.h - 6 })
          assert.ok(n > 150, `${p.title} paints its pane (${n} coloured pixels)`)
        }
        await page.screenshot({ path: join(shots, `indicators-${lang}-dpr${dpr}.png`) })

        // The sample bars have no volume: the volume indicator says so and draws nothing.
        const volume = await page.evaluate(() => {
          const inst = window.__engine.addIndicator('volume')
          const row = window.__engine.legend().find((l) => l.uid === inst.uid)
          return { uid: inst.uid, error: row.error, values: row.values.length }
        })
        assert.equal(volume.error, 'Tick volume unavailable')
        assert.equal(volume.values, 0)
        await nextFrames(page, 12)
        const box = await page.evaluate((uid) => window.__engine.paneBoxes().find((b) => b.uid === uid), volume.uid)
        const drawn = await colouredPixels(page, { x: 0, y: box.top + 3, w: plot.w, h: box.h - 6 })
        assert.ok(drawn < 20, `the volume pane stays empty (${drawn})`)
        assert.deepEqual(problems, [])
      },
      { context: { viewport: { width: 1280, height: 820 }, deviceScaleFactor: dpr } },
    )
  }
})

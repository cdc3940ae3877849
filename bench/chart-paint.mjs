#!/usr/bin/env node
// Chart paint benchmark: headless Chromium at 1440x900, device pixel ratio 1 and 2, with
// 10,000, 100,000 and 200,000 bars. Prints the engine's own paint time per frame and the
// frame-to-frame time (median and p95) over a 100-frame scroll, a 100-frame zoom out and back,
// and a 100-frame scroll zoomed out to about 700 visible bars, plus setData and the first render
// (setData until the next animation frame, with that frame's paint in brackets). Each size runs
// on the bare chart and again with five indicator panes (volume, RSI, MACD, DMI, stochastic) and
// three overlays (Bollinger Bands, EMA, Ichimoku), added after the first render. Then, on 10,000
// bars, a scroll back and forth without drawings and with 500 drawings of the line, channel,
// pitchfork, Fibonacci and Gann tools, then with 500 drawings of all 87 tools mixed, and how many
// texts were measured while the drawings scrolled.
// Run: node bench/chart-paint.mjs   (after `npm ci` in page/; BENCH_BARS=10000 for one size,
// BENCH_DRAWINGS=0 to skip the drawings, BENCH_DRAWINGS=only for the drawings alone)

import { launchChromium, serveEntry, stats } from './page-bench.mjs'

const server = await serveEntry('chart-paint-entry.ts')

const fmt = (x) => x.toFixed(2).padStart(7)
const counts = (process.env.BENCH_BARS ?? '10000,100000,200000').split(',').map(Number)
const drawingsMode = process.env.BENCH_DRAWINGS ?? 'on'
if (drawingsMode !== 'only') {
  console.log('chart paint, 1440x900; times in ms (median / p95)')
  console.log('dpr  bars     chart        setData  first render (paint)  | scroll engine   frame     | zoom engine     frame     | far scroll engine  frame')
  for (const dpr of [1, 2]) {
    const browser = await launchChromium()
    for (const count of counts) for (const indicators of [false, true]) {
      // The engine sizes its bitmap from the box size times devicePixelRatio, which emulation sets.
      const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: dpr })
      await page.goto(server.url)
      const r = await page.evaluate(([n, ind]) => window.runChartBench(n, ind), [count, indicators])
      await page.close()
      const cells = [r.scroll, r.zoom, r.scrollFar].map((s) => {
        const e = stats(s.engine)
        const f = stats(s.frame)
        return `${fmt(e.median)} /${fmt(e.p95)}  ${fmt(f.median)} /${fmt(f.p95)}`
      })
      console.log(
        `${String(dpr).padEnd(4)} ${String(count).padEnd(8)} ${(indicators ? '5 panes, 3 ov' : 'bare').padEnd(13)}${fmt(r.setDataMs)}  ${fmt(r.firstRender)} (${fmt(r.firstPaint)})  | ${cells.join(' | ')}` +
          (r.bitmap.w !== Math.round(1440 * dpr) ? `  [bitmap ${r.bitmap.w}x${r.bitmap.h}]` : ''),
      )
    }
    await browser.close()
  }
}

if (drawingsMode !== '0') {
  const n = 500
  for (const all of [false, true]) {
    console.log(`\n${all ? 'all 87 tools mixed' : 'line tools'}, 1440x900, 10000 bars, 100-frame scroll back and forth; times in ms (median / p95)`)
    console.log('dpr  drawings  on screen  engine             frame              texts measured while scrolling')
    for (const dpr of [1, 2]) {
      const browser = await launchChromium()
      const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: dpr })
      await page.goto(server.url)
      const r = await page.evaluate(([k, a]) => window.runDrawingsBench(10000, k, a), [n, all])
      await page.close()
      await browser.close()
      for (const [label, s, shown, measured] of [
        ['0', r.plain, '-', '-'],
        [String(n), r.drawn, String(r.onScreen), String(r.measured)],
      ]) {
        const e = stats(s.engine)
        const f = stats(s.frame)
        console.log(`${String(dpr).padEnd(4)} ${label.padEnd(9)} ${shown.padEnd(10)} ${fmt(e.median)} /${fmt(e.p95)}  ${fmt(f.median)} /${fmt(f.p95)}  ${measured}`)
      }
    }
  }
}
await server.close()

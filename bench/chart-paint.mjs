#!/usr/bin/env node
// Chart paint benchmark: headless Chromium at 1440x900, device pixel ratio 1 and 2, with
// 10,000, 100,000 and 200,000 bars. Prints the engine's own paint time per frame and the
// frame-to-frame time (median and p95) over a 100-frame scroll, a 100-frame zoom out and back,
// and a 100-frame scroll zoomed out to about 700 visible bars, plus setData and the first render
// (setData until the next animation frame, with that frame's paint in brackets). Each size runs
// on the bare chart and again with five indicator panes (volume, RSI, MACD, DMI, stochastic) and
// three overlays (Bollinger Bands, EMA, Ichimoku), added after the first render.
// Run: node bench/chart-paint.mjs   (after `npm ci` in page/; BENCH_BARS=10000 for one size)

import { launchChromium, serveEntry, stats } from './page-bench.mjs'

const server = await serveEntry('chart-paint-entry.ts')

const fmt = (x) => x.toFixed(2).padStart(7)
const counts = (process.env.BENCH_BARS ?? '10000,100000,200000').split(',').map(Number)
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
await server.close()

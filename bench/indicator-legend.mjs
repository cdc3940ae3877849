#!/usr/bin/env node
// Indicator legend benchmark: headless Chromium at 1440x900 with twelve indicators on 200,000 bars.
// Prints the legend's per-frame work (the engine's legend rows and their JSON text, which decides
// whether React renders) beside the engine's own paint time, over 100 frames where nothing changes
// and 30 frames with a tick each, and on how many frames the legend's DOM changed.
// Run: node bench/indicator-legend.mjs   (after `npm ci` in page/; BENCH_BARS=10000 for another size)

import { launchChromium, serveEntry, stats } from './page-bench.mjs'

const server = await serveEntry('indicator-legend-entry.tsx')
const n = Number(process.env.BENCH_BARS ?? 200000)
const fmt = (x) => x.toFixed(3).padStart(8)
const browser = await launchChromium()
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } })
await page.goto(server.url)
const r = await page.evaluate((bars) => window.runLegendBench(bars), n)
await browser.close()
server.close?.()
console.log(`indicator legend, ${r.added} indicators on ${n} bars; times in ms (median / p95)`)
console.log('frames            legend work          engine paint         DOM updates')
for (const [label, s, renders] of [
  ['100 unchanged', r.idle, r.idleRenders],
  ['30 ticks', r.sweep, r.sweepRenders],
]) {
  const l = stats(s.legend)
  const p = stats(s.paint)
  console.log(`${label.padEnd(16)}  ${fmt(l.median)} /${fmt(l.p95)}  ${fmt(p.median)} /${fmt(p.p95)}  ${String(renders).padStart(6)}`)
}
process.exit(0)

#!/usr/bin/env node
// Chart label benchmark in headless Chromium at 1440x900, DPR 2: 20 trade lines on the engine
// over a 100-frame scroll, and 100 repaints with nothing moved. Per painted frame the pane reads
// the engine's label boxes and renders its buttons only when a box moved: its time (read, compare
// and render) beside the engine's paint, and the number of renders. Printed, never asserted.
// Run: node bench/chart-trade-labels.mjs   (after `npm ci` in page/)

import { launchChromium, serveEntry, stats } from './page-bench.mjs'

const server = await serveEntry('chart-trade-labels-entry.tsx')
const fmt = (x) => x.toFixed(3).padStart(8)
const browser = await launchChromium()
for (const scroll of [true, false]) {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 })
  await page.goto(server.url)
  const r = await page.evaluate((s) => window.runLabelBench(100, s), scroll)
  await page.close()
  const [a, b] = [stats(r.readMs), stats(r.paintMs)]
  console.log(scroll ? '20 lines, 100-frame scroll; ms per frame (median / p95)' : '\n20 lines, 100 repaints with no box moved; ms per frame (median / p95)')
  console.log(`pane label work         ${fmt(a.median)} /${fmt(a.p95)}`)
  console.log(`engine paint            ${fmt(b.median)} /${fmt(b.p95)}`)
  console.log(`renders                 ${r.renders} in ${r.paintMs.length} frames`)
}
await browser.close()
await server.close()

#!/usr/bin/env node
// Drawing input benchmark: headless Chromium at 1440x900, device pixel ratio 2, the same launch as
// chart-paint.mjs. Prints, median and p95 in ms: one pointer move over the plot (hover, hit testing
// of drawings and handles, cursor) with no drawings and with 500 mixed drawings; one drawing
// command on a chart of 1,000 drawings (both undo snapshot texts included), without and with a
// drawing-change listener; and the undo stack's size at 100 entries. Asserts nothing.
// Run: node bench/drawing-input.mjs   (after `npm ci` in page/)

import { launchChromium, serveEntry, stats } from './page-bench.mjs'

const server = await serveEntry('drawing-input-entry.ts')

const fmt = (x) => x.toFixed(3).padStart(8)
const row = (label, values) => {
  const s = stats(values)
  console.log(`${label.padEnd(52)} ${fmt(s.median)} /${fmt(s.p95)}`)
}

const browser = await launchChromium()
const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 })
await page.goto(server.url)
const r = await page.evaluate(() => window.runDrawingBench())
await page.close()
await browser.close()
await server.close()

console.log(`drawing input, 1440x900, DPR ${r.bitmap.dpr} (bitmap ${r.bitmap.w}x${r.bitmap.h}); ms, median / p95`)
row('pointer move, no drawings', r.bare)
row('pointer move, 500 mixed drawings', r.busy)
row('drawing command, 1,000 drawings', r.plain)
row('drawing command, 1,000 drawings, a change listener', r.fed)
console.log(`undo stack at ${r.entries} entries: ${(r.chars / 1e6).toFixed(2)} M characters (about ${((r.chars * 2) / 2 ** 20).toFixed(1)} MiB as UTF-16)`)

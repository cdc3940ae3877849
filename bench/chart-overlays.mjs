#!/usr/bin/env node
// Chart overlay benchmark: headless Chromium at 1440x900, 10,000 bars, four indicator panes, and
// over the chart 20 alert markers with the axis, corner and indicator pane buttons. Prints the
// overlays' own work per frame (their frame listeners: projection and the change checks) beside
// the engine's paint, median and p95 over a 100-frame scroll, and React renders of the overlays
// during it; then the same over 100 repaints with nothing moving. Prints; asserts nothing.
// Run: node bench/chart-overlays.mjs   (after `npm ci` in page/)

import { launchChromium, serveEntry, stats } from './page-bench.mjs'

const server = await serveEntry('chart-overlays-entry.tsx')
const browser = await launchChromium()
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } })
page.on('pageerror', (e) => console.error('page error:', e.message))
await page.goto(server.url)
const r = await page.evaluate(() => window.runOverlayBench())
await browser.close()
await server.close()

const ms = (x) => x.toFixed(3).padStart(8)
console.log(`chart overlays, 1440x900, 10,000 bars, 4 indicator panes (${r.paneGroups} pane groups), ${r.markers} alert markers; times in ms (median / p95)`)
console.log('run                  overlays             engine paint         overlay renders')
for (const [name, s] of [
  ['100-frame scroll', r.scroll],
  ['100 still repaints', r.still],
]) {
  const o = stats(s.overlay)
  const e = stats(s.engine)
  console.log(`${name.padEnd(20)} ${ms(o.median)} /${ms(o.p95)}   ${ms(e.median)} /${ms(e.p95)}   ${s.renders}`)
}

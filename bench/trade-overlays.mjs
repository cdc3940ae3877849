#!/usr/bin/env node
// Trade overlay benchmark in headless Chromium at 1440x900: placing a market-order preview with
// the order magnet on and a prepare hook of about 1 µs that never yields a valid volume, so every
// search runs to its 20,000-check cap (the click's synchronous search, and the engine's paint of the
// frame after a move, whose search runs in that paint); then the engine's paint with 20 trade lines beside none at
// device pixel ratio 2 over a 100-frame scroll. Printed, never asserted.
// Run: node bench/trade-overlays.mjs   (after `npm ci` in page/)

import { launchChromium, serveEntry, stats } from './page-bench.mjs'

const server = await serveEntry('trade-overlays-entry.ts')
const fmt = (x) => x.toFixed(2).padStart(7)
const browser = await launchChromium()

{
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 1 })
  await page.goto(server.url)
  const r = await page.evaluate(() => window.runMagnetBench(20))
  await page.close()
  const [c, p, u] = [stats(r.click), stats(r.movePaint), stats(r.perCheckUs)]
  console.log('order magnet, capped search, 1 µs prepare hook; ms (median / p95)')
  console.log(`click (search + plan)   ${fmt(c.median)} /${fmt(c.p95)}`)
  console.log(`paint after a move      ${fmt(p.median)} /${fmt(p.p95)}   (the frame's search included)`)
  console.log(`per check (µs)          ${fmt(u.median)} /${fmt(u.p95)}`)
  console.log(`last round (arming resets the statistics): runs ${r.stats.runs}, capped ${r.stats.capped}, max checks ${r.stats.checksMax}, max search ${r.stats.timeMax.toFixed(2)} ms`)
}

{
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 })
  await page.goto(server.url)
  const r = await page.evaluate(() => window.runLinesBench(100))
  await page.close()
  const [a, b] = [stats(r.none), stats(r.twenty)]
  console.log(`\ntrade lines, DPR 2 (bitmap ${r.bitmap.w}x${r.bitmap.h}), 10,000 bars, 100-frame scroll; engine paint ms (median / p95)`)
  console.log(`no lines                ${fmt(a.median)} /${fmt(a.p95)}`)
  console.log(`20 lines                ${fmt(b.median)} /${fmt(b.p95)}   (+${(b.median - a.median).toFixed(2)} median)`)
}

await browser.close()
await server.close()

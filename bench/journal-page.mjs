#!/usr/bin/env node
// Journal page benchmark: the live Journal & Analytics page in headless Chromium at 1440x900 over
// 5,000 closed trades in the default range (the last 30 days): the first render (cold: the first
// page of a fresh load, over 50 trades; then the page mounted again over 5,000), range switches
// (to 1W, back to 1M and to All), and five refreshes that read the same deals again, as the page
// does every 5 seconds. Each line gives React's commit, the commit with layout, the time to the
// next frame, and how many trade rows that commit drew (of the rows listed). Prints; asserts nothing.
// Run: node bench/journal-page.mjs   (after `npm ci` in page/)

import { launchChromium, serveEntry, stats } from './page-bench.mjs'

const server = await serveEntry('journal-page-entry.tsx')
const browser = await launchChromium()
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } })
page.on('pageerror', (e) => console.error('page error:', e.message))
await page.goto(server.url)
const r = await page.evaluate(() => window.runJournalBench())
await browser.close()
await server.close()

const ms = (x) => x.toFixed(1).padStart(7)
const line = (name, m) => console.log(`${name.padEnd(22)} ${ms(m.commit)} ${ms(m.layout)} ${ms(m.toFrame)}   ${String(m.drawn).padStart(5)} / ${m.rows}`)
console.log(`journal page, 1440x900, 5,000 trades, all in the last 30 days (${r.note}); times in ms`)
console.log('                        commit  +layout  to frame   rows drawn / rows in the document')
line('first render, cold', r.cold)
line('first render', r.first)
line('range 1M → 1W', r.toWeek)
line('range 1W → 1M', r.toMonth)
line('range 1M → All', r.toAll)
r.refreshes.forEach((m, i) => line(`refresh ${i + 1} (same deals)`, m))
console.log(`scrolled to the end      ${ms(r.scrolled.commit)} ${ms(r.scrolled.layout)} ${ms(r.scrolled.toFrame)}`)
console.log(`last row in the document after the scroll: ${r.last}`)
console.log(`the range's view alone (5 builds): ${r.views.map((v) => v.toFixed(1)).join(', ')} ms`)
const f = stats(r.refreshes.map((m) => m.toFrame))
console.log(`refresh to frame: median ${f.median.toFixed(1)} ms, p95 ${f.p95.toFixed(1)} ms; rows drawn by refreshes: ${r.refreshes.reduce((s, m) => s + m.drawn, 0)}`)

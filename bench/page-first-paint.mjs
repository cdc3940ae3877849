#!/usr/bin/env node
// The page's own navigation-to-first-paint in headless Chromium at 1440x900: each built page
// folder given (default page/dist) served with the shell's Content-Security-Policy, loaded in a
// fresh browser context round after round in turn. Prints, per folder, the median and p95 of the
// first contentful paint and of the Dashboard's paint (Element Timing on its title, marked by
// dashboard-paint-probe.js before the app renders), both from navigation start, of the end of the first script's evaluation
// and of the load event, and the script bytes fetched before the first paint; with two folders,
// the last one's first paint over the first one's as the ratio. A bare page (one line of text on
// the page's dark background) runs beside them as the browser's own floor in the same run.
// Run: node bench/page-first-paint.mjs [DIST ...]   (after `npm ci` and `npx vite build` in page/;
// BENCH_ROUNDS=15 changes the rounds)
import { rmSync } from 'node:fs'
import { resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { DASHBOARD_PROBE, barePageFolder, launchChromium, stats } from './page-bench.mjs'

const here = resolve(fileURLToPath(new URL('.', import.meta.url)))
const { serveFolder } = await import(resolve(here, '../page/tests/browser/serve.mjs'))
const given = process.argv.slice(2).length ? process.argv.slice(2) : [resolve(here, '../page/dist')]
const bare = barePageFolder()
const folders = [...given, bare]
const rounds = Number(process.env.BENCH_ROUNDS ?? 15)

const servers = await Promise.all(folders.map((f) => serveFolder(f)))
const browser = await launchChromium()
const runs = folders.map(() => [])
for (let round = 0; round <= rounds; round++) {
  for (const [i, server] of servers.entries()) {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 } })
    if (folders[i] !== bare) await context.addInitScript({ content: DASHBOARD_PROBE })
    const page = await context.newPage()
    await page.goto(server.url, { waitUntil: 'load' })
    const m = await page.evaluate(
      (timed) =>
        new Promise((done) => {
          // The Dashboard's title as Element Timing saw it painted (the probe marks it).
          let board = null
          if (timed) new PerformanceObserver((list) => (board ??= list.getEntries()[0])).observe({ type: 'element', buffered: true })
          const read = () => {
            const fcp = performance.getEntriesByName('first-contentful-paint')[0]
            if (!fcp || (timed && !board)) return void setTimeout(read, 20)
            const nav = performance.getEntriesByType('navigation')[0]
            const scripts = performance
              .getEntriesByType('resource')
              .filter((r) => r.initiatorType === 'script' || r.name.endsWith('.js'))
            done({
              fcp: fcp.startTime,
              board: board ? board.renderTime || board.loadTime : NaN,
              late: Boolean(globalThis.__kvDashboard?.late),
              load: nav.loadEventEnd,
              scriptEnd: nav.domContentLoadedEventEnd,
              firstScriptBytes: scripts.filter((r) => r.startTime < fcp.startTime).reduce((a, r) => a + r.decodedBodySize, 0),
              laterScripts: scripts.filter((r) => r.startTime >= fcp.startTime).length,
            })
          }
          read()
        }),
      folders[i] !== bare,
    )
    await context.close()
    // The first round warms the browser and the server.
    if (round > 0) runs[i].push(m)
  }
}
await browser.close()
await Promise.all(servers.map((s) => s.close()))

const fmt = (x) => x.toFixed(1).padStart(8)
console.log(`page navigation to first paint, headless Chromium 1440x900, ${rounds} rounds; times in ms`)
console.log('folder'.padEnd(44) + ' first paint median   p95 | Dashboard painted median   p95 | DOMContentLoaded median | load median | script KB before paint')
const label = (i) => (folders[i] === bare ? '(bare page)' : folders[i].slice(-44))
const medians = runs.map((list, i) => {
  const fcp = stats(list.map((m) => m.fcp))
  const timed = list.filter((m) => !m.late && Number.isFinite(m.board)).map((m) => m.board)
  const board = timed.length ? stats(timed) : { median: NaN, p95: NaN }
  const dcl = stats(list.map((m) => m.scriptEnd))
  const load = stats(list.map((m) => m.load))
  const kb = list[0].firstScriptBytes / 1024
  console.log(
    label(i).padEnd(44) + fmt(fcp.median) + '       ' + fmt(fcp.p95) + ' | ' + fmt(board.median) + '         ' + fmt(board.p95) +
      ' | ' + fmt(dcl.median) + '                | ' + fmt(load.median) + '    | ' + kb.toFixed(0).padStart(6),
  )
  return [fcp.median, board.median]
})
if (given.length > 1) {
  const [first, last] = [medians[0], medians[given.length - 1]]
  console.log(`ratios (last folder over first): first paint ${(last[0] / first[0]).toFixed(2)}, Dashboard painted ${(last[1] / first[1]).toFixed(2)}`)
}
rmSync(bare, { recursive: true, force: true })

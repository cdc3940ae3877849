#!/usr/bin/env node
// Drawing input benchmark: headless Chromium at 1440x900, device pixel ratio 2, the same launch as
// chart-paint.mjs. Prints, median and p95 in ms: one pointer move over the plot (hover, hit testing
// of drawings and handles, cursor) with no drawings and with 500 mixed drawings; one drawing
// command on a chart of 1,000 drawings (both undo snapshot texts included), without and with a
// drawing-change listener; and the undo stack's size at 100 entries. Asserts nothing.
// Run: node bench/drawing-input.mjs   (after `npm ci` in page/)

import { createRequire } from 'node:module'
import { join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const here = resolve(fileURLToPath(new URL('.', import.meta.url)))
const pageDir = resolve(here, '../page')
const { serveFolder, launchChromium } = await import(join(pageDir, 'tests/browser/serve.mjs'))
const esbuild = createRequire(join(pageDir, 'package.json'))('esbuild')

const bundle = await esbuild.build({
  entryPoints: [join(here, 'drawing-input-entry.ts')],
  bundle: true,
  write: false,
  format: 'iife',
  target: 'es2022',
  minify: true,
})
const html = '<!doctype html><html><head><meta charset="utf-8"></head><body><script src="/bench.js"></script></body></html>'
const server = await serveFolder(here, {
  '/': { type: 'text/html; charset=utf-8', body: html },
  '/bench.js': { type: 'text/javascript; charset=utf-8', body: bundle.outputFiles[0].text },
})

function stats(values) {
  const v = [...values].sort((a, b) => a - b)
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))]
  return { median: at(0.5), p95: at(0.95) }
}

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

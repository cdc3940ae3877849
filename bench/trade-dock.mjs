#!/usr/bin/env node
// Dock benchmark: headless Chromium at 1440x900, the trading dock's Trade view of 500 positions
// re-rendered for each of 300 quotes (the account's trade view rebuilt, React's commit, style and
// layout), with the table's first 100 rows shown and with all 500. Prints median and p95 per
// update in ms; asserts nothing. Target: under 8 ms per update.
// Run: node bench/trade-dock.mjs   (after `npm ci` in page/)

import { createRequire } from 'node:module'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { launchChromium, stats } from './page-bench.mjs'

const here = resolve(fileURLToPath(new URL('.', import.meta.url)))
const pageDir = resolve(here, '../page')
const { serveFolder } = await import(join(pageDir, 'tests/browser/serve.mjs'))
const esbuild = createRequire(join(pageDir, 'package.json'))('esbuild')

const out = mkdtempSync(join(tmpdir(), 'kv-dock-bench-'))
await esbuild.build({
  entryPoints: [join(here, 'trade-dock-entry.tsx')],
  bundle: true,
  outdir: out,
  entryNames: 'bench',
  format: 'iife',
  target: 'es2022',
  minify: true,
  jsx: 'automatic',
  define: { 'process.env.NODE_ENV': '"production"' },
  loader: { '.woff2': 'empty' },
  nodePaths: [join(pageDir, 'node_modules')],
  logLevel: 'warning',
})
const html = '<!doctype html><html><head><meta charset="utf-8"><link rel="stylesheet" href="/bench.css"></head><body style="margin:0"><script src="/bench.js"></script></body></html>'
const server = await serveFolder(here, {
  '/': { type: 'text/html; charset=utf-8', body: html },
  '/bench.js': { type: 'text/javascript; charset=utf-8', body: readFileSync(join(out, 'bench.js'), 'utf8') },
  '/bench.css': { type: 'text/css; charset=utf-8', body: readFileSync(join(out, 'bench.css'), 'utf8') },
})
rmSync(out, { recursive: true, force: true })

const browser = await launchChromium()
const page = await browser.newPage({ viewport: { width: 1440, height: 900 } })
await page.goto(server.url)
const r = await page.evaluate(() => window.runDockBench(300))
await page.close()
await browser.close()
await server.close()

const fmt = (x) => x.toFixed(2).padStart(7)
const row = (label, values) => {
  const s = stats(values)
  console.log(`${label.padEnd(44)} ${fmt(s.median)} /${fmt(s.p95)}   (target < 8 ms)`)
}
console.log('trade dock, 1440x900, 500 positions over 20 symbols, one quote per update; ms, median / p95')
row(`update, ${r.rows[0]} rows shown (first page)`, r.shown100)
row(`  of which style and layout`, r.layout100)
row(`update, ${r.rows[1]} rows shown (all)`, r.shown500)
row(`  of which style and layout`, r.layout500)
row('the trade view rebuilt alone (no render)', r.model)

// What the browser benchmarks share: an entry module bundled with the page's esbuild, served
// beside an empty page, and the median and p95 of a list of times.
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const here = resolve(fileURLToPath(new URL('.', import.meta.url)))
const pageDir = resolve(here, '../page')
const { serveFolder, launchChromium } = await import(join(pageDir, 'tests/browser/serve.mjs'))
const esbuild = createRequire(join(pageDir, 'package.json'))('esbuild')

export { launchChromium }

/** A folder of its own with a bare page, one line of text on the page's dark background: the browser's own floor. */
export function barePageFolder() {
  const folder = mkdtempSync(join(tmpdir(), 'kv-bare-page-'))
  writeFileSync(
    join(folder, 'index.html'),
    '<!doctype html><html><body style="margin:0;background:#0b0d13;color:#e6e8ee;font-family:sans-serif"><p>Kestrelvane</p></body></html>',
  )
  return folder
}

/**
 * Serves a page that runs the bundled entry (a file of bench/); resolves to the server. An entry
 * may import the page's React components and style sheets: they are bundled for production, the
 * style sheets (without their fonts) served beside the script.
 */
export async function serveEntry(entry) {
  const bundle = await esbuild.build({
    entryPoints: [join(here, entry)],
    bundle: true,
    write: false,
    outdir: join(here, 'out'),
    format: 'iife',
    target: 'es2022',
    minify: process.env.BENCH_MINIFY !== '0',
    jsx: 'automatic',
    // Packages a benchmark compares against live in page/node_modules too.
    nodePaths: [join(pageDir, 'node_modules')],
    define: { 'process.env.NODE_ENV': '"production"' },
    loader: { '.woff2': 'empty', '.png': 'empty' },
  })
  const text = (ext) => bundle.outputFiles.find((f) => f.path.endsWith(ext))?.text ?? ''
  const html =
    '<!doctype html><html><head><meta charset="utf-8"><link rel="stylesheet" href="/bench.css"></head><body><script src="/bench.js"></script></body></html>'
  return serveFolder(here, {
    '/': { type: 'text/html; charset=utf-8', body: html },
    '/bench.js': { type: 'text/javascript; charset=utf-8', body: text('.js') },
    '/bench.css': { type: 'text/css; charset=utf-8', body: text('.css') },
  })
}

export function stats(values) {
  const v = [...values].sort((a, b) => a - b)
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))]
  return { median: at(0.5), p95: at(0.95) }
}

/**
 * The script that times the Dashboard's first painted frame (dashboard-paint-probe.js), as one
 * expression: run it in the page before the app renders, read globalThis.__kvDashboard after.
 */
export const DASHBOARD_PROBE = readFileSync(join(here, 'dashboard-paint-probe.js'), 'utf8').replace(/^\/\/.*\n/gm, '').trim()

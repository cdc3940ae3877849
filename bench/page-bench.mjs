// What the browser benchmarks share: an entry module bundled with the page's esbuild, served
// beside an empty page, and the median and p95 of a list of times.
import { createRequire } from 'node:module'
import { join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const here = resolve(fileURLToPath(new URL('.', import.meta.url)))
const pageDir = resolve(here, '../page')
const { serveFolder, launchChromium } = await import(join(pageDir, 'tests/browser/serve.mjs'))
const esbuild = createRequire(join(pageDir, 'package.json'))('esbuild')

export { launchChromium }

/** Serves a page that runs the bundled entry (a file of bench/); resolves to the server. */
export async function serveEntry(entry) {
  const bundle = await esbuild.build({
    entryPoints: [join(here, entry)],
    bundle: true,
    write: false,
    format: 'iife',
    target: 'es2022',
    minify: true,
  })
  const html = '<!doctype html><html><head><meta charset="utf-8"></head><body><script src="/bench.js"></script></body></html>'
  return serveFolder(here, {
    '/': { type: 'text/html; charset=utf-8', body: html },
    '/bench.js': { type: 'text/javascript; charset=utf-8', body: bundle.outputFiles[0].text },
  })
}

export function stats(values) {
  const v = [...values].sort((a, b) => a - b)
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))]
  return { median: at(0.5), p95: at(0.95) }
}

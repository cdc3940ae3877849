// What the browser benchmarks share: their page script bundled with esbuild from page/ and
// served on loopback with the host's Content-Security-Policy, and the headless Chromium to run it.

import { createRequire } from 'node:module'
import { join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const here = resolve(fileURLToPath(new URL('.', import.meta.url)))
const pageDir = resolve(here, '../page')
const { serveFolder, launchChromium } = await import(join(pageDir, 'tests/browser/serve.mjs'))
const esbuild = createRequire(join(pageDir, 'package.json'))('esbuild')

export { launchChromium }

/** Serves a page that runs bench/`entry` (modules resolved from page/node_modules). */
export async function serveBench(entry) {
  const bundle = await esbuild.build({
    entryPoints: [join(here, entry)],
    bundle: true,
    write: false,
    format: 'iife',
    target: 'es2022',
    minify: true,
    nodePaths: [join(pageDir, 'node_modules')],
  })
  const html = '<!doctype html><html><head><meta charset="utf-8"></head><body><script src="/bench.js"></script></body></html>'
  return serveFolder(here, {
    '/': { type: 'text/html; charset=utf-8', body: html },
    '/bench.js': { type: 'text/javascript; charset=utf-8', body: bundle.outputFiles[0].text },
  })
}

// Serving the drawing-tool sheet (tool-sheet-entry.ts, bundled once) beside the built page, under
// the page's own Content-Security-Policy, for the tool renderer tests.

import { createRequire } from 'node:module'
import { join } from 'node:path'
import { CSP } from './serve.mjs'
import { PAGE_DIR } from './harness.mjs'

let bundled = null

export async function sheetScript() {
  if (!bundled) {
    const esbuild = createRequire(join(PAGE_DIR, 'package.json'))('esbuild')
    const out = await esbuild.build({
      entryPoints: [join(PAGE_DIR, 'tests/browser/tool-sheet-entry.ts')],
      bundle: true,
      write: false,
      format: 'iife',
      target: 'es2022',
    })
    bundled = out.outputFiles[0].text
  }
  return bundled
}

/** Opens the sheet at base + '/' + name + '.html' in a new page of the context, collecting its errors. */
export async function openSheet(context, base, problems, name = 'tool-sheet') {
  const script = await sheetScript()
  const html = `<!doctype html><html><head><meta charset="utf-8"></head><body><script src="/${name}.js"></script></body></html>`
  await context.route(base + '/' + name + '*', (route) => {
    const isHtml = route.request().url().endsWith('.html')
    route.fulfill({
      status: 200,
      headers: { 'Content-Type': isHtml ? 'text/html; charset=utf-8' : 'text/javascript; charset=utf-8', 'Content-Security-Policy': CSP },
      body: isHtml ? html : script,
    })
  })
  const page = await context.newPage()
  page.on('pageerror', (e) => problems.push('page error: ' + e.message))
  page.on('console', (m) => {
    if (m.type() === 'error' && !/favicon/.test(m.text())) problems.push('console: ' + m.text())
  })
  await page.goto(base + '/' + name + '.html')
  await page.waitForFunction(() => typeof window.buildToolSheet === 'function')
  return page
}

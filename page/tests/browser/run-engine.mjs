// Runs the chart engine's browser tests against the built page and prints "N passed, N failed".
// Screenshots go to page/test-results/chart-engine/.

import { join } from 'node:path'
import { buildPage, launchChromium, PAGE_DIR, removeFolder, serveFolder } from './serve.mjs'
import chartEngineTests from './chart-engine.spec.mjs'

const out = await buildPage()
const server = await serveFolder(out)
const browser = await launchChromium()
let passed = 0
let failed = 0
try {
  const failures = []
  const check = (ok, message) => {
    if (!ok) failures.push(message)
  }
  const outDir = join(PAGE_DIR, 'test-results')
  for (const t of chartEngineTests({ url: server.url, browser, outDir, check })) {
    failures.length = 0
    try {
      await t.run()
    } catch (error) {
      failures.push(String(error?.stack ?? error))
    }
    if (failures.length === 0) {
      passed++
      console.log(`ok - ${t.name}`)
    } else {
      failed++
      console.log(`not ok - ${t.name}\n  ${failures.join('\n  ')}`)
    }
  }
} finally {
  await browser.close()
  await server.close()
  removeFolder(out)
}
console.log(`${passed} passed, ${failed} failed`)
process.exit(failed === 0 ? 0 : 1)

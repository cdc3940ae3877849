// Browser tests: the built page (page/dist) served on 127.0.0.1 with the host's CSP and driven in
// headless chromium. Every tests/browser/*.spec.mjs is a test file (see harness.mjs); tests run
// several at a time, each in a browser context of its own. Builds nothing itself. Prints
// "N passed, N failed" last and exits non-zero when a test fails. Screenshots land in
// page/test-results/.
//
//   node tests/browser/run.mjs [--jobs N] [PATTERN…]   only tests whose file or name holds a PATTERN
import { createReadStream, existsSync, mkdirSync, readdirSync, statSync } from 'node:fs'
import { createServer } from 'node:http'
import { availableParallelism } from 'node:os'
import { extname, join, normalize, sep } from 'node:path'
import { pathToFileURL } from 'node:url'
import { launchChromium } from './chromium.mjs'
import { DIST, PAGE_DIR, SHOTS, watchProblems } from './harness.mjs'
import { CSP } from './serve.mjs'

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.png': 'image/png',
  '.wav': 'audio/wav',
  '.svg': 'image/svg+xml',
}

function serve(root) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://127.0.0.1').pathname)
    const file = normalize(join(root, path === '/' ? 'index.html' : path))
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end()
      return
    }
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream', 'Content-Security-Policy': CSP })
    createReadStream(file).pipe(res)
  })
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)))
}

const argv = process.argv.slice(2)
let jobs = Math.max(1, Math.min(4, Math.floor(availableParallelism() / 2)))
const patterns = []
for (let i = 0; i < argv.length; i++) {
  if (argv[i] === '--jobs') jobs = Math.max(1, Number(argv[++i]) || 1)
  else patterns.push(argv[i])
}
if (process.env.KV_BROWSER_JOBS) jobs = Math.max(1, Number(process.env.KV_BROWSER_JOBS) || 1)

const dir = join(PAGE_DIR, 'tests', 'browser')
const files = readdirSync(dir)
  .filter((f) => f.endsWith('.spec.mjs'))
  .sort()
const tests = []
for (const file of files) {
  const list = (await import(pathToFileURL(join(dir, file)).href)).default
  for (const t of list) {
    const full = `${file.replace(/\.spec\.mjs$/, '')}: ${t.name}`
    if (patterns.length === 0 || patterns.some((p) => full.includes(p))) tests.push({ ...t, full })
  }
}

let passed = 0
let failed = 0
if (!existsSync(join(DIST, 'index.html'))) {
  console.error('page/dist/index.html is missing: build the page first')
  failed = 1
} else {
  mkdirSync(SHOTS, { recursive: true })
  const server = await serve(DIST)
  const base = `http://127.0.0.1:${server.address().port}`
  const browser = await launchChromium()

  const runOne = async (t) => {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, ...(t.options.context ?? {}) })
    const page = await context.newPage()
    page.setDefaultTimeout(10000)
    const problems = watchProblems(page)
    const started = Date.now()
    try {
      await t.fn({ page, context, browser, base, problems, shots: SHOTS })
      passed++
      console.log(`ok - ${t.full} (${((Date.now() - started) / 1000).toFixed(1)} s)`)
    } catch (e) {
      failed++
      console.log('not ok - ' + t.full)
      console.log('  ' + String(e?.stack ?? e).split('\n').join('\n  '))
    } finally {
      await context.close().catch(() => {})
    }
  }

  try {
    // Tests marked serial run alone, after the others.
    const queue = tests.filter((t) => !t.options.serial)
    const workers = Array.from({ length: Math.min(jobs, queue.length) }, async () => {
      for (let t = queue.shift(); t; t = queue.shift()) await runOne(t)
    })
    await Promise.all(workers)
    for (const t of tests.filter((x) => x.options.serial)) await runOne(t)
  } finally {
    await browser.close()
    server.close()
  }
}
console.log(`${passed} passed, ${failed} failed`)
process.exit(failed ? 1 : 0)

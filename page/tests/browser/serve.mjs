// Builds the page into a temporary folder and serves it over loopback HTTP with the same strict
// Content-Security-Policy the desktop shell sets (keep the two in step), for the browser tests and the paint benchmark.

import { createServer } from 'node:http'
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { extname, join, normalize, resolve, sep } from 'node:path'
import { fileURLToPath } from 'node:url'

export const PAGE_DIR = resolve(fileURLToPath(new URL('../..', import.meta.url)))

export const CSP =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; " +
  "font-src 'self'; media-src 'self' data: blob:; connect-src 'self'; worker-src 'self' blob:; frame-src 'self'; " +
  "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'self'"

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
  '.svg': 'image/svg+xml',
}

/** Builds the page (quietly) into a fresh temporary folder and returns that folder. */
export async function buildPage() {
  const { build } = await import('vite')
  const out = mkdtempSync(join(tmpdir(), 'kv-page-'))
  await build({ root: PAGE_DIR, logLevel: 'error', build: { outDir: out, emptyOutDir: true } })
  return out
}

/** Serves a folder on a loopback port; `extra` maps request paths to generated bodies. */
export function serveFolder(root, extra = {}) {
  const base = resolve(root)
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname)
    const headers = { 'Content-Security-Policy': CSP, 'Cache-Control': 'no-store' }
    if (Object.prototype.hasOwnProperty.call(extra, path)) {
      const { type, body } = extra[path]
      res.writeHead(200, { ...headers, 'Content-Type': type })
      res.end(body)
      return
    }
    const file = normalize(join(base, path === '/' ? 'index.html' : path))
    if (file !== base && !file.startsWith(base + sep)) {
      res.writeHead(403)
      res.end()
      return
    }
    try {
      if (!statSync(file).isFile()) throw new Error('not a file')
      res.writeHead(200, { ...headers, 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' })
      res.end(readFileSync(file))
    } catch {
      res.writeHead(404)
      res.end()
    }
  })
  return new Promise((ok) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      ok({
        url: `http://127.0.0.1:${port}/`,
        close: () => new Promise((done) => server.close(() => done())),
      })
    })
  })
}

/**
 * Builds a test-only page (a folder with its own index.html, never part of page/dist) into a
 * temporary folder, once per process, and serves it like the page.
 */
const fixtures = new Map()
export function serveFixture(root, prefix = 'kv-fixture-') {
  let served = fixtures.get(root)
  if (!served) {
    served = (async () => {
      const { build } = await import('vite')
      const react = (await import('@vitejs/plugin-react')).default
      const out = mkdtempSync(join(tmpdir(), prefix))
      process.on('exit', () => removeFolder(out))
      await build({ root, configFile: false, logLevel: 'error', plugins: [react()], build: { outDir: out, emptyOutDir: true, assetsInlineLimit: 0 } })
      return serveFolder(out)
    })()
    fixtures.set(root, served)
  }
  return served
}

export function removeFolder(dir) {
  rmSync(dir, { recursive: true, force: true })
}

/** Launches Debian's chromium headless through playwright-core. */
export async function launchChromium(extraArgs = []) {
  const { chromium } = await import('playwright-core')
  const { execFileSync } = await import('node:child_process')
  const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim()
  return chromium.launch({
    executablePath,
    headless: true,
    args: ['--disable-gpu', '--disable-background-networking', '--no-first-run', ...extraArgs],
  })
}

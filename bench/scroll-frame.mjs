#!/usr/bin/env node
// Scroll frame benchmark: the live chart of the trading tab, connected to a simulated terminal
// (seed 1, EURUSD one hour), scrolled through 100 frames, one synthetic horizontal wheel event
// per frame, in the desktop program's own web view at GDK_SCALE=2 (automation build, driven by
// WebKitWebDriver under Xvfb) and in headless Chromium at device pixel ratio 2, the same built page
// bridged to the command harness as the live browser tests do (the program's page is the one
// built into it). Each frame's time is read from
// requestAnimationFrame inside the page, and the engine's own paint time beside it. Prints, for
// each, the median and the 95th percentile of the frame times and the median paint, then the web
// view's figures over Chromium's as the ratio.
// Run: node bench/scroll-frame.mjs [--program PATH] [--frames N]   (after `npx vite build` in
// page/; KV_BIN names the folder of kestrelvane-invoke and kestrelvane-sim, default build/bin; the
// program, built with automation allowed, is KV_BIN's kestrelvane unless --program names one).
// Starts its own X server and D-Bus session when there is no display.

import { spawn, spawnSync } from 'node:child_process'
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const here = resolve(fileURLToPath(new URL('.', import.meta.url)))
const root = resolve(here, '..')
const arg = (name, fallback) => {
  const k = process.argv.indexOf(name)
  return k > 0 ? process.argv[k + 1] : fallback
}
const frames = Number(arg('--frames', 100))
const binDir = resolve(process.env.KV_BIN ?? join(root, 'build', 'bin'))
process.env.KV_BIN = binDir
const TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'

if (!process.env.DISPLAY) {
  // Room for the 1440x900 window at scale 2.
  const r = spawnSync(
    'dbus-run-session',
    ['--', 'xvfb-run', '-a', '-s', '-screen 0 3200x2000x24', process.execPath, ...process.argv.slice(1)],
    { stdio: 'inherit' },
  )
  process.exit(r.status ?? 1)
}

/**
 * The page side, run in both: opens the trading tab, finds its first chart's engine, then scrolls
 * the chart by one wheel event a frame and keeps each frame's time and the engine's paint time.
 */
const SCROLL = `async (frames) => {
  const live = () => {
    const pane = document.querySelector('.kvw-pane')
    return pane && pane.dataset.origin === 'live' && Number(pane.dataset.bars) > 1000
  }
  let seen = 0
  // A frame that does not come within 3 s ends the run as stalled.
  const nextFrame = () =>
    new Promise((done, fail) => {
      const late = setTimeout(() => fail(new Error('no animation frame came for 3 s, after ' + seen + ' frames')), 3000)
      requestAnimationFrame((t) => {
        clearTimeout(late)
        seen++
        done(t)
      })
    })
  const wait = async (find, what) => {
    for (let k = 0; k < 600; k++) {
      const found = find()
      if (found) return found
      await new Promise((done) => setTimeout(done, 50))
    }
    throw new Error('no ' + what + ' on the page')
  }
  const trading = await wait(() => [...document.querySelectorAll('nav button')].find((b) => b.textContent.trim() === 'Trading'), 'Trading button')
  trading.click()
  window.__kvStage = 'trading tab'
  const canvas = await wait(() => document.querySelector('.kvw-canvas'), 'chart canvas')
  let engine = null
  const fiber = Object.keys(canvas).find((name) => name.startsWith('__reactFiber$'))
  for (let f = canvas[fiber]; f && !engine; f = f.return) {
    for (let h = f.memoizedState; h && typeof h === 'object' && 'next' in h; h = h.next) {
      const engines = h.memoizedState && h.memoizedState.current && h.memoizedState.current.engines
      if (engines instanceof Map && engines.size > 0) engine = engines.values().next().value
    }
  }
  window.__kvStage = 'engine ' + Boolean(engine)
  await wait(() => engine && live(), 'live chart')
  window.__kvStage = 'live chart'
  for (let k = 0; k < 30; k++) await nextFrame()
  const box = canvas.getBoundingClientRect()
  const x = box.left + box.width * 0.4
  const y = box.top + box.height * 0.4
  const times = []
  const paints = []
  let last = await nextFrame()
  for (let k = 0; k < frames; k++) {
    canvas.dispatchEvent(new WheelEvent('wheel', { deltaX: -24, deltaMode: 0, clientX: x, clientY: y, bubbles: true, cancelable: true }))
    // The engine's frame was asked for first, so it has painted when this one runs.
    const t = await nextFrame()
    times.push(t - last)
    paints.push(engine.lastPaintMs)
    window.__kvStage = 'frame ' + k
    last = t
  }
  return { times, paints, dpr: devicePixelRatio, size: innerWidth + 'x' + innerHeight, canvas: canvas.width + 'x' + canvas.height, bars: engine.data().length }
}`

const quantile = (values, q) => {
  const v = [...values].sort((a, b) => a - b)
  return v[Math.min(v.length - 1, Math.floor(q * v.length))]
}

async function inChromium() {
  const { serveFolder, launchChromium } = await import(join(root, 'page/tests/browser/serve.mjs'))
  const { startHost } = await import(join(root, 'page/tests/browser/live.mjs'))
  const server = await serveFolder(join(root, 'page/dist'))
  // The browser's own scale factor, not emulation (see chart-mount.mjs); the window less the
  // headless browser's 87 pixels of frame is 1440x900.
  const browser = await launchChromium(['--force-device-scale-factor=2', '--window-size=1440,987'])
  const host = await startHost()
  try {
    const term = await host.terminal({ seed: 1 })
    const context = await browser.newContext({ viewport: null })
    const doc = JSON.stringify({ paths: [term.path], active: term.path })
    await context.addInitScript(([key, value]) => localStorage.setItem(key, value), [TERMINALS_KEY, doc])
    const { page } = await host.openWindow(context, server.url)
    return await page.evaluate(`(${SCROLL})(${frames})`)
  } finally {
    await host.close()
    await browser.close()
    await server.close()
  }
}

function freePort() {
  return new Promise((done) => {
    const s = createServer()
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address()
      s.close(() => done(port))
    })
  })
}

async function until(check, what, seconds = 30) {
  const end = Date.now() + seconds * 1000
  for (;;) {
    try {
      const v = await check()
      if (v) return v
    } catch {
      // not up yet
    }
    if (Date.now() > end) throw new Error('timed out waiting for ' + what)
    await new Promise((done) => setTimeout(done, 100))
  }
}

async function inWebView(extraEnv = {}) {
  const app = resolve(arg('--program', join(binDir, 'kestrelvane')))
  if (!existsSync(app)) throw new Error(`no program at ${app}: build it, or pass --program`)
  const home = mkdtempSync(join(tmpdir(), 'kv-scroll-'))
  const env = { ...process.env, GDK_SCALE: '2', NO_AT_BRIDGE: '1', ...extraEnv }
  for (const [key, sub] of [['HOME', ''], ['XDG_DATA_HOME', 'data'], ['XDG_STATE_HOME', 'state'], ['XDG_CONFIG_HOME', 'config'], ['XDG_CACHE_HOME', 'cache'], ['XDG_RUNTIME_DIR', 'run']]) {
    const dir = join(home, sub)
    mkdirSync(dir, { recursive: true, mode: 0o700 })
    env[key] = dir
  }
  const init = spawnSync(join(binDir, 'kestrelvane-sim'), ['init', join(home, 'term'), '--seed', '1'], { env, encoding: 'utf8' })
  if (init.status !== 0) throw new Error('kestrelvane-sim init failed: ' + init.stderr)
  const terminalPath = init.stdout.trim()
  const terminal = spawn(terminalPath, [], { cwd: join(home, 'term'), env, stdio: 'ignore' })
  const inspector = await freePort()
  env.WEBKIT_INSPECTOR_SERVER = `127.0.0.1:${inspector}`
  let program = null
  let driver = null
  try {
    await until(() => existsSync(join(home, 'term', 'terminal.sock')), 'the simulated terminal')
    program = spawn(app, ['--automation'], { env, stdio: 'ignore' })
    const port = await freePort()
    await until(async () => {
      driver ??= spawn('WebKitWebDriver', [`--port=${port}`, `--target=127.0.0.1:${inspector}`], { stdio: 'ignore' })
      return (await fetch(`http://127.0.0.1:${port}/status`)).ok
    }, 'WebKitWebDriver')
    const call = async (method, path, body) => {
      const r = await fetch(`http://127.0.0.1:${port}${path}`, {
        method,
        headers: { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      })
      const v = (await r.json()).value
      if (!r.ok) throw new Error(`${method} ${path}: ${JSON.stringify(v)}`)
      return v
    }
    const session = '/session/' + (await until(() => call('POST', '/session', { capabilities: { alwaysMatch: {} } }), 'a session')).sessionId
    const handle = (await call('GET', session + '/window/handles'))[0]
    await call('POST', session + '/window', { handle })
    await call('POST', session + '/timeouts', { script: 120_000 })
    // The stored terminal, as the user's choice of it would leave it; the page reads it at start.
    const doc = JSON.stringify({ paths: [terminalPath], active: terminalPath })
    await call('POST', session + '/execute/sync', { script: 'localStorage.setItem(arguments[0], arguments[1]); window.__kvOld = true; location.reload()', args: [TERMINALS_KEY, doc] })
    const reloaded = "return window.__kvOld === undefined && document.readyState === 'complete'"
    await until(() => call('POST', session + '/execute/sync', { script: reloaded, args: [] }), 'the page to load again')
    // Started here and polled: the web view's script deadline is no measure of a slow page.
    const start = `window.__kvScroll = null;
      (${SCROLL})(${frames}).then((r) => (window.__kvScroll = r), (e) => (window.__kvScroll = { error: String(e && e.message) + ' (the page reads: ' + document.body.innerText.slice(0, 300) + ')' }))`
    await call('POST', session + '/execute/sync', { script: start, args: [] })
    const r = await until(() => call('POST', session + '/execute/sync', { script: 'return window.__kvScroll', args: [] }), 'the scroll', 180).catch(async (e) => {
      const stage = await call('POST', session + '/execute/sync', { script: 'return window.__kvStage', args: [] }).catch((f) => f.message)
      return { error: `${e.message} (at: ${stage})` }
    })
    if (r.error) {
      const shot = join(tmpdir(), 'scroll-frame-webview.png')
      writeFileSync(shot, Buffer.from(await call('GET', session + '/screenshot'), 'base64'))
      return { error: `${r.error.replace(/\s+/g, ' ').slice(0, 160)}; the window is in ${shot}` }
    }
    await call('DELETE', session).catch(() => {})
    return r
  } finally {
    for (const p of [driver, program, terminal]) if (p && p.exitCode === null) p.kill('SIGKILL')
    rmSync(home, { recursive: true, force: true })
  }
}

const fmt = (x) => x.toFixed(2).padStart(8)
const chromium = await inChromium()
if (chromium.error) throw new Error('Chromium: ' + chromium.error)
// The web view as it starts by default, then with WebKit's DMA-BUF renderer off: under Xvfb's
// software GL the default one may deliver no animation frames at all.
const failed = (e) => ({ error: String(e.message).slice(0, 200) })
const webview = await inWebView().catch(failed)
const shm = await inWebView({ WEBKIT_DISABLE_DMABUF_RENDERER: '1' }).catch(failed)
console.log(`scroll frame: ${frames} frames of the trading tab's live chart (simulated terminal, EURUSD 1 hour), one horizontal wheel event a frame; times in ms`)
console.log('                                         page      canvas     bars   frame median   frame p95   paint median')
const rows = [
  ['web view, GDK_SCALE=2', webview],
  ['web view, GDK_SCALE=2, no DMA-BUF', shm],
  ['headless Chromium, DPR 2', chromium],
]
for (const [name, r] of rows) {
  if (r.error) {
    console.log(`${name.padEnd(36)} ${r.error}`)
    continue
  }
  console.log(
    `${name.padEnd(36)} ${(r.size + '@' + r.dpr).padStart(12)} ${r.canvas.padStart(10)} ${String(r.bars).padStart(7)}    ${fmt(quantile(r.times, 0.5))}    ${fmt(quantile(r.times, 0.95))}    ${fmt(quantile(r.paints, 0.5))}`,
  )
}
for (const [name, r] of rows.slice(0, 2)) {
  if (r.error) continue
  const ratio = (q, key) => (quantile(r[key], q) / quantile(chromium[key], q)).toFixed(2)
  console.log(`ratio ${name} / Chromium: frame median ${ratio(0.5, 'times')}, frame p95 ${ratio(0.95, 'times')}, paint median ${ratio(0.5, 'paints')}`)
}

#!/usr/bin/env node
// The page's own navigation-to-first-paint in WebKitGTK's MiniBrowser (the engine of the program's
// web view) under Xvfb, read through WebKitWebDriver: each built page folder given (default
// page/dist) served with the shell's Content-Security-Policy, in a fresh browser round after round
// in turn, beside a bare page (one line of text on the page's dark background) as the engine's
// floor. Prints per folder the median and p95 of the first contentful paint and of the frame that
// first lays out the Dashboard (dashboard-paint-probe.js), and the medians of
// DOMContentLoaded and the load event (all from navigation start); with two folders, the last
// one's first paint over the first one's as the ratio. Uses the renderer that presents under Xvfb
// (WEBKIT_DISABLE_DMABUF_RENDERER=1), as bench/first_paint.py does.
// Run: node bench/page-first-paint-webkit.mjs [DIST ...]   (after `npx vite build` in page/;
// BENCH_ROUNDS=15 changes the rounds; MINIBROWSER names the browser binary)
import { execFileSync, spawn } from 'node:child_process'
import { existsSync, rmSync } from 'node:fs'
import { createServer } from 'node:net'
import { resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { DASHBOARD_PROBE, barePageFolder, stats } from './page-bench.mjs'

if (!process.env.DISPLAY) {
  // No accessibility bus: its daemon only writes to the output.
  process.env.NO_AT_BRIDGE = '1'
  // A display and a session bus of its own.
  const args = ['--', 'xvfb-run', '-a', '-s', '-screen 0 1920x1080x24 -br', process.execPath, ...process.argv.slice(1)]
  const child = spawn('dbus-run-session', args, { stdio: ['ignore', 'inherit', 'ignore'] })
  child.on('exit', (code) => process.exit(code ?? 1))
} else {
  await main()
}

async function main() {
  process.env.WEBKIT_DISABLE_DMABUF_RENDERER = '1'
  const here = resolve(fileURLToPath(new URL('.', import.meta.url)))
  const { serveFolder } = await import(resolve(here, '../page/tests/browser/serve.mjs'))
  const browserBinary = process.env.MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'
  if (!existsSync(browserBinary)) throw new Error('no MiniBrowser at ' + browserBinary + ' (set MINIBROWSER)')
  const given = process.argv.slice(2).length ? process.argv.slice(2).map((d) => resolve(d)) : [resolve(here, '../page/dist')]
  const bare = barePageFolder()
  const folders = [...given, bare]
  const rounds = Number(process.env.BENCH_ROUNDS ?? 15)
  const servers = await Promise.all(folders.map((f) => serveFolder(f)))
  const port = await new Promise((ok) => {
    const s = createServer()
    s.listen(0, '127.0.0.1', () => {
      const p = s.address().port
      s.close(() => ok(p))
    })
  })
  const driver = spawn('WebKitWebDriver', ['--port=' + port], { stdio: 'ignore' })
  const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms))
  const call = async (method, path, body) => {
    for (let attempt = 0; ; attempt++) {
      try {
        const r = await fetch(`http://127.0.0.1:${port}${path}`, {
          method,
          headers: { 'Content-Type': 'application/json' },
          body: body === undefined ? undefined : JSON.stringify(body),
          signal: AbortSignal.timeout(30000),
        })
        return (await r.json()).value
      } catch (e) {
        // The driver may still be starting.
        if (attempt > 100) throw e
        await sleep(50)
      }
    }
  }
  const PAINT = `const p = performance.getEntriesByName('first-contentful-paint')[0];
const n = performance.getEntriesByType('navigation')[0];
return p && n && n.loadEventEnd > 0 ? [p.startTime, n.domContentLoadedEventEnd, n.loadEventEnd] : null`
  const runs = folders.map(() => [])
  try {
    for (let round = 0; round <= rounds; round++) {
      for (const [i, server] of servers.entries()) {
        const session = await call('POST', '/session', {
          // Navigation returns at once, so that the Dashboard probe gets in before the app renders.
          capabilities: { alwaysMatch: { pageLoadStrategy: 'none', 'webkitgtk:browserOptions': { binary: browserBinary, args: ['--automation'] } } },
        })
        if (!session?.sessionId) throw new Error('no browser session: ' + JSON.stringify(session))
        const at = '/session/' + session.sessionId
        await call('POST', at + '/window/rect', { width: 1440, height: 900 })
        await call('POST', at + '/url', { url: server.url })
        let late = null
        for (let k = 0; k < 2000 && late === null && folders[i] !== bare; k++) late = await call('POST', at + '/execute/sync', { script: 'return ' + DASHBOARD_PROBE, args: [] })
        let m = null
        for (let k = 0; k < 200 && !m; k++) {
          m = await call('POST', at + '/execute/sync', { script: PAINT, args: [] })
          if (!m) await sleep(25)
        }
        let board = late === false ? null : NaN
        for (let k = 0; k < 200 && board === null; k++) {
          board = await call('POST', at + '/execute/sync', { script: 'return globalThis.__kvDashboard?.painted ?? null', args: [] })
          if (board === null) await sleep(25)
        }
        if (m) m.push(board ?? NaN)
        await call('DELETE', at)
        if (!m) throw new Error('no first contentful paint for ' + folders[i])
        // The first round warms the browser and the server.
        if (round > 0) runs[i].push(m)
      }
    }
  } finally {
    driver.kill()
    await Promise.all(servers.map((s) => s.close()))
    rmSync(bare, { recursive: true, force: true })
  }
  const version = execFileSync('sh', ['-c', "dpkg-query -W -f '${Version}' libwebkit2gtk-4.1-0 2>/dev/null || true"], { encoding: 'utf8' })
  const fmt = (x) => x.toFixed(1).padStart(8)
  console.log(`page navigation to first paint, WebKitGTK ${version} MiniBrowser 1440x900 under Xvfb, ${rounds} rounds; times in ms`)
  console.log('folder'.padEnd(44) + ' first paint median   p95 | Dashboard drawn median   p95 (timed) | DOMContentLoaded median | load median')
  const medians = runs.map((list, i) => {
    const fcp = stats(list.map((m) => m[0]))
    const timed = list.map((m) => m[3]).filter((t) => Number.isFinite(t))
    const board = timed.length ? stats(timed) : { median: NaN, p95: NaN }
    const label = folders[i] === bare ? '(bare page)' : folders[i].slice(-44)
    console.log(
      label.padEnd(44) + fmt(fcp.median) + '       ' + fmt(fcp.p95) + ' | ' + fmt(board.median) + '      ' + fmt(board.p95) + ` (${timed.length}/${list.length})` +
        ' | ' + fmt(stats(list.map((m) => m[1])).median) + '                | ' + fmt(stats(list.map((m) => m[2])).median),
    )
    return [fcp.median, board.median]
  })
  if (given.length > 1) {
    const [first, last] = [medians[0], medians[given.length - 1]]
    console.log(`ratios (last folder over first): first paint ${(last[0] / first[0]).toFixed(2)}, Dashboard drawn ${(last[1] / first[1]).toFixed(2)}`)
  }
}

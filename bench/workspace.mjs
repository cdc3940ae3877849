#!/usr/bin/env node
// Trading workspace benchmark: headless Chromium at 1440x900, device pixel ratio 2, the page's
// shell bridged to kestrelvane-invoke and a simulated terminal (page/tests/browser/live.mjs).
//
// 1. Switches to 10,000 bars (15-minute charts whose closed candles were written into the disk
//    cache first), from the click to the first painted frame of the new bars: a symbol and a
//    timeframe switch whose data is already in the chart data store's memory (another pane shows
//    it), and a symbol switch whose data is only in the disk cache. Beside it, in the same run,
//    bench/chart-paint.mjs's first render of 10,000 bars (setData until the next frame) and one
//    read_chart_cache round trip from the page.
// 2. Ten seconds of ticks on one pane, then on four panes (4g) with four symbols: frame-to-frame
//    time (median, p95), the engines' paint per frame summed over the panes (median, p95, max),
//    and the long tasks (over 50 ms).
// Prints its figures; asserts nothing.
// Run: KV_BIN=/work/shared-bin node bench/workspace.mjs   (after `npm ci` in page/)

import { createRequire } from 'node:module'
import { join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const here = resolve(fileURLToPath(new URL('.', import.meta.url)))
const pageDir = resolve(here, '../page')
const { buildPage, serveFolder, launchChromium, removeFolder } = await import(join(pageDir, 'tests/browser/serve.mjs'))
const { SIM, startHost } = await import(join(pageDir, 'tests/browser/live.mjs'))
const esbuild = createRequire(join(pageDir, 'package.json'))('esbuild')

const BARS = 10_000
const SYMBOLS = ['EURUSD', 'XAUUSD', 'GBPUSD', 'USDJPY']
const stats = (values) => {
  const v = [...values].sort((a, b) => a - b)
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))] ?? NaN
  return { median: at(0.5), p95: at(0.95), max: v[v.length - 1] ?? NaN, n: v.length }
}
const fmt = (x) => (Number.isFinite(x) ? x.toFixed(2) : '—').padStart(8)

// ---- The terminal's candles into the disk cache ----------------------------------------------

async function fillCache(host, term, symbol, timeframe) {
  const found = await host.call('discover_mt5_terminal', { terminalPath: term.path })
  if (!found.ok) throw new Error('discover failed: ' + JSON.stringify(found))
  const context = found.value.accountContext
  const read = (beforeTimestamp) =>
    host.call('read_mt5_chart', { context, symbol, timeframe, sessionGeneration: 1, ...(beforeTimestamp === undefined ? {} : { beforeTimestamp }) })
  let page = await read()
  if (!page.ok) throw new Error('read failed: ' + JSON.stringify(page))
  let candles = page.value.candles
  while (candles.length < BARS + 10) {
    page = await read(candles[0].timestamp)
    if (!page.ok || page.value.candles.length === 0) break
    candles = [...page.value.candles, ...candles]
  }
  const rows = candles.slice(-BARS).map((c) => [c.timestamp, c.open, c.high, c.low, c.close, c.tickVolume, c.realVolume])
  const cache = {
    schemaVersion: 2,
    terminalIdentity: term.path.toLowerCase(),
    server: SIM.DEMO,
    login: SIM.MAIN_LOGIN,
    symbol,
    timeframe,
    source: 'MT5 session read-only',
    symbolDigits: page.value.symbolDigits ?? 5,
    oldestClosedTimeMsc: rows[0][0],
    newestClosedTimeMsc: rows[rows.length - 1][0],
    lastSyncTimeMsc: Date.now(),
    closedCandles: rows,
  }
  const written = await host.call('write_chart_cache', { cache })
  if (!written.ok) throw new Error('cache write failed: ' + JSON.stringify(written))
  return { key: { terminalIdentity: cache.terminalIdentity, server: cache.server, login: cache.login, symbol, timeframe }, rows: rows.length }
}

// ---- In the page ------------------------------------------------------------------------------

/** Keeps the workspace's engine table as window.__engines. */
async function grabEngines(page) {
  await page.waitForSelector('.kvw-canvas')
  await page.evaluate(() => {
    const canvas = document.querySelector('.kvw-canvas')
    const fiber = Object.keys(canvas).find((n) => n.startsWith('__reactFiber$'))
    for (let f = canvas[fiber]; f; f = f.return) {
      for (let h = f.memoizedState; h && typeof h === 'object' && 'next' in h; h = h.next) {
        const engines = h.memoizedState?.current?.engines
        if (engines instanceof Map) {
          window.__engines = engines
          return
        }
      }
    }
    throw new Error('no engines')
  })
}

const waitBars = (page, count, least) =>
  page.waitForFunction(
    ([n, min]) => {
      const panes = [...document.querySelectorAll('.kvw-pane')]
      return panes.length === n && panes.every((p) => Number(p.dataset.bars) >= min && p.querySelector('.kvw-canvas'))
    },
    [count, least],
    { timeout: 60000, polling: 100 },
  )

/**
 * Arms a watch on pane `paneId`: resolves with the time from the next pointer press (the choice)
 * to the first painted frame whose context key ends with `suffix` and has `least` bars.
 */
function armSwitch(page, paneId, suffix, least) {
  return page.evaluate(
    ([id, end, min]) => {
      window.__switch = new Promise((done) => {
        let started = null
        const begin = () => (started = performance.now())
        document.addEventListener('pointerdown', begin, { capture: true, once: true })
        const poll = () => {
          const engine = window.__engines.get(id)
          if (!engine) return requestAnimationFrame(poll)
          const stop = engine.onFrame(() => {
            const key = engine.contextKey() ?? ''
            if (started !== null && key.endsWith(end) && engine.data().length >= min) {
              stop()
              done(performance.now() - started)
            }
          })
        }
        poll()
      })
    },
    [paneId, suffix, least],
  )
}

/** Picks a symbol for the active pane; `beforeChoice` runs once the picker is open. */
async function pickSymbol(page, symbol, beforeChoice) {
  await page.locator('.kvw-symbol-pick').click()
  const row = page.getByRole('dialog', { name: 'Choose a symbol' }).getByRole('menuitemradio', { name: new RegExp('^' + symbol) })
  await row.waitFor()
  await beforeChoice?.()
  await row.click()
}

/** Frames, summed engine paint per frame and long tasks over `ms`. */
function measureTicks(page, ms) {
  return page.evaluate(
    (span) =>
      new Promise((done) => {
        const frames = []
        const paint = []
        const tasks = []
        let sum = 0
        const stops = [...window.__engines.values()].map((e) => e.onFrame(() => (sum += e.lastPaintMs)))
        const observer = new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) tasks.push(entry.duration)
        })
        try {
          observer.observe({ type: 'longtask' })
        } catch {
          // no long-task timing in this browser
        }
        const t0 = performance.now()
        let last = t0
        const step = (t) => {
          frames.push(t - last)
          paint.push(sum)
          sum = 0
          last = t
          if (t - t0 < span) requestAnimationFrame(step)
          else {
            for (const s of stops) s()
            observer.disconnect()
            done({ frames: frames.slice(1), paint: paint.slice(1), tasks })
          }
        }
        requestAnimationFrame(step)
      }),
    ms,
  )
}

// ---- The run ---------------------------------------------------------------------------------

const dist = await buildPage()
const server = await serveFolder(dist)
const entry = await esbuild.build({ entryPoints: [join(here, 'chart-paint-entry.ts')], bundle: true, write: false, format: 'iife', target: 'es2022', minify: true })
const paintServer = await serveFolder(here, {
  '/': { type: 'text/html; charset=utf-8', body: '<!doctype html><html><head><meta charset="utf-8"></head><body><script src="/bench.js"></script></body></html>' },
  '/bench.js': { type: 'text/javascript; charset=utf-8', body: entry.outputFiles[0].text },
})
const browser = await launchChromium()
const host = await startHost()
try {
  const term = await host.terminal()
  const caches = {}
  for (const s of SYMBOLS) caches[s] = await fillCache(host, term, s, 'M15')
  caches.EURUSD_M10 = await fillCache(host, term, 'EURUSD', 'M10')

  // Baseline: the engine's first render of 10,000 bars, in the same browser.
  const plain = await browser.newPage({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 })
  await plain.goto(paintServer.url)
  const base = await plain.evaluate((n) => window.runChartBench(n, false), BARS)
  await plain.close()

  const context = await browser.newContext({ viewport: { width: 1440, height: 900 }, deviceScaleFactor: 2 })
  await context.addInitScript(
    ([k, v]) => {
      if (!sessionStorage.getItem('kv-bench')) {
        sessionStorage.setItem('kv-bench', '1')
        localStorage.setItem(k, v)
      }
    },
    ['kestrelVane.liveTerminals.v1', JSON.stringify({ paths: [term.path], active: term.path })],
  )
  const { page } = await host.openWindow(context, server.url)
  await page.locator('.kvd-live-account-bar').getByText('MT5 · Connected').waitFor({ timeout: 30000 })
  await page.getByRole('navigation').getByRole('button', { name: 'Trading', exact: true }).click()
  await waitBars(page, 1, 50)
  await page.getByRole('radiogroup', { name: 'Timeframe' }).getByRole('radio', { name: '15 minutes', exact: true }).click()
  await waitBars(page, 1, BARS)
  await grabEngines(page)

  // One read_chart_cache round trip from the page.
  const roundTrips = []
  for (let k = 0; k < 5; k++) {
    roundTrips.push(
      await page.evaluate(async (key) => {
        const t = performance.now()
        await window.__KESTRELVANE_SHELL__.invoke('read_chart_cache', { key })
        return performance.now() - t
      }, caches.GBPUSD.key),
    )
  }
  const trip = stats(roundTrips).median

  // Two panes stacked: the second keeps XAUUSD M15 and EURUSD M10 in the store's memory.
  await page.getByRole('button', { name: 'Multi-chart layout' }).click()
  await page.getByRole('menuitemradio', { name: 'Two charts stacked', exact: true }).click()
  await waitBars(page, 2, BARS)
  await page.locator('.kvw-pane').nth(1).click({ position: { x: 400, y: 120 } })
  await pickSymbol(page, 'XAUUSD')
  await waitBars(page, 2, BARS)
  await page.locator('.kvw-pane').nth(0).click({ position: { x: 400, y: 120 } })
  await grabEngines(page)

  const memorySymbol = []
  const memoryTimeframe = []
  const disk = []
  for (let round = 0; round < 3; round++) {
    // Symbol in memory: EURUSD → XAUUSD (pane 2 holds it).
    await pickSymbol(page, 'XAUUSD', () => armSwitch(page, 'p1', '|XAUUSD|M15', BARS))
    memorySymbol.push(await page.evaluate(() => window.__switch))
    await pickSymbol(page, 'EURUSD')
    await waitBars(page, 2, BARS)
    // Timeframe in memory: keep pane 2 on EURUSD M10, then switch pane 1 to 10 minutes.
    await page.locator('.kvw-pane').nth(1).click({ position: { x: 400, y: 120 } })
    await pickSymbol(page, 'EURUSD')
    await page.getByRole('button', { name: 'All timeframes' }).click()
    await page.getByRole('menuitemradio', { name: /^10 minutes/ }).click()
    await waitBars(page, 2, BARS)
    await page.locator('.kvw-pane').nth(0).click({ position: { x: 400, y: 120 } })
    await page.getByRole('button', { name: 'All timeframes' }).click()
    await page.getByRole('menuitemradio', { name: /^10 minutes/ }).waitFor()
    await armSwitch(page, 'p1', '|EURUSD|M10', BARS)
    await page.getByRole('menuitemradio', { name: /^10 minutes/ }).click()
    memoryTimeframe.push(await page.evaluate(() => window.__switch))
    await page.getByRole('radiogroup', { name: 'Timeframe' }).getByRole('radio', { name: '15 minutes', exact: true }).click()
    await waitBars(page, 2, BARS)
    // Only on disk: GBPUSD (or USDJPY in later rounds, so the cache is read each time).
    const target = round % 2 === 0 ? 'GBPUSD' : 'USDJPY'
    await pickSymbol(page, target, () => armSwitch(page, 'p1', `|${target}|M15`, BARS))
    disk.push(await page.evaluate(() => window.__switch))
    await pickSymbol(page, 'EURUSD')
    await waitBars(page, 2, BARS)
    // Pane 2 back on XAUUSD M15 for the next round.
    await page.locator('.kvw-pane').nth(1).click({ position: { x: 400, y: 120 } })
    await pickSymbol(page, 'XAUUSD')
    await page.getByRole('radiogroup', { name: 'Timeframe' }).getByRole('radio', { name: '15 minutes', exact: true }).click()
    await waitBars(page, 2, BARS)
    await page.locator('.kvw-pane').nth(0).click({ position: { x: 400, y: 120 } })
  }

  // Ticks: one pane, then four panes with four symbols.
  await page.getByRole('button', { name: 'Multi-chart layout' }).click()
  await page.getByRole('menuitemradio', { name: 'One chart', exact: true }).click()
  await waitBars(page, 1, BARS)
  await grabEngines(page)
  const one = await measureTicks(page, 10_000)
  await page.getByRole('button', { name: 'Multi-chart layout' }).click()
  await page.getByRole('menuitemradio', { name: 'Four charts in a grid', exact: true }).click()
  await waitBars(page, 4, BARS)
  for (let k = 1; k < 4; k++) {
    await page.locator('.kvw-pane').nth(k).click({ position: { x: 300, y: 120 } })
    await pickSymbol(page, SYMBOLS[k])
  }
  await waitBars(page, 4, BARS)
  await grabEngines(page)
  const four = await measureTicks(page, 10_000)

  console.log('trading workspace, 1440x900, DPR 2, simulated terminal; times in ms')
  console.log(`cache documents: ${Object.values(caches).map((c) => c.key.symbol + ' ' + c.key.timeframe + ' ' + c.rows).join(', ')}`)
  console.log(`baseline: first render of ${BARS} bars ${fmt(base.firstRender)} (paint ${fmt(base.firstPaint).trim()}), read_chart_cache round trip ${fmt(trip)}`)
  const row = (name, values, target) => {
    const s = stats(values)
    console.log(`${name.padEnd(34)} median ${fmt(s.median)}  max ${fmt(s.max)}   target ≤ ${fmt(target)}  (${values.map((v) => v.toFixed(1)).join(', ')})`)
  }
  row('symbol switch, data in memory', memorySymbol, base.firstRender + 16.7)
  row('timeframe switch, data in memory', memoryTimeframe, base.firstRender + 16.7)
  row('symbol switch, data only on disk', disk, base.firstRender + trip + 16.7)
  for (const [name, r] of [
    ['ticks, one pane', one],
    ['ticks, four panes (4g)', four],
  ]) {
    const f = stats(r.frames)
    const p = stats(r.paint)
    console.log(
      `${name.padEnd(34)} frame median ${fmt(f.median)} p95 ${fmt(f.p95)} (${f.n} frames) | paint per frame median ${fmt(p.median)} p95 ${fmt(p.p95)} max ${fmt(p.max)} | long tasks ${r.tasks.length}${r.tasks.length ? ' (longest ' + Math.max(...r.tasks).toFixed(0) + ')' : ''}`,
    )
  }
  console.log('targets: frame median 16.7, p95 ≤ 33.4, four engines\' paint ≤ 8 a frame, no task over 50')
  await context.close()
} finally {
  await host.close()
  await browser.close()
  await server.close()
  await paintServer.close()
  removeFolder(dist)
}

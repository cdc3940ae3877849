// The page's chart data store on full-size series, each figure beside the plain operation it is
// measured against: a 200,000-candle cache reply checked and built into chart data (against
// JSON.parse of the same text), a 5,000-candle history page checked and joined in front of
// 200,000 held candles (against concat of the two lists), the write-back of 200,000 candles,
// digest and document (against JSON.stringify of the rows), and a refresh pass over four
// unchanged 200,000-candle charts (against a pass with no chart). Prints medians; asserts nothing.
//
// Run from the repository root: node bench/chart-data-store.mjs   (Node 20, needs page/node_modules)

import { createRequire } from 'node:module'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, dirname } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'
import { performance } from 'node:perf_hooks'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')
const require = createRequire(join(root, 'page', 'package.json'))
const esbuild = require('esbuild')

const out = mkdtempSync(join(tmpdir(), 'kv-chart-store-bench-'))
const bundle = join(out, 'market.mjs')
await esbuild.build({
  stdin: {
    contents: [
      `export * from './src/market/chartDataStore.ts'`,
      `export * from './src/market/replies.ts'`,
      `export * from './src/market/candles.ts'`,
      `export * as fixtures from './src/market/fixtures.ts'`,
    ].join('\n'),
    resolveDir: join(root, 'page'),
    loader: 'ts',
  },
  bundle: true,
  format: 'esm',
  platform: 'node',
  target: 'node20',
  outfile: bundle,
  loader: { '.css': 'empty', '.png': 'empty', '.wav': 'empty', '.woff2': 'empty' },
  logLevel: 'warning',
})
const m = await import(pathToFileURL(bundle).href)
rmSync(out, { recursive: true, force: true })
const { fixtures } = m
const N = 200_000

/** Median of `runs` timings of `fn` (awaited), in milliseconds, after a few warm-up runs. */
async function median(fn, runs) {
  for (let i = 0; i < 3; i++) await fn()
  const t = []
  for (let i = 0; i < runs; i++) {
    const start = performance.now()
    await fn()
    t.push(performance.now() - start)
  }
  t.sort((a, b) => a - b)
  return t[Math.floor(runs / 2)]
}

const ms = (v) => v.toFixed(3).padStart(9) + ' ms'
function report(title, measured, baseline, baselineName) {
  console.log(title)
  console.log('  store          ' + ms(measured))
  console.log(`  ${baselineName.padEnd(15)}${ms(baseline)}`)
  console.log(`  ratio           ${(measured / baseline).toFixed(2)}x`)
}

const session = fixtures.liveSession()
const target = fixtures.readyTarget(session)
const key = fixtures.cacheKeyFor('EURUSD', 'H1')
const series = fixtures.candleSeries(N)

// 1. A full cache reply: what the page does with the value the shell parsed, against the parse.
{
  const text = JSON.stringify({ status: 'hit', cache: fixtures.cacheDocument(key, series) })
  const reply = JSON.parse(text)
  const read = () => {
    const store = m.createChartDataStore({ refresh: { readCache: async () => reply, now: () => fixtures.T0 } })
    return store.readCachedChart(key)
  }
  const entry = await read()
  if (entry.status !== 'hit' || entry.data.bars.length !== N) throw new Error('the cache reply did not read back')
  report(`cache reply, ${N} candles (${(text.length / 1048576).toFixed(1)} MiB of text): check and build`, await median(read, 15), await median(() => JSON.parse(text), 15), 'JSON.parse')
}

// 2. One older page of 5,000 candles in front of 200,000 held ones.
{
  const all = fixtures.candleSeries(N + 5000)
  const held = all.slice(5000)
  const sim = new fixtures.SimMarket(session)
  sim.setSeries('EURUSD', 'H1', all)
  const reply = await sim.refreshAdapter().readChart({ context: session.accountContext, symbol: 'EURUSD', timeframe: 'H1', sessionGeneration: 1, beforeTimestamp: held[0].t })
  const cached = m.createChartDataStore({ refresh: { readCache: async () => ({ status: 'hit', cache: fixtures.cacheDocument(key, held) }), now: () => fixtures.T0 } })
  const { data } = await cached.readCachedChart(key)
  const request = { symbol: 'EURUSD', timeframe: 'H1', sessionGeneration: 1, before: held[0].t }
  const join = () => m.withOlderCandles(data, m.checkChartReply(reply, session, request).candles)
  if (join().candles.length !== N + 5000) throw new Error('the page did not join')
  const older = all.slice(0, 5000)
  report(`history page, 5000 candles in front of ${N}: check and join`, await median(join, 50), await median(() => older.concat(held), 50), 'concat')
}

/** A five-digit random walk with volumes, as a terminal's hourly history looks. */
function randomWalk(n) {
  let seed = 12345
  const next = () => (seed = (seed * 16807) % 2147483647) / 2147483647
  const round = (v) => Math.round(v * 1e5) / 1e5
  const out = []
  let price = 1.1
  for (let i = 0; i < n; i++) {
    const o = round(price)
    price += (next() - 0.5) * 0.004
    const c = round(price)
    out.push({ t: fixtures.T0 - (n - i) * 3_600_000, o, h: round(Math.max(o, c) + next() * 0.001), l: round(Math.min(o, c) - next() * 0.001), c, tickVolume: Math.floor(next() * 5000), realVolume: 0 })
  }
  return out
}

// 3. Write-back: the digest of the newest 200,000 candles and the document built from them.
{
  const series = randomWalk(N)
  const rows = series.map((k) => [k.t, k.o, k.h, k.l, k.c, k.tickVolume, k.realVolume])
  const write = () => {
    m.candleDigest(m.cacheWindow(series))
    return m.buildCacheDocument(key, series, 5, fixtures.T0)
  }
  report(`write-back, ${N} candles: digest and document`, await median(write, 15), await median(() => JSON.stringify(rows), 15), 'JSON.stringify')
}

// 4. A refresh pass over four unchanged 200,000-candle charts (cached, joined, nothing to write).
{
  const symbols = ['EURUSD', 'XAUUSD', 'USDJPY', 'GBPUSD']
  const sim = new fixtures.SimMarket(session)
  sim.symbols = symbols.map((s) => fixtures.symbolRecord(s))
  for (const s of symbols) {
    sim.setSeries(s, 'H1', series)
    sim.putCache(fixtures.cacheKeyFor(s, 'H1'), series)
  }
  const busy = m.createChartDataStore({ refresh: sim.refreshAdapter() })
  symbols.forEach((s, i) => busy.registerView('p' + i, { symbol: s, timeframe: 'H1' }))
  await busy.refreshCharts(session, target, () => true)
  const writes = sim.count('write_chart_cache')
  const idle = m.createChartDataStore({ refresh: sim.refreshAdapter() })
  await idle.refreshCharts(session, target, () => true)
  const four = await median(() => busy.refreshCharts(session, target, () => true), 100)
  const none = await median(() => idle.refreshCharts(session, target, () => true), 100)
  if (busy.get().charts.get('EURUSD|H1').data.bars.length !== N + 1) throw new Error('the charts did not load')
  console.log(`refresh pass, four unchanged ${N}-candle charts (the simulated host answers at once)`)
  console.log('  four charts    ' + ms(four))
  console.log('  no chart       ' + ms(none))
  console.log(`  difference     ${ms(four - none)}`)
  console.log(`  cache writes    ${sim.count('write_chart_cache') - writes} during the timed passes`)
}

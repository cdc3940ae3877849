// Indicator calculation times: every built-in indicator over 200,000 bars, cold (nothing cached)
// and after one tick (a new bars array whose forming bar changed), plus the classic twelve
// together, beside the same twelve of the trading-signals library (its batch `updates`) in the same
// process, and every indicator on 10,000 bars. Prints figures; asserts nothing.
//
// Run from the repository root: node bench/indicators.mjs   (needs page/node_modules)

import { dirname, join } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'
import { performance } from 'node:perf_hooks'
import { loadPageModules } from './page-modules.mjs'

const { INDICATOR_SCRIPTS } = await loadPageModules(
  `export { INDICATOR_SCRIPTS } from './src/chart-engine/indicators/index.ts'`,
)
// The peer library, a bench-only dependency of the page.
const root = join(dirname(fileURLToPath(import.meta.url)), '..')
const TS = await import(pathToFileURL(join(root, 'page', 'node_modules', 'trading-signals', 'dist', 'index.js')).href)

function namespace() {
  const data = new Map()
  const env = {
    window: { QZ: { THEME: {} }, devicePixelRatio: 1 },
    document: { getElementById: () => null },
    localStorage: {
      getItem: (k) => data.get(k) ?? null,
      setItem: (k, v) => void data.set(k, String(v)),
      removeItem: (k) => void data.delete(k),
    },
  }
  for (const s of INDICATOR_SCRIPTS) s.install(env)
  return env.window.QZ
}

function randomBars(n, seed = 7) {
  let s = seed >>> 0
  const rand = () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0
    return s / 4294967296
  }
  const bars = []
  let price = 1.1
  const start = Date.UTC(2000, 0, 3)
  for (let i = 0; i < n; i++) {
    const o = price
    const c = Math.max(0.01, o + (rand() - 0.5) * 0.002)
    bars.push({
      t: start + i * 60_000,
      o,
      h: Math.max(o, c) + rand() * 0.001,
      l: Math.min(o, c) - rand() * 0.001,
      c,
      v: Math.round(1 + rand() * 500),
    })
    price = c
  }
  return bars
}

/** The same bars in a new array with the forming bar moved by one tick. */
function tick(bars) {
  const next = bars.slice()
  const last = next[next.length - 1]
  const c = last.c + 0.00001
  next[next.length - 1] = { ...last, c, h: Math.max(last.h, c) }
  return next
}

const CLASSIC = [
  ['sma', { len: 9 }],
  ['ema', { len: 9 }],
  ['wma', { len: 9 }],
  ['rsi', { len: 14 }],
  ['macd', { fast: 12, slow: 26, signal: 9 }],
  ['bb', { len: 20, mult: 2 }],
  ['atr', { len: 14 }],
  ['stoch', { k: 14, kSmooth: 3, d: 3 }],
  ['cci', { len: 20 }],
  ['adx', { adxLen: 14, diLen: 14 }],
  ['obv', {}],
  ['willr', { len: 14 }],
]

function instancesOf(QZ, ids) {
  return ids.map(([id, inputs]) => {
    const inst = QZ.indicatorDefault(QZ.indicatorById(id))
    Object.assign(inst.inputs, inputs)
    return inst
  })
}

/** One pass over the instances with fresh caches; times per indicator in ms. */
function pass(QZ, instances, bars) {
  const view = { a: Math.max(0, bars.length - 200), b: bars.length - 1 }
  const times = []
  let t = performance.now()
  // The bar data is built by the first call; time it on its own.
  QZ.calcIndicator(instancesOf(QZ, [['bop', {}]])[0], bars, view)
  const barData = performance.now() - t
  for (const inst of instances) {
    t = performance.now()
    const r = QZ.calcIndicator(inst, bars, view)
    times.push([inst.id, performance.now() - t, r && r.error])
  }
  return { barData, times }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]
const ms = (v) => v.toFixed(2).padStart(8) + ' ms'

/**
 * Runs `rounds` passes on new namespaces. Per indicator the median over the rounds is kept (which
 * leaves collection pauses out); the median of the rounds' own totals keeps them in.
 */
function measure(label, ids, bars, rounds, afterTick) {
  const runs = []
  for (let r = 0; r < rounds; r++) {
    const QZ = namespace()
    const instances = ids ? instancesOf(QZ, ids) : QZ.INDICATORS.map((d) => QZ.indicatorDefault(d))
    let data = bars
    if (afterTick) {
      pass(QZ, instances, data)
      data = tick(data)
    }
    runs.push(pass(QZ, instances, data))
  }
  const barData = median(runs.map((r) => r.barData))
  const times = runs[0].times.map(([id, , error], i) => [id, median(runs.map((r) => r.times[i][1])), error])
  const total = times.reduce((s, [, v]) => s + v, 0)
  const roundTotal = median(runs.map((r) => r.barData + r.times.reduce((s, [, v]) => s + v, 0)))
  console.log(`\n${label}`)
  console.log(
    `  bar data ${ms(barData)}   indicators ${ms(total)}   total ${ms(total + barData)}` +
      `   (median round with collection pauses ${ms(roundTotal)})`,
  )
  const errors = times.filter(([, , e]) => e)
  if (errors.length) console.log('  errors: ' + errors.map(([id, , e]) => `${id} (${e})`).join(', '))
  return { times, total: total + barData }
}

/** Totals by the definitions' groups. */
function byGroup(times) {
  const QZ = namespace()
  const sums = new Map()
  for (const [id, v] of times) {
    const g = QZ.indicatorById(id)?.group ?? '?'
    sums.set(g, (sums.get(g) ?? 0) + v)
  }
  console.log('  by group: ' + [...sums].map(([g, v]) => `${g} ${v.toFixed(2)}`).join(', '))
}

const TS_VERSION = JSON.parse(
  await (await import('node:fs/promises')).readFile(join(root, 'page', 'node_modules', 'trading-signals', 'package.json'), 'utf8'),
).version

/**
 * The classic twelve in trading-signals with the same parameters, each a new indicator fed the
 * whole series with one batch `updates`; the median of `rounds` rounds per indicator.
 */
function peerTimes(bars, rounds) {
  const closes = bars.map((b) => b.c)
  const candles = bars.map((b) => ({ open: b.o, high: b.h, low: b.l, close: b.c, volume: b.v }))
  const peers = [
    ['sma', () => new TS.SMA(9), closes],
    ['ema', () => new TS.EMA(9), closes],
    ['wma', () => new TS.WMA(9), closes],
    ['rsi', () => new TS.RSI(14), closes],
    ['macd', () => new TS.MACD(new TS.EMA(12), new TS.EMA(26), new TS.EMA(9)), closes],
    ['bb', () => new TS.BollingerBands(20, 2), closes],
    ['atr', () => new TS.ATR(14), candles],
    ['stoch', () => new TS.StochasticOscillator({ kPeriod: 14, kSlowingPeriod: 3, dPeriod: 3 }), candles],
    ['cci', () => new TS.CCI(20), candles],
    ['adx', () => new TS.ADX(14), candles],
    ['obv', () => new TS.OBV(2), candles],
    ['willr', () => new TS.WilliamsR(14), candles],
  ]
  // Warm the peer's code on a short series first, as ours is warmed.
  for (const [, make, input] of peers) make().updates(input.slice(0, 20_000))
  const times = new Map()
  for (const [id, make, input] of peers) {
    const runs = []
    for (let r = 0; r < rounds; r++) {
      const ind = make()
      const t = performance.now()
      ind.updates(input)
      runs.push(performance.now() - t)
    }
    times.set(id, median(runs))
  }
  return { times, total: [...times.values()].reduce((a, b) => a + b, 0) }
}

function slowest(times, count = 10) {
  const top = [...times].sort((a, b) => b[1] - a[1]).slice(0, count)
  for (const [id, v] of top) console.log(`    ${id.padEnd(18)}${ms(v)}`)
}

const rounds = 7
console.log(`Node ${process.version}; ${rounds} rounds, each on a new namespace`)

// The JIT is warmed first so that the figures show steady code, not first compilation: one round
// leaves optimizing compilations (and their deoptimizations) running into the first measured
// rounds, which a page that has drawn a few charts no longer sees. The warm-up rounds use other
// bars, so nothing they compute is met again.
const small = randomBars(10_000)
measure('warm-up (10,000 bars, all indicators, 6 rounds)', null, randomBars(10_000, 3), 6, false)
const frame = measure('all indicators, 10,000 bars, cold (target 16 ms)', null, small, rounds, false)
console.log('  slowest ten:')
slowest(frame.times)
const frameTick = measure('all indicators, 10,000 bars, after one tick (target 16 ms)', null, small, rounds, true)
byGroup(frameTick.times)
console.log('  slowest ten:')
slowest(frameTick.times)

const big = randomBars(200_000)
const classic = measure('classic twelve, 200,000 bars, cold (target 115 ms)', CLASSIC, big, rounds, false)
console.log('  ' + classic.times.map(([id, v]) => `${id} ${v.toFixed(1)}`).join(', '))
const classicTick = measure('classic twelve, 200,000 bars, after one tick', CLASSIC, big, rounds, true)
console.log('  ' + classicTick.times.map(([id, v]) => `${id} ${v.toFixed(1)}`).join(', '))
const peer = peerTimes(big, 3)
console.log(`\nthe same twelve in trading-signals ${TS_VERSION}, batch updates, 200,000 bars (target: ours at most 0.1 of it)`)
console.log(`  total ${ms(peer.total)}   ours cold ${(classic.total / peer.total).toFixed(3)} of it, after one tick ${(classicTick.total / peer.total).toFixed(3)}`)
console.log('  id        ours cold  after tick    peer')
for (const [id, v] of classic.times) {
  const t = classicTick.times.find((e) => e[0] === id)[1]
  console.log(`  ${id.padEnd(8)}${ms(v)}${ms(t)}${ms(peer.times.get(id))}`)
}
const cold = measure('all indicators, 200,000 bars, cold', null, big, rounds, false)
console.log('  slowest ten:')
slowest(cold.times)
const ticked = measure('all indicators, 200,000 bars, after one tick', null, big, rounds, true)
console.log('  slowest ten:')
slowest(ticked.times)

// Candlestick patterns, ratings, sessions (three zones) and performance: after one tick on 10,000
// bars (inside the frame above), and each on 200,000 bars beside sma 9 as the floor.
const CALENDAR = [['cdl-all', {}], ['tech-ratings', {}], ['trading-sessions', {}], ['performance', {}]]
const calendar = measure('patterns, ratings, sessions, performance, 10,000 bars, after one tick', CALENDAR, small, rounds, true)
console.log('  ' + calendar.times.map(([id, v]) => `${id} ${v.toFixed(2)}`).join(', '))
const calendarBig = measure(
  'patterns, ratings, sessions, performance, 200,000 bars, after one tick',
  [['sma', { len: 9 }], ...CALENDAR],
  big,
  rounds,
  true,
)
console.log('  ' + calendarBig.times.map(([id, v]) => `${id} ${v.toFixed(1)}`).join(', '))

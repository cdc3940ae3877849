// Indicator calculation times: every built-in indicator over 200,000 bars, cold (nothing cached)
// and after one tick (a new bars array whose forming bar changed), plus the classic twelve
// together and every indicator on 10,000 bars. Prints figures; asserts nothing.
//
// Run from the repository root: node bench/indicators.mjs   (needs page/node_modules)

import { performance } from 'node:perf_hooks'
import { loadPageModules } from './page-modules.mjs'

const { INDICATOR_SCRIPTS } = await loadPageModules(
  `export { INDICATOR_SCRIPTS } from './src/chart-engine/indicators/index.ts'`,
)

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
measure('all indicators, 10,000 bars, after one tick', null, small, rounds, true)

const big = randomBars(200_000)
const classic = measure('classic twelve, 200,000 bars, cold (target 115 ms)', CLASSIC, big, rounds, false)
console.log('  ' + classic.times.map(([id, v]) => `${id} ${v.toFixed(1)}`).join(', '))
const classicTick = measure('classic twelve, 200,000 bars, after one tick', CLASSIC, big, rounds, true)
console.log('  ' + classicTick.times.map(([id, v]) => `${id} ${v.toFixed(1)}`).join(', '))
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

// The risk plan a chart pane's engine asks for while it previews an order: prepareRiskPlan per
// call (the order magnet calls it many times a frame), market and pending, beside the risk token
// the magnet compares, and a plain copy of the plan for scale. Prints medians of 15 rounds; asserts nothing.
//
// Run from the repository root: node bench/order-risk.mjs   (Node 20, needs page/node_modules)

import { performance } from 'node:perf_hooks'
import { loadPageModules } from './page-modules.mjs'

const { prepareRiskPlan, riskPlanInputs, riskToken, sanitizeRiskSettings, DEFAULT_RISK_SETTINGS } = await loadPageModules(
  `export { prepareRiskPlan, riskPlanInputs, riskToken } from './src/trading/riskPlan.ts'
   export { sanitizeRiskSettings, DEFAULT_RISK_SETTINGS } from './src/trading/risk.ts'`,
)

// A ready account as the accounts store holds it, reduced to what the inputs read.
const state = {
  activeKey: 'k',
  accounts: [{ key: 'k', session: { identity: { balance: 10000, currency: 'USD' } }, snapshot: { balance: 9761.01, currency: 'USD' } }],
}
const context = { digits: 5, tickSize: 0.00001, tickValue: 1, tickValueProfit: 1, tickValueLoss: 1, contractSize: 100000, volumeMin: 0.01, volumeMax: 100, volumeStep: 0.01 }
const settings = sanitizeRiskSettings({ ...DEFAULT_RISK_SETTINGS, kvPendingExpiry: { mode: 'hours', hours: 24 } })
const inputs = riskPlanInputs('live', state, context, settings)

const CALLS = 200_000
const ROUNDS = 15
// Stops spread over 400 points below the entry, as a magnet sweep tries them.
// Each plan is a fresh literal of one shape, as the engine builds its preview.
const plan = (i) => ({ side: 'buy', entry: 1.1, sl: 1.1 - 0.0001 - i * 0.000004, tp: null })
const plans = []
for (let i = 0; i < 1024; i++) plans.push(plan(i))

function median(xs) {
  const s = [...xs].sort((a, b) => a - b)
  return s[Math.floor(s.length / 2)]
}

function perCall(fn) {
  let sink = 0
  for (let i = 0; i < 20_000; i++) sink += fn(i) ? 1 : 0
  const times = []
  for (let r = 0; r < ROUNDS; r++) {
    const t0 = performance.now()
    for (let i = 0; i < CALLS; i++) sink += fn(i) ? 1 : 0
    times.push(((performance.now() - t0) * 1000) / CALLS)
  }
  if (sink < 0) console.log(sink)
  return median(times)
}

const rows = [
  // What any completion costs at least: a copy of the plan with three fields set (the fields named
  // first: a spread copy that gets new keys afterwards takes microseconds in V8).
  ['baseline: copy of the plan + 3 fields', perCall((i) => ({ calculatedVolumeText: '0.19', tp: 1.11, riskError: null, ...plans[i & 1023] }).tp)],
  ['prepareRiskPlan, market', perCall((i) => prepareRiskPlan(plans[i & 1023], inputs, false).calculatedVolumeText)],
  ['prepareRiskPlan, pending (with expiry)', perCall((i) => prepareRiskPlan(plans[i & 1023], inputs, true, 1_800_000_000_000).expiration)],
  ['riskToken (made again)', perCall(() => riskToken(inputs).length)],
]
console.log(`node ${process.version}, ${CALLS.toLocaleString('en')} calls a round, median of ${ROUNDS} rounds`)
for (const [name, us] of rows) console.log(`${name.padEnd(40)} ${us.toFixed(3)} µs per call`)

// The journal's computations over a large history: 100,000 deals of 50,000 positions through
// buildClosedTrades, buildJournalView, computeAnalytics and dealReport, beside a plain sort of
// the same deals by time and ticket. Prints medians; asserts nothing.
//
// Run from the repository root: node bench/journal.mjs   (needs page/node_modules)

import { loadPageModules } from './page-modules.mjs'
import { NOW, SPAN, SYMBOLS, median, rng, shuffled } from './synthetic-history.mjs'

const { buildClosedTrades, buildJournalView, computeAnalytics, dealReport } = await loadPageModules(
  `export { buildClosedTrades, buildJournalView, computeAnalytics, dealReport } from './src/journal/index.ts'`,
)

const POSITIONS = 50_000

// Object literals of one shape, as the reader's record check builds them.
function dealRecord(ticket, positionId, symbol, type, entry, volume, price, profit, swap, time) {
  return {
    ticket,
    order: positionId,
    positionId,
    symbol,
    type,
    entry,
    volume,
    price,
    commission: -3.5 * volume,
    swap,
    profit,
    fee: 0,
    time,
    comment: '',
    magic: 0,
    reason: 0,
  }
}

/** One entry and one close per position, over the last year, in time and ticket order. */
function makeHistory() {
  const rand = rng(42)
  const deals = []
  let ticket = 1
  for (let p = 0; p < POSITIONS; p++) {
    const opened = NOW - SPAN + Math.floor(rand() * (SPAN - 86_400_000))
    const closed = opened + 60_000 + Math.floor(rand() * 86_400_000)
    const type = rand() < 0.5 ? 0 : 1
    const volume = Math.round((0.01 + rand() * 2) * 100) / 100
    const price = Math.round((1 + rand()) * 1e5) / 1e5
    const symbol = SYMBOLS[p % SYMBOLS.length]
    const positionId = 1_000_000 + p
    const profit = Math.round((rand() - 0.48) * 20_000) / 100
    const closePrice = price + (rand() - 0.5) / 100
    deals.push(dealRecord(ticket++, positionId, symbol, type, 0, volume, price, 0, 0, opened))
    deals.push(dealRecord(ticket++, positionId, symbol, 1 - type, 1, volume, closePrice, profit, -0.3, closed))
  }
  deals.sort((a, b) => a.time - b.time || a.ticket - b.ticket)
  return {
    account: { terminalPath: 'C:\\MT5\\terminal64.exe', login: 1, server: 'Bench' },
    currency: 'USD',
    balance: 100_000,
    fromMs: NOW - 2 * SPAN,
    toMs: NOW + 86_400_000,
    deals,
    orders: [],
    readAt: NOW,
  }
}

const history = makeHistory()
const mixed = shuffled(history.deals)
const trades = buildClosedTrades(history.deals)
const newestFirst = [...trades].reverse()
const ALL = { range: 'All', customStart: '', customEnd: '' }
const MONTH = { range: '1M', customStart: '', customEnd: '' }

// Warm up every path once before timing.
buildJournalView({ ...history }, ALL)

const sort = median(() => [...mixed].sort((a, b) => a.time - b.time || a.ticket - b.ticket))
const rows = [
  ['buildClosedTrades', median(() => buildClosedTrades(history.deals))],
  ['computeAnalytics', median(() => computeAnalytics(newestFirst))],
  ['dealReport', median(() => dealReport(history.deals, { start: null, end: null }))],
  // A fresh history object each round, so nothing is reused from the round before.
  ['buildJournalView All', median(() => buildJournalView({ ...history }, ALL))],
  ['buildJournalView 1M', median(() => buildJournalView({ ...history }, MONTH))],
]

console.log(`journal: ${history.deals.length} deals, ${POSITIONS} positions, ${trades.length} closed trades (Node ${process.versions.node})`)
console.log(`${'plain sort of the deals'.padEnd(24)} ${sort.toFixed(1).padStart(7)} ms`)
for (const [name, ms] of rows) console.log(`${name.padEnd(24)} ${ms.toFixed(1).padStart(7)} ms   ${(ms / sort).toFixed(2)}× the sort`)

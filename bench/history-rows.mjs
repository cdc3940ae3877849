// The dock's history rows over a large history: buildHistoryRows on 100,000 deals of 50,000
// positions (with 2,000 history orders and 500 open positions beside them), and the History
// view of the 1M and All ranges, beside a plain sort of the same deals. Prints medians; asserts
// nothing. Target: buildHistoryRows under 100 ms.
//
// Run from the repository root: node bench/history-rows.mjs   (needs page/node_modules)

import { loadPageModules } from './page-modules.mjs'
import { NOW, SPAN, SYMBOLS, median, rng, shuffled } from './synthetic-history.mjs'

const { buildHistoryRows } = await loadPageModules(`export { buildHistoryRows } from './src/portfolio/historyRows.ts'`)

const POSITIONS = 50_000

function deal(ticket, positionId, symbol, type, entry, volume, price, profit, time, reason) {
  return { ticket, order: ticket, positionId, symbol, type, entry, volume, price, commission: -3.5 * volume, swap: -0.3, profit, fee: 0, time, comment: '', magic: 0, reason }
}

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
    const reason = rand() < 0.2 ? 4 : rand() < 0.2 ? 5 : 0
    deals.push(deal(ticket++, positionId, symbol, type, 0, volume, price, 0, opened, 0))
    deals.push(deal(ticket++, positionId, symbol, 1 - type, 1, volume, price + (rand() - 0.5) / 100, profit, closed, reason))
  }
  deals.sort((a, b) => a.time - b.time || a.ticket - b.ticket)
  const orders = Array.from({ length: 2000 }, (_, i) => ({
    ticket: 5_000_000 + i,
    symbol: SYMBOLS[i % SYMBOLS.length],
    type: 2 + (i % 4),
    state: i % 3 === 0 ? 2 : 6,
    volumeInitial: 0.1,
    volumeCurrent: 0.1,
    price: 1.1,
    currentPrice: 1.1,
    stopLimit: 0,
    sl: 0,
    tp: 0,
    setupAt: NOW - SPAN + i * 1000,
    doneAt: NOW - SPAN + i * 1000 + 60_000,
  }))
  const positions = Array.from({ length: 500 }, (_, i) => ({
    key: 'p' + (9_000_000 + i),
    ticket: 9_000_000 + i,
    symbol: SYMBOLS[i % SYMBOLS.length],
    side: i % 2 === 0 ? 'buy' : 'sell',
    volume: 0.1,
    openPrice: 1.1,
    profit: 1,
    sl: null,
    tp: null,
    openedAt: NOW - i * 60_000,
  }))
  return { deals, orders, current: { positions, orders: [] } }
}

const { deals, orders, current } = makeHistory()
const remembered = new Map()
const lookup = (ticket) => remembered.get(ticket) ?? null
buildHistoryRows(deals, orders, current, lookup)

// The same baseline as bench/journal.mjs: the deals shuffled, then sorted by time and ticket.
const mixed = shuffled(deals)
const sort = median(() => [...mixed].sort((a, b) => a.time - b.time || a.ticket - b.ticket))
const rows = [
  ['buildHistoryRows', median(() => buildHistoryRows(deals, orders, current, lookup))],
  ['buildHistoryRows, deals only', median(() => buildHistoryRows(deals, []))],
]
const out = buildHistoryRows(deals, orders, current, lookup)
console.log(`history rows: ${deals.length} deals, ${POSITIONS} positions, ${orders.length} orders, ${current.positions.length} open → ${out.length} rows (Node ${process.versions.node})`)
console.log(`${'plain sort of the deals'.padEnd(30)} ${sort.toFixed(1).padStart(7)} ms`)
for (const [name, ms] of rows) console.log(`${name.padEnd(30)} ${ms.toFixed(1).padStart(7)} ms   ${(ms / sort).toFixed(2)}× the sort   (target < 100 ms)`)

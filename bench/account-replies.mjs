// The page's checks of the account replies it reads every 3 seconds: an account snapshot with
// 10, 1,000 and 10,000 open positions (the host's largest list) and as many pending orders, the
// reducer step that stores it, and a listing of 500 stored accounts. Prints figures; asserts nothing.
//
// Run from the repository root: node bench/account-replies.mjs   (needs page/node_modules)

import { performance } from 'node:perf_hooks'
import { loadPageModules } from './page-modules.mjs'

const account = await loadPageModules(
  `export * from './src/account/client.ts'; export * from './src/account/accountsState.ts'; export * as fixtures from './src/account/fixtures.ts'`,
)
const { checkSnapshotReply, checkStoredAccounts, liveAccountsReducer, initialLiveAccountsState, fixtures } = account

/** Median and p95 of `runs` timings of `fn`, in milliseconds, after a few warm-up runs. */
function time(fn, runs) {
  for (let i = 0; i < 5; i++) fn()
  const t = []
  for (let i = 0; i < runs; i++) {
    const start = performance.now()
    fn()
    t.push(performance.now() - start)
  }
  t.sort((a, b) => a - b)
  return { median: t[Math.floor(runs / 2)], p95: t[Math.floor(runs * 0.95)] }
}

const fmt = ({ median, p95 }) => `median ${median.toFixed(3)} ms  p95 ${p95.toFixed(3)} ms`
const session = fixtures.session()
const connected = liveAccountsReducer(initialLiveAccountsState(), { type: 'connected', session, activate: true })
const key = connected.activeKey

for (const n of [10, 1000, 10000]) {
  const reply = fixtures.snapshotReply(session)
  reply.positions.items = Array.from({ length: n }, (_, i) => ({ ...fixtures.positionItem(), ticket: i + 1, identifier: i + 1 }))
  reply.activeOrders.items = Array.from({ length: n }, (_, i) => ({ ...fixtures.orderItem(), ticket: n + i + 1 }))
  // The page receives the reply as parsed JSON text, as the shell hands it over.
  const text = JSON.stringify(reply)
  const runs = n >= 10000 ? 50 : 300
  console.log(`snapshot, ${n} positions and ${n} orders (${(text.length / 1024).toFixed(0)} KiB)`)
  console.log('  parse alone     ' + fmt(time(() => JSON.parse(text), runs)))
  console.log('  parse + check   ' + fmt(time(() => checkSnapshotReply(JSON.parse(text), session), runs)))
  const snapshot = checkSnapshotReply(JSON.parse(text), session)
  console.log('  reducer step    ' + fmt(time(() => liveAccountsReducer(connected, { type: 'snapshot', key, snapshot, epoch: 0 }), runs)))
}

const listing = fixtures.storedReply()
listing.accounts = Array.from({ length: 500 }, (_, i) => ({ login: i + 1, server: 'KestrelMarkets-Demo', lastSeenMsc: null }))
console.log('stored accounts, 500 entries')
console.log('  check           ' + fmt(time(() => checkStoredAccounts(listing, fixtures.PATH), 300)))

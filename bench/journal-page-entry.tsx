// The page side of the journal page benchmark: the live Journal page over a history of 5,000
// closed trades in the last 30 days, rendered into the page's frame with its style sheets.
import { commits } from './journal-page-hook'
import { flushSync } from 'react-dom'
import { createRoot } from 'react-dom/client'
import '../page/src/index.css'
import '../page/src/app/app.css'
import { LocaleContext } from '../page/src/i18n/context'
import { makeLocale } from '../page/src/i18n/locale'
import { checkSessionReply, initialLiveAccountsState, liveAccountsReducer, accountKey, type LiveAccounts } from '../page/src/account'
import { JournalPage, TradeRow, DEFAULT_JOURNAL_RANGE, buildJournalView, type HistoryDeal, type HistoryLoadState, type JournalRange, type TradeHistory } from '../page/src/journal'
import { frame } from './bench-data'

const PATH = 'C:\\MT5\\terminal64.exe'
const LOGIN = 5120341
const SERVER = 'Bench-Demo'
const NOW = Date.UTC(2026, 9, 20, 12)
const DAY = 86_400_000
const TRADES = 5000
const SYMBOLS = ['EURUSD', 'GBPUSD', 'USDJPY', 'XAUUSD', 'US500', 'BTCUSD', 'EURJPY', 'AUDUSD']

function sessionReply() {
  const ids = { accountEnvironment: 'Demo', company: 'Bench', connectionStatus: 'connected', currency: 'USD', demo: true, login: LOGIN, server: SERVER, terminalPath: PATH }
  return {
    accountContext: { ...ids, sessionId: 's-1' },
    identity: { ...ids, accountTradeAllowed: 'allowed', accountTradeExpert: 'allowed', terminalTradeAllowed: 'allowed', balance: 100000, equity: 100000, margin: 0, marginFree: 100000, tradingAllowed: false },
    ok: true,
    readTimeMsc: NOW,
    source: 'MT5 session read-only',
    tradingAllowed: false,
  }
}

/** One entry and one close per trade, spread over the last 30 days; the same every run. */
function deals(trades = TRADES): HistoryDeal[] {
  let seed = 7
  const rnd = () => (seed = (seed * 16807) % 2147483647) / 2147483647
  const out: HistoryDeal[] = []
  const base = { commission: 0, swap: 0, fee: 0, comment: '', magic: 0, reason: 0 }
  for (let i = 0; i < trades; i++) {
    const closed = NOW - 30 * DAY + Math.floor(((i + 0.5) / trades) * 30 * DAY)
    const opened = closed - 60_000 - Math.floor(rnd() * 6 * 3600_000)
    const type = rnd() < 0.5 ? 0 : 1
    const price = Math.round((1 + rnd()) * 1e5) / 1e5
    const symbol = SYMBOLS[i % SYMBOLS.length]!
    const pos = 1_000_000 + i
    out.push({ ...base, ticket: 2 * i + 1, order: 2 * i + 1, positionId: pos, symbol, type, entry: 0, volume: 0.1, price, profit: 0, time: opened, commission: -0.7 })
    out.push({ ...base, ticket: 2 * i + 2, order: 2 * i + 2, positionId: pos, symbol, type: 1 - type, entry: 1, volume: 0.1, price: price + (rnd() - 0.5) / 100, profit: Math.round((rnd() - 0.48) * 20000) / 100, time: closed })
  }
  return out.sort((a, b) => a.time - b.time || a.ticket - b.ticket)
}

function history(readAt: number, trades = TRADES): TradeHistory {
  // A fresh read: every record a new object, as the reader's checks build them.
  return { account: { terminalPath: PATH, login: LOGIN, server: SERVER }, currency: 'USD', balance: 100000, fromMs: NOW - 400 * DAY, toMs: NOW + DAY, deals: deals(trades), orders: [], readAt }
}

const session = checkSessionReply(sessionReply(), PATH)
const state = liveAccountsReducer(initialLiveAccountsState(), { type: 'connected', session, activate: true })
const noop = () => {}
const live = { state, dismissSwitchError: noop } as unknown as LiveAccounts
const KEY = accountKey(PATH, LOGIN, SERVER)
const loaded = (h: TradeHistory): HistoryLoadState => ({ status: 'ready', key: KEY, epoch: 0, request: 1, token: 0, recentOnly: false, history: h })

/** Trade rows this commit drew: their function ran (not a fiber kept from before, nor a bail-out). */
let seen = new Set<unknown>()
function rowsDrawn(): { drawn: number; rows: number } {
  type Fiber = { type: unknown; flags: number; child: Fiber | null; sibling: Fiber | null }
  const now = new Set<unknown>()
  let drawn = 0
  const stack: Fiber[] = [(commits.lastRoot!.current as Fiber)]
  while (stack.length) {
    const f = stack.pop()!
    if (f.type === (TradeRow as unknown as { type: unknown }).type) {
      now.add(f)
      if (f.flags & 1 && !seen.has(f)) drawn++
    }
    if (f.child) stack.push(f.child)
    if (f.sibling) stack.push(f.sibling)
  }
  seen = now
  return { drawn, rows: now.size }
}

const host = document.createElement('div')
document.body.appendChild(host)
let root = createRoot(host)
let load = loaded(history(NOW, 50))
let range: JournalRange = DEFAULT_JOURNAL_RANGE
const ui = () => (
  <LocaleContext.Provider value={makeLocale('en')}>
    <div className="kvd" data-theme="dark" lang="en" dir="ltr" style={{ height: '100vh', overflow: 'auto' }}>
      <main className="kvd-main">
        <JournalPage titleId="t" live={live} history={{ state: load, reload: noop }} tab="journal" range={range} onTab={noop} onRange={noop} onNavigate={noop} />
      </main>
    </div>
  </LocaleContext.Provider>
)

/** One update: React's commit, then layout, then the next frame. */
async function measure(update: () => void) {
  await frame()
  const t0 = performance.now()
  flushSync(update)
  const commit = performance.now() - t0
  void document.body.offsetHeight
  const layout = performance.now() - t0
  await frame()
  const toFrame = performance.now() - t0
  return { commit, layout, toFrame, ...rowsDrawn() }
}

declare global {
  interface Window {
    runJournalBench: () => Promise<Record<string, unknown>>
  }
}

window.runJournalBench = async () => {
  // The app has been running: the page was shown before, over a small history.
  const cold = await measure(() => root.render(ui()))
  await measure(() => {
    range = { ...range, range: '1W' }
    root.render(ui())
  })
  range = DEFAULT_JOURNAL_RANGE
  root.unmount()
  root = createRoot(host)
  seen = new Set()
  load = loaded(history(NOW))
  // The view of the range alone: the trades, analytics, report and balance the page draws from.
  const views: number[] = []
  for (let k = 0; k < 5; k++) {
    const h = history(NOW)
    const t0 = performance.now()
    buildJournalView(h, DEFAULT_JOURNAL_RANGE)
    views.push(performance.now() - t0)
  }
  const first = await measure(() => root.render(ui()))
  const toWeek = await measure(() => {
    range = { ...range, range: '1W' }
    root.render(ui())
  })
  const toMonth = await measure(() => {
    range = { ...range, range: '1M' }
    root.render(ui())
  })
  const toAll = await measure(() => {
    range = { ...range, range: 'All' }
    root.render(ui())
  })
  range = DEFAULT_JOURNAL_RANGE
  await measure(() => root.render(ui()))
  const refreshes = []
  for (let k = 1; k <= 5; k++) {
    const next = loaded(history(NOW + k * 5000))
    refreshes.push(
      await measure(() => {
        load = next
        root.render(ui())
      }),
    )
  }
  // Scrolled to the end, the last trades are the ones in the document.
  const scroller = host.querySelector<HTMLElement>('.kvd')!
  const scrolled = await measure(() => {
    scroller.scrollTop = scroller.scrollHeight
  })
  await frame()
  const last = [...document.querySelectorAll('.kvd-j-trade-row [data-col="trade"]')].at(-1)?.textContent ?? ''
  return { views, cold, first, toWeek, toMonth, toAll, refreshes, scrolled, last, note: document.querySelector('.kvd-j-range-note')?.textContent ?? '' }
}

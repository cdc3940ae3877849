// The page side of the dock benchmark: the Trade view of a live account with 500 open positions
// over 20 symbols, re-rendered for every quote (one symbol's bid and ask move per update), first
// with the 100 rows the table shows at once, then with all 500 shown.

import { flushSync } from 'react-dom'
import { createRoot } from 'react-dom/client'
import { accountKey, initialLiveAccountsState, liveAccountsReducer, type LiveSession, type LiveSnapshot } from '../page/src/account'
import { LocaleContext } from '../page/src/i18n/context'
import { makeLocale } from '../page/src/i18n/locale'
import { DEFAULT_JOURNAL_RANGE } from '../page/src/journal'
import { sampleSnapshotOf, SAMPLE_TIME } from '../page/src/frame/sampleData'
import { TradeDock, makeDigitsOf, tradeView, type DockQuote } from '../page/src/portfolio'
import '../page/src/index.css'

const PATH = 'C:\\MT5\\terminal64.exe'
const LOGIN = 5120341
const SERVER = 'Bench-Demo'
const SYMBOLS = Array.from({ length: 20 }, (_, i) => 'SYM' + String(i).padStart(2, '0'))
const NOW = Date.now()

const permissions = { accountTradeAllowed: 'allowed', accountTradeExpert: 'allowed', terminalTradeAllowed: 'allowed' } as const
const session: LiveSession = {
  identity: {
    ...permissions,
    terminalPath: PATH,
    login: LOGIN,
    server: SERVER,
    company: 'Bench',
    currency: 'USD',
    accountEnvironment: 'Demo',
    demo: true,
    balance: 100_000,
    equity: 100_500,
    margin: 2000,
    marginFree: 98_500,
  },
  readTimeMsc: NOW - 1000,
  accountContext: { terminalPath: PATH, login: LOGIN, server: SERVER },
}

const snapshot: LiveSnapshot = {
  account: { terminalPath: PATH, login: LOGIN, server: SERVER },
  balance: 100_000,
  equity: 100_500,
  margin: 2000,
  freeMargin: 98_500,
  currency: 'USD',
  permissions,
  positions: Array.from({ length: 500 }, (_, i) => ({
    ticket: 60_000_000 + i,
    symbol: SYMBOLS[i % SYMBOLS.length]!,
    side: i % 2 === 0 ? ('buy' as const) : ('sell' as const),
    volume: 0.1 + (i % 7) / 10,
    openPrice: 1.1 + (i % 13) / 1000,
    currentPrice: 1.105,
    sl: i % 3 === 0 ? 1.05 : 0,
    tp: i % 4 === 0 ? 1.2 : 0,
    profit: ((i % 11) - 5) * 3.7,
    swap: 0,
    openedAt: NOW - i * 60_000,
  })),
  orders: Array.from({ length: 20 }, (_, i) => ({
    ticket: 70_000_000 + i,
    symbol: SYMBOLS[i]!,
    type: 2 + (i % 4),
    volume: 0.1,
    price: 1.09,
    currentPrice: 1.105,
    sl: 0,
    tp: 0,
    state: 1,
    setupAt: NOW - i * 1000,
  })),
  readAt: NOW,
}

const state = [
  { type: 'connected' as const, session, activate: true },
  { type: 'snapshot' as const, key: accountKey(PATH, LOGIN, SERVER), snapshot, epoch: 0 },
].reduce(liveAccountsReducer, initialLiveAccountsState())

declare global {
  interface Window {
    runDockBench(updates: number): Promise<{ shown100: number[]; shown500: number[]; rows: [number, number]; layout100: number[]; layout500: number[]; model: number[] }>
  }
}

window.runDockBench = async (updates) => {
  const host = document.createElement('div')
  host.style.cssText = 'height: 900px; display: flex; flex-direction: column; justify-content: flex-end'
  document.body.append(host)
  const root = createRoot(host)
  const quotes = new Map<string, DockQuote>()
  let t = NOW
  const sample = sampleSnapshotOf('acc-1')
  const digitsOf = makeDigitsOf(true)
  const render = () =>
    root.render(
      <LocaleContext.Provider value={makeLocale('en')}>
        <div className="kvd" style={{ height: '100%', display: 'flex', flexDirection: 'column', justifyContent: 'flex-end' }}>
          <TradeDock
            panel={{ open: 'trade', height: 600 }}
            bounds={{ min: 140, max: 600 }}
            onResize={() => {}}
            onClose={() => {}}
            trade={tradeView({ state, live: true, sample, sampleTime: SAMPLE_TIME, quotes: new Map(quotes), now: t })}
            history={{ kind: 'loading' }}
            filter={DEFAULT_JOURNAL_RANGE}
            onFilter={() => {}}
            orders={{ onClosePosition: () => {}, onCloseAllPositions: () => {}, onCancelOrder: () => {} }}
            activeKey={state.activeKey}
            digitsOf={digitsOf}
            source="live"
          />
        </div>
      </LocaleContext.Provider>,
    )
  const layouts: number[] = []
  const models: number[] = []
  const run = () => {
    const out: number[] = []
    layouts.length = 0
    for (let k = 0; k < updates; k++) {
      t += 50
      const symbol = SYMBOLS[k % SYMBOLS.length]!
      const bid = 1.105 + Math.sin(k / 7) / 1000
      quotes.set(symbol, { bid, ask: bid + 0.00012, readAt: NOW + k + 1, receivedAt: t, changedAt: t })
      const t0 = performance.now()
      flushSync(render)
      const t1 = performance.now()
      // Style and layout of the changed rows belong to the update.
      void host.offsetHeight
      const t2 = performance.now()
      out.push(t2 - t0)
      layouts.push(t2 - t1)
      const m0 = performance.now()
      tradeView({ state, live: true, sample, sampleTime: SAMPLE_TIME, quotes: new Map(quotes), now: t })
      models.push(performance.now() - m0)
    }
    return out
  }
  const positionRows = () => host.querySelector('.kvd-dock-grid')!.querySelectorAll('.kvd-dock-grid-row').length
  flushSync(render)
  run()
  const shown100 = run()
  const layout100 = [...layouts]
  const first = positionRows()
  for (let guard = 0; guard < 10; guard++) {
    const more = [...host.querySelectorAll('button')].find((b) => b.textContent?.startsWith('Show more'))
    if (!more) break
    flushSync(() => more.click())
  }
  const shown500 = run()
  const layout500 = [...layouts]
  const rows: [number, number] = [first, positionRows()]
  root.unmount()
  return { shown100, shown500, rows, layout100, layout500, model: models }
}

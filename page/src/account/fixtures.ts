// Host replies as the simulated terminal's default account answers them, for the account tests.
import { vi } from 'vitest'
import type { LiveAccountsState } from './accountsState'
import { checkSessionReply, type LiveSession } from './client'
import type { LiveAccounts } from './useLiveAccounts'

export const PATH = 'C:\\MT5\\terminal64.exe'
export const SERVER = 'KestrelMarkets-Demo'
export const LOGIN = 5120341

export function sessionReply(over: { path?: string; login?: number; server?: string; currency?: string; env?: 'Demo' | 'Real' } = {}) {
  const path = over.path ?? PATH
  const login = over.login ?? LOGIN
  const server = over.server ?? SERVER
  const currency = over.currency ?? 'USD'
  const env = over.env ?? 'Demo'
  const ids = { accountEnvironment: env, company: 'Kestrel Markets Ltd', connectionStatus: 'connected', currency, demo: env === 'Demo', login, server, terminalPath: path }
  return {
    accountContext: { ...ids, sessionId: '1798356002888-1' },
    identity: {
      ...ids,
      accountTradeAllowed: 'allowed',
      accountTradeExpert: 'allowed',
      terminalTradeAllowed: 'allowed',
      balance: 9761.01,
      equity: 9826.5,
      margin: 554.5,
      marginFree: 9272,
      tradingAllowed: false,
    },
    ok: true,
    readTimeMsc: 1798356002869,
    source: 'MT5 session read-only',
    tradingAllowed: false,
  }
}

export function session(over: Parameters<typeof sessionReply>[0] = {}): LiveSession {
  return checkSessionReply(sessionReply(over), over.path ?? PATH)
}

export function positionItem() {
  return {
    identifier: 51200159,
    levelMoney: { sl: -127.9, tp: 191.8 },
    price_current: 1.06703,
    price_open: 1.06581,
    profit: 12.2,
    sl: 1.05302,
    swap: 0,
    symbol: 'EURUSD',
    ticket: 51200159,
    time_msc: 1798352402700,
    time_update_msc: 1798352402700,
    tp: 1.08499,
    type: 0,
    volume: 0.1,
  }
}

export function orderItem() {
  return {
    price_current: 1.26239,
    price_open: 1.25492,
    price_stoplimit: 0,
    sl: 1.2499,
    state: 1,
    symbol: 'GBPUSD',
    ticket: 51200163,
    time_done_msc: 0,
    time_setup_msc: 1798356002700,
    tp: 1.26495,
    type: 2,
    volume_current: 0.1,
    volume_initial: 0.1,
  }
}

export function snapshotReply(s: LiveSession = session(), readAt = 1798356003022) {
  const { terminalPath, login, server, currency } = s.identity
  return {
    ok: true,
    tradingAllowed: false,
    scope: 'current',
    context: { ...s.accountContext, terminalPath, login, server },
    account: {
      balance: 9761.01,
      equity: 9826.5,
      margin: 554.5,
      freeMargin: 9272,
      currency,
      permissions: { accountTradeAllowed: 'allowed', accountTradeExpert: 'denied', terminalTradeAllowed: 'allowed' },
      receiptTimeMsc: readAt,
      sourceTimeMsc: null,
    },
    positions: { items: [positionItem()], receiptTimeMsc: readAt, sourceTimeMsc: null },
    activeOrders: { items: [orderItem()], receiptTimeMsc: readAt, sourceTimeMsc: null },
    receiptTimeMsc: readAt,
  }
}

export function storedReply(path = PATH) {
  return {
    ok: true,
    terminalPath: path,
    source: 'appdata',
    accounts: [
      { lastSeenMsc: 1798355942700, login: LOGIN, server: SERVER },
      { lastSeenMsc: 1798096802700, login: 5120342, server: SERVER },
      { lastSeenMsc: null, login: 80012345, server: 'KestrelMarkets-Live' },
    ],
  }
}

/** The accounts hook's result over a fixed state, every action a mock (for screens' tests). */
export function fakeLiveAccounts(state: LiveAccountsState, connect: (path: string) => Promise<LiveSession> = () => Promise.resolve(session())): LiveAccounts {
  return {
    state,
    connect: vi.fn(connect),
    retry: vi.fn(() => Promise.resolve()),
    activate: vi.fn(),
    remove: vi.fn(),
    removeTerminal: vi.fn(),
    dismissSwitchError: vi.fn(),
    requestRefresh: vi.fn(),
    store: { get: () => state, subscribe: () => () => {}, dispatch: vi.fn() },
    alertSink: vi.fn(),
    closePosition: vi.fn(() => Promise.resolve()),
    closeAllPositions: vi.fn(() => Promise.resolve()),
    modifySltp: vi.fn(() => Promise.resolve()),
    modifyPending: vi.fn(() => Promise.resolve()),
    cancelOrder: vi.fn(() => Promise.resolve()),
    closeStatus: null,
    sltpStatus: null,
    pendingModifyStatus: null,
    cancelStatus: null,
    closingTickets: { accountKey: '', tickets: new Set() },
  }
}

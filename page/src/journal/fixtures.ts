// Small histories for the journal's tests: deals and orders in the page's shape and in the
// terminal's, and a fake snapshot command that pages them the way the host does.
import type { HistoryDeal, HistoryOrder, HistorySession, SnapshotCall, SnapshotHistoryRequest, TradeHistory } from './history'

export const IDENTITY = { terminalPath: 'C:\\MT5\\terminal64.exe', login: 5120341, server: 'Kestrel-Demo', currency: 'USD' }
export const SESSION: HistorySession = { identity: IDENTITY, accountContext: { ...IDENTITY, sessionId: 's-1' } }
/** 2026-10-20 12:00 UTC. */
export const NOW = Date.UTC(2026, 9, 20, 12)
export const DAY = 86_400_000

export function deal(ticket: number, time: number, fields: Partial<HistoryDeal> = {}): HistoryDeal {
  return {
    ticket,
    order: ticket,
    positionId: ticket,
    symbol: 'EURUSD',
    type: 0,
    entry: 0,
    volume: 1,
    price: 1.1,
    commission: 0,
    swap: 0,
    profit: 0,
    fee: 0,
    time,
    comment: '',
    magic: 0,
    reason: 0,
    ...fields,
  }
}

export function order(ticket: number, setupAt: number, fields: Partial<HistoryOrder> = {}): HistoryOrder {
  return {
    ticket,
    symbol: 'EURUSD',
    type: 0,
    state: 4,
    volumeInitial: 1,
    volumeCurrent: 0,
    price: 1.1,
    currentPrice: 1.1,
    stopLimit: 0,
    sl: 0,
    tp: 0,
    setupAt,
    doneAt: setupAt,
    ...fields,
  }
}

export function history(deals: HistoryDeal[], fields: Partial<TradeHistory> = {}): TradeHistory {
  return {
    account: { terminalPath: IDENTITY.terminalPath, login: IDENTITY.login, server: IDENTITY.server },
    currency: IDENTITY.currency,
    balance: 1000,
    fromMs: NOW - 30 * DAY,
    toMs: NOW + DAY,
    deals,
    orders: [],
    readAt: NOW,
    ...fields,
  }
}

/** A deal as the terminal writes it. */
export function rawDeal(d: HistoryDeal): Record<string, unknown> {
  return {
    ticket: d.ticket,
    order: d.order,
    position_id: d.positionId,
    symbol: d.symbol,
    type: d.type,
    entry: d.entry,
    volume: d.volume,
    price: d.price,
    commission: d.commission,
    swap: d.swap,
    profit: d.profit,
    fee: d.fee,
    time_msc: d.time,
    comment: d.comment,
    magic: d.magic,
    reason: d.reason,
  }
}

export function rawOrder(o: HistoryOrder): Record<string, unknown> {
  return {
    ticket: o.ticket,
    symbol: o.symbol,
    type: o.type,
    state: o.state,
    volume_initial: o.volumeInitial,
    volume_current: o.volumeCurrent,
    price_open: o.price,
    price_current: o.currentPrice,
    price_stoplimit: o.stopLimit,
    sl: o.sl,
    tp: o.tp,
    time_setup_msc: o.setupAt,
    time_done_msc: o.doneAt,
  }
}

function section(all: Record<string, unknown>[], r: SnapshotHistoryRequest) {
  return {
    items: all.slice(r.offset, r.offset + r.limit),
    total: all.length,
    offset: r.offset,
    limit: r.limit,
    fromTimeSec: r.fromTimeSec,
    toTimeSec: r.toTimeSec,
    hasMore: r.offset + r.limit < all.length,
    sourceTimeMsc: null,
    receiptTimeMsc: NOW,
  }
}

/** The host's answer for a request over these deals and orders (each window holds what falls in it). */
export function answerFor(r: SnapshotHistoryRequest, deals: HistoryDeal[], orders: HistoryOrder[] = [], balance = 1000): Record<string, unknown> {
  const inside = (t: number) => t >= r.fromTimeSec * 1000 && t < r.toTimeSec * 1000
  const context = r.context as Record<string, unknown>
  return {
    ok: true,
    tradingAllowed: false,
    source: 'MT5 account history (not internal ledger)',
    context,
    scope: 'history',
    account: { balance, equity: balance, margin: 0, freeMargin: balance, currency: IDENTITY.currency },
    positions: null,
    activeOrders: null,
    dealHistory: section(deals.filter((d) => inside(d.time)).map(rawDeal), r),
    orderHistory: section(orders.filter((o) => inside(o.setupAt)).map(rawOrder), r),
    receiptTimeMsc: NOW + 7,
  }
}

/** A fake snapshot command over a fixed history; every request is kept in `requests`. */
export function fakeTerminal(deals: HistoryDeal[], orders: HistoryOrder[] = []) {
  const requests: SnapshotHistoryRequest[] = []
  const call: SnapshotCall = (r) => {
    requests.push(r)
    return Promise.resolve(answerFor(r, deals, orders))
  }
  return { call, requests }
}

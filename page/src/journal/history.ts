// The active account's deal and order history, read window by window and page by page through
// the account snapshot command, every record checked before anything else sees it.
import { invoke } from '../frame/host'
import { isFiniteNumber, isRecord } from '../frame/check'
import { TerminalError, connectQueue, errorCodeOf, isCount, isPositiveId as isId } from '../account'

/** One checked deal, under the page's own field names. */
export interface HistoryDeal {
  ticket: number
  order: number
  positionId: number
  symbol: string
  /** 0 buy, 1 sell, 2 balance, 3 credit, others as the terminal numbers them. */
  type: number
  /** 0 in, 1 out, 2 in-out reversal, 3 out by an opposite position. */
  entry: number
  volume: number
  price: number
  commission: number
  swap: number
  profit: number
  fee: number
  /** Milliseconds since 1970 (the terminal's clock). */
  time: number
  comment: string
  magic: number
  reason: number
}

/** One checked history order. */
export interface HistoryOrder {
  ticket: number
  symbol: string
  type: number
  state: number
  volumeInitial: number
  volumeCurrent: number
  price: number
  currentPrice: number
  stopLimit: number
  sl: number
  tp: number
  setupAt: number
  doneAt: number
}

export interface HistoryAccount {
  terminalPath: string
  login: number
  server: string
}

/** The result of one read. */
export interface TradeHistory {
  account: HistoryAccount
  currency: string
  /** The account balance of the first page read. */
  balance: number
  /** Start of the oldest window read, ms. */
  fromMs: number
  /** End of the newest window, ms. */
  toMs: number
  /** By time, then ticket. */
  deals: HistoryDeal[]
  /** By setup time, then ticket. */
  orders: HistoryOrder[]
  /** Receipt time of the first page read, ms. */
  readAt: number
}

/** The identity the read belongs to; any change of it ends the read. */
export interface HistoryIdentity {
  terminalPath: string
  login: number
  server: string
  currency: string
}

/** The active account's session as the reader needs it. */
export interface HistorySession {
  identity: HistoryIdentity
  /** Sent back unchanged as `context`. */
  accountContext: unknown
}

export interface HistoryPageRequest {
  fromTimeSec: number
  toTimeSec: number
  offset: number
  limit: number
}

export interface SnapshotHistoryRequest extends HistoryPageRequest {
  context: unknown
  scope: 'history'
}

export type SnapshotCall = (request: SnapshotHistoryRequest) => Promise<unknown>

/** Runs one request in turn with the window's other terminal reads. */
export type Schedule = <T>(task: () => Promise<T>) => Promise<T>

export interface ReadTradeHistoryOptions {
  now: number
  recentOnly: boolean
  call?: SnapshotCall
  schedule?: Schedule
}

export const HISTORY_PAGE_LIMIT = 500
export const HISTORY_MAX_OFFSET = 10_000
export const HISTORY_WINDOW_SEC = 30 * 86_400
export const HISTORY_WINDOW_COUNT = 130
/** About a year without any deal or order ends a full read. */
export const HISTORY_EMPTY_WINDOWS = 12
const DAY_SEC = 86_400
const STALE_RETRIES = 3
const STALE_RETRY_MS = 400

export const snapshotHistoryCall: SnapshotCall = (request) => invoke('read_mt5_account_snapshot', { ...request })

export interface HistoryWindow {
  fromTimeSec: number
  toTimeSec: number
}

/** The windows of one read, newest first: one around now, or 130 of 30 days that join without gaps. */
export function historyWindows(now: number, recentOnly: boolean): HistoryWindow[] {
  const end = Math.floor(now / 1000) + DAY_SEC
  if (recentOnly) return [{ fromTimeSec: end - 2 * DAY_SEC, toTimeSec: end }]
  const out: HistoryWindow[] = []
  for (let i = 0; i < HISTORY_WINDOW_COUNT; i++) {
    out.push({ fromTimeSec: end - (i + 1) * HISTORY_WINDOW_SEC, toTimeSec: end - i * HISTORY_WINDOW_SEC })
  }
  return out
}

// ---- Record checks ---------------------------------------------------------------------------

const DEAL_KEYS = ['ticket', 'order', 'position_id', 'symbol', 'type', 'entry', 'volume', 'price', 'commission', 'swap', 'profit', 'fee', 'time_msc', 'comment', 'magic', 'reason'] as const
const ORDER_KEYS = ['ticket', 'symbol', 'type', 'state', 'volume_initial', 'volume_current', 'price_open', 'price_current', 'price_stoplimit', 'sl', 'tp', 'time_setup_msc', 'time_done_msc'] as const

const hasOwn = (o: object, k: string) => Object.prototype.hasOwnProperty.call(o, k)

function hasExactly(o: Record<string, unknown>, keys: readonly string[]): boolean {
  return Object.keys(o).length === keys.length && keys.every((k) => hasOwn(o, k))
}

const isVolume = (v: unknown): v is number => isFiniteNumber(v) && v >= 0
const CONTROL = /[\u0000-\u001f]/
const isRecordText = (v: unknown): v is string => typeof v === 'string' && v.length <= 128 && !CONTROL.test(v)

function checkDeal(v: unknown): HistoryDeal | null {
  if (!isRecord(v) || !hasExactly(v, DEAL_KEYS)) return null
  const { ticket, order, position_id, symbol, type, entry, volume, price, commission, swap, profit, fee, time_msc, comment, magic, reason } = v
  if (!isId(ticket) || !isCount(order) || !isCount(position_id) || !isRecordText(symbol) || !isCount(type)) return null
  if (!isCount(entry) || entry > 3 || !isVolume(volume)) return null
  if (!isFiniteNumber(price) || !isFiniteNumber(commission) || !isFiniteNumber(swap) || !isFiniteNumber(profit) || !isFiniteNumber(fee)) return null
  if (!isCount(time_msc) || !isRecordText(comment) || !isCount(magic) || !isCount(reason)) return null
  return { ticket, order, positionId: position_id, symbol, type, entry, volume, price, commission, swap, profit, fee, time: time_msc, comment, magic, reason }
}

function checkOrder(v: unknown): HistoryOrder | null {
  if (!isRecord(v) || !hasExactly(v, ORDER_KEYS)) return null
  const { ticket, symbol, type, state, volume_initial, volume_current, price_open, price_current, price_stoplimit, sl, tp, time_setup_msc, time_done_msc } = v
  if (!isId(ticket) || !isRecordText(symbol) || symbol === '' || !isCount(type) || !isCount(state)) return null
  if (!isVolume(volume_initial) || !isVolume(volume_current)) return null
  if (!isFiniteNumber(price_open) || !isFiniteNumber(price_current) || !isFiniteNumber(price_stoplimit) || !isFiniteNumber(sl) || !isFiniteNumber(tp)) return null
  if (!isCount(time_setup_msc) || !isCount(time_done_msc)) return null
  return {
    ticket,
    symbol,
    type,
    state,
    volumeInitial: volume_initial,
    volumeCurrent: volume_current,
    price: price_open,
    currentPrice: price_current,
    stopLimit: price_stoplimit,
    sl,
    tp,
    setupAt: time_setup_msc,
    doneAt: time_done_msc,
  }
}

/** An order's time: when it was done, else when it was placed. */
export function orderTime(order: HistoryOrder): number {
  return order.doneAt > 0 ? order.doneAt : order.setupAt
}

// ---- Answer checks ---------------------------------------------------------------------------

export interface HistoryPage {
  balance: number
  readAt: number
  deals: HistoryDeal[]
  orders: HistoryOrder[]
  /** Either list has more records past this page. */
  hasMore: boolean
}

const invalid = (): never => {
  throw new TerminalError('history_invalid')
}

function checkSection<T>(section: unknown, request: HistoryPageRequest, checkItem: (v: unknown) => T | null): { items: T[]; hasMore: boolean } {
  if (!isRecord(section) || !Array.isArray(section.items) || !isCount(section.total) || typeof section.hasMore !== 'boolean') return invalid()
  const { offset, limit, fromTimeSec, toTimeSec } = request
  if (section.offset !== offset || section.limit !== limit || section.fromTimeSec !== fromTimeSec || section.toTimeSec !== toTimeSec) return invalid()
  const total = section.total
  if (section.items.length !== Math.min(limit, Math.max(0, total - offset)) || section.hasMore !== offset + limit < total) return invalid()
  const items: T[] = []
  for (const raw of section.items) {
    const item = checkItem(raw)
    if (item === null) return invalid()
    items.push(item)
  }
  return { items, hasMore: section.hasMore }
}

/** Checks one answer of the snapshot command for the request and the session's identity; one bad record fails it whole. */
export function checkHistoryAnswer(answer: unknown, identity: HistoryIdentity, request: HistoryPageRequest): HistoryPage {
  if (!isRecord(answer) || answer.ok !== true || answer.tradingAllowed !== false || !isRecord(answer.context) || !isRecord(answer.account)) return invalid()
  const context = answer.context
  if (context.login !== identity.login || context.terminalPath !== identity.terminalPath) throw new TerminalError('account_identity_mismatch')
  if (hasOwn(context, 'server') && context.server !== undefined && context.server !== identity.server) throw new TerminalError('account_identity_mismatch')
  const account = answer.account
  if (!isFiniteNumber(account.balance) || account.currency !== identity.currency || !isId(answer.receiptTimeMsc)) return invalid()
  if (answer.positions !== null || answer.activeOrders !== null) return invalid()
  const deals = checkSection(answer.dealHistory, request, checkDeal)
  const orders = checkSection(answer.orderHistory, request, checkOrder)
  return { balance: account.balance, readAt: answer.receiptTimeMsc, deals: deals.items, orders: orders.items, hasMore: deals.hasMore || orders.hasMore }
}

// ---- The reader ------------------------------------------------------------------------------

const sameIdentity = (a: HistoryIdentity, b: HistoryIdentity) =>
  a.login === b.login && a.server === b.server && a.terminalPath === b.terminalPath && a.currency === b.currency

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms))

export const byTimeThenTicket = (a: HistoryDeal, b: HistoryDeal) => a.time - b.time || a.ticket - b.ticket
const bySetupThenTicket = (a: HistoryOrder, b: HistoryOrder) => a.setupAt - b.setupAt || a.ticket - b.ticket

/**
 * Reads the active account's history: one window around now (`recentOnly`) or up to 130 windows
 * of 30 days, newest first, each page in turn with the window's other terminal reads (the
 * connect queue unless `schedule` says otherwise). Rejects with a `TerminalError` whose code is "history_cancelled" (the
 * account went or changed: never shown), "history_too_large", "history_invalid",
 * "account_identity_mismatch" or a code of the snapshot command.
 */
export async function readTradeHistory(
  getSession: () => HistorySession | null,
  { now, recentOnly, call = snapshotHistoryCall, schedule = connectQueue }: ReadTradeHistoryOptions,
): Promise<TradeHistory> {
  const started = getSession()
  if (!started) throw new TerminalError('history_cancelled')
  const identity: HistoryIdentity = {
    terminalPath: started.identity.terminalPath,
    login: started.identity.login,
    server: started.identity.server,
    currency: started.identity.currency,
  }
  const session = (): HistorySession => {
    const s = getSession()
    if (!s || !sameIdentity(s.identity, identity)) throw new TerminalError('history_cancelled')
    return s
  }

  const requestPage = async (request: HistoryPageRequest): Promise<HistoryPage> => {
    for (let attempt = 0; ; attempt++) {
      try {
        return await schedule(async () => {
          const { accountContext } = session()
          let answer: unknown
          try {
            answer = await call({ context: accountContext, ...request, scope: 'history' })
          } finally {
            // An account that went while the call ran ends the read quietly, whatever it answered.
            session()
          }
          return checkHistoryAnswer(answer, identity, request)
        })
      } catch (failure) {
        if (failure instanceof TerminalError) throw failure
        const code = errorCodeOf(failure)
        if (code !== 'account_context_stale' || attempt >= STALE_RETRIES) throw new TerminalError(code)
        await pause(STALE_RETRY_MS)
      }
    }
  }

  const deals = new Map<number, HistoryDeal>()
  const orders = new Map<number, HistoryOrder>()
  let first: HistoryPage | null = null
  const windows = historyWindows(now, recentOnly)
  let oldest = windows[0]!
  let emptyRun = 0
  for (const window of windows) {
    oldest = window
    let held = false
    for (let offset = 0; ; offset += HISTORY_PAGE_LIMIT) {
      if (offset > HISTORY_MAX_OFFSET) throw new TerminalError('history_too_large')
      const page = await requestPage({ ...window, offset, limit: HISTORY_PAGE_LIMIT })
      first ??= page
      for (const d of page.deals) deals.set(d.ticket, d)
      for (const o of page.orders) orders.set(o.ticket, o)
      if (page.deals.length > 0 || page.orders.length > 0) held = true
      if (!page.hasMore) break
    }
    emptyRun = held ? 0 : emptyRun + 1
    if (emptyRun >= HISTORY_EMPTY_WINDOWS) break
  }

  return {
    account: { terminalPath: identity.terminalPath, login: identity.login, server: identity.server },
    currency: identity.currency,
    balance: first!.balance,
    fromMs: oldest.fromTimeSec * 1000,
    toMs: windows[0]!.toTimeSec * 1000,
    deals: [...deals.values()].sort(byTimeThenTicket),
    orders: [...orders.values()].sort(bySetupThenTicket),
    readAt: first!.readAt,
  }
}

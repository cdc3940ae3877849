// The terminal keeps deals and orders, not trades: one row per position rebuilt from its deals,
// beside the account's pending and finished orders and its balance and credit operations.
import { roundCents } from '../frame/money'
import type { HistoryDeal, HistoryOrder } from '../journal'
import type { Side } from './positions'

/** Money of a row: a value, null where it does not apply, "na" where the read gave none. */
export type RowMoney = number | null | 'na'

export type HistoryRowStatus =
  | 'open'
  | 'partial'
  | 'closed'
  | 'pending'
  | 'canceled'
  | 'filled'
  | 'rejected'
  | 'expired'
  | 'order'
  | 'balance'
  | 'credit'
  | 'other'

/** Why a row may not match one trade. */
export type HistoryLimit = 'reversal' | 'opened-before-read' | 'partial'

export interface HistoryRow {
  key: string
  source: 'position' | 'order' | 'deal'
  /** The position row's number, else null. */
  tradeNo: number | null
  ticket: number | null
  /** Distinct order tickets above 0 of its deals. */
  orderIds: number[]
  /** Its deal tickets in time order. */
  dealIds: number[]
  positionId: number | null
  symbol: string
  side: Side | null
  orderType: number | null
  dealType: number | null
  status: HistoryRowStatus
  volume: number | null
  openAt: number | null
  entryPrice: number | null
  sl: number | null
  tp: number | null
  /** The level that closed the position. */
  closedBy: 'sl' | 'tp' | null
  closeAt: number | null
  exitPrice: number | null
  commission: RowMoney
  swap: RowMoney
  fee: RowMoney
  profit: RowMoney
  limit: HistoryLimit | null
  /** The row's sort time. */
  time: number
}

/** An open position as the account's current trade data holds it. */
export interface CurrentPosition {
  key: string
  /** Null for sample rows. */
  ticket: number | null
  symbol: string
  side: Side
  volume: number
  openPrice: number
  profit: number
  /** Null when not set. */
  sl: number | null
  tp: number | null
  openedAt: number
}

export interface CurrentOrder {
  key: string
  ticket: number | null
  symbol: string
  type: number
  volume: number
  price: number
  sl: number | null
  tp: number | null
  /** Null unless above 0. */
  setupAt: number | null
}

export interface CurrentTradeData {
  positions: readonly CurrentPosition[]
  orders: readonly CurrentOrder[]
}

/** The last stop levels seen on an open position. */
export interface RememberedLevels {
  sl: number | null
  tp: number | null
}

export type LevelsLookup = (ticket: number, symbol: string, side: Side | null) => RememberedLevels | null | undefined

const DEAL_BUY = 0
const DEAL_SELL = 1
const DEAL_BALANCE = 2
const DEAL_CREDIT = 3
const ENTRY_IN = 0
const ENTRY_INOUT = 2
const REASON_SL = 4
const REASON_TP = 5

const round8 = (x: number) => Math.round(x * 1e8) / 1e8 + 0
const level = (x: number | null | undefined) => (typeof x === 'number' && x > 0 ? x : null)
const byDealOrder = (a: HistoryDeal, b: HistoryDeal) => a.time - b.time || a.ticket - b.ticket

/** The side of MT5 order types 0 to 7: even buy, odd sell; others have none. */
export function orderTypeSide(type: number): Side | null {
  return Number.isInteger(type) && type >= 0 && type <= 7 ? (type % 2 === 0 ? 'buy' : 'sell') : null
}

const dealSide = (type: number): Side | null => (type === DEAL_BUY ? 'buy' : type === DEAL_SELL ? 'sell' : null)

export function orderStateStatus(state: number): HistoryRowStatus {
  if (state === 0 || state === 1) return 'pending'
  if (state === 2) return 'canceled'
  if (state === 3 || state === 4) return 'filled'
  if (state === 5) return 'rejected'
  if (state === 6) return 'expired'
  return 'order'
}

const TAG = /^\[(sl|tp)\s+(\d+(?:\.\d*)?|\.\d+)\]/i

/** The level in a closing deal's comment tag ("[tp 1.2345]"), when its tag names the reason. */
export function commentLevel(comment: string, by: 'sl' | 'tp'): number | null {
  const m = TAG.exec(comment.trim())
  if (!m || m[1]!.toLowerCase() !== by) return null
  return level(Number(m[2]))
}

function inDealOrder(group: HistoryDeal[]): HistoryDeal[] {
  for (let i = 1; i < group.length; i++) if (byDealOrder(group[i - 1]!, group[i]!) > 0) return group.sort(byDealOrder)
  return group
}

function positionRow(
  positionId: number,
  group: HistoryDeal[],
  current: CurrentPosition | undefined,
  ordersByTicket: ReadonlyMap<number, HistoryOrder>,
  lookup: LevelsLookup | null | undefined,
): HistoryRow {
  // One pass over the deals (a read history keeps them in time order already).
  const deals = inDealOrder(group)
  const first = deals[0]!
  let firstEntry: HistoryDeal | undefined
  let lastExit: HistoryDeal | undefined
  let reversal = false
  let signed = 0
  let entryVolume = 0
  let entryValue = 0
  let exitVolume = 0
  let exitValue = 0
  let commission = 0
  let swap = 0
  let fee = 0
  let profit = 0
  const dealIds = new Array<number>(deals.length)
  const orderIds: number[] = []
  for (let i = 0; i < deals.length; i++) {
    const d = deals[i]!
    dealIds[i] = d.ticket
    if (d.order > 0 && !orderIds.includes(d.order)) orderIds.push(d.order)
    signed += d.type === DEAL_BUY ? d.volume : -d.volume
    commission += d.commission
    swap += d.swap
    fee += d.fee
    profit += d.profit
    if (d.entry === ENTRY_IN) {
      firstEntry ??= d
      entryVolume += d.volume
      entryValue += d.price * d.volume
    } else {
      lastExit = d
      if (d.entry === ENTRY_INOUT) reversal = true
      exitVolume += d.volume
      exitValue += d.price * d.volume
    }
  }
  const net = first.entry === ENTRY_IN ? round8(Math.abs(signed)) : null

  const status = !lastExit ? 'open' : current || (net !== null && net > 0) ? 'partial' : 'closed'
  const limit: HistoryLimit | null = reversal ? 'reversal' : !firstEntry ? 'opened-before-read' : status === 'partial' ? 'partial' : null
  const firstSide = dealSide(first.type)
  const side: Side | null = current ? current.side : firstEntry ? dealSide(firstEntry.type) : firstSide === 'buy' ? 'sell' : firstSide === 'sell' ? 'buy' : null

  const entries = round8(entryVolume)
  const exits = round8(exitVolume)
  const volume = current ? current.volume : status === 'closed' ? (firstEntry ? entries : exits) : (net ?? round8(entryVolume - exitVolume))

  const closed = status === 'closed'
  const openAt = firstEntry ? firstEntry.time : current && current.openedAt > 0 ? current.openedAt : null
  const entryPrice = current ? current.openPrice : entryVolume > 0 ? entryValue / entryVolume : null
  const exitPrice = closed && exitVolume > 0 ? exitValue / exitVolume : null
  const closeAt = closed && lastExit ? lastExit.time : null

  let closedBy: 'sl' | 'tp' | null = null
  let closedAt: number | null = null
  if (closed && lastExit) {
    closedBy = lastExit.reason === REASON_SL ? 'sl' : lastExit.reason === REASON_TP ? 'tp' : null
    if (closedBy) {
      const exitOrder = ordersByTicket.get(lastExit.order)
      closedAt = exitOrder && exitOrder.price > 0 ? exitOrder.price : commentLevel(lastExit.comment, closedBy)
    }
  }

  let sl: number | null
  let tp: number | null
  if (current) {
    sl = current.sl
    tp = current.tp
  } else {
    const remembered = lookup ? (lookup(positionId, first.symbol, side) ?? null) : null
    sl = closedBy === 'sl' && closedAt !== null ? closedAt : (remembered?.sl ?? null)
    tp = closedBy === 'tp' && closedAt !== null ? closedAt : (remembered?.tp ?? null)
  }

  return {
    key: 'p' + positionId,
    source: 'position',
    tradeNo: null,
    ticket: positionId,
    orderIds,
    dealIds,
    positionId,
    symbol: current ? current.symbol : first.symbol,
    side,
    orderType: null,
    dealType: null,
    status,
    volume,
    openAt,
    entryPrice,
    sl,
    tp,
    closedBy,
    closeAt,
    exitPrice,
    commission: roundCents(commission),
    swap: roundCents(swap),
    fee: roundCents(fee),
    profit: closed ? roundCents(profit) : current ? current.profit : 'na',
    limit,
    time: closeAt ?? openAt ?? first.time,
  }
}

function openRow(p: CurrentPosition): HistoryRow {
  const openAt = p.openedAt > 0 ? p.openedAt : null
  return {
    key: p.ticket === null ? 'p-' + p.key : 'p' + p.ticket,
    source: 'position',
    tradeNo: null,
    ticket: p.ticket,
    orderIds: [],
    dealIds: [],
    positionId: p.ticket,
    symbol: p.symbol,
    side: p.side,
    orderType: null,
    dealType: null,
    status: 'open',
    volume: p.volume,
    openAt,
    entryPrice: p.openPrice,
    sl: p.sl,
    tp: p.tp,
    closedBy: null,
    closeAt: null,
    exitPrice: null,
    commission: 'na',
    swap: 'na',
    fee: 'na',
    profit: p.profit,
    limit: null,
    time: openAt ?? 0,
  }
}

function orderBase(ticket: number | null, symbol: string, type: number) {
  return {
    source: 'order' as const,
    tradeNo: null,
    ticket,
    orderIds: [],
    dealIds: [],
    positionId: null,
    symbol,
    side: orderTypeSide(type),
    orderType: type,
    dealType: null,
    closedBy: null,
    exitPrice: null,
    commission: null,
    swap: null,
    fee: null,
    profit: null,
    limit: null,
  }
}

function pendingRow(o: CurrentOrder): HistoryRow {
  return {
    ...orderBase(o.ticket, o.symbol, o.type),
    key: o.ticket === null ? 'o-' + o.key : 'o' + o.ticket,
    status: 'pending',
    volume: o.volume,
    openAt: o.setupAt,
    entryPrice: level(o.price),
    sl: o.sl,
    tp: o.tp,
    closeAt: null,
    time: o.setupAt ?? 0,
  }
}

function historyOrderRow(o: HistoryOrder): HistoryRow {
  const status = orderStateStatus(o.state)
  const setupAt = o.setupAt > 0 ? o.setupAt : null
  const doneAt = o.doneAt > 0 && status !== 'pending' ? o.doneAt : null
  return {
    ...orderBase(o.ticket, o.symbol, o.type),
    key: 'o' + o.ticket,
    status,
    volume: o.volumeInitial,
    openAt: setupAt,
    entryPrice: level(o.price),
    sl: level(o.sl),
    tp: level(o.tp),
    closeAt: doneAt,
    time: o.doneAt > 0 ? o.doneAt : o.setupAt,
  }
}

function dealRow(d: HistoryDeal): HistoryRow {
  const hasSymbol = d.symbol !== ''
  return {
    key: 'd' + d.ticket,
    source: 'deal',
    tradeNo: null,
    ticket: d.ticket,
    orderIds: d.order > 0 ? [d.order] : [],
    dealIds: [d.ticket],
    positionId: d.positionId > 0 ? d.positionId : null,
    symbol: d.symbol,
    side: dealSide(d.type),
    orderType: null,
    dealType: d.type,
    status: d.type === DEAL_BALANCE ? 'balance' : d.type === DEAL_CREDIT ? 'credit' : 'other',
    volume: hasSymbol ? d.volume : null,
    openAt: d.time,
    entryPrice: hasSymbol ? level(d.price) : null,
    sl: null,
    tp: null,
    closedBy: null,
    closeAt: null,
    exitPrice: null,
    commission: d.commission,
    swap: d.swap,
    fee: d.fee,
    profit: d.profit,
    limit: null,
    time: d.time,
  }
}


/**
 * One row per position (from its deals and the current position of that ticket), per current
 * pending order, per history order no deal names, and per deal that belongs to no buy or sell
 * position; position rows numbered by open time, the rows still open first, then newest first.
 */
export function buildHistoryRows(
  deals: readonly HistoryDeal[],
  orders: readonly HistoryOrder[],
  current?: CurrentTradeData | null,
  lookup?: LevelsLookup | null,
): HistoryRow[] {
  const rows: HistoryRow[] = []
  const byTicket = new Map<number, CurrentPosition>()
  for (const p of current?.positions ?? []) {
    if (p.ticket === null) rows.push(openRow(p))
    else byTicket.set(p.ticket, p)
  }
  const currentOrders = new Set<number>()
  for (const o of current?.orders ?? []) {
    rows.push(pendingRow(o))
    if (o.ticket !== null) currentOrders.add(o.ticket)
  }

  const groups = new Map<number, HistoryDeal[]>()
  const namedOrders = new Set<number>()
  for (const d of deals) {
    if (d.order > 0) namedOrders.add(d.order)
    if ((d.type !== DEAL_BUY && d.type !== DEAL_SELL) || !(d.positionId > 0)) {
      rows.push(dealRow(d))
      continue
    }
    const g = groups.get(d.positionId)
    if (g) g.push(d)
    else groups.set(d.positionId, [d])
  }

  const ordersByTicket = new Map<number, HistoryOrder>()
  for (const o of orders) ordersByTicket.set(o.ticket, o)
  for (const [positionId, group] of groups) {
    const position = byTicket.get(positionId)
    byTicket.delete(positionId)
    rows.push(positionRow(positionId, group, position, ordersByTicket, lookup))
  }
  for (const p of byTicket.values()) rows.push(openRow(p))
  for (const o of orders) {
    if (!namedOrders.has(o.ticket) && !groups.has(o.ticket) && !currentOrders.has(o.ticket)) rows.push(historyOrderRow(o))
  }

  number(rows)
  return sortRows(rows)
}

const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0)

/** Position rows by open time (or row time), then ticket, then key, numbered from 1. */
function number(rows: HistoryRow[]): void {
  const positions = rows.filter((r) => r.source === 'position')
  positions.sort((a, b) => (a.openAt ?? a.time) - (b.openAt ?? b.time) || (a.ticket ?? 0) - (b.ticket ?? 0) || byText(a.key, b.key))
  for (let i = 0; i < positions.length; i++) positions[i]!.tradeNo = i + 1
}

/** Open, partly closed and pending rows first, then newest first, then by key. */
function sortRows(rows: HistoryRow[]): HistoryRow[] {
  const n = rows.length
  const rank = new Float64Array(n)
  const time = new Float64Array(n)
  for (let i = 0; i < n; i++) {
    const s = rows[i]!.status
    rank[i] = s === 'open' || s === 'partial' || s === 'pending' ? 0 : 1
    time[i] = rows[i]!.time
  }
  const order = Array.from({ length: n }, (_, i) => i)
  order.sort((a, b) => rank[a]! - rank[b]! || time[b]! - time[a]! || byText(rows[a]!.key, rows[b]!.key))
  return order.map((i) => rows[i]!)
}

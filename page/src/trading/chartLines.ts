// What a chart pane draws of the active account's trades: the lines of the snapshot's positions
// and pending orders, the lines of fresh fills the snapshot cannot show yet, the levels of a
// change under way, the money per price unit, and the checks before a change or a close.
import type { LiveAccountsState } from '../account/accountsState'
import type { LivePosition, LiveSnapshot } from '../account/client'
import type { TradeLineRecord } from '../chart-engine'
import { readTimeOf } from './levelTracker'
import { pendingKindOfType as pendingKindOf, type CloseStatus, type PendingChangeStatus, type PendingKind, type Side, type SltpStatus } from './orderModel'
import type { MarketEntry } from './runners'
import type { ClosingTickets } from './ticketActions'

/** One position or pending order as the pane hands it to the engine. */
export interface TradeLine extends TradeLineRecord {
  readonly deal: number
  readonly symbol: string
  readonly side: Side
  readonly volume: number
  readonly price: number
  readonly timeMs: number
  readonly accountKey: string
  /** The position ticket, or null (a pending order, a fill without one). */
  readonly position: number | null
  readonly closable: boolean
  readonly editable: boolean
  readonly sl: number
  readonly tp: number
  readonly pending?: boolean
  readonly pendingKind?: PendingKind
}

/** A filled market order of the pane's order bar, with when the pane saw it. */
export interface RecentFill {
  readonly entry: MarketEntry
  readonly seenAt: number
}

/** A history deal as far as a fill's time is read from it. */
export interface DealTime {
  readonly ticket: number
  readonly symbol: string
  readonly time: number
}

const positive = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0

export type FillLine = { readonly line: TradeLine } | { readonly reason: string }

/** The line of a fresh fill of the pane's symbol, or why it is not drawn. */
export function tradeLineFromFill(entry: MarketEntry, accountKey: string, deals: readonly DealTime[]): FillLine {
  const s = entry.status
  if (s.kind !== 'done' || (s.result.outcome !== 'filled' && s.result.outcome !== 'partial')) return { reason: 'not_executed' }
  if (s.accountKey !== accountKey) return { reason: 'other_account' }
  const r = s.result
  if (!positive(r.deal)) return { reason: 'deal_missing' }
  if (!positive(r.executedPrice)) return { reason: 'price_missing' }
  const volume = positive(r.executedVolume) ? r.executedVolume : Number(entry.volumeText)
  if (!positive(volume)) return { reason: 'volume_invalid' }
  const deal = r.deal
  const time = positive(r.dealTimeMsc) ? r.dealTimeMsc : deals.find((d) => d.ticket === deal && d.symbol === entry.symbol)?.time
  if (!positive(time)) return { reason: 'deal_time:' + (r.dealTimeError ?? 'deal_time_missing') }
  const position = positive(r.positionId) ? r.positionId : positive(r.order) ? r.order : null
  return {
    line: { deal, symbol: entry.symbol, side: entry.side, volume, price: r.executedPrice, timeMs: time, accountKey, position, closable: false, editable: false, sl: 0, tp: 0 },
  }
}

/** The lines of the pane's symbol in its account's snapshot, with the positions they came from. */
export interface SnapshotLines {
  readonly lines: readonly TradeLine[]
  readonly readAt: number
  readonly snapshot: LiveSnapshot
  readonly positions: ReadonlyMap<number, LivePosition>
}

/** None while restoring or switching, or when the pane's account is not the active one or has no snapshot or a mismatch. */
export function tradeLinesFromSnapshot(state: LiveAccountsState, accountKey: string, symbol: string): SnapshotLines | null {
  if (state.restoring || state.switching || state.activeKey !== accountKey) return null
  const account = state.accounts.find((a) => a.key === accountKey)
  const snapshot = account?.snapshot
  if (!account || !snapshot || account.mismatch) return null
  const lines: TradeLine[] = []
  const positions = new Map<number, LivePosition>()
  for (const p of snapshot.positions) {
    if (p.symbol !== symbol || !positive(p.openPrice) || !positive(p.volume) || !positive(p.openedAt)) continue
    positions.set(p.ticket, p)
    lines.push({
      deal: p.ticket,
      symbol,
      side: p.side,
      volume: p.volume,
      price: p.openPrice,
      timeMs: p.openedAt,
      accountKey,
      position: p.ticket,
      closable: false,
      editable: false,
      sl: p.sl,
      tp: p.tp,
      currentPrice: p.currentPrice,
      profit: p.profit,
    })
  }
  return { lines, readAt: readTimeOf(snapshot), snapshot, positions }
}

/** Whether a close went through for this account and ticket. */
export function closedHere(ticket: number | null, accountKey: string, close: CloseStatus | null, closing: ClosingTickets | null): boolean {
  if (ticket === null) return false
  if (close && close.kind === 'done' && close.result.outcome === 'closed' && close.accountKey === accountKey && close.ticket === ticket) return true
  return closing !== null && closing.accountKey === accountKey && closing.tickets.has(ticket)
}

export interface MergedLines {
  readonly lines: readonly TradeLine[]
  /** Fills to remove from the recent list at once: their position was just closed. */
  readonly closedFills: readonly string[]
}

/** The snapshot's lines and the fills it cannot show yet, less the positions just closed. */
export function mergeTradeLines(
  snap: SnapshotLines | null,
  fills: readonly { readonly fill: RecentFill; readonly line: TradeLine }[],
  accountKey: string,
  close: CloseStatus | null,
  closing: ClosingTickets | null,
): MergedLines {
  const closedFills: string[] = []
  const keep = (l: TradeLine) => !closedHere(l.position, accountKey, close, closing)
  const fresh = fills.filter(({ fill, line }) => {
    if (keep(line)) return true
    closedFills.push(fill.entry.requestId)
    return false
  })
  if (!snap) return { lines: fresh.map((f) => f.line), closedFills }
  const known = new Set(snap.positions.keys())
  const later = fresh.filter(({ fill, line }) => !(line.position !== null && known.has(line.position)) && fill.seenAt >= snap.readAt)
  return { lines: [...snap.lines.filter(keep), ...later.map((f) => f.line)], closedFills }
}

/** Per account key and position ticket, the last per-unit money and the |profit| it came from. */
export type PerUnitCache = Map<string, { readonly value: number; readonly profit: number }>

/**
 * The money per price unit of a position: a new value from its profit and price move when the
 * profit is large enough to say it, else the last one (a tiny profit says little of the rate).
 */
export function perUnitOf(cache: PerUnitCache, accountKey: string, line: Pick<TradeLine, 'deal' | 'side' | 'price' | 'currentPrice' | 'profit'>): number | undefined {
  const key = accountKey + '|' + line.deal
  const held = cache.get(key)
  const p = line.profit
  const current = line.currentPrice
  if (typeof p === 'number' && Number.isFinite(p) && typeof current === 'number') {
    const m = (current - line.price) * (line.side === 'buy' ? 1 : -1)
    const value = p / m
    const abs = Math.abs(p)
    if (Number.isFinite(m) && m !== 0 && abs >= 0.05 && Number.isFinite(value) && value > 0) {
      if (!held || abs >= Math.min(held.profit, 0.5)) {
        cache.set(key, { value, profit: abs })
        return value
      }
    }
  }
  return held?.value
}

export interface DecorateInput {
  readonly accountKey: string
  readonly snap: SnapshotLines | null
  readonly symbol: string
  readonly sltp: SltpStatus | null
  /** When the SL/TP status was first seen, ms. */
  readonly sltpSeenAt: number
  readonly pendingChange: PendingChangeStatus | null
  readonly pendingSeenAt: number
  readonly canClose: boolean
  readonly canChangeLevels: boolean
  readonly canCancel: boolean
  readonly canChangePending: boolean
  readonly perUnit: PerUnitCache
  /** Now, ms: the time of a pending order without a setup time. */
  readonly now: number
}

/** A change of this ticket that is under way, or done and not read back yet. */
function requested<S extends { kind: string; accountKey: string; ticket: number }>(status: S | null, ticket: number, accountKey: string, seenAt: number, readAt: number | null): S | null {
  if (!status || status.ticket !== ticket || status.accountKey !== accountKey) return null
  if (status.kind === 'sending') return status
  const done = status.kind === 'done' && (status as unknown as { result: { outcome: string } }).result.outcome === 'done'
  return done && (readAt === null || readAt < seenAt) ? status : null
}

/** The lines as the engine gets them: levels, buttons, per-unit money, then the pending orders. */
export function decorateTradeLines(lines: readonly TradeLine[], input: DecorateInput): TradeLine[] {
  const { accountKey, snap } = input
  const readAt = snap ? snap.readAt : null
  const out: TradeLine[] = []
  for (const line of lines) {
    const pos = line.position !== null ? snap?.positions.get(line.position) : undefined
    let sl = pos ? pos.sl : 0
    let tp = pos ? pos.tp : 0
    const asked = line.position !== null ? requested(input.sltp, line.position, accountKey, input.sltpSeenAt, readAt) : null
    if (asked) {
      sl = asked.sl
      tp = asked.tp
    }
    const decorated: TradeLine = {
      ...line,
      sl,
      tp,
      closable: input.canClose && line.position !== null,
      editable: input.canChangeLevels && pos !== undefined,
    }
    const perUnit = pos ? perUnitOf(input.perUnit, accountKey, decorated) : undefined
    out.push(perUnit !== undefined ? { ...decorated, perUnit } : decorated)
  }
  for (const o of snap?.snapshot.orders ?? []) {
    const kind = pendingKindOf(o.type)
    if (!kind || o.symbol !== input.symbol) continue
    let price = o.price
    let sl = positive(o.sl) ? o.sl : 0
    let tp = positive(o.tp) ? o.tp : 0
    const asked = requested(input.pendingChange, o.ticket, accountKey, input.pendingSeenAt, readAt)
    if (asked) {
      price = asked.price
      sl = asked.sl
      tp = asked.tp
    }
    out.push({
      deal: o.ticket,
      symbol: o.symbol,
      side: o.type % 2 === 0 ? 'buy' : 'sell',
      volume: o.volume,
      price,
      timeMs: positive(o.setupAt) ? o.setupAt : input.now,
      accountKey,
      position: null,
      sl,
      tp,
      currentPrice: o.currentPrice,
      pending: true,
      pendingKind: kind,
      closable: input.canCancel,
      editable: input.canChangePending,
    })
  }
  return out
}

/** The same lines, field by field (the engine redraws on any new list). */
export function sameTradeLines(a: readonly TradeLine[], b: readonly TradeLine[]): boolean {
  if (a.length !== b.length) return false
  for (let i = 0; i < a.length; i++) {
    const x = a[i] as unknown as Record<string, unknown>
    const y = b[i] as unknown as Record<string, unknown>
    const keys = Object.keys(x)
    if (keys.length !== Object.keys(y).length) return false
    for (const k of keys) if (!Object.is(x[k], y[k])) return false
  }
  return true
}

/** Why a position on a line cannot be changed or closed now, or the position itself. */
export type PositionCheck = { readonly position: LivePosition } | { readonly code: string }

export function checkPositionAction(state: LiveAccountsState, line: TradeLine | null | undefined): PositionCheck {
  if (state.restoring || state.switching) return { code: 'switch_in_progress' }
  const account = state.activeKey === null ? null : state.accounts.find((a) => a.key === state.activeKey)
  if (!account || !line || line.accountKey !== account.key || !account.snapshot) return { code: 'account_unavailable' }
  if (account.mismatch) return { code: 'account_identity_mismatch' }
  const position = line.position === null ? undefined : account.snapshot.positions.find((p) => p.ticket === line.position)
  if (!position) return { code: 'position_not_found' }
  if (position.symbol !== line.symbol || position.side !== line.side) return { code: 'position_mismatch' }
  return { position }
}

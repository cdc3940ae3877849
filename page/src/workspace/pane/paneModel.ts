// The rules of one chart pane that need no screen: whose feed it shows, when it may offer price
// and time alerts and with what timing, the alert target of a right-click, and the status line.
import type { ChartTarget, LiveAccountsState } from '../../account/index'
import type { ChartFeed, PlotTarget, TimeframeRecord } from '../../chart-engine/index'
import { brokerOffsetKey, offsetFromTick, type ChartData, type ChartViewStatus } from '../../market/index'
import type { WorkspaceText } from '../text/workspaceText'

/** The pane id and "|" in front of the feed's key, so a feed is tied to the pane it was made for. */
export function paneFeed(paneId: string, feed: ChartFeed | null): ChartFeed | null {
  if (!feed) return null
  return { ...feed, context: { ...feed.context, key: paneId + '|' + feed.context.key } }
}

/** The feed when its key carries the pane's own prefix, else null (a reused pane id shows nothing stale). */
export function ownFeed(paneId: string, feed: ChartFeed | null): ChartFeed | null {
  return feed && feed.context.key.startsWith(paneId + '|') ? feed : null
}

// Alert scope ----------------------------------------------------------------------------------

export interface PaneAlertScope {
  /** The feed's context key. */
  readonly key: string
  readonly data: ChartData
  readonly timeframe: TimeframeRecord
  /** The broker-offset key of the account's terminal and server. */
  readonly offsetKey: string
}

export interface AlertScopeInput {
  readonly paneId: string
  readonly visible: boolean
  readonly reading: boolean
  readonly live: boolean
  /** The order source runs in live mode. */
  readonly liveOrders: boolean
  readonly account: ChartTarget
  readonly accounts: LiveAccountsState | null
  readonly view: ChartViewStatus
  readonly shownSymbol: string | null
  readonly feed: ChartFeed | null
  readonly timeframe: TimeframeRecord
}

/** The scope in which the pane offers price and time alerts, or null when it may not. */
export function paneAlertScope(input: AlertScopeInput): PaneAlertScope | null {
  const { paneId, account, accounts, view, feed, timeframe: tf } = input
  if (!input.visible || !input.reading || !input.live || !input.liveOrders) return null
  if (account.kind !== 'ready' || !accounts) return null
  if (accounts.activeKey !== account.key || accounts.epoch !== account.epoch || accounts.restoring || accounts.switching) return null
  const symbol = view.symbol
  if (view.status !== 'ready' || symbol === null || input.shownSymbol !== symbol) return null
  const data = view.data
  if (!data || data.origin === 'cache' || data.symbol !== symbol || data.timeframe !== tf.mt5) return null
  if (data.sessionGeneration !== account.epoch + 1) return null
  const key = paneId + '|live|' + account.key + '|' + String(account.epoch) + '|' + symbol + '|' + tf.mt5
  if (!feed || feed.context.key !== key || feed.context.symbol !== symbol || feed.context.interval !== tf.iv || feed.bars !== data.bars) return null
  const record = accounts.accounts.find((a) => a.key === account.key)
  if (!record || record.mismatch) return null
  const identity = record.session.identity
  return { key, data, timeframe: tf, offsetKey: brokerOffsetKey(identity.terminalPath, identity.server) }
}

// Alert timing ---------------------------------------------------------------------------------

/** Data counts as fresh this long after it arrived. */
export const FRESH_MS = 5000
/** A quote's time may differ this much from the broker's now. */
const QUOTE_SKEW_MS = 5000

export interface AlertTiming {
  readonly fresh: boolean
  readonly bid: number | null
  readonly quoteTimeMs: number | null
  readonly currentCandleTimeMs: number | null
}

/** When the data arrived: the first known of the tick's receipt, the tick's read, the reply's receipt, the read. */
function receivedAt(data: ChartData): number | null {
  for (const t of [data.tickTiming?.receivedAt, data.tickReadAt, data.timing?.receivedAt, data.readAt]) {
    if (typeof t === 'number' && Number.isFinite(t)) return t
  }
  return null
}

/** The end of the candle that opened at `open`: a calendar month later (UTC) for MN1, else one step. */
function candleEnd(open: number, tf: TimeframeRecord): number {
  if (tf.mt5 !== 'MN1') return open + tf.stepMs
  const d = new Date(open)
  return Date.UTC(d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate(), d.getUTCHours(), d.getUTCMinutes(), d.getUTCSeconds(), d.getUTCMilliseconds())
}

/**
 * The alert timing of the data at local time `now`; `offsetMs` is the broker offset when it is the
 * one of the scope's terminal and server, else null.
 */
export function alertTiming(data: ChartData, tf: TimeframeRecord, now: number, offsetMs: number | null): AlertTiming {
  const at = receivedAt(data)
  const age = at === null ? NaN : now - at
  const fresh = age >= 0 && age < FRESH_MS
  const tick = data.tick
  let usable = false
  if (fresh && tick && Number.isFinite(tick.bid) && tick.bid > 0 && tick.timeMsc > 0) {
    usable = offsetMs !== null ? Math.abs(now + offsetMs - tick.timeMsc) <= QUOTE_SKEW_MS : offsetFromTick(tick.timeMsc, now) !== null
  }
  let currentCandleTimeMs: number | null = null
  const open = data.currentCandle?.t
  const last = data.bars[data.bars.length - 1]
  const ref = offsetMs !== null ? now + offsetMs : (tick?.timeMsc ?? null)
  if (fresh && typeof open === 'number' && open > 0 && last !== undefined && last.t === open && ref !== null && ref >= open && ref < candleEnd(open, tf)) {
    currentCandleTimeMs = open
  }
  return {
    fresh,
    bid: usable && tick ? tick.bid : null,
    quoteTimeMs: usable && tick ? tick.timeMsc : null,
    currentCandleTimeMs,
  }
}

// Alert target ---------------------------------------------------------------------------------

export type AlertKind = 'price' | 'time'

export interface AlertTarget extends PlotTarget {
  readonly currentCandleTimeMs: number | null
  readonly bid: number | null
  readonly quoteTimeMs: number | null
  /** Whether the target still holds: false once the scope went or changed its key. */
  isCurrent(kind?: AlertKind): boolean
}

export interface AlertClock {
  now(): number
  /** The broker offset when it belongs to the given offset key, else null. */
  offsetFor(offsetKey: string): number | null
}

/**
 * The engine's plot target with the alert timing, when the pane has an alert scope for the
 * same context and symbol; else null. `scopeNow` gives the scope as it is when asked later.
 */
export function alertTarget(plot: PlotTarget | null, scope: PaneAlertScope | null, scopeNow: () => PaneAlertScope | null, clock: AlertClock): AlertTarget | null {
  if (!plot || !scope || plot.contextKey !== scope.key || plot.symbol !== scope.data.symbol) return null
  const timing = alertTiming(scope.data, scope.timeframe, clock.now(), clock.offsetFor(scope.offsetKey))
  const key = scope.key
  return Object.freeze({
    ...plot,
    currentCandleTimeMs: timing.currentCandleTimeMs,
    bid: timing.bid,
    quoteTimeMs: timing.quoteTimeMs,
    isCurrent(kind?: AlertKind): boolean {
      const s = scopeNow()
      if (!s || s.key !== key) return false
      if (kind === undefined) return true
      const t = alertTiming(s.data, s.timeframe, clock.now(), clock.offsetFor(s.offsetKey))
      if (kind === 'price') return t.bid !== null
      return t.currentCandleTimeMs !== null && plot.timeMs !== null && plot.timeMs > t.currentCandleTimeMs
    },
  })
}

// Status line ----------------------------------------------------------------------------------

/** The parts of the data status line, in order (live data only); `formatTime` writes the sync time. */
export function dataStatusParts(data: ChartData, text: WorkspaceText['status'], formatTime: (ms: number) => string): string[] {
  const parts: string[] = []
  if (data.origin === 'cache') {
    parts.push(text.saved)
    if (Number.isFinite(data.lastSyncTimeMsc) && data.lastSyncTimeMsc > 0) parts.push(text.lastSync(formatTime(data.lastSyncTimeMsc)))
    parts.push(text.updating)
  }
  if (data.history === 'loading') parts.push(text.readingOlder)
  else if (data.history === 'noMore') parts.push(text.noMore)
  else if (data.history === 'failed') parts.push(text.historyFailed)
  if (data.cacheWriteFailed) parts.push(text.cacheWriteFailed)
  return parts
}

export const STATUS_JOIN = ' · '

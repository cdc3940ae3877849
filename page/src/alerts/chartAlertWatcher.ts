// One window's watch over its active account's chart alert rules: price rules against the quotes
// of the chart data store, time rules against one timer.
import type { ChartTarget } from '../account'
import type { Quote } from '../market'
import { isValidTime, ruleKey, sameAlert, type ChartAlertRule } from './chartAlertRule'
import type { ChartAlertSink, ChartAlertStore } from './chartAlertStore'

/** The account the watcher serves; price rules only while its last pass had no error. */
export interface ChartAlertScope {
  key: string
  epoch: number
  pricesEnabled: boolean
}

/** The part of the chart data store the watcher reads. */
export interface QuoteSource {
  get(): { readonly target: ChartTarget | null; readonly quotes: ReadonlyMap<string, Quote> }
  subscribe(listener: () => void): () => void
}

export interface WatchChartAlertsOptions {
  store: ChartAlertStore
  scope: ChartAlertScope
  sink: ChartAlertSink
  quotes: QuoteSource
  /** Asks the tick loop to read the symbols at M1; returns the unsubscribe. */
  subscribeTickSymbols(target: ChartTarget, symbols: readonly string[]): () => void
  /** The active account's broker offset, or null while unknown. */
  brokerOffset(): number | null
  now?: () => number
}

/** A quote counts only this long after it arrived, and its tick time may miss the clock by as much. */
export const QUOTE_FRESH_MS = 5000
const HALF_HOUR = 1_800_000
/** Without a known offset the tick time may lie up to 14 hours (and the tolerance) away. */
const MAX_SKEW_MS = 50_405_000
/** Browsers fire a longer delay at once. */
export const MAX_TIMER_MS = 2_147_483_647

const NO_QUOTES: ReadonlyMap<string, Quote> = new Map()

/**
 * A quote is fresh at time t when its Bid is a positive number, its times are valid, it arrived
 * less than 5 s before t, and its tick time fits the broker clock: within 5 s of t plus the offset,
 * or, without an offset, within 5 s of a whole half hour away from t (at most 14 h).
 */
export function isFreshQuote(quote: Quote, t: number, offset: number | null): boolean {
  const { bid, timeMsc, readAt, receivedAt } = quote
  if (typeof bid !== 'number' || !Number.isFinite(bid) || !(bid > 0)) return false
  if (!isValidTime(timeMsc) || !isValidTime(readAt) || !isValidTime(receivedAt)) return false
  if (!(t >= receivedAt && t - receivedAt < QUOTE_FRESH_MS)) return false
  const skew = timeMsc - t
  if (offset !== null) return Math.abs(skew - offset) < QUOTE_FRESH_MS
  if (Math.abs(skew) > MAX_SKEW_MS) return false
  return Math.abs(skew - Math.round(skew / HALF_HOUR) * HALF_HOUR) <= QUOTE_FRESH_MS
}

/** Reaching the target counts; starting on it does not. */
export function crossed(before: number, after: number, target: number): boolean {
  return (before < target && after >= target) || (before > target && after <= target)
}

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((s, i) => s === b[i])

/** Starts watching; returns the stop function. */
export function watchChartAlerts(options: WatchChartAlertsOptions): () => void {
  const { store, scope, sink, quotes: source, brokerOffset } = options
  const now = options.now ?? (() => Date.now())
  const target: ChartTarget = { kind: 'ready', key: scope.key, epoch: scope.epoch }
  let stopped = false
  let rules = new Map<string, ChartAlertRule>()
  /** Per price rule, the quote its next crossing is measured from. */
  const references = new Map<string, Quote>()
  /** Per price rule, the quote object looked at last. */
  const looked = new Map<string, Quote>()
  /** Rules handed to the store to fire; never handed again. */
  const spent = new WeakSet<ChartAlertRule>()
  let subscription: { symbols: string[]; stop: () => void } | null = null
  let timer: ReturnType<typeof setTimeout> | null = null

  const currentQuotes = () => {
    const state = source.get()
    const t = state.target
    return t && t.kind === 'ready' && t.key === scope.key && t.epoch === scope.epoch ? state.quotes : NO_QUOTES
  }
  let lastQuotes = currentQuotes()

  const fire = (rule: ChartAlertRule, at: number, detail: string) => {
    if (stopped || spent.has(rule)) return
    spent.add(rule)
    store.hit(rule, at, detail, sink)
  }

  const resubscribe = () => {
    const symbols = [...new Set([...rules.values()].filter((r) => r.kind === 'price').map((r) => r.symbol))]
    if (subscription && sameList(subscription.symbols, symbols)) return
    subscription?.stop()
    subscription = symbols.length > 0 ? { symbols, stop: options.subscribeTickSymbols(target, symbols) } : null
  }

  const schedule = () => {
    if (timer !== null) clearTimeout(timer)
    timer = null
    let earliest = Infinity
    for (const r of rules.values()) if (r.kind === 'time' && r.dueAt !== null && !spent.has(r)) earliest = Math.min(earliest, r.dueAt)
    if (earliest === Infinity || stopped) return
    timer = setTimeout(fireDue, Math.min(MAX_TIMER_MS, Math.max(0, earliest - now())))
  }

  function fireDue() {
    timer = null
    const t = now()
    for (const r of [...rules.values()]) {
      if (r.kind === 'time' && r.dueAt !== null && r.dueAt <= t) fire(r, r.dueAt, new Date(r.dueAt).toISOString())
    }
    schedule()
  }

  const takeRules = (atStart: boolean) => {
    if (stopped) return
    const next = new Map<string, ChartAlertRule>()
    for (const r of store.snapshot()) {
      if (r.accountKey === scope.key && (r.kind === 'time' || scope.pricesEnabled)) next.set(ruleKey(r), r)
    }
    for (const k of [...references.keys()]) if (!next.has(k)) references.delete(k)
    for (const k of [...looked.keys()]) if (!next.has(k)) looked.delete(k)
    const quotes = currentQuotes()
    const t = now()
    for (const [k, r] of next) {
      if (r.kind !== 'price') continue
      const before = rules.get(k)
      if (before && sameAlert(before, r)) continue
      references.delete(k)
      looked.delete(k)
      // After a start the first fresh quote only sets the reference.
      if (atStart) continue
      const quote = quotes.get(r.symbol)
      if (quote && isFreshQuote(quote, t, brokerOffset())) {
        references.set(k, quote)
        looked.set(k, quote)
      }
    }
    rules = next
    resubscribe()
    schedule()
  }

  const onQuotes = () => {
    const quotes = currentQuotes()
    if (stopped || quotes === lastQuotes) return
    lastQuotes = quotes
    if (!scope.pricesEnabled) return
    const hits: [ChartAlertRule, number, string][] = []
    for (const [k, r] of rules) {
      if (r.kind !== 'price') continue
      const quote = quotes.get(r.symbol)
      if (!quote || looked.get(k) === quote) continue
      looked.set(k, quote)
      if (!isFreshQuote(quote, quote.receivedAt, brokerOffset())) {
        references.delete(k)
        continue
      }
      const ref = references.get(k)
      if (ref && (quote.timeMsc < ref.timeMsc || quote.readAt < ref.readAt || (quote.timeMsc === ref.timeMsc && quote.readAt === ref.readAt))) continue
      references.set(k, quote)
      if (ref && crossed(ref.bid, quote.bid, r.target)) {
        hits.push([r, quote.receivedAt, String(r.target) + ' · Bid ' + String(ref.bid) + ' → ' + String(quote.bid)])
      }
    }
    for (const [r, at, detail] of hits) fire(r, at, detail)
  }

  const stopRules = store.subscribe(() => takeRules(false))
  const stopQuotes = source.subscribe(onQuotes)
  takeRules(true)

  return () => {
    stopped = true
    stopRules()
    stopQuotes()
    subscription?.stop()
    subscription = null
    if (timer !== null) clearTimeout(timer)
    timer = null
  }
}

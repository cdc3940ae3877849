// The chart data store: the active account's symbol list, quotes, candle series with their disk
// cache, and history back-fill. The session loop drives it: one `refreshCharts` per pass and a
// `runTickLoop` beside it; panes register what they show and ask for older candles.
import {
  TerminalError,
  connectQueue,
  createWakeSource,
  errorCodeOf,
  isQuietCode,
  type ChartSteps,
  type ChartTarget,
  type LiveSession,
  type ReadyChartTarget,
} from '../account'
import { isRecord } from '../frame/check'
import { invoke } from '../frame/host'
import { createStore } from '../frame/store'
import { brokerOffsetStore, type BrokerOffsetStore } from './brokerTime'
import { buildCacheDocument, cacheRows, cacheWindow, candlesBefore, mergeCandles, rowsDigest, type ChartCacheDocument } from './candles'
import { backfillVolumes, linkCachedHistory } from './history'
import { HistoryFetchQueue, type HistoryFetchEntry } from './historyQueue'
import {
  CACHE_WRITE_BACKOFF_MS,
  SYMBOLS_REFRESH_MS,
  TICK_PAUSE_MS,
  chartKey,
  chartKeyString,
  historyRetryDelay,
  symbolFigures,
  type CacheEntry,
  type ChartCacheKey,
  type ChartData,
  type ChartDataState,
  type ChartEntry,
  type ChartView,
  type ChartViewStatus,
  type DashboardQuote,
  type HistoryState,
  type PageCandle,
  type PageTick,
  type Quote,
  type ReadClock,
  type SymbolInfo,
} from './records'
import { checkChartReply, checkSymbolsReply, checkTickReply, parseCacheReply, type ChartPage, type TickReply } from './replies'

type Context = LiveSession['accountContext']

export interface TickReadArgs {
  context: Context
  symbol: string
  timeframe: string
  sessionGeneration: number
}

export interface ChartReadArgs extends TickReadArgs {
  /** Null for the latest page. */
  beforeTimestamp: number | null
}

/** How the tick loop reaches the host. */
export interface TickAdapter {
  readTick(args: TickReadArgs): Promise<unknown>
  now(): number
  wait(ms: number): Promise<void>
}

/** How the refresh reaches the host; symbol and chart reads go through the connect queue. */
export interface RefreshAdapter {
  readCache(key: ChartCacheKey): Promise<unknown>
  writeCache(document: ChartCacheDocument): Promise<unknown>
  readSymbols(context: Context): Promise<unknown>
  readChart(args: ChartReadArgs): Promise<unknown>
  now(): number
}

export const hostTickAdapter: TickAdapter = {
  readTick: (args) => invoke('read_mt5_tick', { ...args }),
  now: () => Date.now(),
  wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
}

export const hostRefreshAdapter: RefreshAdapter = {
  readCache: (key) => invoke('read_chart_cache', { key }),
  writeCache: (cache) => invoke('write_chart_cache', { cache }),
  readSymbols: (context) => connectQueue(() => invoke('read_mt5_chart_symbols', { context })),
  readChart: (args) => connectQueue(() => invoke('read_mt5_chart', { ...args })),
  now: () => Date.now(),
}

export interface ChartDataStoreOptions {
  refresh?: RefreshAdapter
  tick?: TickAdapter
  offsets?: BrokerOffsetStore
}

export interface ChartDataStore extends ChartSteps {
  get(): ChartDataState
  subscribe(listener: () => void): () => void
  /** Registers (or changes) what a pane shows; the session loop wakes. */
  registerView(id: string, view: ChartView): void
  unregisterView(id: string): void
  /** The cache entry of a key: one read per key, shared by every caller. */
  readCachedChart(key: ChartCacheKey): Promise<CacheEntry>
  /** One older page for a live chart (panes call it near the first bar). */
  requestHistoryPage(symbol: string, timeframe: string): void
  /** Pages are read until the first candle is at or before `time`; null removes the anchor. */
  setHistoryAnchor(symbol: string, timeframe: string, time: number | null): void
  setDashboardSymbols(target: ChartTarget, symbols: readonly string[]): void
  /**
   * The favoured symbol of the background history queue, with its timeframes. It is recorded only:
   * the queue holds active fetches alone, so no favoured fetch is ever queued or dropped.
   */
  setFavoriteHistorySymbol(symbol: string | null, timeframes: readonly string[]): void
  favoriteHistorySymbol(): { readonly symbol: string; readonly timeframes: readonly string[] } | null
  /** Tick reads of these symbols at M1 (when not read already); returns the unsubscribe. */
  subscribeTickSymbols(target: ChartTarget, symbols: readonly string[]): () => void
}

/** Thrown inside a pass whose target or caller went away; the pass ends and drops its results. */
const STALE = new Error('stale chart read')

const EMPTY_QUOTES: ReadonlyMap<string, Quote> = new Map()
const EMPTY_DASHBOARD: ReadonlyMap<string, DashboardQuote> = new Map()

function initialState(): ChartDataState {
  return { target: null, symbols: null, symbolsError: null, quotes: EMPTY_QUOTES, dashboardQuotes: EMPTY_DASHBOARD, charts: new Map(), cached: new Map() }
}

export function sameTarget(a: ChartTarget | null, b: ChartTarget | null): boolean {
  return !!a && !!b && a.kind === 'ready' && b.kind === 'ready' && a.key === b.key && a.epoch === b.epoch
}

/** The view's symbol when the list has it, else the first visible symbol, else the first one. */
export function resolveSymbol(symbol: string | null, symbols: readonly SymbolInfo[]): string | null {
  if (symbol !== null && symbols.some((s) => s.name === symbol)) return symbol
  return (symbols.find((s) => s.visible) ?? symbols[0])?.name ?? null
}

/** The account of an account key ([text, positive integer, text]), or null. */
export function cacheIdentityOf(accountKey: string): Pick<ChartCacheKey, 'terminalIdentity' | 'login' | 'server'> | null {
  let parsed: unknown
  try {
    parsed = JSON.parse(accountKey)
  } catch {
    return null
  }
  if (!Array.isArray(parsed) || parsed.length !== 3) return null
  const [terminalIdentity, login, server] = parsed as unknown[]
  if (typeof terminalIdentity !== 'string' || typeof server !== 'string') return null
  if (typeof login !== 'number' || !Number.isSafeInteger(login) || login < 1) return null
  return { terminalIdentity, login, server }
}

function cacheKeyOf(identity: Pick<ChartCacheKey, 'terminalIdentity' | 'login' | 'server'>, symbol: string, timeframe: string): ChartCacheKey {
  return { terminalIdentity: identity.terminalIdentity, server: identity.server, login: identity.login, symbol, timeframe }
}

/** Bars are the closed candles followed by the forming one. */
function barsOf(candles: readonly PageCandle[], current: PageCandle | null): readonly PageCandle[] {
  return current ? candles.concat([current]) : candles
}

function withSeries(data: ChartData, candles: readonly PageCandle[], currentCandle: PageCandle | null, rest: Partial<ChartData> = {}): ChartData {
  return { ...data, ...rest, candles, currentCandle, bars: barsOf(candles, currentCandle) }
}

function firstTime(data: ChartData): number | null {
  return data.candles[0]?.t ?? data.currentCandle?.t ?? null
}

/** The chart with the candles of an older page that lie before its first one in front (no cap). */
export function withOlderCandles(data: ChartData, page: readonly PageCandle[]): ChartData {
  const first = firstTime(data)
  const older = first === null ? page : candlesBefore(page, first)
  return older.length === 0 ? data : withSeries(data, older.concat(data.candles), data.currentCandle)
}

/** A cached series as chart data: shown until the first live read. */
function cacheData(key: ChartCacheKey, candles: readonly PageCandle[], digits: number, lastSync: number): ChartData {
  return {
    symbol: key.symbol,
    timeframe: key.timeframe,
    digits,
    description: '',
    candles,
    currentCandle: null,
    bars: candles,
    tick: null,
    sessionGeneration: 0,
    readAt: lastSync,
    readDurationMs: null,
    nativeTiming: null,
    timing: null,
    tickReadAt: null,
    tickReadDurationMs: null,
    tickNativeTiming: null,
    tickTiming: null,
    origin: 'cache',
    lastSyncTimeMsc: lastSync,
    history: 'idle',
    cacheWriteFailed: false,
  }
}

/**
 * The quote after a tick reply, or null when the reply is ignored: older by read time or tick
 * time than the held one, or equal in both. `changedAt` moves only when bid or ask changed.
 */
export function nextQuote(held: Quote | undefined, tick: PageTick, readAt: number, receivedAt: number): Quote | null {
  if (held && (readAt < held.readAt || tick.timeMsc < held.timeMsc || (readAt === held.readAt && tick.timeMsc === held.timeMsc))) return null
  const changed = !held || held.bid !== tick.bid || held.ask !== tick.ask
  return { bid: tick.bid, ask: tick.ask, timeMsc: tick.timeMsc, readAt, receivedAt, changedAt: changed || !held ? receivedAt : held.changedAt }
}

const lacksVolumeMemo = new WeakMap<readonly PageCandle[], boolean>()

function lacksVolume(candles: readonly PageCandle[]): boolean {
  let v = lacksVolumeMemo.get(candles)
  if (v === undefined) {
    v = candles.some((c) => c.tickVolume === null)
    lacksVolumeMemo.set(candles, v)
  }
  return v
}

/** The view status for a target: what a pane shows, and why when it shows no chart. */
export function chartViewStatus(state: ChartDataState, target: ChartTarget, view: ChartView): ChartViewStatus {
  if (target.kind !== 'ready') return { status: target.kind, symbols: null, symbol: null, data: null }
  const identity = cacheIdentityOf(target.key)
  const hitOf = (symbol: string | null): ChartData | null => {
    if (!identity || symbol === null) return null
    const entry = state.cached.get(chartKeyString(cacheKeyOf(identity, symbol, view.timeframe)))
    return entry?.status === 'hit' ? entry.data : null
  }
  const minimal = (data: ChartData): SymbolInfo[] => [{ name: data.symbol, description: '', digits: data.digits, ...symbolFigures(null), visible: true }]
  const fromCache = (symbol: string | null, otherwise: ChartViewStatus['status'], symbols: readonly SymbolInfo[] | null): ChartViewStatus => {
    const hit = hitOf(symbol)
    if (!hit) return { status: otherwise, symbols, symbol, data: null }
    const info = symbols?.find((s) => s.name === symbol)
    const data = info && info.description !== '' ? { ...hit, description: info.description } : hit
    return { status: 'ready', symbols: symbols ?? minimal(hit), symbol, data }
  }
  if (!sameTarget(state.target, target)) return fromCache(view.symbol, 'loading', null)
  const symbols = state.symbols
  if (symbols === null) return fromCache(view.symbol, state.symbolsError !== null ? 'failed' : 'loading', null)
  const symbol = resolveSymbol(view.symbol, symbols)
  if (symbol === null) return { status: 'noSymbols', symbols, symbol: null, data: null }
  const entry = state.charts.get(chartKey(symbol, view.timeframe))
  if (!entry) return fromCache(symbol, 'loading', symbols)
  if (entry.data) return { status: entry.data.bars.length > 0 ? 'ready' : 'noHistory', symbols, symbol, data: entry.data }
  // The connector refuses a symbol the terminal no longer knows with "symbol_not_found".
  if (entry.error === 'symbol_mismatch' || entry.error === 'symbol_not_found') return { status: 'symbolMissing', symbols, symbol, data: null }
  return fromCache(symbol, 'failed', symbols)
}

interface WantedChart {
  symbol: string
  timeframe: string
  cacheKey: ChartCacheKey | null
}

interface TickPair {
  symbol: string
  timeframe: string
  dashboard: boolean
}

export function createChartDataStore(options: ChartDataStoreOptions = {}): ChartDataStore {
  const refresh = options.refresh ?? hostRefreshAdapter
  const ticks = options.tick ?? hostTickAdapter
  const offsets = options.offsets ?? brokerOffsetStore
  const store = createStore<ChartDataState>(initialState)
  const wakeSource = createWakeSource()

  const views = new Map<string, ChartView>()
  let viewsChanged = false
  let symbolsReadAt: number | null = null
  let positions: { target: ReadyChartTarget; symbols: readonly string[] } | null = null
  let dashboard: { target: ChartTarget; symbols: readonly string[] } | null = null
  let favoriteHistory: { readonly symbol: string; readonly timeframes: readonly string[] } | null = null
  const subscriptions = new Set<{ target: ChartTarget; symbols: readonly string[] }>()

  // Per chart key, outside the state.
  const anchors = new Map<string, number>()
  const requested = new Set<string>()
  const failures = new Map<string, { count: number; at: number }>()
  const historyEnd = new Map<string, number>()
  const unjoined = new Map<string, readonly PageCandle[]>()
  const repairCursor = new Map<string, number>()
  const tickCount = new Map<string, number>()
  const pendingWrites = new Map<string, ChartCacheKey>()
  // Per cache key string: the candles last read from or written to the cache, with their digest
  // once computed; the time of the last failed write.
  const cachedSeries = new Map<string, { candles: readonly PageCandle[] | null; digest: string | null }>()
  const writeFailedAt = new Map<string, number>()
  const cacheReads = new Map<string, Promise<CacheEntry>>()
  const queue = new HistoryFetchQueue()
  const retryTimers = new Map<number, ReturnType<typeof setTimeout>>()

  const get = store.get
  const patch = (change: Partial<ChartDataState>) => store.set({ ...get(), ...change })

  const setChart = (key: string, entry: ChartEntry | null) => {
    const charts = new Map(get().charts)
    if (entry) charts.set(key, entry)
    else charts.delete(key)
    patch({ charts })
  }
  const chartData = (key: string): ChartData | null => get().charts.get(key)?.data ?? null
  const updateData = (key: string, change: (data: ChartData) => ChartData) => {
    const entry = get().charts.get(key)
    if (!entry?.data) return
    const data = change(entry.data)
    if (data !== entry.data) setChart(key, { ...entry, data })
  }
  const setHistory = (key: string, history: HistoryState) => updateData(key, (d) => (d.history === history ? d : { ...d, history }))

  const setCached = (ks: string, entry: CacheEntry) => {
    const cached = new Map(get().cached)
    cached.set(ks, entry)
    patch({ cached })
  }

  /** A wake-up at a page-clock time; one timer per moment. */
  const wakeAt = (at: number) => {
    if (retryTimers.has(at)) return
    const timer = setTimeout(
      () => {
        retryTimers.delete(at)
        wakeSource.wake()
      },
      Math.max(0, at - refresh.now()),
    )
    retryTimers.set(at, timer)
  }

  const retryDue = (key: string, now: number) => {
    const f = failures.get(key)
    return !f || now >= f.at + historyRetryDelay(f.count)
  }

  const readCachedChart = (key: ChartCacheKey): Promise<CacheEntry> => {
    const ks = chartKeyString(key)
    const entry = get().cached.get(ks)
    if (entry && entry.status !== 'loading') return Promise.resolve(entry)
    const running = cacheReads.get(ks)
    if (running) return running
    setCached(ks, { status: 'loading' })
    const read = refresh
      .readCache(key)
      .then(
        (reply) => parseCacheReply(reply, key),
        () => null,
      )
      .then((series): CacheEntry => {
        cacheReads.delete(ks)
        const result: CacheEntry = series
          ? { status: 'hit', data: cacheData(key, series.candles, series.digits, series.lastSyncTimeMsc) }
          : { status: 'miss' }
        if (series) cachedSeries.set(ks, { candles: series.candles, digest: null })
        setCached(ks, result)
        return result
      })
    cacheReads.set(ks, read)
    return read
  }

  const resetFor = (target: ReadyChartTarget, hadTarget: boolean) => {
    if (hadTarget) anchors.clear()
    for (const m of [requested, failures, historyEnd, unjoined, repairCursor, tickCount, pendingWrites]) m.clear()
    for (const t of retryTimers.values()) clearTimeout(t)
    retryTimers.clear()
    symbolsReadAt = null
    positions = null
    if (dashboard && !sameTarget(dashboard.target, target)) dashboard = null
    store.set({ ...initialState(), target, cached: get().cached })
  }

  const dashboardSymbols = (target: ChartTarget) => (dashboard && sameTarget(dashboard.target, target) ? dashboard.symbols : [])

  /** Caching is off for a pass whose account key names another identity than the session. */
  const passIdentity = (session: LiveSession, target: ReadyChartTarget) => {
    const own = { terminalIdentity: session.identity.terminalPath.toLowerCase(), login: session.identity.login, server: session.identity.server }
    const named = cacheIdentityOf(target.key)
    if (named && (named.terminalIdentity !== own.terminalIdentity || named.login !== own.login || named.server !== own.server)) return null
    return own
  }

  const refreshCharts = async (session: LiveSession, target: ReadyChartTarget, alive: () => boolean): Promise<void> => {
    const before = get().target
    if (!sameTarget(before, target)) resetFor(target, before !== null)
    if (views.size === 0 && dashboardSymbols(target).length === 0) return

    viewsChanged = false
    const live = () => alive() && sameTarget(get().target, target)
    const terminal = session.identity.terminalPath.toLowerCase()
    queue.scope(terminal, target.epoch)
    const identity = passIdentity(session, target)
    const generation = target.epoch + 1
    const context = session.accountContext

    /** A failure as its code: quiet codes and stale passes end the pass. */
    const failure = (e: unknown): string => {
      if (e === STALE || !live()) throw STALE
      const code = errorCodeOf(e)
      if (isQuietCode(code)) throw new TerminalError(code)
      return code
    }

    const readPage = async (symbol: string, timeframe: string, before: number | null): Promise<ChartPage> => {
      const reply = await refresh.readChart({ context, symbol, timeframe, sessionGeneration: generation, beforeTimestamp: before })
      if (!live()) throw STALE
      return checkChartReply(reply, session, { symbol, timeframe, sessionGeneration: generation, before })
    }
    const readOlder = (symbol: string, timeframe: string) => async (t: number) => (await readPage(symbol, timeframe, t)).candles

    /** One older page in front of a live chart; returns whether its first candle moved back. */
    const loadHistoryPage = async (key: string, chart: WantedChart, entry: HistoryFetchEntry, anchored: boolean): Promise<boolean> => {
      const data = chartData(key)
      if (!data || data.origin !== 'live' || (!anchored && !requested.has(key))) return false
      const first = firstTime(data)
      if (first === null) return false
      const end = historyEnd.get(key)
      if (end !== undefined && first <= end) {
        requested.delete(key)
        setHistory(key, 'noMore')
        return false
      }
      let page: ChartPage
      try {
        page = await readPage(chart.symbol, chart.timeframe, first)
      } catch (e) {
        failure(e)
        if (!queue.isCurrent(entry)) return false
        const count = (failures.get(key)?.count ?? 0) + 1
        const at = refresh.now()
        failures.set(key, { count, at })
        requested.delete(key)
        setHistory(key, 'failed')
        wakeAt(at + historyRetryDelay(count))
        return false
      }
      if (!queue.isCurrent(entry)) return false
      const now = chartData(key)
      if (!now) return false
      let next = withOlderCandles(now, page.candles)
      const moved = next !== now
      if (page.candles.length === 0) {
        historyEnd.set(key, first)
        unjoined.delete(key)
      }
      // Once history reaches the cache candles kept aside, they join in front.
      const aside = unjoined.get(key)
      const firstCandle = next.candles[0]
      if (aside && aside.length > 0 && firstCandle && firstCandle.t <= aside[aside.length - 1]!.t) {
        next = withSeries(next, mergeCandles(aside, next.candles, true), next.currentCandle)
        unjoined.delete(key)
      }
      requested.delete(key)
      failures.delete(key)
      const history: HistoryState = page.candles.length === 0 ? 'noMore' : 'idle'
      setChart(key, { ...get().charts.get(key)!, data: { ...next, history } })
      if (chart.cacheKey) pendingWrites.set(key, chart.cacheKey)
      return moved
    }

    const writeChartCacheIfChanged = async (key: string, cacheKey: ChartCacheKey) => {
      const data = chartData(key)
      if (!data || data.origin !== 'live' || data.candles.length === 0 || unjoined.has(key)) return
      const ks = chartKeyString(cacheKey)
      const now = refresh.now()
      const failedAt = writeFailedAt.get(ks)
      if (failedAt !== undefined && now - failedAt < CACHE_WRITE_BACKOFF_MS) return
      const last = cachedSeries.get(ks)
      // The same list is the same series: nothing to digest.
      if (last && last.candles === data.candles) return
      const rows = cacheRows(cacheWindow(data.candles))
      const digest = rowsDigest(rows)
      if (last) {
        if (last.digest === null && last.candles) last.digest = rowsDigest(cacheRows(cacheWindow(last.candles)))
        if (last.digest === digest) {
          cachedSeries.set(ks, { candles: data.candles, digest })
          return
        }
      }
      const document = buildCacheDocument(cacheKey, data.candles, data.digits, data.lastSyncTimeMsc > 0 ? data.lastSyncTimeMsc : now, rows)
      let ok = false
      try {
        const reply = await refresh.writeCache(document)
        ok = isRecord(reply) && reply.ok === true
      } catch {
        ok = false
      }
      if (ok) {
        cachedSeries.set(ks, { candles: data.candles, digest })
        writeFailedAt.delete(ks)
      } else {
        writeFailedAt.set(ks, refresh.now())
      }
      if (live()) updateData(key, (d) => (d.cacheWriteFailed === !ok ? d : { ...d, cacheWriteFailed: !ok }))
    }

    const refreshChart = async (key: string, chart: WantedChart) => {
      const { symbol, timeframe, cacheKey } = chart
      let held: readonly PageCandle[] = chartData(key)?.candles ?? []
      if (!chartData(key) && cacheKey) {
        const entry = await readCachedChart(cacheKey)
        if (!live()) throw STALE
        if (entry.status === 'hit') held = entry.data.candles
      }
      const ticksBefore = tickCount.get(key) ?? 0
      const requestedAt = refresh.now()
      let page: ChartPage
      let candles: readonly PageCandle[]
      let linked: boolean
      let receivedAt: number
      try {
        page = await readPage(symbol, timeframe, null)
        receivedAt = refresh.now()
        const link = await linkCachedHistory(held, page.candles, readOlder(symbol, timeframe))
        candles = link.candles
        linked = link.linked
      } catch (e) {
        const code = failure(e)
        const entry = get().charts.get(key)
        setChart(key, { data: entry?.data ?? null, error: code })
        if (requested.has(key)) queue.add(terminal, key, symbol, timeframe)
        return
      }
      if (!linked && held.length > 0) unjoined.set(key, held)
      const cursor = repairCursor.get(key)
      if (!requested.has(key) && !anchors.has(key) && cursor !== 0 && lacksVolume(candles)) {
        try {
          const repaired = await backfillVolumes(candles, cursor ?? Infinity, readOlder(symbol, timeframe))
          candles = repaired.candles
          repairCursor.set(key, repaired.cursor)
        } catch (e) {
          // The latest page stands; the repair goes on in a later pass.
          failure(e)
        }
      }

      const prev = chartData(key)
      let current = page.currentCandle
      let tick = page.tick
      if (prev) {
        if ((tickCount.get(key) ?? 0) !== ticksBefore) candles = mergeCandles(candles, prev.candles, false)
        if (prev.currentCandle && (!current || prev.currentCandle.t >= current.t)) current = prev.currentCandle
        if (prev.tick && (!tick || prev.tick.timeMsc >= tick.timeMsc)) tick = prev.tick
      }
      if (current) candles = candlesBefore(candles, current.t)
      const first = candles[0]?.t ?? current?.t
      const end = historyEnd.get(key)
      const previous = prev?.history ?? 'idle'
      const history: HistoryState = requested.has(key)
        ? 'loading'
        : first !== undefined && end !== undefined && first <= end
          ? 'noMore'
          : !linked || previous === 'loading'
            ? 'idle'
            : previous
      const info = get().symbols?.find((s) => s.name === symbol)
      const timing: ReadClock = { requestedAt, receivedAt, previousAt: prev?.timing?.receivedAt ?? null }
      const data: ChartData = {
        symbol,
        timeframe,
        digits: page.digits,
        description: info?.description ?? '',
        candles,
        currentCandle: current,
        // An unchanged series keeps its bars, so an idle pass copies nothing.
        bars: prev && prev.candles === candles && prev.currentCandle === current ? prev.bars : barsOf(candles, current),
        tick,
        sessionGeneration: generation,
        readAt: page.readAt,
        readDurationMs: page.readDurationMs,
        nativeTiming: page.nativeTiming,
        timing,
        tickReadAt: prev?.tickReadAt ?? null,
        tickReadDurationMs: prev?.tickReadDurationMs ?? null,
        tickNativeTiming: prev?.tickNativeTiming ?? null,
        tickTiming: prev?.tickTiming ?? null,
        origin: 'live',
        lastSyncTimeMsc: receivedAt,
        history,
        cacheWriteFailed: prev?.cacheWriteFailed ?? (cacheKey ? writeFailedAt.has(chartKeyString(cacheKey)) : false),
      }
      setChart(key, { data, error: null })

      if (anchors.has(key)) {
        for (;;) {
          const anchor = anchors.get(key)
          const d = chartData(key)
          const at = d ? firstTime(d) : null
          if (anchor === undefined || !d || at === null || at <= anchor || viewsChanged) break
          const ranOut = historyEnd.get(key)
          if ((ranOut !== undefined && at <= ranOut) || (d.history === 'failed' && !retryDue(key, refresh.now()))) break
          const entry = queue.claim(terminal, key, symbol, timeframe)
          if (!entry) break
          let moved = false
          try {
            moved = await loadHistoryPage(key, chart, entry, true)
          } finally {
            queue.done(entry)
          }
          if (!moved) break
        }
        if (cacheKey) pendingWrites.set(key, cacheKey)
      } else if (requested.has(key)) {
        queue.add(terminal, key, symbol, timeframe)
      } else if (cacheKey) {
        pendingWrites.set(key, cacheKey)
      }
    }

    try {
      // Symbols, at most once a minute.
      const now = refresh.now()
      if (get().symbols === null || symbolsReadAt === null || now - symbolsReadAt >= SYMBOLS_REFRESH_MS) {
        symbolsReadAt = now
        try {
          const reply = await refresh.readSymbols(context)
          if (!live()) throw STALE
          patch({ symbols: checkSymbolsReply(reply, session).symbols, symbolsError: null })
        } catch (e) {
          patch({ symbolsError: failure(e) })
          if (get().symbols === null) return
        }
      }

      // The wanted charts: the registered views with their symbols resolved.
      const list = get().symbols ?? []
      const wanted = new Map<string, WantedChart>()
      const keepCache = new Set<string>()
      for (const v of views.values()) {
        const symbol = resolveSymbol(v.symbol, list)
        if (identity && v.symbol !== null) keepCache.add(chartKeyString(cacheKeyOf(identity, v.symbol, v.timeframe)))
        if (symbol === null) continue
        const cacheKey = identity ? cacheKeyOf(identity, symbol, v.timeframe) : null
        if (cacheKey) keepCache.add(chartKeyString(cacheKey))
        wanted.set(chartKey(symbol, v.timeframe), { symbol, timeframe: v.timeframe, cacheKey })
      }
      for (const key of get().charts.keys()) if (!wanted.has(key)) setChart(key, null)
      for (const m of [requested, failures, historyEnd, unjoined, repairCursor, pendingWrites]) {
        for (const key of [...m.keys()]) if (!wanted.has(key)) m.delete(key)
      }
      queue.keepOnly((key) => wanted.has(key))
      if (identity) {
        const cached = get().cached
        const kept = new Map([...cached].filter(([ks, e]) => keepCache.has(ks) || e.status === 'loading'))
        if (kept.size !== cached.size) patch({ cached: kept })
        // Series of charts no longer shown are let go; a digest already made is all that is kept.
        for (const [ks, series] of [...cachedSeries]) {
          if (keepCache.has(ks) || !series.candles) continue
          if (series.digest === null) cachedSeries.delete(ks)
          else series.candles = null
        }
      }

      // Failed history pages whose delay has passed are tried again; else a wake-up when one is due.
      let due = Infinity
      const retryNow = refresh.now()
      for (const key of wanted.keys()) {
        const f = failures.get(key)
        if (!f || chartData(key)?.history !== 'failed') continue
        const at = f.at + historyRetryDelay(f.count)
        if (retryNow >= at) {
          requested.add(key)
          setHistory(key, 'loading')
        } else {
          due = Math.min(due, at)
        }
      }
      if (due !== Infinity) wakeAt(due)

      const order = [...wanted.entries()].sort((a, b) => Number(anchors.has(b[0])) - Number(anchors.has(a[0])))
      for (const [key, chart] of order) {
        if (viewsChanged) return
        await refreshChart(key, chart)
      }
      if (viewsChanged) return

      for (let entry = queue.take(terminal); entry; entry = queue.take(terminal)) {
        try {
          const chart = wanted.get(entry.chartKey)
          if (chart && !viewsChanged) await loadHistoryPage(entry.chartKey, chart, entry, false)
        } finally {
          queue.done(entry)
        }
      }
      if (viewsChanged) return
      for (const [key, cacheKey] of [...pendingWrites]) {
        if (viewsChanged) return
        pendingWrites.delete(key)
        if (wanted.has(key)) await writeChartCacheIfChanged(key, cacheKey)
      }
    } catch (e) {
      if (e === STALE) return
      throw e
    }
  }

  const wantedPairs = (target: ReadyChartTarget): TickPair[] => {
    const pairs = new Map<string, TickPair>()
    const add = (symbol: string, timeframe: string, isDashboard = false) => {
      const key = chartKey(symbol, timeframe)
      const had = pairs.get(key)
      if (had) had.dashboard ||= isDashboard
      else pairs.set(key, { symbol, timeframe, dashboard: isDashboard })
    }
    const list = get().symbols
    if (list) {
      for (const v of views.values()) {
        const s = resolveSymbol(v.symbol, list)
        if (s !== null) add(s, v.timeframe)
      }
    }
    if (positions && sameTarget(positions.target, target)) for (const s of positions.symbols) add(s, 'M1')
    for (const s of dashboardSymbols(target)) add(s, 'D1', true)
    const seen = new Set([...pairs.values()].map((p) => p.symbol))
    for (const sub of subscriptions) {
      if (!sameTarget(sub.target, target)) continue
      for (const s of sub.symbols) {
        if (seen.has(s)) continue
        seen.add(s)
        add(s, 'M1')
      }
    }
    return [...pairs.values()]
  }

  const applyTick = (pair: TickPair, reply: TickReply, requestedAt: number, receivedAt: number, session: LiveSession) => {
    const { tick } = reply
    if (tick) {
      offsets.measure(session.identity.terminalPath, session.identity.server, tick.timeMsc, receivedAt)
      const quote = nextQuote(get().quotes.get(pair.symbol), tick, reply.readAt, receivedAt)
      if (quote) patch({ quotes: new Map(get().quotes).set(pair.symbol, quote) })
      if (pair.dashboard && pair.timeframe === 'D1') {
        const held = get().dashboardQuotes.get(pair.symbol)
        const next = nextQuote(held, tick, reply.readAt, receivedAt)
        if (next) {
          const digits = get().symbols?.find((s) => s.name === pair.symbol)?.digits ?? held?.digits ?? 5
          const dq: DashboardQuote = { ...next, dayOpen: reply.currentCandle?.o ?? null, digits }
          patch({ dashboardQuotes: new Map(get().dashboardQuotes).set(pair.symbol, dq) })
        }
      }
    }
    const key = chartKey(pair.symbol, pair.timeframe)
    const data = chartData(key)
    if (!data) return
    tickCount.set(key, (tickCount.get(key) ?? 0) + 1)
    updateData(key, (d) => {
      let candles = reply.closedCandle ? mergeCandles(d.candles, [reply.closedCandle], false) : d.candles
      let current = reply.currentCandle ?? d.currentCandle
      if (current && reply.closedCandle && current.t <= reply.closedCandle.t) current = null
      if (current) candles = candlesBefore(candles, current.t)
      return withSeries(d, candles, current, {
        tick: tick ?? d.tick,
        tickReadAt: reply.readAt,
        tickReadDurationMs: reply.readDurationMs,
        tickNativeTiming: reply.nativeTiming,
        tickTiming: { requestedAt, receivedAt, previousAt: d.tickTiming?.receivedAt ?? null },
      })
    })
  }

  const runTickLoop = (session: LiveSession, target: ReadyChartTarget, alive: () => boolean): (() => void) => {
    let running = true
    const live = () => running && alive() && sameTarget(get().target, target)
    offsets.activate(session.identity.terminalPath, session.identity.server)
    const sessionGeneration = target.epoch + 1
    void (async () => {
      while (live()) {
        for (const pair of wantedPairs(target)) {
          if (!live()) return
          const request = { symbol: pair.symbol, timeframe: pair.timeframe, sessionGeneration }
          const requestedAt = ticks.now()
          try {
            const reply = await ticks.readTick({ context: session.accountContext, ...request })
            const receivedAt = ticks.now()
            if (!live()) return
            applyTick(pair, checkTickReply(reply, session, request), requestedAt, receivedAt, session)
          } catch (e) {
            if (isQuietCode(errorCodeOf(e))) return
          }
        }
        if (!live()) return
        await ticks.wait(TICK_PAUSE_MS)
      }
    })()
    return () => {
      running = false
    }
  }

  return {
    get,
    subscribe: store.subscribe,
    refreshCharts,
    runTickLoop,
    setPositionSymbols(target, symbols) {
      positions = { target, symbols: [...symbols] }
    },
    waitForWake: (ms) => wakeSource.wait(ms),
    wake: () => wakeSource.wake(),
    registerView(id, view) {
      const had = views.get(id)
      if (had && had.symbol === view.symbol && had.timeframe === view.timeframe) return
      views.set(id, { symbol: view.symbol, timeframe: view.timeframe })
      viewsChanged = true
      wakeSource.wake()
    },
    unregisterView(id) {
      if (views.delete(id)) viewsChanged = true
    },
    readCachedChart,
    requestHistoryPage(symbol, timeframe) {
      const key = chartKey(symbol, timeframe)
      const data = chartData(key)
      if (!data || data.origin !== 'live' || requested.has(key) || data.history === 'loading' || data.history === 'noMore') return
      if (data.history === 'failed' && !retryDue(key, refresh.now())) return
      requested.add(key)
      setHistory(key, 'loading')
      wakeSource.wake()
    },
    setHistoryAnchor(symbol, timeframe, time) {
      const key = chartKey(symbol, timeframe)
      if (time === null || !Number.isFinite(time)) anchors.delete(key)
      else anchors.set(key, time)
    },
    setDashboardSymbols(target, symbols) {
      dashboard = { target, symbols: [...new Set(symbols)] }
    },
    setFavoriteHistorySymbol(symbol, timeframes) {
      favoriteHistory = symbol === null ? null : { symbol, timeframes: [...new Set(timeframes)] }
    },
    favoriteHistorySymbol: () => favoriteHistory,
    subscribeTickSymbols(target, symbols) {
      const sub = { target, symbols: [...symbols] }
      subscriptions.add(sub)
      return () => {
        subscriptions.delete(sub)
      }
    },
  }
}

/** The window's chart data store, which the session loop drives. */
export const chartDataStore: ChartDataStore = createChartDataStore()

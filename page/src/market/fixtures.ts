// A simulated terminal behind the chart data store's adapters, for the market tests and the
// benchmark: candle histories per symbol and timeframe, a disk cache, and replies shaped as the
// host gives them.
import { accountKey, checkSessionReply, type LiveSession, type ReadyChartTarget } from '../account'
import type { ChartCacheDocument } from './candles'
import type { ChartReadArgs, RefreshAdapter, TickAdapter, TickReadArgs } from './chartDataStore'
import { LATEST_PAGE_LIMIT, OLDER_PAGE_LIMIT, READ_ONLY_SOURCE, chartKeyString, type ChartCacheKey, type PageCandle } from './records'

export const PATH = 'C:\\MT5\\terminal64.exe'
export const SERVER = 'KestrelMarkets-Demo'
export const LOGIN = 5120341
export const HOUR = 3_600_000
/** The simulated clock starts here: 2027-01-04 00:00 UTC. */
export const T0 = Date.UTC(2027, 0, 4)

export function liveSession(login = LOGIN, server = SERVER, path = PATH): LiveSession {
  const ids = { accountEnvironment: 'Demo', company: 'Kestrel Markets Ltd', connectionStatus: 'connected', currency: 'USD', demo: true, login, server, terminalPath: path }
  return checkSessionReply(
    {
      ok: true,
      tradingAllowed: false,
      readTimeMsc: T0,
      accountContext: { ...ids, sessionId: 's-' + String(login) },
      identity: {
        ...ids,
        tradingAllowed: false,
        accountTradeAllowed: 'allowed',
        accountTradeExpert: 'allowed',
        terminalTradeAllowed: 'allowed',
        balance: 1000,
        equity: 1000,
        margin: 0,
        marginFree: 1000,
      },
    },
    path,
  )
}

export function readyTarget(session: LiveSession = liveSession(), epoch = 0): ReadyChartTarget {
  const { terminalPath, login, server } = session.identity
  return { kind: 'ready', key: accountKey(terminalPath, login, server), epoch }
}

export function cacheKeyFor(symbol: string, timeframe: string, session: LiveSession = liveSession()): ChartCacheKey {
  const { terminalPath, login, server } = session.identity
  return { terminalIdentity: terminalPath.toLowerCase(), server, login, symbol, timeframe }
}

/** `n` consecutive candles of `step` ms from `start`, prices rising slowly from 1.1. */
/** A candle as the readers of host answers make it: its tick volume again as the bar volume `v`. */
export const asRead = (c: PageCandle) => ({ ...c, v: c.tickVolume })

export function candleSeries(n: number, start = T0 - n * HOUR, step = HOUR, volumes = true): PageCandle[] {
  const out: PageCandle[] = new Array(n)
  for (let i = 0; i < n; i++) {
    const o = 1.1 + (i % 500) * 0.0001
    const c = o + (i % 2 === 0 ? 0.00005 : -0.00003)
    out[i] = { t: start + i * step, o, h: Math.max(o, c) + 0.00002, l: Math.min(o, c) - 0.00002, c, tickVolume: volumes ? 100 + (i % 7) : null, realVolume: volumes ? 0 : null }
  }
  return out
}

export function hostCandle(c: PageCandle, symbol: string) {
  return { timestamp: c.t, symbol, open: c.o, high: c.h, low: c.l, close: c.c, tickVolume: c.tickVolume, realVolume: c.realVolume }
}

/** A cache document as `read_chart_cache` returns it (rows of seven, or five for version 1). */
export function cacheDocument(key: ChartCacheKey, candles: readonly PageCandle[], version: 1 | 2 = 2, lastSync = T0 - HOUR): Record<string, unknown> {
  return {
    schemaVersion: version,
    ...key,
    source: READ_ONLY_SOURCE,
    symbolDigits: 5,
    lastSyncTimeMsc: lastSync,
    oldestClosedTimeMsc: candles[0]!.t,
    newestClosedTimeMsc: candles[candles.length - 1]!.t,
    closedCandles: candles.map((c) => (version === 2 ? [c.t, c.o, c.h, c.l, c.c, c.tickVolume, c.realVolume] : [c.t, c.o, c.h, c.l, c.c])),
  }
}

export function symbolRecord(name: string, visible = true, digits: number | null = 5) {
  return {
    name,
    description: name + ' description',
    visible,
    selected: visible,
    digits,
    tradeMode: 4,
    orderMode: 127,
    executionMode: 1,
    fillingMode: 3,
    point: 0.00001,
    tickSize: 0.00001,
    tickValue: 1,
    tickValueProfit: 1,
    tickValueLoss: 1,
    volumeMin: 0.01,
    volumeMax: 100,
    volumeStep: 0.01,
    bid: 1.1,
    ask: 1.1001,
    tickTime: null,
    status: 'available',
  }
}

export interface SimCall {
  cmd: 'read_mt5_chart_symbols' | 'read_mt5_chart' | 'read_mt5_tick' | 'read_chart_cache' | 'write_chart_cache'
  args: Record<string, unknown>
}

/** Replaces one answer: return a value to answer with it, throw to fail, undefined to answer normally. */
export type SimOverride = (call: SimCall) => unknown

/**
 * The terminal and the cache behind the adapters. Each series is the closed candles of one
 * symbol and timeframe; the forming candle follows the last one. The clock is `now`.
 */
export class SimMarket {
  readonly series = new Map<string, PageCandle[]>()
  readonly cache = new Map<string, Record<string, unknown>>()
  readonly calls: SimCall[] = []
  symbols: Record<string, unknown>[] = [symbolRecord('EURUSD'), symbolRecord('XAUUSD', true, 2), symbolRecord('USDJPY', false, 3)]
  override: SimOverride | null = null
  private readonly holds = new Map<SimCall['cmd'], Promise<void>>()
  /** Broker clock minus page clock. */
  brokerOffsetMs = 2 * HOUR
  clock = T0

  constructor(readonly session: LiveSession = liveSession()) {}

  now = () => this.clock

  setSeries(symbol: string, timeframe: string, candles: PageCandle[]): void {
    this.series.set(symbol + '|' + timeframe, candles)
  }

  putCache(key: ChartCacheKey, candles: readonly PageCandle[], version: 1 | 2 = 2): void {
    this.cache.set(chartKeyString(key), cacheDocument(key, candles, version))
  }

  count(cmd: SimCall['cmd'], where: (args: Record<string, unknown>) => boolean = () => true): number {
    return this.calls.filter((c) => c.cmd === cmd && where(c.args)).length
  }

  /** Answers of `cmd` wait until the returned function is called. */
  hold(cmd: SimCall['cmd']): () => void {
    let release = () => {}
    this.holds.set(cmd, new Promise<void>((r) => (release = r)))
    return () => {
      this.holds.delete(cmd)
      release()
    }
  }

  private async answer(call: SimCall, normal: () => unknown): Promise<unknown> {
    this.calls.push(call)
    const held = this.holds.get(call.cmd)
    if (held) await held
    try {
      const over = this.override?.(call)
      return over === undefined ? normal() : over
    } catch (e) {
      return Promise.reject(e)
    }
  }

  private closedOf(symbol: string, timeframe: string): PageCandle[] {
    const s = this.series.get(symbol + '|' + timeframe)
    if (!s) throw 'symbol_mismatch'
    return s
  }

  private formingOf(closed: readonly PageCandle[], step: number): PageCandle | null {
    const last = closed[closed.length - 1]
    if (!last) return null
    return { ...last, t: last.t + step, tickVolume: 5, realVolume: 0 }
  }

  private tickOf() {
    return { bid: 1.2345, ask: 1.2347, timeMsc: this.clock + this.brokerOffsetMs, time: Math.floor((this.clock + this.brokerOffsetMs) / 1000) }
  }

  private echoes(args: { context: unknown; symbol: string; timeframe: string; sessionGeneration: number }) {
    return {
      ok: true,
      tradingAllowed: false,
      context: args.context,
      source: READ_ONLY_SOURCE,
      expectedServer: this.session.identity.server,
      sessionGeneration: args.sessionGeneration,
      symbol: args.symbol,
      timeframe: args.timeframe,
      readTimeMsc: this.clock,
      readDurationMs: 1.5,
      timing: { queueMs: 0.1, connectorMs: 2, mt5ReadMs: 1.5, natvMs: 0.4 },
    }
  }

  private chart(args: ChartReadArgs) {
    const closed = this.closedOf(args.symbol, args.timeframe)
    const step = closed.length > 1 ? closed[1]!.t - closed[0]!.t : HOUR
    const before = args.beforeTimestamp ?? 0
    let page: PageCandle[]
    if (before > 0) {
      const end = closed.findIndex((c) => c.t >= before)
      const stop = end < 0 ? closed.length : end
      page = closed.slice(Math.max(0, stop - OLDER_PAGE_LIMIT), stop)
    } else {
      page = closed.slice(-LATEST_PAGE_LIMIT)
    }
    const forming = this.formingOf(closed, step)
    return {
      ...this.echoes(args),
      candles: page.map((c) => hostCandle(c, args.symbol)),
      currentCandle: forming ? hostCandle(forming, args.symbol) : null,
      dataStatus: { history: page.length ? 'available' : 'empty', currentCandle: forming ? 'available' : 'empty', tick: 'available' },
      tick: this.tickOf(),
      symbolDigits: 5,
    }
  }

  private tick(args: TickReadArgs) {
    const closed = this.series.get(args.symbol + '|' + args.timeframe) ?? []
    const step = closed.length > 1 ? closed[1]!.t - closed[0]!.t : HOUR
    const last = closed[closed.length - 1]
    const forming = this.formingOf(closed, step)
    return {
      ...this.echoes(args),
      tick: this.tickOf(),
      currentCandle: forming ? hostCandle(forming, args.symbol) : null,
      closedCandle: last ? hostCandle(last, args.symbol) : null,
    }
  }

  refreshAdapter(): RefreshAdapter {
    return {
      readSymbols: (context) =>
        this.answer({ cmd: 'read_mt5_chart_symbols', args: { context } }, () => ({
          ok: true,
          tradingAllowed: false,
          context,
          identity: {},
          symbols: this.symbols,
          readTimeMsc: this.clock,
        })),
      readChart: (args) => this.answer({ cmd: 'read_mt5_chart', args: { ...args } }, () => this.chart(args)),
      readCache: (key) =>
        this.answer({ cmd: 'read_chart_cache', args: { key } }, () => {
          const doc = this.cache.get(chartKeyString(key))
          return doc ? { status: 'hit', cache: doc } : { status: 'miss' }
        }),
      writeCache: (cache: ChartCacheDocument) =>
        this.answer({ cmd: 'write_chart_cache', args: { cache } }, () => {
          this.cache.set(chartKeyString(cache), { ...cache })
          return { ok: true }
        }),
      now: this.now,
    }
  }

  tickAdapter(wait: (ms: number) => Promise<void> = (ms) => new Promise((r) => setTimeout(r, ms))): TickAdapter {
    return {
      readTick: (args) => this.answer({ cmd: 'read_mt5_tick', args: { ...args } }, () => this.tick(args)),
      now: this.now,
      wait,
    }
  }
}

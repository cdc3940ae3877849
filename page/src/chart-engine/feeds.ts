// The chart data an engine receives: live feeds from the chart data store, or deterministic
// sample bars when the page runs outside the host.

import type { CandleInput, ChartContext } from './engine/types'
import type { TimeframeRecord } from './engine/timeframes'
import { timeframeRecord } from './engine/timeframes'
import { SAMPLE_INSTRUMENTS, SAMPLE_TIME as PAGE_SAMPLE_TIME } from '../frame/sampleData'

export interface ChartFeed {
  readonly context: ChartContext
  readonly bars: readonly CandleInput[]
  readonly bid: number | null
  readonly ask: number | null
}

/** The fixed clock of the page's sample data: 2026-10-20T16:58:12Z. */
export const SAMPLE_TIME = PAGE_SAMPLE_TIME

export interface SampleChartSymbol {
  readonly symbol: string
  readonly description: string
  readonly digits: number
  readonly contractSize: number
  readonly bid: number
  readonly ask: number
}

/**
 * The sample symbols a chart can show, in the order of the page's sample markets (the first is
 * the default): every market the sample pages offer has bars.
 */
export const SAMPLE_CHART_SYMBOLS: readonly SampleChartSymbol[] = Object.freeze(
  SAMPLE_INSTRUMENTS.map((i) =>
    Object.freeze({ symbol: i.symbol, description: i.description, digits: i.digits, contractSize: i.contractSize, bid: i.bid, ask: i.ask }),
  ),
)

export function sampleSymbol(symbol: string): SampleChartSymbol | null {
  return SAMPLE_CHART_SYMBOLS.find((s) => s.symbol === symbol) ?? null
}

const MODULUS = 2147483647

/** FNV-1a over UTF-16 code units, as an unsigned 32-bit number. */
export function fnv1a32(text: string): number {
  let h = 0x811c9dc5
  for (let k = 0; k < text.length; k++) {
    h ^= text.charCodeAt(k)
    h = Math.imul(h, 0x01000193) >>> 0
  }
  return h >>> 0
}

export interface SampleCandle {
  readonly t: number
  readonly o: number
  readonly h: number
  readonly l: number
  readonly c: number
}

const SAMPLE_CACHE = new Map<string, readonly SampleCandle[]>()

/** Deterministic sample candles of a symbol and interval, ending at the sample bid. */
export function sampleBars(symbol: string, tf: TimeframeRecord, count = 400): readonly SampleCandle[] {
  const key = symbol + '|' + tf.iv + '|' + String(count)
  const hit = SAMPLE_CACHE.get(key)
  if (hit) return hit
  let seed = (fnv1a32(symbol + '|' + tf.iv) % (MODULUS - 1)) + 1
  const next = () => {
    seed = (seed * 16807) % MODULUS
    return seed / MODULUS
  }
  const step = tf.stepMs
  const s = Math.min(0.03, 0.0022 * Math.sqrt(step / 3_600_000))
  const lastOpen = Math.floor(SAMPLE_TIME / step) * step
  const raw: { t: number; o: number; h: number; l: number; c: number }[] = []
  let prev = 1
  for (let k = 0; k < count; k++) {
    const o = prev
    const r1 = next()
    const r2 = next()
    const r3 = next()
    const c = o * (1 + (r1 - 0.485) * 2 * s)
    const h = Math.max(o, c) * (1 + r2 * 0.6 * s)
    const l = Math.min(o, c) * (1 - r3 * 0.6 * s)
    raw.push({ t: lastOpen - (count - 1 - k) * step, o, h, l, c })
    prev = c
  }
  const bid = sampleSymbol(symbol)?.bid
  const last = raw.length > 0 ? raw[raw.length - 1]!.c : 1
  const f = typeof bid === 'number' && last !== 0 ? bid / last : 1
  const out = Object.freeze(
    raw.map((b) => Object.freeze({ t: b.t, o: b.o * f, h: b.h * f, l: b.l * f, c: b.c * f })),
  )
  SAMPLE_CACHE.set(key, out)
  return out
}

/** The sample's change over the last 24 hourly bars, in percent. */
export function sampleChangePercent(symbol: string): number {
  const bars = sampleBars(symbol, timeframeRecord('1h'))
  const last = bars[bars.length - 1]!.c
  const before = bars[bars.length - 25]!.c
  return ((last - before) / before) * 100
}

/** A context with the given fields; the symbol metadata left out is null. */
export function chartContext(fields: Partial<ChartContext> & Pick<ChartContext, 'key' | 'symbol'>): ChartContext {
  return {
    interval: '',
    stepMs: 0,
    digits: 2,
    tickSize: null,
    tickValue: null,
    tickValueProfit: null,
    tickValueLoss: null,
    volumeMin: null,
    volumeMax: null,
    volumeStep: null,
    contractSize: null,
    ...fields,
  }
}

export function sampleChartData(symbol: string, tf: TimeframeRecord): ChartFeed {
  const info = sampleSymbol(symbol)
  return {
    context: chartContext({
      key: 'sample|' + symbol + '|' + tf.iv,
      symbol,
      interval: tf.iv,
      stepMs: tf.stepMs,
      digits: info?.digits ?? 2,
      contractSize: info?.contractSize ?? null,
    }),
    bars: sampleBars(symbol, tf),
    bid: info?.bid ?? null,
    ask: info?.ask ?? null,
  }
}

/** The fields of the account session a live pane needs. */
export interface LiveSessionLike {
  readonly ready: boolean
  readonly accountKey: string
  readonly epoch: number
}

export interface LiveSymbolLike {
  readonly name: string
  readonly tickSize?: number | null
  readonly tickValue?: number | null
  readonly tickValueProfit?: number | null
  readonly tickValueLoss?: number | null
  readonly volumeMin?: number | null
  readonly volumeMax?: number | null
  readonly volumeStep?: number | null
}

export interface LiveChartDataLike {
  readonly symbol: string
  readonly timeframe: string
  readonly digits: number
  readonly bars: readonly CandleInput[]
  readonly tick: { readonly bid: number; readonly ask: number | null } | null
}

/** The chart view of the data store as a pane reads it. */
export interface LiveChartViewLike {
  readonly status: string
  readonly symbol: string | null
  readonly data: LiveChartDataLike | null
  readonly symbols: readonly LiveSymbolLike[] | null
}

function numberOrNull(v: unknown): number | null {
  return typeof v === 'number' && Number.isFinite(v) ? v : null
}

/** The feed of a live pane, or null until its data belongs to the pane's symbol and timeframe. */
export function liveChartData(
  session: LiveSessionLike | null,
  view: LiveChartViewLike | null,
  tf: TimeframeRecord,
): ChartFeed | null {
  if (!session?.ready || !view || view.status !== 'ready' || !view.symbol || !view.data) return null
  const data = view.data
  if (data.symbol !== view.symbol || data.timeframe !== tf.mt5 || data.bars.length === 0) return null
  const info = view.symbols?.find((s) => s.name === data.symbol) ?? null
  return {
    context: chartContext({
      key: 'live|' + session.accountKey + '|' + String(session.epoch) + '|' + data.symbol + '|' + tf.mt5,
      symbol: data.symbol,
      interval: tf.iv,
      stepMs: tf.stepMs,
      digits: data.digits,
      tickSize: numberOrNull(info?.tickSize),
      tickValue: numberOrNull(info?.tickValue),
      tickValueProfit: numberOrNull(info?.tickValueProfit),
      tickValueLoss: numberOrNull(info?.tickValueLoss),
      volumeMin: numberOrNull(info?.volumeMin),
      volumeMax: numberOrNull(info?.volumeMax),
      volumeStep: numberOrNull(info?.volumeStep),
    }),
    bars: data.bars,
    bid: data.tick ? data.tick.bid : null,
    ask: data.tick ? data.tick.ask : null,
  }
}

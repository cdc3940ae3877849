import { errorCodeOf } from '../account'
import { HOUR, SimMarket, T0, asRead, cacheDocument, cacheKeyFor, candleSeries, hostCandle, liveSession, symbolRecord } from './fixtures'
import { normalizeBars } from '../chart-engine/engine/bars'
import { checkChartReply, checkSymbolsReply, checkTickReply, parseCacheReply } from './replies'

const session = liveSession()
const sim = new SimMarket(session)
sim.setSeries('EURUSD', 'H1', candleSeries(300))
const refresh = sim.refreshAdapter()
const ticks = sim.tickAdapter()
const context = session.accountContext
const request = { symbol: 'EURUSD', timeframe: 'H1', sessionGeneration: 3 }

type Json = Record<string, unknown>
const latest = async () => (await refresh.readChart({ context, ...request, beforeTimestamp: null })) as Json
const older = async (before: number) => (await refresh.readChart({ context, ...request, beforeTimestamp: before })) as Json
const tick = async () => (await ticks.readTick({ context, ...request })) as Json

function codeOf(f: () => unknown): string | null {
  try {
    f()
    return null
  } catch (e) {
    return errorCodeOf(e)
  }
}

const candlesOf = (r: Json) => r.candles as Json[]
const withCandle = (r: Json, i: number, change: Json) => ({ ...r, candles: candlesOf(r).map((c, k) => (k === i ? { ...c, ...change } : c)) })
const without = (o: Json, key: string) => Object.fromEntries(Object.entries(o).filter(([k]) => k !== key))

describe('chart page replies', () => {
  it('keeps a good latest page whole: candles, forming candle, tick, digits and times', async () => {
    const page = checkChartReply(await latest(), session, { ...request, before: null })
    expect(page.candles).toHaveLength(100)
    expect(page.candles[0]).toEqual(asRead({ ...candleSeries(300)[200]!, t: T0 - 100 * HOUR }))
    expect(page.currentCandle?.t).toBe(T0)
    expect(page.tick).toEqual({ bid: 1.2345, ask: 1.2347, timeMsc: T0 + 2 * HOUR })
    expect([page.digits, page.readAt, page.readDurationMs]).toEqual([5, T0, 1.5])
    expect(page.nativeTiming).toEqual({ queueMs: 0.1, connectorMs: 2, mt5ReadMs: 1.5, natvMs: 0.4 })
  })

  it('reads candles the chart engine takes as its bars without a copy, the tick volume as their volume', async () => {
    const page = checkChartReply(await latest(), session, { ...request, before: null })
    const noVolume = parseCacheReply({ status: 'hit', cache: cacheDocument(cacheKeyFor('EURUSD', 'H1'), candleSeries(3), 1) }, cacheKeyFor('EURUSD', 'H1'))!
    const bars = normalizeBars(page.candles)
    expect(bars).toHaveLength(page.candles.length)
    bars.forEach((b, k) => expect(b).toBe(page.candles[k]))
    expect(bars.map((b) => b.v)).toEqual(page.candles.map((c) => c.tickVolume))
    // Of unknown volume, they are copied with the volume unknown.
    expect(normalizeBars(noVolume.candles).map((b) => b.v)).toEqual([NaN, NaN, NaN])
  })

  const cases: Array<[string, (r: Json) => unknown, string]> = [
    ['not an object', () => [], 'chart_answer_invalid'],
    ['ok not true', (r) => ({ ...r, ok: 'true' }), 'chart_answer_invalid'],
    ['trading allowed', (r) => ({ ...r, tradingAllowed: true }), 'chart_answer_invalid'],
    ['no context', (r) => without(r, 'context'), 'chart_answer_invalid'],
    ['another session id', (r) => ({ ...r, context: { ...(r.context as Json), sessionId: 'other' } }), 'account_identity_mismatch'],
    ['another login', (r) => ({ ...r, context: { ...(r.context as Json), login: 5120342 } }), 'account_identity_mismatch'],
    ['another terminal path spelling', (r) => ({ ...r, context: { ...(r.context as Json), terminalPath: 'c:\\mt5\\terminal64.exe' } }), 'account_identity_mismatch'],
    ['another expected server', (r) => ({ ...r, expectedServer: 'KestrelMarkets-Live' }), 'account_identity_mismatch'],
    ['another source', (r) => ({ ...r, source: 'MT5 session' }), 'chart_context_mismatch'],
    ['another generation', (r) => ({ ...r, sessionGeneration: 4 }), 'chart_context_mismatch'],
    ['another symbol', (r) => ({ ...r, symbol: 'XAUUSD' }), 'chart_context_mismatch'],
    ['another timeframe', (r) => ({ ...r, timeframe: 'H4' }), 'chart_context_mismatch'],
    ['101 candles on the latest page', (r) => ({ ...r, candles: [...candlesOf(r), hostCandle({ ...candleSeries(1, T0 + 5 * HOUR)[0]! }, 'EURUSD')] }), 'chart_answer_invalid'],
    ['candles not a list', (r) => ({ ...r, candles: {} }), 'chart_answer_invalid'],
    ['digits 11', (r) => ({ ...r, symbolDigits: 11 }), 'chart_answer_invalid'],
    ['digits 2.5', (r) => ({ ...r, symbolDigits: 2.5 }), 'chart_answer_invalid'],
    ['read time 0', (r) => ({ ...r, readTimeMsc: 0 }), 'chart_answer_invalid'],
    ['read time past the largest', (r) => ({ ...r, readTimeMsc: 8_640_000_000_000_001 }), 'chart_answer_invalid'],
    ['two candles at one time', (r) => withCandle(r, 1, { timestamp: candlesOf(r)[0]!.timestamp }), 'chart_answer_invalid'],
    ['a candle of another symbol', (r) => withCandle(r, 5, { symbol: 'XAUUSD' }), 'chart_answer_invalid'],
    ['a high below the close', (r) => withCandle(r, 5, { high: 1 }), 'chart_answer_invalid'],
    ['a low above the open', (r) => withCandle(r, 5, { low: 2 }), 'chart_answer_invalid'],
    ['a negative tick volume', (r) => withCandle(r, 5, { tickVolume: -1 }), 'chart_answer_invalid'],
    ['a text price', (r) => withCandle(r, 5, { open: '1.1' }), 'chart_answer_invalid'],
    ['a candle without realVolume', (r) => ({ ...r, candles: candlesOf(r).map((c, k) => (k === 5 ? without(c, 'realVolume') : c)) }), 'chart_answer_invalid'],
    ['a forming candle at the last closed time', (r) => ({ ...r, currentCandle: candlesOf(r)[99] }), 'current_boundary_invalid'],
    ['a forming candle that is not a candle', (r) => ({ ...r, currentCandle: { timestamp: T0 } }), 'chart_answer_invalid'],
    ['a tick bid of 0', (r) => ({ ...r, tick: { bid: 0, ask: 1, timeMsc: T0 } }), 'chart_answer_invalid'],
    ['a tick ask below the bid', (r) => ({ ...r, tick: { bid: 1.2, ask: 1.1, timeMsc: T0 } }), 'chart_answer_invalid'],
  ]
  it.each(cases)('refuses a latest page with %s', async (_name, change, code) => {
    const reply = change(await latest())
    expect(codeOf(() => checkChartReply(reply, session, { ...request, before: null }))).toBe(code)
  })

  it('keeps volumes of null and a tick of null, and a duration that is not a number as null', async () => {
    const r = await latest()
    const page = checkChartReply(
      { ...withCandle(r, 0, { tickVolume: null, realVolume: null }), tick: null, readDurationMs: 'slow', timing: null },
      session,
      { ...request, before: null },
    )
    expect([page.candles[0]!.tickVolume, page.candles[0]!.realVolume, page.tick, page.readDurationMs, page.nativeTiming]).toEqual([null, null, null, null, null])
  })

  it('allows 5000 candles before a cursor, each before it, and 100 with cursor 0', async () => {
    const cursor = T0 - 10 * HOUR
    const r = await older(cursor)
    expect(checkChartReply(r, session, { ...request, before: cursor }).candles).toHaveLength(290)
    const full = { ...r, candles: candleSeries(5000, T0 - 6000 * HOUR).map((c) => hostCandle(c, 'EURUSD')) }
    expect(checkChartReply(full, session, { ...request, before: cursor }).candles).toHaveLength(5000)
    const tooMany = { ...r, candles: candleSeries(5001, T0 - 6000 * HOUR).map((c) => hostCandle(c, 'EURUSD')) }
    expect(codeOf(() => checkChartReply(tooMany, session, { ...request, before: cursor }))).toBe('chart_answer_invalid')
    const atCursor = withCandle(r, candlesOf(r).length - 1, { timestamp: cursor })
    expect(codeOf(() => checkChartReply(atCursor, session, { ...request, before: cursor }))).toBe('chart_answer_invalid')
    expect(codeOf(() => checkChartReply(full, session, { ...request, before: 0 }))).toBe('chart_answer_invalid')
  })
})

describe('tick replies', () => {
  it('keeps the tick, both candles and the read times', async () => {
    const r = checkTickReply(await tick(), session, request)
    expect(r.tick).toEqual({ bid: 1.2345, ask: 1.2347, timeMsc: T0 + 2 * HOUR })
    expect([r.closedCandle?.t, r.currentCandle?.t, r.readAt]).toEqual([T0 - HOUR, T0, T0])
  })

  const cases: Array<[string, (r: Json) => unknown]> = [
    ['ok missing', (r) => without(r, 'ok')],
    ['trading allowed', (r) => ({ ...r, tradingAllowed: true })],
    ['another account', (r) => ({ ...r, context: { ...(r.context as Json), server: 'KestrelMarkets-Live' } })],
    ['a tick without a time', (r) => ({ ...r, tick: { bid: 1.1, ask: 1.2 } })],
    ['an ask left out', (r) => ({ ...r, tick: { bid: 1.1, timeMsc: T0 } })],
    ['a closed candle at the forming time', (r) => ({ ...r, closedCandle: r.currentCandle })],
    ['a closed candle of another symbol', (r) => ({ ...r, closedCandle: { ...(r.closedCandle as Json), symbol: 'EURUSD.m' } })],
    ['read time 0', (r) => ({ ...r, readTimeMsc: 0 })],
    ['another source', (r) => ({ ...r, source: 'MT5' })],
    ['another generation', (r) => ({ ...r, sessionGeneration: 2 })],
    ['another timeframe', (r) => ({ ...r, timeframe: 'M1' })],
    ['another expected server', (r) => ({ ...r, expectedServer: 'x' })],
  ]
  it.each(cases)('refuses %s with chart_answer_invalid', async (_name, change) => {
    const reply = change(await tick())
    expect(codeOf(() => checkTickReply(reply, session, request))).toBe('chart_answer_invalid')
  })

  it('accepts a tick, forming and closed candle that are all null', async () => {
    const r = checkTickReply({ ...(await tick()), tick: null, currentCandle: null, closedCandle: null }, session, request)
    expect([r.tick, r.currentCandle, r.closedCandle]).toEqual([null, null, null])
  })
})

describe('symbol list replies', () => {
  const good = () => ({ ok: true, tradingAllowed: false, context, identity: {}, readTimeMsc: T0, symbols: [symbolRecord('EURUSD'), symbolRecord('USDJPY', false, null)] })

  it('keeps each symbol with its digits and positive figures', () => {
    const list = checkSymbolsReply({ ...good(), symbols: [symbolRecord('EURUSD'), { ...symbolRecord('X', false, 12), tickSize: 0, volumeStep: -1 }] }, session)
    expect(list.symbols[0]).toEqual({
      name: 'EURUSD',
      description: 'EURUSD description',
      digits: 5,
      tickSize: 0.00001,
      tickValue: 1,
      tickValueProfit: 1,
      tickValueLoss: 1,
      volumeMin: 0.01,
      volumeMax: 100,
      volumeStep: 0.01,
      visible: true,
    })
    expect([list.symbols[1]!.digits, list.symbols[1]!.tickSize, list.symbols[1]!.volumeStep, list.symbols[1]!.visible]).toEqual([null, null, null, false])
  })

  const entry = (change: Json) => ({ ...good(), symbols: [{ ...symbolRecord('EURUSD'), ...change }] })
  const cases: Array<[string, unknown, string]> = [
    ['tradingAllowed true', { ...good(), tradingAllowed: true }, 'chart_answer_invalid'],
    ['no read time', without(good(), 'readTimeMsc'), 'chart_answer_invalid'],
    ['another account', { ...good(), context: { ...context, login: 1 } }, 'account_identity_mismatch'],
    ['symbols not a list', { ...good(), symbols: null }, 'chart_answer_invalid'],
    ['a blank name', entry({ name: '   ' }), 'chart_answer_invalid'],
    ['a name with U+0085', entry({ name: 'EUR\u0085USD' }), 'chart_answer_invalid'],
    ['a name of 257 units', entry({ name: 'A'.repeat(257) }), 'chart_answer_invalid'],
    ['a description of 4097 units', entry({ description: 'd'.repeat(4097) }), 'chart_answer_invalid'],
    ['visible as a text', entry({ visible: 'yes' }), 'chart_answer_invalid'],
    ['digits 2.5', entry({ digits: 2.5 }), 'chart_answer_invalid'],
    ['a repeated name', { ...good(), symbols: [symbolRecord('EURUSD'), symbolRecord('EURUSD')] }, 'chart_answer_invalid'],
  ]
  it.each(cases)('refuses %s', (_name, reply, code) => {
    expect(codeOf(() => checkSymbolsReply(reply, session))).toBe(code)
  })
})

describe('cache replies', () => {
  const key = cacheKeyFor('EURUSD', 'H1')
  const rows = candleSeries(3)
  const hit = (doc: Json) => ({ status: 'hit', cache: doc })
  const doc = cacheDocument(key, rows) as Json
  const rowsOf = (d: Json) => d.closedCandles as unknown[][]
  const withRow = (i: number, row: unknown[]) => ({ ...doc, closedCandles: rowsOf(doc).map((r, k) => (k === i ? row : r)) })

  it('reads a hit of both versions, version 1 without volumes', () => {
    expect(parseCacheReply(hit(doc), key)).toEqual({ candles: rows.map(asRead), digits: 5, lastSyncTimeMsc: T0 - HOUR })
    const v1 = parseCacheReply(hit(cacheDocument(key, rows, 1) as Json), key)
    expect(v1?.candles.map((c) => [c.tickVolume, c.realVolume])).toEqual([
      [null, null],
      [null, null],
      [null, null],
    ])
  })

  const faults: Array<[string, unknown]> = [
    ['a miss', { status: 'miss' }],
    ['an invalid file', { status: 'invalid' }],
    ['a hit without a document', { status: 'hit', cache: null }],
    ['an error text', 'cache_read_failed'],
    ['schema version 3', hit({ ...doc, schemaVersion: 3 })],
    ['another source', hit({ ...doc, source: 'mt5 session read-only' })],
    ['another terminal spelling', hit({ ...doc, terminalIdentity: 'C:\\MT5\\terminal64.exe' })],
    ['another login', hit({ ...doc, login: 5120342 })],
    ['another timeframe', hit({ ...doc, timeframe: 'H4' })],
    ['digits 11', hit({ ...doc, symbolDigits: 11 })],
    ['last sync 0', hit({ ...doc, lastSyncTimeMsc: 0 })],
    ['no rows', hit({ ...doc, closedCandles: [] })],
    ['a row of five in version 2', hit(withRow(1, rowsOf(doc)[1]!.slice(0, 5)))],
    ['rows of seven in version 1', hit({ ...doc, schemaVersion: 1 })],
    ['two rows at one time', hit(withRow(1, [rows[0]!.t, ...rowsOf(doc)[1]!.slice(1)]))],
    ['a high below the open', hit(withRow(2, [rows[2]!.t, 1.2, 1.1, 1.0, 1.05, 1, 0]))],
    ['a negative volume', hit(withRow(2, [...rowsOf(doc)[2]!.slice(0, 5), -1, 0]))],
    ['an oldest time one before the first row', hit({ ...doc, oldestClosedTimeMsc: rows[0]!.t - 1 })],
    ['a newest time that is not the last row', hit({ ...doc, newestClosedTimeMsc: rows[1]!.t })],
  ]
  it.each(faults)('counts %s as a miss', (_name, reply) => {
    expect(parseCacheReply(reply, key)).toBeNull()
  })
})

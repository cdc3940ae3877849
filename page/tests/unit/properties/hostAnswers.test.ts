// Every reader of a host answer under hostile answers: it gives a checked value or refuses with
// a terminal error code, never another exception, and a checked value holds no number that is
// not finite and no object with a strange prototype.
import { describe, it, expect } from 'vitest'
import { check, expectNoPollution, expectPlain, hostile } from './hostile'
import { TerminalError, checkSessionReply, checkSnapshotReply, checkStoredAccounts, checkSwitchReply } from '../../../src/account'
import { readObservation } from '../../../src/account/processWatcher'
import { PATH, LOGIN, SERVER, session, sessionReply, snapshotReply, storedReply } from '../../../src/account/fixtures'
import { checkChartReply, checkSymbolsReply, checkTickReply, parseCacheReply } from '../../../src/market/replies'
import { SimMarket, candleSeries, cacheDocument, cacheKeyFor, liveSession, symbolRecord } from '../../../src/market/fixtures'
import { checkHistoryAnswer } from '../../../src/journal/history'
import { IDENTITY, NOW, answerFor, deal, order } from '../../../src/journal/fixtures'

const marketSession = liveSession()
const sim = new SimMarket(marketSession)
sim.setSeries('EURUSD', 'H1', candleSeries(300))
sim.symbols = [symbolRecord('EURUSD'), symbolRecord('XAUUSD', false, 2), symbolRecord('US500', true, null)]
const request = { symbol: 'EURUSD', timeframe: 'H1', sessionGeneration: 3 }
const context = marketSession.accountContext
const chartLatest = await sim.refreshAdapter().readChart({ context, ...request, beforeTimestamp: null })
const chartOlder = await sim.refreshAdapter().readChart({ context, ...request, beforeTimestamp: (chartLatest as { candles: { time_msc: number }[] }).candles[50]!.time_msc })
const tick = await sim.tickAdapter().readTick({ context, ...request })
const symbols = await sim.refreshAdapter().readSymbols(context)
const cacheKey = cacheKeyFor('EURUSD', 'H1', marketSession)

const historyRequest = { context: { ...IDENTITY, sessionId: 's-1' }, scope: 'history' as const, fromTimeSec: Math.floor((NOW - 86_400_000) / 1000), toTimeSec: Math.floor(NOW / 1000) + 10, offset: 0, limit: 50 }
const history = answerFor(historyRequest, [deal(1, NOW - 5000), deal(2, NOW - 4000, { type: 1, entry: 1, profit: -3.5 })], [order(3, NOW - 6000)])

interface AnswerReader {
  name: string
  valids: unknown[]
  read(answer: unknown): unknown
  /** Parts of the value passed through as the host gave them, left out of the check. */
  passThrough?(value: unknown): unknown
}

const stripContext = (v: unknown) => {
  const { accountContext: _c, ...rest } = v as Record<string, unknown>
  return rest
}

const readers: AnswerReader[] = [
  { name: 'session', valids: [sessionReply(), sessionReply({ env: 'Real' })], read: (a) => checkSessionReply(a, PATH), passThrough: stripContext },
  {
    name: 'switch',
    valids: [{ ...sessionReply(), switched: true }],
    read: (a) => checkSwitchReply(a, { terminalPath: PATH, login: LOGIN, server: SERVER }),
    passThrough: stripContext,
  },
  { name: 'snapshot', valids: [snapshotReply()], read: (a) => checkSnapshotReply(a, session()) },
  { name: 'stored accounts', valids: [storedReply()], read: (a) => checkStoredAccounts(a, PATH) },
  { name: 'process observation', valids: [{ status: 'running', pid: 4242, created: '133000000000000000' }, { status: 'stopped' }], read: readObservation },
  { name: 'symbol list', valids: [symbols], read: (a) => checkSymbolsReply(a, marketSession) },
  { name: 'chart page', valids: [chartLatest], read: (a) => checkChartReply(a, marketSession, { ...request, before: null }) },
  {
    name: 'older chart page',
    valids: [chartOlder],
    read: (a) => checkChartReply(a, marketSession, { ...request, before: (chartLatest as { candles: { time_msc: number }[] }).candles[50]!.time_msc }),
  },
  { name: 'tick', valids: [tick], read: (a) => checkTickReply(a, marketSession, request) },
  { name: 'chart cache', valids: [{ status: 'hit', cache: cacheDocument(cacheKey, candleSeries(40)) }, { status: 'hit', cache: cacheDocument(cacheKey, candleSeries(5), 1) }], read: (a) => parseCacheReply(a, cacheKey) },
  { name: 'trade history', valids: [history], read: (a) => checkHistoryAnswer(a, IDENTITY, historyRequest) },
]

describe('host answer readers under hostile answers', () => {
  it.each(readers.map((r) => [r.name, r] as const))('%s: a checked value or a terminal error code', async (_name, r) => {
    for (const v of r.valids) expect(() => r.read(structuredClone(v)), 'the valid answer').not.toThrow()
    await check(hostile(r.valids), (answer) => {
      let value: unknown
      try {
        value = r.read(answer)
      } catch (e) {
        expect(e).toBeInstanceOf(TerminalError)
        expect((e as TerminalError).code).toMatch(/^[a-z_]+$/)
        return
      } finally {
        expectNoPollution()
      }
      if (value !== null && value !== undefined) expectPlain(r.passThrough ? r.passThrough(value) : value)
    })
  })
})

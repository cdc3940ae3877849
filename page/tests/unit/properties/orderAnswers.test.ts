// The order client's readers of the host's order answers under hostile answers: an outcome other
// than unknown only when the answer proves it, else the unknown record of the request.
import { describe, it, expect } from 'vitest'
import { check, expectNoPollution, hostile } from './hostile'
import { LOGIN, PATH, SERVER, closeAnswer, openAnswer, readyState, tradeResult } from '../../../src/trading/fixtures'
import type { CloseRequest, OpenRequest } from '../../../src/trading/orderModel'
import { checkCloseRequest, checkOpenRequest } from '../../../src/trading/preChecks'
import { readCloseAnswer, readOpenAnswer, unknownClose, unknownOpen } from '../../../src/trading/readers'

const state = readyState()
const open = checkOpenRequest(state, { symbol: 'EURUSD', side: 'buy', volumeText: '0.1', sl: null, tp: null }, 'req-1') as OpenRequest
const UNPROVED = [0, 10008, 10010, 10011, 10012, 10031]

type Json = Record<string, unknown>
const resultOf = (a: unknown): Json => ((a as Json)?.result ?? {}) as Json

describe('order answers under hostile answers', () => {
  it('a market order: filled, partial or rejected only when the answer proves it', async () => {
    const valids = [
      openAnswer(),
      openAnswer({ outcome: 'partial', result: tradeResult({ volume: 0.05 }), executedVolume: 0.05 }),
      openAnswer({ outcome: 'rejected', result: tradeResult({ retcode: 10006, volume: 0, deal: 0, order: 0 }), executedVolume: null, executedPrice: null, dealTimeMsc: null }),
    ]
    for (const v of valids) expect(readOpenAnswer(structuredClone(v), open).outcome).not.toBe('unknown')
    await check(hostile(valids), (answer) => {
      const r = readOpenAnswer(answer, open)
      expectNoPollution()
      if (r.outcome === 'unknown') {
        expect(r).toEqual(unknownOpen(open))
        return
      }
      const a = answer as Json
      const res = resultOf(a)
      expect([a.outcome, a.requestId, a.terminalPath, a.login, a.server, a.symbol, a.side]).toEqual([r.outcome, 'req-1', PATH, LOGIN, SERVER, 'EURUSD', 'buy'])
      expect(Number.isInteger(res.retcode)).toBe(true)
      const volume = res.volume as number
      if (r.outcome === 'filled') expect([res.retcode, Math.abs(volume - open.volume) <= 1e-9]).toEqual([10009, true])
      if (r.outcome === 'partial') expect([10009, 10010].includes(res.retcode as number) && volume > 0 && volume < open.volume).toBe(true)
      // A zero may come as -0; the record holds it as 0.
      if (r.outcome === 'rejected') expect([res.deal === 0, res.volume === 0, UNPROVED.includes(res.retcode as number) || res.retcode === 10009]).toEqual([true, true, false])
      if (r.outcome !== 'rejected') expect([r.executedVolume, r.deal]).toEqual([volume, res.deal === 0 ? 0 : res.deal])
    })
  })

  it('a close: an outcome other than unknown only for its own ticket and account', async () => {
    const close = checkCloseRequest(state, closeAnswer().ticket) as CloseRequest
    const valids = [closeAnswer(), closeAnswer({ outcome: 'rejected', result: tradeResult({ retcode: 10006, volume: 0, deal: 0, order: 0 }), remainingVolume: 0.1 })]
    await check(hostile(valids), (answer) => {
      const r = readCloseAnswer(answer, close)
      expectNoPollution()
      // An unknown close keeps what of the answer could be read beside it.
      expect(r.ticket).toBe(close.ticket)
      if (r.outcome === 'unknown') return void expect(Object.keys(r)).toEqual(Object.keys(unknownClose(close.ticket)))
      const a = answer as Json
      expect([a.outcome, a.ticket, a.terminalPath, a.login, a.server]).toEqual([r.outcome, close.ticket, PATH, LOGIN, SERVER])
      expect(Number.isInteger(resultOf(a).retcode)).toBe(true)
      if (r.outcome === 'closed') expect([resultOf(a).retcode, a.remainingVolume === 0]).toEqual([10009, true])
      if (r.outcome === 'rejected') expect(a.remainingVolume === a.volume).toBe(true)
    })
  })
})

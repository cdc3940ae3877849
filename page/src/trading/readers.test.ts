import { describe, expect, it } from 'vitest'
import { sendOpen } from './calls'
import { LOGIN, ORDER, PATH, POSITION, SERVER, closeAnswer, openAnswer, readyState, sltpAnswer, tradeResult } from './fixtures'
import type { OpenRequest, PendingRequest } from './orderModel'
import { checkCloseAllRequest, checkCloseRequest, checkOpenRequest, checkPendingChangeRequest, checkSltpRequest } from './preChecks'
import {
  readCancelAnswer,
  readCloseAllAnswer,
  readCloseAnswer,
  readOpenAnswer,
  readPendingAnswer,
  readPendingChangeAnswer,
  readSltpAnswer,
} from './readers'

const state = readyState()
const ids = { terminalPath: PATH, login: LOGIN, server: SERVER }
const open = checkOpenRequest(state, { symbol: 'EURUSD', side: 'buy', volumeText: '0.1', sl: null, tp: null }, 'req-1') as OpenRequest

describe('market order answers', () => {
  it.each([
    ['a full fill', {}, 'filled'],
    ['a fill 5e-10 over the volume', { result: tradeResult({ volume: 0.1000000005 }) }, 'filled'],
    ['a partial fill', { outcome: 'partial', result: tradeResult({ volume: 0.05 }) }, 'partial'],
    ['done in part', { outcome: 'partial', result: tradeResult({ retcode: 10010, volume: 0.04 }) }, 'partial'],
    ['"filled" with less volume than asked', { result: tradeResult({ volume: 0.05 }) }, 'unknown'],
    ['"filled" with more volume than asked', { result: tradeResult({ volume: 0.2 }) }, 'unknown'],
    ['done in part at the full volume', { outcome: 'partial', result: tradeResult({ retcode: 10010 }) }, 'unknown'],
    ['a refusal without a deal', { outcome: 'rejected', result: tradeResult({ retcode: 10006, volume: 0, deal: 0, order: 0 }) }, 'rejected'],
    ['a refusal with a deal', { outcome: 'rejected', result: tradeResult({ retcode: 10006, volume: 0 }) }, 'unknown'],
    ['"placed"', { outcome: 'rejected', result: tradeResult({ retcode: 10008, volume: 0, deal: 0 }) }, 'unknown'],
    ['retcode 0', { outcome: 'rejected', result: tradeResult({ retcode: 0, volume: 0, deal: 0 }) }, 'unknown'],
    ['the host saying unknown', { outcome: 'unknown' }, 'unknown'],
    ['no trade result', { result: null }, 'unknown'],
    ['another request id', { requestId: 'req-2' }, 'unknown'],
    ['another login', { login: LOGIN + 1 }, 'unknown'],
    ['the path in other case', { terminalPath: PATH.toLowerCase() }, 'unknown'],
    ['a retcode of 1.5', { result: tradeResult({ retcode: 1.5 }) }, 'unknown'],
    ['a comment of 129 characters', { result: tradeResult({ comment: 'x'.repeat(129) }) }, 'unknown'],
    ['a comment with a line feed', { result: tradeResult({ comment: 'a\nb' }) }, 'unknown'],
    ['a negative price', { result: tradeResult({ price: -1 }) }, 'unknown'],
    ['not an object', null, 'unknown'],
  ])('%s', (_, over, outcome) => {
    expect(readOpenAnswer(over === null ? 'filled' : openAnswer(over), open).outcome).toBe(outcome)
  })

  it('keeps what a fill proves and nothing else', () => {
    expect(readOpenAnswer(openAnswer(), open)).toEqual({
      outcome: 'filled',
      requestId: 'req-1',
      symbol: 'EURUSD',
      side: 'buy',
      volumeText: '0.1',
      retcode: 10009,
      order: 900001,
      deal: 800001,
      comment: 'Request executed',
      executedVolume: 0.1,
      executedPrice: 1.0855,
      dealTimeMsc: 1798356004000,
      dealTimeError: null,
      positionId: 900001,
    })
    const refused = readOpenAnswer(openAnswer({ outcome: 'rejected', result: tradeResult({ retcode: 10019, volume: 0, deal: 0, order: 0 }) }), open)
    expect(refused).toMatchObject({ outcome: 'rejected', retcode: 10019, executedVolume: null, executedPrice: null, positionId: null })
  })

  it.each([
    [{ dealTimeMsc: null, dealTimeError: 'deal_not_found' }, null, 'deal_not_found'],
    [{ dealTimeMsc: null, dealTimeError: 'timeout' }, null, 'deal_time_invalid'],
    [{ dealTimeMsc: 1.5, dealTimeError: 'deal_not_found' }, null, 'deal_time_invalid'],
    [{ dealTimeMsc: 0 }, null, 'deal_time_invalid'],
  ])('a deal time of %j', (over, msc, error) => {
    expect(readOpenAnswer(openAnswer(over), open)).toMatchObject({ outcome: 'filled', dealTimeMsc: msc, dealTimeError: error })
  })

  it('reads a refusal whose zeros came as -0 with plain zeros', () => {
    const r = readOpenAnswer(openAnswer({ outcome: 'rejected', result: tradeResult({ retcode: 10006, volume: -0, deal: -0, order: -0 }), executedVolume: null, executedPrice: null, dealTimeMsc: null }), open)
    expect(r).toMatchObject({ outcome: 'rejected', deal: 0, order: 0 })
    expect([Object.is(r.deal, -0), Object.is(r.order, -0)]).toEqual([false, false])
  })

  it('takes a position id only when it is one', () => {
    expect(readOpenAnswer(openAnswer({ positionId: 0 }), open).positionId).toBeNull()
  })

  it('gives unknown when the reader cannot take the answer apart', async () => {
    const hostile = openAnswer()
    Object.defineProperty(hostile, 'result', {
      get() {
        throw new Error('boom')
      },
    })
    expect(await sendOpen(open, () => Promise.resolve(hostile))).toEqual({ ok: true, outcome: expect.objectContaining({ outcome: 'unknown', retcode: null }) })
    expect(await sendOpen(open, () => Promise.reject('trade_queue_timeout'))).toEqual({ ok: false, code: 'trade_queue_timeout' })
  })
})

describe('pending order answers', () => {
  const request: PendingRequest = { ...open, kind: 'buy_limit', price: 1.1, expiration: null } as unknown as PendingRequest
  const answer = (over: Record<string, unknown>) => ({
    ...ids,
    outcome: 'placed',
    requestId: 'req-1',
    symbol: 'EURUSD',
    kind: 'buy_limit',
    volumeText: '0.1',
    volume: 0.1,
    price: 1.1,
    result: tradeResult({ order: 123456, deal: 0, volume: 0, price: 0 }),
    order: 123456,
    ...over,
  })
  it.each([
    ['placed', {}, 'placed', 123456],
    ['placed with a deal', { result: tradeResult({ order: 123456, deal: 5 }) }, 'unknown', null],
    ['10008 without an order', { result: tradeResult({ retcode: 10008, order: 0, deal: 0 }) }, 'unknown', null],
    ['refused', { outcome: 'rejected', result: tradeResult({ retcode: 10015, order: 0, deal: 0 }) }, 'rejected', null],
    ['done in part', { outcome: 'rejected', result: tradeResult({ retcode: 10010, order: 0, deal: 0 }) }, 'unknown', null],
    ['a price off in its last bit', { price: 1.1000000000000003 }, 'unknown', null],
  ])('%s', (_, over, outcome, order) => {
    expect(readPendingAnswer(answer(over), request)).toMatchObject({ outcome, order })
  })
})

describe('close answers', () => {
  const request = checkCloseRequest(state, POSITION) as Exclude<ReturnType<typeof checkCloseRequest>, { error: string }>
  it.each([
    ['closed', {}, 'closed'],
    ['"closed" done in part', { result: tradeResult({ retcode: 10010 }) }, 'unknown'],
    ['"closed" with no remaining volume', { remainingVolume: null }, 'unknown'],
    ['partial with no remaining volume', { outcome: 'partial', remainingVolume: null }, 'partial'],
    ['partial with all still open', { outcome: 'partial', remainingVolume: 0.1 }, 'unknown'],
    ['rejected with all still open', { outcome: 'rejected', remainingVolume: 0.1, result: tradeResult({ retcode: 10013 }) }, 'rejected'],
    ['rejected with a little closed', { outcome: 'rejected', remainingVolume: 0.0999 }, 'unknown'],
    ['no trade result', { result: null }, 'unknown'],
  ])('%s', (_, over, outcome) => {
    expect(readCloseAnswer(closeAnswer(over), request).outcome).toBe(outcome)
  })

  it('keeps the fields it read when only the outcome is unproved, and none when a field is malformed', () => {
    expect(readCloseAnswer(closeAnswer({ result: null }), request)).toMatchObject({ symbol: 'EURUSD', side: 'buy', volume: 0.1, retcode: null, remainingVolume: 0 })
    for (const over of [{ remainingVolume: -1 }, { remainingVolume: undefined }, { ticket: POSITION + 1 }]) {
      expect(readCloseAnswer(closeAnswer(over), request)).toMatchObject({ outcome: 'unknown', symbol: null, volume: null })
    }
  })

  it('reads a bulk close entry by entry, in ticket order', () => {
    const all = { ...(checkCloseAllRequest(state) as Parameters<typeof readCloseAllAnswer>[1]), tickets: [POSITION, 7, 8] }
    const answer = {
      results: [closeAnswer(), { sent: false, ticket: 7, error: 'position_not_found', ...ids }, closeAnswer({ ticket: 9 })],
    }
    expect(readCloseAllAnswer(answer, all).map((e) => (e.kind === 'failed' ? e.code : e.result.outcome))).toEqual(['closed', 'position_not_found', 'unknown'])
    const short = readCloseAllAnswer({ results: answer.results.slice(0, 2) }, all)
    expect(short.map((e) => e.kind === 'done' && e.result)).toEqual([7, 7, 7].map((_, i) => expect.objectContaining({ ticket: all.tickets[i], outcome: 'unknown' })))
  })
})

describe('SL/TP answers', () => {
  const request = checkSltpRequest(state, POSITION, 1.055, 1.08499) as Exclude<ReturnType<typeof checkSltpRequest>, { error: string }>
  it('is done with a confirmation when the levels read back are the ones asked for', () => {
    expect(readSltpAnswer(sltpAnswer(1.055, 1.08499), request)).toEqual({
      outcome: 'done',
      ticket: POSITION,
      sl: 1.055,
      tp: 1.08499,
      retcode: 10009,
      comment: 'Request executed',
      confirmed: {
        positionId: POSITION,
        symbol: 'EURUSD',
        before: { sl: 1.05302, tp: 1.08499 },
        after: { sl: 1.055, tp: 1.08499 },
        levelImpact: { currency: 'USD', before: { sl: -127.9, tp: 191.8 }, after: { sl: -100, tp: 191.8 } },
        updatedAt: 1798356004100,
        sendAt: 1798356004000,
        readAt: 1798356004200,
      },
    })
  })

  it.each([
    ['levels read back that the host sent but the page did not ask for', sltpAnswer(1.06, 1.08499), 'unknown'],
    ['a stop 5e-10 off', sltpAnswer(1.055, 1.08499, { after: { sl: 1.0550000005, tp: 1.08499 } }), 'done'],
    ['nothing read back', sltpAnswer(1.055, 1.08499, { after: null }), 'unknown'],
    ['"done" with another retcode', sltpAnswer(1.055, 1.08499, { result: { retcode: 10006, order: 0, deal: 0, comment: '' } }), 'unknown'],
    ['refused', sltpAnswer(1.055, 1.08499, { outcome: 'rejected', result: { retcode: 10016, order: 0, deal: 0, comment: 'Invalid stops' }, after: { sl: 1.05302, tp: 1.08499 } }), 'rejected'],
    ['refused with nothing read back', sltpAnswer(1.055, 1.08499, { outcome: 'rejected', result: { retcode: 10016, order: 0, deal: 0, comment: '' }, after: null }), 'unknown'],
  ])('%s', (_, answer, outcome) => {
    expect(readSltpAnswer(answer, request).outcome).toBe(outcome)
  })

  it.each([
    ['the impact in another currency', { levelImpact: { currency: 'EUR', before: { sl: 1, tp: 2 }, after: { sl: 1, tp: 2 } } }, 'levelImpact'],
    ['an update time of 0', { updatedAt: 0 }, 'updatedAt'],
  ])('drops %s from the confirmation', (_, over, key) => {
    const r = readSltpAnswer(sltpAnswer(1.055, 1.08499, over), request)
    expect(r.confirmed).toBeDefined()
    expect(r.confirmed).not.toHaveProperty(key)
  })

  it.each([
    ['before equal to after', { before: { sl: 1.055, tp: 1.08499 } }],
    ['receipt before sending', { receiptTimeMsc: 1798356003999 }],
    ['a blank symbol', { symbol: ' ' }],
    ['position id 0', { positionId: 0 }],
  ])('gives no confirmation with %s', (_, over) => {
    const r = readSltpAnswer(sltpAnswer(1.055, 1.08499, over), request)
    expect([r.outcome, r.confirmed]).toEqual(['done', undefined])
  })
})

describe('pending change and cancel answers', () => {
  const request = checkPendingChangeRequest(state, ORDER, 1.1, 0, 0) as Exclude<ReturnType<typeof checkPendingChangeRequest>, { error: string }>
  const change = (over: Record<string, unknown>) => ({
    ...ids,
    outcome: 'done',
    ticket: ORDER,
    symbol: 'GBPUSD',
    side: 'buy',
    kind: 'buy_limit',
    orderType: 2,
    price: 1.1,
    sl: 0,
    tp: 0,
    result: { retcode: 10009, order: ORDER, deal: 0, volume: 0, price: 0, comment: '' },
    after: { price: 1.1, sl: 0, tp: 0 },
    ...over,
  })
  it.each([
    ['done', {}, 'done'],
    ['a price 5e-11 off', { after: { price: 1.10000000005, sl: 0, tp: 0 } }, 'done'],
    ['a price 1e-7 off', { after: { price: 1.1000001, sl: 0, tp: 0 } }, 'unknown'],
    ['a stop read back where none was asked', { after: { price: 1.1, sl: 1e-8, tp: 0 } }, 'unknown'],
    ['refused', { outcome: 'rejected', result: { retcode: 10013, order: 0, deal: 0, comment: '' } }, 'rejected'],
    ['refused with retcode 10009', { outcome: 'rejected' }, 'unknown'],
    ['another kind echoed', { kind: 'sell_limit' }, 'unknown'],
  ])('change %s', (_, over, outcome) => {
    expect(readPendingChangeAnswer(change(over), request).outcome).toBe(outcome)
  })

  const cancel = { ...request, ticket: ORDER }
  const cancelAnswer = (over: Record<string, unknown>) => ({
    ...ids,
    outcome: 'cancelled',
    ticket: ORDER,
    symbol: 'GBPUSD',
    side: 'buy',
    volume: 0.1,
    orderType: 2,
    result: { retcode: 10009, order: ORDER, deal: 0, volume: 0, price: 0, comment: 'Request executed' },
    ...over,
  })
  it.each([
    ['cancelled', {}, 'cancelled'],
    ['"cancelled" with another retcode', { result: { retcode: 10013, order: 0, deal: 0, comment: '' } }, 'unknown'],
    ['refused', { outcome: 'rejected', result: { retcode: 10013, order: 0, deal: 0, comment: '' } }, 'rejected'],
    ['refused with retcode 10009', { outcome: 'rejected' }, 'unknown'],
    ['no symbol', { symbol: '' }, 'unknown'],
  ])('cancel %s', (_, over, outcome) => {
    expect(readCancelAnswer(cancelAnswer(over), cancel).outcome).toBe(outcome)
  })
})

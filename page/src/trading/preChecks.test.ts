import { describe, expect, it } from 'vitest'
import type { LiveAccountsState } from '../account/accountsState'
import { ORDER, POSITION, readyState } from './fixtures'
import {
  checkCancelRequest,
  checkCloseAllRequest,
  checkCloseRequest,
  checkOpenRequest,
  checkPendingChangeRequest,
  checkPendingRequest,
  checkSltpRequest,
} from './preChecks'

const ready = readyState()
const account = ready.accounts[0]!

function withAccount(change: Partial<typeof account>): LiveAccountsState {
  return { ...ready, accounts: [{ ...account, ...change }] }
}

function withOrder(change: Record<string, unknown>): LiveAccountsState {
  const snapshot = account.snapshot!
  return withAccount({ snapshot: { ...snapshot, orders: [{ ...snapshot.orders[0]!, ...change }] } })
}

const states: [string, LiveAccountsState, string][] = [
  ['restoring', { ...ready, restoring: true }, 'switch_in_progress'],
  ['switching', { ...ready, switching: { key: 'k', terminalPath: 'p', login: 1, server: 's' } }, 'switch_in_progress'],
  ['no active account', { ...ready, activeKey: null }, 'account_unavailable'],
  ['mismatch', withAccount({ mismatch: { login: 1, server: 'x' } }), 'account_identity_mismatch'],
]

const errorOf = (r: object) => ('error' in r ? (r as { error: string }).error : null)

describe('account checks', () => {
  it.each(states)('%s refuses every request with its code', (_, state, code) => {
    expect(errorOf(checkOpenRequest(state, { symbol: 'EURUSD', side: 'buy', volumeText: '0.1', sl: null, tp: null }, 'r1'))).toBe(code)
    expect(errorOf(checkCloseRequest(state, POSITION))).toBe(code)
    expect(errorOf(checkCloseAllRequest(state))).toBe(code)
    expect(errorOf(checkCancelRequest(state, ORDER))).toBe(code)
  })

  it('asks ticket commands, not new orders, for a snapshot of the session account', () => {
    const snapshot = account.snapshot!
    const other = [
      withAccount({ snapshot: null }),
      withAccount({ snapshot: { ...snapshot, account: { ...snapshot.account, login: 1 } } }),
      withAccount({ snapshot: { ...snapshot, account: { ...snapshot.account, server: 'Other' } } }),
    ]
    for (const state of other) {
      expect(errorOf(checkCloseRequest(state, POSITION))).toBe('account_identity_mismatch')
      expect(errorOf(checkOpenRequest(state, { symbol: 'EURUSD', side: 'buy', volumeText: '0.1', sl: null, tp: null }, 'r1'))).toBeNull()
    }
    const upper = withAccount({ snapshot: { ...snapshot, account: { ...snapshot.account, terminalPath: snapshot.account.terminalPath.toUpperCase() } } })
    expect(errorOf(checkCloseRequest(upper, POSITION))).toBeNull()
  })
})

describe('market and pending orders', () => {
  const open = { symbol: 'EURUSD', side: 'buy', volumeText: '0.1', sl: null, tp: null }
  it.each([
    ['symbol with a blank', { symbol: 'EUR USD' }, 'r1', 'symbol_invalid'],
    ['symbol of 65 characters', { symbol: 'X'.repeat(65) }, 'r1', 'symbol_invalid'],
    ['side in capitals', { side: 'Buy' }, 'r1', 'side_invalid'],
    ['volume with a comma', { volumeText: '0,1' }, 'r1', 'volume_invalid'],
    ['volume above 500', { volumeText: '500.00000001' }, 'r1', 'volume_invalid'],
    ['request id with a dot', {}, 'r.1', 'request_id_invalid'],
    ['stop loss of 0', { sl: 0 }, 'r1', 'stop_invalid'],
    ['negative take profit', { tp: -1 }, 'r1', 'stop_invalid'],
  ])('%s', (_, change, id, code) => {
    expect(errorOf(checkOpenRequest(ready, { ...open, ...change }, id))).toBe(code)
  })

  it('gives the checked market request with the session identity and context', () => {
    const r = checkOpenRequest(ready, { ...open, volumeText: '000.5', sl: 1.08 }, 'r1')
    expect(r).toMatchObject({ accountKey: ready.activeKey, epoch: 0, login: 5120341, volume: 0.5, sl: 1.08, tp: null, requestId: 'r1' })
    expect(r).toHaveProperty('context', account.session.accountContext)
  })

  const pending = { symbol: 'EURUSD', kind: 'buy_limit', volumeText: '0.1', price: 1.1, sl: null, tp: null, expiration: null }
  it.each([
    ['kind with a hyphen', { kind: 'buy-limit' }, 'kind_invalid'],
    ['volume ending in a point', { volumeText: '5.' }, 'volume_invalid'],
    ['price of 0', { price: 0 }, 'price_invalid'],
    ['wrong-side stop of -1', { sl: -1, tp: 1.0 }, 'stop_invalid'],
    ['expiration 0', { expiration: 0 }, 'expiration_invalid'],
    ['expiration 1.5', { expiration: 1.5 }, 'expiration_invalid'],
    ['buy limit with sl at the price', { sl: 1.1 }, 'stop_side_invalid'],
    ['buy limit with tp below', { tp: 1.09 }, 'stop_side_invalid'],
    ['sell stop with tp above', { kind: 'sell_stop', tp: 1.2 }, 'stop_side_invalid'],
  ])('%s', (_, change, code) => {
    expect(errorOf(checkPendingRequest(ready, { ...pending, ...change }, 'r1'))).toBe(code)
  })

  it('passes a buy limit with its stops on their sides', () => {
    expect(checkPendingRequest(ready, { ...pending, sl: 1.09, tp: 1.12, expiration: 1 }, 'r1')).toMatchObject({ kind: 'buy_limit', price: 1.1, expiration: 1 })
  })
})

describe('ticket commands', () => {
  it.each([
    ['close of ticket 0', () => checkCloseRequest(ready, 0), 'close_request_invalid'],
    ['close of an unknown ticket', () => checkCloseRequest(ready, 7), 'position_not_found'],
    ['close all without positions', () => checkCloseAllRequest(withAccount({ snapshot: { ...account.snapshot!, positions: [] } })), 'no_positions'],
    ['SL/TP of a fractional ticket', () => checkSltpRequest(ready, 1.5, 1, 2), 'sltp_request_invalid'],
    ['SL/TP above 1e9', () => checkSltpRequest(ready, POSITION, 1e9 + 1, 0), 'sltp_request_invalid'],
    ['SL/TP of an unknown position', () => checkSltpRequest(ready, 7, 0, 0), 'position_not_found'],
    ['a buy take profit below the open price', () => checkSltpRequest(ready, POSITION, 1.05302, 1.06), 'sltp_wrong_side'],
    ['a buy stop loss above the open price', () => checkSltpRequest(ready, POSITION, 1.07, 0), 'sltp_wrong_side'],
    ['the levels it has', () => checkSltpRequest(ready, POSITION, 1.05302 + 1e-12, 1.08499), 'sltp_unchanged'],
    ['a pending change of price 0', () => checkPendingChangeRequest(ready, ORDER, 0, 0, 0), 'modify_pending_request_invalid'],
    ['a pending change of an unknown order', () => checkPendingChangeRequest(ready, 7, 1.2, 0, 0), 'order_not_found'],
    ['a pending change of a stop limit', () => checkPendingChangeRequest(withOrder({ type: 6 }), ORDER, 1.2, 0, 0), 'order_not_pending'],
    ['a pending change without a current price', () => checkPendingChangeRequest(withOrder({ currentPrice: 0 }), ORDER, 1.2, 0, 0), 'price_side_invalid'],
    ['a buy limit moved above the market', () => checkPendingChangeRequest(ready, ORDER, 1.27, 0, 0), 'price_side_invalid'],
    ['a buy limit whose stop is above the new price', () => checkPendingChangeRequest(ready, ORDER, 1.25, 1.255, 0), 'stop_side_invalid'],
    ['a pending change to its own levels', () => checkPendingChangeRequest(ready, ORDER, 1.25492, 1.2499, 1.26495), 'modify_pending_unchanged'],
    ['a cancel of ticket -1', () => checkCancelRequest(ready, -1), 'cancel_request_invalid'],
    ['a cancel of a position ticket', () => checkCancelRequest(ready, POSITION), 'order_not_found'],
  ])('%s', (_, run, code) => {
    expect(errorOf(run())).toBe(code)
  })

  it('gives the requests with their fields', () => {
    expect(checkCloseAllRequest(ready)).toMatchObject({ tickets: [POSITION] })
    expect(checkSltpRequest(ready, POSITION, 0, 1.09)).toMatchObject({ ticket: POSITION, sl: 0, tp: 1.09, currency: 'USD' })
    expect(checkPendingChangeRequest(ready, ORDER, 1.25, 0, 0)).toMatchObject({ ticket: ORDER, kind: 'buy_limit', price: 1.25 })
    expect(checkCancelRequest(ready, ORDER)).toMatchObject({ ticket: ORDER })
  })
})

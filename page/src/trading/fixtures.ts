// A ready account with one buy position and one buy limit, and host answers to the order
// commands as the host writes them, for the order tests.
import { initialLiveAccountsState, liveAccountsReducer, type LiveAccountsState } from '../account/accountsState'
import { checkSnapshotReply } from '../account/client'
import { PATH, LOGIN, SERVER, session, snapshotReply } from '../account/fixtures'
import type { OrderSource } from './orderModel'

export { PATH, LOGIN, SERVER }

/** The simulated default account, connected and read once: EURUSD buy 51200159, GBPUSD buy limit 51200163. */
export function readyState(): LiveAccountsState {
  const s = session()
  let state = liveAccountsReducer(initialLiveAccountsState(), { type: 'terminalAdded', terminalPath: PATH })
  state = liveAccountsReducer(state, { type: 'connected', session: s, activate: true })
  const key = state.activeKey!
  return liveAccountsReducer(state, { type: 'snapshot', key, snapshot: checkSnapshotReply(snapshotReply(s), s), epoch: state.epoch })
}

export const POSITION = 51200159
export const ORDER = 51200163

export function liveSource(state: LiveAccountsState = readyState(), onPlatformAlert: OrderSource['onPlatformAlert'] = null): OrderSource {
  const key = state.activeKey
  return {
    mode: 'live',
    state,
    account: key === null ? { kind: 'none' } : { kind: 'ready', key, epoch: state.epoch },
    onPlatformAlert,
  }
}

const ids = { terminalPath: PATH, login: LOGIN, server: SERVER }

export function tradeResult(over: Record<string, unknown> = {}) {
  return { retcode: 10009, order: 900001, deal: 800001, volume: 0.1, price: 1.0855, comment: 'Request executed', ...over }
}

export function openAnswer(over: Record<string, unknown> = {}) {
  return {
    ...ids,
    outcome: 'filled',
    requestId: 'req-1',
    symbol: 'EURUSD',
    side: 'buy',
    volumeText: '0.1',
    volume: 0.1,
    sl: null,
    tp: null,
    result: tradeResult(),
    executedVolume: 0.1,
    executedPrice: 1.0855,
    dealTimeMsc: 1798356004000,
    dealTimeError: null,
    positionId: 900001,
    ...over,
  }
}

export function closeAnswer(over: Record<string, unknown> = {}) {
  return {
    ...ids,
    outcome: 'closed',
    ticket: POSITION,
    symbol: 'EURUSD',
    side: 'buy',
    volume: 0.1,
    result: tradeResult({ deal: 800002 }),
    remainingVolume: 0,
    ...over,
  }
}

export function sltpAnswer(sl: number, tp: number, over: Record<string, unknown> = {}) {
  return {
    ...ids,
    outcome: 'done',
    ticket: POSITION,
    symbol: 'EURUSD',
    side: 'buy',
    sl,
    tp,
    result: { retcode: 10009, order: 0, deal: 0, comment: 'Request executed' },
    after: { sl, tp },
    before: { sl: 1.05302, tp: 1.08499 },
    positionId: POSITION,
    levelImpact: { currency: 'USD', before: { sl: -127.9, tp: 191.8 }, after: { sl: -100, tp: 191.8 } },
    updatedAt: 1798356004100,
    sendAt: 1798356004000,
    receiptTimeMsc: 1798356004200,
    ...over,
  }
}

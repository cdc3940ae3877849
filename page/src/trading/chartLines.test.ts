import { describe, expect, it } from 'vitest'
import type { LiveAccountsState } from '../account/accountsState'
import type { LivePosition, LiveSnapshot } from '../account/client'
import type { HistoryDeal, TradeHistory } from '../journal'
import { checkPositionAction, decorateTradeLines, mergeTradeLines, perUnitOf, tradeLineFromFill, tradeLinesFromSnapshot, type DecorateInput, type PerUnitCache } from './chartLines'
import { CHART_TRADE_TEXT } from './chartTradeText'
import { buildTradeMarkers, signedAmount } from './closedMarkers'
import { closeStatusText, pendingStatusText, sltpStatusText } from './labelStatus'
import type { OpenOutcome, SltpStatus } from './orderModel'
import type { MarketEntry } from './runners'

const KEY = '["c:/mt5/terminal64.exe",1001,"Demo"]'

const position = (over: Partial<LivePosition> = {}): LivePosition => ({
  ticket: 7,
  positionId: 7,
  symbol: 'EURUSD',
  side: 'buy',
  volume: 0.1,
  openPrice: 1.1,
  currentPrice: 1.101,
  sl: 1.09,
  tp: 1.12,
  profit: 10,
  swap: 0,
  openedAt: 1000,
  ...over,
})

function stateWith(positions: LivePosition[], over: Partial<LiveAccountsState> = {}, orders: LiveSnapshot['orders'] = []): LiveAccountsState {
  const snapshot = { account: { terminalPath: 'c:/mt5/terminal64.exe', login: 1001, server: 'Demo' }, readAt: 5000, positions, orders, currency: 'USD' } as unknown as LiveSnapshot
  return {
    terminals: [],
    accounts: [{ key: KEY, snapshot, mismatch: null } as never],
    activeKey: KEY,
    failures: [],
    restoring: false,
    switching: null,
    switchFailure: null,
    epoch: 1,
    ...over,
  }
}

function fill(over: Partial<OpenOutcome> = {}, accountKey = KEY): MarketEntry {
  const result: OpenOutcome = {
    outcome: 'filled',
    requestId: 'r1',
    symbol: 'EURUSD',
    side: 'buy',
    volumeText: '0.1',
    retcode: 10009,
    order: 7,
    deal: 70,
    comment: null,
    executedVolume: 0.1,
    executedPrice: 1.1,
    dealTimeMsc: 4000,
    dealTimeError: null,
    positionId: 7,
    ...over,
  }
  return { requestId: 'r1', side: 'buy', symbol: 'EURUSD', volumeText: '0.1', status: { requestId: 'r1', accountKey, kind: 'done', result } }
}

const decorate = (over: Partial<DecorateInput> = {}): DecorateInput => ({
  accountKey: KEY,
  snap: null,
  symbol: 'EURUSD',
  sltp: null,
  sltpSeenAt: 0,
  pendingChange: null,
  pendingSeenAt: 0,
  canClose: true,
  canChangeLevels: true,
  canCancel: true,
  canChangePending: true,
  perUnit: new Map(),
  now: 9000,
  ...over,
})

describe('lines from fills', () => {
  it.each([
    ['a rejected order', fill({ outcome: 'rejected' }), 'not_executed'],
    ['another account', fill({}, 'other'), 'other_account'],
    ['no deal', fill({ deal: 0 }), 'deal_missing'],
    ['no price', fill({ executedPrice: null }), 'price_missing'],
    ['no time the host could read', fill({ dealTimeMsc: null, dealTimeError: 'deal_missing' }), 'deal_time:deal_missing'],
    ['no time at all', fill({ dealTimeMsc: null }), 'deal_time:deal_time_missing'],
  ])('names why %s is not drawn', (_, entry, reason) => {
    expect(tradeLineFromFill(entry, KEY, [])).toEqual({ reason })
  })

  it('takes a missing deal time from the history deal of that ticket and symbol', () => {
    const r = tradeLineFromFill(fill({ dealTimeMsc: null, positionId: null }), KEY, [{ ticket: 70, symbol: 'EURUSD', time: 3500 }])
    expect(r).toMatchObject({ line: { deal: 70, timeMs: 3500, position: 7, price: 1.1, volume: 0.1 } })
  })

  it('draws a fill before its snapshot once, not twice when the snapshot lists it, and drops it at once when closed', () => {
    const line = (tradeLineFromFill(fill(), KEY, []) as { line: never }).line
    const early = { fill: { entry: fill(), seenAt: 6000 }, line }
    const before = tradeLinesFromSnapshot(stateWith([]), KEY, 'EURUSD')
    expect(mergeTradeLines(before, [early], KEY, null, null).lines.map((l) => l.deal)).toEqual([70])
    const after = tradeLinesFromSnapshot(stateWith([position()]), KEY, 'EURUSD')
    expect(mergeTradeLines(after, [early], KEY, null, null).lines.map((l) => l.deal)).toEqual([7])
    // Seen before the snapshot was read: the snapshot would show it, so it is not drawn from the fill.
    const seenEarlier = { ...early, fill: { ...early.fill, seenAt: 4000 } }
    expect(mergeTradeLines(before, [seenEarlier], KEY, null, null).lines).toEqual([])
    const closed = { ticket: 7, accountKey: KEY, kind: 'done', result: { outcome: 'closed' } } as never
    const merged = mergeTradeLines(after, [early], KEY, closed, null)
    expect([merged.lines, merged.closedFills]).toEqual([[], ['r1']])
  })

  it('draws nothing from the snapshot while switching, for another account or a mismatch', () => {
    expect(tradeLinesFromSnapshot(stateWith([position()], { switching: {} as never }), KEY, 'EURUSD')).toBeNull()
    expect(tradeLinesFromSnapshot(stateWith([position()]), 'other', 'EURUSD')).toBeNull()
    const mismatch = stateWith([position()])
    mismatch.accounts = [{ ...mismatch.accounts[0]!, mismatch: { login: 2, server: 'x' } }]
    expect(tradeLinesFromSnapshot(mismatch, KEY, 'EURUSD')).toBeNull()
  })
})

describe('decorating', () => {
  const snap = tradeLinesFromSnapshot(stateWith([position()], {}, [{ ticket: 9, type: 3, symbol: 'EURUSD', volume: 0.2, price: 1.2, currentPrice: 1.1, sl: 0, tp: 1.15, state: 1, setupAt: 0 }, { ticket: 10, type: 6, symbol: 'EURUSD' } as never]), KEY, 'EURUSD')!
  const sltp = (kind: string, outcome?: string): SltpStatus => ({ ticket: 7, sl: 1.08, tp: 0, accountKey: KEY, kind, ...(outcome ? { result: { outcome } } : {}) }) as never

  it.each([
    ['sending', sltp('sending'), 0, [1.08, 0]],
    ['done, not read back', sltp('done', 'done'), 6000, [1.08, 0]],
    ['done and read back', sltp('done', 'done'), 4000, [1.09, 1.12]],
    ['refused', sltp('done', 'rejected'), 6000, [1.09, 1.12]],
    ['of another account', { ...sltp('sending'), accountKey: 'x' }, 0, [1.09, 1.12]],
  ])('shows the levels of a change %s as asked or as read', (_, status, seenAt, levels) => {
    const [line] = decorateTradeLines(snap.lines, decorate({ snap, sltp: status, sltpSeenAt: seenAt }))
    expect([line!.sl, line!.tp]).toEqual(levels)
  })

  it('adds the pending orders of types 2 to 5 with their kind, side and buttons', () => {
    const lines = decorateTradeLines(snap.lines, decorate({ snap, canCancel: false }))
    expect(lines.map((l) => [l.deal, l.pending ?? false, l.pendingKind ?? null, l.side, l.closable, l.editable, l.timeMs])).toEqual([
      [7, false, null, 'buy', true, true, 1000],
      [9, true, 'sell_limit', 'sell', false, true, 9000],
    ])
  })

  it('keeps the last money per unit while the profit is too small to tell', () => {
    const cache: PerUnitCache = new Map()
    const line = (profit: number, currentPrice: number) => ({ deal: 7, side: 'buy' as const, price: 1.1, currentPrice, profit })
    expect(perUnitOf(cache, KEY, line(10, 1.101))).toBeCloseTo(10000)
    expect(perUnitOf(cache, KEY, line(0.03, 1.100003))).toBeCloseTo(10000)
    expect(perUnitOf(cache, KEY, line(0.2, 1.10001))).toBeCloseTo(10000)
    expect(perUnitOf(cache, KEY, line(0.6, 1.10005))).toBeCloseTo(12000)
    expect(perUnitOf(cache, KEY, { ...line(5, 1.099), side: 'sell' })).toBeCloseTo(5000)
  })
})

describe('checking a position before a change or close', () => {
  const line = (over = {}) => ({ deal: 7, position: 7, symbol: 'EURUSD', side: 'buy', accountKey: KEY, ...over }) as never
  it.each([
    ['a switch', stateWith([position()], { switching: {} as never }), line(), 'switch_in_progress'],
    ['no active account', stateWith([position()], { activeKey: null }), line(), 'account_unavailable'],
    ['another account', stateWith([position()]), line({ accountKey: 'x' }), 'account_unavailable'],
    ['a line without position', stateWith([position()]), line({ position: null }), 'position_not_found'],
    ['a closed position', stateWith([]), line(), 'position_not_found'],
    ['another side', stateWith([position({ side: 'sell' })]), line(), 'position_mismatch'],
  ])('refuses %s', (_, state, l, code) => {
    expect(checkPositionAction(state, l)).toEqual({ code })
  })
  it('passes with the position', () => {
    expect(checkPositionAction(stateWith([position()]), line())).toMatchObject({ position: { ticket: 7 } })
  })
})

describe('status texts under labels', () => {
  const t = CHART_TRADE_TEXT.en
  const vol = (v: number) => String(v)
  it.each([
    [{ kind: 'sending' }, 'Closing position 7…', 'info'],
    [{ kind: 'failed', code: 'switch_in_progress' }, 'Position 7 was not closed. Nothing was sent to MT5. Error: switch_in_progress', 'error'],
    [{ kind: 'done', result: { outcome: 'rejected', retcode: 10006, comment: 'no' } }, 'MT5 refused to close position 7. It is still open. · retcode 10006', 'error'],
    [{ kind: 'done', result: { outcome: 'partial', retcode: 10010, remainingVolume: 0.05, comment: null } }, 'Position 7 was closed only in part. Still open: 0.05 lots. · retcode 10010', 'warn'],
    [{ kind: 'done', result: { outcome: 'partial', retcode: null, remainingVolume: null, comment: null } }, 'Position 7 was closed only in part. The volume still open is unknown.', 'warn'],
    [{ kind: 'done', result: { outcome: 'unknown', retcode: null, comment: null } }, 'The result of closing position 7 is unknown. Check it in MT5 before trying again.', 'warn'],
  ])('close %#', (s, text, tone) => {
    expect(closeStatusText(t, { ticket: 7, accountKey: KEY, ...s } as never, null, KEY, 7, vol)).toEqual({ text, tone })
  })

  it('shows nothing for success, another ticket or account; the pane error wins', () => {
    const closed = { ticket: 7, accountKey: KEY, kind: 'done', result: { outcome: 'closed', retcode: 10009 } } as never
    expect(closeStatusText(t, closed, null, KEY, 7, vol)).toBeNull()
    expect(closeStatusText(t, { ticket: 8, accountKey: KEY, kind: 'sending' }, null, KEY, 7, vol)).toBeNull()
    expect(closeStatusText(t, { ticket: 7, accountKey: 'x', kind: 'sending' }, null, KEY, 7, vol)).toBeNull()
    expect(sltpStatusText(t, { ticket: 7, sl: 0, tp: 0, accountKey: KEY, kind: 'sending' }, { deal: 7, code: 'switch_in_progress' }, KEY, 7)).toEqual({
      text: 'SL / TP of position 7 was not changed. Nothing was sent to MT5. Error: switch_in_progress',
      tone: 'error',
    })
    const unknown = { ticket: 7, sl: 0, tp: 0, accountKey: KEY, kind: 'done', result: { outcome: 'unknown', retcode: 10009, comment: 'Request executed' } } as never
    expect(sltpStatusText(t, unknown, null, KEY, 7)?.text).toBe('The result of the SL / TP change of position 7 is unknown. Check it in MT5. · retcode 10009 (Request executed)')
  })

  it('puts the pending change before the cancel, in English in every language', () => {
    const change = { ticket: 9, price: 1, sl: 0, tp: 0, accountKey: KEY, kind: 'sending' } as const
    const cancel = { ticket: 9, accountKey: KEY, kind: 'failed', code: 'order_not_found' } as const
    expect(pendingStatusText(CHART_TRADE_TEXT.ar, change, cancel, KEY, 9)).toEqual({ text: 'Modifying pending order 9…', tone: 'info' })
    expect(pendingStatusText(t, null, cancel, KEY, 9)).toEqual({ text: 'Order 9 was not cancelled. Nothing was sent to MT5. order_not_found', tone: 'error' })
  })
})

describe('closed-trade markers', () => {
  it.each([
    [12.345, '+12.35'],
    [-3.1, '\u22123.10'],
    [0.004, '0.00'],
    [-0.004, '0.00'],
  ])('signs %d as %s', (v, text) => expect(signedAmount(v)).toBe(text))

  const deal = (over: Partial<HistoryDeal>): HistoryDeal => ({
    ticket: 1,
    order: 1,
    positionId: 5,
    symbol: 'EURUSD',
    type: 0,
    entry: 0,
    volume: 0.1,
    price: 1.1,
    commission: 0,
    swap: 0,
    profit: 0,
    fee: 0,
    time: 1000,
    comment: '',
    magic: 0,
    reason: 0,
    ...over,
  })
  const history = (currency: string, deals: HistoryDeal[]): TradeHistory => ({ account: {} as never, currency, balance: 1045, fromMs: 0, toMs: 9e12, deals, orders: [], readAt: 9000 })

  it('numbers eligible trades, gives dollars only to USD accounts and the percent of the balance before the opening deal', () => {
    const deals = [
      deal({ ticket: 1, time: 1000 }),
      deal({ ticket: 2, type: 1, entry: 1, price: 1.105, profit: 50, time: 2000 }),
      // A trade whose opening deal is outside the history: no marker.
      deal({ ticket: 4, positionId: 6, type: 1, entry: 1, price: 1.2, profit: -5, time: 3000 }),
    ]
    const usd = buildTradeMarkers(history('USD', deals)).get('EURUSD')!
    expect(usd.map((m) => [m.id, m.number, m.entryTime, m.exitPrice, m.dollars, m.percent])).toEqual([['d2', 1, 1000, 1.105, '$+50.00', '+5.00%']])
    expect(buildTradeMarkers(history('EUR', deals)).get('EURUSD')![0]!.dollars).toBeNull()
  })
})

import { checkSnapshotReply } from '../account'
import { positionItem, session, snapshotReply } from '../account/fixtures'
import { LIVE_QUOTE_MS, livePositionPrice, positionRow, rrLive } from './positions'

const SNAPSHOT_AT = 1_000_000
const NOW = 2_000_000

describe('livePositionPrice', () => {
  const buy = { side: 'buy' as const, currentPrice: 1.1 }
  const sell = { side: 'sell' as const, currentPrice: 1.1 }
  const quote = (over: Partial<{ bid: number; ask: number | null; readAt: number; receivedAt: number }> = {}) => ({
    bid: 1.2,
    ask: 1.3,
    readAt: SNAPSHOT_AT + 1,
    receivedAt: NOW - 500,
    ...over,
  })
  it.each([
    ['a fresh quote gives a buy its bid', buy, quote(), 1.2],
    ['a fresh quote gives a sell its ask', sell, quote(), 1.3],
    ['exactly 2 s old still counts', buy, quote({ receivedAt: NOW - LIVE_QUOTE_MS }), 1.2],
    ['2.1 s old leaves the snapshot price', buy, quote({ receivedAt: NOW - 2100 }), 1.1],
    ['read at the snapshot time, not after it', buy, quote({ readAt: SNAPSHOT_AT }), 1.1],
    ['read before the snapshot', sell, quote({ readAt: SNAPSHOT_AT - 5 }), 1.1],
    ['received after now (a clock step)', buy, quote({ receivedAt: NOW + 10 }), 1.1],
    ['a sell without an ask', sell, quote({ ask: null }), 1.1],
    ['no quote', buy, undefined, 1.1],
  ])('%s', (_name, position, q, price) => {
    expect(livePositionPrice(position, q, SNAPSHOT_AT, NOW)).toBe(price)
  })
})

describe('rrLive', () => {
  const sell = { side: 'sell' as const, openPrice: 1.2, stopLoss: 1.21 }
  it.each([
    ['a sell 1.5 risks in its favour', { ...sell, currentPrice: 1.185 }, 1.5],
    ['a sell moving against it', { ...sell, currentPrice: 1.205 }, 0],
    ['no stop-loss', { ...sell, stopLoss: null, currentPrice: 1.1 }, 0],
    ['a stop-loss at the open price', { ...sell, stopLoss: 1.2, currentPrice: 1.1 }, 0],
    ['a buy 2 risks up', { side: 'buy' as const, openPrice: 100, stopLoss: 99, currentPrice: 102 }, 2],
  ])('%s', (_name, row, rr) => {
    expect(rrLive(row)).toBeCloseTo(rr, 9)
  })
})

it('positionRow keys the row by ticket and reads a level of 0 as none', () => {
  const item = { ...positionItem(), sl: 0 }
  const snapshot = checkSnapshotReply({ ...snapshotReply(), positions: { items: [item], receiptTimeMsc: 1 } }, session())
  const row = positionRow(snapshot.positions[0]!, 5, 1.067)
  expect(row).toMatchObject({ key: 'p51200159', ticket: 51200159, stopLoss: null, takeProfit: 1.08499, currentPrice: 1.067, profit: 12.2, digits: 5 })
})

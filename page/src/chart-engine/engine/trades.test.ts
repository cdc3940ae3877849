import { describe, expect, it, vi } from 'vitest'
import { drawingRig, type DrawingRig } from '../testing/drawingRig'
import { context } from '../testing/harness'
import type { ClosedTradeMarker, TradeLineRecord } from './tradeModel'

const BID = 1.19
const ASK = 1.1902

/** The drawing rig with a quote and money data, digits 4. */
function tradeRig(): DrawingRig {
  const r = drawingRig()
  r.engine.setData(context({ digits: 4, tickSize: 0.0001, tickValue: 1, contractSize: 100_000 }), r.bars, { bid: BID, ask: ASK })
  r.frames()
  return r
}

const buy: TradeLineRecord = Object.freeze({
  deal: 7,
  side: 'buy',
  price: 1.185,
  sl: 1.18,
  tp: 0,
  volume: '0.10',
  timeMs: Date.UTC(2026, 0, 5) + 80 * 3_600_000,
  editable: true,
  closable: true,
  perUnit: 10_000,
  currentPrice: 1.19,
})

const buyLimit: TradeLineRecord = Object.freeze({
  deal: 9,
  side: 'buy',
  price: 1.18,
  sl: 1.175,
  tp: 1.19,
  volume: '0.20',
  pending: true,
  pendingKind: 'buy_limit',
  editable: true,
  closable: true,
})

function withLines(lines: TradeLineRecord[], r = tradeRig()) {
  r.engine.setTradeLines(lines)
  r.frames()
  return r
}

/** The screen point of a line's price at the plot's middle. */
const at = (r: DrawingRig, price: number): [number, number] => [400, r.X.y(price)]

describe('trade lines and labels', () => {
  it('shows each line’s levels and label text, and nothing while lines are off', () => {
    const r = withLines([buy, buyLimit])
    expect(r.engine.tradeLevelsShown()).toEqual([
      { deal: 7, sl: 1.18, tp: 0 },
      { deal: 9, sl: 1.175, tp: 1.19 },
    ])
    expect(r.engine.tradeLinesShown()).toEqual([
      { deal: 7, price: 1.185, label: 'Buy | $+50.00 | R:1.0 | L: 0.10 | 1.1850' },
      { deal: 9, price: 1.18, label: 'Buy Limit | $+20.00 | L: 0.20 | 1.1800' },
    ])
    r.engine.kvInfo = { ...r.engine.kvInfo, showLabels: false, profitLoss: false }
    expect(r.engine.tradeLinesShown().map((l) => l.label)).toEqual([null, null])
    r.engine.kvInfo = { ...r.engine.kvInfo, showLines: false }
    expect(r.engine.tradeLevelsShown()).toEqual([])
    expect(r.engine.tradeLinesShown()).toEqual([])
  })

  it('boxes the close buttons: entry tags of closable lines, level tags of editable ones', () => {
    const r = withLines([buy, { ...buyLimit, editable: false }])
    const boxes = r.engine.tradeLabelBoxes()
    expect(boxes.map((b) => [b.deal, b.level ?? 'entry'])).toEqual([
      [7, 'sl'],
      [7, 'entry'],
      [9, 'entry'],
    ])
    for (const b of boxes) {
      expect(b.closeX).toBe(b.x + b.w - 16)
      expect(b.x + b.w).toBeCloseTo(r.X.w - 2, 6)
    }
    expect(boxes[1]!.h).toBe(17)
    expect(boxes[0]!.h).toBe(15)
  })

  it('ignores the same records in a new list, and turns a filled pending order blue over 250 ms', () => {
    const r = withLines([buyLimit])
    const listener = vi.fn()
    r.engine.subscribe(listener)
    r.engine.setTradeLines([buyLimit])
    expect(listener).not.toHaveBeenCalled()
    const position = { ...buyLimit, pending: false, pendingKind: null }
    r.engine.setTradeLines([position])
    expect(listener).toHaveBeenCalledTimes(1)
    // Frames keep running until the colour change ends.
    const rounds = r.frames()
    expect(rounds).toBeGreaterThanOrEqual(250 / 16 - 1)
    expect(rounds).toBeLessThan(40)
  })
})

describe('dragging levels and pending entries', () => {
  it('sends a moved stop once, holds it while the host agrees and drops it when it refuses', () => {
    const r = withLines([buy])
    const calls: unknown[] = []
    let answer = true
    r.engine.onTradeLevel = (deal, level, price) => (calls.push([deal, level, price]), answer)
    r.drag(at(r, 1.18), at(r, 1.175))
    expect(calls).toEqual([[7, 'sl', 1.175]])
    expect(r.engine.tradeLevelsShown()[0]).toMatchObject({ sl: 1.175 })
    answer = false
    r.frames()
    r.drag(at(r, 1.175), at(r, 1.172))
    expect(calls).toHaveLength(2)
    expect(r.engine.tradeLevelsShown()[0]).toMatchObject({ sl: 1.175 })
    // New lines from the host replace held values.
    r.engine.setTradeLines([{ ...buy }])
    expect(r.engine.tradeLevelsShown()[0]).toMatchObject({ sl: 1.18 })
  })

  it.each([
    ['a press that moves 2 px', (r: DrawingRig, [x, y]: [number, number]) => (r.down(x, y), r.move(x, y + 2), r.up(x, y + 2))],
    ['a pointer cancel', (r: DrawingRig, [x, y]: [number, number]) => (r.down(x, y), r.move(x, y + 30), r.cancel(x, y + 30))],
    [
      'a line that vanished mid-drag',
      (r: DrawingRig, [x, y]: [number, number]) => (r.down(x, y), r.move(x, y + 30), r.engine.setTradeLines([]), r.up(x, y + 30)),
    ],
    [
      'a line no longer editable',
      (r: DrawingRig, [x, y]: [number, number]) => (r.down(x, y), r.move(x, y + 30), r.engine.setTradeLines([{ ...buy, editable: false }]), r.up(x, y + 30)),
    ],
  ])('never calls the host for %s', (_name, act) => {
    const r = withLines([buy])
    const host = vi.fn(() => true)
    r.engine.onTradeLevel = host
    act(r, at(r, 1.18))
    expect(host).not.toHaveBeenCalled()
    expect(r.engine.tradeDragging()).toBe(false)
  })

  it('keeps a buy’s stop at or below its entry', () => {
    const r = withLines([buy])
    const host = vi.fn(() => true)
    r.engine.onTradeLevel = host
    r.down(...at(r, 1.18))
    r.move(...at(r, 1.195))
    expect(r.engine.tradeDragging()).toBe(true)
    expect(r.engine.tradeLevelsShown()[0]!.sl).toBe(1.185)
    r.up(...at(r, 1.195))
    expect(host).toHaveBeenCalledWith(7, 'sl', 1.185)
  })

  it('moves a buy limit with its levels, stopping one point below the ask', () => {
    const r = withLines([buyLimit])
    const host = vi.fn(() => true)
    r.engine.onPendingMove = host
    r.drag(at(r, 1.18), at(r, 1.2))
    expect(host).toHaveBeenCalledWith(9, 1.1901, 1.1851, 1.2001)
    expect(r.engine.tradeLinesShown()[0]!.price).toBe(1.1901)
  })

  it('sets a missing target from the "Set TP" tag of a selected line', () => {
    const r = withLines([buy])
    const host = vi.fn(() => true)
    r.engine.onTradeLevel = host
    r.click(...at(r, 1.185))
    r.frames()
    const entryBox = r.engine.tradeLabelBoxes().find((b) => b.level === undefined)!
    // The "Set TP" tag sits 3 px above a buy's entry tag, right-aligned with it.
    const setTp: [number, number] = [entryBox.x + entryBox.w - 10, entryBox.y - 3 - 7]
    r.drag(setTp, [setTp[0], r.X.y(1.195)])
    expect(host).toHaveBeenCalledWith(7, 'tp', 1.195)
  })

  it('selects a line on a press elsewhere, deselecting drawings, and pans', () => {
    const r = withLines([{ ...buy, editable: false }])
    const host = vi.fn(() => true)
    r.engine.onTradeLevel = host
    const right = r.engine.qz.X!.w
    r.drag(at(r, 1.18), [at(r, 1.18)[0] - 100, r.X.y(1.17)])
    expect(host).not.toHaveBeenCalled()
    expect(r.engine.qz.X!.w).toBe(right)
    expect(r.engine.timeWindow()!.from).toBeGreaterThan(0)
  })
})

describe('order previews', () => {
  function previewRig(prepare?: (plan: unknown) => unknown) {
    const r = tradeRig()
    const sent: unknown[] = []
    r.engine.onKvOrder = (p) => sent.push(['order', p])
    r.engine.onKvPending = (p) => sent.push(['pending', p])
    if (prepare) {
      r.engine.prepareKvOrderPlan = prepare
      r.engine.prepareKvPendingPlan = prepare
    }
    return { r, sent }
  }

  it('places a market order with two clicks: the stop, then its plan through the host', () => {
    const { r, sent } = previewRig((p) => ({ ...(p as object), calculatedVolumeText: '0.25', riskError: null }))
    r.engine.setTool('LineToolTrendLine')
    r.engine.setKvOrder(true)
    expect(r.engine.getSnapshot()).toMatchObject({ kvOrder: 'armed', kvPending: 'off', tool: null })
    r.click(...at(r, 1.18))
    expect(r.engine.getSnapshot().kvOrder).toBe('placing')
    r.move(...at(r, 1.175))
    r.click(...at(r, 1.175))
    expect(sent).toEqual([['order', { side: 'buy', entry: ASK, sl: 1.175, tp: 1.2206, calculatedVolumeText: '0.25', riskError: null }]])
    expect(r.engine.getSnapshot().kvOrder).toBe('off')
  })

  it('keeps placing while the host reports a risk error', () => {
    const { r, sent } = previewRig((p) => ({ ...(p as object), riskError: 'volume_below_min' }))
    r.engine.setKvOrder(true)
    r.click(...at(r, 1.18))
    r.click(...at(r, 1.18))
    expect(sent).toEqual([])
    expect(r.engine.getSnapshot().kvOrder).toBe('placing')
    r.key('Escape', 'Escape')
    expect(r.engine.getSnapshot().kvOrder).toBe('off')
  })

  it('hands the prepared pending plan to the host unchanged', () => {
    const prepared = Object.freeze({ kind: 'buy_limit', side: 'buy', entry: 1.18, sl: 1.175, tp: 1.19, calculatedVolumeText: '0.1', riskError: null, expiration: 1_800_000_000 })
    const { r, sent } = previewRig(() => prepared)
    r.engine.setKvPending(true)
    r.click(...at(r, 1.18))
    r.click(...at(r, 1.175))
    expect(sent).toEqual([['pending', prepared]])
  })

  it('arming one preview ends the other; a context switch ends both and clears the markers', () => {
    const { r } = previewRig()
    r.engine.setKvOrder(true)
    r.engine.setKvPending(true)
    expect(r.engine.getSnapshot()).toMatchObject({ kvOrder: 'off', kvPending: 'armed' })
    const markers: ClosedTradeMarker[] = [{ id: 'a', side: 'buy', entryTime: 1, entryPrice: 1, exitTime: 2, exitPrice: 1, netProfit: 0 }]
    r.engine.setClosedTradeMarkers(markers)
    r.engine.setData(context({ key: 'sample|XAUUSD|1h', symbol: 'XAUUSD', digits: 2 }), r.bars, null)
    expect(r.engine.getSnapshot()).toMatchObject({ kvOrder: 'off', kvPending: 'off' })
    const spy = vi.fn()
    r.engine.subscribe(spy)
    // The same markers are new again after the switch cleared them.
    r.engine.setClosedTradeMarkers(markers)
    r.engine.setClosedTradeMarkers(markers)
    expect(spy).not.toHaveBeenCalled()
  })

  it('snaps the stop with the magnet to the nearest price the host can size', () => {
    const { r, sent } = previewRig((p) => {
      const plan = p as { sl: number }
      // Only stops on whole 10-point steps size to a volume here.
      return { ...(p as object), calculatedVolumeText: Math.round(plan.sl * 1e4) % 10 === 0 ? '0.5' : '0', riskError: null }
    })
    r.engine.kvMagnetRiskToken = () => 'risk-1'
    r.engine.setKvMagnet(true)
    r.engine.setKvOrder(true)
    r.click(...at(r, 1.1803))
    r.move(...at(r, 1.1753))
    r.frames()
    r.click(...at(r, 1.1753))
    expect(sent).toHaveLength(1)
    expect((sent[0] as [string, { sl: number }])[1].sl).toBe(1.175)
    expect(r.engine.magnetStats().snapped).toBeGreaterThanOrEqual(2)
  })
})

describe('context-menu pending offer', () => {
  it.each([
    [1.195, ['buy_stop', 'sell_limit']],
    [1.18, ['sell_stop', 'buy_limit']],
    [1.1901, null],
  ])('a menu at %s offers %j', (price, kinds) => {
    const r = tradeRig()
    const placed = vi.fn()
    r.engine.onMenuPending = placed
    r.contextmenu(...at(r, price))
    const offer = r.engine.contextPending()
    expect(offer?.kinds ?? null).toEqual(kinds)
    if (kinds) {
      expect(r.engine.placeContextPending(kinds[0]!)).toBe(true)
      expect(placed).toHaveBeenCalledWith(kinds[0], offer!.price)
      expect(r.engine.contextPending()).toBeNull()
    } else expect(r.engine.placeContextPending('buy_stop')).toBe(false)
  })
})

describe('closed-trade markers', () => {
  const t0 = Date.UTC(2026, 0, 5)
  const hour = 3_600_000
  const marker: ClosedTradeMarker = { id: 'T1', side: 'buy', entryTime: t0 + 85 * hour + 60_000, entryPrice: 1.185, exitTime: t0 + 90 * hour, exitPrice: 1.19, netProfit: 12, dollars: '+$12.00', percent: '+0.12%' }

  it('opens a clicked trade and ignores a press that moved', () => {
    const r = tradeRig()
    r.engine.kvInfo = { ...r.engine.kvInfo, showHistoryOnChart: true }
    r.engine.setClosedTradeMarkers([marker])
    r.frames()
    const open = vi.fn()
    r.engine.onClosedTradeClick = open
    const x = r.X.x(85)
    const y = r.X.y(1.185) + 4
    r.click(x, y)
    expect(open).toHaveBeenCalledWith('T1')
    r.drag([x, y], [x + 40, y])
    expect(open).toHaveBeenCalledTimes(1)
  })
})

describe('alert marker help', () => {
  it('places price and time markers and refuses what is outside the plot', () => {
    const r = tradeRig()
    const e = r.engine
    const price = e.projectAlertMarker({ kind: 'price', target: 1.19 })!
    expect(price).toMatchObject({ x: r.X.w - 8 })
    expect(price.y).toBeCloseTo(r.X.y(1.19), 6)
    expect(e.projectAlertMarker({ kind: 'price', target: 5 })).toBeNull()
    const t = r.bars[90]!.t
    const time = e.projectAlertMarker({ kind: 'time', target: t })!
    expect(time.x).toBeCloseTo(r.X.x(90), 6)
    expect(time.y).toBe(r.X.fullH - 8)
    expect(e.projectAlertMarkers([{ kind: 'price', target: 1.19 }, { kind: 'time', target: Number.NaN }])).toHaveLength(1)
    e.setSettings({ priceLabels: false })
    expect(e.projectAlertMarker({ kind: 'price', target: 1.19 })).toBeNull()
  })

  it('finds the target under a dragged marker and steps it by keys', () => {
    const r = tradeRig()
    const e = r.engine
    expect(e.alertDragAt('price', -50, 0)).toEqual({ pixel: 0, target: Number(r.X.p(0).toFixed(4)) })
    const bar90 = r.bars[90]!.t
    expect(e.alertDragAt('time', r.X.x(90) + 3, 0)?.target).toBe(bar90)
    // Not at or before the bound.
    expect(e.alertDragAt('time', r.X.x(90), bar90)?.target).toBe(r.bars[91]!.t)
    expect(e.nudgeAlertTarget({ kind: 'price', target: 1.19 }, -3, 0)).toBe(1.1897)
    expect(e.nudgeAlertTarget({ kind: 'time', target: bar90 }, 2, 0)).toBe(r.bars[92]!.t)
    expect(e.nudgeAlertTarget({ kind: 'time', target: bar90 }, -1, bar90)).toBeNull()
    expect(e.alertCoordinateText({ kind: 'price', target: 1.19 })).toBe('1.1900')
  })
})

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react'
import { afterEach, describe, expect, it, vi } from 'vitest'
import type { ChartEngine } from '../chart-engine'
import type { PaneSlotContext } from '../workspace'
import { ORDER, POSITION, liveSource, readyState } from './fixtures'
import { chartTradingSlots, type ChartTicketActions } from './PaneTrades'
import type { TicketStatuses } from './ticketActions'

afterEach(cleanup)

type Box = { deal: number; level?: 'sl' | 'tp'; x: number; y: number; w: number; h: number; closeX: number }

/** The engine members the pane's trades use, with frames the test paints. */
function fakeEngine() {
  let boxes: Box[] = []
  const frames = new Set<() => void>()
  const engine = {
    lines: [] as unknown[],
    setCalls: 0,
    dragging: false,
    onTradeLevel: null as ((deal: number, level: 'sl' | 'tp', price: number) => boolean) | null,
    onPendingMove: null as unknown,
    onClosedTradeClick: null as unknown,
    kvInfo: null as unknown,
    holds: [] as [number, number | null][],
    setTradeLines(l: unknown[]) {
      engine.lines = l
      engine.setCalls++
    },
    setClosedTradeMarkers() {},
    setTradeHold(deal: number, start: number | null) {
      engine.holds.push([deal, start])
    },
    tradeLabelBoxes: () => boxes.map((b) => ({ ...b })),
    tradeDragging: () => engine.dragging,
    tradeLevelsShown: () => [],
    tradeLinesShown: () => [],
    onFrame(l: () => void) {
      frames.add(l)
      return () => frames.delete(l)
    },
    subscribe: () => () => {},
    contextKey: () => 'ctx',
    requestDraw() {},
    /** Paints one frame with these label boxes. */
    paint(next: Box[]) {
      boxes = next
      act(() => frames.forEach((f) => f()))
    },
  }
  return engine
}

function setup(state = readyState(), symbol = 'EURUSD') {
  const engine = fakeEngine()
  const actions: ChartTicketActions = { closePosition: vi.fn(), modifySltp: vi.fn(), modifyPending: vi.fn(), cancelOrder: vi.fn() }
  const statuses: TicketStatuses = { closeStatus: null, sltpStatus: null, pendingModifyStatus: null, cancelStatus: null, closingTickets: { accountKey: '', tickets: new Set() } }
  const pane = (s = state) =>
    ({ paneId: 'p1', engine: engine as unknown as ChartEngine, feed: { context: { symbol, key: 'ctx' } }, live: true, shownSymbol: symbol }) as unknown as PaneSlotContext
  const slots = (s = state, st = statuses) => chartTradingSlots({ source: liveSource(s), actions, statuses: st, history: null })
  const view = render(<>{slots().paneOverlay(pane())}</>)
  const rerender = (s: typeof state, st = statuses) => view.rerender(<>{slots(s, st).paneOverlay(pane(s))}</>)
  return { engine, actions, statuses, rerender, view }
}

const entryBox = (y: number): Box => ({ deal: POSITION, x: 600, y, w: 200, h: 20, closeX: 780 })

describe('the pane trades', () => {
  it('hands the engine the position line once, and follows its label box frame by frame', () => {
    const { engine } = setup()
    expect(engine.lines).toMatchObject([{ deal: POSITION, closable: true, editable: true }])
    const calls = engine.setCalls
    engine.paint([entryBox(100)])
    const button = screen.getByRole('button', { name: 'Close position ' + POSITION })
    expect([button.style.left, button.style.top, button.style.width]).toEqual(['780px', '100px', '20px'])
    engine.paint([entryBox(140)])
    expect(button.style.top).toBe('140px')
    // A drag is followed only once it ends.
    engine.dragging = true
    engine.paint([entryBox(180)])
    expect(button.style.top).toBe('140px')
    expect(engine.setCalls).toBe(calls)
  })

  it('sends a dragged level with the other one kept, and a remove button as 0', () => {
    const { engine, actions } = setup()
    expect(engine.onTradeLevel!(POSITION, 'tp', 1.2)).toBe(true)
    expect(actions.modifySltp).toHaveBeenLastCalledWith(POSITION, expect.any(Number), 1.2)
    engine.paint([{ ...entryBox(100), level: 'sl' }])
    fireEvent.click(screen.getByRole('button', { name: 'Remove the stop loss of position ' + POSITION }))
    expect((actions.modifySltp as ReturnType<typeof vi.fn>).mock.calls.at(-1)!.slice(0, 2)).toEqual([POSITION, 0])
  })

  it('refuses a drag that ends after a switch began: the line goes back and nothing is sent', () => {
    const state = readyState()
    const { engine, actions, rerender } = setup(state)
    engine.paint([entryBox(100)])
    const switching = { ...state, switching: { key: 'x', terminalPath: 'x', login: 1, server: 's' } }
    rerender(switching)
    // The engine keeps the last lines while switching; the drag ends on them.
    let answer = true
    act(() => {
      answer = engine.onTradeLevel!(POSITION, 'tp', 1.2)
    })
    expect(answer).toBe(false)
    expect(actions.modifySltp).not.toHaveBeenCalled()
  })

  it('cancels a pending order on a click and shows its status under the label', () => {
    const { engine, actions, rerender, statuses } = setup(readyState(), 'GBPUSD')
    engine.paint([{ deal: ORDER, x: 500, y: 60, w: 160, h: 20, closeX: 640 }])
    fireEvent.click(screen.getByRole('button', { name: 'Cancel order ' + ORDER }))
    expect(actions.cancelOrder).toHaveBeenCalledWith(ORDER)
    const key = readyState().activeKey!
    rerender(readyState(), { ...statuses, cancelStatus: { ticket: ORDER, accountKey: key, kind: 'sending' } })
    expect(screen.getByRole('status').textContent).toBe('Cancelling order ' + ORDER + '…')
  })

  it('clears its callbacks and lines when it goes', () => {
    const { engine, view } = setup()
    view.unmount()
    expect([engine.onTradeLevel, engine.onPendingMove, engine.lines]).toEqual([null, null, []])
  })
})

import { describe, expect, it } from 'vitest'
import { CHART_TYPES, type PaneBox } from '../../chart-engine/index'
import type { AlertTarget } from '../pane/paneModel'
import { MAX_TIMER_MS, priceRowEnabled, timeRowDelay, timeRowEnabled, type AlertRowInput } from './alertRows'
import { chartTypeGroups } from './chartTypes'
import { dropTarget, ghostOffset, neighbour, settleOffset } from './paneMove'
import { levelsPatch, toolbarControls, toolbarTarget, withCurrent } from './toolbarModel'

const NOW = 1_700_000_000_000
const HOUR = 3_600_000

function target(over: Partial<AlertTarget> = {}, current = true): AlertTarget {
  return {
    contextKey: 'p1|k',
    symbol: 'EURUSD',
    digits: 5,
    price: 1.1,
    timeMs: NOW + 5 * HOUR,
    currentCandleTimeMs: NOW + 2 * HOUR,
    bid: 1.09,
    quoteTimeMs: NOW + 2 * HOUR + 60_000,
    isCurrent: () => current,
    ...over,
  }
}

const input = (t: AlertTarget | null, over: Partial<AlertRowInput> = {}): AlertRowInput => ({ target: t, contextKey: 'p1|k', offsetMs: 2 * HOUR, now: NOW, ...over })

describe('alert rows', () => {
  it.each([
    ['a target of this context', input(target()), true, true],
    ['no target (sample data)', input(null), false, false],
    ['another context', input(target({ contextKey: 'p2|k' })), false, false],
    ['a target that no longer holds', input(target({}, false)), false, false],
    ['a zero price', input(target({ price: 0 })), false, true],
    ['a time at the current candle', input(target({ timeMs: NOW + 2 * HOUR })), true, false],
    ['a time before the last quote', input(target({ timeMs: NOW + 2 * HOUR + 30_000 })), true, false],
    ['no current candle', input(target({ currentCandleTimeMs: null })), true, false],
    ['unknown broker offset', input(target(), { offsetMs: null }), true, false],
    ['a time already past in broker time', input(target({ timeMs: NOW + 2 * HOUR + 90_000 }), { offsetMs: 3 * HOUR }), true, false],
  ])('%s', (_name, rowInput, price, time) => {
    expect(priceRowEnabled(rowInput)).toBe(price)
    expect(timeRowEnabled(rowInput)).toBe(time)
  })

  it('waits for the target time to pass, only within what a timer can hold', () => {
    expect(timeRowDelay(input(target()))).toBe(3 * HOUR)
    expect(timeRowDelay(input(target({ timeMs: NOW + 2 * HOUR })))).toBeNull()
    expect(timeRowDelay(input(target({ timeMs: NOW + 2 * HOUR + MAX_TIMER_MS + 1 })))).toBeNull()
    expect(timeRowDelay(input(target({ timeMs: NOW + 2 * HOUR + 1 })))).toBe(1)
  })
})

describe('chart type groups', () => {
  it('keeps menu order, drops empty groups and puts unnamed types last', () => {
    expect(chartTypeGroups(CHART_TYPES).map((g) => g.map((t) => t.id))).toEqual([
      ['bars', 'candles', 'hollow'],
      ['line', 'linemarkers', 'step'],
      ['area', 'hlcarea', 'baseline'],
      ['columns', 'hilo'],
      ['heikin'],
    ])
    const some = [
      { id: 'renko', label: 'Renko' },
      { id: 'line', label: 'Line' },
    ]
    expect(chartTypeGroups(some).map((g) => g.map((t) => t.id))).toEqual([['line'], ['renko']])
  })
})

describe('pane moves', () => {
  const panes: PaneBox[] = [
    { uid: 'a', top: 300, h: 100, title: 'A' },
    { uid: 'b', top: 400, h: 60, title: 'B' },
    { uid: 'c', top: 460, h: 80, title: 'C' },
  ]
  it('clamps the ghost inside the panes and never drops on the moved pane', () => {
    expect(ghostOffset(panes, panes[1]!, -500)).toBe(-100)
    expect(ghostOffset(panes, panes[1]!, 500)).toBe(80)
    expect(dropTarget(panes, panes[1]!, 430)).toBeNull()
    expect(dropTarget(panes, panes[1]!, 10)?.uid).toBe('a')
    expect(dropTarget(panes, panes[1]!, 9999)?.uid).toBe('c')
  })
  it('settles over the target, below or above', () => {
    expect(settleOffset(panes[0]!, panes[2]!)).toBe(460 + 80 - 100 - 300)
    expect(settleOffset(panes[2]!, panes[0]!)).toBe(300 - 460)
    expect(neighbour(panes, 'a', -1)).toBeNull()
    expect(neighbour(panes, 'a', 1)?.uid).toBe('b')
  })
})

describe('drawing toolbar', () => {
  const snap = (over: object) => ({ tool: null, selectedId: null, selectedType: null, ...over }) as never
  it('targets the armed tool before the selection', () => {
    const known = (id: string) => id === 'LineToolHorzLine'
    expect(toolbarTarget(snap({ tool: 'LineToolHorzLine', selectedId: 4, selectedType: 'LineToolTrendLine' }), known)).toEqual({ kind: 'tool', type: 'LineToolHorzLine' })
    expect(toolbarTarget(snap({ tool: 'cursor', selectedId: 4, selectedType: 'LineToolTrendLine' }), known)).toEqual({ kind: 'drawing', id: 4, type: 'LineToolTrendLine' })
    expect(toolbarTarget(snap({}), known)).toBeNull()
  })
  it('shows controls only for the properties present', () => {
    expect(toolbarControls('LineToolTrendLine', { linecolor: '#f00', linewidth: 2, linestyle: 1 }, false)).toEqual({
      mainColor: { key: 'linecolor', value: '#f00' },
      background: null,
      textColor: null,
      width: 2,
      style: 1,
      fontSize: null,
    })
    const fib = { levels: [{ visible: false, color: '#111', width: 3 }, { visible: true, color: '#222', width: 2 }] }
    expect(toolbarControls('LineToolFibRetracement', fib, false)).toMatchObject({ mainColor: { key: 'levels', value: '#222' }, width: 2, style: null })
    expect(levelsPatch(fib, 'width', 4)).toEqual({ levels: [{ visible: false, color: '#111', width: 4 }, { visible: true, color: '#222', width: 4 }] })
    // Text colour only for text, channel and pattern tools; font size only for text tools.
    expect(toolbarControls('LineToolRectangle', { textcolor: '#fff', fontsize: 12 }, false)).toMatchObject({ textColor: null, fontSize: null })
    expect(toolbarControls('Text', { textcolor: '#fff', fontsize: 15 }, true)).toMatchObject({ textColor: '#fff', fontSize: 15 })
    expect(withCurrent([10, 12, 14], 15)).toEqual([10, 12, 14, 15])
    expect(withCurrent([1, 2, 3, 4], 2)).toEqual([1, 2, 3, 4])
  })
})

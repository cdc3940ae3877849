import { act, renderHook } from '@testing-library/react'
import { describe, expect, it } from 'vitest'
import type { ChartEngine, LegendRow } from '../../chart-engine/index'
import { TOOL_PANEL_TEXT } from './toolPanelText'
import { legendError, useLegendRows } from './IndicatorLegend'

function fakeEngine(rows: LegendRow[]) {
  const frames = new Set<() => void>()
  let current = rows
  const engine = {
    legend: () => current.map((r) => ({ ...r, values: r.values.map((v) => ({ ...v })) })),
    onFrame: (l: () => void) => {
      frames.add(l)
      return () => frames.delete(l)
    },
  }
  return {
    engine: engine as unknown as ChartEngine,
    paint: (next?: LegendRow[]) => {
      if (next) current = next
      act(() => frames.forEach((l) => l()))
    },
    listeners: () => frames.size,
  }
}

const row = (text: string): LegendRow => ({ uid: 'a', title: 'RSI 14', visible: true, error: null, values: [{ text, color: '#ffffff' }] })

describe('legend rows', () => {
  it('hands out a new list only when the rows change, and stops following on unmount', () => {
    const fake = fakeEngine([row('50.1')])
    const { result, unmount } = renderHook(() => useLegendRows(fake.engine))
    const first = result.current
    fake.paint()
    fake.paint()
    expect(result.current).toBe(first)
    fake.paint([row('50.2')])
    expect(result.current).not.toBe(first)
    expect(result.current[0]!.values[0]!.text).toBe('50.2')
    unmount()
    expect(fake.listeners()).toBe(0)
  })

  it('translates the engine\'s tick volume error and passes others through', () => {
    expect(legendError('Tick volume unavailable', TOOL_PANEL_TEXT.ru)).toBe('Тиковый объём недоступен')
    expect(legendError('Not enough bars', TOOL_PANEL_TEXT.ru)).toBe('Not enough bars')
  })
})

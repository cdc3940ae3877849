import { afterEach, describe, expect, it } from 'vitest'
import { ChartEngine } from '../chart-engine/index'
import { loadTabWorkspace } from '../workspace/persistence'
import { sampleChartStore } from './sampleChartStore'

afterEach(() => localStorage.clear())

describe('the sample chart’s store', () => {
  it('keeps the chart as the active pane’s chart of the tab’s workspace, other tabs apart', () => {
    const chart = new ChartEngine().exportState()
    chart.drawings = { EURUSD: [{ id: 3, type: 'LineToolHorzLine', pts: [{ t: 1, p: 1.1 }] }] }
    expect(sampleChartStore('t1', 'EURUSD').load()).toBeNull()
    sampleChartStore('t1', 'EURUSD').save(chart)
    expect(sampleChartStore('t1', 'EURUSD').load()).toEqual(chart)
    expect(sampleChartStore('t2', null).load()).toBeNull()
    const stored = loadTabWorkspace(localStorage, 't1')!
    expect(stored.state.panes).toEqual([{ id: 'p1', symbol: 'EURUSD', tf: '1h' }])
  })
})

import { describe, expect, it } from 'vitest'
import { context, createHarness, hourly } from '../testing/harness'
import { namespaceWithRegistry } from '../testing/fakeRegistry'
import { emptyImportReport, sanitizeChartState, sanitizeProps } from './chartState'

const line = (id: unknown, t0: number, t1: number) => ({ id, type: 'LineToolTrendLine', pts: [{ t: t0, p: 1.1 }, { t: t1, p: 1.2 }] })

describe('sanitizeChartState', () => {
  it('refuses anything but a version 1 object', () => {
    for (const doc of [null, [], 'x', { version: 2 }, { version: '1' }]) expect(sanitizeChartState(doc)).toBeNull()
  })

  it('repairs field by field and counts the drawings it drops', () => {
    const report = emptyImportReport()
    const doc = sanitizeChartState(
      {
        version: 1,
        chartType: '1bad',
        rail: { magnet: 'yes', magnetMode: 2, hideMode: 'everything', locked: true },
        view: { minimized: ['a', 'a', 'bad uid!'], infoHidden: 1 },
        paneStyles: { __proto__x: { line: '#AABBCC' }, p: { bgMode: 'glass' } },
        indicators: [{ id: 'ma', uid: 'u1', inputs: { length: 5, password: 'x' } }, { id: '' }],
        drawings: {
          EURUSD: [line(7, 1, 2), line(7, 3, 4), line(1.5, 5, 6), { type: 'LineToolTrendLine', pts: [{ t: 9e15, p: 1 }] }],
          'bad symbol': [line(1, 1, 2), line(2, 1, 2)],
          XAUUSD: 'nope',
        },
      },
      report,
    )!
    expect(doc.chartType).toBeNull()
    expect(doc.rail).toEqual({ magnet: false, magnetMode: 2, stay: false, locked: true, hidden: false, hideMode: 'drawings' })
    expect(doc.view).toEqual({ minimized: ['a'] })
    expect({ ...doc.paneStyles }).toEqual({ __proto__x: { line: '#aabbcc' } })
    expect(doc.indicators).toEqual([{ uid: 'u1', id: 'ma', visible: true, inputs: { length: 5 } }])
    const ids = doc.drawings.EURUSD!.map((d) => d.id)
    // A repeated id and an id that is not a positive safe integer get new ids.
    expect(ids[0]).toBe(7)
    expect(new Set(ids).size).toBe(3)
    expect(ids.slice(1).every((id) => Number.isSafeInteger(id) && id !== 7)).toBe(true)
    expect(Object.keys(doc.drawings)).toEqual(['EURUSD'])
    expect(report.droppedDrawings).toBe(1 + 2 + 1)
  })

  it('keeps free-form values to plain data without account keys or deep nesting', () => {
    // Counting the props as depth 0, the innermost object below sits at depth 7.
    const nest = (inner: unknown) => [1, 2, 3, 4, 5, 6].reduce<unknown>((v) => ({ d: v }), inner)
    const props = { color: '#fff', Login: 'x', order_type: 1, n: Infinity, deep: nest({ n: 5, o: {}, l: [] }) }
    expect(sanitizeProps(props)).toEqual({ color: '#fff', deep: nest({ n: 5 }) })
  })
})

describe('exportState and importState', () => {
  it('carry a chart through a round trip and into a second engine', () => {
    const one = createHarness({ namespace: namespaceWithRegistry() }).engine
    const bars = hourly(50)
    one.setData(context(), bars, null)
    one.addIndicator('ma')
    one.setChartType('line')
    one.setSettings({ gridVertical: false })
    one.importState({
      ...one.exportState(),
      drawings: { EURUSD: [line(7, bars[10]!.t, bars[20]!.t)], GBPUSD: [line(8, bars[1]!.t, bars[2]!.t)] },
    })
    const saved = one.exportState()
    expect(Object.keys(saved)).toEqual(['version', 'chartType', 'settings', 'rail', 'indicators', 'toolDefaults', 'drawings'])
    expect(saved.chartType).toBe('line')
    expect(saved.indicators.map((i) => i.id)).toEqual(['ma'])
    expect(Object.keys(saved.drawings)).toEqual(['EURUSD', 'GBPUSD'])
    expect(one.qz.state!.drawings.map((d) => d.pts.map((p) => p.i))).toEqual([[10, 20]])

    const two = createHarness({ namespace: namespaceWithRegistry() }).engine
    const report = two.importState(JSON.parse(JSON.stringify(saved)))
    expect(report).toEqual({ droppedDrawings: 0, unavailableTools: [], droppedIndicators: [], skippedChartType: null })
    // Without bars the drawings wait; the document reads the same.
    expect(JSON.stringify(two.exportState())).toBe(JSON.stringify({ ...saved, drawings: saved.drawings }))
    two.setData(context(), bars, null)
    expect(two.getSnapshot()).toMatchObject({ drawings: 1, chartType: 'line' })
  })

  it('reports what it could not restore and refuses a document of another version', () => {
    const { engine } = createHarness({ namespace: namespaceWithRegistry() })
    const before = engine.exportState()
    expect(engine.importState({ ...before, version: 2 })).toBeNull()
    const report = engine.importState({ ...before, chartType: 'renko9', indicators: [{ id: 'nosuch' }] })
    expect(report).toMatchObject({ droppedIndicators: ['nosuch'], skippedChartType: 'renko9' })
  })
})

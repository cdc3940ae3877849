import { describe, expect, it } from 'vitest'
import { sanitizeChartState, type ChartState } from '../../chart-engine/index'
import type { WorkspaceLayoutState } from '../model'
import { parseWorkspaceText, readWorkspaceDocument, workspaceDocument } from './document'

const chart = sanitizeChartState({ version: 1, chartType: 'line' })!
const engines = (charts: Record<string, ChartState>) => (id: string) => (charts[id] ? { exportState: () => charts[id]! } : null)

/** A stored version 2 document of panes p1 and p7 in 2v, overridden field by field. */
function stored(fields: Record<string, unknown> = {}, panes?: unknown[]): Record<string, unknown> {
  return {
    schemaVersion: 2,
    layout: '2v',
    active: 'p7',
    maximized: null,
    sizes: [0.4, 0.5],
    nextId: 8,
    panes: panes ?? [
      { id: 'p1', symbol: 'EURUSD', tf: '1h', chart },
      { id: 'p7', symbol: 'XAUUSD', tf: '4h', chart: null },
    ],
    ...fields,
  }
}

const read = (doc: unknown) => readWorkspaceDocument(doc)
const state = (doc: unknown) => read(doc)!.state
const pane = (id: string, extra: Record<string, unknown> = {}) => ({ id, symbol: 'EURUSD', tf: '1h', chart: null, ...extra })

describe('reading a workspace document', () => {
  it('reads a sound document whole', () => {
    const loaded = read(stored())!
    expect(loaded.state).toEqual({
      layout: '2v',
      panes: [
        { id: 'p1', symbol: 'EURUSD', tf: '1h' },
        { id: 'p7', symbol: 'XAUUSD', tf: '4h' },
      ],
      active: 'p7',
      maximized: null,
      sizes: [0.4, 0.5],
      nextId: 8,
    })
    expect(loaded.charts).toEqual({ p1: chart })
  })

  it.each<[string, unknown]>([
    ['not an object', [1]],
    ['another version', stored({ schemaVersion: 3 })],
    ['a version as text', stored({ schemaVersion: '2' })],
    ['an unknown layout', stored({ layout: '5v' })],
    ['too few panes', stored({ layout: '3v' })],
    ['panes not a list', stored({ panes: {} })],
    ['a pane that is not an object', stored({}, [pane('p1'), 'p2'])],
    ['a bad pane id', stored({}, [pane('p1'), pane('p10000')])],
    ['a zero pane id', stored({}, [pane('p0'), pane('p2')])],
    ['a repeated pane id', stored({}, [pane('p3'), pane('p3')])],
  ])('discards %s', (_, doc) => {
    expect(read(doc)).toBeNull()
  })

  it('discards text that is not JSON, and reads none', () => {
    expect(parseWorkspaceText('{"schemaVersion":2,')).toBeNull()
    expect(parseWorkspaceText(null)).toBeNull()
    expect(parseWorkspaceText(JSON.stringify(stored()))?.state.nextId).toBe(8)
  })

  it.each<[string, Record<string, unknown>, unknown[] | undefined, Partial<WorkspaceLayoutState>]>([
    ['maximized with one pane', { layout: '1', maximized: 'p1', active: 'p1' }, [pane('p1')], { maximized: null }],
    ['maximized naming no pane', { maximized: 'p3' }, undefined, { maximized: null, active: 'p7' }],
    ['active following the maximized pane', { maximized: 'p1' }, undefined, { maximized: 'p1', active: 'p1' }],
    ['active naming no pane', { active: 'p2' }, undefined, { active: 'p1' }],
    ['nextId not above the panes', { nextId: 3 }, undefined, { nextId: 8 }],
    ['nextId past the id range', { nextId: 10000 }, undefined, { nextId: 8 }],
    ['nextId not an integer', { nextId: 9.5 }, undefined, { nextId: 8 }],
    ['nextId at the top of the range', { nextId: 9999 }, undefined, { nextId: 9999 }],
    ['rail flag other than true', { railClosed: 'true' }, undefined, {}],
    ['workspace switches with defaults and junk', { sync: { move: true, timeframe: true, zoom: true, tools: 'no' } }, undefined, { sync: { timeframe: true } }],
    ['workspace switches not an object', { sync: [true] }, undefined, {}],
  ])('repairs %s', (_, fields, panes, expected) => {
    const s = state(stored(fields, panes))
    expect(s).toMatchObject(expected)
    if (!('sync' in expected)) expect('sync' in s).toBe(false)
    expect('railClosed' in s).toBe(false)
  })

  it('repairs bad symbols, timeframes and pane switches pane by pane', () => {
    const s = state(
      stored({ sync: { timeframe: true } }, [
        pane('p1', { symbol: 'EUR USD', tf: '7m', sync: { timeframe: true, move: false } }),
        pane('p2', { symbol: 42, tf: '4m', sync: 'yes' }),
      ]),
    )
    expect(s.panes).toEqual([
      { id: 'p1', symbol: null, tf: '1h', sync: { move: false } },
      { id: 'p2', symbol: null, tf: '4m' },
    ])
    expect(state(stored({ railClosed: true })).railClosed).toBe(true)
  })

  it('reads the older pane switch `true` as move on, kept only where the workspace has move off', () => {
    const old = (sync?: unknown) => stored({ schemaVersion: 1, ...(sync ? { sync } : {}) }, [pane('p1', { sync: true }), pane('p2')])
    expect('sync' in state(old()).panes[0]!).toBe(false)
    expect(state(old({ move: false })).panes[0]!.sync).toEqual({ move: true })
  })

  it.each<[string, unknown, number[]]>([
    ['2v', [0.1, 'x'], [0.15, 0.5]],
    ['2v', [0.6123456789, 0.9], [0.612346, 0.85]],
    ['2v', null, [0.5, 0.5]],
    ['3v', [0.3333333333, 0.3333333333], [0.333333, 0.333333]],
    ['3v', [0.1, 0.3], [0.333333, 0.333333]],
    ['3v', [0.5, 0.4], [0.333333, 0.333333]],
    ['3v', [0.5, 0.35, 9], [0.5, 0.35]],
    ['4v', [0.25, 0.25, '0.25'], [0.25, 0.25, 0.25]],
    ['4l', [2, 0.3, 0.3], [0.85, 0.3, 0.3]],
    ['4l', [0.5, 0.8, 0.1], [0.5, 0.333333, 0.333333]],
    ['4vr', [0.2, 0.2, 0.45], [0.2, 0.2, 0.45]],
    ['4ht', [0.5, 0.2], [0.4, 0.2, 0.2]],
  ])('normalises %s sizes %j', (layout, sizes, expected) => {
    const n = Number(layout[0])
    const panes = Array.from({ length: n }, (_, k) => pane('p' + (k + 1)))
    expect(state(stored({ layout, sizes, active: 'p1' }, panes)).sizes).toEqual(expected)
  })

  it('keeps a pane chart only when it checks', () => {
    const loaded = read(stored({}, [pane('p1', { chart: { version: 2 } }), pane('p2', { chart })]))!
    expect(Object.keys(loaded.charts)).toEqual(['p2'])
  })

  it('converts a version 1 chart: type, settings, indicators and volume, without drawings or tool defaults', () => {
    const legacy = {
      chartType: 'line',
      settings: { gridVertical: false },
      showVolume: true,
      indicators: [
        { id: 'ma', visible: false, inputs: { length: 5, deep: {}, long: 'x'.repeat(201) }, plots: { plot: { color: '#FFAA00', bg: '#ffffff', value: 3, visible: false, width: 2 } } },
        { id: '1bad' },
      ],
      toolDefaults: { LineToolTrendLine: { color: '#fff' } },
      drawings: { EURUSD: [{ id: 1, type: 'LineToolTrendLine', pts: [{ t: 1, p: 1 }] }] },
      risk: { basicActivation: 'hold' },
    }
    const loaded = read(stored({ schemaVersion: 1 }, [pane('p1', { chart: legacy }), pane('p2', { chart: { chartType: 7 } })]))!
    const c = loaded.charts.p1!
    expect([c.chartType, c.settings.gridVertical, c.toolDefaults, c.drawings]).toEqual(['line', false, {}, {}])
    expect(c.indicators).toEqual([
      { id: 'ma', visible: false, inputs: { length: 5 }, plots: { plot: { visible: false, color: '#ffaa00', width: 2 } } },
      { id: 'volume', visible: true },
    ])
    // A legacy chart without a type reads as candles.
    expect(loaded.charts.p2!.chartType).toBe('candles')
  })
})

describe('writing a workspace document', () => {
  it('writes the keys in their order, optional ones only when set', () => {
    const s = state(stored())
    const doc = workspaceDocument(s, engines({ p7: chart }))
    expect(Object.keys(doc)).toEqual(['schemaVersion', 'layout', 'active', 'maximized', 'sizes', 'nextId', 'panes'])
    expect(doc.panes.map((p) => Object.keys(p))).toEqual([
      ['id', 'symbol', 'tf', 'chart'],
      ['id', 'symbol', 'tf', 'chart'],
    ])
    expect(doc.panes.map((p) => p.chart)).toEqual([null, chart])
    const full = workspaceDocument({ ...s, railClosed: true, sync: { timeframe: true }, panes: [s.panes[0]!, { ...s.panes[1]!, sync: { move: false } }] }, engines({}))
    expect(Object.keys(full)).toEqual(['schemaVersion', 'layout', 'active', 'maximized', 'sizes', 'nextId', 'railClosed', 'sync', 'panes'])
    expect(Object.keys(full.panes[1]!)).toEqual(['id', 'symbol', 'tf', 'sync', 'chart'])
    // What is written reads back as the same state.
    expect(read(JSON.parse(JSON.stringify(full)))!.state).toEqual({ ...s, railClosed: true, sync: { timeframe: true }, panes: full.panes.map(({ chart: _c, ...p }) => p) })
  })
})

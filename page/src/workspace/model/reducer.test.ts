import { describe, expect, it } from 'vitest'
import { paneCount, type LayoutId } from './layouts'
import { workspaceReducer, type WorkspaceAction } from './reducer'
import { defaultWorkspace, keysActive, paneShown, slotReading, type WorkspaceLayoutState, type WorkspacePane } from './state'

const pane = (n: number, symbol: string | null = 'EURUSD', extra: Partial<WorkspacePane> = {}): WorkspacePane => ({
  id: 'p' + n,
  symbol,
  tf: '1h',
  ...extra,
})

function ws(layout: LayoutId, fields: Partial<WorkspaceLayoutState> = {}): WorkspaceLayoutState {
  const panes = Array.from({ length: paneCount(layout) }, (_, k) => pane(k + 1))
  return { layout, panes, active: 'p1', maximized: null, sizes: [0.5, 0.5], nextId: panes.length + 1, ...fields }
}

const run = (s: WorkspaceLayoutState, ...actions: WorkspaceAction[]) => actions.reduce(workspaceReducer, s)
const ids = (s: WorkspaceLayoutState) => s.panes.map((p) => p.id)
const symbols = (s: WorkspaceLayoutState) => s.panes.map((p) => p.symbol)

describe('workspaceReducer: panes and layouts', () => {
  it.each<[LayoutId, LayoutId]>([
    ['4t', '3t'],
    ['4vl', '3v'],
    ['4vr', '3v'],
    ['4v', '3v'],
    ['4g', '3'],
    ['4l', '3'],
    ['4r', '3r'],
    ['4b', '3b'],
    ['4h', '3h'],
    ['4ht', '3h'],
    ['3b', '2h'],
    ['3t', '2h'],
    ['3h', '2h'],
    ['3v', '2v'],
    ['3', '2v'],
    ['3r', '2v'],
    ['2h', '1'],
    ['2v', '1'],
  ])('removing a pane from %s steps to %s', (from, to) => {
    expect(run(ws(from), { type: 'remove-pane', id: 'p2' }).layout).toBe(to)
  })

  it('hands the active place on to the pane at the removed index, or the new last', () => {
    const s = ws('4g', { active: 'p2' })
    expect(run(s, { type: 'remove-pane', id: 'p2' })).toMatchObject({ active: 'p3', panes: [pane(1), pane(3), pane(4)] })
    expect(run(ws('4g', { active: 'p4' }), { type: 'remove-pane', id: 'p4' }).active).toBe('p3')
    expect(run(ws('4g', { active: 'p1' }), { type: 'remove-pane', id: 'p4' }).active).toBe('p1')
  })

  it('clears maximized when its pane goes or one pane is left', () => {
    const max = ws('3v', { active: 'p2', maximized: 'p2', sizes: [0.333333, 0.333333] })
    expect(run(max, { type: 'remove-pane', id: 'p2' }).maximized).toBeNull()
    expect(run(max, { type: 'remove-pane', id: 'p3' }).maximized).toBe('p2')
    expect(run(ws('2v', { active: 'p2', maximized: 'p2' }), { type: 'remove-pane', id: 'p1' }).maximized).toBeNull()
  })

  it('keeps the active pane when a re-layout drops panes from the end', () => {
    const s = ws('4g', { active: 'p4' })
    expect(ids(run(s, { type: 'set-layout', layout: '2h' }))).toEqual(['p1', 'p4'])
    expect(ids(run(ws('4g', { active: 'p2' }), { type: 'set-layout', layout: '2h' }))).toEqual(['p1', 'p2'])
  })

  it('grows from the active pane with new ids', () => {
    const s = { ...defaultWorkspace('XAUUSD', '4h'), nextId: 7 }
    const grown = run(s, { type: 'set-layout', layout: '3v' })
    expect(grown.panes).toEqual([
      { id: 'p1', symbol: 'XAUUSD', tf: '4h' },
      { id: 'p7', symbol: 'XAUUSD', tf: '4h' },
      { id: 'p8', symbol: 'XAUUSD', tf: '4h' },
    ])
    expect([grown.nextId, grown.sizes]).toEqual([9, [0.333333, 0.333333]])
  })

  it('numbers a new pane from 1 again rather than past p9999', () => {
    const s: WorkspaceLayoutState = { ...defaultWorkspace('EURUSD'), panes: [pane(9999)], active: 'p9999', nextId: 10000 }
    const grown = run(s, { type: 'set-layout', layout: '3v' })
    expect([ids(grown), grown.nextId]).toEqual([['p9999', 'p1', 'p2'], 3])
  })

  it('keeps sizes within a size family and resets them across families', () => {
    const s = ws('3v', { sizes: [0.2, 0.3] })
    expect(run(s, { type: 'set-layout', layout: '3h' }).sizes).toEqual([0.2, 0.3])
    expect(run(s, { type: 'set-layout', layout: '4v' }).sizes).toEqual([0.25, 0.25, 0.25])
    expect(run(ws('4l', { sizes: [0.5, 0.2, 0.2] }), { type: 'set-layout', layout: '4b' }).sizes).toEqual([0.5, 0.2, 0.2])
    expect(run(ws('4vl', { sizes: [0.4, 0.2, 0.2] }), { type: 'set-layout', layout: '4vr' }).sizes).toEqual([0.2, 0.2, 0.2])
  })

  it('choosing the current layout restores a maximized pane and otherwise changes nothing', () => {
    const s = ws('2v')
    expect(run(s, { type: 'set-layout', layout: '2v' })).toBe(s)
    const max = run(s, { type: 'toggle-maximize', id: 'p2' })
    expect(run(max, { type: 'set-layout', layout: '2v' })).toMatchObject({ maximized: null, active: 'p2', panes: s.panes })
  })

  it('maximizes and activates', () => {
    const s = ws('3v', { sizes: [0.333333, 0.333333] })
    const max = run(s, { type: 'toggle-maximize', id: 'p3' })
    expect([max.maximized, max.active]).toEqual(['p3', 'p3'])
    // A hidden pane cannot be activated while another is maximized.
    expect(run(max, { type: 'activate', id: 'p1' })).toBe(max)
    expect(run(max, { type: 'toggle-maximize', id: 'p3' }).maximized).toBeNull()
    expect(run(s, { type: 'activate', id: 'p2' }).active).toBe('p2')
    expect(run(max, { type: 'toggle-maximize', id: 'p1' })).toMatchObject({ maximized: 'p1', active: 'p1' })
  })

  it.each<[LayoutId, number[], number, number, number[]]>([
    ['3v', [0.333333, 0.333333], 0, 0.05, [0.15, 0.516666]],
    ['3v', [0.333333, 0.333333], 0, 0.95, [0.516666, 0.15]],
    ['3v', [0.333333, 0.333333], 1, 0.95, [0.333333, 0.516667]],
    ['2v', [0.5, 0.5], 0, 0.9, [0.85, 0.5]],
    ['4g', [0.5, 0.5], 1, 0.1234567, [0.5, 0.15]],
    ['3', [0.5, 0.5], 1, 0.3333339, [0.5, 0.333334]],
    ['4l', [0.5, 0.333333, 0.333333], 0, 0.7, [0.7, 0.333333, 0.333333]],
    ['4l', [0.5, 0.333333, 0.333333], 1, 0.5, [0.5, 0.5, 0.166666]],
    ['4l', [0.5, 0.333333, 0.333333], 2, 0.9, [0.5, 0.333333, 0.516667]],
    ['4v', [0.25, 0.25, 0.25], 2, 0.8, [0.25, 0.25, 0.3]],
    ['4v', [0.25, 0.25, 0.25], 1, 0.2, [0.25, 0.15, 0.35]],
  ])('resizes %s %j at divider %i to %d', (layout, sizes, index, value, expected) => {
    expect(run(ws(layout, { sizes }), { type: 'resize', index, value }).sizes).toEqual(expected)
  })
})

describe('workspaceReducer: symbols, timeframes and sync', () => {
  const two = (p2: Partial<WorkspacePane> = {}) => ws('2v', { panes: [pane(1, 'EURUSD'), pane(2, 'XAUUSD', p2)] })

  it('turning the symbol switch on aligns every symbol-synced pane on the active one', () => {
    const s = run(two(), { type: 'set-global-sync', key: 'symbol', on: true })
    expect([symbols(s), s.sync]).toEqual([['EURUSD', 'EURUSD'], { symbol: true }])
  })

  it('a pane joining the symbol group adopts the group symbol', () => {
    const s = ws('3v', {
      sizes: [0.333333, 0.333333],
      panes: [pane(1, 'EURUSD'), pane(2, 'GBPUSD', { sync: { symbol: true } }), pane(3, 'XAUUSD')],
    })
    // The active pane is not in the group: the first other group pane leads.
    expect(symbols(run(s, { type: 'set-pane-sync', id: 'p3', key: 'symbol', on: true }))).toEqual(['EURUSD', 'GBPUSD', 'GBPUSD'])
    // The active pane in the group leads, whichever pane joins.
    const withActive = run(s, { type: 'set-pane-sync', id: 'p1', key: 'symbol', on: true })
    expect(symbols(withActive)).toEqual(['EURUSD', 'EURUSD', 'XAUUSD'])
    expect(symbols(run(withActive, { type: 'set-pane-sync', id: 'p3', key: 'symbol', on: true }))).toEqual(['EURUSD', 'EURUSD', 'EURUSD'])
    // A group whose reference pane has no symbol is left alone.
    const open = { ...s, panes: [pane(1, null, { sync: { symbol: true } }), s.panes[1]!, s.panes[2]!] }
    expect(symbols(run(open, { type: 'set-pane-sync', id: 'p3', key: 'symbol', on: true }))).toEqual([null, 'GBPUSD', 'XAUUSD'])
  })

  it('gives a symbol or timeframe to the pane alone or to its whole sync group', () => {
    const s = ws('3v', { sizes: [0.333333, 0.333333], panes: [pane(1), pane(2), pane(3, 'EURUSD', { sync: { timeframe: false } })] })
    expect(run(s, { type: 'set-tf', id: 'p1', tf: '4h' }).panes.map((p) => p.tf)).toEqual(['4h', '1h', '1h'])
    const synced = run(s, { type: 'set-global-sync', key: 'timeframe', on: true })
    // Turning the switch on cleared the pane's override, so all three follow.
    expect(run(synced, { type: 'set-tf', id: 'p2', tf: '4m' }).panes.map((p) => p.tf)).toEqual(['4m', '4m', '4m'])
    const apart = run(synced, { type: 'set-pane-sync', id: 'p3', key: 'timeframe', on: false })
    expect(run(apart, { type: 'set-tf', id: 'p1', tf: '1D' }).panes.map((p) => p.tf)).toEqual(['1D', '1D', '1h'])
    expect(run(apart, { type: 'set-tf', id: 'p3', tf: '1D' }).panes.map((p) => p.tf)).toEqual(['1h', '1h', '1D'])
    expect(symbols(run(s, { type: 'set-symbol', id: 'p2', symbol: '  GBPUSD ' }))).toEqual(['EURUSD', 'GBPUSD', 'EURUSD'])
  })

  it('keeps override maps reduced, with no field when nothing differs', () => {
    const on = run(ws('2v'), { type: 'set-global-sync', key: 'timeframe', on: true })
    expect(on.sync).toEqual({ timeframe: true })
    const off = run(on, { type: 'set-global-sync', key: 'timeframe', on: false })
    expect('sync' in off).toBe(false)

    const p2off = run(ws('2v'), { type: 'set-pane-sync', id: 'p2', key: 'move', on: false })
    expect(p2off.panes[1]!.sync).toEqual({ move: false })
    expect('sync' in run(p2off, { type: 'set-pane-sync', id: 'p2', key: 'move', on: true }).panes[1]!).toBe(false)

    // A workspace switch clears every pane override of its key, even when its value stays.
    const kept = run(p2off, { type: 'set-global-sync', key: 'move', on: true })
    expect(['sync' in kept, 'sync' in kept.panes[1]!]).toEqual([false, false])
    const moved = run(p2off, { type: 'set-global-sync', key: 'move', on: false })
    expect([moved.sync, 'sync' in moved.panes[1]!]).toEqual([{ move: false }, false])

    // Other keys of a pane map are reduced again against the new workspace values.
    const mixed = ws('2v', { panes: [pane(1), pane(2, 'EURUSD', { sync: { tools: false, crosshair: false } })] })
    expect(run(mixed, { type: 'set-global-sync', key: 'tools', on: false }).panes[1]!.sync).toEqual({ crosshair: false })
  })

  it('opens and closes the tool rail', () => {
    const closed = run(ws('1'), { type: 'set-rail', open: false })
    expect(closed.railClosed).toBe(true)
    expect('railClosed' in run(closed, { type: 'set-rail', open: true })).toBe(false)
  })

  it('loads a well-formed state only', () => {
    const s = ws('2v')
    const next = ws('3v', { active: 'p3', sizes: [0.333333, 0.333333] })
    expect(run(s, { type: 'load', state: next })).toBe(next)
    const bad: WorkspaceLayoutState[] = [
      { ...next, layout: '5x' as LayoutId },
      { ...next, panes: next.panes.slice(0, 2) },
      { ...next, panes: [pane(1), pane(1), pane(2)] },
      { ...next, active: 'p9' },
      { ...next, maximized: 'p9' },
    ]
    for (const b of bad) expect(run(s, { type: 'load', state: b })).toBe(s)
  })
})

describe('workspaceReducer: ignored actions keep the same state', () => {
  const s = ws('2v', { panes: [pane(1, 'EURUSD'), pane(2, 'EURUSD', { sync: { move: false } })] })
  const max = { ...s, maximized: 'p2', active: 'p2' }
  const one = defaultWorkspace('EURUSD')
  it.each<[string, WorkspaceLayoutState, WorkspaceAction]>([
    ['unknown layout', s, { type: 'set-layout', layout: '5' }],
    ['remove unknown pane', s, { type: 'remove-pane', id: 'p9' }],
    ['remove the last pane', one, { type: 'remove-pane', id: 'p1' }],
    ['activate the active pane', s, { type: 'activate', id: 'p1' }],
    ['activate unknown', s, { type: 'activate', id: 'p7' }],
    ['maximize with one pane', one, { type: 'toggle-maximize', id: 'p1' }],
    ['maximize unknown', s, { type: 'toggle-maximize', id: 'p3' }],
    ['resize to the same size', s, { type: 'resize', index: 0, value: 0.5 }],
    ['resize a missing divider', s, { type: 'resize', index: 2, value: 0.4 }],
    ['resize by NaN', s, { type: 'resize', index: 0, value: NaN }],
    ['resize a maximized layout to the same', max, { type: 'resize', index: 1, value: 0.5 }],
    ['blank symbol', s, { type: 'set-symbol', id: 'p1', symbol: '  ' }],
    ['symbol already shown', s, { type: 'set-symbol', id: 'p1', symbol: 'EURUSD' }],
    ['symbol of unknown pane', s, { type: 'set-symbol', id: 'p5', symbol: 'XAUUSD' }],
    ['unknown timeframe', s, { type: 'set-tf', id: 'p1', tf: '7m' }],
    ['timeframe already shown', s, { type: 'set-tf', id: 'p1', tf: '1h' }],
    ['global switch already so', s, { type: 'set-global-sync', key: 'crosshair', on: true }],
    ['bad switch key', s, { type: 'set-global-sync', key: 'zoom' as 'move', on: true }],
    ['bad switch value', s, { type: 'set-pane-sync', id: 'p1', key: 'move', on: 'yes' as unknown as boolean }],
    ['pane switch already so', s, { type: 'set-pane-sync', id: 'p2', key: 'move', on: false }],
    ['rail already open', s, { type: 'set-rail', open: true }],
  ])('%s', (_, state, action) => {
    expect(workspaceReducer(state, action)).toBe(state)
  })
})

describe('derived tests', () => {
  it('tell shown panes, reading slots and the pane taking keys', () => {
    const s = ws('3v', { sizes: [0.333333, 0.333333] })
    const max = workspaceReducer(s, { type: 'toggle-maximize', id: 'p2' })
    expect(['p1', 'p2', 'p4'].map((id) => [paneShown(s, id), paneShown(max, id)])).toEqual([
      [true, false],
      [true, true],
      [false, false],
    ])
    expect([slotReading(s, true, 0), slotReading(s, false, 0), slotReading(s, true, 3), slotReading(max, true, 0), slotReading(max, true, 1)]).toEqual([
      true,
      false,
      false,
      false,
      true,
    ])
    expect([keysActive(s, true, 'p1'), keysActive(s, false, 'p1'), keysActive(s, true, 'p2'), keysActive(max, true, 'p2')]).toEqual([true, false, false, true])
  })
})

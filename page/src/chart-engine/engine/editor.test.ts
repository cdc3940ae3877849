import { describe, expect, it, vi } from 'vitest'
import { drawingRig, type DrawingRig } from '../testing/drawingRig'
import { namespaceWithRegistry } from '../testing/fakeRegistry'
import { FLASH_MS } from './ChartEngine'
import { UNDO_LIMIT } from './history'

/** A rig with one finished drawing of `tool` through the given bars and prices. */
function rigWith(tool = 'LineToolTrendLine', points: [number, number][] = [[80, 1.18], [90, 1.19]], r = drawingRig()) {
  r.engine.setTool(tool)
  for (const [i, p] of points) r.click(...r.px(i, p))
  const d = r.drawings()[r.drawings().length - 1]!
  return { r, e: r.engine, d }
}

const undoDepth = (r: DrawingRig) => {
  let n = 0
  while (r.engine.undo()) n++
  return n
}

describe('undo labels', () => {
  type Ctx = ReturnType<typeof rigWith>
  it.each([
    ['Create Trend line', () => {}],
    ['Remove Trend line', ({ e }: Ctx) => e.removeSelected()],
    ['Clone Trend line', ({ e }: Ctx) => e.cloneSelected()],
    ['Paste Trend line', ({ e }: Ctx) => e.copySelected() && e.paste()],
    ['Move Trend line', ({ e, d }: Ctx) => e.setDrawingCoord(d.id, 'p0', 1)],
    ['Change Trend line', ({ e, d }: Ctx) => e.setDrawingProps(d.id, { linewidth: 3 })],
    ['Change text of Trend line', ({ e, d }: Ctx) => e.setDrawingText(d.id, 'note')],
    ['Change visibility of Trend line', ({ e, d }: Ctx) => e.setDrawingVisibility(d.id, { minutes: { on: false } })],
    ['Reset Trend line', ({ e, d }: Ctx) => e.setDrawingProps(d.id, { linewidth: 3 }) && e.resetDrawingProps(d.id)],
    ['Lock Trend line', ({ e, d }: Ctx) => e.setDrawingLocked(d.id, true)],
    ['Unlock Trend line', ({ e, d }: Ctx) => e.setDrawingLocked(d.id, true) && e.setDrawingLocked(d.id, false)],
    ['Remove drawings', ({ e }: Ctx) => e.remove('drawings')],
    ['Remove all', ({ e }: Ctx) => e.remove('all')],
  ] as const)('%s', (label, act) => {
    const c = rigWith()
    act(c)
    expect(c.e.getSnapshot().undo).toBe(label)
  })

  it('Change and the title when a pitchfork changes its type', () => {
    const { e, d } = rigWith('LineToolPitchfork', [
      [80, 1.18],
      [85, 1.19],
      [90, 1.18],
    ])
    e.setDrawingType(d.id, 'LineToolInsidePitchfork')
    expect(e.getSnapshot().undo).toBe('Change Pitchfork')
  })
})

describe('commands', () => {
  it('passes every value through the property check and merges quick edits of the same keys', () => {
    const { r, e, d } = rigWith()
    expect(e.setDrawingProps(d.id, { bogus: 1, linecolor: 'red' })).toBe(false)
    expect(e.setDrawingProps(d.id, { linewidth: 35, linestyle: 1.6 })).toBe(true)
    expect(d.props).toEqual({ linewidth: 20, linestyle: 2 })
    r.advance(500)
    e.setDrawingProps(d.id, { linewidth: 4, linestyle: 0 })
    r.advance(999)
    e.setDrawingProps(d.id, { linewidth: 5, linestyle: 0 })
    r.advance(1001)
    e.setDrawingProps(d.id, { linewidth: 6, linestyle: 0 })
    e.setDrawingProps(d.id, { linecolor: '#ff0000' })
    expect(e.drawingInfo(d.id)).toMatchObject({ title: 'Trend line', text: null, locked: false, props: { linewidth: 6, linecolor: '#ff0000', extendLeft: false } })
    // Create, the merged run, the slow edit and the colour.
    expect(undoDepth(r)).toBe(4)
  })

  it('refuses edits of a locked drawing with a flash, but unlocks it', () => {
    const { r, e, d } = rigWith()
    e.setDrawingLocked(d.id, true)
    for (const edit of [
      () => e.setDrawingProps(d.id, { linewidth: 3 }),
      () => e.setDrawingText(d.id, 'x'),
      () => e.setDrawingVisibility(d.id, {}),
      () => e.resetDrawingProps(d.id),
      () => e.removeSelected(),
      () => e.cloneSelected(),
    ]) {
      r.advance(FLASH_MS)
      expect(edit()).toBe(false)
      expect(e.getSnapshot().message).toBe('drawingLocked')
    }
    expect(e.setDrawingCoord(d.id, 'p0', 1.1)).toBe(false)
    expect(e.setDrawingLocked(d.id, false)).toBe(true)
    expect(e.setDrawingProps(d.id, { linewidth: 3 })).toBe(true)
  })

  it('keeps 100 undo entries, clears redo on a new entry and refuses undo while building', () => {
    const { r, e, d } = rigWith()
    for (let k = 0; k <= UNDO_LIMIT; k++) e.setDrawingLocked(d.id, k % 2 === 0)
    expect(undoDepth(r)).toBe(UNDO_LIMIT)
    // The oldest entries went: the state is the one after the first lock, not before creation.
    expect(r.drawings()[0]!.locked).toBe(true)
    expect(e.redo()).toBe(true)
    e.setDrawingLocked(d.id, true)
    expect(e.redo()).toBe(false)
    e.setTool('LineToolRay')
    r.click(...r.px(82, 1.18))
    expect(e.undo()).toBe(false)
  })

  it('asks the history guard with the ids a step touches and refuses with a flash', () => {
    const { r, e, d } = rigWith()
    const other = rigWith('LineToolHorzLine', [[85, 1.19]], r).d
    e.setDrawingProps(other.id, { linewidth: 3 })
    const guard = vi.fn(() => false)
    e.setHistoryGuard(guard)
    expect(e.undo()).toBe(false)
    expect(guard).toHaveBeenCalledWith([other.id], 'undo')
    expect(e.getSnapshot()).toMatchObject({ message: 'syncUndoBlocked', undo: 'Change Horizontal line' })
    guard.mockReturnValue(true)
    expect(e.undo()).toBe(true)
    expect(e.redo()).toBe(true)
    expect(guard).toHaveBeenLastCalledWith([other.id], 'redo')
    e.setHistoryGuard(null)
    expect(e.undo()).toBe(true)
    expect(e.undo()).toBe(true)
    expect(r.drawings().map((x) => x.id)).toEqual([d.id])
  })

  it.each([
    ['LineToolHorzLine', [[85, 1.19]], [{ key: 'p0', label: { kind: 'anchor', n: 1 } }]],
    ['LineToolTrendAngle', [[80, 1.18], [90, 1.19]], [{ key: 'shift', label: { kind: 'anchor', n: 1 } }]],
    [
      'LineToolParallelChannel',
      [[80, 1.18], [90, 1.19], [85, 1.2]],
      [
        { key: 'channel0', label: { kind: 'anchor', n: 1 } },
        { key: 'channel1', label: { kind: 'anchor', n: 2 } },
        { key: 'offset', label: { kind: 'offset' } },
      ],
    ],
    ['LineToolVertLine', [[85, 1.19]], null],
    ['LineToolPolyline', [[80, 1.18], [85, 1.19], [90, 1.18]], null],
  ] as const)('%s has its coordinate rows', (tool, points, rows) => {
    const r = drawingRig()
    r.engine.setTool(tool)
    for (const [i, p] of points) r.click(...r.px(i, p))
    if (tool === 'LineToolPolyline') r.key('Escape', 'Escape')
    const d = r.drawings()[0]!
    const coords = r.engine.drawingCoords(d.id)
    expect(coords?.fields.map(({ key, label }) => ({ key, label })) ?? null).toEqual(rows)
    if (coords) expect(coords.digits).toBe(5)
  })

  it('applies the rules of the coordinate rows and refuses what cannot be placed', () => {
    const angle = rigWith('LineToolTrendAngle')
    expect(angle.e.setDrawingCoord(angle.d.id, 'shift', 1.28)).toBe(true)
    expect(angle.d.pts.map((q) => +q.p.toFixed(6))).toEqual([1.28, 1.29])
    const ch = rigWith('LineToolParallelChannel', [
      [80, 1.18],
      [90, 1.19],
      [85, 1.2],
    ])
    const offset = () => ch.e.drawingCoords(ch.d.id)!.fields[2]!.price
    expect(offset()).toBeCloseTo(0.015, 9)
    ch.e.setDrawingCoord(ch.d.id, 'channel0', 1.1)
    expect(offset()).toBeCloseTo(0.015, 9)
    ch.e.setDrawingCoord(ch.d.id, 'offset', -0.01)
    expect(offset()).toBeCloseTo(-0.01, 9)
    for (const [key, price] of [
      ['nosuch', 1],
      ['offset', NaN],
      ['offset', Infinity],
    ] as const) {
      expect(ch.e.setDrawingCoord(ch.d.id, key, price)).toBe(false)
    }
  })

  it('makes one undo step of a row edited three times until the edit ends', () => {
    const { r, e, d } = rigWith('LineToolHorzLine', [[85, 1.19]])
    for (const p of [1.17, 1.171, 1.172]) {
      e.setDrawingCoord(d.id, 'p0', p)
      r.advance(2000)
    }
    e.endCoordEdit()
    e.setDrawingCoord(d.id, 'p0', 1.173)
    expect(undoDepth(r)).toBe(3)
  })

  it('pastes 5 bars on from the last paste and clones 12 px lower', () => {
    const { r, e, d } = rigWith()
    e.copySelected()
    expect(e.getSnapshot().message).toBe('copied')
    for (let k = 0; k < 3; k++) e.paste()
    expect(r.drawings().map((x) => x.pts[0]!.i)).toEqual([80, 85, 90, 95])
    e.select(d.id)
    e.cloneSelected()
    const clone = r.drawings()[4]!
    expect(clone.pts.map((q) => q.i)).toEqual([80, 90])
    expect(r.X.y(clone.pts[0]!.p) - r.X.y(d.pts[0]!.p)).toBeCloseTo(12, 6)
    expect(new Set(r.drawings().map((x) => x.id)).size).toBe(5)
    e.qz.state!.locked = true
    expect(e.paste()).toBe(false)
    expect(e.getSnapshot().message).toBe('locked')
  })

  it('pastes an indicator when one was copied last', () => {
    const { r, e } = rigWith('LineToolTrendLine', undefined, drawingRig({ namespace: namespaceWithRegistry() }))
    const rsi = e.addIndicator('rsi')!
    e.copySelected()
    e.copyIndicator(rsi.uid)
    e.paste()
    expect(e.getSnapshot().indicators.map((i) => i.id)).toEqual(['rsi', 'rsi'])
    expect(r.drawings()).toHaveLength(1)
  })

  it('changes the type only between pitchforks, keeping what the new type knows', () => {
    const fork = rigWith('LineToolPitchfork', [
      [80, 1.18],
      [85, 1.19],
      [90, 1.18],
    ])
    fork.e.setDrawingProps(fork.d.id, { extendLines: true, midlinewidth: 3 })
    expect(fork.e.setDrawingType(fork.d.id, 'LineToolSchiffPitchfork')).toBe(true)
    expect(fork.d).toMatchObject({ type: 'LineToolSchiffPitchfork', props: { extendLines: true, midlinewidth: 3 } })
    expect(fork.e.setDrawingType(fork.d.id, 'LineToolSchiffPitchfork')).toBe(false)
    expect(fork.e.setDrawingType(fork.d.id, 'LineToolTrendLine')).toBe(false)
    const line = rigWith()
    expect(line.e.setDrawingType(line.d.id, 'LineToolPitchfork')).toBe(false)
  })

  it('edits text only of tools with editable text, cut to 500 characters', () => {
    const { e, d } = rigWith()
    e.setDrawingText(d.id, 'x'.repeat(600))
    expect(d.text).toHaveLength(500)
    e.setDrawingText(d.id, '')
    expect('text' in d).toBe(false)
    const circle = rigWith('LineToolCircle')
    expect(circle.e.setDrawingText(circle.d.id, 'x')).toBe(false)
  })

  it('answers whether a visibility change made an entry', () => {
    const { e, d } = rigWith()
    expect(e.setDrawingVisibility(d.id, 'all')).toBe(false)
    expect(e.setDrawingVisibility(d.id, { hours: { on: false } })).toBe(true)
    expect(e.setDrawingVisibility(d.id, { hours: { on: false } })).toBe(false)
    // Every interval again is the factory's, so nothing is stored.
    expect(e.setDrawingVisibility(d.id, {})).toBe(true)
    expect(d.props).toEqual({})
  })

  it('keeps the user’s defaults for new drawings as differences from the factory', () => {
    const { r, e } = rigWith()
    expect(e.toolSettings('LineToolNoSuch')).toBeNull()
    expect(e.setToolSettings('LineToolTrendLine', { linewidth: 3, linecolor: 'nope' })).toBe(true)
    expect(e.toolSettings('LineToolTrendLine')).toMatchObject({ linewidth: 3, linestyle: 0 })
    expect(e.setToolVisibility('LineToolTrendLine', 7)).toBe(false)
    expect(e.setToolVisibility('LineToolTrendLine', { days: { on: false } })).toBe(true)
    rigWith('LineToolTrendLine', [[82, 1.18], [88, 1.19]], r)
    expect(Object.keys(r.drawings()[1]!.props).sort()).toEqual(['linewidth', 'visibility'])
    e.resetToolSettings('LineToolTrendLine')
    expect(e.toolSettings('LineToolTrendLine')).toMatchObject({ linewidth: 2 })
    expect(e.exportState().toolDefaults).toEqual({})
  })

  it('removes by mode; the rail lock refuses all but the indicators', () => {
    const { r, e } = rigWith('LineToolTrendLine', undefined, drawingRig({ namespace: namespaceWithRegistry() }))
    e.addIndicator('rsi')
    e.qz.state!.locked = true
    e.remove('drawings')
    e.remove('all')
    expect(e.getSnapshot()).toMatchObject({ drawings: 1, message: 'locked' })
    e.remove('indicators')
    expect(e.getSnapshot()).toMatchObject({ drawings: 1, indicators: [], undo: 'Remove indicators' })
    e.qz.state!.locked = false
    e.remove('drawings')
    expect(r.drawings()).toEqual([])
  })
})

import { describe, expect, it, vi } from 'vitest'
import { drawingRig, type DrawingRig } from '../testing/drawingRig'
import { context, createHarness, hourly } from '../testing/harness'
import type { DrawingChange, StoredDrawing } from './types'

function feed(r: DrawingRig) {
  const items: DrawingChange[] = []
  r.engine.onDrawingOp((c) => items.push(c))
  return items
}

const brief = (items: DrawingChange[]) => items.map((c) => [c.origin, c.operation, c.drawingId])

function line(r: DrawingRig, i0 = 80, i1 = 90) {
  r.engine.setTool('LineToolTrendLine')
  r.click(...r.px(i0, 1.18))
  r.click(...r.px(i1, 1.19))
  return r.drawings()[r.drawings().length - 1]!
}

const stored = (r: DrawingRig, id: number, i0: number, i1: number, extra: Partial<StoredDrawing> = {}): StoredDrawing => ({
  id,
  type: 'LineToolTrendLine',
  pts: [
    { t: r.bars[i0]!.t, p: 1.18 },
    { t: r.bars[i1]!.t, p: 1.19 },
  ],
  ...extra,
})

describe('drawing-change feed', () => {
  it('reports commands, a gesture once at its end, paste, undo and redo, numbered from 1', () => {
    const r = drawingRig()
    const items = feed(r)
    const d = line(r)
    const [x, y] = r.px(85, 1.185)
    r.down(x, y)
    r.move(x + 30, y)
    r.move(x + 60, y)
    expect(items).toHaveLength(1)
    r.up(x + 60, y)
    r.drag([x + 60, y], [x + 90, y], { ctrl: true })
    r.engine.copySelected()
    r.engine.paste()
    r.engine.undo()
    r.engine.redo()
    expect(brief(items)).toEqual([
      ['user', 'create', d.id],
      ['user', 'update', d.id],
      ['paste', 'create', r.drawings()[1]!.id],
      ['paste', 'create', r.drawings()[2]!.id],
      ['undo', 'delete', r.drawings()[2]!.id],
      ['redo', 'create', r.drawings()[2]!.id],
    ])
    expect(items.map((c) => c.seq)).toEqual([1, 2, 3, 4, 5, 6])
    const move = items[1]!
    expect(move.before!.pts[0]!.t).toBe(r.bars[80]!.t)
    expect(move.after!.pts[0]!.t).toBe(r.bars[83]!.t)
    expect(Object.isFrozen(move) && Object.isFrozen(move.after) && Object.isFrozen(move.after!.pts[0])).toBe(true)
  })

  it('reports removing all drawings as one clear and removing the selection as one delete', () => {
    const r = drawingRig()
    for (const i of [70, 75, 80]) line(r, i, i + 5)
    const items = feed(r)
    r.engine.removeSelected()
    r.engine.undo()
    items.length = 0
    r.engine.remove('drawings')
    expect(items).toHaveLength(1)
    expect(items[0]).toMatchObject({ operation: 'clear', drawingId: null, before: null, after: null })
    expect(items[0]!.batch).toHaveLength(3)
  })

  it('delivers after the change listeners, goes on past a listener that throws and re-throws later', () => {
    const r = drawingRig()
    const order: string[] = []
    r.engine.subscribe(() => order.push('change'))
    const late = vi.fn()
    r.engine.onDrawingOp(() => {
      order.push('op')
      throw new Error('listener failed')
    })
    let stopLate: () => void = () => {}
    r.engine.onDrawingOp(() => stopLate())
    stopLate = r.engine.onDrawingOp(late)
    line(r)
    const k = order.indexOf('op')
    expect(order[k - 1]).toBe('change')
    // Removed by the listener before it during the same delivery.
    expect(late).not.toHaveBeenCalled()
    expect(() => r.advance(1)).toThrow('listener failed')
  })

  it('stays silent for a symbol switch and reports a load as hydrate', () => {
    const r = drawingRig()
    line(r)
    const saved = r.engine.exportState()
    const items = feed(r)
    r.engine.setData(context({ key: 'sample|XAUUSD|1h', symbol: 'XAUUSD' }), hourly(100, r.bars[0]!.t, 3_600_000, 2000), null)
    r.engine.setData(context(), r.bars, null)
    expect(items).toEqual([])
    r.engine.importState({ ...saved, drawings: {} })
    expect(brief(items)).toEqual([['hydrate', 'delete', saved.drawings.EURUSD![0]!.id]])
  })

  it('reports a gesture ended by detaching the canvas', () => {
    const r = drawingRig()
    const d = line(r)
    const items = feed(r)
    const [x, y] = r.px(85, 1.185)
    r.down(x, y)
    r.move(x + 50, y)
    r.engine.detach()
    expect(brief(items)).toEqual([['user', 'update', d.id]])
    expect(r.engine.getSnapshot().undo).toBe('Move Trend line')
  })
})

describe('mergeDrawings', () => {
  it('defers while a drag or a construction runs or without a context', () => {
    const r = drawingRig()
    line(r)
    const text = JSON.stringify([stored(r, 5, 70, 75)])
    const [x, y] = r.px(85, 1.185)
    r.down(x, y)
    expect(r.engine.mergeDrawings(text)).toBe('deferred')
    r.up(x, y)
    r.engine.setTool('LineToolRay')
    r.click(x, y - 50)
    expect(r.engine.mergeDrawings(text)).toBe('deferred')
    r.key('Escape', 'Escape')
    expect(r.engine.mergeDrawings(text)).toBe('applied')
    expect(createHarness().engine.mergeDrawings(text)).toBe('deferred')
  })

  it('applies a list once, then finds it unchanged; bad text changes nothing', () => {
    const r = drawingRig()
    const items = feed(r)
    const text = JSON.stringify([stored(r, 5, 70, 75, { props: { linewidth: 3, password: 'x' } }), stored(r, 6, 72, 78)])
    expect(r.engine.mergeDrawings(text)).toBe('applied')
    expect(r.engine.mergeDrawings(text)).toBe('unchanged')
    expect(brief(items)).toEqual([
      ['remote', 'create', 5],
      ['remote', 'create', 6],
    ])
    expect(r.drawings()[0]!.props).toEqual({ linewidth: 3 })
    for (const bad of ['{', '{"a":1}', 'null']) expect(r.engine.mergeDrawings(bad)).toBe('unchanged')
  })

  it('updates in place, drops removed ids unless they come again, keeps the selection and skips unknown tools', () => {
    const r = drawingRig()
    r.engine.mergeDrawings(JSON.stringify([stored(r, 5, 70, 75), stored(r, 6, 72, 78), stored(r, 7, 74, 79)]))
    r.engine.select(6)
    const next = [stored(r, 5, 71, 76), stored(r, 8, 60, 65), { ...stored(r, 9, 60, 65), type: 'LineToolNoSuch' }, stored(r, 5, 10, 20)]
    expect(r.engine.mergeDrawings(JSON.stringify(next), [5, 7, 1.5])).toBe('applied')
    expect(r.drawings().map((d) => [d.id, d.pts[0]!.i])).toEqual([
      [5, 71],
      [6, 72],
      [8, 60],
    ])
    expect(r.engine.getSnapshot().selectedId).toBe(6)
  })

  it('replaceDrawings also drops the synced drawings the list lacks and answers whether anything changed', () => {
    const r = drawingRig()
    r.engine.mergeDrawings(JSON.stringify([stored(r, 5, 70, 75), stored(r, 6, 72, 78)]))
    expect(r.engine.replaceDrawings(JSON.stringify([stored(r, 6, 72, 78)]))).toBe(true)
    expect(r.drawings().map((d) => d.id)).toEqual([6])
    expect(r.engine.replaceDrawings(JSON.stringify([stored(r, 6, 72, 78)]))).toBe(false)
  })
})

describe('live drawing and ghosts', () => {
  it('offers the construction and the dragged drawing to other panes, and shows theirs in place', () => {
    const r = drawingRig()
    const d = line(r)
    r.engine.setTool('LineToolRay')
    r.click(...r.px(82, 1.18))
    r.move(...r.px(86, 1.19))
    expect(r.engine.liveDrawing()).toMatchObject({ type: 'LineToolRay', pts: [{ t: r.bars[82]!.t }, { t: r.bars[86]!.t }], props: {} })
    r.key('Escape', 'Escape')
    const [x, y] = r.px(85, 1.185)
    r.down(x, y)
    r.move(x + 2 * r.X.spacing, y)
    expect(r.engine.liveDrawing()).toMatchObject({ id: d.id, pts: [{ t: r.bars[82]!.t }, { t: r.bars[92]!.t }] })
    // Exporting mid-drag writes the drawing where it was before the drag.
    expect(r.engine.exportState().drawings.EURUSD![0]!.pts[0]!.t).toBe(r.bars[80]!.t)
    r.up(x + 2 * r.X.spacing, y)
    expect(r.engine.liveDrawing()).toBeNull()

    r.engine.setGhostDrawing({ id: d.id, type: 'LineToolTrendLine', pts: [{ t: r.bars[70]!.t, p: 1.17 }, { t: r.bars[75]!.t, p: 1.18 }] })
    // The local drawing under the ghost cannot be picked.
    r.click(x + 2 * r.X.spacing, y)
    expect(r.engine.getSnapshot().selectedId).toBeNull()
    r.engine.setGhostDrawing({ type: 'LineToolTrendLine', pts: [{ t: NaN, p: 1 }] })
    r.click(x + 2 * r.X.spacing, y)
    expect(r.engine.getSnapshot().selectedId).toBe(d.id)
  })
})

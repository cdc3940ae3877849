import { describe, expect, it, vi } from 'vitest'
import { drawingRig, type DrawingRig } from '../testing/drawingRig'
import { namespaceWithRegistry } from '../testing/fakeRegistry'
import { FLASH_MS } from './ChartEngine'

/** A trend line from bar 80 to bar 90, drawn by two clicks. */
function withTrendLine(r: DrawingRig = drawingRig()) {
  r.engine.setTool('LineToolTrendLine')
  r.click(...r.px(80, 1.18))
  r.click(...r.px(90, 1.19))
  return { r, d: r.drawings()[0]! }
}

const pts = (r: DrawingRig, k = 0) => r.drawings()[k]!.pts.map((q) => [q.i, +q.p.toFixed(6)])

describe('building drawings', () => {
  it.each([
    ['LineToolHorzLine', 1, 1],
    ['LineToolTrendLine', 2, 2],
    ['LineToolParallelChannel', 3, 3],
    ['LineToolABCD', 4, 4],
    ['LineToolRiskRewardLong', 1, 3],
  ])('%s finishes after its anchor count (%i clicks) with %i points and no floating point', (tool, clicks, points) => {
    const r = drawingRig()
    r.engine.setTool(tool)
    for (let k = 0; k < clicks; k++) {
      expect(r.drawings()).toHaveLength(0)
      r.click(...r.px(80 + k * 3, 1.18 + k * 0.002))
    }
    expect(r.drawings()).toHaveLength(1)
    expect(r.drawings()[0]!.pts).toHaveLength(points)
    expect(r.engine.liveDrawing()).toBeNull()
    expect(r.engine.getSnapshot()).toMatchObject({ tool: null, selectedId: r.drawings()[0]!.id })
  })

  it('places a long position’s target and stop 24 bars on at one price-axis tick from the entry', () => {
    const r = drawingRig()
    r.engine.setTool('LineToolRiskRewardLong')
    r.click(...r.px(80, 1.18))
    const [entry, target, stop] = r.drawings()[0]!.pts
    expect(target!.i).toBe(entry!.i + 24)
    expect(stop!.i).toBe(entry!.i + 24)
    expect(target!.p - entry!.p).toBeGreaterThan(0)
    expect(target!.p - entry!.p).toBeCloseTo(entry!.p - stop!.p, 10)
  })

  it('keeps the tool armed with "keep drawing" and gives text tools their title', () => {
    const r = drawingRig()
    r.engine.qz.state!.stay = true
    r.engine.setTool('LineToolText')
    r.click(...r.px(80, 1.18))
    r.click(...r.px(85, 1.18))
    expect(r.drawings().map((d) => d.text)).toEqual(['Text', 'Text'])
    expect(r.engine.getSnapshot().tool).toBe('LineToolText')
  })

  it.each([
    ['Escape after A, B and the floating C', ['A', 'B'], 'escape', 2],
    ['Escape after A and the floating B', ['A'], 'escape', 0],
    ['a double click at C after A and B', ['A', 'B'], 'dbl', 3],
    ['a double click at B after A', ['A'], 'dbl', 2],
  ])('a polyline ends on %s', (_name, clicks, end, points) => {
    const r = drawingRig()
    const at: Record<string, [number, number]> = { A: r.px(80, 1.18), B: r.px(84, 1.19), C: r.px(88, 1.18) }
    r.engine.setTool('LineToolPolyline')
    for (const c of clicks) r.click(...at[c]!)
    if (end === 'escape') {
      r.move(...at.C!)
      expect(r.key('Escape', 'Escape')).toBe(true)
    } else {
      const p = clicks.length === 2 ? at.C! : at.B!
      r.click(...p)
      r.click(...p)
      r.dblclick(...p)
    }
    expect(r.drawings().map((d) => d.pts.length)).toEqual(points ? [points] : [])
    expect(r.engine.liveDrawing()).toBeNull()
    expect(r.engine.getSnapshot().tool).toBeNull()
  })

  it('draws a free-hand stroke with the exact pointer points and drops it on pointer cancel', () => {
    const r = drawingRig()
    r.engine.setTool('LineToolBrush')
    const [x, y] = r.px(80, 1.18)
    r.down(x, y)
    r.move(x + 7, y + 3)
    r.move(x + 15, y - 4)
    r.up(x + 15, y - 4)
    const d = r.drawings()[0]!
    expect(d.pts).toHaveLength(3)
    expect(d.pts[1]!.i).toBeCloseTo(80 + 7 / r.X.spacing, 9)
    r.engine.setTool('LineToolBrush')
    r.down(x, y)
    r.move(x + 9, y)
    r.cancel(x + 9, y)
    expect(r.drawings()).toHaveLength(1)
  })

  it('refuses to build while drawings are locked, and ignores a click in another pane', () => {
    const r = drawingRig({ namespace: namespaceWithRegistry() })
    r.engine.qz.state!.locked = true
    r.engine.setTool('LineToolTrendLine')
    r.click(...r.px(80, 1.18))
    expect(r.engine.getSnapshot().message).toBe('locked')
    expect(r.engine.liveDrawing()).toBeNull()
    r.engine.qz.state!.locked = false
    r.engine.addIndicator('rsi')
    r.frames()
    r.click(...r.px(80, 1.18))
    const pane = r.engine.paneBoxes()[0]!
    r.click(r.X.x(85), pane.top + pane.h / 2)
    expect(r.engine.liveDrawing()?.pts).toHaveLength(2)
  })
})

describe('magnet and angle snap', () => {
  const bar = 88
  /** Builds a horizontal line `offset` px below bar 88's low and answers the price it took. */
  function placed(magnet: boolean, mode: 1 | 2, ctrl: boolean, offset: number) {
    const r = drawingRig()
    const st = r.engine.qz.state!
    st.magnet = magnet
    st.magnetMode = mode
    r.engine.setTool('LineToolHorzLine')
    const low = r.bars[bar]!.l
    const y = r.X.y(low) + offset
    r.click(r.X.x(bar), y, { ctrl })
    return { got: r.drawings()[0]!.pts[0]!.p, low, raw: r.X.p(y) }
  }

  it.each([
    [true, 1, false, 29, true],
    [true, 1, false, 31, false],
    [true, 2, false, 120, true],
    [false, 1, true, 120, true],
    [false, 1, false, 5, false],
  ] as const)('magnet %s mode %i ctrl %s at %i px: snaps %s', (magnet, mode, ctrl, offset, snaps) => {
    const { got, low, raw } = placed(magnet, mode, ctrl, offset)
    expect(got).toBeCloseTo(snaps ? low : raw, 10)
  })

  it.each([
    ['90°', 10, -100, (a: { i: number; p: number }, b: { i: number; p: number }) => expect(b.i).toBe(a.i)],
    ['0°', 100, 8, (a: { i: number; p: number }, b: { i: number; p: number }) => expect(b.p).toBe(a.p)],
    [
      '45°',
      90,
      -95,
      (a: { i: number; p: number }, b: { i: number; p: number }, r: DrawingRig) =>
        expect(r.X.y(a.p) - r.X.y(b.p)).toBeCloseTo(r.X.x(b.i) - r.X.x(a.i), 6),
    ],
  ])('Shift snaps the second point of a trend line to %s', (_name, dx, dy, check) => {
    const r = drawingRig()
    r.engine.setTool('LineToolTrendLine')
    const [x, y] = r.px(80, 1.18)
    r.click(x, y)
    r.click(x + dx, y + dy, { shift: true })
    const [a, b] = r.drawings()[0]!.pts
    check(a!, b!, r)
  })

  it('re-applies the snap at once when Shift goes down or up while building', () => {
    const r = drawingRig()
    r.engine.setTool('LineToolTrendLine')
    const [x, y] = r.px(80, 1.18)
    r.click(x, y)
    r.move(x + 30, y - 100)
    const first = () => r.engine.liveDrawing()!.pts[0]!.t
    const second = () => r.engine.liveDrawing()!.pts[1]!.t
    expect(second()).not.toBe(first())
    r.key('ShiftLeft', 'Shift')
    expect(second()).toBe(first())
    r.keyUp('ShiftLeft', 'Shift')
    expect(second()).not.toBe(first())
  })
})

describe('selecting and editing on the chart', () => {
  it.each([
    [1, 5.5, true],
    [1, 6.5, false],
    [10, 8.5, true],
    [10, 9.5, false],
    [20, 9.5, true],
    [20, 10.5, false],
  ])('a line %i px wide is touched at %f px: %s', (linewidth, distance, hit) => {
    const r = drawingRig()
    r.engine.setTool('LineToolHorzLine')
    r.click(...r.px(85, 1.18))
    const d = r.drawings()[0]!
    r.engine.setDrawingProps(d.id, { linewidth })
    r.engine.select(null)
    const [x, y] = r.px(80, 1.18)
    r.click(x, y + distance)
    expect(r.engine.getSnapshot().selectedId).toBe(hit ? d.id : null)
  })

  it('finds a drawing where it is drawn after the view or the drawing moved', () => {
    const { r, d } = withTrendLine()
    r.engine.select(null)
    const at = r.px(85, 1.185)
    r.move(...at)
    expect(r.canvas.style.cursor).toBe('pointer')
    r.key('ArrowLeft', 'ArrowLeft', { shift: true })
    r.frames()
    r.click(...at)
    expect(r.engine.getSnapshot().selectedId).toBeNull()
    r.click(...r.px(85, 1.185))
    expect(r.engine.getSnapshot().selectedId).toBe(d.id)
    r.engine.setDrawingCoord(d.id, 'p0', 1.19)
    r.engine.select(null)
    r.click(...r.px(85, 1.19))
    expect(r.engine.getSnapshot().selectedId).toBe(d.id)
  })

  it('picks the top drawing and moves it by whole bars, recording one undo step', () => {
    const { r, d } = withTrendLine()
    r.engine.setTool('LineToolTrendLine')
    r.click(...r.px(80, 1.18))
    r.click(...r.px(90, 1.19))
    const top = r.drawings()[1]!
    const [x, y] = r.px(85, 1.185)
    r.drag([x, y], [x + 2.4 * r.X.spacing, y])
    expect(r.engine.getSnapshot()).toMatchObject({ selectedId: top.id, undo: 'Move Trend line' })
    expect(pts(r, 1)).toEqual([
      [82, 1.18],
      [92, 1.19],
    ])
    expect(pts(r, 0)).toEqual(d.pts.map((q) => [q.i, q.p]))
    r.engine.undo()
    expect(pts(r, 1)).toEqual([
      [80, 1.18],
      [90, 1.19],
    ])
  })

  it('drags an anchor through its handle and clones with Ctrl', () => {
    const { r, d } = withTrendLine()
    r.drag(r.px(90, 1.19), r.px(95, 1.2))
    expect(pts(r)).toEqual([
      [80, 1.18],
      [95, 1.2],
    ])
    expect(r.engine.getSnapshot().undo).toBe('Edit point of Trend line')
    const [x, y] = r.px(85, 1.18 + 0.02 / 3)
    r.drag([x, y], [x, y - 30], { ctrl: true })
    expect(r.drawings()).toHaveLength(2)
    expect(r.drawings()[0]!.id).toBe(d.id)
    expect(pts(r, 0)).toEqual([
      [80, 1.18],
      [95, 1.2],
    ])
    expect(r.engine.getSnapshot()).toMatchObject({ undo: 'Clone Trend line', selectedId: r.drawings()[1]!.id })
  })

  it.each([
    ['pointer cancel', (r: DrawingRig) => r.cancel(0, 0)],
    ['Escape', (r: DrawingRig) => expect(r.key('Escape', 'Escape')).toBe(true)],
  ])('%s puts a move back and drops a Ctrl clone', (_name, stop) => {
    const { r } = withTrendLine()
    const [x, y] = r.px(85, 1.185)
    for (const ctrl of [false, true]) {
      r.down(x, y, { ctrl })
      r.move(x + 60, y - 40, { ctrl })
      stop(r)
      r.up(x + 60, y - 40)
      expect(r.drawings()).toHaveLength(1)
      expect(pts(r)).toEqual([
        [80, 1.18],
        [90, 1.19],
      ])
    }
    expect(r.engine.getSnapshot().undo).toBe('Create Trend line')
  })

  it('flashes for a handle of a locked drawing and does not move it', () => {
    const { r, d } = withTrendLine()
    r.engine.setDrawingLocked(d.id, true)
    r.drag(r.px(90, 1.19), r.px(95, 1.2))
    expect(r.engine.getSnapshot().message).toBe('drawingLocked')
    expect(pts(r)[1]).toEqual([90, 1.19])
    r.advance(FLASH_MS)
    r.engine.setDrawingLocked(d.id, false)
    r.engine.qz.state!.locked = true
    r.drag(r.px(90, 1.19), r.px(95, 1.2))
    expect(r.engine.getSnapshot().message).toBe('locked')
  })

  it.each([
    ['a handle of an editable drawing', (r: DrawingRig) => r.px(90, 1.19), false, 'move'],
    ['a handle of a locked drawing', (r: DrawingRig) => r.px(90, 1.19), true, 'not-allowed'],
    ['the line', (r: DrawingRig) => r.px(85, 1.185), false, 'pointer'],
    ['empty plot', (r: DrawingRig) => r.px(85, 1.195), false, 'crosshair'],
    ['the price axis', (r: DrawingRig) => [r.X.w + 5, 100] as [number, number], false, 'ns-resize'],
    ['the time axis', (r: DrawingRig) => [100, r.X.fullH + 5] as [number, number], false, 'ew-resize'],
  ])('hovering %s shows the cursor %s', (_name, where, locked, cursor) => {
    const { r, d } = withTrendLine()
    if (locked) r.engine.setDrawingLocked(d.id, true)
    r.move(...where(r))
    expect(r.canvas.style.cursor).toBe(cursor)
  })

  it('opens drawing and indicator settings on a double click and offers the plot to the context menu', () => {
    const r = drawingRig({ namespace: namespaceWithRegistry() })
    const rsi = r.engine.addIndicator('rsi')!
    r.frames()
    const { d } = withTrendLine(r)
    r.engine.select(null)
    const onDrawingSettings = vi.fn()
    const onIndicatorSettings = vi.fn()
    const onContextMenu = vi.fn()
    Object.assign(r.engine, { onDrawingSettings, onIndicatorSettings, onContextMenu })
    r.dblclick(...r.px(85, 1.185))
    expect(onDrawingSettings).toHaveBeenCalledWith(d.id)
    const pane = r.engine.paneBoxes()[0]!
    r.dblclick(200, pane.top + pane.h / 2)
    expect(onIndicatorSettings).toHaveBeenCalledWith(rsi.uid)
    r.engine.select(null)
    r.contextmenu(...r.px(85, 1.185))
    expect(r.engine.getSnapshot().selectedId).toBe(d.id)
    const [x, y] = r.px(85, 1.195)
    const e = r.contextmenu(x, y)
    expect(e.defaultPrevented).toBe(true)
    expect(onContextMenu.mock.calls.map((c) => c[0].plotTarget)).toEqual([
      null,
      { contextKey: 'sample|EURUSD|1h', symbol: 'EURUSD', digits: 5, price: 1.195, timeMs: r.bars[85]!.t },
    ])
    r.engine.setTool('LineToolTrendLine')
    r.contextmenu(x, y)
    expect(onContextMenu).toHaveBeenCalledTimes(2)
    expect(r.engine.getSnapshot().tool).toBeNull()
  })

  it('finds an overlay indicator by its drawn line and a pane indicator anywhere in its pane', () => {
    const r = drawingRig()
    const ema = r.engine.addIndicator('ema')!
    const rsi = r.engine.addIndicator('rsi')!
    r.frames()
    const calc = r.engine.qz.calcIndicator as unknown as (i: unknown, b: unknown) => Record<string, ArrayLike<number>>
    const result = calc(ema, r.engine.data())
    const [x, y] = r.px(85, result.ma![85]!)
    const onIndicatorSettings = vi.fn()
    r.engine.onIndicatorSettings = onIndicatorSettings
    r.contextmenu(x, y + 4)
    expect(r.engine.contextIndicator()).toBe(ema.uid)
    r.contextmenu(x, y + 40)
    expect(r.engine.contextIndicator()).toBeNull()
    const pane = r.engine.paneBoxes()[0]!
    r.contextmenu(x, pane.top + pane.h / 2)
    expect(r.engine.contextIndicator()).toBe(rsi.uid)
    r.dblclick(x, y - 4)
    expect(onIndicatorSettings).toHaveBeenCalledWith(ema.uid)
  })

  it('measures with Shift and removes a finished measurement on the next press', () => {
    const r = drawingRig()
    const [x, y] = r.px(80, 1.18)
    r.click(x, y, { shift: true })
    r.move(x + 100, y - 50)
    r.click(x + 100, y - 50)
    expect(r.drawings()).toHaveLength(0)
    const texts = () => r.ctx.calls.filter((c) => c.op === 'fillText').map((c) => String(c.args[0]))
    r.ctx.calls.length = 0
    r.frames()
    r.engine.requestDraw()
    r.frames()
    expect(texts().some((t) => /bars, /.test(t))).toBe(true)
    r.click(x, y)
    r.ctx.calls.length = 0
    r.engine.requestDraw()
    r.frames()
    expect(texts().some((t) => /bars, /.test(t))).toBe(false)
  })
})

describe('keys', () => {
  const table: [string, string, string, Parameters<DrawingRig['key']>[2], (r: DrawingRig) => unknown, unknown][] = [
    ['Alt+T', 'KeyT', 't', { alt: true }, (r) => r.engine.getSnapshot().tool, 'LineToolTrendLine'],
    ['Alt+H', 'KeyH', 'h', { alt: true }, (r) => r.engine.getSnapshot().tool, 'LineToolHorzLine'],
    ['Alt+J', 'KeyJ', 'j', { alt: true }, (r) => r.engine.getSnapshot().tool, 'LineToolHorzRay'],
    ['Alt+V', 'KeyV', 'v', { alt: true }, (r) => r.engine.getSnapshot().tool, 'LineToolVertLine'],
    ['Alt+C', 'KeyC', 'c', { alt: true }, (r) => r.engine.getSnapshot().tool, 'LineToolCrossLine'],
    ['Alt+F on another layout', 'KeyF', 'а', { alt: true }, (r) => r.engine.getSnapshot().tool, 'LineToolFibRetracement'],
    ['Alt+Shift+R', 'KeyR', 'R', { alt: true, shift: true }, (r) => r.engine.getSnapshot().tool, 'LineToolRectangle'],
    ['Alt+R', 'KeyR', 'r', { alt: true }, (r) => r.engine.atRealtime(), true],
    ['Ctrl+Z', 'KeyZ', 'z', { ctrl: true }, (r) => r.drawings().length, 0],
    ['Meta+Z', 'KeyZ', 'z', { meta: true }, (r) => r.drawings().length, 0],
    ['Ctrl+C', 'KeyC', 'c', { ctrl: true }, (r) => r.engine.getSnapshot().message, 'copied'],
    ['Delete', 'Delete', 'Delete', {}, (r) => r.drawings().length, 0],
    ['Backspace', 'Backspace', 'Backspace', {}, (r) => r.drawings().length, 0],
    ['Shift+Left', 'ArrowLeft', 'ArrowLeft', { shift: true }, (r) => r.engine.atRealtime(), false],
    ['Up', 'ArrowUp', 'ArrowUp', {}, (r) => r.X.spacing, 22 * 1.12],
  ]

  it.each(table)('%s is handled', (_name, code, key, mods, read, expected) => {
    const { r } = withTrendLine()
    if (code === 'KeyR' && !mods?.shift) r.key('ArrowLeft', 'ArrowLeft', { shift: true })
    expect(r.key(code, key, mods)).toBe(true)
    const got = read(r)
    if (typeof expected === 'number') expect(got).toBeCloseTo(expected, 9)
    else expect(got).toEqual(expected)
  })

  it('redoes with Ctrl+Y and Ctrl+Shift+Z and pastes with Ctrl+V', () => {
    const { r } = withTrendLine()
    r.key('KeyZ', 'z', { ctrl: true })
    r.key('KeyY', 'y', { ctrl: true })
    expect(r.drawings()).toHaveLength(1)
    r.key('KeyZ', 'z', { ctrl: true })
    r.key('KeyZ', 'Z', { ctrl: true, shift: true })
    expect(r.drawings()).toHaveLength(1)
    r.engine.select(r.drawings()[0]!.id)
    r.key('KeyC', 'c', { ctrl: true })
    expect(r.key('KeyV', 'v', { ctrl: true })).toBe(true)
    expect(r.drawings()).toHaveLength(2)
  })

  it.each([
    ['Ctrl+Alt+Z', 'KeyZ', { ctrl: true, alt: true }],
    ['Ctrl+X', 'KeyX', { ctrl: true }],
    ['Ctrl+V with nothing copied', 'KeyV', { ctrl: true }],
    ['Ctrl+Left', 'ArrowLeft', { ctrl: true }],
    ['Alt+Q', 'KeyQ', { alt: true }],
  ])('%s is left to the page', (_name, code, mods) => {
    const { r } = withTrendLine()
    expect(r.key(code, code.startsWith('Key') ? code.slice(3).toLowerCase() : code, mods)).toBe(false)
  })

  it('ignores keys typed into a field of a dialog but still follows Shift', () => {
    const r = drawingRig()
    const dialog = document.createElement('div')
    dialog.setAttribute('role', 'dialog')
    const field = document.createElement('span')
    field.tabIndex = 0
    dialog.append(field)
    document.body.append(dialog)
    field.focus()
    try {
      expect(r.key('KeyT', 't', { alt: true })).toBe(false)
      expect(r.engine.getSnapshot().tool).toBeNull()
      r.engine.setTool('LineToolTrendLine')
      const [x, y] = r.px(80, 1.18)
      r.click(x, y)
      r.move(x + 30, y - 100)
      r.key('ShiftLeft', 'Shift')
      expect(r.engine.liveDrawing()!.pts[1]!.t).toBe(r.engine.liveDrawing()!.pts[0]!.t)
    } finally {
      dialog.remove()
    }
  })

  it.each([
    ['a move', (r: DrawingRig) => r.down(...r.px(85, 1.185)), (r: DrawingRig) => r.drawings().length === 1],
    ['an armed tool', (r: DrawingRig) => r.engine.setTool('LineToolRay'), (r: DrawingRig) => r.engine.getSnapshot().tool === null],
    [
      'a construction',
      (r: DrawingRig) => {
        r.engine.setTool('LineToolRay')
        r.click(...r.px(82, 1.18))
      },
      (r: DrawingRig) => r.engine.liveDrawing() === null && r.engine.getSnapshot().tool === null,
    ],
    [
      'a measurement',
      (r: DrawingRig) => r.click(...r.px(82, 1.18), { shift: true }),
      (r: DrawingRig) => {
        r.click(...r.px(84, 1.18))
        return r.engine.getSnapshot().selectedId === null
      },
    ],
  ])('Escape ends %s', (_name, setup, after) => {
    const { r } = withTrendLine()
    r.engine.select(null)
    setup(r)
    expect(r.key('Escape', 'Escape')).toBe(true)
    expect(after(r)).toBe(true)
    expect(r.key('Escape', 'Escape')).toBe(false)
  })
})

import { describe, expect, it, vi } from 'vitest'
import { context, createHarness, hourly } from '../testing/harness'
import { namespaceWithRegistry } from '../testing/fakeRegistry'
import { callsOf, setsOf } from '../testing/recordingContext'
import { FLASH_MS } from './ChartEngine'
import type { ChartDrawing } from './types'

const H = 3_600_000
const M5 = 300_000

function wheel(canvas: HTMLCanvasElement, x: number, y: number, deltaY: number, deltaX = 0, ctrlKey = false) {
  canvas.dispatchEvent(new WheelEvent('wheel', { clientX: x, clientY: y, deltaY, deltaX, ctrlKey, cancelable: true }))
}

function pointer(canvas: HTMLCanvasElement, type: string, x: number, y: number) {
  canvas.dispatchEvent(new MouseEvent(type, { clientX: x, clientY: y, button: 0, bubbles: true }))
}

function trendLine(id: number, i0: number, i1: number): ChartDrawing {
  return { id, type: 'LineToolTrendLine', pts: [{ i: i0, p: 1.1 }, { i: i1, p: 1.2 }], props: {} }
}

describe('data and context', () => {
  it('drops candles whose time does not rise and keeps the context without bars', () => {
    const { engine } = createHarness()
    const c = hourly(4)
    engine.setData(context(), [c[0]!, c[2]!, c[1]!, c[3]!, { ...c[3]! }], null)
    expect(engine.data().map((b) => b.t)).toEqual([c[0]!.t, c[2]!.t, c[3]!.t])
    engine.setData(context(), [{ t: 1, o: NaN, h: 1, l: 1, c: 1 }], null)
    expect(engine.data()).toEqual([])
    expect(engine.contextKey()).toBe('sample|EURUSD|1h')
  })

  it('keeps each symbol’s drawings across switches, clears undo and reports nothing', () => {
    const { engine } = createHarness({ namespace: namespaceWithRegistry() })
    const ops = vi.fn()
    engine.onDrawingOp(ops)
    const bars = hourly(50)
    engine.setData(context(), bars, null)
    engine.qz.state!.drawings.push(trendLine(7, 10, 20))
    engine.addIndicator('ma')
    expect(engine.getSnapshot().undo).toBe('Add Moving Average')
    engine.setData(context({ key: 'sample|XAUUSD|1h', symbol: 'XAUUSD', digits: 2 }), hourly(50, bars[0]!.t, H, 2000), null)
    expect(engine.getSnapshot()).toMatchObject({ drawings: 0, undo: null })
    engine.setData(context(), bars, null)
    const back = engine.qz.state!.drawings
    expect(back.map((d) => [d.id, d.pts.map((p) => p.i)])).toEqual([[7, [10, 20]]])
    expect(back[0]!.pts[0]!.t).toBe(bars[10]!.t)
    expect(engine.getSnapshot().undo).toBeNull()
    expect(ops).not.toHaveBeenCalled()
  })

  it('takes new symbol metadata under the same key without resetting the view', () => {
    const { engine, canvas } = createHarness({ animationFrames: false })
    engine.setData(context(), hourly(300), null)
    wheel(canvas, 300, 100, 0, 400)
    wheel(canvas, 300, 100, 0, -2000)
    const before = engine.timeWindow()
    engine.setData(context({ contractSize: 100000 }), hourly(300), null)
    expect(engine.timeWindow()).toEqual(before)
    expect(engine.atRealtime()).toBe(false)
  })

  it('follows new bars at the live edge and stays on the same bars otherwise', () => {
    const { engine, canvas } = createHarness({ animationFrames: false })
    const bars = hourly(201)
    engine.setData(context(), bars.slice(0, 200), null)
    const live = engine.timeWindow()!
    engine.setData(context(), bars, null)
    expect(engine.timeWindow()!.to - live.to).toBe(H)
    wheel(canvas, 300, 100, 0, -1100)
    const older = engine.timeWindow()!
    expect(engine.atRealtime()).toBe(false)
    engine.setData(context(), [...bars, ...hourly(1, bars[200]!.t + H)], null)
    expect(engine.timeWindow()).toEqual(older)
  })

  it('moves drawings with their bars when history is prepended', () => {
    const { engine } = createHarness()
    const bars = hourly(100)
    engine.setData(context(), bars.slice(50), null)
    engine.qz.state!.drawings.push(trendLine(1, 5, 8))
    engine.setData(context(), bars, null)
    expect(engine.qz.state!.drawings[0]!.pts.map((p) => p.i)).toEqual([55, 58])
  })
})

describe('snapshot and flash', () => {
  it('hands out the same snapshot until something changes', () => {
    const { engine } = createHarness()
    const a = engine.getSnapshot()
    expect(engine.getSnapshot()).toBe(a)
    engine.setAutoscale(false)
    expect(engine.getSnapshot()).not.toBe(a)
    expect(engine.getSnapshot().autoscale).toBe(false)
  })

  it('keeps a repeated flash for a full period', () => {
    const h = createHarness()
    h.engine.flash('copied')
    h.advance(1000)
    h.engine.flash('locked')
    h.advance(FLASH_MS - 1)
    expect(h.engine.getSnapshot().message).toBe('locked')
    h.advance(1)
    expect(h.engine.getSnapshot().message).toBeNull()
  })
})

describe('view', () => {
  it('limits the right edge to a few bars in and a margin past the last bar', () => {
    const { engine, canvas } = createHarness({ w: 840, animationFrames: false })
    engine.setData(context(), hourly(5), null)
    const right = () => engine.leftEdgeIndex()! + engine.timeWindow()!.plotW / 22
    wheel(canvas, 300, 100, 0, -5000)
    expect(right()).toBeCloseTo(3)
    wheel(canvas, 300, 100, 0, 50000)
    const fit = engine.timeWindow()!.plotW / 22
    expect(right()).toBeCloseTo(4 + Math.max(8, fit - 3))
  })

  it('limits a wheel step and the animated target to a factor of 1.25', () => {
    const h = createHarness({ w: 840 })
    h.engine.setData(context(), hourly(500), null)
    h.frames()
    const span = () => h.engine.timeWindow()!.plotW / ((h.engine.timeWindow()!.to - h.engine.timeWindow()!.from) / H)
    expect(span()).toBeCloseTo(22)
    wheel(h.canvas, 300, 100, -1000)
    wheel(h.canvas, 300, 100, -1000)
    h.frames()
    expect(span()).toBeCloseTo(22 * 1.25, 1)
  })

  it('never zooms the price range below a millionth of the automatic span', () => {
    const { engine, canvas } = createHarness({ w: 840, animationFrames: false })
    engine.setData(context(), hourly(100), null)
    const X = engine.qz.X!
    const span = () => X.p(0) - X.p(X.h)
    const auto = span()
    for (let k = 0; k < 120; k++) wheel(canvas, 835, 100, -150)
    expect(engine.getSnapshot().autoscale).toBe(false)
    expect(span()).toBeCloseTo(auto / 1e6, 12)
    // Zooming out stops at a million times the automatic span (which the wider labels narrow).
    for (let k = 0; k < 200; k++) wheel(canvas, 835, 100, 150)
    expect(span()).toBeLessThanOrEqual(auto * 1e6 * (1 + 1e-9))
    expect(span()).toBeGreaterThan(auto * 1e5)
    engine.autoscale()
    expect(span()).toBeCloseTo(auto, 9)
  })

  it('slides the price axis away over 180 ms when price labels go off', () => {
    const h = createHarness({ w: 840 })
    h.engine.setData(context(), hourly(100), null)
    h.frames()
    const w0 = h.engine.axisBox().axisW
    expect(w0).toBeGreaterThanOrEqual(40)
    h.engine.setSettings({ priceLabels: false })
    h.frames(1)
    const mid = h.engine.axisBox().axisW
    expect(mid).toBeGreaterThan(0)
    expect(mid).toBeLessThan(w0)
    h.frames()
    expect(h.engine.axisBox().axisW).toBe(0)
    expect(h.engine.timeWindow()!.plotW).toBe(840)
    h.engine.setSettings({ priceLabels: true })
    h.frames()
    expect(h.engine.axisBox().axisW).toBe(w0)
  })

  it('applies everything at once with reduced motion', () => {
    const h = createHarness({ w: 840, reducedMotion: true })
    h.engine.setData(context(), hourly(100), null)
    h.frames()
    h.engine.setSettings({ timeLabels: false })
    expect(h.engine.axisBox().axisH).toBe(0)
    wheel(h.canvas, 300, 100, -150)
    h.frames(1)
    const w = h.engine.timeWindow()!
    expect(w.plotW / ((w.to - w.from) / H)).toBeCloseTo(22 * Math.exp(0.165), 6)
  })

  it('sets a time window without reporting it back and refuses it while panning', () => {
    const h = createHarness({ w: 840 })
    const views = vi.fn()
    h.engine.onViewChange(views)
    expect(h.engine.setTimeWindow({ from: 0, to: 1 })).toBe(false)
    const bars = hourly(300)
    h.engine.setData(context(), bars, null)
    h.frames()
    views.mockClear()
    expect(h.engine.setTimeWindow({ from: bars[100]!.t, to: bars[150]!.t })).toBe(true)
    h.frames()
    expect(h.engine.timeWindow()!.to).toBeCloseTo(bars[150]!.t, -3)
    expect(views).not.toHaveBeenCalled()
    expect(h.engine.setTimeWindow({ from: bars[10]!.t, to: bars[10]!.t })).toBe(false)
    pointer(h.canvas, 'pointerdown', 300, 100)
    expect(h.engine.setTimeWindow({ from: bars[100]!.t, to: bars[120]!.t })).toBe(false)
    pointer(h.canvas, 'pointermove', 250, 100)
    pointer(h.canvas, 'pointerup', 250, 100)
    h.frames()
    expect(views).toHaveBeenCalledWith(expect.objectContaining({ plotW: expect.any(Number) }), 'view')
  })

  it('reports the crosshair time of the bar under the pointer, and null when it leaves', () => {
    const h = createHarness({ w: 840 })
    const bars = hourly(300)
    h.engine.setData(context(), bars, null)
    h.frames()
    const times = vi.fn()
    h.engine.onCrosshairTime(times)
    const w = h.engine.timeWindow()!
    const x = 400
    pointer(h.canvas, 'pointermove', x, 100)
    h.frames()
    const expected = bars[Math.round(h.engine.leftEdgeIndex()! + (x / w.plotW) * (w.plotW / 22))]!.t
    expect(times).toHaveBeenLastCalledWith(expected)
    h.canvas.dispatchEvent(new MouseEvent('pointerleave'))
    h.frames()
    expect(times).toHaveBeenLastCalledWith(null)
  })

  it('keeps the view on the same time across a timeframe change, waiting for history', () => {
    const h = createHarness({ w: 840, animationFrames: false })
    const h1 = hourly(400)
    h.engine.setData(context(), h1, null)
    wheel(h.canvas, 300, 100, 0, -22 * 150)
    const centre = h.engine.nextAnchorTime('EURUSD')!
    expect(centre).toBeGreaterThan(h1[0]!.t)
    // M5 history covering only the last 100 hours.
    const m5start = h1[300]!.t
    const m5 = hourly(1200, m5start, M5)
    const m5ctx = context({ key: 'sample|EURUSD|5m', interval: '5m', stepMs: M5 })
    h.engine.setData(m5ctx, m5, null)
    expect(h.engine.viewAnchorStatus()).toBe('unavailable')
    expect(h.engine.nextAnchorTime('EURUSD')).toBe(centre)
    expect(h.engine.nextAnchorTime('XAUUSD')).toBeNull()
    // Older M5 bars arrive and reach the anchor: the window centres on it.
    const older = hourly(12 * 300, h1[0]!.t, M5)
    h.engine.setData(m5ctx, [...older, ...m5.filter((b) => b.t > older[older.length - 1]!.t)], null)
    expect(h.engine.viewAnchorStatus()).toBe('none')
    const w = h.engine.timeWindow()!
    expect((w.from + w.to) / 2).toBeCloseTo(centre, -5)
  })

  it('drops a waiting anchor once the user moves the view', () => {
    const h = createHarness({ w: 840, animationFrames: false })
    const h1 = hourly(400)
    h.engine.setData(context(), h1, null)
    wheel(h.canvas, 300, 100, 0, -22 * 150)
    const m5ctx = context({ key: 'sample|EURUSD|5m', interval: '5m', stepMs: M5 })
    h.engine.setData(m5ctx, hourly(1200, h1[300]!.t, M5), null)
    const anchor = h.engine.nextAnchorTime()
    wheel(h.canvas, 300, 100, 0, -22 * 20)
    expect(h.engine.nextAnchorTime()).not.toBe(anchor)
    expect(h.engine.viewAnchorStatus()).toBe('none')
  })
})

describe('painting', () => {
  it('sizes the bitmap by the device pixel ratio and paints the series in the price pane', () => {
    const h = createHarness({ w: 801.7, h: 400.2, dpr: 2 })
    expect([h.canvas.width, h.canvas.height]).toEqual([1602, 800])
    const frames = vi.fn()
    h.engine.onFrame(frames)
    h.engine.setData(context(), hourly(100), { bid: 1.1995, ask: 1.2 })
    h.frames()
    expect(frames).toHaveBeenCalled()
    expect(callsOf(h.ctx, 'setTransform')).toContainEqual([2, 0, 0, 2, 0, 0])
    expect(h.engine.lastPaintMs).toBeGreaterThanOrEqual(0)
    // The bid line is up-coloured (bid above the last open) and carries a price badge.
    expect(setsOf(h.ctx, 'strokeStyle')).toContain('#47b990')
    expect(callsOf(h.ctx, 'fillText').some((a) => a[0] === '1.19950')).toBe(true)
  })

  it('paints at once without animation frames and not at all without a size', () => {
    const h = createHarness({ animationFrames: false, w: 0 })
    h.engine.setData(context(), hourly(10), null)
    expect(callsOf(h.ctx, 'clearRect')).toHaveLength(0)
    h.engine.resize(300, 200)
    expect(callsOf(h.ctx, 'clearRect')).toHaveLength(1)
  })

  it('marks the selected drawing on the axes, without price band for a vertical line', () => {
    const h = createHarness({ w: 840 })
    h.engine.setData(context(), hourly(100), null)
    const st = h.engine.qz.state!
    const badges = () => h.ctx.calls.filter((c) => c.op === 'set:fillStyle' && c.args[0] === '#2962ff').length
    st.drawings.push({ id: 1, type: 'LineToolTrendLine', pts: [{ i: 90, p: 1.18 }, { i: 95, p: 1.19 }], props: {} })
    st.selected = st.drawings[0]!
    h.engine.notify()
    h.frames()
    expect(badges()).toBe(4)
    expect(setsOf(h.ctx, 'fillStyle').filter((f) => f === 'rgba(41,98,255,0.18)')).toHaveLength(2)
    h.ctx.calls.length = 0
    st.drawings[0] = { id: 2, type: 'LineToolHorzLine', pts: [{ i: 90, p: 1.18 }], props: {} }
    st.selected = st.drawings[0]!
    h.engine.notify()
    h.frames()
    expect(badges()).toBe(1)
    h.ctx.calls.length = 0
    st.drawings[0] = { id: 3, type: 'LineToolVertLine', pts: [{ i: 90, p: 1.18 }], props: {} }
    st.selected = st.drawings[0]!
    h.engine.notify()
    h.frames()
    expect(badges()).toBe(2)
    expect(setsOf(h.ctx, 'fillStyle').filter((f) => f === 'rgba(41,98,255,0.18)')).toHaveLength(1)
  })

  it('draws another pane’s crosshair only while this chart has no pointer', () => {
    const h = createHarness({ w: 840 })
    const bars = hourly(100)
    h.engine.setData(context(), bars, null)
    h.frames()
    h.ctx.calls.length = 0
    h.engine.setExternalCrosshair(bars[95]!.t + 60_000)
    h.frames()
    const texts = () => callsOf(h.ctx, 'fillText').map((a) => a[0])
    expect(texts()).toContain('2026-01-08 23:00')
    pointer(h.canvas, 'pointermove', 100, 100)
    h.ctx.calls.length = 0
    h.frames()
    expect(texts()).not.toContain('2026-01-08 23:00')
    h.engine.setSettings({ crosshair: false })
    h.canvas.dispatchEvent(new MouseEvent('pointerleave'))
    h.ctx.calls.length = 0
    h.frames()
    expect(texts().some((t) => typeof t === 'string' && t.startsWith('2026-01-08 23'))).toBe(false)
  })

  it('reports a resize as the cause of a view change', () => {
    const h = createHarness({ w: 840 })
    h.engine.setData(context(), hourly(300), null)
    h.frames()
    const views = vi.fn()
    h.engine.onViewChange(views)
    h.engine.resize(600, 400)
    expect(views).toHaveBeenLastCalledWith(expect.objectContaining({ plotW: expect.any(Number) }), 'resize')
  })

  it('swaps theme colours', () => {
    const h = createHarness()
    h.engine.setData(context(), hourly(10), null)
    h.frames()
    h.engine.setTheme('light')
    h.engine.setTheme('sepia' as 'light')
    expect(h.engine.getSnapshot().theme).toBe('light')
    h.ctx.calls.length = 0
    h.frames()
    expect(setsOf(h.ctx, 'strokeStyle')).toContain('rgba(20, 24, 34, 0.07)')
  })
})

describe('indicators, panes and undo', () => {
  function withRegistry() {
    const h = createHarness({ namespace: namespaceWithRegistry(), w: 840, h: 420 })
    h.engine.setData(context(), hourly(50), null)
    h.frames()
    return h
  }

  it('adds, hides and removes indicators with undo and redo', () => {
    const { engine } = withRegistry()
    expect(engine.addIndicator('nope')).toBeNull()
    const rsi = engine.addIndicator('rsi')!
    engine.toggleIndicator(rsi.uid)
    expect(engine.getSnapshot()).toMatchObject({ undo: 'Hide indicator', indicators: [{ visible: false }] })
    engine.undo()
    expect(engine.getSnapshot()).toMatchObject({ undo: 'Add Relative Strength Index', redo: 'Hide indicator' })
    expect(engine.getSnapshot().indicators[0]!.visible).toBe(true)
    engine.undo()
    expect(engine.getSnapshot().indicators).toEqual([])
    engine.redo()
    expect(engine.getSnapshot().indicators.map((i) => i.uid)).toEqual([rsi.uid])
    engine.removeIndicator(rsi.uid)
    expect(engine.getSnapshot()).toMatchObject({ indicators: [], undo: 'Remove indicator', redo: null })
  })

  it('accepts only valid inputs and merges quick edits into one step', () => {
    const h = withRegistry()
    const rsi = h.engine.addIndicator('rsi')!
    h.engine.setIndicatorInputs(rsi.uid, { len: 900.4, src: 'nowhere', kind: 'SMA' })
    expect(h.engine.getSnapshot().indicators[0]!.inputs).toEqual({ len: 500, src: 'close', kind: 'SMA' })
    h.advance(300)
    h.engine.setIndicatorInputs(rsi.uid, { len: 20, kind: 'EMA' })
    h.advance(300)
    h.engine.setIndicatorInputs(rsi.uid, { kind: 'SMA', len: 21 })
    h.engine.undo()
    expect(h.engine.getSnapshot().indicators[0]!.inputs).toEqual({ len: 14, src: 'close', kind: 'EMA' })
    h.advance(2000)
    h.engine.setIndicatorInputs(rsi.uid, { len: 3 })
    h.advance(2000)
    h.engine.setIndicatorInputs(rsi.uid, { len: 4 })
    h.engine.undo()
    expect(h.engine.getSnapshot().indicators[0]!.inputs!.len).toBe(3)
  })

  it('changes only plots the instance has, whatever the id', () => {
    const h = withRegistry()
    const rsi = h.engine.addIndicator('rsi')!
    h.engine.setIndicatorPlot(rsi.uid, '__proto__', { color: '#ffffff' })
    h.engine.setIndicatorPlot(rsi.uid, 'rsi', { color: 'red', visible: false })
    const plots = h.engine.getSnapshot().indicators[0]!.plots!
    expect(Object.keys(plots)).toEqual(['rsi'])
    expect(plots.rsi).toMatchObject({ color: '#2962ff', visible: false })
    expect(Object.getPrototypeOf(plots)).toBe(Object.prototype)
  })

  it('keeps at most 100 undo steps', () => {
    const h = withRegistry()
    const ma = h.engine.addIndicator('ma')!
    for (let k = 0; k < 100; k++) h.engine.toggleIndicator(ma.uid)
    let undone = 0
    while (h.engine.undo()) undone++
    expect(undone).toBe(100)
    // The oldest step (adding the indicator) fell off: it is still there, shown.
    expect(h.engine.getSnapshot().indicators).toMatchObject([{ uid: ma.uid, visible: true }])
  })

  it('lays out panes, minimizes, goes full screen and reorders panes', () => {
    const h = withRegistry()
    const a = h.engine.addIndicator('rsi')!
    const ma = h.engine.addIndicator('ma')!
    const b = h.engine.addIndicator('volume')!
    h.frames()
    expect(h.engine.paneBoxes().map((p) => [p.uid, p.top, p.h])).toEqual([
      [a.uid, 280, 60],
      [b.uid, 340, 60],
    ])
    h.engine.movePane(b.uid, a.uid)
    expect(h.engine.getSnapshot().indicators.map((i) => i.uid)).toEqual([b.uid, ma.uid, a.uid])
    h.engine.setPaneMinimized(a.uid, true)
    h.frames()
    expect(h.engine.paneBoxes().map((p) => p.uid)).toEqual([b.uid])
    expect(h.engine.minimizedPanes()).toEqual([{ uid: a.uid, title: 'RSI' }])
    h.engine.setPaneFullscreen(ma.uid)
    expect(h.engine.paneFullscreen()).toBeNull()
    h.engine.setPaneFullscreen(b.uid)
    h.frames()
    expect(h.engine.paneBoxes()).toMatchObject([{ uid: b.uid, top: 0, h: 400 }])
    h.engine.setPaneMinimized(b.uid, true)
    expect(h.engine.paneFullscreen()).toBeNull()
  })

  it('shows the page names of indicators in titles, pane legends and headers, and keeps undo steps in English', () => {
    const h = withRegistry()
    const rsi = h.engine.addIndicator('rsi')!
    const vol = h.engine.addIndicator('volume')!
    const seen = vi.fn()
    h.engine.subscribe(seen)
    const names = (id: string, short: string) => (id === 'volume' ? 'Объём' : short)
    h.engine.setIndicatorNames(names)
    h.engine.setIndicatorNames(names)
    expect(seen).toHaveBeenCalledTimes(1)
    h.ctx.calls.length = 0
    h.frames()
    expect(callsOf(h.ctx, 'fillText').map((a) => a[0])).toEqual(expect.arrayContaining(['RSI', 'Объём']))
    expect(h.engine.legend().map((r) => r.title)).toEqual(['RSI', 'Объём'])
    expect(h.engine.paneBoxes().map((p) => p.title)).toEqual(['RSI', 'Объём'])
    h.engine.setPaneMinimized(vol.uid, true)
    expect(h.engine.minimizedPanes()).toEqual([{ uid: vol.uid, title: 'Объём' }])
    h.engine.setVolume(false)
    expect(h.engine.getSnapshot().undo).toBe('Remove Volume')
    h.engine.undo()
    h.engine.setIndicatorNames(null)
    expect(h.engine.indicatorTitle(vol)).toBe('Vol')
    expect(h.engine.indicatorTitle(rsi)).toBe('RSI')
  })

  it('keeps pane styles valid and lower-case', () => {
    const h = withRegistry()
    const ma = h.engine.addIndicator('ma')!
    const rsi = h.engine.addIndicator('rsi')!
    expect(h.engine.setPaneStyle(ma.uid, { bgMode: 'solid' })).toBe(false)
    expect(h.engine.setPaneStyle(rsi.uid, { bgMode: 'glass', line: 'red' })).toBe(false)
    expect(h.engine.setPaneStyle(rsi.uid, { bgMode: 'gradient', bgColor: '#ABCDEF' })).toBe(true)
    expect(h.engine.paneStyle(rsi.uid)).toEqual({ bgMode: 'gradient', bgColor: '#abcdef' })
    h.engine.setPaneStyle(rsi.uid, { bgMode: 'glass', bgColor: null })
    expect(h.engine.paneStyle(rsi.uid)).toEqual({})
  })

  it('asks the history guard before an undo and flashes when it refuses', () => {
    const h = withRegistry()
    h.engine.qz.state!.drawings.push(trendLine(5, 1, 2))
    h.engine.addIndicator('ma')
    const guard = vi.fn(() => false)
    h.engine.setHistoryGuard(guard)
    expect(h.engine.undo()).toBe(false)
    expect(guard).toHaveBeenCalledWith([], 'undo')
    expect(h.engine.getSnapshot().message).toBe('syncUndoBlocked')
  })
})

import { afterEach, describe, expect, it, vi } from 'vitest'
import type { QZNamespace } from '../scripts/types'
import { registryScript, INDICATOR_DEFAULTS_KEY } from './registry'
import { taScript } from './ta'
import { barsFromCloses, memoryStorage, randomBars, runScripts, testEnv, testNamespace } from './testNamespace'
import type { IndicatorBar, IndicatorInstance } from './types'

/** A namespace with only the library and the registry, for definitions of the test's own. */
function bareNamespace(storage = memoryStorage()): Required<Pick<QZNamespace, 'defineIndicator'>> & QZNamespace {
  return runScripts(testEnv(storage), [taScript, registryScript]) as Required<Pick<QZNamespace, 'defineIndicator'>> &
    QZNamespace
}

function registry(QZ: QZNamespace) {
  return {
    define: QZ.defineIndicator!,
    byId: QZ.indicatorById!,
    fresh: QZ.indicatorDefault!,
    settings: QZ.indicatorSettings!,
    merge: QZ.mergeIndicatorSettings!,
    restore: QZ.indicatorRestore!,
    calc: QZ.calcIndicator!,
    title: QZ.indicatorTitle!,
  }
}

afterEach(() => {
  vi.restoreAllMocks()
})

describe('definitions', () => {
  it('fills in the defaults and keeps registration order', () => {
    const QZ = bareNamespace()
    const r = registry(QZ)
    const a = r.define({ id: 'a-one', name: 'Alpha One', calc: () => ({}) })
    r.define({ id: 'b-two', name: 'Beta', short: 'B', group: 'Trend', pane: true, calc: () => ({}) })
    expect(a).toMatchObject({
      id: 'a-one',
      name: 'Alpha One',
      short: 'Alpha One',
      group: 'Oscillators',
      source: 'builtin',
      pane: false,
      keywords: '',
      inputs: [],
      plots: [],
      hlines: [],
      fills: [],
      objects: [],
      visibleRange: false,
    })
    expect(QZ.INDICATORS!.map((d) => d.id)).toEqual(['a-one', 'b-two'])
    expect(r.byId('b-two')?.short).toBe('B')
    expect(r.byId('missing')).toBeNull()
    expect(r.byId('__proto__')).toBeNull()
    expect(r.byId(undefined)).toBeNull()
  })

  it('refuses a duplicate id and a definition without calc', () => {
    const QZ = testNamespace()
    expect(() => QZ.defineIndicator!({ id: 'rsi', name: 'Again', calc: () => ({}) })).toThrow(
      'Duplicate indicator id: rsi',
    )
    expect(() => QZ.defineIndicator!({ id: 'nothing', name: 'Nothing' })).toThrow('Indicator nothing has no calc()')
    expect(QZ.indicatorById!('nothing')).toBeNull()
  })

  it('a script that registers a duplicate fails as the host reports it', () => {
    const env = testEnv()
    expect(() =>
      runScripts(env, [
        taScript,
        registryScript,
        { name: 'indicators/extra.js', install: (e) => void e.window.QZ.defineIndicator!({ id: 'x', name: 'X', calc: () => ({}) }) },
        { name: 'indicators/extra2.js', install: (e) => void e.window.QZ.defineIndicator!({ id: 'x', name: 'X', calc: () => ({}) }) },
      ]),
    ).toThrow('shell4 indicators/extra2.js: Duplicate indicator id: x')
  })

  it('the registry needs the series library first', () => {
    expect(() => runScripts(testEnv(), [registryScript])).toThrow(/^shell4 indicators\/registry\.js: /)
  })

  it('publishes the builders and tables', () => {
    const QZ = bareNamespace()
    expect(QZ.SOURCES).toEqual(['open', 'high', 'low', 'close', 'hl2', 'hlc3', 'ohlc4', 'hlcc4'])
    expect(QZ.INDICATOR_GROUPS).toEqual(['Trend', 'Oscillators', 'Volatility', 'Volume', 'Levels', 'Patterns', 'Other'])
    expect(QZ.VOLUME_UNAVAILABLE).toBe('Tick volume unavailable')
    expect(QZ.IN!.int('len', 'Length', 9)).toEqual({ id: 'len', title: 'Length', type: 'int', def: 9, min: 1, max: 5000, step: 1 })
    expect(QZ.IN!.int('o', 'Offset', 0, { min: -500, max: 500 })).toMatchObject({ min: -500, max: 500 })
    expect(QZ.IN!.float('k', 'K', 2)).toEqual({ id: 'k', title: 'K', type: 'float', def: 2, step: 0.1 })
    expect(QZ.IN!.src()).toEqual({ id: 'src', title: 'Source', type: 'source', def: 'close' })
    expect(QZ.IN!.text('t', 'T', '')).toMatchObject({ type: 'text', maxLength: 64 })
    expect(QZ.IN!.sel('m', 'M', 'a', ['a', 'b'])).toMatchObject({ type: 'select', options: ['a', 'b'] })
    expect(QZ.PL!.line('p', 'P', '#2962FF')).toEqual({ id: 'p', title: 'P', color: '#2962FF', style: 'line', width: 1 })
    expect(QZ.PL!.cols('p', 'P', '#000000').style).toBe('columns')
    expect(QZ.PL!.hist('p', 'P', '#000000').style).toBe('histogram')
    expect(QZ.PL!.bar('p', 'P', '#000000').style).toBe('barcolor')
    expect(QZ.PL!.shape('p', 'P', '#000000', 'labelup', 'belowbar', { text: 'Buy' })).toMatchObject({
      style: 'shape',
      shape: 'labelup',
      location: 'belowbar',
      text: 'Buy',
    })
    expect(QZ.HL!('u', 'Upper', 70)).toEqual({ id: 'u', title: 'Upper', value: 70, color: '#787B86', style: 2, width: 1 })
    expect(QZ.FL!('f', 'Fill', 'a', 'b', 'rgba(0,0,0,0.1)')).toEqual({ id: 'f', title: 'Fill', a: 'a', b: 'b', color: 'rgba(0,0,0,0.1)' })
    expect(QZ.OB!('o', 'Obj', '#FFFFFF', { bg: '#000000' })).toEqual({ id: 'o', title: 'Obj', color: '#FFFFFF', width: 1, bg: '#000000' })
  })
})

describe('instances and settings', () => {
  const defineSample = (QZ: QZNamespace) =>
    QZ.defineIndicator!({
      id: 'sample',
      name: 'Sample',
      inputs: [QZ.IN!.int('len', 'Length', 14), QZ.IN!.src(), QZ.IN!.bool('flag', 'Flag', false)],
      plots: [
        QZ.PL!.line('main', 'Main', '#2962FF'),
        QZ.PL!.cols('hist', 'Hist', '#26A69A', { colorDown: '#FF5252', visible: false }),
        QZ.PL!.cols('pal', 'Palette', '#787B86', { palette: ['#000000', '#FFFFFF'] }),
      ],
      hlines: [QZ.HL!('upper', 'Upper', 70)],
      fills: [QZ.FL!('band', 'Band', 'upper', 'main', 'rgba(1,2,3,0.1)', { colorDown: 'rgba(3,2,1,0.1)' })],
      objects: [QZ.OB!('lbl', 'Label', '#F23645', { bg: '#000000' })],
      calc: () => ({}),
    })

  it('a new instance has a uid, its id and the factory settings', () => {
    const QZ = bareNamespace()
    const def = defineSample(QZ)
    const inst = QZ.indicatorDefault!(def)
    expect(inst.uid).toMatch(/^ind[0-9a-z]+$/)
    expect(inst).toMatchObject({
      id: 'sample',
      visible: true,
      inputs: { len: 14, src: 'close', flag: false },
      plots: {
        main: { visible: true, color: '#2962FF', width: 1, style: 'line' },
        hist: { visible: false, color: '#26A69A', width: 1, style: 'columns', colorDown: '#FF5252' },
        pal: { visible: true, palette: ['#000000', '#FFFFFF'] },
      },
      hlines: { upper: { visible: true, value: 70, color: '#787B86', style: 2, width: 1 } },
      fills: { band: { visible: true, color: 'rgba(1,2,3,0.1)', colorDown: 'rgba(3,2,1,0.1)' } },
      objects: { lbl: { visible: true, color: '#F23645', width: 1, bg: '#000000' } },
      precision: 'default',
      labels: true,
      statusValues: true,
      statusInputs: true,
    })
    expect(inst.plots.main).not.toHaveProperty('colorDown')
    expect(inst.visibility.ticks).toEqual({ on: true })
    expect(inst.visibility.minutes).toEqual({ on: true, from: 1, to: 59 })
    expect(inst.visibility.days).toEqual({ on: true, from: 1, to: 366 })
    expect(Object.keys(inst.visibility)).toEqual(['ticks', 'seconds', 'minutes', 'hours', 'days', 'weeks', 'months', 'ranges'])
    // The palette is the instance's own copy.
    inst.plots.pal!.palette![0] = '#123456'
    expect(def.plots[2]!.palette![0]).toBe('#000000')
  })

  it('uids rise within a namespace even when the clock stands still', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_700_000_000_000)
    vi.spyOn(Math, 'random').mockReturnValue(0.5)
    const QZ = bareNamespace()
    const def = defineSample(QZ)
    const uids = [1, 2, 3].map(() => QZ.indicatorDefault!(def).uid)
    const numbers = uids.map((u) => parseInt(u.slice(3), 36))
    expect(numbers[0]).toBe(1_700_000_000_000 * 1000 + 500)
    expect(numbers).toEqual([numbers[0], numbers[0]! + 1, numbers[0]! + 2])
  })

  it("merges the user's stored default of the definition", () => {
    const storage = memoryStorage()
    storage.setItem(
      INDICATOR_DEFAULTS_KEY,
      JSON.stringify({ sample: { inputs: { len: 20, gone: 1 }, plots: { main: { color: '#FF0000' } }, labels: false } }),
    )
    const QZ = bareNamespace(storage)
    const inst = QZ.indicatorDefault!(defineSample(QZ))
    expect(inst.inputs).toEqual({ len: 20, src: 'close', flag: false })
    expect(inst.plots.main).toEqual({ visible: true, color: '#FF0000', width: 1, style: 'line' })
    expect(inst.labels).toBe(false)
  })

  it('an unreadable stored default is ignored', () => {
    const storage = memoryStorage()
    storage.setItem(INDICATOR_DEFAULTS_KEY, '{not json')
    const QZ = bareNamespace(storage)
    expect(QZ.indicatorDefault!(defineSample(QZ)).inputs.len).toBe(14)
  })

  it('settings are a deep copy without uid, id and visible', () => {
    const QZ = bareNamespace()
    const inst = QZ.indicatorDefault!(defineSample(QZ))
    const s = QZ.indicatorSettings!(inst)
    expect(s).not.toHaveProperty('uid')
    expect(s).not.toHaveProperty('id')
    expect(s).not.toHaveProperty('visible')
    s.plots.main!.color = '#000000'
    s.inputs.len = 1
    expect(inst.plots.main!.color).toBe('#2962FF')
    expect(inst.inputs.len).toBe(14)
  })

  it('merging takes known ids only, inputs whole and style entries key by key', () => {
    const QZ = bareNamespace()
    const def = defineSample(QZ)
    const merged = QZ.mergeIndicatorSettings!(def, {
      inputs: { len: 30, old: 5, src: 'hl2' },
      plots: { main: { width: 3 }, removed: { color: '#000000' }, hist: 'not an object' },
      hlines: { upper: { value: 80 } },
      fills: { band: { visible: false } },
      objects: { lbl: { bg: '#111111' } },
      precision: 2,
      statusInputs: false,
      paneRatio: 0.4,
      visibility: { hours: { on: false } },
      stray: true,
    })
    expect(merged.inputs).toEqual({ len: 30, src: 'hl2', flag: false })
    expect(merged.plots.main).toEqual({ visible: true, color: '#2962FF', width: 3, style: 'line' })
    expect(merged.plots).not.toHaveProperty('removed')
    expect(merged.plots.hist!.visible).toBe(false)
    expect(merged.hlines.upper!.value).toBe(80)
    expect(merged.hlines.upper!.color).toBe('#787B86')
    expect(merged.fills.band).toEqual({ visible: false, color: 'rgba(1,2,3,0.1)', colorDown: 'rgba(3,2,1,0.1)' })
    expect(merged.objects.lbl!.bg).toBe('#111111')
    expect(merged).toMatchObject({ precision: 2, statusInputs: false, paneRatio: 0.4, visibility: { hours: { on: false } } })
    expect(merged).not.toHaveProperty('stray')
    expect(QZ.mergeIndicatorSettings!(def, null).inputs.len).toBe(14)
  })

  it('a saved "__proto__" key stays data', () => {
    const QZ = bareNamespace()
    const def = defineSample(QZ)
    const merged = QZ.mergeIndicatorSettings!(def, JSON.parse('{"plots":{"main":{"__proto__":{"polluted":true}}}}'))
    expect(({} as Record<string, unknown>).polluted).toBeUndefined()
    expect(Object.getPrototypeOf(merged.plots.main)).toBe(Object.prototype)
  })

  it('restoring drops unknown ids and non-objects, fills new settings and keeps uids', () => {
    const QZ = bareNamespace()
    defineSample(QZ)
    const restored = QZ.indicatorRestore!([
      { uid: 'ind1', id: 'sample', visible: false, inputs: { len: 5 }, plots: { gone: {} } },
      { id: 'sample' },
      { uid: 'ind2', id: 'vanished' },
      'text',
      null,
    ])
    expect(restored).toHaveLength(2)
    expect(restored[0]).toMatchObject({ uid: 'ind1', id: 'sample', visible: false, inputs: { len: 5, src: 'close', flag: false } })
    expect(restored[0]!.plots).not.toHaveProperty('gone')
    expect(restored[1]!.uid).toMatch(/^ind/)
    expect(restored[1]!.visible).toBe(true)
    expect(QZ.indicatorRestore!('not a list')).toEqual([])
  })
})

describe('calculation', () => {
  /** A definition that counts its calculations. */
  function counted(QZ: QZNamespace, extra: Record<string, unknown> = {}) {
    const calls: number[] = []
    const def = QZ.defineIndicator!({
      id: 'counted',
      name: 'Counted',
      inputs: [QZ.IN!.int('len', 'Length', 3), QZ.IN!.src()],
      plots: [QZ.PL!.line('ma', 'MA', '#2962FF')],
      calc: (x, p, ta) => {
        calls.push(x.n)
        return { ma: ta.sma(p.src as Float64Array, p.len) }
      },
      ...extra,
    })
    return { def, calls, inst: QZ.indicatorDefault!(def) }
  }

  it('answers null for an unknown definition', () => {
    const QZ = bareNamespace()
    expect(QZ.calcIndicator!({ id: 'nope' } as IndicatorInstance, [])).toBeNull()
  })

  it('builds the bar data with its sources and aliases', () => {
    const QZ = bareNamespace()
    let seen: Record<string, unknown> = {}
    const def = QZ.defineIndicator!({
      id: 'probe',
      name: 'Probe',
      inputs: [QZ.IN!.src('src', 'Source', 'hlcc4')],
      calc: (x, p) => {
        seen = { x, p }
        return {}
      },
    })
    const bars = [{ t: 1, o: 1, h: 4, l: 0, c: 2, v: 5 }]
    QZ.calcIndicator!(QZ.indicatorDefault!(def), bars)
    const x = seen.x as Record<string, Float64Array | number | boolean | unknown>
    const at0 = (k: string) => (x[k] as Float64Array)[0]
    expect([x.n, at0('o'), at0('h'), at0('l'), at0('c'), at0('v'), at0('t')]).toEqual([1, 1, 4, 0, 2, 5, 1])
    expect([at0('hl2'), at0('hlc3'), at0('ohlc4'), at0('hlcc4')]).toEqual([2, 2, 7 / 4, 2])
    expect(x.close).toBe(x.c)
    expect(x.volume).toBe(x.v)
    expect(x.hasVolume).toBe(true)
    expect(x.bars).toBe(bars)
    const p = seen.p as Record<string, unknown>
    expect(p.src).toBe(x.hlcc4)
    expect(p.srcName).toBe('hlcc4')
  })

  it('an unknown source name falls back to the close', () => {
    const QZ = bareNamespace()
    const { inst } = counted(QZ)
    inst.inputs.src = 'nonsense'
    const bars = barsFromCloses([1, 2, 3, 4])
    expect(Array.from(QZ.calcIndicator!(inst, bars)!.ma as Float64Array).slice(2)).toEqual([2, 3])
  })

  it('computes once for the same inputs and bars, again for a new bar', () => {
    const QZ = bareNamespace()
    const { inst, calls } = counted(QZ)
    const bars = barsFromCloses([1, 2, 3, 4, 5])
    const first = QZ.calcIndicator!(inst, bars)
    expect(QZ.calcIndicator!(inst, bars)).toBe(first)
    expect(QZ.calcIndicator!({ ...inst }, bars)).toBe(first)
    expect(calls).toEqual([5])
    const more = [...bars, ...barsFromCloses([6], 100, bars[4]!.t + 3_600_000)]
    QZ.calcIndicator!(inst, more)
    expect(calls).toEqual([5, 6])
    inst.inputs.len = 2
    QZ.calcIndicator!(inst, more)
    expect(calls).toEqual([5, 6, 6])
  })

  it.each([
    ['close', { c: 9 }],
    ['high', { h: 99 }],
    ['volume', { v: 7 }],
  ])('never serves a stale result after the forming bar changes its %s in place', (_name, change) => {
    const QZ = bareNamespace()
    const { inst, calls } = counted(QZ)
    const bars: IndicatorBar[] = barsFromCloses([1, 2, 3, 4])
    QZ.calcIndicator!(inst, bars)
    bars[3] = { ...bars[3]!, ...change }
    QZ.calcIndicator!(inst, bars)
    expect(calls).toEqual([4, 4])
  })

  it('a new bars array with the same content computes again', () => {
    const QZ = bareNamespace()
    const { inst, calls } = counted(QZ)
    const bars = barsFromCloses([1, 2, 3])
    QZ.calcIndicator!(inst, bars)
    QZ.calcIndicator!(inst, bars.slice())
    expect(calls).toEqual([3, 3])
  })

  it('drops the whole cache beyond 300 results', () => {
    const QZ = bareNamespace()
    const { inst, calls } = counted(QZ)
    const bars = barsFromCloses([1, 2, 3])
    for (let len = 1; len <= 302; len++) QZ.calcIndicator!({ ...inst, inputs: { len } }, bars)
    expect(calls).toHaveLength(302)
    QZ.calcIndicator!({ ...inst, inputs: { len: 302 } }, bars)
    expect(calls).toHaveLength(302)
    // The entry for length 1 went with the cleared cache.
    QZ.calcIndicator!({ ...inst, inputs: { len: 1 } }, bars)
    expect(calls).toHaveLength(303)
  })

  it('hands visible-range definitions the clamped view and caches by it', () => {
    const QZ = bareNamespace()
    const views: unknown[] = []
    const def = QZ.defineIndicator!({
      id: 'visible',
      name: 'Visible',
      visibleRange: true,
      calc: (_x, p) => {
        views.push(p.view)
        return {}
      },
    })
    const inst = QZ.indicatorDefault!(def)
    const bars = barsFromCloses([1, 2, 3, 4, 5])
    QZ.calcIndicator!(inst, bars, { a: -4, b: 99 })
    QZ.calcIndicator!(inst, bars, { a: 0, b: 4 })
    QZ.calcIndicator!(inst, bars, { a: 1, b: 3 })
    QZ.calcIndicator!(inst, bars)
    expect(views).toEqual([{ a: 0, b: 4 }, { a: 1, b: 3 }])
  })

  it('refuses volume indicators on bars without volume', () => {
    const QZ = testNamespace()
    const bars = randomBars(50, 3, false)
    const error = (id: string, inputs: Record<string, unknown> = {}) => {
      const inst = QZ.indicatorDefault!(QZ.indicatorById!(id)!)
      Object.assign(inst.inputs, inputs)
      return QZ.calcIndicator!(inst, bars)!.error
    }
    expect(error('vwma')).toBe('Tick volume unavailable')
    expect(error('obv')).toBe('Tick volume unavailable')
    expect(error('ma-ribbon', { type: 'VWMA' })).toBe('Tick volume unavailable')
    expect(error('rsi', { maType: 'VWMA' })).toBe('Tick volume unavailable')
    expect(error('sma', { src: 'volume' })).toBe('Tick volume unavailable')
    expect(error('ma-ribbon')).toBeUndefined()
    expect(error('sma')).toBeUndefined()
    // One bar without volume is enough.
    const withGap = randomBars(50, 3, true)
    withGap[10] = { ...withGap[10]!, v: NaN }
    const inst = QZ.indicatorDefault!(QZ.indicatorById!('obv')!)
    expect(QZ.calcIndicator!(inst, withGap)!.error).toBe('Tick volume unavailable')
  })

  it('refuses a chart shorter than the definition needs', () => {
    const QZ = testNamespace()
    const inst = QZ.indicatorDefault!(QZ.indicatorById!('special-k')!)
    expect(QZ.calcIndicator!(inst, randomBars(500))!.error).toBe('Not enough data: needs 725 bars, the chart has 500')
  })

  it('turns an exception into a legend error and logs it', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {})
    const QZ = bareNamespace()
    const boom = new Error('division by zero')
    const def = QZ.defineIndicator!({ id: 'broken', name: 'Broken', calc: () => { throw boom } })
    const thrower = QZ.defineIndicator!({ id: 'thrower', name: 'Thrower', calc: () => { throw 'plain text' } })
    const nothing = QZ.defineIndicator!({ id: 'nothing', name: 'Nothing', calc: () => undefined })
    const bars = barsFromCloses([1, 2])
    expect(QZ.calcIndicator!(QZ.indicatorDefault!(def), bars)).toEqual({ error: 'division by zero' })
    expect(log).toHaveBeenCalledWith('[indicator broken]', boom)
    expect(QZ.calcIndicator!(QZ.indicatorDefault!(thrower), bars)).toEqual({ error: 'plain text' })
    expect(QZ.calcIndicator!(QZ.indicatorDefault!(nothing), bars)).toEqual({})
  })

  it('unreadable inputs are the indicator\'s failure, not the engine\'s', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const QZ = bareNamespace()
    const { inst } = counted(QZ)
    const cyclic: Record<string, unknown> = {}
    cyclic.self = cyclic
    inst.inputs = cyclic
    expect(QZ.calcIndicator!(inst, barsFromCloses([1, 2]))!.error).toMatch(/circular/i)
  })
})

describe('legend title', () => {
  it('lists the inputs that are not switches and not left out', () => {
    const QZ = testNamespace()
    const rsi = QZ.indicatorDefault!(QZ.indicatorById!('rsi')!)
    expect(QZ.indicatorTitle!(rsi)).toBe('RSI 14 close')
    expect(QZ.indicatorTitle!(rsi, false)).toBe('RSI')
    expect(QZ.indicatorTitle!({ ...rsi, statusInputs: false })).toBe('RSI')
    const kc = QZ.indicatorDefault!(QZ.indicatorById!('kc')!)
    expect(QZ.indicatorTitle!(kc)).toBe('KC 20 2 close Average True Range 10')
    const bb = QZ.indicatorDefault!(QZ.indicatorById!('bb')!)
    expect(QZ.indicatorTitle!(bb)).toBe('BB 20 SMA close 2')
    expect(QZ.indicatorTitle!({ id: 'gone' } as IndicatorInstance)).toBe('Indicator')
  })

  it('writes numbers with at most four decimals and no trailing zeros', () => {
    const QZ = testNamespace()
    const alma = QZ.indicatorDefault!(QZ.indicatorById!('alma')!)
    alma.inputs.offset = 0.123456
    alma.inputs.sigma = 2.5
    expect(QZ.indicatorTitle!(alma)).toBe('ALMA 9 0.1235 2.5 close')
  })
})

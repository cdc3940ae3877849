import { describe, expect, it, vi } from 'vitest'
import { ChartEngine } from '../../chart-engine/index'
import { context, hourly } from '../../chart-engine/testing/harness'
import { memoryStorage, type PageStorage } from '../../frame/storage'
import { DEFAULT_RISK_SETTINGS } from '../../trading/risk'
import { applyChartTemplate, applyDrawingTemplate, captureChartTemplate, drawingTemplateValues, skippedIds } from './chartTemplates'
import {
  EMPTY_LIBRARY,
  MAX_CHART_TEMPLATES,
  TEMPLATES_KEY,
  cleanChartTemplateData,
  createTemplateLibraryStore,
  drawingTemplatesOf,
  libraryText,
  readTemplateLibrary,
  removeDrawingTemplate,
  renameChartTemplate,
  saveChartTemplate,
  saveDrawingTemplate,
  saveInto,
  sanitizeTemplateValue,
  type TemplateLibrary,
} from './library'

const nest = (levels: number): unknown => (levels === 0 ? 'leaf' : { k: nest(levels - 1) })

describe('sanitizeTemplateValue', () => {
  it.each([
    ['null and booleans', { a: null, b: true, c: false }, { a: null, b: true, c: false }],
    ['finite numbers only', { a: 1.5, b: Number.NaN, c: Infinity }, { a: 1.5 }],
    ['strings of at most 200 characters', { a: 'x'.repeat(200), b: 'x'.repeat(201) }, { a: 'x'.repeat(200) }],
    ['values that are not data', { f: () => 1, u: undefined, s: Symbol('s') }, {}],
    ['six levels of objects kept', nest(6), nest(6)],
    ['a seventh level left out', nest(7), { k: { k: { k: { k: { k: {} } } } } }],
  ])('%s', (_name, input, expected) => {
    expect(sanitizeTemplateValue(input)).toEqual(expected)
  })

  it('keeps the first 64 list items and the first 128 object entries', () => {
    const list = sanitizeTemplateValue(Array.from({ length: 70 }, (_, i) => i)) as number[]
    expect([list.length, list[63]]).toEqual([64, 63])
    const wide = Object.fromEntries(Array.from({ length: 130 }, (_, i) => ['k' + i, i]))
    const kept = sanitizeTemplateValue(wide) as Record<string, number>
    expect([Object.keys(kept).length, kept.k127, kept.k128]).toEqual([128, 127, undefined])
  })

  it.each(['login', 'Login', 'LOGIN', 'orderType', 'ORDER_ID', 'order', 'orders', 'stop_loss', 'StopLoss', 'takeProfit', 'take_profit', 'lots', 'lot', 'Volume', 'sl', 'TP', 'ticket', 'magic', 'server', 'account_id', 'AccountEnvironment', 'environment', 'password', 'passwd', 'credential', 'credentials', 'token', 'secret', 'requestId', 'terminalPath', 'terminal_path'])(
    'drops the key %s at every depth',
    (key) => {
      const value = { linecolor: '#ff0000', [key]: 1, nested: { [key]: 2, keep: [{ [key]: 3, ok: 4 }] } }
      expect(sanitizeTemplateValue(value)).toEqual({ linecolor: '#ff0000', nested: { keep: [{ ok: 4 }] } })
    },
  )

  it('keeps keys that only contain a dropped word, and drops __proto__', () => {
    const value = JSON.parse('{"__proto__":{"x":1},"slope":1,"tpl":2,"borderColor":3,"lotsize_text":4}')
    const out = sanitizeTemplateValue(value) as Record<string, unknown>
    expect(Object.keys(out)).toEqual(['slope', 'tpl', 'borderColor', 'lotsize_text'])
    expect(Object.getPrototypeOf(out)).toBeNull()
  })
})

const chart = (name: string, extra: Record<string, unknown> = {}) => ({ name, data: { chartType: 'line', ...extra } })

describe('reading the library', () => {
  it('drops bad entries one by one and keeps the rest', () => {
    const text = JSON.stringify({
      schemaVersion: 1,
      chart: [chart('Good'), 'nope', { name: '  ', data: {} }, { name: 'No data' }, chart('good'), chart('  Second   one ')],
      drawing: {
        LineToolTrendLine: [{ name: 'Red', props: { linecolor: '#f00', login: 5 } }, { name: 'Bad', props: 3 }],
        '9bad': [{ name: 'x', props: {} }],
        LineToolRay: [{ name: 'Only bad', props: [] }],
      },
    })
    const lib = readTemplateLibrary(text)
    expect(lib.chart.map((t) => t.name)).toEqual(['Good', 'Second one'])
    expect(lib.chart[0]!.data.chartType).toBe('line')
    expect(Object.keys(lib.drawing)).toEqual(['LineToolTrendLine'])
    expect(lib.drawing.LineToolTrendLine).toEqual([{ name: 'Red', props: { linecolor: '#f00' } }])
  })

  it.each([null, '', '{', '[]', '"x"', '{"chart":5,"drawing":[]}'])('reads %j as an empty library', (text) => {
    expect(readTemplateLibrary(text)).toEqual(EMPTY_LIBRARY)
  })

  it('looks at the first 50 chart templates, 50 per tool and the first 160 tools', () => {
    const many = Array.from({ length: 55 }, (_, i) => chart('T' + i))
    const tools = Object.fromEntries(Array.from({ length: 165 }, (_, i) => ['Tool' + i, [{ name: 'a', props: {} }]]))
    tools.Tool0 = Array.from({ length: 55 }, (_, i) => ({ name: 'D' + i, props: {} }))
    const lib = readTemplateLibrary(JSON.stringify({ chart: many, drawing: tools }))
    expect(lib.chart.length).toBe(50)
    expect(drawingTemplatesOf(lib, 'Tool0').length).toBe(50)
    expect(Object.keys(lib.drawing).length).toBe(160)
    expect(drawingTemplatesOf(lib, 'Tool160')).toEqual([])
  })

  it('cleans chart template data field by field', () => {
    const data = cleanChartTemplateData({
      chartType: '1bad',
      showVolume: 'yes',
      settings: { bidWidth: 12 },
      indicators: [
        { id: 'rsi', visible: false, inputs: { length: 9, bad: { x: 1 }, src: 'close' }, plots: { plot: { color: '#AABBCC', bg: '#000000', value: 3, width: 2 }, other: { color: 'rgb(1,2,3)' } }, hlines: {} },
        { id: '' },
      ],
      toolDefaults: { LineToolTrendLine: { linewidth: 3, orderType: 1 }, LineToolRay: { login: 1 }, 'bad id': { a: 1 } },
      drawings: { EURUSD: [{ type: 'LineToolTrendLine', pts: [{ t: 1, p: 1 }] }, { type: 'x', pts: 'no' }] },
      risk: 'broken',
    })
    expect(data.chartType).toBe('candles')
    expect(data.showVolume).toBe(false)
    expect(data.settings.bidWidth).toBe(8)
    expect(data.indicators).toEqual([{ id: 'rsi', visible: false, inputs: { length: 9, src: 'close' }, plots: { plot: { color: '#aabbcc', width: 2, visible: true }, other: { visible: true } } }])
    expect(data.toolDefaults).toEqual({ LineToolTrendLine: { linewidth: 3 } })
    expect(data.drawings!.EURUSD!.map((d) => d.type)).toEqual(['LineToolTrendLine'])
    expect(data.risk).toEqual(DEFAULT_RISK_SETTINGS)
    expect('drawings' in cleanChartTemplateData({}) || 'risk' in cleanChartTemplateData({})).toBe(false)
  })
})

describe('library operations', () => {
  const lib = (...names: string[]): TemplateLibrary => ({ chart: names.map((n) => ({ name: n, data: cleanChartTemplateData({}) })), drawing: {} })

  it('replaces a template whose name differs only in case in its place, taking the new spelling', () => {
    const next = saveChartTemplate(lib('Alpha', 'Swing', 'Zeta'), '  SWING  setup', { chartType: 'line' })
    expect(next.chart.map((t) => t.name)).toEqual(['Alpha', 'Swing', 'Zeta', 'SWING setup'])
    const replaced = saveChartTemplate(lib('Alpha', 'Swing', 'Zeta'), 'sWiNg', { chartType: 'line' })
    expect(replaced.chart.map((t) => [t.name, t.data.chartType])).toEqual([
      ['Alpha', 'candles'],
      ['sWiNg', 'line'],
      ['Zeta', 'candles'],
    ])
  })

  it('refuses a new name when 50 templates exist, but still replaces one', () => {
    const full = lib(...Array.from({ length: MAX_CHART_TEMPLATES }, (_, i) => 'T' + i))
    expect(saveChartTemplate(full, 'New', {})).toBe(full)
    expect(saveChartTemplate(full, 't7', { chartType: 'line' }).chart[7]).toMatchObject({ name: 't7', data: { chartType: 'line' } })
    expect(saveChartTemplate(full, '   ', {})).toBe(full)
  })

  it.each([
    ['Swing', '  ', { ok: false, error: 'invalid' }],
    ['Gone', 'New', { ok: false, error: 'missing' }],
    ['Swing', 'alpha', { ok: false, error: 'exists' }],
    ['Swing', 'swing', { ok: true, name: 'swing' }],
  ] as const)('renames %s to %j', (from, to, expected) => {
    expect(renameChartTemplate(lib('Alpha', 'Swing'), from, to)).toMatchObject(expected)
  })

  it('drops a tool key with its last drawing template', () => {
    let l = saveDrawingTemplate(EMPTY_LIBRARY, 'LineToolRay', 'Thin', { linewidth: 1, lots: 2 })
    expect(l.drawing).toEqual({ LineToolRay: [{ name: 'Thin', props: { linewidth: 1 } }] })
    l = removeDrawingTemplate(l, 'LineToolRay', 'Thin')
    expect(Object.keys(l.drawing)).toEqual([])
  })
})

/** Two windows over one storage; only the second follows storage events in jsdom, so none do. */
function shared(refuse = false): PageStorage {
  const s = memoryStorage()
  if (refuse) s.setItem = () => { throw new Error('QuotaExceededError') }
  return s
}

describe('the library store', () => {
  it("keeps another window's template when this window saves", () => {
    const storage = shared()
    const one = createTemplateLibraryStore(storage, false)
    const two = createTemplateLibraryStore(storage, false)
    expect(saveInto(one, (l) => saveChartTemplate(l, 'From one', {}))).toBe('saved')
    expect(saveInto(two, (l) => saveChartTemplate(l, 'From two', {}))).toBe('saved')
    expect(readTemplateLibrary(storage.getItem(TEMPLATES_KEY)).chart.map((t) => t.name)).toEqual(['From one', 'From two'])
    expect(two.get().chart.map((t) => t.name)).toEqual(['From one', 'From two'])
  })

  it('follows a storage event for its key', () => {
    const storage = shared()
    const store = createTemplateLibraryStore(storage)
    const listener = vi.fn()
    store.subscribe(listener)
    const text = libraryText(saveChartTemplate(EMPTY_LIBRARY, 'Elsewhere', {}))
    storage.setItem(TEMPLATES_KEY, text)
    window.dispatchEvent(new StorageEvent('storage', { key: TEMPLATES_KEY, newValue: text, storageArea: localStorage }))
    expect([store.get().chart.map((t) => t.name), listener.mock.calls.length]).toEqual([['Elsewhere'], 1])
    // A late event of an older write says nothing of what is stored now.
    window.dispatchEvent(new StorageEvent('storage', { key: TEMPLATES_KEY, newValue: libraryText(EMPTY_LIBRARY), storageArea: localStorage }))
    expect([store.get().chart.map((t) => t.name), listener.mock.calls.length]).toEqual([['Elsewhere'], 1])
  })

  it('tells a save refused for the limit or by the storage apart from a saved one', () => {
    const storage = shared()
    const store = createTemplateLibraryStore(storage, false)
    for (let i = 0; i < MAX_CHART_TEMPLATES; i++) store.update((l) => saveChartTemplate(l, 'T' + i, {}))
    expect(saveInto(store, (l) => saveChartTemplate(l, 'One more', {}))).toBe('full')
    expect(saveInto(store, (l) => saveChartTemplate(l, 't3', {}))).toBe('saved')
    const refusing = createTemplateLibraryStore(shared(true), false)
    expect(saveInto(refusing, (l) => saveChartTemplate(l, 'Kept in memory', {}))).toBe('refused')
    expect(refusing.get().chart.map((t) => t.name)).toEqual(['Kept in memory'])
    // The next change starts from the library in memory, the refused template included.
    refusing.update((l) => saveChartTemplate(l, 'Next', {}))
    expect(refusing.get().chart.map((t) => t.name)).toEqual(['Kept in memory', 'Next'])
  })
})

function engineOn(symbol: string): ChartEngine {
  const engine = new ChartEngine()
  engine.setData(context({ key: 'sample|' + symbol + '|1h', symbol }), hourly(60), null)
  return engine
}

const line = (t: number) => ({ type: 'LineToolTrendLine', pts: [{ t, p: 1.1 }, { t: t + 3_600_000, p: 1.12 }] })

describe('capture and apply', () => {
  it('applies the rest of a template with an unknown indicator and chart type and reports both', () => {
    const engine = engineOn('EURUSD')
    engine.addIndicator('sma')
    const writeRisk = vi.fn()
    const report = applyChartTemplate(
      engine,
      {
        chartType: 'noSuchType',
        settings: { showBid: false },
        showVolume: true,
        indicators: [{ id: 'noSuchIndicator' }, { id: 'rsi', visible: false, inputs: { len: 9 } }],
        toolDefaults: { LineToolTrendLine: { linewidth: 4 } },
        risk: { basicInfo: {} },
      },
      writeRisk,
    )
    expect(report).toEqual({ skippedIndicators: ['noSuchIndicator'], skippedChartType: 'noSuchType' })
    expect(skippedIds(report)).toEqual(['noSuchIndicator', 'noSuchType'])
    const snap = engine.getSnapshot()
    expect(snap.settings.showBid).toBe(false)
    expect(snap.indicators.map((i) => [i.id, i.visible, i.inputs?.len ?? null])).toEqual([
      ['rsi', false, 9],
      ['volume', true, null],
    ])
    expect(engine.toolSettings('LineToolTrendLine')?.linewidth).toBe(4)
    expect(writeRisk).toHaveBeenCalledTimes(1)
  })

  it('puts back what it captured, and a template without risk settings leaves them alone', () => {
    const from = engineOn('EURUSD')
    from.setChartType('line')
    from.setSettings({ gridVertical: false })
    from.setVolume(true)
    const rsi = from.addIndicator('rsi')!
    from.setIndicatorInputs(rsi.uid, { len: 21 })
    from.setToolSettings('LineToolRay', { linewidth: 3 })
    const data = captureChartTemplate(from, DEFAULT_RISK_SETTINGS)
    expect(data.toolDefaults).toEqual({ LineToolRay: { linewidth: 3 } })
    const to = engineOn('EURUSD')
    to.setToolSettings('LineToolTrendLine', { linewidth: 4 })
    applyChartTemplate(to, data, () => {})
    const again = captureChartTemplate(to, DEFAULT_RISK_SETTINGS)
    expect(again).toEqual(data)
    const writeRisk = vi.fn()
    const { risk: _risk, ...withoutRisk } = data
    applyChartTemplate(to, withoutRisk, writeRisk)
    expect(writeRisk).not.toHaveBeenCalled()
  })

  it('replaces the drawings of the symbols it holds and leaves the others', () => {
    const engine = engineOn('EURUSD')
    const t0 = hourly(1)[0]!.t
    engine.importState({ ...engine.exportState(), drawings: { EURUSD: [line(t0)], GBPUSD: [line(t0), line(t0 + 7_200_000)] } })
    const gbp = engine.exportState().drawings.GBPUSD
    applyChartTemplate(engine, { drawings: { EURUSD: [line(t0 + 3_600_000), line(t0 + 10_800_000)] } }, () => {})
    const after = engine.exportState().drawings
    expect(after.GBPUSD).toEqual(gbp)
    expect(after.EURUSD!.map((d) => d.pts[0]!.t)).toEqual([t0 + 3_600_000, t0 + 10_800_000])
    expect(engine.getSnapshot().drawings).toBe(2)
  })

  it('takes drawing template values from the factory difference, without order data', () => {
    const engine = engineOn('EURUSD')
    engine.setToolSettings('LineToolTrendLine', { linewidth: 3, linecolor: '#123456' })
    const values = drawingTemplateValues(engine, { kind: 'tool', type: 'LineToolTrendLine' })
    expect(values).toEqual({ linewidth: 3, linecolor: '#123456' })
    engine.resetToolSettings('LineToolTrendLine')
    applyDrawingTemplate(engine, { kind: 'tool', type: 'LineToolTrendLine' }, values!)
    expect(engine.toolSettings('LineToolTrendLine')).toMatchObject({ linewidth: 3, linecolor: '#123456' })
  })
})

import { describe, expect, it } from 'vitest'
import { context, createHarness, hourly } from '../testing/harness'
import { namespaceWithRegistry } from '../testing/fakeRegistry'
import { createToolNamespace } from '../scripts/host'
import { SENSITIVE_KEY_PATTERN, emptyImportReport, sanitizeChartState, sanitizeDrawing, sanitizeProps } from './chartState'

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

describe('loading rules', () => {
  const pt = (t: number, p = 1.1) => ({ t, p })
  const drawing = (pts: unknown[], extra: Record<string, unknown> = {}) => ({ id: 3, type: 'LineToolTrendLine', pts, ...extra })

  it.each([
    ['a point at 9e15 ms', drawing([pt(1), pt(9e15)])],
    ['5001 points', drawing(Array.from({ length: 5001 }, (_, k) => pt(k)))],
    ['no points', drawing([])],
    ['a price of 2e15', drawing([pt(1, 2e15)])],
    ['a point that is text', drawing(['1,1'])],
    ['a type that is not an id', { ...drawing([pt(1)]), type: '9Line' }],
  ])('refuses a drawing with %s', (_name, value) => {
    expect(sanitizeDrawing(value)).toBeNull()
  })

  it.each([[1.5], [1e300], [-3], [0], ['7'], [Number.MAX_SAFE_INTEGER + 2]])('gives a drawing with id %s a new positive safe id', (id) => {
    const d = sanitizeDrawing({ ...drawing([pt(1)]), id })!
    expect(Number.isSafeInteger(d.id) && d.id > 0 && d.id !== id).toBe(true)
  })

  it('keeps the first 64 symbols that have valid drawings and counts the rest as dropped', () => {
    const drawings: Record<string, unknown> = { EMPTY: [], BAD: [drawing([])] }
    for (let k = 0; k < 70; k++) drawings['S' + k] = [drawing([pt(1)]), drawing([pt(2)])]
    const report = emptyImportReport()
    const doc = sanitizeChartState({ version: 1, drawings }, report)!
    expect(Object.keys(doc.drawings)).toEqual(Array.from({ length: 64 }, (_, k) => 'S' + k))
    expect(report.droppedDrawings).toBe(1 + 6 * 2)
  })

  it('keeps 1000 valid drawings of a symbol even after refused ones', () => {
    const list = [drawing([]), ...Array.from({ length: 1001 }, (_, k) => drawing([pt(k + 1)]))]
    const report = emptyImportReport()
    const doc = sanitizeChartState({ version: 1, drawings: { EURUSD: list } }, report)!
    expect(doc.drawings.EURUSD).toHaveLength(1000)
    expect(report.droppedDrawings).toBe(2)
  })

  it('takes tables keyed by outside ids without a prototype', () => {
    const doc = sanitizeChartState(
      JSON.parse('{"version":1,"toolDefaults":{"constructor":{"linewidth":3}},"drawings":{"constructor":[{"type":"LineToolTrendLine","pts":[{"t":1,"p":1}]}]}}'),
    )!
    expect(Object.getPrototypeOf(doc.toolDefaults)).toBeNull()
    expect(Object.getPrototypeOf(doc.drawings)).toBeNull()
    expect(doc.toolDefaults.constructor).toEqual({ linewidth: 3 })
    expect(doc.drawings.constructor).toHaveLength(1)
  })

  it('keeps an object or list at depth 8 out and a number or text at that depth in', () => {
    const at8 = (v: unknown) => [1, 2, 3, 4, 5, 6, 7, 8].reduce<unknown>((inner) => ({ k: inner }), v)
    expect(JSON.stringify(sanitizeProps(at8(5)))).toBe(JSON.stringify(at8(5)))
    expect(JSON.stringify(sanitizeProps(at8('x')))).toBe(JSON.stringify(at8('x')))
    expect(JSON.stringify(sanitizeProps(at8({})))).toBe(JSON.stringify(at8(undefined)))
    expect(JSON.stringify(sanitizeProps(at8([])))).toBe(JSON.stringify(at8(undefined)))
    expect(sanitizeProps({ password: 'x', color: '#fff' })).toEqual({ color: '#fff' })
  })

  it.each(['__proto__', 'constructor', 'prototype', 'terminal_path', 'terminalPath', 'Login', 'server', 'account', 'account_id', 'accountNumber', 'account_environment', 'accountlogin', 'password', 'passwd', 'credential', 'Credentials', 'token', 'secret', 'session', 'session_id', 'sessionKey', 'session_generation', 'sessionEpoch', 'request_id', 'requestId', 'ticket', 'order', 'orders', 'order_id', 'orderTicket', 'order_type', 'ordersend', 'order_check'])(
    'never keeps the key %s',
    (key) => {
      expect(SENSITIVE_KEY_PATTERN.test(key)).toBe(true)
    },
  )

  it.each(['color', 'accounts', 'sessions', 'ordering', 'tokens2', 'linewidth'])('keeps the key %s', (key) => {
    expect(SENSITIVE_KEY_PATTERN.test(key)).toBe(false)
  })

  it('gives no indicator an input, plot, level, fill or object id that saving would drop', () => {
    const qz = createToolNamespace() as { INDICATORS?: readonly Record<string, readonly { id: string }[] | string>[] }
    const defs = qz.INDICATORS ?? []
    expect(defs.length).toBeGreaterThan(0)
    const bad = defs.flatMap((def) =>
      (['inputs', 'plots', 'hlines', 'fills', 'objects'] as const).flatMap((section) => {
        const list = def[section]
        return Array.isArray(list) ? list.filter((e) => SENSITIVE_KEY_PATTERN.test(e.id)).map((e) => `${String(def.id)} ${section} ${e.id}`) : []
      }),
    )
    expect(bad).toEqual([])
  })
})

describe('importState', () => {
  it('drops unknown tools, checks properties and texts, and keeps tool defaults of known tools', () => {
    const { engine } = createHarness()
    const bars = hourly(50)
    engine.setData(context(), bars, null)
    const t = (k: number) => bars[k]!.t
    const report = engine.importState({
      version: 1,
      rail: { locked: true, magnet: true },
      toolDefaults: { LineToolTrendLine: { linewidth: 35, nonsense: 1 }, LineToolGone: { a: 1 }, LineToolRay: { nonsense: 1 } },
      drawings: {
        EURUSD: [
          { id: 4, type: 'LineToolTrendLine', pts: [{ t: t(10), p: 1.1 }, { t: t(20), p: 1.2 }], props: { linewidth: 35, color: 'x' }, text: 'kept' },
          { id: 5, type: 'LineToolCircle', pts: [{ t: t(10), p: 1.1 }, { t: t(20), p: 1.2 }], text: 'dropped' },
          { id: 6, type: 'LineToolZeta', pts: [{ t: t(1), p: 1 }] },
          { id: 7, type: 'LineToolAlpha', pts: [{ t: t(1), p: 1 }] },
        ],
      },
    })
    expect(report).toEqual({ droppedDrawings: 2, unavailableTools: ['LineToolAlpha', 'LineToolZeta'], droppedIndicators: [], skippedChartType: null })
    const [a, b] = engine.qz.state!.drawings
    expect(a).toMatchObject({ id: 4, props: { linewidth: 20 }, text: 'kept' })
    expect(b!.text).toBeUndefined()
    expect(engine.toolSettings('LineToolTrendLine')).toMatchObject({ linewidth: 20 })
    expect(engine.exportState().toolDefaults).toEqual({ LineToolTrendLine: { linewidth: 20 } })
    expect(engine.getSnapshot()).toMatchObject({ locked: true, magnet: true, undo: null })
  })

  it('restores pane state only for restored pane indicators and gives a repeated uid a fresh one', () => {
    const { engine } = createHarness({ namespace: namespaceWithRegistry() })
    engine.importState({
      version: 1,
      view: { minimized: ['u1', 'u9'], fullscreen: 'u1', legendCollapsed: true },
      paneStyles: { u1: { line: '#ABCDEF' }, u3: { line: '#000000' } },
      indicators: [
        { id: 'rsi', uid: 'u1' },
        { id: 'rsi', uid: 'u1' },
        { id: 'ma', uid: 'u3' },
      ],
    })
    const uids = engine.getSnapshot().indicators.map((i) => i.uid)
    expect(uids[0]).toBe('u1')
    expect(new Set(uids).size).toBe(3)
    expect(engine.minimizedPanes().map((p) => p.uid)).toEqual(['u1'])
    expect(engine.paneFullscreen()).toBeNull()
    expect(engine.paneStyle('u1')).toEqual({ line: '#abcdef' })
    expect(engine.paneStyle('u3')).toEqual({})
    expect(engine.legendCollapsed()).toBe(true)
  })
})

describe('exportState', () => {
  it('always writes indicators, tool defaults and drawings, and leaves out an empty view and pane styles', async () => {
    const empty = createHarness({ namespace: namespaceWithRegistry() }).engine
    const full = createHarness({ namespace: namespaceWithRegistry() }).engine
    const bars = hourly(50)
    full.setData(context(), bars, null)
    full.importState({
      version: 1,
      chartType: 'line',
      rail: { stay: true, magnetMode: 2, hideMode: 'all' },
      view: { infoHidden: true },
      indicators: [{ id: 'rsi', uid: 'r1', inputs: { len: 21 } }],
      paneStyles: { r1: { bgMode: 'solid', bgColor: '#101820' } },
      toolDefaults: { LineToolRay: { linecolor: '#ff9800' } },
      drawings: {
        EURUSD: [{ id: 11, type: 'LineToolText', pts: [{ t: bars[5]!.t, p: 1.1 }], text: 'Entry' }],
        XAUUSD: [{ id: 12, type: 'LineToolEmoji', pts: [{ t: bars[6]!.t, p: 2000 }], extra: '🚀', hidden: true }],
      },
    })
    full.setDrawingProps(11, { fontsize: 18 })
    full.setDrawingLocked(11, true)
    full.setPaneMinimized('r1', true)
    const text = JSON.stringify({ empty: empty.exportState(), full: full.exportState() }, null, 2) + '\n'
    await expect(text).toMatchFileSnapshot('./golden/chart-state.json')
  })
})

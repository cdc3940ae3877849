import { describe, expect, it } from 'vitest'
import { DEFAULT_CHART_SETTINGS, isChartColor, sanitizeChartSettings } from './constants'
import { DirtyTracker } from './dirty'
import { indicatorInputControls, indicatorStyleRows, sanitizeIndicatorInputText, sanitizeIndicatorStyle } from './indicatorForms'
import { formatTimeRange, parseClockTime, parseLocalizedNumber, parseTimeRange, validateNumberInput } from './numbers'
import { menuTimeframesFor, mt5CodeOf, parseTimeframe, TIMEFRAME_MENU, timeframeOf, timeframeRecord } from './timeframes'
import {
  defaultVisibility,
  sanitizeVisibility,
  setAllVisibility,
  setVisibilityGroup,
  toggleVisibilityItem,
  visibilityChecks,
  visibilityMenu,
  visibilityShows,
} from './visibility'

describe('timeframes', () => {
  it.each([
    ['4h', { short: '4H', mt5: 'H4', stepMs: 4 * 3_600_000 }],
    ['1M', { short: '1M', mt5: 'MN1', stepMs: 30 * 86_400_000 }],
    ['15m', { short: '15m', mt5: 'M15', stepMs: 15 * 60_000 }],
    ['1W', { short: '1W', mt5: 'W1', stepMs: 604_800_000 }],
    ['12m', { short: '12m', mt5: 'M12', stepMs: 12 * 60_000 }],
  ])('parses %s', (iv, want) => {
    expect(parseTimeframe(iv)).toMatchObject({ iv, ...want })
  })

  it.each(['5s', '7m', '2D', 'h1', '', '1.5h', '0m'])('refuses %s', (iv) => {
    expect(parseTimeframe(iv)).toBeNull()
    expect(mt5CodeOf(iv)).toBeNull()
  })

  it('fails loudly and falls back to the hour in the menu lookup', () => {
    expect(() => timeframeRecord('7m')).toThrow('unsupported timeframe 7m')
    expect(timeframeOf('7m').iv).toBe('1h')
    expect(timeframeOf('12m').iv).toBe('1h')
    expect(timeframeOf('30m').iv).toBe('30m')
  })

  it('has the 17-entry menu and filters it by availability', () => {
    expect(TIMEFRAME_MENU.map((g) => [g.group, g.items.length])).toEqual([
      ['minutes', 7],
      ['hours', 7],
      ['days', 3],
    ])
    expect(menuTimeframesFor(['1D', '5m', '7m'], '4h').map((r) => r.iv)).toEqual(['5m', '4h', '1D'])
  })
})

describe('chart settings', () => {
  it('fills a complete record and keeps base values for wrong types', () => {
    const s = sanitizeChartSettings(DEFAULT_CHART_SETTINGS, {
      showBid: 'yes',
      bidWidth: 20,
      askWidth: 0,
      bidStyle: 3,
      crossStyle: 1,
      bidColor: 'RGBA(1, 2, 3, 0.5)',
      askColor: 'red',
      dateFormat: 'fa',
      candles: { upColor: '#ABCDEF', downColor: 'blue', prevClose: true },
      bgMode: 'solid',
      bgColor: '#FFFFFF',
      bgColor2: 'bad',
    })
    expect(s.showBid).toBe(true)
    expect([s.bidWidth, s.askWidth]).toEqual([8, 1])
    expect([s.bidStyle, s.crossStyle]).toEqual([1, 1])
    expect([s.bidColor, s.askColor]).toEqual(['rgba(1, 2, 3, 0.5)', null])
    expect(s.dateFormat).toBe('fa')
    expect(s.candles).toEqual({ ...DEFAULT_CHART_SETTINGS.candles, upColor: '#abcdef', prevClose: true })
    expect([s.bgMode, s.bgColor, s.bgColor2]).toEqual(['solid', '#ffffff', null])
  })

  it.each([
    [{ grid: 'vert', gridHorizontal: true }, 'both'],
    [{ grid: 'vert' }, 'vert'],
    [{ grid: 'horz' }, 'horz'],
    [{ grid: 'none', gridVertical: true }, 'vert'],
    [{ gridVertical: false, gridHorizontal: false }, 'none'],
    [{ grid: 'diagonal' }, 'both'],
  ])('grid %j becomes %s', (input, grid) => {
    expect(sanitizeChartSettings(DEFAULT_CHART_SETTINGS, input).grid).toBe(grid)
  })

  it('clamps a width of 12 to 8, drops a style of 3 and refuses short hex and out-of-range rgb in every colour field', () => {
    const fields = ['bidColor', 'askColor', 'gridVerticalColor', 'gridHorizontalColor', 'crosshairColor', 'priceLabelColor', 'timeLabelColor', 'lineLabelColor']
    for (const bad of ['#abc', 'rgb(300, 0, 0)', 'rgba(0, 0, 0, 2)']) {
      const s = sanitizeChartSettings(DEFAULT_CHART_SETTINGS, Object.fromEntries(fields.map((f) => [f, bad])))
      for (const f of fields) expect(s[f as keyof typeof s]).toBe(DEFAULT_CHART_SETTINGS[f as keyof typeof s])
    }
    const s = sanitizeChartSettings(DEFAULT_CHART_SETTINGS, { crosshairWidth: 12, gridVerticalStyle: 3 })
    expect(s.crosshairWidth).toBe(8)
    expect(s.gridVerticalStyle).toBe(DEFAULT_CHART_SETTINGS.gridVerticalStyle)
  })

  it('treats a non-object input as empty and never shares the base candles', () => {
    const s = sanitizeChartSettings(DEFAULT_CHART_SETTINGS, 42)
    expect(s).toEqual(DEFAULT_CHART_SETTINGS)
    expect(s.candles).not.toBe(DEFAULT_CHART_SETTINGS.candles)
    expect(sanitizeChartSettings(DEFAULT_CHART_SETTINGS, JSON.parse('{"__proto__": {"showBid": false}}')).showBid).toBe(true)
  })

  it.each([
    ['#12abEF', false, true],
    ['#12abE', false, false],
    ['rgb(1,2,3)', false, false],
    ['rgb(255, 255, 255)', true, true],
    ['rgb(256, 0, 0)', true, false],
    ['rgba(0,0,0,1)', true, true],
    ['rgba(0,0,0,1.5)', true, false],
    ['rgba(0,0,0,.25)', true, true],
  ])('isChartColor(%s, %s) is %s', (text, alpha, want) => {
    expect(isChartColor(text, alpha)).toBe(want)
  })
})

describe('number and time texts', () => {
  it.each([
    ['۱۲٫۵', { ok: true, value: 12.5 }],
    ['١٢', { ok: true, value: 12 }],
    ['1e3', { ok: true, value: 1000 }],
    [' -.5 ', { ok: true, value: -0.5 }],
    ['', { ok: false, reason: 'empty' }],
    ['   ', { ok: false, reason: 'empty' }],
    ['1,5', { ok: false, reason: 'invalid' }],
    ['1e999', { ok: false, reason: 'invalid' }],
    ['0x10', { ok: false, reason: 'invalid' }],
  ])('parseLocalizedNumber(%j)', (text, want) => {
    expect(parseLocalizedNumber(text)).toEqual(want)
  })

  it('validates integers and bounds', () => {
    expect(validateNumberInput('2.5', { integer: true })).toEqual({ ok: false, reason: 'integer' })
    expect(validateNumberInput('0', { min: 1 })).toEqual({ ok: false, reason: 'min', limit: 1 })
    expect(validateNumberInput('9', { max: 5 })).toEqual({ ok: false, reason: 'max', limit: 5 })
    expect(validateNumberInput('3', { integer: true, min: 1, max: 5 })).toEqual({ ok: true, value: 3 })
  })

  it('reads and writes time ranges and clock times', () => {
    expect(parseTimeRange('0930-1600')).toEqual({ from: 570, to: 960 })
    expect(parseTimeRange('2200-0200')).toEqual({ from: 1320, to: 120 })
    for (const bad of ['0930-0930', '2400-0100', '0960-1000', '930-1600', 5]) expect(parseTimeRange(bad)).toBeNull()
    expect(formatTimeRange(570, 960)).toBe('0930-1600')
    expect(parseClockTime('9:05')).toBe(545)
    expect(parseClockTime('24:00')).toBeNull()
    expect(parseClockTime('9:5')).toBeNull()
  })
})

describe('indicator settings forms', () => {
  const def = {
    id: 'demo',
    inputs: [
      { id: 'len', title: 'Length', type: 'int', def: 14, min: 1, max: 500 },
      { id: 'mult', title: 'Mult', type: 'float', def: 2, step: 0.1 },
      { id: 'src', title: 'Source', type: 'source', def: 'close' },
      { id: 'kind', title: 'Kind', type: 'select', def: 'EMA', options: ['EMA', 'SMA', 5] },
      { id: 'label', title: 'Label', type: 'text', def: '', maxLength: 200 },
      { id: 'tz', title: 'Zone', type: 'text', def: 'UTC', format: 'timezone' },
      { id: 'session', title: 'Session', type: 'time', def: '0930-1600' },
      { id: 'col', title: 'Colour', type: 'color', def: '#ffffff' },
      { id: 'on', title: 'On', type: 'bool', def: true },
      { id: 'weird', title: 'Weird', type: 'matrix', def: 0 },
    ],
    plots: [
      { id: 'p', title: 'Line', style: 'line', colorDown: '#ff0000' },
      { id: 'h', title: 'Hist', style: 'histogram', palette: ['#000000', '#111111'], paletteTitles: ['Up'] },
      { id: 'bar', title: 'Bars', style: 'barcolor' },
      { id: 'aux', title: 'Aux', style: 'line', helper: true },
    ],
    hlines: [{ id: 'zero', title: 'Zero' }],
    fills: [{ id: 'f', title: 'Fill' }],
    objects: [{ id: 'o', title: 'Boxes', bg: '#000000', lineWidth: false, fixedColor: true }],
  }

  it('offers one control per known input kind', () => {
    const controls = indicatorInputControls(def, ['open', 'close'])
    expect(controls.map((c) => [c.input.id, c.kind])).toEqual([
      ['len', 'number'],
      ['mult', 'number'],
      ['src', 'choice'],
      ['kind', 'choice'],
      ['label', 'text'],
      ['tz', 'text'],
      ['session', 'time'],
      ['col', 'color'],
      ['on', 'switch'],
    ])
    expect(controls[0]).toMatchObject({ integer: true, min: 1, max: 500, step: 1 })
    expect(controls[1]).toMatchObject({ integer: false, min: null, step: 0.1 })
    expect(controls[3]).toMatchObject({ options: ['EMA', 'SMA', '5'] })
    expect(controls[4]).toMatchObject({ maxLength: 64 })
  })

  it('cleans text, time and colour values', () => {
    const [, , , , label, tz, session, col, on] = def.inputs
    expect(sanitizeIndicatorInputText(label!, 'a\u0001b\u007f' + 'x'.repeat(100))).toBe('ab' + 'x'.repeat(62))
    expect(sanitizeIndicatorInputText(tz!, ' Europe/Berlin ')).toBe('Europe/Berlin')
    expect(sanitizeIndicatorInputText(tz!, 'Mars/Olympus')).toBeNull()
    expect(sanitizeIndicatorInputText(session!, '1000-1000')).toBeNull()
    expect(sanitizeIndicatorInputText(col!, 'rgba(1,2,3,0.5)')).toBe('rgba(1,2,3,0.5)')
    expect(sanitizeIndicatorInputText(on!, 'true')).toBeNull()
  })

  it('builds style rows and keeps only what a row allows', () => {
    const rows = indicatorStyleRows(def)
    expect(rows.map((r) => `${r.section}:${r.id}`)).toEqual(['plots:p', 'plots:h', 'plots:bar', 'hlines:zero', 'fills:f', 'objects:o'])
    const [line, hist, bar, zero, , obj] = rows
    expect(hist!.palette).toEqual(['Up', 'Hist 2'])
    expect(bar!.width).toBe(false)
    expect(sanitizeIndicatorStyle(line!, { color: 'rgba(0,0,0,0.5)', colorDown: '#00ff00', width: 14.6, style: 'area' })).toEqual({
      colorDown: '#00ff00',
      width: 10,
      style: 'area',
    })
    expect(sanitizeIndicatorStyle(line!, { style: 'histogram' })).toEqual({})
    expect(sanitizeIndicatorStyle(hist!, { palette: ['#000000'] })).toEqual({})
    expect(sanitizeIndicatorStyle(zero!, { style: 2, value: 2e9, color: 'rgba(0,0,0,0.5)' })).toEqual({
      style: 2,
      color: 'rgba(0,0,0,0.5)',
    })
    expect(sanitizeIndicatorStyle(obj!, { color: '#ffffff', width: 3, bg: '#123456', visible: false })).toEqual({
      bg: '#123456',
      visible: false,
    })
  })
})

describe('visibility', () => {
  it('sanitizes rows: swaps, clamps and keeps unique sorted lists', () => {
    const v = sanitizeVisibility({ minutes: { on: true, from: 30, to: 5 }, hours: { from: -3, to: 99, list: [4, 1, 4, 30, 2.5] } })!
    expect(v.minutes).toEqual({ on: true, from: 5, to: 30 })
    expect(v.hours).toEqual({ on: true, from: 1, to: 24, list: [1, 4] })
    expect(v.ticks).toEqual({ on: true })
    expect(sanitizeVisibility(null)).toBeNull()
  })

  it('groups the menu and toggles items and groups', () => {
    const menu = visibilityMenu(['MN1', 'M5', 'H4', '15m', 'M5', 'W1', 'D1', 'M1'])
    expect(menu.map((g) => [g.group, g.items.map((i) => i.iv)])).toEqual([
      ['minutes', ['1m', '5m', '15m']],
      ['hours', ['4h']],
      ['days', ['1D', '1W', '1M']],
    ])
    const off = toggleVisibilityItem(defaultVisibility(), '5m', false, menu)
    expect(off.minutes).toEqual({ on: true, from: 1, to: 59, list: [1, 15] })
    expect(visibilityShows(off.minutes, 5)).toBe(false)
    expect(visibilityChecks(off, menu)).toMatchObject({ all: false, groups: { minutes: false, hours: true }, items: { '5m': false, '1m': true } })
    const hoursOff = setVisibilityGroup(defaultVisibility(), 'hours', false, menu)
    expect(hoursOff.hours).toEqual({ on: true, from: 1, to: 24, list: [4] })
    const allOff = setAllVisibility(toggleVisibilityItem(defaultVisibility(), '4h', false, menu), false, menu)
    expect(allOff.hours).toEqual({ on: false, from: 1, to: 24, list: [] })
    expect(visibilityChecks(setAllVisibility(allOff, true), menu).all).toBe(true)
  })
})

describe('DirtyTracker', () => {
  it('marks conditional layers only when admitted and consumes in paint order', () => {
    const d = new DirtyTracker()
    d.invalidateEvent('tick')
    expect(d.consumeDirty()).toEqual([{ layer: 'market', reasons: ['quote', 'data', 'view'] }])
    d.invalidateEvent('tick', ['data'])
    d.invalidate('base', 'size')
    expect(d.consumeDirty().map((e) => e.layer)).toEqual(['base', 'data', 'market'])
    expect(d.hasDirty()).toBe(false)
    d.invalidateEvent('nope')
    expect(d.hasDirty()).toBe(false)
    d.invalidateEvent('settings', ['interaction'])
    expect(d.consumeDirty().map((e) => e.layer)).toEqual(['base', 'data', 'interaction'])
  })
})

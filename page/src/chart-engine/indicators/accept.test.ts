import { describe, expect, it } from 'vitest'
import {
  acceptFillStyle,
  acceptInputValue,
  acceptLevelStyle,
  acceptObjectStyle,
  acceptPlotStyle,
  isIndicatorColor,
  paletteTitles,
} from './accept'
import { FL, HL, IN, OB, PL } from './registry'

describe('input values', () => {
  const length = IN.int('len', 'Length', 14, { max: 500 })
  const factor = IN.float('k', 'Factor', 2, { min: 0.1 })
  const type = IN.sel('type', 'Type', 'SMA', ['SMA', 'EMA', 3])
  const label = IN.text('label', 'Label', '', { maxLength: 5 })
  const zone = IN.text('tz', 'Time zone', 'UTC', { format: 'timezone' })
  const session = IN.time('session', 'Session', '0930-1600')
  const color = IN.color('c', 'Colour', '#2962FF')

  it.each(
    (
      [
    [length, 20.4, 20],
    [length, '30', 30],
    [length, 0, 1],
    [length, 9999, 500],
    [length, NaN, undefined],
    [length, 'ten', undefined],
    [length, Infinity, undefined],
    [factor, 0.01, 0.1],
    [factor, 2.25, 2.25],
    [IN.bool('b', 'B', false), 1, true],
    [IN.bool('b', 'B', false), '', false],
    [IN.src(), 'hl2', 'hl2'],
    [IN.src(), 'volume', undefined],
    [type, 'EMA', 'EMA'],
    [type, '3', 3],
    [type, 'HMA', undefined],
    [label, 'ab\u0007cdefgh', 'abcde'],
    [label, 42, undefined],
    [zone, ' Europe/Berlin ', 'Europe/Berlin'],
    [zone, 'Mars/Olympus', undefined],
    [session, '2200-0400', '2200-0400'],
    [session, '0930-0930', undefined],
    [session, '2400-0100', undefined],
    [session, '0960-1000', undefined],
    [color, 'rgba(1, 2, 3, 0.5)', 'rgba(1, 2, 3, 0.5)'],
    [color, 'rgb(256, 0, 0)', undefined],
    [color, 'red', undefined],
      ] as const
    ).map(([input, value, expected]) => [input.title, input, value, expected] as const),
  )('%s takes %o as %o', (_title, input, value, expected) => {
    expect(acceptInputValue(input, value)).toBe(expected)
  })
})

describe('colours', () => {
  it.each([
    ['#2962ff', false, true],
    ['#2962F', false, false],
    ['rgba(0,0,0,0.1)', false, false],
    ['rgba(0,0,0,0.1)', true, true],
    ['rgba(0,0,0,1.5)', true, false],
    ['rgb(255,255,255)', true, true],
    ['rgb(1,2,3,0.5)', true, false],
    ['rgba(1,2,3)', true, false],
  ])('%s with transparency %s: %s', (text, transparency, ok) => {
    expect(isIndicatorColor(text, transparency)).toBe(ok)
  })
})

describe('style entries', () => {
  it('plots: colours in "#rrggbb", widths 1-10, styles within their family', () => {
    const line = PL.line('l', 'Line', '#2962FF')
    expect(acceptPlotStyle(line, { visible: false, color: '#FF0000', width: 14.6, style: 'step' })).toEqual({
      visible: false,
      color: '#FF0000',
      width: 10,
      style: 'step',
    })
    expect(acceptPlotStyle(line, { color: 'rgba(0,0,0,1)', style: 'columns', width: 'wide', colorDown: '#000000' })).toEqual({})
    const cols = PL.cols('c', 'Columns', '#26A69A', { colorDown: '#FF5252', palette: ['#000000', '#111111'] })
    expect(acceptPlotStyle(cols, { style: 'cross', colorDown: '#123456', palette: ['#FFFFFF', '#EEEEEE'] })).toEqual({
      style: 'cross',
      colorDown: '#123456',
      palette: ['#FFFFFF', '#EEEEEE'],
    })
    expect(acceptPlotStyle(cols, { style: 'line', palette: ['#FFFFFF'] })).toEqual({})
    expect(acceptPlotStyle(PL.bar('b', 'Bars', '#000000'), { width: 3, style: 'line' })).toEqual({})
    expect(acceptPlotStyle(PL.line('h', 'Helper', '#000000', { helper: true }), { visible: false })).toEqual({})
  })

  it('palette entries are titled by the plot or its own titles', () => {
    expect(paletteTitles(PL.cols('c', 'Trend', '#000000', { palette: ['#000000', '#111111'] }))).toEqual(['Trend 1', 'Trend 2'])
    expect(paletteTitles(PL.cols('c', 'Trend', '#000000', { palette: ['#000000'], paletteTitles: ['Up'] }))).toEqual(['Up'])
  })

  it('levels: transparent colours, styles 0-2, values up to a billion', () => {
    const level = HL('u', 'Upper', 70)
    expect(acceptLevelStyle(level, { color: 'rgba(1,1,1,0.5)', style: 1, width: 0, value: '80' })).toEqual({
      color: 'rgba(1,1,1,0.5)',
      style: 1,
      width: 1,
      value: 80,
    })
    expect(acceptLevelStyle(level, { style: 3, value: 2e9 })).toEqual({})
    expect(acceptLevelStyle(level, { value: -1e9 })).toEqual({ value: -1e9 })
  })

  it('fills and object styles take only what they have', () => {
    const plain = FL('f', 'Fill', 'a', 'b', 'rgba(0,0,0,0.1)')
    expect(acceptFillStyle(plain, { visible: true, color: 'rgba(1,2,3,0.2)', colorDown: '#000000' })).toEqual({
      visible: true,
      color: 'rgba(1,2,3,0.2)',
    })
    const twoColour = FL('f', 'Fill', 'a', 'b', 'rgba(0,0,0,0.1)', { colorDown: 'rgba(0,0,0,0.2)' })
    expect(acceptFillStyle(twoColour, { colorDown: '#000000' })).toEqual({ colorDown: '#000000' })
    expect(acceptObjectStyle(OB('o', 'Obj', '#000000'), { width: 4, bg: '#FFFFFF' })).toEqual({ width: 4 })
    expect(acceptObjectStyle(OB('o', 'Obj', '#000000', { bg: '#000000', lineWidth: false }), { width: 4, bg: '#FFFFFF' })).toEqual({
      bg: '#FFFFFF',
    })
  })
})

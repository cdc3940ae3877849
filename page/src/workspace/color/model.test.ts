import { COLOR_TEXT } from './colorText'
import {
  PICKER_PALETTE,
  colorCss,
  colorKey,
  colorWithFallback,
  hexToHsv,
  hsvToHex,
  parseColorText,
  parseHexField,
  percentText,
  rgbaFieldText,
  swatchName,
} from './model'

describe('parseColorText', () => {
  it.each([
    ['#abc', { hex: '#aabbcc', alpha: 1 }],
    ['#ABCD', { hex: '#aabbcc', alpha: 0.867 }],
    ['#2962FF', { hex: '#2962ff', alpha: 1 }],
    ['#2962ff80', { hex: '#2962ff', alpha: 0.502 }],
    ['ff000080', { hex: '#ff0000', alpha: 0.502 }],
    ['  00ff00  ', { hex: '#00ff00', alpha: 1 }],
    ['rgb(41, 98, 255)', { hex: '#2962ff', alpha: 1 }],
    ['rgba(41,98,255,0.4)', { hex: '#2962ff', alpha: 0.4 }],
    ['RGBA(1, 2, 3, .25)', { hex: '#010203', alpha: 0.25 }],
    ['rgb(10.4, 20.6, 30.5, 0.12345)', { hex: '#0a151f', alpha: 0.123 }],
    ['10, 20, 30', { hex: '#0a141e', alpha: 1 }],
    ['255,255,255,0', { hex: '#ffffff', alpha: 0 }],
  ])('%s is %o', (text, expected) => {
    expect(parseColorText(text)).toEqual(expected)
  })

  it.each([
    'abc',
    '#ab',
    '#abcde',
    'abcd',
    '#ggg',
    'rgba(255, 0, 0, 1.5)',
    'rgb(256, 0, 0)',
    'rgb(-1, 0, 0)',
    'rgb(10%, 0, 0)',
    'rgb(1, 2)',
    'rgb(1, 2, 3, 4, 5)',
    'rgb(1, , 3)',
    'rgb(1 2 3)',
    '10, 20',
    'red',
    '',
    '#' + 'a'.repeat(70),
    ' '.repeat(60) + '#abcdef',
  ])('%j is not a colour', (text) => {
    expect(parseColorText(text)).toBeNull()
  })

  it('reads only strings', () => {
    expect([null, undefined, 255, {}].map(parseColorText)).toEqual([null, null, null, null])
  })

  it('takes only 6 or 8 hex digits in the editor', () => {
    expect(parseHexField('123456')).toEqual({ hex: '#123456', alpha: 1 })
    expect(parseHexField('#12345680')).toEqual({ hex: '#123456', alpha: 0.502 })
    expect(['#abc', '#abcd', 'rgb(1,2,3)', '#1234567'].map(parseHexField)).toEqual([null, null, null, null])
  })

  it('falls back to the fallback, then to the default blue', () => {
    expect(colorWithFallback('nope', '#ff0000')).toEqual({ hex: '#ff0000', alpha: 1 })
    expect(colorWithFallback(null, 'nope')).toEqual({ hex: '#2962ff', alpha: 1 })
    expect(colorWithFallback('#00ff0080', '#ff0000').alpha).toBe(0.502)
  })
})

describe('colour texts', () => {
  it.each([
    [{ hex: '#2962ff', alpha: 1 }, true, '#2962ff'],
    [{ hex: '#2962ff', alpha: 0.4 }, false, '#2962ff'],
    [{ hex: '#2962ff', alpha: 0.4 }, true, 'rgba(41, 98, 255, 0.4)'],
    [{ hex: '#2962ff', alpha: 0.12345 }, true, 'rgba(41, 98, 255, 0.123)'],
    [{ hex: '#2962ff', alpha: 0.5 }, true, 'rgba(41, 98, 255, 0.5)'],
    [{ hex: '#2962ff', alpha: -0.2 }, true, 'rgba(41, 98, 255, 0)'],
    [{ hex: '#2962ff', alpha: 1.5 }, true, '#2962ff'],
    [{ hex: 'blue', alpha: 1 }, true, '#2962ff'],
    [{ hex: '#ABC', alpha: 0.5 }, true, 'rgba(41, 98, 255, 0.5)'],
  ])('colorCss(%o, %s) is %s', (color, alpha, expected) => {
    expect(colorCss(color, alpha)).toBe(expected)
  })

  it.each([
    [{ hex: '#2962FF', alpha: 1 }, '#2962ff'],
    [{ hex: '#2962ff', alpha: 1.2 }, '#2962ff'],
    [{ hex: '#2962ff', alpha: 0.4 }, '#2962ff66'],
    [{ hex: '#2962ff', alpha: 0.502 }, '#2962ff80'],
    [{ hex: '#2962ff', alpha: 0 }, '#2962ff00'],
    [{ hex: '#2962ff', alpha: 0.001 }, '#2962ff00'],
  ])('colorKey(%o) is %s', (color, expected) => {
    expect(colorKey(color)).toBe(expected)
  })

  it('round-trips a key through the parser', () => {
    const c = parseColorText(colorKey({ hex: '#123456', alpha: 0.4 }))!
    expect(colorCss(c, true)).toBe('rgba(18, 52, 86, 0.4)')
  })

  it('writes percent and the editor RGBA text', () => {
    expect([0, 0.004, 0.005, 0.4, 1].map(percentText)).toEqual(['0%', '0%', '1%', '40%', '100%'])
    expect(rgbaFieldText({ hex: '#0a141e', alpha: 0.456 })).toBe('10, 20, 30, 0.46')
    expect(rgbaFieldText({ hex: '#0a141e', alpha: 1 })).toBe('10, 20, 30, 1')
  })

  it.each([
    ['#ff0000', { h: 0, s: 1, v: 1 }],
    ['#00ff00', { h: 120, s: 1, v: 1 }],
    ['#0000ff', { h: 240, s: 1, v: 1 }],
    ['#ff00ff', { h: 300, s: 1, v: 1 }],
    ['#808080', { h: 0, s: 0, v: 128 / 255 }],
    ['#000000', { h: 0, s: 0, v: 0 }],
  ])('%s in HSV is %o and back', (hex, hsv) => {
    const got = hexToHsv(hex)
    expect(got.h).toBeCloseTo(hsv.h)
    expect(got.s).toBeCloseTo(hsv.s)
    expect(got.v).toBeCloseTo(hsv.v)
    expect(hsvToHex(got)).toBe(hex)
  })

  it('gets every palette colour back from HSV', () => {
    expect(PICKER_PALETTE.filter((s) => hsvToHex(hexToHsv(s.hex)) !== s.hex)).toEqual([])
  })
})

describe('the palette', () => {
  it('holds 80 swatches in family and shade order', () => {
    expect(PICKER_PALETTE).toHaveLength(80)
    expect(PICKER_PALETTE[0]).toEqual({ hex: '#ffcdd2', family: 'red', shade: 1 })
    expect(PICKER_PALETTE[9]).toEqual({ hex: '#ffffff', family: 'neutral', shade: 1 })
    expect(PICKER_PALETTE[56]).toEqual({ hex: '#2962ff', family: 'blue', shade: 6 })
    expect(PICKER_PALETTE[44]).toEqual({ hex: '#089981', family: 'teal', shade: 5 })
    expect(PICKER_PALETTE[79]).toEqual({ hex: '#000000', family: 'neutral', shade: 8 })
    expect(new Set(PICKER_PALETTE.map((s) => s.hex)).size).toBe(80)
  })

  it('names swatches by family and shade in every language', () => {
    expect(swatchName(PICKER_PALETTE[56]!, COLOR_TEXT.en.families)).toBe('Blue 6')
    expect(swatchName(PICKER_PALETTE[1]!, COLOR_TEXT.ar.families)).toBe('برتقالي 1')
  })
})

// Bands and channels around the price: Bollinger and its derivatives, Keltner, Donchian,
// envelope, price channel, standard error bands and Bollinger bars.

import { FL, HL, IN, OB, PL, type DefinitionInput } from './registry'
import { MA_TYPES, linregWithStderr, rma, smaOwn } from './ta'
import type { BarData, IndicatorObject, Series, SeriesLike } from './types'
import {
  BLUE,
  MIDDLE,
  N,
  OFF,
  OFFSET,
  ORANGE,
  RED,
  S,
  TEAL,
  TEAL2,
  atrOf,
  definitionScript,
  emaOf,
  highestOf,
  lowestOf,
  maOf,
  smaOf,
  stdevOf,
  trOf,
} from './builtins-common'

const BAND_FILL = 'rgba(33,150,243,0.05)'

export type Bands = {
  basis: Series
  upper: Series
  lower: Series
}

/** basis ± k·width. */
export function bandsOf(basis: SeriesLike, width: SeriesLike, k: number): Bands {
  const n = basis.length
  const b = basis instanceof Float64Array ? basis : Float64Array.from(basis)
  const upper = new Float64Array(n)
  const lower = new Float64Array(n)
  for (let i = 0; i < n; i++) {
    const w = k * width[i]!
    upper[i] = b[i]! + w
    lower[i] = b[i]! - w
  }
  return { basis: b, upper, lower }
}

function middle(a: Series, b: Series): Series {
  const out = new Float64Array(a.length)
  for (let i = 0; i < a.length; i++) out[i] = (a[i]! + b[i]!) / 2
  return out
}

function rangeOf(x: BarData): Series {
  const out = new Float64Array(x.n)
  for (let i = 0; i < x.n; i++) out[i] = x.h[i]! - x.l[i]!
  return out
}

/** bandsOf for a width the caller owns: the width array becomes the upper band. */
function bandsOver(basis: Series, width: Series, k: number): Bands {
  const lower = new Float64Array(basis.length)
  for (let i = 0; i < basis.length; i++) {
    const w = k * width[i]!
    width[i] = basis[i]! + w
    lower[i] = basis[i]! - w
  }
  return { basis, upper: width, lower }
}

const stdDevInput = IN.float('mult', 'StdDev', 2, { min: 0.001, max: 50 })

/** Bands, basis and their fill as three lines. */
const channelPlots = (upper = BLUE, basis = ORANGE, lower = BLUE) => [
  PL.line('basis', 'Basis', basis),
  PL.line('upper', 'Upper', upper),
  PL.line('lower', 'Lower', lower),
]

const shifted = (offset: unknown) => {
  const o = OFF(offset)
  return { basis: o, upper: o, lower: o }
}

const defs: DefinitionInput[] = [
  {
    id: 'bb',
    name: 'Bollinger Bands',
    short: 'BB',
    group: 'Volatility',
    inputs: [
      IN.int('len', 'Length', 20),
      IN.sel('maType', 'Basis MA type', 'SMA', MA_TYPES),
      IN.src(),
      stdDevInput,
      OFFSET,
    ],
    plots: channelPlots(),
    fills: [FL('band', 'Background', 'upper', 'lower', BAND_FILL)],
    calc(x, p) {
      const s = S(p.src)
      const basis = maOf(p.maType, s, p.len, x)
      return { ...bandsOf(basis, stdevOf(s, p.len), N(p.mult)), offsets: shifted(p.offset) }
    },
  },
  {
    id: 'bbpb',
    name: 'Bollinger Bands %b',
    short: 'BB %b',
    group: 'Volatility',
    pane: true,
    inputs: [IN.int('len', 'Length', 20), IN.src(), stdDevInput],
    plots: [PL.line('pb', 'Bollinger Bands %b', TEAL2)],
    hlines: [HL('upper', 'Overbought', 1), HL('middle', 'Middle band', 0.5, MIDDLE), HL('lower', 'Oversold', 0)],
    fills: [FL('band', 'Background', 'upper', 'lower', 'rgba(38,166,154,0.1)')],
    calc(x, p) {
      const s = S(p.src)
      const basis = smaOf(s, p.len)
      const sd = stdevOf(s, p.len)
      const pb = new Float64Array(x.n)
      const k = N(p.mult)
      for (let i = 0; i < x.n; i++) {
        const w = k * sd[i]!
        const upper = basis[i]! + w
        const lower = basis[i]! - w
        const range = upper - lower
        pb[i] = range === 0 ? NaN : (s[i]! - lower) / range
      }
      return { pb }
    },
  },
  {
    id: 'bbw',
    name: 'Bollinger BandWidth',
    short: 'BBW',
    group: 'Volatility',
    pane: true,
    inputs: [
      IN.int('len', 'Length', 20),
      IN.src(),
      stdDevInput,
      IN.int('hiLen', 'Highest expansion length', 125),
      IN.int('loLen', 'Lowest contraction length', 125),
    ],
    plots: [
      PL.line('bbw', 'Bollinger BandWidth', BLUE),
      PL.line('hi', 'Highest expansion', RED),
      PL.line('lo', 'Lowest contraction', TEAL),
    ],
    calc(x, p, ta) {
      const s = S(p.src)
      const basis = smaOf(s, p.len)
      const sd = stdevOf(s, p.len)
      const bbw = new Float64Array(x.n)
      const k = N(p.mult)
      for (let i = 0; i < x.n; i++) {
        const b = basis[i]!
        const w = k * sd[i]!
        bbw[i] = b === 0 ? NaN : ((b + w - (b - w)) / b) * 100
      }
      return { bbw, hi: ta.highest(bbw, p.hiLen), lo: ta.lowest(bbw, p.loLen) }
    },
  },
  {
    id: 'kc',
    name: 'Keltner Channels',
    short: 'KC',
    group: 'Volatility',
    inputs: [
      IN.int('len', 'Length', 20),
      IN.float('mult', 'Multiplier', 2),
      IN.src(),
      IN.bool('exp', 'Use exponential MA', true),
      IN.sel('style', 'Bands style', 'Average True Range', ['Average True Range', 'True Range', 'Range']),
      IN.int('atrLen', 'ATR length', 10),
    ],
    plots: channelPlots(BLUE, BLUE, BLUE),
    fills: [FL('band', 'Background', 'upper', 'lower', BAND_FILL)],
    calc(x, p) {
      const s = S(p.src)
      const basis = p.exp === false ? smaOf(s, p.len) : emaOf(s, p.len)
      const width =
        p.style === 'True Range' ? trOf(x) : p.style === 'Range' ? rma(rangeOf(x), p.len) : atrOf(x, p.atrLen)
      return bandsOf(basis, width, N(p.mult))
    },
  },
  {
    id: 'dc',
    name: 'Donchian Channels',
    short: 'DC',
    group: 'Volatility',
    inputs: [IN.int('len', 'Length', 20), OFFSET],
    plots: channelPlots(),
    calc(x, p) {
      const upper = highestOf(x.h, p.len)
      const lower = lowestOf(x.l, p.len)
      return { basis: middle(upper, lower), upper, lower, offsets: shifted(p.offset) }
    },
  },
  {
    id: 'env',
    name: 'Envelope',
    short: 'Env',
    group: 'Volatility',
    inputs: [
      IN.int('len', 'Length', 20),
      IN.float('pct', 'Percent', 10),
      IN.src(),
      IN.bool('exp', 'Exponential', false),
    ],
    plots: channelPlots(),
    calc(x, p) {
      const s = S(p.src)
      const basis = p.exp === true ? emaOf(s, p.len) : smaOf(s, p.len)
      const k = N(p.pct) / 100
      const upper = new Float64Array(x.n)
      const lower = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) {
        upper[i] = basis[i]! * (1 + k)
        lower[i] = basis[i]! * (1 - k)
      }
      return { basis, upper, lower }
    },
  },
  {
    id: 'pc',
    name: 'Price Channel',
    short: 'PC',
    group: 'Volatility',
    inputs: [IN.int('len', 'Length', 20), OFFSET],
    plots: [
      PL.line('hi', 'Highprice line', RED),
      PL.line('lo', 'Lowprice line', TEAL),
      PL.line('mid', 'Centerprice line', BLUE),
    ],
    calc(x, p, ta) {
      // The channel of the bars before the current one.
      const hi = ta.shift(highestOf(x.h, p.len), 1)
      const lo = ta.shift(lowestOf(x.l, p.len), 1)
      const o = OFF(p.offset)
      return {
        hi,
        lo,
        mid: middle(hi, lo),
        offsets: { hi: o, lo: o, mid: o },
      }
    },
  },
  {
    id: 'bbtrend',
    name: 'BBTrend',
    group: 'Volatility',
    pane: true,
    inputs: [
      IN.int('short', 'Short BB length', 20),
      IN.int('long', 'Long BB length', 50),
      IN.float('mult', 'StdDev', 2, { min: 0.001, max: 50 }),
    ],
    plots: [
      PL.cols('trend', 'BBTrend', TEAL, {
        palette: [TEAL, '#B2DFDB', RED, '#FCCBCD'],
        paletteTitles: ['Positive and rising', 'Positive', 'Negative and falling', 'Negative'],
      }),
    ],
    calc(x, p) {
      const k = N(p.mult)
      const sBasis = smaOf(x.c, p.short)
      const sWidth = stdevOf(x.c, p.short)
      const lBasis = smaOf(x.c, p.long)
      const lWidth = stdevOf(x.c, p.long)
      const trend = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) {
        const b = sBasis[i]!
        const sw = k * sWidth[i]!
        const lw = k * lWidth[i]!
        const lb = lBasis[i]!
        const v = ((Math.abs(b - sw - (lb - lw)) - Math.abs(b + sw - (lb + lw))) / b) * 100
        trend[i] = b === 0 ? NaN : v
      }
      const ci = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) {
        const v = trend[i]!
        const before = i > 0 && Number.isFinite(trend[i - 1]!) ? trend[i - 1]! : 0
        ci[i] = v >= 0 ? (v > before ? 0 : 1) : v < before ? 2 : 3
      }
      return { trend, ci: { trend: ci } }
    },
  },
  {
    id: 'std-error-bands',
    name: 'Standard Error Bands',
    short: 'SEB',
    group: 'Volatility',
    inputs: [
      IN.int('len', 'Length', 21, { min: 3 }),
      IN.float('k', 'Standard errors', 2),
      IN.int('smooth', 'Smoothing', 3),
      IN.src(),
    ],
    plots: channelPlots(),
    fills: [FL('band', 'Background', 'upper', 'lower', BAND_FILL)],
    calc(_x, p) {
      const [line, stderr] = linregWithStderr(S(p.src), p.len)
      const bands = bandsOver(line, stderr, N(p.k))
      return {
        basis: smaOwn(bands.basis, p.smooth),
        upper: smaOwn(bands.upper, p.smooth),
        lower: smaOwn(bands.lower, p.smooth),
      }
    },
  },
  {
    id: 'bollinger-bars',
    name: 'Bollinger Bars',
    short: 'BB Bars',
    group: 'Volatility',
    // One to three blocks per bar: built for the visible bars only, or a long chart would
    // rebuild hundreds of thousands of objects on every tick.
    visibleRange: true,
    objects: [
      OB('up', 'Up body', TEAL, { lineWidth: false }),
      OB('down', 'Down body', RED, { lineWidth: false }),
      OB('wicks', 'Wicks', BLUE, { lineWidth: false }),
    ],
    calc(x, p) {
      const objects: IndicatorObject[] = []
      const view = p.view ?? { a: 0, b: x.n - 1 }
      const last = Math.min(x.n - 1, Math.ceil(view.b) + 2)
      for (let i = Math.max(0, Math.floor(view.a) - 2); i <= last; i++) {
        const o = x.o[i]!
        const c = x.c[i]!
        const top = Math.max(o, c)
        const bottom = Math.min(o, c)
        const x1 = i - 0.35
        const x2 = i + 0.35
        objects.push({ type: 'box', obj: c >= o ? 'up' : 'down', x1, x2, y1: top, y2: bottom, solid: true, border: false })
        if (x.h[i]! > top) {
          objects.push({ type: 'box', obj: 'wicks', x1, x2, y1: x.h[i]!, y2: top, solid: true, border: false })
        }
        if (x.l[i]! < bottom) {
          objects.push({ type: 'box', obj: 'wicks', x1, x2, y1: bottom, y2: x.l[i]!, solid: true, border: false })
        }
      }
      return { objects }
    },
  },
]

declare module '../scripts/types' {
  interface QZNamespace {
    bandsOf?: typeof bandsOf
  }
}

export const builtinsBandsScript = definitionScript('indicators/builtins-bands.js', defs, (QZ) => {
  QZ.bandsOf = bandsOf
})

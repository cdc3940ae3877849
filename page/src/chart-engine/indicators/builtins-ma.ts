// Moving averages on the price pane, and the linear regression slope.

import { FL, IN, PL, type DefinitionInput } from './registry'
import type { TALibrary } from './ta'
import type { BarData, Series } from './types'
import { emaOwn, linregAt } from './ta'
import {
  BLUE,
  GREEN,
  L,
  N,
  OFF,
  OFFSET,
  ORANGE,
  RED,
  S,
  atrOf,
  definitionScript,
  emaOf,
  maOf,
  rmaOf,
  smaOf,
  wmaOf,
  zeroLine,
} from './builtins-common'

type Average = (ta: TALibrary, s: Series, n: number, x: BarData) => Series

/** One average of the source with "Length", "Source" and "Offset". */
function average(id: string, name: string, short: string, len: number, f: Average): DefinitionInput {
  return {
    id,
    name,
    short,
    group: 'Trend',
    inputs: [IN.int('len', 'Length', len), IN.src(), OFFSET],
    plots: [PL.line('ma', short, BLUE)],
    calc: (x, p, ta) => ({ ma: f(ta, S(p.src), L(p.len), x), offsets: { ma: OFF(p.offset) } }),
  }
}

/** Two averages of the close and a cross mark where they change order. */
function cross(id: string, name: string, exponential: boolean): DefinitionInput {
  return {
    id,
    name,
    group: 'Trend',
    inputs: [IN.int('short', 'Short', 9), IN.int('long', 'Long', 26)],
    plots: [
      PL.line('short', 'Short', ORANGE),
      PL.line('long', 'Long', GREEN),
      PL.cross('cross', 'Crossing', BLUE, { width: 4 }),
    ],
    calc(x, p, ta) {
      const avg = exponential ? emaOf : smaOf
      const short = avg(x.c, p.short)
      const long = avg(x.c, p.long)
      const marks = ta.blank(x.n)
      for (let i = 1; i < x.n; i++) {
        const d = short[i]! - long[i]!
        const before = short[i - 1]! - long[i - 1]!
        if (Number.isFinite(d) && Number.isFinite(before) && Math.sign(d) !== Math.sign(before)) {
          marks[i] = short[i]!
        }
      }
      return { short, long, cross: marks }
    },
  }
}

const defs: DefinitionInput[] = [
  average('sma', 'Moving Average Simple', 'SMA', 9, (_ta, s, n) => smaOf(s, n)),
  average('ema', 'Moving Average Exponential', 'EMA', 9, (_ta, s, n) => emaOf(s, n)),
  average('wma', 'Moving Average Weighted', 'WMA', 9, (_ta, s, n) => wmaOf(s, n)),
  average('vwma', 'Volume Weighted Moving Average', 'VWMA', 20, (ta, s, n, x) => ta.vwma(s, x.v, n)),
  average('hma', 'Hull Moving Average', 'HMA', 9, (ta, s, n) => ta.hma(s, n)),
  average('dema', 'Double EMA', 'DEMA', 9, (_ta, s, n) => {
    // 2·e − ema(e), e = ema(s): both averages are shared with EMA and TEMA.
    const e = emaOf(s, n)
    const ee = emaOf(e, n)
    const out = new Float64Array(e.length)
    for (let i = 0; i < e.length; i++) out[i] = 2 * e[i]! - ee[i]!
    return out
  }),
  average('tema', 'Triple EMA', 'TEMA', 9, (_ta, s, n) => {
    const e1 = emaOf(s, n)
    const e2 = emaOf(e1, n)
    const e3 = emaOwn(e2.slice(), n)
    for (let i = 0; i < e3.length; i++) e3[i] = 3 * e1[i]! - 3 * e2[i]! + e3[i]!
    return e3
  }),
  average('smma', 'Smoothed Moving Average', 'SMMA', 7, (_ta, s, n) => rmaOf(s, n)),
  {
    id: 'alma',
    name: 'Arnaud Legoux Moving Average',
    short: 'ALMA',
    group: 'Trend',
    inputs: [
      IN.int('len', 'Window size', 9),
      IN.float('offset', 'Offset', 0.85, { min: 0, max: 1, step: 0.01 }),
      IN.float('sigma', 'Sigma', 6, { min: 0.1 }),
      IN.src(),
    ],
    plots: [PL.line('ma', 'ALMA', BLUE)],
    calc: (_x, p, ta) => ({ ma: ta.alma(S(p.src), p.len, N(p.offset), N(p.sigma)) }),
  },
  {
    id: 'lsma',
    name: 'Least Squares Moving Average',
    short: 'LSMA',
    group: 'Trend',
    inputs: [IN.int('len', 'Length', 25), IN.int('offset', 'Offset', 0, { min: -500, max: 500 }), IN.src()],
    plots: [PL.line('ma', 'LSMA', BLUE)],
    calc: (_x, p, ta) => ({ ma: ta.linreg(S(p.src), p.len, N(p.offset)) }),
  },
  {
    id: 'mcginley',
    name: 'McGinley Dynamic',
    short: 'McGinley',
    group: 'Trend',
    inputs: [IN.int('len', 'Length', 14), IN.src()],
    plots: [PL.line('ma', 'McGinley', BLUE)],
    calc(x, p, ta) {
      const s = S(p.src)
      const n = L(p.len)
      const seed = emaOf(s, n)
      const out = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) {
        const prev = i > 0 ? out[i - 1]! : NaN
        if (prev - prev === 0 && prev !== 0) {
          const r = s[i]! / prev
          const r2 = r * r
          out[i] = prev + (s[i]! - prev) / (n * r2 * r2)
        } else out[i] = seed[i]!
      }
      return { ma: out }
    },
  },
  cross('ma-cross', 'MA Cross', false),
  cross('ema-cross', 'EMA Cross', true),
  {
    id: 'ma-ribbon',
    name: 'Moving Average Ribbon',
    short: 'MA Ribbon',
    group: 'Trend',
    inputs: [
      IN.sel('type', 'MA type', 'SMA', ['SMA', 'EMA', 'SMMA (RMA)', 'WMA', 'VWMA']),
      IN.src(),
      IN.int('len1', 'MA #1 length', 20),
      IN.int('len2', 'MA #2 length', 50),
      IN.int('len3', 'MA #3 length', 100),
      IN.int('len4', 'MA #4 length', 200),
    ],
    plots: [
      PL.line('ma1', 'MA #1', '#F6C309'),
      PL.line('ma2', 'MA #2', '#FB9800'),
      PL.line('ma3', 'MA #3', '#FB6500'),
      PL.line('ma4', 'MA #4', '#F60C0C'),
    ],
    calc(x, p) {
      const s = S(p.src)
      return {
        ma1: maOf(p.type, s, p.len1, x),
        ma2: maOf(p.type, s, p.len2, x),
        ma3: maOf(p.type, s, p.len3, x),
        ma4: maOf(p.type, s, p.len4, x),
      }
    },
  },
  {
    id: 'median',
    name: 'Median',
    group: 'Trend',
    inputs: [
      IN.src('src', 'Source', 'hl2'),
      IN.int('len', 'Median length', 3),
      IN.int('atrLen', 'ATR length', 14),
      IN.float('mult', 'ATR multiplier', 2, { min: 0 }),
    ],
    plots: [
      PL.line('median', 'Median', '#AB47BC', { width: 2 }),
      PL.line('upper', 'Upper band', GREEN),
      PL.line('lower', 'Lower band', RED),
    ],
    fills: [FL('band', 'Background', 'upper', 'lower', 'rgba(171,71,188,0.08)')],
    calc(x, p, ta) {
      const median = ta.percentileNearestRank(S(p.src), p.len, 50)
      const atr = atrOf(x, p.atrLen)
      const upper = new Float64Array(x.n)
      const lower = new Float64Array(x.n)
      const k = N(p.mult)
      for (let i = 0; i < x.n; i++) {
        const w = k * atr[i]!
        upper[i] = median[i]! + w
        lower[i] = median[i]! - w
      }
      return { median, upper, lower }
    },
  },
  {
    id: 'kama',
    name: "Kaufman's Adaptive Moving Average",
    short: 'KAMA',
    group: 'Trend',
    inputs: [
      IN.int('len', 'Length', 14),
      IN.int('fast', 'Fast length', 2),
      IN.int('slow', 'Slow length', 30),
      IN.src(),
    ],
    plots: [PL.line('ma', 'KAMA', '#F57C00')],
    calc: (_x, p, ta) => ({ ma: ta.kama(S(p.src), p.len, N(p.fast), N(p.slow)) }),
  },
  {
    id: 'ma-hamming',
    name: 'Moving Average Hamming',
    short: 'HamMA',
    group: 'Trend',
    inputs: [IN.int('len', 'Length', 20), IN.src()],
    plots: [PL.line('ma', 'HamMA', '#4CAF50')],
    calc: (_x, p, ta) => ({ ma: ta.hamming(S(p.src), p.len) }),
  },
  {
    id: 'ma2-cross',
    name: 'MovingAvg2Line Cross',
    short: 'MA2 Cross',
    group: 'Trend',
    inputs: [IN.int('fast', 'Fast length', 9), IN.int('slow', 'Slow length', 18), IN.src()],
    plots: [PL.line('fast', 'Fast MA', RED), PL.line('slow', 'Slow MA', BLUE)],
    calc: (_x, p) => ({ fast: smaOf(S(p.src), p.fast), slow: smaOf(S(p.src), p.slow) }),
  },
  {
    id: 'lr-slope',
    name: 'Linear Regression Slope',
    short: 'LRS',
    group: 'Trend',
    pane: true,
    inputs: [IN.int('len', 'Length', 50, { min: 2 }), IN.src()],
    plots: [PL.line('slope', 'Slope', BLUE)],
    hlines: [zeroLine()],
    calc(x, p) {
      const [slope, before] = linregAt(S(p.src), p.len, [0, 1]) as [Series, Series]
      for (let i = 0; i < x.n; i++) slope[i] = slope[i]! - before[i]!
      return { slope }
    },
  },
]

export const builtinsMaScript = definitionScript('indicators/builtins-ma.js', defs)

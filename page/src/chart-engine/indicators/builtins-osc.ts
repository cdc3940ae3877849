// Oscillators: RSI, MACD, stochastics, SMI, CCI, Williams %R and momentum.

import { FL, HL, IN, PL, type DefinitionInput } from './registry'
import { MA_TYPES, emaOwn, smaOwn, stochInto } from './ta'
import {
  BLUE,
  BLUE_FILL,
  GREY,
  L,
  MIDDLE,
  ORANGE,
  PURPLE,
  RED2,
  S,
  TEAL2,
  YELLOW,
  definitionScript,
  highestOf,
  lowestOf,
  maOf,
  rsiOf,
  zeroLine,
} from './builtins-common'

const bands = (upper: number, middle: number, lower: number) => [
  HL('upper', 'Upper band', upper),
  HL('middle', 'Middle band', middle, MIDDLE),
  HL('lower', 'Lower band', lower),
]

const defs: DefinitionInput[] = [
  {
    id: 'rsi',
    name: 'Relative Strength Index',
    short: 'RSI',
    group: 'Oscillators',
    pane: true,
    inputs: [
      IN.int('len', 'RSI length', 14),
      IN.src(),
      IN.sel('maType', 'Smoothing type', 'SMA', MA_TYPES, { legend: false }),
      IN.int('maLen', 'Smoothing length', 14, { legend: false }),
    ],
    plots: [PL.line('rsi', 'RSI', PURPLE), PL.line('ma', 'RSI-based MA', YELLOW)],
    hlines: bands(70, 50, 30),
    fills: [FL('band', 'Background', 'upper', 'lower', 'rgba(126,87,194,0.1)')],
    range: [0, 100],
    calc(x, p) {
      const rsi = rsiOf(S(p.src), p.len)
      return { rsi, ma: maOf(p.maType, rsi, p.maLen, x) }
    },
  },
  {
    id: 'macd',
    name: 'Moving Average Convergence Divergence',
    short: 'MACD',
    group: 'Oscillators',
    pane: true,
    inputs: [
      IN.int('fast', 'Fast length', 12),
      IN.int('slow', 'Slow length', 26),
      IN.src(),
      IN.int('signal', 'Signal smoothing', 9, { max: 50 }),
      IN.sel('oscType', 'Oscillator MA type', 'EMA', ['SMA', 'EMA']),
      IN.sel('sigType', 'Signal line MA type', 'EMA', ['SMA', 'EMA']),
    ],
    plots: [
      PL.cols('hist', 'Histogram', TEAL2, { colorDown: RED2 }),
      PL.line('macd', 'MACD', BLUE),
      PL.line('signal', 'Signal', ORANGE),
    ],
    hlines: [zeroLine({ style: 0 })],
    calc(x, p, ta) {
      const s = S(p.src)
      const fast = maOf(p.oscType, s, p.fast)
      const slow = maOf(p.oscType, s, p.slow)
      const macd = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) macd[i] = fast[i]! - slow[i]!
      const signal = ta.ma(p.sigType, macd, p.signal)
      const hist = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) hist[i] = macd[i]! - signal[i]!
      return { hist, macd, signal }
    },
  },
  {
    id: 'stoch',
    name: 'Stochastic',
    short: 'Stoch',
    group: 'Oscillators',
    pane: true,
    inputs: [
      IN.int('k', '%K length', 14),
      IN.int('kSmooth', '%K smoothing', 1),
      IN.int('d', '%D smoothing', 3),
    ],
    plots: [PL.line('k', '%K', BLUE), PL.line('d', '%D', ORANGE)],
    hlines: bands(80, 50, 20),
    fills: [FL('band', 'Background', 'upper', 'lower', BLUE_FILL)],
    range: [0, 100],
    calc(x, p, ta) {
      const k = stochInto(new Float64Array(x.n), x.c, highestOf(x.h, p.k), lowestOf(x.l, p.k))
      smaOwn(k, p.kSmooth)
      return { k, d: ta.sma(k, p.d) }
    },
  },
  {
    id: 'stoch-rsi',
    name: 'Stochastic RSI',
    group: 'Oscillators',
    pane: true,
    inputs: [
      IN.int('k', 'K', 3),
      IN.int('d', 'D', 3),
      IN.int('rsiLen', 'RSI length', 14),
      IN.int('stochLen', 'Stochastic length', 14),
      IN.src(),
    ],
    plots: [PL.line('k', 'K', BLUE), PL.line('d', 'D', ORANGE)],
    hlines: bands(80, 50, 20),
    fills: [FL('band', 'Background', 'upper', 'lower', BLUE_FILL)],
    range: [0, 100],
    calc(_x, p, ta) {
      const r = rsiOf(S(p.src), p.rsiLen)
      const k = smaOwn(ta.stoch(r, r, r, p.stochLen), p.k)
      return { k, d: ta.sma(k, p.d) }
    },
  },
  {
    id: 'smi',
    name: 'Stochastic Momentum Index',
    short: 'SMI',
    group: 'Oscillators',
    pane: true,
    inputs: [
      IN.int('k', '%K length', 10),
      IN.int('d', '%D length', 3),
      IN.int('ema', 'EMA length', 10),
    ],
    plots: [PL.line('smi', 'SMI', BLUE), PL.line('signal', 'SMI-based EMA', ORANGE)],
    hlines: [HL('upper', 'Upper band', 40), HL('middle', 'Middle band', 0), HL('lower', 'Lower band', -40)],
    calc(x, p, ta) {
      const hh = highestOf(x.h, p.k)
      const ll = lowestOf(x.l, p.k)
      const rel = new Float64Array(x.n)
      const smi = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) {
        const hi = hh[i]!
        const lo = ll[i]!
        rel[i] = x.c[i]! - (hi + lo) / 2
        smi[i] = hi - lo
      }
      emaOwn(emaOwn(rel, p.d), p.d)
      emaOwn(emaOwn(smi, p.d), p.d)
      for (let i = 0; i < x.n; i++) {
        const range = smi[i]!
        smi[i] = range === 0 ? 0 : (200 * rel[i]!) / range
      }
      return { smi, signal: ta.ema(smi, p.ema) }
    },
  },
  {
    id: 'cci',
    name: 'Commodity Channel Index',
    short: 'CCI',
    group: 'Oscillators',
    pane: true,
    inputs: [
      IN.int('len', 'Length', 20),
      IN.src('src', 'Source', 'hlc3'),
      IN.sel('maType', 'Smoothing type', 'SMA', MA_TYPES),
      IN.int('maLen', 'Smoothing length', 14),
    ],
    plots: [PL.line('cci', 'CCI', BLUE), PL.line('ma', 'CCI-based MA', YELLOW, { visible: false })],
    hlines: bands(100, 0, -100),
    fills: [FL('band', 'Background', 'upper', 'lower', BLUE_FILL)],
    calc(x, p, ta) {
      const cci = ta.cci(S(p.src), p.len)
      return { cci, ma: maOf(p.maType, cci, p.maLen, x) }
    },
  },
  {
    id: 'willr',
    name: 'Williams %R',
    short: '%R',
    group: 'Oscillators',
    pane: true,
    inputs: [IN.int('len', 'Length', 14), IN.src()],
    plots: [PL.line('r', '%R', PURPLE)],
    hlines: [HL('upper', 'Upper band', -20), HL('middle', 'Middle band', -50, GREY), HL('lower', 'Lower band', -80)],
    range: [-100, 0],
    calc(x, p) {
      const s = S(p.src)
      const hh = highestOf(x.h, p.len)
      const ll = lowestOf(x.l, p.len)
      const r = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) {
        const hi = hh[i]!
        const range = hi - ll[i]!
        // A window without range has no %R (not an infinite one).
        r[i] = range === 0 ? NaN : (100 * (s[i]! - hi)) / range
      }
      return { r }
    },
  },
  {
    id: 'mom',
    name: 'Momentum',
    short: 'Mom',
    group: 'Oscillators',
    pane: true,
    inputs: [IN.int('len', 'Length', 10), IN.src()],
    plots: [PL.line('mom', 'Momentum', BLUE)],
    calc: (_x, p, ta) => ({ mom: ta.change(S(p.src), L(p.len)) }),
  },
]

export const builtinsOscScript = definitionScript('indicators/builtins-osc.js', defs)

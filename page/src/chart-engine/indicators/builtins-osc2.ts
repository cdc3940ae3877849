// Oscillators: rate of change, awesome and accelerator, TRIX, TSI, ultimate, price and detrended.

import { IN, PL, type DefinitionInput } from './registry'
import { emaOwn, sma, sum, sumOwn } from './ta'
import type { BarData, Series } from './types'
import {
  BLUE,
  L,
  OFF,
  RED,
  S,
  TEAL,
  definitionScript,
  emaOf,
  fallingBars,
  shared,
  smaOf,
  zeroLine,
} from './builtins-common'

/** sma(hl2, 5) − sma(hl2, 34), shared by the awesome and the accelerator oscillator. */
function awesome(x: BarData): Series {
  return shared(x, 'awesome', () => {
    const ao = sma(x.hl2, 5)
    const slow = sma(x.hl2, 34)
    for (let i = 0; i < ao.length; i++) ao[i] = ao[i]! - slow[i]!
    return ao
  })
}

const defs: DefinitionInput[] = [
  {
    id: 'roc',
    name: 'Rate Of Change',
    short: 'ROC',
    group: 'Oscillators',
    pane: true,
    inputs: [IN.int('len', 'Length', 9), IN.src()],
    plots: [PL.line('roc', 'ROC', BLUE)],
    hlines: [zeroLine()],
    calc: (_x, p, ta) => ({ roc: ta.roc(S(p.src), L(p.len)) }),
  },
  {
    id: 'ao',
    name: 'Awesome Oscillator',
    short: 'AO',
    group: 'Oscillators',
    pane: true,
    plots: [PL.cols('ao', 'AO', TEAL, { colorDown: RED })],
    calc(x) {
      const ao = awesome(x)
      return { ao, down: { ao: fallingBars(ao) } }
    },
  },
  {
    id: 'ac',
    name: 'Accelerator Oscillator',
    short: 'AC',
    group: 'Oscillators',
    pane: true,
    plots: [PL.cols('ac', 'AC', TEAL, { colorDown: RED })],
    calc(x, _p, ta) {
      const ao = awesome(x)
      const ac = ta.sma(ao, 5)
      for (let i = 0; i < x.n; i++) ac[i] = ao[i]! - ac[i]!
      return { ac, down: { ac: fallingBars(ac) } }
    },
  },
  {
    id: 'trix',
    name: 'TRIX',
    group: 'Oscillators',
    pane: true,
    inputs: [IN.int('len', 'Length', 18)],
    plots: [PL.line('trix', 'TRIX', BLUE)],
    calc(x, p) {
      const trix = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) trix[i] = Math.log(x.c[i]!)
      emaOwn(emaOwn(emaOwn(trix, p.len), p.len), p.len)
      // The change, from the newest bar back so each bar still reads the one before it.
      for (let i = x.n - 1; i > 0; i--) trix[i] = (trix[i]! - trix[i - 1]!) * 10000
      if (x.n > 0) trix[0] = NaN
      return { trix }
    },
  },
  {
    id: 'tsi',
    name: 'True Strength Index',
    short: 'TSI',
    group: 'Oscillators',
    pane: true,
    inputs: [
      IN.int('long', 'Long length', 25),
      IN.int('short', 'Short length', 13),
      IN.int('signal', 'Signal length', 13),
    ],
    plots: [PL.line('tsi', 'True Strength Index', BLUE), PL.line('signal', 'Signal', RED)],
    calc(x, p, ta) {
      const tsi = ta.tsi(x.c, p.short, p.long)
      for (let i = 0; i < x.n; i++) tsi[i] = tsi[i]! * 100
      return { tsi, signal: ta.ema(tsi, p.signal) }
    },
  },
  {
    id: 'uo',
    name: 'Ultimate Oscillator',
    short: 'UO',
    group: 'Oscillators',
    pane: true,
    inputs: [
      IN.int('fast', 'Fast length', 7),
      IN.int('middle', 'Middle length', 14),
      IN.int('slow', 'Slow length', 28),
    ],
    plots: [PL.line('uo', 'UO', BLUE)],
    range: [0, 100],
    calc(x, p) {
      const bp = new Float64Array(x.n)
      const range = new Float64Array(x.n)
      bp[0] = NaN
      range[0] = NaN
      for (let i = 1; i < x.n; i++) {
        const pc = x.c[i - 1]!
        const lo = Math.min(x.l[i]!, pc)
        bp[i] = x.c[i]! - lo
        range[i] = Math.max(x.h[i]!, pc) - lo
      }
      // The fast and middle sums into new arrays, the slow ones in place.
      const avg = (b: Series, r: Series) => {
        for (let i = 0; i < x.n; i++) b[i] = r[i] === 0 ? NaN : b[i]! / r[i]!
        return b
      }
      const uo = avg(sum(bp, p.fast), sum(range, p.fast))
      const m = avg(sum(bp, p.middle), sum(range, p.middle))
      const s = avg(sumOwn(bp, p.slow), sumOwn(range, p.slow))
      for (let i = 0; i < x.n; i++) uo[i] = (100 * (4 * uo[i]! + 2 * m[i]! + s[i]!)) / 7
      return { uo }
    },
  },
  {
    id: 'po',
    name: 'Price Oscillator',
    short: 'PPO',
    group: 'Oscillators',
    pane: true,
    inputs: [
      IN.int('short', 'Short length', 10),
      IN.int('long', 'Long length', 21),
      IN.src(),
      IN.bool('exp', 'Use exponential MA', false),
    ],
    plots: [PL.line('po', 'Oscillator', BLUE)],
    calc(x, p) {
      const avg = p.exp === true ? emaOf : smaOf
      const short = avg(S(p.src), p.short)
      const long = avg(S(p.src), p.long)
      const po = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) {
        const l = long[i]!
        po[i] = l === 0 ? NaN : ((short[i]! - l) / l) * 100
      }
      return { po }
    },
  },
  {
    id: 'dpo',
    name: 'Detrended Price Oscillator',
    short: 'DPO',
    group: 'Oscillators',
    pane: true,
    inputs: [IN.int('period', 'Period', 21), IN.bool('centered', 'Centered', false)],
    plots: [PL.line('dpo', 'DPO', BLUE)],
    calc(x, p, ta) {
      const period = L(p.period)
      const back = Math.floor(period / 2) + 1
      const avg = smaOf(x.c, period)
      const dpo = ta.blank(x.n)
      if (p.centered === true) {
        for (let i = back; i < x.n; i++) dpo[i] = x.c[i - back]! - avg[i]!
        return { dpo, offsets: { dpo: OFF(-back) } }
      }
      for (let i = back; i < x.n; i++) dpo[i] = x.c[i]! - avg[i - back]!
      return { dpo }
    },
  },
]

export const builtinsOsc2Script = definitionScript('indicators/builtins-osc2.js', defs)

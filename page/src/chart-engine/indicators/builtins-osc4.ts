// Oscillators: SMI ergodic, Woodies CCI, price momentum, rank correlation, RSI divergence and
// Pring's Special K.

import { FL, HL, IN, OB, PL, type DefinitionInput } from './registry'
import { rocInto, smaOwn } from './ta'
import type { IndicatorObject, Series } from './types'
import {
  BLUE,
  BLUE_FILL,
  GREY,
  L,
  MIDDLE,
  ORANGE,
  PURPLE,
  RED,
  RED2,
  S,
  TEAL,
  definitionScript,
  emaOf,
  rciOf,
  rsiOf,
  tsiOf,
  zeroLine,
} from './builtins-common'

const ergodicInputs = [
  IN.int('long', 'Long length', 20),
  IN.int('short', 'Short length', 5),
  IN.int('signal', 'Signal line length', 5),
]

/** Custom smoothing: starts at the first finite value, then sm + (v − sm)·2 / n. */
function csf(s: Series, n: number): Series {
  const out = new Float64Array(s.length).fill(NaN)
  let sm = NaN
  for (let i = 0; i < s.length; i++) {
    const v = s[i]!
    if (!Number.isFinite(v)) continue
    sm = Number.isNaN(sm) ? v : sm + ((v - sm) * 2) / n
    out[i] = sm
  }
  return out
}

/** Lines and labels between consecutive pivots of the RSI that diverge from the price. */
function divergences(
  rsi: Series,
  lows: Series,
  highs: Series,
  low: Series,
  high: Series,
  right: number,
  minDist: number,
  maxDist: number,
): IndicatorObject[] {
  const objects: IndicatorObject[] = []
  const mark = (a: number, b: number, obj: string, text: string, pos: 'above' | 'below') => {
    objects.push({ type: 'line', obj, x1: a, y1: rsi[a]!, x2: b, y2: rsi[b]! })
    objects.push({ type: 'label', obj, x: b, y: rsi[b]!, text, pos })
  }
  let lastLow = -1
  let lastHigh = -1
  for (let i = 0; i < rsi.length; i++) {
    const k = i - right
    if (Number.isFinite(lows[i]!)) {
      const a = lastLow
      if (a >= 0 && k - a >= minDist && k - a <= maxDist) {
        if (rsi[k]! > rsi[a]! && low[k]! < low[a]!) mark(a, k, 'bull', 'Bull', 'below')
        else if (rsi[k]! < rsi[a]! && low[k]! > low[a]!) mark(a, k, 'hbull', 'H Bull', 'below')
      }
      lastLow = k
    }
    if (Number.isFinite(highs[i]!)) {
      const a = lastHigh
      if (a >= 0 && k - a >= minDist && k - a <= maxDist) {
        if (rsi[k]! < rsi[a]! && high[k]! > high[a]!) mark(a, k, 'bear', 'Bear', 'above')
        else if (rsi[k]! > rsi[a]! && high[k]! < high[a]!) mark(a, k, 'hbear', 'H Bear', 'above')
      }
      lastHigh = k
    }
  }
  return objects
}

const SPECIAL_K: readonly (readonly [number, number, number])[] = [
  [10, 10, 1],
  [15, 10, 2],
  [20, 10, 3],
  [30, 15, 4],
  [40, 50, 1],
  [65, 65, 2],
  [75, 75, 3],
  [100, 100, 4],
  [195, 130, 1],
  [265, 130, 2],
  [390, 130, 3],
  [530, 195, 4],
]

const defs: DefinitionInput[] = [
  {
    id: 'smii',
    name: 'SMI Ergodic Indicator',
    short: 'SMII',
    group: 'Oscillators',
    pane: true,
    inputs: ergodicInputs,
    plots: [PL.line('smi', 'SMI', BLUE), PL.line('signal', 'Signal', ORANGE)],
    calc(x, p) {
      const smi = tsiOf(x.c, p.short, p.long)
      return { smi, signal: emaOf(smi, p.signal) }
    },
  },
  {
    id: 'smio',
    name: 'SMI Ergodic Oscillator',
    short: 'SMIO',
    group: 'Oscillators',
    pane: true,
    inputs: ergodicInputs,
    plots: [PL.hist('osc', 'SMI Ergodic Oscillator', RED2)],
    hlines: [zeroLine()],
    calc(x, p) {
      const smi = tsiOf(x.c, p.short, p.long)
      const signal = emaOf(smi, p.signal)
      const osc = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) osc[i] = smi[i]! - signal[i]!
      return { osc }
    },
  },
  {
    id: 'woodies-cci',
    name: 'Woodies CCI',
    group: 'Oscillators',
    pane: true,
    inputs: [IN.int('turbo', 'CCI Turbo length', 6), IN.int('len', 'CCI 14 length', 14)],
    plots: [
      PL.hist('hist', 'Histogram', GREY, {
        palette: [TEAL, RED, GREY],
        paletteTitles: ['Up trend (6 bars above 0)', 'Down trend (6 bars below 0)', 'No trend'],
      }),
      PL.line('turbo', 'CCI Turbo', '#26C6DA'),
      PL.line('cci', 'CCI 14', '#B71C1C', { width: 2 }),
    ],
    hlines: [
      HL('upper', 'Upper band', 100),
      HL('zero', 'Zero line', 0, 'rgba(120,123,134,0.8)', { style: 0 }),
      HL('lower', 'Lower band', -100),
    ],
    calc(x, p, ta) {
      const cci = ta.cci(x.c, p.len)
      // Runs of bars above and below zero: six in a row (this bar and the five before) set it.
      const ci = new Float64Array(x.n)
      let above = 0
      let below = 0
      for (let i = 0; i < x.n; i++) {
        const v = cci[i]!
        above = v > 0 ? above + 1 : 0
        below = v < 0 ? below + 1 : 0
        ci[i] = above >= 6 ? 0 : below >= 6 ? 1 : 2
      }
      return { hist: cci, turbo: ta.cci(x.c, p.turbo), cci, ci: { hist: ci } }
    },
  },
  {
    id: 'pmo',
    name: 'Price Momentum Oscillator',
    short: 'PMO',
    group: 'Oscillators',
    pane: true,
    inputs: [
      IN.int('first', '1st smoothing length', 35),
      IN.int('second', '2nd smoothing length', 20),
      IN.int('signal', 'Signal length', 10),
      IN.src(),
    ],
    plots: [PL.line('pmo', 'PMO', BLUE), PL.line('signal', 'Signal', ORANGE)],
    calc(x, p, ta) {
      const first = csf(ta.roc(S(p.src), 1), L(p.first))
      for (let i = 0; i < x.n; i++) first[i] = 10 * first[i]!
      const pmo = csf(first, L(p.second))
      return { pmo, signal: ta.ema(pmo, p.signal) }
    },
  },
  {
    id: 'rci',
    name: 'Rank Correlation Index',
    short: 'RCI',
    group: 'Oscillators',
    pane: true,
    inputs: [IN.int('len', 'RCI length', 10, { min: 2 }), IN.src()],
    plots: [PL.line('rci', 'RCI', BLUE)],
    hlines: [HL('upper', 'Upper band', 80), HL('middle', 'Middle band', 0, MIDDLE), HL('lower', 'Lower band', -80)],
    fills: [FL('band', 'Background', 'upper', 'lower', BLUE_FILL)],
    range: [-100, 100],
    calc: (_x, p) => ({ rci: rciOf(S(p.src), p.len) }),
  },
  {
    id: 'rci-ribbon',
    name: 'RCI Ribbon',
    group: 'Oscillators',
    pane: true,
    inputs: [
      IN.int('short', 'Short RCI length', 10, { min: 2 }),
      IN.int('middle', 'Middle RCI length', 30, { min: 2 }),
      IN.int('long', 'Long RCI length', 50, { min: 2 }),
      IN.src(),
    ],
    plots: [
      PL.line('short', 'Short RCI', RED),
      PL.line('middle', 'Middle RCI', '#4CAF50'),
      PL.line('long', 'Long RCI', BLUE),
    ],
    hlines: [HL('upper', 'Upper band', 80), HL('lower', 'Lower band', -80)],
    calc(_x, p) {
      const s = S(p.src)
      return { short: rciOf(s, p.short), middle: rciOf(s, p.middle), long: rciOf(s, p.long) }
    },
  },
  {
    id: 'rsi-divergence',
    name: 'RSI Divergence Indicator',
    short: 'RSI Div',
    group: 'Oscillators',
    pane: true,
    inputs: [
      IN.int('len', 'RSI period', 14),
      IN.src(),
      IN.int('right', 'Pivot lookback right', 5, { max: 50 }),
      IN.int('left', 'Pivot lookback left', 5, { max: 50 }),
      IN.int('maxRange', 'Max of lookback range', 60, { max: 500, legend: false }),
      IN.int('minRange', 'Min of lookback range', 5, { max: 500, legend: false }),
    ],
    plots: [PL.line('rsi', 'RSI', PURPLE, { width: 2 })],
    hlines: [HL('upper', 'Upper band', 70), HL('middle', 'Middle band', 50, MIDDLE), HL('lower', 'Lower band', 30)],
    fills: [FL('band', 'Background', 'upper', 'lower', 'rgba(126,87,194,0.1)')],
    objects: [
      OB('bull', 'Bullish', '#4CAF50', { width: 2 }),
      OB('hbull', 'Hidden bullish', 'rgba(76,175,80,0.6)', { visible: false }),
      OB('bear', 'Bearish', RED, { width: 2 }),
      OB('hbear', 'Hidden bearish', 'rgba(242,54,69,0.6)', { visible: false }),
    ],
    calc(x, p, ta) {
      const rsi = rsiOf(S(p.src), p.len)
      const left = L(p.left)
      const right = L(p.right)
      const objects = divergences(
        rsi,
        ta.pivotlow(rsi, left, right),
        ta.pivothigh(rsi, left, right),
        x.l,
        x.h,
        right,
        L(p.minRange),
        L(p.maxRange),
      )
      return { rsi, objects }
    },
  },
  {
    id: 'special-k',
    name: "Pring's Special K",
    short: 'Special K',
    group: 'Oscillators',
    pane: true,
    minBars: 725,
    inputs: [IN.src(), IN.int('sig1', 'Signal length 1', 100), IN.int('sig2', 'Signal length 2', 100)],
    plots: [PL.line('k', 'Special K', BLUE), PL.line('signal', 'Signal', RED)],
    hlines: [zeroLine()],
    calc(x, p, ta) {
      const s = S(p.src)
      const k = new Float64Array(x.n)
      const part = new Float64Array(x.n)
      for (const [r, n, w] of SPECIAL_K) {
        rocInto(part, s, r)
        smaOwn(part, n)
        for (let i = 0; i < x.n; i++) k[i] = k[i]! + w * part[i]!
      }
      return { k, signal: smaOwn(ta.sma(k, p.sig1), p.sig2) }
    },
  },
]

export const builtinsOsc4Script = definitionScript('indicators/builtins-osc4.js', defs)

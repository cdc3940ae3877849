// Oscillators: Coppock, KST, Chande momentum, Fisher, relative vigor, balance of power,
// bull bear power and Connors RSI.

import { HL, IN, PL, type DefinitionInput } from './registry'
import { rocInto, smaOwn, sumOwn, swmaOwn } from './ta'
import {
  BLUE,
  GREY,
  L,
  ORANGE,
  RED,
  RED2,
  S,
  TEAL,
  TEAL2,
  definitionScript,
} from './builtins-common'

const PINK = '#E91E63'

const defs: DefinitionInput[] = [
  {
    id: 'coppock',
    name: 'Coppock Curve',
    short: 'Coppock',
    group: 'Oscillators',
    pane: true,
    inputs: [
      IN.int('wma', 'WMA length', 10),
      IN.int('long', 'Long RoC length', 14),
      IN.int('short', 'Short RoC length', 11),
    ],
    plots: [PL.line('coppock', 'Coppock Curve', BLUE)],
    calc(x, p, ta) {
      const sum = ta.roc(x.c, L(p.long))
      const short = ta.roc(x.c, L(p.short))
      for (let i = 0; i < x.n; i++) sum[i] = sum[i]! + short[i]!
      return { coppock: ta.wma(sum, p.wma) }
    },
  },
  {
    id: 'kst',
    name: 'Know Sure Thing',
    short: 'KST',
    group: 'Oscillators',
    pane: true,
    inputs: [
      IN.int('roc1', 'ROC length #1', 10),
      IN.int('roc2', 'ROC length #2', 15),
      IN.int('roc3', 'ROC length #3', 20),
      IN.int('roc4', 'ROC length #4', 30),
      IN.int('sma1', 'SMA length #1', 10),
      IN.int('sma2', 'SMA length #2', 10),
      IN.int('sma3', 'SMA length #3', 10),
      IN.int('sma4', 'SMA length #4', 15),
      IN.int('signal', 'Signal line length', 9),
    ],
    plots: [PL.line('kst', 'KST', TEAL), PL.line('signal', 'Signal', RED)],
    calc(x, p, ta) {
      const kst = new Float64Array(x.n)
      const part = new Float64Array(x.n)
      for (let k = 1; k <= 4; k++) {
        rocInto(part, x.c, L(p['roc' + k]))
        smaOwn(part, p['sma' + k])
        for (let i = 0; i < x.n; i++) kst[i] = kst[i]! + k * part[i]!
      }
      return { kst, signal: ta.sma(kst, p.signal) }
    },
  },
  {
    id: 'cmo',
    name: 'Chande Momentum Oscillator',
    short: 'ChandeMO',
    group: 'Oscillators',
    pane: true,
    inputs: [IN.int('len', 'Length', 9), IN.src()],
    plots: [PL.line('cmo', 'ChandeMO', BLUE)],
    calc(x, p, ta) {
      const d = ta.change(S(p.src))
      const fall = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) {
        const v = d[i]!
        fall[i] = Math.max(-v, 0)
        d[i] = Math.max(v, 0)
      }
      const cmo = sumOwn(d, p.len)
      const down = sumOwn(fall, p.len)
      for (let i = 0; i < x.n; i++) {
        const up = cmo[i]!
        const total = up + down[i]!
        cmo[i] = total === 0 ? 0 : (100 * (up - down[i]!)) / total
      }
      return { cmo }
    },
  },
  {
    id: 'fisher',
    name: 'Fisher Transform',
    short: 'Fisher',
    group: 'Oscillators',
    pane: true,
    inputs: [IN.int('len', 'Length', 9)],
    plots: [PL.line('fisher', 'Fisher', BLUE), PL.line('trigger', 'Trigger', ORANGE)],
    hlines: [
      HL('l150', '1.5', 1.5, PINK),
      HL('l075', '0.75', 0.75, GREY, { style: 1 }),
      HL('l0', '0', 0, PINK),
      HL('lm075', '-0.75', -0.75, GREY, { style: 1 }),
      HL('lm150', '-1.5', -1.5, PINK),
    ],
    calc(x, p, ta) {
      const hh = ta.highest(x.hl2, p.len)
      const ll = ta.lowest(x.hl2, p.len)
      const fisher = ta.blank(x.n)
      const trigger = ta.blank(x.n)
      let v = 0
      let f = 0
      for (let i = 0; i < x.n; i++) {
        const hi = hh[i]!
        const lo = ll[i]!
        if (!Number.isFinite(hi) || !Number.isFinite(lo)) continue
        const ratio = hi === lo ? 0.5 : (x.hl2[i]! - lo) / (hi - lo)
        v = Math.min(0.999, Math.max(-0.999, 0.66 * (ratio - 0.5) + 0.67 * v))
        trigger[i] = i > 0 ? fisher[i - 1]! : NaN
        f = 0.5 * Math.log((1 + v) / (1 - v)) + 0.5 * f
        fisher[i] = f
      }
      return { fisher, trigger }
    },
  },
  {
    id: 'rvgi',
    name: 'Relative Vigor Index',
    short: 'RVGI',
    group: 'Oscillators',
    pane: true,
    inputs: [IN.int('len', 'Length', 10)],
    plots: [PL.line('rvgi', 'RVGI', TEAL), PL.line('signal', 'Signal', RED)],
    calc(x, p, ta) {
      const body = new Float64Array(x.n)
      const range = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) {
        body[i] = x.c[i]! - x.o[i]!
        range[i] = x.h[i]! - x.l[i]!
      }
      const rvgi = sumOwn(swmaOwn(body), p.len)
      const den = sumOwn(swmaOwn(range), p.len)
      for (let i = 0; i < x.n; i++) rvgi[i] = den[i] === 0 ? NaN : rvgi[i]! / den[i]!
      return { rvgi, signal: ta.swma(rvgi) }
    },
  },
  {
    id: 'bop',
    name: 'Balance of Power',
    short: 'BOP',
    group: 'Oscillators',
    pane: true,
    plots: [PL.line('bop', 'BOP', BLUE)],
    range: [-1, 1],
    calc(x) {
      const bop = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) {
        const range = x.h[i]! - x.l[i]!
        bop[i] = range === 0 ? 0 : (x.c[i]! - x.o[i]!) / range
      }
      return { bop }
    },
  },
  {
    id: 'bbp',
    name: 'Bull Bear Power',
    short: 'BBP',
    group: 'Oscillators',
    pane: true,
    inputs: [IN.int('len', 'Length', 13)],
    plots: [PL.cols('bbp', 'BBPower', TEAL2, { colorDown: RED2 })],
    calc(x, p, ta) {
      const bbp = ta.ema(x.c, p.len)
      for (let i = 0; i < x.n; i++) {
        const e = bbp[i]!
        bbp[i] = x.h[i]! - e + (x.l[i]! - e)
      }
      return { bbp }
    },
  },
  {
    id: 'crsi',
    name: 'Connors RSI',
    short: 'CRSI',
    group: 'Oscillators',
    pane: true,
    inputs: [
      IN.int('rsiLen', 'RSI length', 3),
      IN.int('upDownLen', 'UpDown length', 2),
      IN.int('rocLen', 'ROC length', 100),
    ],
    plots: [PL.line('crsi', 'CRSI', BLUE)],
    hlines: [HL('upper', 'Upper band', 70), HL('lower', 'Lower band', 30)],
    calc(x, p, ta) {
      const streak = new Float64Array(x.n)
      for (let i = 1; i < x.n; i++) {
        const d = x.c[i]! - x.c[i - 1]!
        const prev = streak[i - 1]!
        if (d > 0) streak[i] = prev > 0 ? prev + 1 : 1
        else if (d < 0) streak[i] = prev < 0 ? prev - 1 : -1
        else streak[i] = d === 0 ? 0 : NaN
      }
      const crsi = ta.rsi(x.c, p.rsiLen)
      const b = ta.rsi(streak, p.upDownLen)
      const c = ta.percentrank(ta.roc(x.c, 1), p.rocLen)
      for (let i = 0; i < x.n; i++) crsi[i] = (crsi[i]! + b[i]! + c[i]!) / 3
      return { crsi }
    },
  },
]

export const builtinsOsc3Script = definitionScript('indicators/builtins-osc3.js', defs)

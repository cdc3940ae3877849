// Community indicators by Zylwen: the squeeze momentum and the wave trend oscillator.

import { HL, IN, PL, type DefinitionInput } from './registry'
import { ema, linreg, sma, tr } from './ta'
import { L, N, definitionScript, highestOf, lowestOf, smaOf, stdevOf } from './builtins-common'
import type { Series } from './types'

const nan = (n: number): Series => new Float64Array(n).fill(NaN)

const defs: DefinitionInput[] = [
  {
    id: 'zyl-squeeze-momentum',
    name: 'Squeeze Momentum Indicator [Zylwen]',
    short: 'SQZMOM_ZYL',
    group: 'Community',
    source: 'community',
    author: 'Zylwen',
    pane: true,
    inputs: [
      IN.int('bbLen', 'BB length', 20),
      IN.float('bbMult', 'BB MultFactor', 2),
      IN.int('kcLen', 'KC length', 20),
      IN.float('kcMult', 'KC MultFactor', 1.5),
      IN.bool('useTr', 'Use TrueRange (KC)', true),
    ],
    plots: [
      PL.hist('val', 'Momentum', '#00FF00', {
        width: 4,
        palette: ['#00FF00', '#008000', '#FF0000', '#800000'],
        paletteTitles: ['Rising above zero', 'Falling above zero', 'Falling below zero', 'Rising below zero'],
      }),
      PL.cross('sqz', 'Squeeze', '#0000FF', {
        width: 2,
        palette: ['#0000FF', '#D1D4DC', '#808080'],
        paletteTitles: ['No squeeze', 'Squeeze on', 'Squeeze off'],
      }),
    ],
    calc(x, p) {
      const n = x.n
      const c = x.c
      const bbLen = L(p.bbLen)
      const kcLen = L(p.kcLen)
      const kcMult = N(p.kcMult)
      // The Bollinger width takes the KC factor: the BB factor does not enter the result.
      const basis = smaOf(c, bbLen)
      const dev = stdevOf(c, bbLen)
      const ma = smaOf(c, kcLen)
      let range: Series
      if (p.useTr !== false) range = tr(x, false)
      else {
        range = new Float64Array(n)
        for (let i = 0; i < n; i++) range[i] = x.h[i]! - x.l[i]!
      }
      const rangeMa = sma(range, kcLen)
      const hh = highestOf(x.h, kcLen)
      const ll = lowestOf(x.l, kcLen)
      const src = new Float64Array(n)
      for (let i = 0; i < n; i++) src[i] = c[i]! - ((hh[i]! + ll[i]!) / 2 + ma[i]!) / 2
      const val = linreg(src, kcLen, 0)
      const sqz = new Float64Array(n)
      const valColor = nan(n)
      const sqzColor = new Float64Array(n)
      for (let i = 0; i < n; i++) {
        const d = kcMult * dev[i]!
        const upperBB = basis[i]! + d
        const lowerBB = basis[i]! - d
        const w = rangeMa[i]! * kcMult
        const upperKC = ma[i]! + w
        const lowerKC = ma[i]! - w
        const on = lowerBB > lowerKC && upperBB < upperKC
        const off = lowerBB < lowerKC && upperBB > upperKC
        sqzColor[i] = on ? 1 : off ? 2 : 0
        const v = val[i]!
        if (v - v !== 0) continue
        const prev = i > 0 && val[i - 1]! - val[i - 1]! === 0 ? val[i - 1]! : 0
        valColor[i] = v > 0 ? (v > prev ? 0 : 1) : v < prev ? 2 : 3
      }
      return { val, sqz, ci: { val: valColor, sqz: sqzColor } }
    },
  },
  {
    id: 'zyl-wavetrend',
    name: 'WaveTrend Oscillator [Zylwen]',
    short: 'WT_ZYL',
    group: 'Community',
    source: 'community',
    author: 'Zylwen',
    pane: true,
    inputs: [IN.int('n1', 'Channel length', 10), IN.int('n2', 'Average length', 21)],
    plots: [
      PL.line('wt1', 'WT 1', '#008000'),
      PL.line('wt2', 'WT 2', '#FF0000'),
      PL.area('diff', 'WT 1 - WT 2', 'rgba(0,0,255,0.6)'),
      PL.circles('cross', 'Cross', '#D1D4DC', { width: 3 }),
    ],
    hlines: [
      HL('ob1', 'Overbought level 1', 60, '#FF0000', { style: 0 }),
      HL('ob2', 'Overbought level 2', 53, '#FF0000', { style: 1 }),
      HL('zero', 'Zero line', 0, '#808080', { style: 0 }),
      HL('os1', 'Oversold level 1', -60, '#008000', { style: 0 }),
      HL('os2', 'Oversold level 2', -53, '#008000', { style: 1 }),
    ],
    calc(x, p) {
      const n = x.n
      const ap = x.hlc3
      const esa = ema(ap, p.n1)
      const spread = new Float64Array(n)
      for (let i = 0; i < n; i++) spread[i] = Math.abs(ap[i]! - esa[i]!)
      const d = ema(spread, p.n1)
      const ci = new Float64Array(n)
      for (let i = 0; i < n; i++) ci[i] = (ap[i]! - esa[i]!) / (0.015 * d[i]!)
      const wt1 = ema(ci, p.n2)
      const wt2 = sma(wt1, 4)
      const diff = new Float64Array(n)
      const cross = nan(n)
      for (let i = 0; i < n; i++) {
        diff[i] = wt1[i]! - wt2[i]!
        if (i > 0 && diff[i - 1]! - diff[i - 1]! === 0 && diff[i]! - diff[i]! === 0) {
          if (Math.sign(diff[i]!) !== Math.sign(diff[i - 1]!)) cross[i] = wt2[i]!
        }
      }
      return { wt1, wt2, diff, cross }
    },
  },
]

export const communityScript = definitionScript('indicators/community.js', defs)

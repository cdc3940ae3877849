// Volume in its own pane: volume, on balance volume, accumulation/distribution, Chaikin money
// flow and oscillator, money flow index, price volume trend and Elder's force index.

import { FL, HL, IN, PL, type DefinitionInput } from './registry'
import { MA_TYPES, emaOwn, sumOwn } from './ta'
import type { BarData, Series } from './types'
import {
  BLUE,
  GREEN,
  PURPLE,
  RED,
  YELLOW,
  definitionScript,
  emaOf,
  shared,
  smaOf,
  zeroLine,
} from './builtins-common'

/** ((close − low) − (high − close)) / (high − low) · volume; 0 on a bar without range. */
export function moneyFlowVolume(x: BarData): Series {
  return shared(x, 'money flow volume', () => {
    const out = new Float64Array(x.n)
    for (let i = 0; i < x.n; i++) {
      const h = x.h[i]!
      const l = x.l[i]!
      const c = x.c[i]!
      out[i] = h === l ? 0 : ((c - l - (h - c)) / (h - l)) * x.v[i]!
    }
    return out
  })
}

/** The running total of the money flow volume. */
export function accumulation(x: BarData): Series {
  return shared(x, 'accumulation', () => {
    const mfv = moneyFlowVolume(x)
    const out = new Float64Array(x.n)
    let total = 0
    for (let i = 0; i < x.n; i++) out[i] = total += mfv[i]!
    return out
  })
}

const defs: DefinitionInput[] = [
  {
    id: 'volume',
    name: 'Volume',
    short: 'Vol',
    group: 'Volume',
    pane: true,
    inputs: [IN.int('maLen', 'MA length', 20), IN.bool('prevClose', 'Color based on previous close', false)],
    plots: [
      PL.cols('vol', 'Volume', 'rgba(8,153,129,0.5)', { colorDown: 'rgba(242,54,69,0.5)' }),
      PL.line('ma', 'Volume MA', BLUE, { visible: false }),
    ],
    calc(x, p) {
      const down = new Uint8Array(x.n)
      const prev = p.prevClose === true
      for (let i = 0; i < x.n; i++) {
        const c = x.c[i]!
        if (prev ? i > 0 && c < x.c[i - 1]! : c < x.o[i]!) down[i] = 1
      }
      return { vol: x.v, ma: smaOf(x.v, p.maLen), down: { vol: down } }
    },
  },
  {
    id: 'obv',
    name: 'On Balance Volume',
    short: 'OBV',
    group: 'Volume',
    pane: true,
    inputs: [IN.sel('maType', 'Smoothing type', 'SMA', MA_TYPES), IN.int('maLen', 'Smoothing length', 14)],
    plots: [PL.line('obv', 'OBV', BLUE), PL.line('ma', 'Smoothing line', YELLOW, { visible: false })],
    calc(x, p, ta) {
      const obv = new Float64Array(x.n)
      let total = 0
      for (let i = 1; i < x.n; i++) {
        const d = x.c[i]! - x.c[i - 1]!
        if (d > 0) total += x.v[i]!
        else if (d < 0) total -= x.v[i]!
        obv[i] = total
      }
      return { obv, ma: ta.ma(p.maType, obv, p.maLen, x.v) }
    },
  },
  {
    id: 'ad',
    name: 'Accumulation/Distribution',
    short: 'Accum/Dist',
    group: 'Volume',
    pane: true,
    plots: [PL.line('ad', 'Accumulation/Distribution', '#999915')],
    calc: (x) => ({ ad: accumulation(x) }),
  },
  {
    id: 'cmf',
    name: 'Chaikin Money Flow',
    short: 'CMF',
    group: 'Volume',
    pane: true,
    inputs: [IN.int('len', 'Length', 20)],
    plots: [PL.line('cmf', 'CMF', GREEN)],
    hlines: [zeroLine()],
    calc(x, p) {
      const cmf = sumOwn(moneyFlowVolume(x).slice(), p.len)
      const vol = sumOwn(x.v.slice(), p.len)
      for (let i = 0; i < x.n; i++) {
        const v = vol[i]!
        // No volume in the window: no money flow, not an infinite or undefined one.
        cmf[i] = v === 0 ? NaN : cmf[i]! / v
      }
      return { cmf }
    },
  },
  {
    id: 'chaikin-osc',
    name: 'Chaikin Oscillator',
    short: 'Chaikin Osc',
    group: 'Volume',
    pane: true,
    inputs: [IN.int('fast', 'Fast length', 3), IN.int('slow', 'Slow length', 10)],
    plots: [PL.line('osc', 'Chaikin Oscillator', '#EC407A')],
    calc(x, p) {
      const ad = accumulation(x)
      const osc = emaOf(ad, p.fast).slice()
      const slow = emaOf(ad, p.slow)
      for (let i = 0; i < x.n; i++) osc[i] = osc[i]! - slow[i]!
      return { osc }
    },
  },
  {
    id: 'mfi',
    name: 'Money Flow Index',
    short: 'MFI',
    group: 'Volume',
    pane: true,
    inputs: [IN.int('len', 'Length', 14)],
    plots: [PL.line('mfi', 'MFI', PURPLE)],
    hlines: [HL('overbought', 'Overbought', 80), HL('oversold', 'Oversold', 20)],
    fills: [FL('band', 'Background', 'overbought', 'oversold', 'rgba(126,87,194,0.1)')],
    range: [0, 100],
    calc: (x, p, ta) => ({ mfi: ta.mfi(x.hlc3, x.v, p.len) }),
  },
  {
    id: 'pvt',
    name: 'Price Volume Trend',
    short: 'PVT',
    group: 'Volume',
    pane: true,
    plots: [PL.line('pvt', 'PVT', BLUE)],
    calc(x) {
      const pvt = new Float64Array(x.n)
      let total = 0
      for (let i = 1; i < x.n; i++) {
        const pc = x.c[i - 1]!
        // After a close of 0 the relative change has no value: the total skips that bar.
        if (pc !== 0) total += ((x.c[i]! - pc) / pc) * x.v[i]!
        pvt[i] = total
      }
      return { pvt }
    },
  },
  {
    id: 'efi',
    name: 'Elder Force Index',
    short: 'EFI',
    group: 'Volume',
    pane: true,
    inputs: [IN.int('len', 'Length', 13)],
    plots: [PL.line('efi', 'Elder Force Index', RED)],
    calc(x, p) {
      const force = new Float64Array(x.n)
      force[0] = NaN
      for (let i = 1; i < x.n; i++) force[i] = (x.c[i]! - x.c[i - 1]!) * x.v[i]!
      return { efi: emaOwn(force, p.len) }
    },
  },
]

declare module '../scripts/types' {
  interface QZNamespace {
    moneyFlowVolume?: typeof moneyFlowVolume
  }
}

export const builtinsVolumeScript = definitionScript('indicators/builtins-volume.js', defs, (QZ) => {
  QZ.moneyFlowVolume = moneyFlowVolume
})

// Trend strength in its own pane: choppiness and Wilder's directional movement.

import { FL, HL, IN, PL, type DefinitionInput } from './registry'
import { length, rma, rmaOwn, sumOwn } from './ta'
import type { BarData, Series } from './types'
import {
  BLUE,
  BLUE_FILL,
  L,
  MIDDLE,
  OFF,
  OFFSET,
  ORANGE,
  RED,
  atrOf,
  definitionScript,
  highestOf,
  lowestOf,
  shared,
  trOf,
} from './builtins-common'

type Directional = { adx: Series; plus: Series; minus: Series }

/** ADX with +DI and −DI (shared by ADX and DMI); the ratio is 0 where +DI + −DI is 0. */
export function directional(x: BarData, diLen: unknown, adxLen: unknown): Directional {
  return shared(x, 'directional ' + length(diLen) + ' ' + length(adxLen), () => directionalOf(x, diLen, adxLen))
}

function directionalOf(x: BarData, diLen: unknown, adxLen: unknown): Directional {
  const plusDm = new Float64Array(x.n)
  const minusDm = new Float64Array(x.n)
  for (let i = 1; i < x.n; i++) {
    const up = x.h[i]! - x.h[i - 1]!
    const down = x.l[i - 1]! - x.l[i]!
    plusDm[i] = up > down && up > 0 ? up : 0
    minusDm[i] = down > up && down > 0 ? down : 0
  }
  const range = atrOf(x, diLen)
  const plus = rmaOwn(plusDm, diLen)
  const minus = rmaOwn(minusDm, diLen)
  const adx = new Float64Array(x.n)
  for (let i = 0; i < x.n; i++) {
    const r = range[i]!
    const p = (100 * plus[i]!) / r
    const m = (100 * minus[i]!) / r
    plus[i] = p
    minus[i] = m
    const total = p + m
    adx[i] = total === 0 ? 0 : Math.abs(p - m) / total
  }
  rmaOwn(adx, adxLen)
  for (let i = 0; i < x.n; i++) adx[i] = 100 * adx[i]!
  return { adx, plus, minus }
}

const dmiInputs = [IN.int('adxLen', 'ADX smoothing', 14), IN.int('diLen', 'DI length', 14)]

const defs: DefinitionInput[] = [
  {
    id: 'chop',
    name: 'Choppiness Index',
    short: 'CHOP',
    group: 'Trend',
    pane: true,
    inputs: [IN.int('len', 'Length', 14), OFFSET],
    plots: [PL.line('chop', 'CHOP', BLUE)],
    hlines: [
      HL('upper', 'Upper band', 61.8),
      HL('middle', 'Middle band', 50, MIDDLE),
      HL('lower', 'Lower band', 38.2),
    ],
    fills: [FL('band', 'Background', 'upper', 'lower', BLUE_FILL)],
    calc(x, p) {
      const n = L(p.len)
      const chop = sumOwn(rma(trOf(x), 1), n)
      const hh = highestOf(x.h, n)
      const ll = lowestOf(x.l, n)
      const scale = Math.log10(n)
      for (let i = 0; i < x.n; i++) {
        const v = (100 * Math.log10(chop[i]! / (hh[i]! - ll[i]!))) / scale
        // A window without range (or a length of 1) has no choppiness, not an infinite one.
        chop[i] = v - v === 0 ? v : NaN
      }
      return { chop, offsets: { chop: OFF(p.offset) } }
    },
  },
  {
    id: 'adx',
    name: 'Average Directional Index',
    short: 'ADX',
    group: 'Trend',
    pane: true,
    inputs: dmiInputs,
    plots: [PL.line('adx', 'ADX', RED)],
    calc: (x, p) => ({ adx: directional(x, p.diLen, p.adxLen).adx }),
  },
  {
    id: 'dmi',
    name: 'Directional Movement Index',
    short: 'DMI',
    group: 'Trend',
    pane: true,
    inputs: dmiInputs,
    plots: [PL.line('adx', 'ADX', RED), PL.line('plus', '+DI', BLUE), PL.line('minus', '-DI', ORANGE)],
    calc: (x, p) => ({ ...directional(x, p.diLen, p.adxLen) }),
  },
]

export const builtinsTrendScript = definitionScript('indicators/builtins-trend.js', defs)

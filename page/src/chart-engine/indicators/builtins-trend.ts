// Trend strength in its own pane: choppiness, Wilder's directional movement and Aroon.

import { FL, HL, IN, PL, type DefinitionInput } from './registry'
import { highestbars, length, lowestbars, rma, rmaOwn, sumOwn } from './ta'
import type { BarData, Series } from './types'
import {
  BLUE,
  BLUE_FILL,
  L,
  MIDDLE,
  ORANGE as AROON_UP,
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

/** Bars since the highest high and the lowest low over length + 1 bars (0 or negative). */
function aroonBars(x: BarData, len: unknown): { up: Series; down: Series } {
  const n = L(len)
  return shared(x, 'aroon ' + n, () => ({ up: highestbars(x.h, n + 1), down: lowestbars(x.l, n + 1) }))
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
  {
    id: 'aroon',
    name: 'Aroon',
    group: 'Trend',
    pane: true,
    inputs: [IN.int('len', 'Length', 14)],
    plots: [PL.line('aroonUp', 'Aroon Up', AROON_UP), PL.line('aroonDown', 'Aroon Down', BLUE)],
    range: [0, 100],
    calc(x, p) {
      const n = L(p.len)
      const bars = aroonBars(x, n)
      const aroonUp = new Float64Array(x.n)
      const aroonDown = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) {
        aroonUp[i] = (100 * (bars.up[i]! + n)) / n
        aroonDown[i] = (100 * (bars.down[i]! + n)) / n
      }
      return { aroonUp, aroonDown }
    },
  },
  {
    id: 'aroon-osc',
    name: 'Aroon Oscillator',
    short: 'Aroon Osc',
    group: 'Trend',
    pane: true,
    inputs: [IN.int('len', 'Length', 14)],
    plots: [PL.line('osc', 'Aroon Oscillator', BLUE)],
    hlines: [
      HL('upper', 'Upper level', 90),
      HL('middle', 'Middle level', 0, MIDDLE),
      HL('lower', 'Lower level', -90),
    ],
    fills: [FL('band', 'Background', 'upper', 'lower', 'rgba(33,150,243,0.06)')],
    range: [-100, 100],
    calc(x, p) {
      const n = L(p.len)
      const bars = aroonBars(x, n)
      const osc = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) osc[i] = (100 * (bars.up[i]! - bars.down[i]!)) / n
      return { osc }
    },
  },
]

export const builtinsTrendScript = definitionScript('indicators/builtins-trend.js', defs)

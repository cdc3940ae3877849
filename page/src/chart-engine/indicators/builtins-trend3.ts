// Trend stops and measures: Chande Kroll stop, volatility stop, chop zone, trend strength and the
// time weighted average price.

import { IN, PL, type DefinitionInput } from './registry'
import { blank, correlation, highest, lowest } from './ta'
import type { BarData, Series } from './types'
import {
  BLUE,
  L,
  N,
  ORANGE,
  RED,
  S,
  TEAL,
  atrOf,
  definitionScript,
  emaOf,
  highestOf,
  lowestOf,
  periodsOf,
  shared,
  zeroLine,
} from './builtins-common'

/** Anchor periods of the session-anchored averages: a UTC day, a week from Monday, a month. */
export const ANCHOR_PERIODS = ['Session', 'Week', 'Month'] as const

export function anchorCode(anchor: unknown): 'D' | 'W' | 'M' | 'Q' | 'Y' {
  switch (anchor) {
    case 'Week':
      return 'W'
    case 'Month':
      return 'M'
    case 'Quarter':
      return 'Q'
    case 'Year':
      return 'Y'
    default:
      return 'D'
  }
}

/** 1 on each bar that opens a new period (the first bar included). */
export function periodStarts(x: BarData, code: unknown): Uint8Array {
  return shared(x, 'period starts ' + String(code), () => {
    const out = new Uint8Array(x.n)
    for (const q of periodsOf(x, code)) out[q.a] = 1
    return out
  })
}

/** The volatility stop and whether each bar is in an up trend, from the first bar with an ATR. */
export function volatilityStop(x: BarData, src: Series, len: unknown, mult: number): { stop: Series; down: Uint8Array } {
  const atr = atrOf(x, len)
  const n = x.n
  const stop = blank(n)
  const down = new Uint8Array(n)
  let up = true
  let hi = NaN
  let lo = NaN
  let st = NaN
  let started = false
  for (let i = 0; i < n; i++) {
    const a = atr[i]!
    if (!Number.isFinite(a)) continue
    const w = a * mult
    const s = src[i]!
    if (!started) {
      hi = lo = s
      st = s - w
      started = true
    } else {
      if (s > hi) hi = s
      if (s < lo) lo = s
      st = up ? Math.max(st, hi - w) : Math.min(st, lo + w)
    }
    const nowUp = s - st >= 0
    if (nowUp !== up) {
      // A flip: the extremes start again at the source.
      hi = lo = s
      st = nowUp ? s - w : s + w
      up = nowUp
    }
    stop[i] = st
    down[i] = up ? 0 : 1
  }
  return { stop, down }
}

const CHOP_ZONE = [
  ['#26C6DA', 'Turquoise (angle >= 5)'],
  ['#43A047', 'Dark green (3.57 to 5)'],
  ['#A5D6A7', 'Pale green (2.14 to 3.57)'],
  ['#009688', 'Lime (0.71 to 2.14)'],
  ['#D50000', 'Dark red (angle <= -5)'],
  ['#E91E63', 'Red (-5 to -3.57)'],
  ['#FF6D00', 'Orange (-3.57 to -2.14)'],
  ['#FFB74D', 'Light orange (-2.14 to -0.71)'],
  ['#FDD835', 'Yellow (flat)'],
] as const

function chopZoneIndex(angle: number): number {
  if (angle >= 5) return 0
  if (angle >= 3.57) return 1
  if (angle >= 2.14) return 2
  if (angle >= 0.71) return 3
  if (angle <= -5) return 4
  if (angle <= -3.57) return 5
  if (angle <= -2.14) return 6
  if (angle <= -0.71) return 7
  return 8
}

const defs: DefinitionInput[] = [
  {
    id: 'cks',
    name: 'Chande Kroll Stop',
    short: 'CKS',
    group: 'Trend',
    inputs: [IN.int('atrLen', 'ATR length', 10), IN.float('coef', 'ATR coefficient', 1), IN.int('stopLen', 'Stop length', 9)],
    plots: [PL.line('short', 'Stop short', RED), PL.line('long', 'Stop long', TEAL)],
    calc(x, p) {
      const atr = atrOf(x, p.atrLen)
      const hh = highestOf(x.h, p.atrLen)
      const ll = lowestOf(x.l, p.atrLen)
      const k = N(p.coef)
      const first = new Float64Array(x.n)
      const second = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) {
        first[i] = hh[i]! - k * atr[i]!
        second[i] = ll[i]! + k * atr[i]!
      }
      return { short: highest(first, p.stopLen), long: lowest(second, p.stopLen) }
    },
  },
  {
    id: 'vstop',
    name: 'Volatility Stop',
    short: 'VStop',
    group: 'Trend',
    inputs: [IN.int('len', 'Length', 20, { min: 2 }), IN.src(), IN.float('mult', 'Multiplier', 2, { min: 0.1 })],
    plots: [PL.cross('vstop', 'Volatility Stop', TEAL, { width: 2, colorDown: RED })],
    calc(x, p) {
      const { stop, down } = volatilityStop(x, S(p.src), p.len, N(p.mult))
      return { vstop: stop, down: { vstop: down } }
    },
  },
  {
    id: 'chop-zone',
    name: 'Chop Zone',
    group: 'Trend',
    pane: true,
    plots: [
      PL.cols('zone', 'Chop Zone', CHOP_ZONE[8][0], {
        palette: CHOP_ZONE.map((z) => z[0]),
        paletteTitles: CHOP_ZONE.map((z) => z[1]),
      }),
    ],
    calc(x) {
      const ema = emaOf(x.c, 34)
      const hh = highestOf(x.h, 30)
      const ll = lowestOf(x.l, 30)
      const hlc3 = x.hlc3
      const zone = blank(x.n)
      const ci = blank(x.n)
      for (let i = 1; i < x.n; i++) {
        const e0 = ema[i - 1]!
        const e1 = ema[i]!
        const range = hh[i]! - ll[i]!
        if (!Number.isFinite(e0) || !Number.isFinite(e1) || !(range > 0)) continue
        const y = ((e0 - e1) / hlc3[i]!) * (25 / range) * ll[i]!
        const deg = Math.round((Math.acos(1 / Math.sqrt(1 + y * y)) * 180) / Math.PI)
        zone[i] = 1
        ci[i] = chopZoneIndex(y > 0 ? -deg : deg)
      }
      return { zone, ci: { zone: ci } }
    },
  },
  {
    id: 'trend-strength',
    name: 'Trend Strength Index',
    short: 'Trend Strength',
    group: 'Trend',
    pane: true,
    inputs: [IN.int('len', 'Length', 14, { min: 2 }), IN.src()],
    plots: [PL.line('tsi', 'Trend Strength', BLUE)],
    hlines: [zeroLine()],
    range: [-1, 1],
    calc(x, p) {
      const index = shared(x, 'bar index', () => {
        const out = new Float64Array(x.n)
        for (let i = 0; i < x.n; i++) out[i] = i
        return out
      })
      return { tsi: correlation(S(p.src), index, L(p.len)) }
    },
  },
  {
    id: 'twap',
    name: 'Time Weighted Average Price',
    short: 'TWAP',
    group: 'Trend',
    inputs: [IN.sel('anchor', 'Anchor period', 'Session', ANCHOR_PERIODS), IN.src('src', 'Source', 'ohlc4')],
    plots: [PL.line('twap', 'TWAP', ORANGE, { width: 2 })],
    calc(x, p) {
      const s = S(p.src)
      const breaks = periodStarts(x, anchorCode(p.anchor))
      const twap = new Float64Array(x.n)
      let sum = 0
      let count = 0
      for (let i = 0; i < x.n; i++) {
        if (breaks[i]) {
          sum = 0
          count = 0
        }
        sum += s[i]!
        count++
        twap[i] = sum / count
      }
      return { twap, breaks }
    },
  },
]

export const builtinsTrend3Script = definitionScript('indicators/builtins-trend3.js', defs)

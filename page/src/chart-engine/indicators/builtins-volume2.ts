// More volume: ease of movement, Klinger, net volume, volume oscillators, positive and negative
// volume indices, VWAP, 24-hour volume and relative volume at time.

import { FL, HL, IN, PL, type DefinitionInput } from './registry'
import { blank, emaOwn, smaOwn } from './ta'
import type { BarData, Series } from './types'
import { ANCHOR_PERIODS, anchorCode, periodStarts } from './builtins-trend3'
import {
  BLUE,
  GREEN,
  L,
  N,
  ORANGE,
  RED,
  RED2,
  S,
  TEAL,
  TEAL2,
  barLength,
  definitionScript,
  emaOf,
  periodsOf,
} from './builtins-common'

const DAY_MS = 86_400_000

export const BAND_MODES = ['Standard Deviation', 'Percentage'] as const

/**
 * Volume-weighted average of a source from each start flag on: the average and the deviation of
 * the source about it (no value while the volume so far is 0).
 */
export function anchoredVwap(s: Series, v: Series, starts: ArrayLike<number>, from = 0): { vwap: Series; dev: Series } {
  const n = s.length
  const vwap = blank(n)
  const dev = blank(n)
  let sv = 0
  let svv = 0
  let vol = 0
  for (let i = from; i < n; i++) {
    if (starts[i]) {
      sv = 0
      svv = 0
      vol = 0
    }
    const x = s[i]!
    const w = v[i]!
    sv += x * w
    svv += x * x * w
    vol += w
    if (vol === 0) continue
    const mean = sv / vol
    vwap[i] = mean
    dev[i] = Math.sqrt(Math.max(0, svv / vol - mean * mean))
  }
  return { vwap, dev }
}

/** A band around the VWAP: the deviation times k, or k percent of the VWAP. */
export function vwapBand(vwap: Series, dev: Series, mode: unknown, k: number, sign: 1 | -1): Series {
  const out = new Float64Array(vwap.length)
  const pct = mode === 'Percentage'
  for (let i = 0; i < vwap.length; i++) {
    const half = pct ? (vwap[i]! * k) / 100 : dev[i]! * k
    out[i] = vwap[i]! + sign * half
  }
  return out
}

/** 100·(fast − slow) / slow of two exponential averages of the volume; NaN where slow is 0. */
function volumeOscillator(x: BarData, fast: unknown, slow: unknown): Series {
  const out = emaOf(x.v, fast).slice()
  const s = emaOf(x.v, slow)
  for (let i = 0; i < x.n; i++) {
    const d = s[i]!
    out[i] = d === 0 ? NaN : (100 * (out[i]! - d)) / d
  }
  return out
}

/** The positive (rising volume) or negative (falling volume) volume index from 1000. */
function volumeIndex(x: BarData, rising: boolean): Series {
  const out = new Float64Array(x.n)
  if (x.n === 0) return out
  let index = 1000
  out[0] = index
  for (let i = 1; i < x.n; i++) {
    const dv = x.v[i]! - x.v[i - 1]!
    const pc = x.c[i - 1]!
    // After a close of 0 the relative change has no value: the index stays.
    if ((rising ? dv > 0 : dv < 0) && pc !== 0) index += (index * (x.c[i]! - pc)) / pc
    out[i] = index
  }
  return out
}

function volumeIndexDef(id: 'pvi' | 'nvi', name: string, short: string): DefinitionInput {
  return {
    id,
    name,
    short,
    group: 'Volume',
    pane: true,
    inputs: [IN.int('emaLen', 'EMA length', 255)],
    plots: [PL.line('index', short, BLUE), PL.line('ema', short + '-based EMA', ORANGE)],
    calc(x, p) {
      const index = volumeIndex(x, id === 'pvi')
      return { index, ema: emaOwn(index.slice(), p.emaLen) }
    },
  }
}

const defs: DefinitionInput[] = [
  {
    id: 'eom',
    name: 'Ease of Movement',
    short: 'EOM',
    group: 'Volume',
    pane: true,
    inputs: [IN.int('len', 'Length', 14), IN.int('div', 'Divisor', 10000, { max: 1_000_000_000 })],
    plots: [PL.line('eom', 'EOM', GREEN)],
    calc(x, p) {
      const div = N(p.div)
      const hl2 = x.hl2
      const term = blank(x.n)
      for (let i = 1; i < x.n; i++) {
        const v = x.v[i]!
        term[i] = v === 0 ? 0 : (div * (hl2[i]! - hl2[i - 1]!) * (x.h[i]! - x.l[i]!)) / v
      }
      return { eom: smaOwn(term, p.len) }
    },
  },
  {
    id: 'klinger',
    name: 'Klinger Oscillator',
    short: 'KVO',
    group: 'Volume',
    pane: true,
    inputs: [IN.int('fast', 'Fast length', 34), IN.int('slow', 'Slow length', 55), IN.int('signal', 'Signal length', 13)],
    plots: [PL.line('kvo', 'Klinger Oscillator', BLUE), PL.line('signal', 'Signal', GREEN)],
    calc(x, p) {
      const hlc3 = x.hlc3
      const sv = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) sv[i] = i > 0 && hlc3[i]! < hlc3[i - 1]! ? -x.v[i]! : x.v[i]!
      const kvo = emaOf(sv, p.fast).slice()
      const slow = emaOf(sv, p.slow)
      for (let i = 0; i < x.n; i++) kvo[i] = kvo[i]! - slow[i]!
      return { kvo, signal: emaOwn(kvo.slice(), p.signal) }
    },
  },
  {
    id: 'net-volume',
    name: 'Net Volume',
    short: 'Net Vol',
    group: 'Volume',
    pane: true,
    plots: [PL.line('net', 'Net Volume', BLUE)],
    calc(x) {
      const net = new Float64Array(x.n)
      for (let i = 1; i < x.n; i++) {
        const d = x.c[i]! - x.c[i - 1]!
        net[i] = d > 0 ? x.v[i]! : d < 0 ? -x.v[i]! : 0
      }
      return { net }
    },
  },
  {
    id: 'vol-osc',
    name: 'Volume Oscillator',
    short: 'Volume Osc',
    group: 'Volume',
    pane: true,
    inputs: [IN.int('short', 'Short length', 5), IN.int('long', 'Long length', 10)],
    plots: [PL.line('osc', 'Volume Osc', BLUE)],
    calc: (x, p) => ({ osc: volumeOscillator(x, p.short, p.long) }),
  },
  volumeIndexDef('pvi', 'Positive Volume Index', 'PVI'),
  volumeIndexDef('nvi', 'Negative Volume Index', 'NVI'),
  {
    id: 'pvo',
    name: 'Percentage Volume Oscillator',
    short: 'PVO',
    group: 'Volume',
    pane: true,
    inputs: [IN.int('short', 'Short length', 12), IN.int('long', 'Long length', 26), IN.int('signal', 'Signal length', 9)],
    plots: [
      PL.line('pvo', 'PVO', BLUE),
      PL.line('signal', 'Signal', ORANGE),
      PL.cols('hist', 'Histogram', TEAL2, { colorDown: RED2 }),
    ],
    calc(x, p) {
      const pvo = volumeOscillator(x, p.short, p.long)
      const signal = emaOwn(pvo.slice(), p.signal)
      const hist = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) hist[i] = pvo[i]! - signal[i]!
      return { pvo, signal, hist }
    },
  },
  {
    id: 'vwap',
    name: 'Volume Weighted Average Price',
    short: 'VWAP',
    group: 'Volume',
    inputs: [
      IN.sel('anchor', 'Anchor period', 'Session', ANCHOR_PERIODS),
      IN.src('src', 'Source', 'hlc3'),
      IN.sel('mode', 'Bands calculation mode', 'Standard Deviation', BAND_MODES),
      IN.float('mult', 'Bands multiplier #1', 1, { min: 0 }),
    ],
    plots: [
      PL.linebr('vwap', 'VWAP', BLUE),
      PL.linebr('upper', 'Upper band #1', TEAL),
      PL.linebr('lower', 'Lower band #1', TEAL),
    ],
    fills: [FL('band', 'Bands fill #1', 'upper', 'lower', 'rgba(76,175,80,0.1)')],
    calc(x, p) {
      const breaks = periodStarts(x, anchorCode(p.anchor))
      const { vwap, dev } = anchoredVwap(S(p.src), x.v, breaks)
      const k = N(p.mult)
      return {
        vwap,
        upper: vwapBand(vwap, dev, p.mode, k, 1),
        lower: vwapBand(vwap, dev, p.mode, k, -1),
        breaks,
      }
    },
  },
  {
    id: 'vol-24h',
    name: '24-hour Volume',
    short: '24h Vol',
    group: 'Volume',
    pane: true,
    plots: [PL.cols('vol', '24h Volume', 'rgba(41,98,255,0.6)')],
    calc(x) {
      const out = blank(x.n)
      if (x.n === 0) return { vol: out }
      // Shown once the chart reaches back a day, less the bar that ends it.
      const from = x.t[0]! + DAY_MS - barLength(x)
      let sum = 0
      let j = 0
      for (let i = 0; i < x.n; i++) {
        const t = x.t[i]!
        sum += x.v[i]!
        while (x.t[j]! <= t - DAY_MS) sum -= x.v[j++]!
        if (t >= from) out[i] = sum
      }
      return { vol: out }
    },
  },
  {
    id: 'rvat',
    name: 'Relative Volume at Time',
    short: 'RelVol',
    group: 'Volume',
    pane: true,
    inputs: [IN.int('len', 'Length', 10, { max: 100 }), IN.sel('mode', 'Calculation mode', 'Cumulative', ['Cumulative', 'Regular'])],
    plots: [PL.cols('rvat', 'Relative Volume', TEAL, { colorDown: RED })],
    hlines: [HL('one', 'Level', 1)],
    calc(x, p) {
      const len = L(p.len)
      const cumulative = p.mode !== 'Regular'
      const rvat = blank(x.n)
      const down = new Uint8Array(x.n)
      // The days' volumes at each time of day, in day order: a bar looks back only at the days
      // that had a bar at its own time.
      const slots = new Map<number, { days: number[]; values: number[] }>()
      periodsOf(x, 'D').forEach((d, k) => {
        const start = Math.floor(x.t[d.a]! / DAY_MS) * DAY_MS
        let acc = 0
        for (let i = d.a; i <= d.b; i++) {
          acc = cumulative ? acc + x.v[i]! : x.v[i]!
          const tau = x.t[i]! - start
          let slot = slots.get(tau)
          if (!slot) slots.set(tau, (slot = { days: [], values: [] }))
          if (k >= len) {
            let j = slot.days.length
            while (j > 0 && slot.days[j - 1]! >= k - len) j--
            let sum = 0
            for (let q = j; q < slot.days.length; q++) sum += slot.values[q]!
            const count = slot.days.length - j
            if (count > 0 && sum !== 0) {
              const value = acc / (sum / count)
              rvat[i] = value
              if (value < 1) down[i] = 1
            }
          }
          slot.days.push(k)
          slot.values.push(acc)
        }
      })
      return { rvat, down: { rvat: down } }
    },
  },
]

export const builtinsVolume2Script = definitionScript('indicators/builtins-volume2.js', defs)

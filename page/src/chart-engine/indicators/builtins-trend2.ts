// Trend overlays and panes: parabolic SAR, supertrend, vortex, Ichimoku, the alligator, the zig
// zag and the linear regression channel.

import { FL, IN, PL, type DefinitionInput } from './registry'
import { blank, rma } from './ta'
import type { BarData, Series } from './types'
import { BLUE, L, N, RED, S, TEAL, atrOf, definitionScript, highestOf, lowestOf, trOf } from './builtins-common'

/** Wilder's parabolic SAR from the first two bars on; NaN on the first. */
export function parabolicSar(x: BarData, start: number, inc: number, max: number): Series {
  const { h, l, c } = x
  const n = x.n
  const out = blank(n)
  if (n < 2) return out
  let up = c[1]! >= c[0]!
  let ep = up ? Math.max(h[0]!, h[1]!) : Math.min(l[0]!, l[1]!)
  let sar = up ? Math.min(l[0]!, l[1]!) : Math.max(h[0]!, h[1]!)
  let af = start
  out[1] = sar
  for (let i = 2; i < n; i++) {
    sar += af * (ep - sar)
    if (up) {
      sar = Math.min(sar, l[i - 1]!, l[i - 2]!)
      if (l[i]! < sar) {
        up = false
        sar = ep
        ep = l[i]!
        af = start
      } else if (h[i]! > ep) {
        ep = h[i]!
        af = Math.min(af + inc, max)
      }
    } else {
      sar = Math.max(sar, h[i - 1]!, h[i - 2]!)
      if (h[i]! > sar) {
        up = true
        sar = ep
        ep = h[i]!
        af = start
      } else if (l[i]! < ep) {
        ep = l[i]!
        af = Math.min(af + inc, max)
      }
    }
    out[i] = sar
  }
  return out
}

/** The supertrend line and its direction (−1 up, 1 down) from the first bar with an ATR. */
export function supertrend(x: BarData, atrLen: unknown, factor: number): { line: Series; dir: Series } {
  const atr = atrOf(x, atrLen)
  const hl2 = x.hl2
  const c = x.c
  const n = x.n
  const line = blank(n)
  const dir = blank(n)
  let upper = NaN
  let lower = NaN
  let d = 1
  let started = false
  for (let i = 0; i < n; i++) {
    const a = atr[i]!
    if (!Number.isFinite(a)) continue
    const up = hl2[i]! + factor * a
    const lo = hl2[i]! - factor * a
    if (!started) {
      upper = up
      lower = lo
      d = 1
      started = true
    } else {
      const pc = c[i - 1]!
      lower = lo > lower || pc < lower ? lo : lower
      upper = up < upper || pc > upper ? up : upper
      // Down (1) follows the upper band and turns up on a close above it; up follows the lower.
      if (d === 1) d = c[i]! > upper ? -1 : 1
      else d = c[i]! < lower ? 1 : -1
    }
    line[i] = d === -1 ? lower : upper
    dir[i] = d
  }
  return { line, dir }
}

/** The middle of the highest high and the lowest low over a length. */
function donchian(x: BarData, len: unknown): Series {
  const hh = highestOf(x.h, len)
  const ll = lowestOf(x.l, len)
  const out = new Float64Array(x.n)
  for (let i = 0; i < x.n; i++) out[i] = (hh[i]! + ll[i]!) / 2
  return out
}

const defs: DefinitionInput[] = [
  {
    id: 'psar',
    name: 'Parabolic SAR',
    short: 'SAR',
    group: 'Trend',
    inputs: [
      IN.float('start', 'Start', 0.02, { min: 0.001, step: 0.001 }),
      IN.float('inc', 'Increment', 0.02, { min: 0.001, step: 0.001 }),
      IN.float('max', 'Max value', 0.2, { min: 0.01, step: 0.01 }),
    ],
    plots: [PL.cross('sar', 'Parabolic SAR', BLUE, { width: 2 })],
    calc: (x, p) => ({ sar: parabolicSar(x, N(p.start), N(p.inc), N(p.max)) }),
  },
  {
    id: 'supertrend',
    name: 'Supertrend',
    group: 'Trend',
    inputs: [IN.int('atrLen', 'ATR length', 10), IN.float('factor', 'Factor', 3, { min: 0.01 })],
    plots: [
      PL.linebr('up', 'Up trend', TEAL, { width: 2 }),
      PL.linebr('dn', 'Down trend', RED, { width: 2 }),
      PL.line('body', 'Body middle', BLUE, { visible: false, helper: true }),
    ],
    fills: [
      FL('upFill', 'Up trend background', 'body', 'up', 'rgba(8,153,129,0.1)'),
      FL('dnFill', 'Down trend background', 'body', 'dn', 'rgba(242,54,69,0.1)'),
    ],
    calc(x, p) {
      const { line, dir } = supertrend(x, p.atrLen, N(p.factor))
      const up = blank(x.n)
      const dn = blank(x.n)
      const body = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) {
        if (dir[i] === -1) up[i] = line[i]!
        else if (dir[i] === 1) dn[i] = line[i]!
        body[i] = (x.o[i]! + x.c[i]!) / 2
      }
      return { up, dn, body }
    },
  },
  {
    id: 'vortex',
    name: 'Vortex Indicator',
    short: 'VI',
    group: 'Trend',
    pane: true,
    inputs: [IN.int('len', 'Length', 14, { min: 2 })],
    plots: [PL.line('plus', 'VI +', BLUE), PL.line('minus', 'VI -', '#E91E63')],
    calc(x, p, ta) {
      const n = L(p.len)
      const vmp = blank(x.n)
      const vmm = blank(x.n)
      for (let i = 1; i < x.n; i++) {
        vmp[i] = Math.abs(x.h[i]! - x.l[i - 1]!)
        vmm[i] = Math.abs(x.l[i]! - x.h[i - 1]!)
      }
      const range = ta.sum(trOf(x), n)
      const plus = ta.sum(vmp, n)
      const minus = ta.sum(vmm, n)
      for (let i = 0; i < x.n; i++) {
        const r = range[i]!
        // A window without any true range has no vortex (not an infinite one).
        plus[i] = r === 0 ? NaN : plus[i]! / r
        minus[i] = r === 0 ? NaN : minus[i]! / r
      }
      return { plus, minus }
    },
  },
  {
    id: 'ichimoku',
    name: 'Ichimoku Cloud',
    short: 'Ichimoku',
    group: 'Trend',
    inputs: [
      IN.int('conv', 'Conversion line length', 9),
      IN.int('base', 'Base line length', 26),
      IN.int('spanB', 'Leading span B length', 52),
      IN.int('lag', 'Lagging span', 26),
    ],
    plots: [
      PL.line('conv', 'Conversion Line', '#2962FF'),
      PL.line('base', 'Base Line', '#B71C1C'),
      PL.line('lagging', 'Lagging Span', '#43A047'),
      PL.line('spanA', 'Leading Span A', '#A5D6A7'),
      PL.line('spanB', 'Leading Span B', '#EF9A9A'),
    ],
    fills: [FL('cloud', 'Cloud', 'spanA', 'spanB', 'rgba(67,160,71,0.1)', { colorDown: 'rgba(244,67,54,0.1)' })],
    calc(x, p) {
      const conv = donchian(x, p.conv)
      const base = donchian(x, p.base)
      const spanA = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) spanA[i] = (conv[i]! + base[i]!) / 2
      // The leading spans stand lagging − 1 bars ahead, the lagging span as far behind.
      const shift = L(p.lag) - 1
      return {
        conv,
        base,
        lagging: x.c,
        spanA,
        spanB: donchian(x, p.spanB),
        offsets: { spanA: shift, spanB: shift, lagging: -shift },
      }
    },
  },
  {
    id: 'alligator',
    name: 'Williams Alligator',
    short: 'Alligator',
    group: 'Trend',
    inputs: [
      IN.int('jawLen', 'Jaw length', 13),
      IN.int('teethLen', 'Teeth length', 8),
      IN.int('lipsLen', 'Lips length', 5),
      IN.int('jawOff', 'Jaw offset', 8, { min: -500, max: 500 }),
      IN.int('teethOff', 'Teeth offset', 5, { min: -500, max: 500 }),
      IN.int('lipsOff', 'Lips offset', 3, { min: -500, max: 500 }),
    ],
    plots: [PL.line('jaw', 'Jaw', '#2962FF'), PL.line('teeth', 'Teeth', '#E91E63'), PL.line('lips', 'Lips', '#66BB6A')],
    calc(x, p) {
      const off = (v: unknown) => (Number.isFinite(N(v)) ? Math.round(N(v)) : 0)
      return {
        jaw: rma(x.hl2, p.jawLen),
        teeth: rma(x.hl2, p.teethLen),
        lips: rma(x.hl2, p.lipsLen),
        offsets: { jaw: off(p.jawOff), teeth: off(p.teethOff), lips: off(p.lipsOff) },
      }
    },
  },
  {
    id: 'zigzag',
    name: 'Zig Zag',
    short: 'ZigZag',
    group: 'Trend',
    inputs: [IN.float('dev', 'Price deviation %', 5, { min: 0.01 }), IN.int('depth', 'Pivot legs', 10, { min: 2 })],
    plots: [PL.line('zigzag', 'Zig Zag', BLUE, { width: 2 })],
    calc(x, p, ta) {
      const zigzag = blank(x.n)
      for (const pv of ta.zigzag(x, N(p.dev), N(p.depth))) zigzag[pv.i] = pv.p
      return { zigzag }
    },
  },
  {
    id: 'lrc',
    name: 'Linear Regression Channel',
    short: 'LinReg',
    group: 'Trend',
    inputs: [
      IN.int('count', 'Count', 100, { min: 2 }),
      IN.float('upDev', 'Upper deviation', 2, { min: 0 }),
      IN.float('loDev', 'Lower deviation', 2, { min: 0 }),
      IN.src(),
    ],
    plots: [PL.line('base', 'Base', RED, { width: 2 }), PL.line('upper', 'Upper', BLUE), PL.line('lower', 'Lower', BLUE)],
    fills: [
      FL('upFill', 'Fill above', 'upper', 'base', 'rgba(33,150,243,0.1)'),
      FL('loFill', 'Fill below', 'base', 'lower', 'rgba(242,54,69,0.1)'),
    ],
    calc(x, p) {
      const s = S(p.src)
      const base = blank(x.n)
      const upper = blank(x.n)
      const lower = blank(x.n)
      const m = Math.min(L(p.count), x.n)
      if (m < 2) return { base, upper, lower }
      // Least squares over the last m bars, x = 0 for the oldest.
      const first = x.n - m
      let sx = 0
      let sy = 0
      let sxy = 0
      let sxx = 0
      for (let k = 0; k < m; k++) {
        const y = s[first + k]!
        sx += k
        sy += y
        sxy += k * y
        sxx += k * k
      }
      const slope = (m * sxy - sx * sy) / (m * sxx - sx * sx)
      const icept = (sy - slope * sx) / m
      let ss = 0
      for (let k = 0; k < m; k++) {
        const r = s[first + k]! - (icept + slope * k)
        ss += r * r
      }
      const dev = Math.sqrt(ss / m)
      const up = N(p.upDev) * dev
      const lo = N(p.loDev) * dev
      for (let k = 0; k < m; k++) {
        const b = icept + slope * k
        base[first + k] = b
        upper[first + k] = b + up
        lower[first + k] = b - lo
      }
      return { base, upper, lower }
    },
  },
]

export const builtinsTrend2Script = definitionScript('indicators/builtins-trend2.js', defs)

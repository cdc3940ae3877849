// Volatility in its own pane: relative volatility, average true range, standard deviation,
// historical volatility, ulcer and mass indices, standard error.

import { HL, IN, PL, type DefinitionInput } from './registry'
import { emaOwn, smaOwn, sumOwn } from './ta'
import { BLUE, OFF, OFFSET, S, definitionScript, maOf, stdevOf, trOf } from './builtins-common'

/** Annualising factor of historical volatility: hours in a year, whatever the chart's timeframe. */
const HV_FACTOR = Math.sqrt(365 * 24)

const defs: DefinitionInput[] = [
  {
    id: 'rvi',
    name: 'Relative Volatility Index',
    short: 'RVI',
    group: 'Volatility',
    pane: true,
    inputs: [IN.int('len', 'Length', 10), IN.src(), OFFSET],
    plots: [PL.line('rvi', 'RVI', BLUE)],
    hlines: [HL('upper', 'Upper band', 80), HL('lower', 'Lower band', 20)],
    range: [0, 100],
    calc(x, p, ta) {
      const s = S(p.src)
      const sd = ta.stdev(s, p.len)
      const d = ta.change(s)
      for (let i = 0; i < x.n; i++) {
        const v = d[i]!
        d[i] = v <= 0 ? sd[i]! : 0
        sd[i] = v > 0 ? sd[i]! : 0
      }
      const rvi = emaOwn(sd, 14)
      const dn = emaOwn(d, 14)
      for (let i = 0; i < x.n; i++) {
        const u = rvi[i]!
        rvi[i] = (100 * u) / (u + dn[i]!)
      }
      return { rvi, offsets: { rvi: OFF(p.offset) } }
    },
  },
  {
    id: 'atr',
    name: 'Average True Range',
    short: 'ATR',
    group: 'Volatility',
    pane: true,
    inputs: [IN.int('len', 'Length', 14), IN.sel('smoothing', 'Smoothing', 'RMA', ['RMA', 'SMA', 'EMA', 'WMA'])],
    plots: [PL.line('atr', 'ATR', '#B71C1C')],
    calc: (x, p) => ({ atr: maOf(p.smoothing, trOf(x), p.len) }),
  },
  {
    id: 'stdev',
    name: 'Standard Deviation',
    short: 'StdDev',
    group: 'Volatility',
    pane: true,
    inputs: [IN.int('len', 'Length', 20), IN.src()],
    plots: [PL.line('stdev', 'StdDev', BLUE)],
    calc: (_x, p) => ({ stdev: stdevOf(S(p.src), p.len) }),
  },
  {
    id: 'hv',
    name: 'Historical Volatility',
    short: 'HV',
    group: 'Volatility',
    pane: true,
    inputs: [IN.int('len', 'Length', 10)],
    plots: [PL.line('hv', 'HV', BLUE)],
    calc(x, p, ta) {
      const r = new Float64Array(x.n)
      r[0] = NaN
      for (let i = 1; i < x.n; i++) r[i] = Math.log(x.c[i]! / x.c[i - 1]!)
      const hv = ta.stdev(r, p.len)
      for (let i = 0; i < x.n; i++) hv[i] = 100 * hv[i]! * HV_FACTOR
      return { hv }
    },
  },
  {
    id: 'ulcer',
    name: 'Ulcer Index',
    short: 'Ulcer',
    group: 'Volatility',
    pane: true,
    inputs: [IN.src(), IN.int('len', 'Length', 14)],
    plots: [PL.line('ulcer', 'Ulcer Index', BLUE)],
    calc(x, p, ta) {
      const s = S(p.src)
      const dd2 = ta.highest(s, p.len)
      for (let i = 0; i < x.n; i++) {
        const hi = dd2[i]!
        const dd = hi === 0 ? NaN : (100 * (s[i]! - hi)) / hi
        dd2[i] = dd * dd
      }
      const ulcer = smaOwn(dd2, p.len)
      for (let i = 0; i < x.n; i++) ulcer[i] = Math.sqrt(ulcer[i]!)
      return { ulcer }
    },
  },
  {
    id: 'mass',
    name: 'Mass Index',
    short: 'Mass',
    group: 'Volatility',
    pane: true,
    inputs: [IN.int('len', 'Length', 10)],
    plots: [PL.line('mass', 'Mass Index', BLUE)],
    calc(x, p, ta) {
      const range = new Float64Array(x.n)
      for (let i = 0; i < x.n; i++) range[i] = x.h[i]! - x.l[i]!
      const e = emaOwn(range, 9)
      const ee = ta.ema(e, 9)
      for (let i = 0; i < x.n; i++) e[i] = ee[i] === 0 ? NaN : e[i]! / ee[i]!
      return { mass: sumOwn(e, p.len) }
    },
  },
  {
    id: 'std-error',
    name: 'Standard Error',
    short: 'StdErr',
    group: 'Volatility',
    pane: true,
    inputs: [IN.int('len', 'Length', 14, { min: 3 }), IN.src()],
    plots: [PL.line('se', 'Standard Error', BLUE)],
    calc: (_x, p, ta) => ({ se: ta.linregStderr(S(p.src), p.len) }),
  },
]

export const builtinsVolScript = definitionScript('indicators/builtins-vol.js', defs)

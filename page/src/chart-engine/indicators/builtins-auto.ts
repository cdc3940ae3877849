// Drawings from the zig-zag pivots: automatic Fibonacci retracement and extension, and the
// automatic pitchfork.

import { fmtIndicatorValue } from './paint'
import { IN, OB, type DefinitionInput } from './registry'
import { zigzag, type ZigzagPivot } from './ta'
import type { BarData, IndicatorObject, IndicatorParams } from './types'
import { N, atrOf, definitionScript, shared } from './builtins-common'

/** The pivots of the automatic drawings: a zig zag whose threshold follows atr(10) at each bar. */
export function autoPivots(x: BarData, deviation: unknown, depth: unknown): ZigzagPivot[] {
  const dev = N(deviation)
  const d = N(depth)
  return shared(x, 'auto pivots ' + dev + ' ' + d, () => {
    const atr = atrOf(x, 10)
    return zigzag(x, (i) => (atr[i]! / x.c[i]!) * 100 * dev, d)
  })
}

const pivotInputs = [
  IN.float('dev', 'Deviation', 3, { min: 0.1 }),
  IN.int('depth', 'Depth', 10, { min: 2, max: 100 }),
]

const LEVEL_COLORS = ['#787B86', '#F23645', '#FF9800', '#4CAF50', '#089981', '#00BCD4', '#787B86', '#2962FF', '#F23645', '#9C27B0']
const RETRACEMENT = [0, 0.236, 0.382, 0.5, 0.618, 0.786, 1]
const EXTENSION = [0, 0.236, 0.382, 0.5, 0.618, 0.786, 1, 1.272, 1.618, 2.618]

const fibInputs = [
  ...pivotInputs,
  IN.bool('reverse', 'Reverse', false),
  IN.bool('extend', 'Extend right', false),
  IN.bool('prices', 'Show prices', true),
  IN.bool('levels', 'Show levels', true),
]

const levelStyles = (ratios: readonly number[]) => ratios.map((r, k) => OB('level' + k, String(r), LEVEL_COLORS[k]!))

/** Level lines from bar `from` to the last bar at the given prices, each with its label at the start. */
function fibLevels(x: BarData, p: IndicatorParams, ratios: readonly number[], from: number, price: (r: number) => number) {
  const out: IndicatorObject[] = []
  const last = x.n - 1
  ratios.forEach((r, k) => {
    const y = price(r)
    if (!Number.isFinite(y)) return
    const obj = 'level' + k
    out.push({ type: 'line', obj, x1: from, y1: y, x2: last, y2: y, ...(p.extend === true ? { extend: 'right' as const } : {}) })
    const parts: string[] = []
    if (p.levels === true) parts.push(String(r))
    if (p.prices === true) parts.push('(' + fmtIndicatorValue(y) + ')')
    if (parts.length > 0) out.push({ type: 'label', obj, x: from, y, text: parts.join(' '), pos: 'left', lift: true })
  })
  return out
}

const defs: DefinitionInput[] = [
  {
    id: 'auto-fib-retracement',
    name: 'Auto Fib Retracement',
    short: 'Auto Fib',
    group: 'Levels',
    inputs: fibInputs,
    objects: [OB('trend', 'Trend line', '#787B86'), ...levelStyles(RETRACEMENT)],
    calc(x, p) {
      const pv = autoPivots(x, p.dev, p.depth)
      if (pv.length < 2) return { objects: [] }
      let a = pv[pv.length - 2]!
      let b = pv[pv.length - 1]!
      if (p.reverse === true) [a, b] = [b, a]
      const from = Math.min(a.i, b.i)
      const objects: IndicatorObject[] = [{ type: 'line', obj: 'trend', x1: a.i, y1: a.p, x2: b.i, y2: b.p, style: 2 }]
      objects.push(...fibLevels(x, p, RETRACEMENT, from, (r) => b.p + (a.p - b.p) * r))
      return { objects }
    },
  },
  {
    id: 'auto-fib-extension',
    name: 'Auto Fib Extension',
    short: 'Auto Fib Ext',
    group: 'Levels',
    inputs: fibInputs,
    objects: [OB('trend', 'Trend lines', '#787B86'), ...levelStyles(EXTENSION)],
    calc(x, p) {
      const pv = autoPivots(x, p.dev, p.depth)
      if (pv.length < 3) return { objects: [] }
      const a = pv[pv.length - 3]!
      const b = pv[pv.length - 2]!
      const c = pv[pv.length - 1]!
      const move = (p.reverse === true ? -1 : 1) * (b.p - a.p)
      const objects: IndicatorObject[] = [
        { type: 'line', obj: 'trend', x1: a.i, y1: a.p, x2: b.i, y2: b.p, style: 2 },
        { type: 'line', obj: 'trend', x1: b.i, y1: b.p, x2: c.i, y2: c.p, style: 2 },
      ]
      objects.push(...fibLevels(x, p, EXTENSION, c.i, (r) => c.p + move * r))
      return { objects }
    },
  },
  {
    id: 'auto-pitchfork',
    name: 'Auto Pitchfork',
    group: 'Levels',
    inputs: [...pivotInputs, IN.sel('type', 'Type', 'Original', ['Original', 'Schiff', 'Modified Schiff'])],
    objects: [OB('median', 'Median', '#F23645', { width: 2 }), OB('fork', 'Fork lines', '#2962FF'), OB('base', 'Base line', '#787B86')],
    calc(x, p) {
      const pv = autoPivots(x, p.dev, p.depth)
      if (pv.length < 3) return { objects: [] }
      const a = pv[pv.length - 3]!
      const b = pv[pv.length - 2]!
      const c = pv[pv.length - 1]!
      const m = { i: (b.i + c.i) / 2, p: (b.p + c.p) / 2 }
      const s =
        p.type === 'Schiff'
          ? { i: a.i, p: (a.p + b.p) / 2 }
          : p.type === 'Modified Schiff'
            ? { i: (a.i + b.i) / 2, p: (a.p + b.p) / 2 }
            : { i: a.i, p: a.p }
      if (s.i === m.i) return { objects: [] }
      const di = m.i - s.i
      const dp = m.p - s.p
      return {
        objects: [
          { type: 'line', obj: 'median', x1: s.i, y1: s.p, x2: m.i, y2: m.p, extend: 'right' },
          { type: 'line', obj: 'fork', x1: b.i, y1: b.p, x2: b.i + di, y2: b.p + dp, extend: 'right' },
          { type: 'line', obj: 'fork', x1: c.i, y1: c.p, x2: c.i + di, y2: c.p + dp, extend: 'right' },
          { type: 'line', obj: 'base', x1: b.i, y1: b.p, x2: c.i, y2: c.p, style: 2 },
        ],
      }
    },
  },
]

export const builtinsAutoScript = definitionScript('indicators/builtins-auto.js', defs)

// Automatic trend lines through zig-zag pivots of two sizes, kept only while no close between
// their pivots crosses them, and ended where the price breaks out.

import { IN, OB, PL, type DefinitionInput } from './registry'
import { blank, zigzag } from './ta'
import type { BarData, IndicatorObject } from './types'
import { N, RED, TEAL, atrOf, definitionScript } from './builtins-common'

/** Pivots older than this many bars are not used. */
const RECENT = 5000

const SIZES = [
  ['Small', 5, 2, 'supSmall', 'resSmall'],
  ['Large', 25, 5, 'supLarge', 'resLarge'],
] as const

const defs: DefinitionInput[] = [
  {
    id: 'auto-trendlines',
    name: 'Auto Trendlines',
    group: 'Trend',
    sparse: true,
    inputs: [
      IN.int('confirm', 'Bars to breakout', 3, { min: 1, max: 50 }),
      IN.sel('size', 'Line size', 'Both', ['Small', 'Large', 'Both']),
      IN.bool('pivots', 'Show pivots', false),
    ],
    plots: [PL.circles('pivotHighs', 'Pivot highs', RED), PL.circles('pivotLows', 'Pivot lows', TEAL)],
    objects: [
      OB('supSmall', 'Support (small)', TEAL),
      OB('resSmall', 'Resistance (small)', RED),
      OB('supLarge', 'Support (large)', TEAL, { width: 2 }),
      OB('resLarge', 'Resistance (large)', RED, { width: 2 }),
    ],
    calc(x, p) {
      const objects: IndicatorObject[] = []
      const pivotHighs = blank(x.n)
      const pivotLows = blank(x.n)
      const confirm = Math.max(1, Math.round(N(p.confirm)))
      const atr = atrOf(x, 14)
      for (const [size, depth, mult, sup, res] of SIZES) {
        if (p.size !== 'Both' && p.size !== size) continue
        const all = zigzag(x, (i) => ((mult * atr[i]!) / x.c[i]!) * 100, depth)
        const pv = all.filter((q) => q.i >= x.n - RECENT)
        for (let k = 2; k < pv.length; k++) {
          const a = pv[k - 2]!
          const b = pv[k]!
          if (a.hi !== b.hi) continue
          const slope = (b.p - a.p) / (b.i - a.i)
          const at = (i: number) => a.p + slope * (i - a.i)
          // A close between the pivots on the wrong side drops the line.
          const wrong = (i: number) => (a.hi ? x.c[i]! > at(i) : x.c[i]! < at(i))
          let crossed = false
          for (let i = a.i + 1; i < b.i && !crossed; i++) crossed = wrong(i)
          if (crossed) continue
          // A breakout further out than twice the pivots' distance ends the line at its pivot anyway.
          const reach = b.i + 2 * (b.i - a.i)
          const end = breakout(x, b.i, confirm, wrong, reach)
          const x2 = end > reach ? b.i : end
          objects.push({ type: 'line', obj: a.hi ? res : sup, x1: a.i, y1: a.p, x2, y2: at(x2) })
          if (p.pivots === true) {
            const marks = a.hi ? pivotHighs : pivotLows
            marks[a.i] = a.p
            marks[b.i] = b.p
          }
        }
      }
      return { pivotHighs, pivotLows, objects }
    },
  },
]

/**
 * The first bar after b that starts `confirm` closes in a row beyond the line, else the last bar;
 * runs starting after `reach` are not looked for (the answer is then only known to lie past it).
 */
function breakout(x: BarData, b: number, confirm: number, beyond: (i: number) => boolean, reach: number): number {
  let run = 0
  const stop = Math.min(x.n, reach + confirm + 1)
  for (let i = b + 1; i < stop; i++) {
    run = beyond(i) ? run + 1 : 0
    if (run === confirm) return i - confirm + 1
  }
  return stop < x.n ? reach + 1 : x.n - 1
}

export const builtinsAutolinesScript = definitionScript('indicators/builtins-autolines.js', defs)

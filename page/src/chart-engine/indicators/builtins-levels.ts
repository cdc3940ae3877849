// Pivot levels: the pivot timeframe of a chart, the six pivot formulas, the standard pivot points
// and the high/low pivots.

import { fmtIndicatorValue } from './paint'
import { IN, OB, type DefinitionInput } from './registry'
import type { IndicatorObject } from './types'
import { N, barLength, definitionScript, periodsOf } from './builtins-common'

const MINUTE = 60_000
const DAY_MS = 86_400_000

export type PivotType = 'Traditional' | 'Fibonacci' | 'Woodie' | 'Classic' | 'DM' | 'Camarilla'
export const PIVOT_TYPES: readonly PivotType[] = ['Traditional', 'Fibonacci', 'Woodie', 'Classic', 'DM', 'Camarilla']

/** The period of pivots: as chosen, or by the bar length for "Auto". */
export function pivotTimeframe(choice: unknown, barMs: number): 'D' | 'W' | 'M' {
  if (choice === 'Daily') return 'D'
  if (choice === 'Weekly') return 'W'
  if (choice === 'Monthly') return 'M'
  if (barMs <= 15 * MINUTE) return 'D'
  return barMs < DAY_MS ? 'W' : 'M'
}

/**
 * The levels of one pivot formula from the previous period's high, low, close and open and the
 * current period's open, in the order P, R1, S1, R2, S2 …; a level without a value (Camarilla's R5
 * after a low of 0) is NaN.
 */
export function pivotLevels(type: unknown, H: number, L: number, C: number, O: number, open: number): [string, number][] {
  const r = H - L
  const P = (H + L + C) / 3
  switch (type) {
    case 'Fibonacci':
      return [
        ['P', P],
        ['R1', P + 0.382 * r],
        ['S1', P - 0.382 * r],
        ['R2', P + 0.618 * r],
        ['S2', P - 0.618 * r],
        ['R3', P + r],
        ['S3', P - r],
      ]
    case 'Woodie': {
      const W = (H + L + 2 * open) / 4
      const R3 = H + 2 * (W - L)
      const S3 = L - 2 * (H - W)
      return [
        ['P', W],
        ['R1', 2 * W - L],
        ['S1', 2 * W - H],
        ['R2', W + r],
        ['S2', W - r],
        ['R3', R3],
        ['S3', S3],
        ['R4', R3 + r],
        ['S4', S3 - r],
      ]
    }
    case 'Classic':
      return [
        ['P', P],
        ['R1', 2 * P - L],
        ['S1', 2 * P - H],
        ['R2', P + r],
        ['S2', P - r],
        ['R3', P + 2 * r],
        ['S3', P - 2 * r],
        ['R4', P + 3 * r],
        ['S4', P - 3 * r],
      ]
    case 'DM': {
      const X = C < O ? H + 2 * L + C : C > O ? 2 * H + L + C : H + L + 2 * C
      return [
        ['P', X / 4],
        ['R1', X / 2 - L],
        ['S1', X / 2 - H],
      ]
    }
    case 'Camarilla': {
      const k = 1.1 * r
      const R5 = L === 0 ? NaN : (H / L) * C
      return [
        ['P', P],
        ['R1', C + k / 12],
        ['S1', C - k / 12],
        ['R2', C + k / 6],
        ['S2', C - k / 6],
        ['R3', C + k / 4],
        ['S3', C - k / 4],
        ['R4', C + k / 2],
        ['S4', C - k / 2],
        ['R5', R5],
        ['S5', C - (R5 - C)],
      ]
    }
    default:
      return [
        ['P', P],
        ['R1', 2 * P - L],
        ['S1', 2 * P - H],
        ['R2', P + r],
        ['S2', P - r],
        ['R3', 2 * P + (H - 2 * L)],
        ['S3', 2 * P - (2 * H - L)],
        ['R4', 3 * P + (H - 3 * L)],
        ['S4', 3 * P - (3 * H - L)],
        ['R5', 4 * P + (H - 4 * L)],
        ['S5', 4 * P - (4 * H - L)],
      ]
  }
}

/** Style of a level: "P", or the S/R pair of its number. */
const levelStyle = (name: string): string => (name === 'P' ? 'p' : 'sr' + name.slice(1))

const PIVOT_COLOR = '#FB8C00'

const defs: DefinitionInput[] = [
  {
    id: 'pivots-standard',
    name: 'Pivot Points Standard',
    short: 'Pivots',
    group: 'Levels',
    inputs: [
      IN.sel('type', 'Type', 'Traditional', PIVOT_TYPES),
      IN.sel('tf', 'Pivots timeframe', 'Auto', ['Auto', 'Daily', 'Weekly', 'Monthly']),
      IN.int('back', 'Number of pivots back', 15, { max: 100 }),
      IN.bool('labels', 'Show labels', true),
      IN.bool('prices', 'Show prices', true, { legend: false }),
      IN.sel('position', 'Labels position', 'Left', ['Left', 'Right'], { legend: false }),
    ],
    objects: [
      OB('p', 'P', PIVOT_COLOR),
      ...[1, 2, 3, 4, 5].map((k) => OB('sr' + k, 'S' + k + '/R' + k, PIVOT_COLOR)),
    ],
    calc(x, p) {
      const objects: IndicatorObject[] = []
      const list = periodsOf(x, pivotTimeframe(p.tf, barLength(x)))
      const back = Math.max(0, Math.round(N(p.back)))
      const left = p.position !== 'Right'
      for (let q = Math.max(1, list.length - back); q < list.length; q++) {
        const prev = list[q - 1]!
        const cur = list[q]!
        const x1 = cur.a - 0.5
        const x2 = cur.b + 0.5
        for (const [name, y] of pivotLevels(p.type, prev.h, prev.l, prev.c, prev.o, cur.o)) {
          if (!Number.isFinite(y)) continue
          const obj = levelStyle(name)
          objects.push({ type: 'line', obj, x1, y1: y, x2, y2: y })
          const parts: string[] = []
          if (p.labels === true) parts.push(name)
          if (p.prices === true) parts.push('(' + fmtIndicatorValue(y) + ')')
          if (parts.length === 0) continue
          objects.push({
            type: 'label',
            obj,
            x: left ? x1 : x2,
            y,
            text: parts.join(' '),
            pos: left ? 'right' : 'left',
            lift: true,
            span: [x1, x2],
          })
        }
      }
      return { objects }
    },
  },
  {
    id: 'pivots-hl',
    name: 'Pivot Points High Low',
    short: 'Pivots HL',
    group: 'Levels',
    inputs: [
      IN.int('hl', 'Pivot high: left bars', 10, { max: 200 }),
      IN.int('hr', 'Pivot high: right bars', 10, { max: 200 }),
      IN.int('ll', 'Pivot low: left bars', 10, { max: 200 }),
      IN.int('lr', 'Pivot low: right bars', 10, { max: 200 }),
    ],
    objects: [OB('high', 'Pivot high labels', '#F23645'), OB('low', 'Pivot low labels', '#089981')],
    calc(x, p, ta) {
      const objects: IndicatorObject[] = []
      const hr = Math.round(N(p.hr))
      const lr = Math.round(N(p.lr))
      const highs = ta.pivothigh(x.h, Math.round(N(p.hl)), hr)
      const lows = ta.pivotlow(x.l, Math.round(N(p.ll)), lr)
      for (let i = 0; i < x.n; i++) {
        const h = highs[i]!
        if (Number.isFinite(h)) objects.push({ type: 'label', obj: 'high', x: i - hr, y: h, text: fmtIndicatorValue(h), pos: 'above' })
        const l = lows[i]!
        if (Number.isFinite(l)) objects.push({ type: 'label', obj: 'low', x: i - lr, y: l, text: fmtIndicatorValue(l), pos: 'below' })
      }
      return { objects }
    },
  },
]

declare module '../scripts/types' {
  interface QZNamespace {
    pivotTimeframe?: typeof pivotTimeframe
    pivotLevels?: typeof pivotLevels
  }
}

export const builtinsLevelsScript = definitionScript('indicators/builtins-levels.js', defs, (QZ) => {
  QZ.pivotTimeframe = pivotTimeframe
  QZ.pivotLevels = pivotLevels
})

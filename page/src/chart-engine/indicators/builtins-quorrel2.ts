// Pivot studies: intraday pivots of hour blocks, pivots a period never traded through, and the
// pivots the period in progress would give if it closed now.

import { fmtIndicatorValue } from './paint'
import { IN, OB, type DefinitionInput } from './registry'
import type { Period } from './ta'
import type { BarData, IndicatorObject } from './types'
import { N, barLength, definitionScript, periodsOf, shared } from './builtins-common'
import { pivotLevels } from './builtins-levels'

const MINUTE = 60_000

const INTRADAY: readonly (readonly [string, number])[] = [
  ['1 hour', 60],
  ['4 hours', 240],
  ['8 hours', 480],
]

/** The Traditional levels of a period, by name. */
function traditional(q: Period): Map<string, number> {
  return new Map(pivotLevels('Traditional', q.h, q.l, q.c, q.o, q.o))
}

const SR3 = ['P', 'R1', 'S1', 'R2', 'S2', 'R3', 'S3']

const BLOCK = 64

/** The lowest low and highest high of each block of 64 bars. */
function touchBlocks(x: BarData): { lo: Float64Array; hi: Float64Array } {
  return shared(x, 'touch blocks', () => {
    const m = Math.ceil(x.n / BLOCK)
    const lo = new Float64Array(m).fill(Infinity)
    const hi = new Float64Array(m).fill(-Infinity)
    for (let i = 0; i < x.n; i++) {
      const k = (i / BLOCK) | 0
      if (x.l[i]! < lo[k]!) lo[k] = x.l[i]!
      if (x.h[i]! > hi[k]!) hi[k] = x.h[i]!
    }
    return { lo, hi }
  })
}

/** The first bar from `from` on whose range holds the level, or -1. Blocks that cannot hold it are skipped. */
function firstTouch(x: BarData, from: number, level: number): number {
  const { lo, hi } = touchBlocks(x)
  let i = from
  while (i < x.n) {
    const k = (i / BLOCK) | 0
    if (level < lo[k]! || level > hi[k]!) {
      i = (k + 1) * BLOCK
      continue
    }
    const end = Math.min(x.n, (k + 1) * BLOCK)
    for (; i < end; i++) if (x.l[i]! <= level && level <= x.h[i]!) return i
  }
  return -1
}

const MISSED_KINDS = [
  ['daily', 'Daily', 'D', 'd', '#2962FF', 1],
  ['weekly', 'Weekly', 'W', 'w', '#FF9800', 2],
  ['monthly', 'Monthly', 'M', 'm', '#E91E63', 2],
] as const

const GHOST_KINDS = [
  ['h4', '4 hour', 240, 'h4', '#9C27B0', false],
  ['day', 'Next day', 'D', 'd', '#2962FF', false],
  ['week', 'Next week', 'W', 'w', '#FF9800', true],
  ['month', 'Next month', 'M', 'm', '#E91E63', false],
] as const

const defs: DefinitionInput[] = [
  {
    id: 'quorrel-intraday-pivots',
    name: 'Quorrel Intraday Pivot Points',
    short: 'Intraday Pivots',
    group: 'Levels',
    inputs: [
      IN.sel('period', 'Pivot period', '4 hours', INTRADAY.map((e) => e[0])),
      IN.int('back', 'Look back (periods)', 10, { max: 200, legend: false }),
    ],
    objects: [OB('pivot', 'Pivot', '#FF9800'), OB('resistance', 'Resistance', '#F23645'), OB('support', 'Support', '#089981')],
    calc(x, p) {
      const [name, minutes] = INTRADAY.find((e) => e[0] === p.period) ?? INTRADAY[1]!
      if (barLength(x) >= minutes * MINUTE) return { error: 'Intraday pivots need a chart timeframe below ' + name }
      const objects: IndicatorObject[] = []
      const list = periodsOf(x, minutes)
      const back = Math.max(0, Math.round(N(p.back)))
      for (let q = Math.max(1, list.length - back); q < list.length; q++) {
        const cur = list[q]!
        const levels = traditional(list[q - 1]!)
        const x1 = cur.a - 0.5
        const x2 = cur.b + 0.5
        for (const key of ['P', 'R1', 'S1', 'R2', 'S2']) {
          const y = levels.get(key)!
          const obj = key === 'P' ? 'pivot' : key[0] === 'R' ? 'resistance' : 'support'
          objects.push({ type: 'line', obj, x1, y1: y, x2, y2: y })
          if (q === list.length - 1) objects.push({ type: 'label', obj, x: x2, y, text: key, pos: 'left' })
        }
      }
      return { objects }
    },
  },
  {
    id: 'quorrel-missed-pivots',
    name: 'Quorrel Missed Pivot Points',
    short: 'Missed Pivots',
    group: 'Levels',
    sparse: true,
    inputs: [
      ...MISSED_KINDS.map(([id, title]) => IN.bool(id, title + ' pivots', true)),
      IN.bool('sr', 'Include S1-S3 / R1-R3', false),
      IN.int('check', 'Periods to check', 30, { max: 500, legend: false }),
    ],
    objects: MISSED_KINDS.map(([id, title, , , color, width]) => OB(id, title + ' missed pivots', color, { width })),
    calc(x, p) {
      const objects: IndicatorObject[] = []
      const check = Math.max(0, Math.round(N(p.check)))
      const keys = p.sr === true ? SR3 : ['P']
      for (const [id, , code, tag] of MISSED_KINDS) {
        if (p[id] !== true) continue
        const list = periodsOf(x, code)
        // Completed periods only: the last one is still in progress.
        const end = list.length - 1
        for (let q = Math.max(1, end - check); q < end; q++) {
          const cur = list[q]!
          const levels = traditional(list[q - 1]!)
          for (const key of keys) {
            const y = levels.get(key)!
            // Traded through inside its period: not missed. Else it runs to the bar that touches it.
            const hit = firstTouch(x, cur.a, y)
            if (hit >= 0 && hit <= cur.b) continue
            const x2 = hit < 0 ? x.n - 1 : hit
            objects.push({ type: 'line', obj: id, x1: cur.a, y1: y, x2, y2: y })
            objects.push({ type: 'label', obj: id, x: cur.a, y, text: tag + key + ' ' + fmtIndicatorValue(y), pos: 'right', lift: true })
          }
        }
      }
      return { objects }
    },
  },
  {
    id: 'quorrel-ziv-ghost',
    name: 'Quorrel Ziv Ghost Pivots',
    short: 'Ghost Pivots',
    group: 'Levels',
    inputs: GHOST_KINDS.map(([id, title, , , , on]) => IN.bool(id, title + ' pivots', on)),
    objects: GHOST_KINDS.map(([id, title, , , color]) => OB(id, title + ' ghost pivots', color)),
    calc(x, p) {
      const objects: IndicatorObject[] = []
      if (x.n === 0) return { objects }
      const last = x.n - 1
      for (const [id, , code, tag] of GHOST_KINDS) {
        if (p[id] !== true) continue
        if (typeof code === 'number' && barLength(x) >= code * MINUTE) continue
        const list = periodsOf(x, code)
        const levels = traditional(list[list.length - 1]!)
        for (const key of SR3) {
          const y = levels.get(key)!
          objects.push({ type: 'line', obj: id, x1: last, y1: y, x2: last + 12, y2: y, style: 2 })
          // The span keeps the label, which stands past the last bar, with its line on screen.
          objects.push({ type: 'label', obj: id, x: last + 12, y, text: tag + key, pos: 'right', span: [last, last + 12] })
        }
      }
      return { objects }
    },
  },
]

export const builtinsQuorrel2Script = definitionScript('indicators/builtins-quorrel2.js', defs)

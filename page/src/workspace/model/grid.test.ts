import { describe, expect, it } from 'vitest'
import { LAYOUT_IDS, paneCount, type LayoutId } from './layouts'
import { layoutGrid, isCompact } from './grid'
import type { WorkspaceLayoutState } from './state'

const D = 'var(--kvw-divider, 8px)'
const R = 'var(--kvw-strip-row-min, 120px)'
const WHOLE = 'minmax(0, 1fr)'
const m = (...fr: number[]) => fr.map((v) => `minmax(0, ${v}fr)`).join(` ${D} `)
const row = (...fr: number[]) => fr.map((v) => `minmax(${R}, ${v}fr)`).join(` ${D} `)

function state(layout: LayoutId, sizes: number[], maximized: string | null = null): WorkspaceLayoutState {
  const panes = Array.from({ length: paneCount(layout) }, (_, k) => ({ id: 'p' + (k + 1), symbol: null, tf: '1h' }))
  return { layout, panes, active: 'p1', maximized, sizes, nextId: panes.length + 1 }
}

/** Areas without blanks; dividers as "index orientation area value". */
function flat(s: WorkspaceLayoutState, compact = false) {
  const g = layoutGrid(s, compact)
  return {
    columns: g.columns,
    rows: g.rows,
    panes: g.panes.map((p) => p.id + ' ' + p.area.replace(/ /g, '')),
    dividers: g.dividers.map((d) => `${d.index} ${d.orientation[0]} ${d.area.replace(/ /g, '')} ${Math.round(d.value * 1e6) / 1e6}`),
  }
}

const TWO = [0.6, 0.3]
const BIG3 = [0.6, 0.3, 0.2]
const THIRDS = [0.333333, 0.333333]

// Every layout with sizes that tell a from b and s1 from s2.
const CASES: Array<[LayoutId, number[], ReturnType<typeof flat>]> = [
  ['2v', TWO, { columns: m(0.6, 0.4), rows: WHOLE, panes: ['p1 1/1/2/2', 'p2 1/3/2/4'], dividers: ['0 v 1/2/2/3 0.6'] }],
  ['2h', TWO, { columns: WHOLE, rows: m(0.6, 0.4), panes: ['p1 1/1/2/2', 'p2 3/1/4/2'], dividers: ['0 h 2/1/3/2 0.6'] }],
  [
    '3',
    TWO,
    { columns: m(0.6, 0.4), rows: m(0.3, 0.7), panes: ['p1 1/1/4/2', 'p2 1/3/2/4', 'p3 3/3/4/4'], dividers: ['0 v 1/2/4/3 0.6', '1 h 2/3/3/4 0.3'] },
  ],
  [
    '3r',
    TWO,
    { columns: m(0.6, 0.4), rows: m(0.3, 0.7), panes: ['p1 1/1/2/2', 'p2 3/1/4/2', 'p3 1/3/4/4'], dividers: ['0 v 1/2/4/3 0.6', '1 h 2/1/3/2 0.3'] },
  ],
  [
    '3b',
    TWO,
    { columns: m(0.3, 0.7), rows: m(0.6, 0.4), panes: ['p1 1/1/2/2', 'p2 1/3/2/4', 'p3 3/1/4/4'], dividers: ['0 h 2/1/3/4 0.6', '1 v 1/2/2/3 0.3'] },
  ],
  [
    '3t',
    TWO,
    { columns: m(0.3, 0.7), rows: m(0.6, 0.4), panes: ['p1 1/1/2/4', 'p2 3/1/4/2', 'p3 3/3/4/4'], dividers: ['0 h 2/1/3/4 0.6', '1 v 3/2/4/3 0.3'] },
  ],
  [
    '4g',
    TWO,
    {
      columns: m(0.6, 0.4),
      rows: m(0.3, 0.7),
      panes: ['p1 1/1/2/2', 'p2 1/3/2/4', 'p3 3/1/4/2', 'p4 3/3/4/4'],
      dividers: ['0 v 1/2/4/3 0.6', '1 h 2/1/3/2 0.3', '1 h 2/3/3/4 0.3'],
    },
  ],
  [
    '4l',
    BIG3,
    {
      columns: m(0.6, 0.4),
      rows: m(0.3, 0.2, 0.5),
      panes: ['p1 1/1/6/2', 'p2 1/3/2/4', 'p3 3/3/4/4', 'p4 5/3/6/4'],
      dividers: ['0 v 1/2/6/3 0.6', '1 h 2/3/3/4 0.3', '2 h 4/3/5/4 0.5'],
    },
  ],
  [
    '4r',
    BIG3,
    {
      columns: m(0.6, 0.4),
      rows: m(0.3, 0.2, 0.5),
      panes: ['p1 1/1/2/2', 'p2 3/1/4/2', 'p3 5/1/6/2', 'p4 1/3/6/4'],
      dividers: ['0 v 1/2/6/3 0.6', '1 h 2/1/3/2 0.3', '2 h 4/1/5/2 0.5'],
    },
  ],
  [
    '4t',
    BIG3,
    {
      columns: m(0.3, 0.2, 0.5),
      rows: m(0.6, 0.4),
      panes: ['p1 1/1/2/6', 'p2 3/1/4/2', 'p3 3/3/4/4', 'p4 3/5/4/6'],
      dividers: ['0 h 2/1/3/6 0.6', '1 v 3/2/4/3 0.3', '2 v 3/4/4/5 0.5'],
    },
  ],
  [
    '4b',
    BIG3,
    {
      columns: m(0.3, 0.2, 0.5),
      rows: m(0.6, 0.4),
      panes: ['p1 1/1/2/2', 'p2 1/3/2/4', 'p3 1/5/2/6', 'p4 3/1/4/6'],
      dividers: ['0 h 2/1/3/6 0.6', '1 v 1/2/2/3 0.3', '2 v 1/4/2/5 0.5'],
    },
  ],
  [
    '3v',
    THIRDS,
    { columns: m(0.333, 0.333, 0.333), rows: WHOLE, panes: ['p1 1/1/2/2', 'p2 1/3/2/4', 'p3 1/5/2/6'], dividers: ['0 v 1/2/2/3 0.333333', '1 v 1/4/2/5 0.666666'] },
  ],
  [
    '4v',
    [0.25, 0.25, 0.25],
    {
      columns: m(0.25, 0.25, 0.25, 0.25),
      rows: WHOLE,
      panes: ['p1 1/1/2/2', 'p2 1/3/2/4', 'p3 1/5/2/6', 'p4 1/7/2/8'],
      dividers: ['0 v 1/2/2/3 0.25', '1 v 1/4/2/5 0.5', '2 v 1/6/2/7 0.75'],
    },
  ],
  [
    '4vl',
    [0.4, 0.2, 0.2],
    {
      columns: m(0.4, 0.2, 0.2, 0.2),
      rows: WHOLE,
      panes: ['p1 1/1/2/2', 'p2 1/3/2/4', 'p3 1/5/2/6', 'p4 1/7/2/8'],
      dividers: ['0 v 1/2/2/3 0.4', '1 v 1/4/2/5 0.6', '2 v 1/6/2/7 0.8'],
    },
  ],
  [
    '4vr',
    [0.2, 0.2, 0.2],
    {
      columns: m(0.2, 0.2, 0.2, 0.4),
      rows: WHOLE,
      panes: ['p1 1/1/2/2', 'p2 1/3/2/4', 'p3 1/5/2/6', 'p4 1/7/2/8'],
      dividers: ['0 v 1/2/2/3 0.2', '1 v 1/4/2/5 0.4', '2 v 1/6/2/7 0.6'],
    },
  ],
  [
    '3h',
    THIRDS,
    { columns: WHOLE, rows: row(0.333, 0.333, 0.333), panes: ['p1 1/1/2/2', 'p2 3/1/4/2', 'p3 5/1/6/2'], dividers: ['0 h 2/1/3/2 0.333333', '1 h 4/1/5/2 0.666666'] },
  ],
  [
    '4h',
    [0.25, 0.25, 0.25],
    {
      columns: WHOLE,
      rows: row(0.25, 0.25, 0.25, 0.25),
      panes: ['p1 1/1/2/2', 'p2 3/1/4/2', 'p3 5/1/6/2', 'p4 7/1/8/2'],
      dividers: ['0 h 2/1/3/2 0.25', '1 h 4/1/5/2 0.5', '2 h 6/1/7/2 0.75'],
    },
  ],
  [
    '4ht',
    [0.4, 0.2, 0.2],
    {
      columns: WHOLE,
      rows: row(0.4, 0.2, 0.2, 0.2),
      panes: ['p1 1/1/2/2', 'p2 3/1/4/2', 'p3 5/1/6/2', 'p4 7/1/8/2'],
      dividers: ['0 h 2/1/3/2 0.4', '1 h 4/1/5/2 0.6', '2 h 6/1/7/2 0.8'],
    },
  ],
  ['1', [0.5, 0.5], { columns: WHOLE, rows: WHOLE, panes: ['p1 1/1/2/2'], dividers: [] }],
]

describe('layoutGrid', () => {
  it('covers every layout', () => {
    expect(CASES.map((c) => c[0]).sort()).toEqual([...LAYOUT_IDS].sort())
  })

  it.each(CASES)('lays out %s', (layout, sizes, expected) => {
    expect(flat(state(layout, sizes))).toEqual(expected)
  })

  it('shows a maximized pane alone in one cell', () => {
    expect(flat(state('4g', TWO, 'p3'))).toEqual({ columns: WHOLE, rows: WHOLE, panes: ['p3 1/1/2/2'], dividers: [] })
  })

  it('stacks 3v as rows when compact, and only 3v', () => {
    expect(flat(state('3v', THIRDS), true)).toEqual(flat(state('3h', THIRDS)))
    expect(flat(state('4v', [0.25, 0.25, 0.25]), true).rows).toBe(WHOLE)
    expect([isCompact('3v', 719), isCompact('3v', 720), isCompact('3v', 0), isCompact('4v', 300)]).toEqual([true, false, false, false])
  })

  it('falls back to the family default for sizes of the wrong length or not finite', () => {
    expect(flat(state('3v', [0.5]))).toEqual(flat(state('3v', THIRDS)))
    expect(flat(state('2v', [NaN, 0.5])).columns).toBe(m(0.5, 0.5))
  })
})

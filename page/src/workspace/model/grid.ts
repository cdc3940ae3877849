// The CSS grid of a layout: track lists, each pane's area and the dividers between panes.
// Dividers are grid tracks of their own, `--kvw-divider` wide.
import { defaultSizes, sizeFamily, type LayoutId } from './layouts'
import type { WorkspaceLayoutState } from './state'

export type DividerOrientation = 'vertical' | 'horizontal'

export interface GridDivider {
  readonly index: number
  readonly orientation: DividerOrientation
  readonly area: string
  /** Where the divider sits, as a fraction of the panes container along its axis. */
  readonly value: number
}

export interface LayoutGrid {
  readonly columns: string
  readonly rows: string
  readonly panes: readonly { readonly id: string; readonly area: string }[]
  readonly dividers: readonly GridDivider[]
}

const DIVIDER_TRACK = 'var(--kvw-divider, 8px)'
const STRIP_ROW_MIN = 'var(--kvw-strip-row-min, 120px)'
const WHOLE = 'minmax(0, 1fr)'

const r3 = (x: number) => String(Math.round(x * 1000) / 1000)
const track = (min: string, x: number) => `minmax(${min}, ${r3(x)}fr)`

function split(x: number): string {
  return [track('0', x), DIVIDER_TRACK, track('0', 1 - x)].join(' ')
}

function strips(f: readonly number[], min: string): string {
  const rest = 1 - f.reduce((a, b) => a + b, 0)
  return [...f, rest].map((v) => track(min, v)).join(` ${DIVIDER_TRACK} `)
}

const area = (r0: number, c0: number, r1: number, c1: number) => `${r0} / ${c0} / ${r1} / ${c1}`

function div(index: number, orientation: DividerOrientation, at: string, value: number): GridDivider {
  return { index, orientation, area: at, value }
}

function cumulative(f: readonly number[]): number[] {
  let sum = 0
  return f.map((v) => (sum += v))
}

function gridSizes(layout: LayoutId, sizes: readonly number[]): number[] {
  const family = sizeFamily(layout)
  const fallback = defaultSizes(family)
  if (sizes.length !== fallback.length || !sizes.every((v) => Number.isFinite(v))) return fallback
  return [...sizes]
}

/** The grid of the state; `compact` stacks a three-column layout in a narrow container. */
export function layoutGrid(state: WorkspaceLayoutState, compact: boolean): LayoutGrid {
  const ids = state.panes.map((p) => p.id)
  if (state.maximized !== null || ids.length < 2) {
    const id = state.maximized ?? ids[0] ?? state.active
    return { columns: WHOLE, rows: WHOLE, panes: [{ id, area: area(1, 1, 2, 2) }], dividers: [] }
  }
  const sizes = gridSizes(state.layout, state.sizes)
  const a = sizes[0] ?? 0.5
  const b = sizes[1] ?? 0.5
  const place = (areas: string[]) => ids.map((id, k) => ({ id, area: areas[k]! }))
  const layout = state.layout
  switch (layout) {
    case '2v':
    case '2h':
    case '3':
    case '3r':
    case '3b':
    case '3t':
    case '4g': {
      const t = SPLITS[layout]
      const value = (k: 'a' | 'b') => (k === 'a' ? a : b)
      return {
        columns: t.columns ? split(value(t.columns)) : WHOLE,
        rows: t.rows ? split(value(t.rows)) : WHOLE,
        panes: place(t.panes.map((p) => area(...p))),
        dividers: t.dividers.map(([index, orientation, at, k]) => div(index, orientation, area(...at), value(k))),
      }
    }
    case '4l':
    case '4r':
    case '4t':
    case '4b':
      return big3(layout, ids, a, sizes.slice(1))
    case '3v':
    case '4v':
    case '4vl':
    case '4vr':
      return layout === '3v' && compact ? rowStrips(ids, sizes) : columnStrips(ids, sizes)
    default:
      return rowStrips(ids, sizes)
  }
}

/** Panes side by side in columns. */
function columnStrips(ids: readonly string[], sizes: readonly number[]): LayoutGrid {
  const at = cumulative(sizes)
  return {
    columns: strips(sizes, '0'),
    rows: WHOLE,
    panes: ids.map((id, t) => ({ id, area: area(1, 2 * t + 1, 2, 2 * t + 2) })),
    dividers: sizes.map((_, t) => div(t, 'vertical', area(1, 2 * t + 2, 2, 2 * t + 3), at[t]!)),
  }
}

/** Panes stacked in rows, each at least a chart's least height; the container then scrolls. */
function rowStrips(ids: readonly string[], sizes: readonly number[]): LayoutGrid {
  const at = cumulative(sizes)
  return {
    columns: WHOLE,
    rows: strips(sizes, STRIP_ROW_MIN),
    panes: ids.map((id, t) => ({ id, area: area(2 * t + 1, 1, 2 * t + 2, 2) })),
    dividers: sizes.map((_, t) => div(t, 'horizontal', area(2 * t + 2, 1, 2 * t + 3, 2), at[t]!)),
  }
}

/** One large pane beside or above three small ones in strips. */
function big3(layout: '4l' | '4r' | '4t' | '4b', ids: string[], a: number, s: number[]): LayoutGrid {
  const at = cumulative(s)
  const t3 = [0, 1, 2]
  const t2 = [0, 1]
  const place = (areas: string[]) => ids.map((id, k) => ({ id, area: areas[k]! }))
  switch (layout) {
    case '4l':
      return {
        columns: split(a),
        rows: strips(s, '0'),
        panes: place([area(1, 1, 6, 2), ...t3.map((t) => area(2 * t + 1, 3, 2 * t + 2, 4))]),
        dividers: [
          div(0, 'vertical', area(1, 2, 6, 3), a),
          ...t2.map((t) => div(t + 1, 'horizontal', area(2 * t + 2, 3, 2 * t + 3, 4), at[t]!)),
        ],
      }
    case '4r':
      return {
        columns: split(a),
        rows: strips(s, '0'),
        panes: place([...t3.map((t) => area(2 * t + 1, 1, 2 * t + 2, 2)), area(1, 3, 6, 4)]),
        dividers: [
          div(0, 'vertical', area(1, 2, 6, 3), a),
          ...t2.map((t) => div(t + 1, 'horizontal', area(2 * t + 2, 1, 2 * t + 3, 2), at[t]!)),
        ],
      }
    case '4t':
      return {
        columns: strips(s, '0'),
        rows: split(a),
        panes: place([area(1, 1, 2, 6), ...t3.map((t) => area(3, 2 * t + 1, 4, 2 * t + 2))]),
        dividers: [
          div(0, 'horizontal', area(2, 1, 3, 6), a),
          ...t2.map((t) => div(t + 1, 'vertical', area(3, 2 * t + 2, 4, 2 * t + 3), at[t]!)),
        ],
      }
    case '4b':
      return {
        columns: strips(s, '0'),
        rows: split(a),
        panes: place([...t3.map((t) => area(1, 2 * t + 1, 2, 2 * t + 2)), area(3, 1, 4, 6)]),
        dividers: [
          div(0, 'horizontal', area(2, 1, 3, 6), a),
          ...t2.map((t) => div(t + 1, 'vertical', area(1, 2 * t + 2, 2, 2 * t + 3), at[t]!)),
        ],
      }
  }
}

/** The panes container is narrow enough to stack a three-column layout. */
export const COMPACT_WIDTH = 720

type Area = readonly [number, number, number, number]

interface SplitLayout {
  /** Which split fraction each axis takes; null for a single track. */
  readonly columns: 'a' | 'b' | null
  readonly rows: 'a' | 'b' | null
  readonly panes: readonly Area[]
  readonly dividers: readonly (readonly [number, DividerOrientation, Area, 'a' | 'b'])[]
}

/** The layouts of the `two` size family: a split on one or both axes. */
const SPLITS: Readonly<Record<'2v' | '2h' | '3' | '3r' | '3b' | '3t' | '4g', SplitLayout>> = {
  '2v': { columns: 'a', rows: null, panes: [[1, 1, 2, 2], [1, 3, 2, 4]], dividers: [[0, 'vertical', [1, 2, 2, 3], 'a']] },
  '2h': { columns: null, rows: 'a', panes: [[1, 1, 2, 2], [3, 1, 4, 2]], dividers: [[0, 'horizontal', [2, 1, 3, 2], 'a']] },
  '3': {
    columns: 'a',
    rows: 'b',
    panes: [[1, 1, 4, 2], [1, 3, 2, 4], [3, 3, 4, 4]],
    dividers: [[0, 'vertical', [1, 2, 4, 3], 'a'], [1, 'horizontal', [2, 3, 3, 4], 'b']],
  },
  '3r': {
    columns: 'a',
    rows: 'b',
    panes: [[1, 1, 2, 2], [3, 1, 4, 2], [1, 3, 4, 4]],
    dividers: [[0, 'vertical', [1, 2, 4, 3], 'a'], [1, 'horizontal', [2, 1, 3, 2], 'b']],
  },
  '3b': {
    columns: 'b',
    rows: 'a',
    panes: [[1, 1, 2, 2], [1, 3, 2, 4], [3, 1, 4, 4]],
    dividers: [[0, 'horizontal', [2, 1, 3, 4], 'a'], [1, 'vertical', [1, 2, 2, 3], 'b']],
  },
  '3t': {
    columns: 'b',
    rows: 'a',
    panes: [[1, 1, 2, 4], [3, 1, 4, 2], [3, 3, 4, 4]],
    dividers: [[0, 'horizontal', [2, 1, 3, 4], 'a'], [1, 'vertical', [3, 2, 4, 3], 'b']],
  },
  '4g': {
    columns: 'a',
    rows: 'b',
    panes: [[1, 1, 2, 2], [1, 3, 2, 4], [3, 1, 4, 2], [3, 3, 4, 4]],
    dividers: [[0, 'vertical', [1, 2, 4, 3], 'a'], [1, 'horizontal', [2, 1, 3, 2], 'b'], [1, 'horizontal', [2, 3, 3, 4], 'b']],
  },
}

/** Whether the layout shows compact in a container of the measured width (0: not measured). */
export function isCompact(layout: LayoutId, width: number): boolean {
  return layout === '3v' && width > 0 && width < COMPACT_WIDTH
}

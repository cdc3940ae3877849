// The nineteen pane layouts, their size families and the rules for moving between them.

export const LAYOUT_IDS = [
  '1',
  '2v',
  '2h',
  '3v',
  '3h',
  '3',
  '3r',
  '3b',
  '3t',
  '4g',
  '4h',
  '4v',
  '4l',
  '4r',
  '4t',
  '4b',
  '4vl',
  '4vr',
  '4ht',
] as const

export type LayoutId = (typeof LAYOUT_IDS)[number]

/** Dictionary key of each layout's title, in menu order. */
export const LAYOUT_KEYS = {
  '1': 'one',
  '2v': 'twoV',
  '2h': 'twoH',
  '3v': 'threeV',
  '3h': 'threeH',
  '3': 'three',
  '3r': 'threeR',
  '3b': 'threeB',
  '3t': 'threeT',
  '4g': 'fourG',
  '4h': 'fourH',
  '4v': 'fourV',
  '4l': 'fourL',
  '4r': 'fourR',
  '4t': 'fourT',
  '4b': 'fourB',
  '4vl': 'fourVL',
  '4vr': 'fourVR',
  '4ht': 'fourHT',
} as const satisfies Record<LayoutId, string>

export type LayoutKey = (typeof LAYOUT_KEYS)[LayoutId]

export function isLayoutId(value: unknown): value is LayoutId {
  return typeof value === 'string' && (LAYOUT_IDS as readonly string[]).includes(value)
}

/** The pane count of a layout: the number its id starts with. */
export function paneCount(layout: LayoutId): number {
  return Number(layout[0])
}

export type SizeFamily = 'two' | 'strip3' | 'strip4' | 'big3' | '4vl' | '4vr' | '4ht'

export function sizeFamily(layout: LayoutId): SizeFamily {
  switch (layout) {
    case '3v':
    case '3h':
      return 'strip3'
    case '4v':
    case '4h':
      return 'strip4'
    case '4l':
    case '4r':
    case '4t':
    case '4b':
      return 'big3'
    case '4vl':
    case '4vr':
    case '4ht':
      return layout
    default:
      return 'two'
  }
}

const THIRD = 0.333333

const FAMILY_DEFAULTS: Readonly<Record<SizeFamily, readonly number[]>> = {
  two: [0.5, 0.5],
  strip3: [THIRD, THIRD],
  strip4: [0.25, 0.25, 0.25],
  big3: [0.5, THIRD, THIRD],
  '4vl': [0.4, 0.2, 0.2],
  '4vr': [0.2, 0.2, 0.2],
  '4ht': [0.4, 0.2, 0.2],
}

/** A fresh copy of the family's default sizes. */
export function defaultSizes(family: SizeFamily): number[] {
  return [...FAMILY_DEFAULTS[family]]
}

export const MIN_FRACTION = 0.15
export const MAX_FRACTION = 0.85
/** Stored fractions are checked with a little slack for their rounding. */
const MIN_STORED = 0.149999

export function round6(x: number): number {
  return Math.round(x * 1e6) / 1e6
}

export function clampFraction(x: number): number {
  return Math.min(MAX_FRACTION, Math.max(MIN_FRACTION, x))
}

/** Every strip fraction and the remainder are wide enough. */
export function validStrip(values: readonly unknown[]): values is number[] {
  let sum = 0
  for (const v of values) {
    if (typeof v !== 'number' || !Number.isFinite(v) || v < MIN_STORED) return false
    sum += v
  }
  return 1 - sum >= MIN_STORED
}

/** How many values `sizes` holds in a family. */
export function sizeCount(family: SizeFamily): number {
  return FAMILY_DEFAULTS[family].length
}

/** The sizes as the family expects them, or the family default when their shape is wrong. */
export function usableSizes(layout: LayoutId, sizes: unknown): number[] {
  const family = sizeFamily(layout)
  const n = sizeCount(family)
  if (!Array.isArray(sizes) || sizes.length !== n || !sizes.every((v) => typeof v === 'number' && Number.isFinite(v))) {
    return defaultSizes(family)
  }
  return [...(sizes as number[])]
}

/** Sizes read back from storage, repaired value by value where the family allows it. */
export function normalizeSizes(layout: LayoutId, sizes: unknown): number[] {
  const family = sizeFamily(layout)
  const list: unknown[] = Array.isArray(sizes) ? sizes : []
  const split = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? round6(clampFraction(v)) : 0.5)
  const strip = (values: unknown[], fallback: readonly number[]) =>
    values.length === fallback.length && validStrip(values) ? values.map(round6) : [...fallback]
  if (family === 'two') return [split(list[0]), split(list[1])]
  if (family === 'big3') return [split(list[0]), ...strip(list.slice(1, 3), FAMILY_DEFAULTS.big3.slice(1))]
  const n = sizeCount(family)
  return strip(list.slice(0, n), FAMILY_DEFAULTS[family])
}

/** Sizes on a layout change: kept within a family, else the new family's default. */
export function sizesForLayout(from: LayoutId, to: LayoutId, sizes: readonly number[]): number[] {
  return sizeFamily(from) === sizeFamily(to) ? [...sizes] : defaultSizes(sizeFamily(to))
}

const STACKED_FOR_TWO = new Set<LayoutId>(['2h', '3h', '3b', '3t', '4h', '4ht', '4t', '4b'])

/** The layout for the pane count left after a removal. */
export function stepLayout(current: LayoutId, n: number): LayoutId {
  if (n <= 1) return '1'
  if (n === 2) return STACKED_FOR_TWO.has(current) ? '2h' : '2v'
  if (n === 3) {
    if (paneCount(current) === 3) return current
    switch (current) {
      case '4h':
      case '4ht':
        return '3h'
      case '4v':
      case '4vl':
      case '4vr':
        return '3v'
      case '4r':
        return '3r'
      case '4t':
        return '3t'
      case '4b':
        return '3b'
      default:
        return '3'
    }
  }
  return current
}

// Volume at price: the volume profile of a range of bars with its point of control and value
// area, the visible-range and session profiles, the auto-anchored VWAP and the key levels.

import { FL, IN, OB, PL, type DefinitionInput } from './registry'
import { periodKey } from './ta'
import type { BarData, IndicatorObject, ObjectStyleDef, ProfileRow } from './types'
import { anchorCode } from './builtins-trend3'
import { BAND_MODES, anchoredVwap, vwapBand } from './builtins-volume2'
import { BLUE, L, N, OFF, RED, S, barLength, definitionScript, periodsOf } from './builtins-common'

const DAY_MS = 86_400_000

export interface VolumeProfile {
  /** Rows from the lowest price up. */
  rows: ProfileRow[]
  /** Middle of the point-of-control row. */
  poc: number
  /** Top of the highest and bottom of the lowest value-area row. */
  vah: number
  val: number
  total: number
}

/**
 * The volume profile of bars a..b: each bar's volume spread over the rows its range touches in
 * proportion to the overlap (a bar without range equally over the rows it touches), as up volume
 * when it closed at or above its open. The point of control is the first (lowest) row with the
 * largest total; the value area grows from it toward the larger neighbour, the upper one on ties.
 */
export function volumeProfile(x: BarData, a: number, b: number, rowCount: number, vaPct: number): VolumeProfile | null {
  const from = Math.max(0, Math.floor(a))
  const to = Math.min(x.n - 1, Math.floor(b))
  const n = Math.max(1, Math.round(rowCount))
  if (to < from) return null
  let lo = Infinity
  let hi = -Infinity
  for (let i = from; i <= to; i++) {
    if (x.l[i]! < lo) lo = x.l[i]!
    if (x.h[i]! > hi) hi = x.h[i]!
  }
  if (!(hi > lo)) return null
  const step = (hi - lo) / n
  const up = new Float64Array(n)
  const dn = new Float64Array(n)
  const rowOf = (p: number) => Math.min(n - 1, Math.max(0, Math.floor((p - lo) / step)))
  for (let i = from; i <= to; i++) {
    const v = x.v[i]!
    if (!(v > 0)) continue
    const target = x.c[i]! >= x.o[i]! ? up : dn
    const l = x.l[i]!
    const h = x.h[i]!
    if (h === l) {
      // A point on the edge between two rows touches both.
      const k = rowOf(l)
      const edge = k > 0 && l === lo + k * step
      if (edge) {
        target[k - 1]! += v / 2
        target[k]! += v / 2
      } else target[k]! += v
      continue
    }
    const first = rowOf(l)
    const last = rowOf(h)
    for (let k = first; k <= last; k++) {
      const rl = lo + k * step
      const rh = k === n - 1 ? hi : lo + (k + 1) * step
      const overlap = Math.min(h, rh) - Math.max(l, rl)
      if (overlap > 0) target[k]! += (v * overlap) / (h - l)
    }
  }
  let total = 0
  let poc = 0
  let best = -Infinity
  for (let k = 0; k < n; k++) {
    const t = up[k]! + dn[k]!
    total += t
    if (t > best) {
      best = t
      poc = k
    }
  }
  const inArea = new Uint8Array(n)
  inArea[poc] = 1
  let low = poc
  let high = poc
  let area = best
  const wanted = (total * vaPct) / 100
  while (area < wanted && high - low + 1 < n) {
    const above = high + 1 < n ? up[high + 1]! + dn[high + 1]! : -1
    const below = low - 1 >= 0 ? up[low - 1]! + dn[low - 1]! : -1
    if (above >= below) {
      high++
      area += above
      inArea[high] = 1
    } else {
      low--
      area += below
      inArea[low] = 1
    }
  }
  const rows: ProfileRow[] = []
  for (let k = 0; k < n; k++) {
    rows.push({
      lo: lo + k * step,
      hi: k === n - 1 ? hi : lo + (k + 1) * step,
      up: up[k]!,
      dn: dn[k]!,
      va: inArea[k] === 1,
    })
  }
  return { rows, poc: lo + (poc + 0.5) * step, vah: rows[high]!.hi, val: rows[low]!.lo, total }
}

const PROFILE_STYLES: ObjectStyleDef[] = [
  OB('up', 'Up volume', 'rgba(41,98,255,0.3)', { lineWidth: false }),
  OB('dn', 'Down volume', 'rgba(251,192,45,0.3)', { lineWidth: false }),
  OB('vaUp', 'Value area up', 'rgba(41,98,255,0.7)', { lineWidth: false }),
  OB('vaDn', 'Value area down', 'rgba(251,192,45,0.7)', { lineWidth: false }),
  OB('poc', 'POC', RED, { width: 2 }),
  OB('vah', 'VAH', BLUE),
  OB('val', 'VAL', BLUE),
]

const profileInputs = [
  IN.int('rows', 'Row size', 24, { min: 4, max: 200 }),
  IN.float('va', 'Value area volume %', 70, { min: 1, max: 100, step: 1 }),
]

/** The profile lines from x1 to x2. */
function profileLines(vp: VolumeProfile, x1: number, x2: number, extend?: 'both'): IndicatorObject[] {
  return (['poc', 'vah', 'val'] as const).map((obj) => ({ type: 'line', obj, x1, y1: vp[obj], x2, y2: vp[obj], extend }))
}

/** The bar whose value is the highest (or lowest) among the last len bars; ties go to the later bar. */
function extremeBar(s: ArrayLike<number>, n: number, len: number, highest: boolean): number {
  let best = -1
  for (let i = Math.max(0, n - len); i < n; i++) {
    const v = s[i]!
    if (best < 0 || (highest ? v >= s[best]! : v <= s[best]!)) best = i
  }
  return best
}

const ANCHORS = ['Auto', 'Highest High', 'Lowest Low', 'Highest Volume', 'Session', 'Week', 'Month', 'Quarter', 'Year']

/** The first bar of the auto-anchored VWAP. */
function anchorBar(x: BarData, anchor: unknown, len: number): number {
  const n = x.n
  switch (anchor) {
    case 'Highest High':
      return extremeBar(x.h, n, len, true)
    case 'Lowest Low':
      return extremeBar(x.l, n, len, false)
    case 'Highest Volume':
      return extremeBar(x.v, n, len, true)
  }
  let code: unknown
  if (anchor === 'Auto') {
    const bar = barLength(x)
    code = bar < DAY_MS ? 'D' : bar === DAY_MS ? 'M' : bar <= 10 * DAY_MS ? 'Q' : 'Y'
  } else code = anchorCode(anchor)
  const key = periodKey(x.t[n - 1]!, code)
  let i = n - 1
  while (i > 0 && periodKey(x.t[i - 1]!, code) === key) i--
  return i
}

const KEY_GROUPS = [
  ['d', 'cd', 'Current day', 'D', 0, true, '#2962FF'],
  ['w', 'cw', 'Current week', 'W', 0, false, '#FF9800'],
  ['m', 'cm', 'Current month', 'M', 0, false, '#E91E63'],
  ['pd', 'pd', 'Previous day', 'D', 1, true, '#00BCD4'],
  ['pw', 'pw', 'Previous week', 'W', 1, false, '#FFB74D'],
  ['pm', 'pm', 'Previous month', 'M', 1, false, '#F06292'],
] as const

const defs: DefinitionInput[] = [
  {
    id: 'vpvr',
    name: 'Volume Profile Visible Range',
    short: 'VPVR',
    group: 'Volume',
    visibleRange: true,
    inputs: [
      ...profileInputs,
      IN.int('width', 'Width (% of the box)', 30, { min: 5, max: 100 }),
      IN.sel('placement', 'Placement', 'Right', ['Right', 'Left']),
    ],
    objects: PROFILE_STYLES,
    calc(x, p) {
      const view = p.view ?? { a: 0, b: x.n - 1 }
      const vp = volumeProfile(x, view.a, view.b, L(p.rows), N(p.va))
      if (!vp) return { objects: [] }
      const profile: IndicatorObject = {
        type: 'profile',
        obj: 'up',
        rows: vp.rows,
        widthPct: N(p.width),
        ...(p.placement === 'Left' ? { side: 'left' as const } : {}),
      }
      return { objects: [profile, ...profileLines(vp, view.a, view.b, 'both')] }
    },
  },
  {
    id: 'svp',
    name: 'Session Volume Profile',
    short: 'SVP',
    group: 'Volume',
    inputs: [...profileInputs, IN.int('width', 'Width (% of the session)', 70, { min: 5, max: 100 })],
    objects: PROFILE_STYLES,
    calc(x, p) {
      const objects: IndicatorObject[] = []
      for (const d of periodsOf(x, 'D')) {
        const vp = volumeProfile(x, d.a, d.b, L(p.rows), N(p.va))
        if (!vp) continue
        const x1 = d.a - 0.5
        const x2 = d.b + 0.5
        objects.push({ type: 'profile', obj: 'up', rows: vp.rows, widthPct: N(p.width), x1, x2 }, ...profileLines(vp, x1, x2))
      }
      return { objects }
    },
  },
  {
    id: 'vwap-auto-anchored',
    name: 'VWAP Auto Anchored',
    short: 'VWAP AA',
    group: 'Volume',
    inputs: [
      IN.sel('anchor', 'Anchor period', 'Auto', ANCHORS),
      IN.src('src', 'Source', 'hlc3'),
      IN.int('len', 'Length', 20),
      IN.sel('mode', 'Bands calculation mode', 'Standard Deviation', BAND_MODES, { legend: false }),
      IN.float('mult1', 'Bands multiplier #1', 1, { min: 0, legend: false }),
      IN.float('mult2', 'Bands multiplier #2', 2, { min: 0, legend: false }),
      IN.float('mult3', 'Bands multiplier #3', 3, { min: 0, legend: false }),
      IN.int('offset', 'Offset', 0, { min: -500, max: 500, legend: false }),
    ],
    plots: [
      PL.line('vwap', 'VWAP', BLUE, { width: 2 }),
      PL.line('upper1', 'Upper band #1', '#4CAF50'),
      PL.line('lower1', 'Lower band #1', '#4CAF50'),
      PL.line('upper2', 'Upper band #2', '#808000', { visible: false }),
      PL.line('lower2', 'Lower band #2', '#808000', { visible: false }),
      PL.line('upper3', 'Upper band #3', '#00897B', { visible: false }),
      PL.line('lower3', 'Lower band #3', '#00897B', { visible: false }),
    ],
    fills: [
      FL('fill1', 'Bands fill #1', 'upper1', 'lower1', 'rgba(76,175,80,0.1)'),
      FL('fill2', 'Bands fill #2', 'upper2', 'lower2', 'rgba(128,128,0,0.1)', { visible: false }),
      FL('fill3', 'Bands fill #3', 'upper3', 'lower3', 'rgba(0,137,123,0.1)', { visible: false }),
    ],
    calc(x, p) {
      const out: Record<string, unknown> = {}
      if (x.n === 0) return {}
      const from = anchorBar(x, p.anchor, L(p.len))
      const starts = new Uint8Array(x.n)
      starts[from] = 1
      const { vwap, dev } = anchoredVwap(S(p.src), x.v, starts, from)
      out.vwap = vwap
      const offsets: Record<string, number> = { vwap: OFF(p.offset) }
      ;[p.mult1, p.mult2, p.mult3].forEach((m, k) => {
        out['upper' + (k + 1)] = vwapBand(vwap, dev, p.mode, N(m), 1)
        out['lower' + (k + 1)] = vwapBand(vwap, dev, p.mode, N(m), -1)
        offsets['upper' + (k + 1)] = offsets['lower' + (k + 1)] = OFF(p.offset)
      })
      return { ...out, offsets }
    },
  },
  {
    id: 'auto-key-levels',
    name: 'Auto Key Levels',
    short: 'Key Levels',
    group: 'Levels',
    inputs: [
      ...KEY_GROUPS.map(([, id, title, , , on]) => IN.bool(id, title, on)),
      IN.bool('poc', 'POC', true),
      IN.bool('vah', 'VAH', true),
      IN.bool('val', 'VAL', true),
      IN.bool('ohlc', 'OHLC', false),
      IN.sel('start', 'Levels start from', 'Period start', ['Period start', 'Current bar'], { legend: false }),
    ],
    objects: KEY_GROUPS.map(([, id, title, , , , color]) => OB(id, title + ' levels', color)),
    calc(x, p) {
      const objects: IndicatorObject[] = []
      if (x.n === 0) return { objects }
      const last = x.n - 1
      for (const [tag, id, , code, back] of KEY_GROUPS) {
        if (p[id] !== true) continue
        const list = periodsOf(x, code)
        const period = list[list.length - 1 - back]
        if (!period) continue
        const levels: [string, number][] = []
        const vp = p.poc === true || p.vah === true || p.val === true ? volumeProfile(x, period.a, period.b, 24, 70) : null
        if (vp) {
          if (p.poc === true) levels.push(['POC', vp.poc])
          if (p.vah === true) levels.push(['VAH', vp.vah])
          if (p.val === true) levels.push(['VAL', vp.val])
        }
        if (p.ohlc === true) levels.push(['O', period.o], ['H', period.h], ['L', period.l], ['C', period.c])
        const x1 = p.start === 'Current bar' ? last : period.a
        const x2 = last + 0.5
        for (const [key, y] of levels) {
          objects.push({ type: 'line', obj: id, x1, y1: y, x2, y2: y, extend: 'right' })
          objects.push({ type: 'label', obj: id, x: last, y, text: tag + key, pos: 'left', lift: true, span: [x1, x2] })
        }
      }
      return { objects }
    },
  },
]

declare module '../scripts/types' {
  interface QZNamespace {
    volumeProfile?: typeof volumeProfile
  }
}

export const builtinsProfileScript = definitionScript('indicators/builtins-profile.js', defs, (QZ) => {
  QZ.volumeProfile = volumeProfile
})

// Which indicator lies under the pointer (for double clicks and the context menu): a pane's own
// indicator anywhere in its pane; in the price pane the visible overlays from the last added,
// tested by how each plot, level and object is drawn over the visible bars.

import type { EngineCore } from './core'
import { LABEL_FONT } from './core'
import { segmentDistance } from './hitTest'
import { indicatorsHidden } from './paint'
import type { IndicatorInstance } from './types'

type Series = ArrayLike<number | boolean | null | undefined>

interface PlotDef {
  readonly id: string
  readonly style?: string
  readonly width?: number
  readonly helper?: boolean
  readonly shape?: string
  readonly location?: string
  readonly text?: string
}

interface LevelDef {
  readonly id: string
  readonly value?: number
  readonly width?: number
}

interface Definition {
  readonly pane?: boolean
  readonly plots?: readonly PlotDef[]
  readonly hlines?: readonly LevelDef[]
  readonly objects?: readonly { readonly id: string; readonly width?: number }[]
}

interface ObjectRecord {
  readonly type?: string
  readonly obj?: string
  readonly x?: number
  readonly y?: number
  readonly x1?: number
  readonly y1?: number
  readonly x2?: number
  readonly y2?: number
  readonly text?: string
  readonly bg?: string
  readonly extend?: string
}

interface Result {
  readonly offsets?: Record<string, number>
  readonly breaks?: Series
  readonly objects?: readonly ObjectRecord[]
  readonly [plot: string]: unknown
}

const LINE_STYLES = new Set(['line', 'linebr', 'step', 'area'])
const BAR_STYLES = new Set(['histogram', 'columns'])

function num(v: unknown): number {
  return typeof v === 'number' ? v : NaN
}

function record(v: unknown): Record<string, unknown> {
  return typeof v === 'object' && v !== null ? (v as Record<string, unknown>) : {}
}

/** The uid of the indicator under the pointer, or null. */
export function indicatorAt(core: EngineCore, x: number, y: number): string | null {
  if (indicatorsHidden(core) || core.bars.length === 0 || x < 0 || x >= core.plotW()) return null
  if (y >= core.priceH()) {
    const pane = core.paneAtY(y)
    return pane && pane.ind.visible !== false ? pane.ind.uid : null
  }
  const list = core.state.indicators
  for (let k = list.length - 1; k >= 0; k--) {
    const inst = list[k]!
    if (overlayTouched(core, inst, x, y)) return inst.uid
  }
  return null
}

function overlayTouched(core: EngineCore, inst: IndicatorInstance, x: number, y: number): boolean {
  if (inst.visible === false) return false
  const def = core.ext.indicatorById?.(inst.id) as Definition | null | undefined
  if (!def || def.pane) return false
  if (typeof core.ext.indicatorShown === 'function' && !core.ext.indicatorShown(inst)) return false
  const calc = (core.qz as { calcIndicator?: (i: IndicatorInstance, b: unknown, v: unknown) => unknown }).calcIndicator
  const v = core.view
  const a = v.visibleFirst()
  const b = v.visibleLast(core.bars.length)
  const result = (typeof calc === 'function' ? calc(inst, core.bars, { a, b }) : null) as Result | null
  for (const level of def.hlines ?? []) {
    const style = record(inst.hlines?.[level.id])
    if (style.visible === false) continue
    const value = typeof style.value === 'number' ? style.value : num(level.value)
    const width = typeof style.width === 'number' ? style.width : (level.width ?? 1)
    if (Number.isFinite(value) && Math.abs(core.yPrice(value) - y) <= 5 + width / 2) return true
  }
  if (!result) return false
  for (const plot of def.plots ?? []) {
    if (plot.helper) continue
    const style = record(inst.plots?.[plot.id])
    if (style.visible === false) continue
    const series = result[plot.id] as Series | undefined
    if (!series || typeof series.length !== 'number') continue
    const kind = typeof style.style === 'string' ? style.style : (plot.style ?? 'line')
    const width = typeof style.width === 'number' ? style.width : (plot.width ?? 1)
    const offset = result.offsets?.[plot.id] ?? 0
    if (plotTouched(core, kind, plot, series, result.breaks, width, offset, a, b, x, y)) return true
  }
  for (const o of result.objects ?? []) if (objectTouched(core, def, inst, o, x, y)) return true
  return false
}

function plotTouched(
  core: EngineCore,
  kind: string,
  plot: PlotDef,
  series: Series,
  breaks: Series | undefined,
  width: number,
  offset: number,
  a: number,
  b: number,
  x: number,
  y: number,
): boolean {
  const at = (j: number): [number, number] | null => {
    const value = num(series[j])
    return Number.isFinite(value) ? [core.x(j + offset), core.yPrice(value)] : null
  }
  if (LINE_STYLES.has(kind)) {
    const tol = 5 + width / 2
    const bridges = kind === 'line' || kind === 'area'
    let prev: [number, number] | null = null
    let run = 0
    // A run of one point is touched near that point.
    const lonePoint = () => run === 1 && prev !== null && Math.hypot(x - prev[0], y - prev[1]) <= tol
    for (let j = a; j <= b; j++) {
      const q = at(j)
      if (!q || (!bridges && breaks && breaks[j])) {
        if (!bridges) {
          if (lonePoint()) return true
          prev = null
          run = 0
        }
        if (!q) continue
      }
      if (prev) {
        const d =
          kind === 'step'
            ? Math.min(segmentDistance(x, y, prev[0], prev[1], q[0], prev[1]), segmentDistance(x, y, q[0], prev[1], q[0], q[1]))
            : segmentDistance(x, y, prev[0], prev[1], q[0], q[1])
        if (d <= tol) return true
      }
      prev = q
      run += 1
    }
    return lonePoint()
  }
  const j = Math.round(core.i(x) - offset)
  if (j < a || j > b) return false
  const value = num(series[j])
  const cx = core.x(j + offset)
  if (kind === 'circles' || kind === 'cross') {
    return Number.isFinite(value) && Math.hypot(x - cx, y - core.yPrice(value)) <= 2 + 1.5 * width + 3
  }
  if (BAR_STYLES.has(kind)) {
    if (!Number.isFinite(value)) return false
    const spacing = core.view.spacing
    const bw = Math.max(Math.min(1, spacing), spacing * 0.74)
    const y0 = core.yPrice(0)
    const y1 = core.yPrice(value)
    return Math.abs(x - cx) <= bw / 2 + 2 && y >= Math.min(y0, y1) - 2 && y <= Math.max(y0, y1) + 2
  }
  if (kind === 'shape') {
    const flag = series[j]
    if (flag === null || flag === undefined || flag === false || (typeof flag === 'number' && !Number.isFinite(flag))) return false
    const bar = core.bars[j]!
    const cy =
      plot.location === 'abovebar' ? core.yPrice(bar.h) - 10 : plot.location === 'belowbar' ? core.yPrice(bar.l) + 10 : core.yPrice(num(flag))
    const label = plot.shape === 'labelup' || plot.shape === 'labeldown'
    const w = label ? Math.max(14, core.measure(plot.text ?? '', LABEL_FONT) + 10) : 14
    const h = label ? 16 : 14
    return Number.isFinite(cy) && Math.abs(x - cx) <= w / 2 && Math.abs(y - cy) <= h / 2
  }
  return false
}

function objectTouched(core: EngineCore, def: Definition, inst: IndicatorInstance, o: ObjectRecord, x: number, y: number): boolean {
  const styleDef = def.objects?.find((s) => s.id === o.obj)
  const style = record(o.obj !== undefined ? inst.objects?.[o.obj] : undefined)
  if (style.visible === false) return false
  const width = typeof style.width === 'number' ? style.width : (styleDef?.width ?? 1)
  if (o.type === 'label') {
    const cx = core.x(num(o.x))
    const cy = core.yPrice(num(o.y))
    const w = core.measure(o.text ?? '', LABEL_FONT) + 8
    return Math.abs(x - cx) <= w / 2 && Math.abs(y - cy) <= 9
  }
  const x1 = core.x(num(o.x1))
  const x2 = core.x(num(o.x2))
  const y1 = core.yPrice(num(o.y1))
  const y2 = core.yPrice(num(o.y2))
  if (![x1, x2, y1, y2].every(Number.isFinite)) return false
  if (o.type === 'line') {
    let [ax, ay, bx, by] = [x1, y1, x2, y2]
    const far = 1e5
    const dx = bx - ax
    const dy = by - ay
    if (dx !== 0 && (o.extend === 'right' || o.extend === 'both')) [bx, by] = [bx + Math.sign(dx) * far, by + (dy / Math.abs(dx)) * far]
    if (dx !== 0 && (o.extend === 'left' || o.extend === 'both')) [ax, ay] = [ax - Math.sign(dx) * far, ay - (dy / Math.abs(dx)) * far]
    return segmentDistance(x, y, ax, ay, bx, by) <= 5 + width / 2
  }
  if (o.type === 'box') {
    const [l, r] = [Math.min(x1, x2), Math.max(x1, x2)]
    const [t, btm] = [Math.min(y1, y2), Math.max(y1, y2)]
    if (o.bg && x >= l && x <= r && y >= t && y <= btm) return true
    const inX = x >= l - 5 && x <= r + 5
    const inY = y >= t - 5 && y <= btm + 5
    return (inY && (Math.abs(x - l) <= 5 || Math.abs(x - r) <= 5)) || (inX && (Math.abs(y - t) <= 5 || Math.abs(y - btm) <= 5))
  }
  return false
}

// Indicator painting: overlays on the price pane, indicator panes with their own scale, grid and
// last-value labels, candle colours asked for by indicators, and the objects calculations return.
// Also the pane layout, the value texts and the legend's and crosshair's questions. Only the
// visible bars are visited; the buffers are kept between frames.

import type { IndicatorPaintContext, ScriptPaneLayout } from '../engine/scriptMembers'
import { visibilityShows, type VisibilityRow } from '../engine/visibility'
import type { EngineScriptRecord, QZNamespace } from '../scripts/types'
import type { Definition } from './registry'
import type { IndicatorInstance } from '../engine/types'
import type {
  IndicatorInstance as RegistryInstance,
  IndicatorObject,
  IndicatorResult,
  LabelObject,
  PlotDef,
  ProfileObject,
  TableObject,
} from './types'

export const PRICE_MIN_H = 60
export const PANE_MIN_H = 24

const FONT = '11px Segoe UI, sans-serif'
const DASHES: readonly (readonly number[])[] = [[], [1, 3], [5, 4]]
const GRID_DASHES: readonly (readonly number[])[] = [[], [1, 3], [4, 4]]
const NEUTRAL_CELL = 'rgba(120,123,134,0.12)'
const AREA_ALPHA = 0.18
const MAX_TICKS = 200

type Ctx = CanvasRenderingContext2D
type Bars = IndicatorPaintContext['bars']

/** A value scale: canvas y of a value, over a pane from top to top + h. */
interface Scale {
  top: number
  h: number
  lo: number
  hi: number
  y: (v: number) => number
}

interface PaneMemo {
  ind: IndicatorInstance
  top: number
  h: number
  lo: number
  hi: number
}

interface PlotView {
  readonly def: PlotDef
  readonly style: string
  readonly color: string
  readonly colorDown: string
  readonly width: number
  readonly palette: readonly string[] | null
  readonly series: ArrayLike<number>
  readonly off: number
  readonly ci: ArrayLike<number> | null
  readonly down: ArrayLike<number | boolean> | null
}

type StyleEntry = { visible?: unknown; color?: unknown; width?: unknown; bg?: unknown; [k: string]: unknown }

// Value texts ---------------------------------------------------------------------------------

/** An indicator value as text: "∅" when missing, K/M/B for large values, 2/3/4 decimals otherwise. */
export function fmtIndicatorValue(v: number, precision: unknown = 'default'): string {
  if (typeof v !== 'number' || !Number.isFinite(v)) return '∅'
  if (precision !== 'default' && precision !== undefined && precision !== null) {
    const d = Number(precision)
    if (Number.isInteger(d) && d >= 0 && d <= 20) return v.toFixed(d)
  }
  const a = Math.abs(v)
  if (a >= 1e9) return (v / 1e9).toFixed(2) + 'B'
  if (a >= 1e6) return (v / 1e6).toFixed(2) + 'M'
  if (a >= 1e4) return (v / 1e3).toFixed(2) + 'K'
  return v.toFixed(a >= 10 ? 2 : a >= 1 ? 3 : 4)
}

// Pane layout ---------------------------------------------------------------------------------

/**
 * The price pane and the indicator panes over the full height: a default height with a 0.6 share
 * for all panes, ratios where the user dragged an edge, and the price pane kept at 60 px.
 */
export function paneLayout(panes: readonly IndicatorInstance[], fullH: number): ScriptPaneLayout {
  const count = panes.length
  if (count === 0) return { priceH: Math.round(fullH), panes: [] }
  let h = Math.max(60, Math.min(150, 0.2 * fullH))
  if (count * h > 0.6 * fullH) h = (0.6 * fullH) / count
  const heights = panes.map((ind) => {
    const r = ind.paneRatio
    return typeof r === 'number' && r > 0 ? r * fullH : h
  })
  let total = heights.reduce((s, v) => s + v, 0)
  const room = fullH - PRICE_MIN_H
  if (total > room) {
    const k = Math.max(0, room) / total
    for (let i = 0; i < count; i++) heights[i] = heights[i]! * k
    total = heights.reduce((s, v) => s + v, 0)
  }
  const priceH = Math.round(fullH - total)
  const out: ScriptPaneLayout['panes'] = []
  let y = priceH
  for (let i = 0; i < count; i++) {
    const top = Math.round(y)
    y += heights[i]!
    const next = i === count - 1 ? fullH : Math.round(y)
    out.push({ ind: panes[i]!, top, h: next - top })
  }
  return { priceH, panes: out }
}

// Ticks of a pane scale ---------------------------------------------------------------------------

/** The tick step of a pane: the first of 1, 2, 5, 10 times a power of ten at or above the wanted step. */
export function paneTickStep(lo: number, hi: number, h: number): number {
  const wanted = (hi - lo) / Math.max(2, Math.floor(h / 32))
  if (!(wanted > 0) || !Number.isFinite(wanted)) return NaN
  const p = Math.pow(10, Math.floor(Math.log10(wanted)))
  for (const m of [1, 2, 5, 10]) if (m * p >= wanted) return m * p
  return 10 * p
}

// Helpers -------------------------------------------------------------------------------------

/** A definition's list; empty when a registry left it out. */
function listOf<T>(list: readonly T[] | undefined): readonly T[] {
  return Array.isArray(list) ? list : []
}

function isSeries(v: unknown): v is ArrayLike<number> {
  return Array.isArray(v) || (ArrayBuffer.isView(v) && !(v instanceof DataView))
}

const finite = (v: number): boolean => v - v === 0

function text(v: unknown, fallback: string): string {
  return typeof v === 'string' && v !== '' ? v : fallback
}

function num(v: unknown, fallback: number): number {
  return typeof v === 'number' && Number.isFinite(v) ? v : fallback
}

function entryOf(table: unknown, id: string): StyleEntry | null {
  if (typeof table !== 'object' || table === null) return null
  if (!Object.prototype.hasOwnProperty.call(table, id)) return null
  const e = (table as Record<string, unknown>)[id]
  return typeof e === 'object' && e !== null ? (e as StyleEntry) : null
}

/** Interval text to its visibility row and number; any other text reads as one hour. */
function intervalRow(iv: unknown): [string, number] {
  const m = typeof iv === 'string' ? /^(\d+)([smhDWM])$/.exec(iv) : null
  if (!m) return ['hours', 1]
  const unit = { s: 'seconds', m: 'minutes', h: 'hours', D: 'days', W: 'weeks', M: 'months' }[m[2] as 'm']
  return [unit, Number(m[1])]
}

// The painter of one namespace ----------------------------------------------------------------

export interface IndicatorPainter {
  indicatorShown(inst: IndicatorInstance): boolean
  indicatorLayout(instances: readonly IndicatorInstance[], fullH: number): ScriptPaneLayout
  indicatorBarColors(
    instances: readonly IndicatorInstance[],
    bars: Bars,
    a: number,
    b: number,
  ): (string | undefined)[] | null
  paintIndicatorOverlays(ctx: Ctx, o: IndicatorPaintContext, instances: readonly IndicatorInstance[]): void
  paintIndicatorPanes(
    ctx: Ctx,
    o: IndicatorPaintContext,
    instances: readonly IndicatorInstance[],
    layout: ScriptPaneLayout,
    hidden: boolean,
  ): void
  indicatorPaneAt(y: number): { ind: IndicatorInstance; value: (y: number) => number } | null
  indicatorError(inst: IndicatorInstance, bars: Bars): string | null
  indicatorValues(inst: IndicatorInstance, bars: Bars, j: number): { color: string; text: string }[]
}

export function createIndicatorPainter(QZ: QZNamespace): IndicatorPainter {
  let view: { a: number; b: number } | null = null
  let paneMemo: PaneMemo[] = []
  // Reused per frame: point buffers of line plots and colours of per-bar marks.
  let px = new Float64Array(256)
  let py = new Float64Array(256)
  let pi = new Int32Array(256)
  let pstart = new Uint8Array(256)
  const markColors: string[] = []

  const defOf = (inst: IndicatorInstance): Definition | null => QZ.indicatorById?.(inst.id) ?? null

  function result(inst: IndicatorInstance, bars: Bars): IndicatorResult | null {
    const calc = QZ.calcIndicator
    if (typeof calc !== 'function') return null
    // The registry checks what it reads of an instance; the engine's may come from anywhere.
    return calc(inst as unknown as RegistryInstance, bars, view)
  }

  function indicatorShown(inst: IndicatorInstance): boolean {
    const iv = (QZ.state as { interval?: unknown } | undefined)?.interval ?? '1h'
    const vis = inst?.visibility
    const shows = QZ.visShows
    if (typeof shows === 'function') return Boolean((shows as (v: unknown, iv: unknown) => unknown)(vis, iv))
    if (typeof vis !== 'object' || vis === null) return true
    const [row, n] = intervalRow(iv)
    return visibilityShows(entryOf(vis, row) as VisibilityRow | null, n)
  }

  const drawn = (inst: IndicatorInstance): boolean => inst.visible !== false && indicatorShown(inst)

  function indicatorLayout(instances: readonly IndicatorInstance[], fullH: number): ScriptPaneLayout {
    const panes = instances.filter((inst) => defOf(inst)?.pane === true && indicatorShown(inst))
    return paneLayout(panes, fullH)
  }

  // Plots of a result --------------------------------------------------------------------------

  function plotView(inst: IndicatorInstance, pl: PlotDef, r: IndicatorResult): PlotView | null {
    const s = entryOf(inst.plots, pl.id)
    const visible = s ? s.visible !== false : pl.visible !== false
    const series = r[pl.id]
    if (!visible || !isSeries(series)) return null
    const color = text(s?.color, pl.color)
    const palette = Array.isArray(s?.palette) ? (s.palette as string[]) : (pl.palette ?? null)
    const ci = r.ci && isSeries(r.ci[pl.id]) ? r.ci[pl.id]! : null
    const down = r.down && isSeries(r.down[pl.id]) ? r.down[pl.id]! : null
    return {
      def: pl,
      style: text(s?.style, pl.style),
      color,
      colorDown: text(s?.colorDown, pl.colorDown ?? color),
      width: num(s?.width, pl.width),
      palette,
      series,
      off: Math.round(num(r.offsets?.[pl.id], 0)),
      ci,
      down,
    }
  }

  function plotViews(inst: IndicatorInstance, def: Definition, r: IndicatorResult): PlotView[] {
    const out: PlotView[] = []
    for (const pl of listOf(def.plots)) {
      const v = plotView(inst, pl, r)
      if (v) out.push(v)
    }
    return out
  }

  /** The colour of a plot's value at series index i: palette, second colour for down bars, or its own. */
  function barColor(p: PlotView, i: number): string {
    if (p.ci) {
      const k = p.ci[i]!
      if (finite(k)) return p.palette?.[k] ?? p.color
    }
    if (p.down) {
      if (p.down[i]) return p.colorDown
    } else if ((p.style === 'histogram' || p.style === 'columns') && p.series[i]! < 0) return p.colorDown
    return p.color
  }

  // Scales ------------------------------------------------------------------------------------

  function paneRange(inst: IndicatorInstance, def: Definition, r: IndicatorResult | null, a: number, b: number): [number, number] {
    let lo = Infinity
    let hi = -Infinity
    if (r) {
      for (const p of plotViews(inst, def, r)) {
        if (p.style === 'barcolor') continue
        const s = p.series
        const from = Math.max(0, a - p.off)
        const to = Math.min(s.length - 1, b - p.off)
        for (let i = from; i <= to; i++) {
          const v = s[i]!
          if (v - v !== 0) continue
          if (v < lo) lo = v
          if (v > hi) hi = v
        }
        if (p.style === 'histogram' || p.style === 'columns' || p.style === 'area') {
          if (0 < lo) lo = 0
          if (0 > hi) hi = 0
        }
      }
      for (const hl of listOf(def.hlines)) {
        const s = entryOf(inst.hlines, hl.id)
        if (s ? s.visible === false : hl.visible === false) continue
        const v = num(s?.value, hl.value)
        if (v < lo) lo = v
        if (v > hi) hi = v
      }
      if (def.range) {
        lo = Math.min(lo, def.range[0])
        hi = Math.max(hi, def.range[1])
      }
    }
    if (lo === Infinity) {
      lo = 0
      hi = 1
    } else if (lo === hi) {
      lo -= 1
      hi += 1
    }
    const m = (hi - lo) * 0.06
    return [lo - m, hi + m]
  }

  function paneScale(top: number, h: number, lo: number, hi: number): Scale {
    const k = (h - 8) / (hi - lo)
    return { top, h, lo, hi, y: (v) => top + 4 + (hi - v) * k }
  }

  // Painting one instance ----------------------------------------------------------------------

  function paintInstance(ctx: Ctx, o: IndicatorPaintContext, inst: IndicatorInstance, def: Definition, r: IndicatorResult, sc: Scale): void {
    const plots = plotViews(inst, def, r)
    paintFills(ctx, o, inst, def, r, sc)
    paintLevels(ctx, o, inst, def, sc)
    for (const p of plots) paintPlot(ctx, o, p, r, sc)
    if (Array.isArray(r.objects) && r.objects.length > 0) paintObjects(ctx, o, inst, r.objects, sc)
  }

  function paintFills(ctx: Ctx, o: IndicatorPaintContext, inst: IndicatorInstance, def: Definition, r: IndicatorResult, sc: Scale): void {
    for (const f of listOf(def.fills)) {
      const s = entryOf(inst.fills, f.id)
      if (s ? s.visible === false : f.visible === false) continue
      const color = text(s?.color, f.color)
      const colorDown = typeof s?.colorDown === 'string' ? s.colorDown : f.colorDown
      const ea = fillEnd(inst, def, r, f.a)
      const eb = fillEnd(inst, def, r, f.b)
      if (!ea || !eb) continue
      if (ea.level !== null && eb.level !== null) {
        const y1 = sc.y(ea.level)
        const y2 = sc.y(eb.level)
        ctx.fillStyle = color
        ctx.fillRect(0, Math.min(y1, y2), o.plotW, Math.abs(y2 - y1))
        continue
      }
      fillRuns(ctx, o, ea, eb, color, colorDown, sc)
    }
  }

  type FillEnd = { level: number | null; series: ArrayLike<number> | null; off: number }

  function fillEnd(inst: IndicatorInstance, def: Definition, r: IndicatorResult, id: string): FillEnd | null {
    const hl = listOf(def.hlines).find((h) => h.id === id)
    if (hl) return { level: num(entryOf(inst.hlines, id)?.value, hl.value), series: null, off: 0 }
    const s = r[id]
    if (!isSeries(s)) return null
    return { level: null, series: s, off: Math.round(num(r.offsets?.[id], 0)) }
  }

  function fillRuns(
    ctx: Ctx,
    o: IndicatorPaintContext,
    ea: FillEnd,
    eb: FillEnd,
    color: string,
    colorDown: string | undefined,
    sc: Scale,
  ): void {
    const at = (e: FillEnd, j: number): number => {
      if (e.level !== null) return e.level
      const i = j - e.off
      return i >= 0 && i < e.series!.length ? e.series![i]! : NaN
    }
    const n = o.bars.length
    const from = Math.max(0, o.a - 1)
    const to = Math.min(n - 1, o.b + 1)
    let start = -1
    let sign = 0
    const flush = (end: number) => {
      if (start >= 0 && end - start >= 1) {
        ctx.beginPath()
        for (let j = start; j <= end; j++) {
          const x = o.xOf(j)
          const y = sc.y(at(ea, j))
          if (j === start) ctx.moveTo(x, y)
          else ctx.lineTo(x, y)
        }
        for (let j = end; j >= start; j--) ctx.lineTo(o.xOf(j), sc.y(at(eb, j)))
        ctx.closePath()
        ctx.fillStyle = colorDown !== undefined && sign < 0 ? colorDown : color
        ctx.fill()
      }
    }
    for (let j = from; j <= to; j++) {
      const va = at(ea, j)
      const vb = at(eb, j)
      if (!finite(va) || !finite(vb)) {
        flush(j - 1)
        start = -1
        sign = 0
        continue
      }
      const s = va > vb ? 1 : va < vb ? -1 : 0
      if (start < 0) {
        start = j
        sign = s
        continue
      }
      if (colorDown !== undefined && s !== 0 && sign !== 0 && s !== sign) {
        // The crossing bar ends this run and starts the next, so the two meet without a gap.
        flush(j)
        start = j
        sign = s
        continue
      }
      if (sign === 0) sign = s
    }
    flush(to)
  }

  function paintLevels(ctx: Ctx, o: IndicatorPaintContext, inst: IndicatorInstance, def: Definition, sc: Scale): void {
    for (const hl of listOf(def.hlines)) {
      const s = entryOf(inst.hlines, hl.id)
      if (s ? s.visible === false : hl.visible === false) continue
      const y = Math.round(sc.y(num(s?.value, hl.value))) + 0.5
      ctx.beginPath()
      ctx.moveTo(0, y)
      ctx.lineTo(o.plotW, y)
      ctx.strokeStyle = text(s?.color, hl.color)
      ctx.lineWidth = num(s?.width, hl.width)
      ctx.setLineDash((DASHES[num(s?.style, hl.style)] ?? DASHES[0]) as number[])
      ctx.stroke()
    }
    ctx.setLineDash([])
  }

  function ensurePoints(m: number): void {
    if (px.length >= m) return
    const size = Math.max(m, px.length * 2)
    px = new Float64Array(size)
    py = new Float64Array(size)
    pi = new Int32Array(size)
    pstart = new Uint8Array(size)
  }

  function paintPlot(ctx: Ctx, o: IndicatorPaintContext, p: PlotView, r: IndicatorResult, sc: Scale): void {
    const s = p.series
    const m = s.length
    if (m === 0) return
    let lo = Math.max(0, o.a - p.off - 1)
    let hi = Math.min(m - 1, o.b - p.off + 1)
    if (lo > hi) {
      if (p.style !== 'line' && p.style !== 'area') return
    }
    switch (p.style) {
      case 'barcolor':
        return
      case 'line':
      case 'area':
      case 'linebr':
      case 'step': {
        const bridge = p.style === 'line' || p.style === 'area'
        if (bridge) {
          // Reach out to the nearest values beyond the view so the line enters it.
          let k = Math.min(lo, m) - 1
          while (k >= 0 && !finite(s[k]!)) k--
          if (k >= 0) lo = k
          k = Math.max(hi, -1) + 1
          while (k < m && !finite(s[k]!)) k++
          if (k < m) hi = k
        }
        if (lo > hi) return
        paintLine(ctx, o, p, r, sc, lo, hi, bridge)
        return
      }
      default:
        paintMarks(ctx, o, p, sc, lo, hi)
    }
  }

  function paintLine(
    ctx: Ctx,
    o: IndicatorPaintContext,
    p: PlotView,
    r: IndicatorResult,
    sc: Scale,
    lo: number,
    hi: number,
    bridge: boolean,
  ): void {
    const s = p.series
    const breaks = isSeries(r.breaks) ? r.breaks : null
    ensurePoints(hi - lo + 1)
    let k = 0
    let pending = true
    for (let i = lo; i <= hi; i++) {
      if (breaks && breaks[i]) pending = true
      const v = s[i]!
      if (!finite(v)) {
        if (!bridge) pending = true
        continue
      }
      px[k] = o.xOf(i + p.off)
      py[k] = sc.y(v)
      pi[k] = i
      pstart[k] = pending ? 1 : 0
      pending = false
      k++
    }
    if (k === 0) return
    const step = p.style === 'step'
    const perBar = p.ci !== null || p.down !== null
    ctx.lineWidth = p.width
    ctx.lineJoin = 'round'
    ctx.setLineDash([])
    if (p.style === 'area') {
      const base = Math.max(sc.top, Math.min(sc.top + sc.h, sc.y(0)))
      ctx.fillStyle = p.color
      ctx.globalAlpha = AREA_ALPHA
      let first = 0
      for (let j = 1; j <= k; j++) {
        if (j < k && !pstart[j]) continue
        if (j - first >= 2) {
          ctx.beginPath()
          ctx.moveTo(px[first]!, base)
          for (let t = first; t < j; t++) {
            if (step && t > first) ctx.lineTo(px[t]!, py[t - 1]!)
            ctx.lineTo(px[t]!, py[t]!)
          }
          ctx.lineTo(px[j - 1]!, base)
          ctx.closePath()
          ctx.fill()
        }
        first = j
      }
      ctx.globalAlpha = 1
    }
    let color = perBar ? barColor(p, pi[0]!) : p.color
    ctx.beginPath()
    for (let t = 0; t < k; t++) {
      if (pstart[t]) {
        ctx.moveTo(px[t]!, py[t]!)
        continue
      }
      if (perBar) {
        // Each piece takes the colour of the bar it ends on.
        const c = barColor(p, pi[t]!)
        if (c !== color) {
          ctx.strokeStyle = color
          ctx.stroke()
          ctx.beginPath()
          ctx.moveTo(px[t - 1]!, py[t - 1]!)
          color = c
        }
      }
      if (step) ctx.lineTo(px[t]!, py[t - 1]!)
      ctx.lineTo(px[t]!, py[t]!)
    }
    ctx.strokeStyle = color
    ctx.stroke()
  }

  function paintMarks(ctx: Ctx, o: IndicatorPaintContext, p: PlotView, sc: Scale, lo: number, hi: number): void {
    const s = p.series
    // The colours of the marks, then one path per colour.
    const colors: string[] = []
    let k = 0
    for (let i = lo; i <= hi; i++) {
      if (!finite(s[i]!)) continue
      const c = barColor(p, i)
      markColors[k++] = c
      if (!colors.includes(c)) colors.push(c)
    }
    if (k === 0) return
    const w = p.width
    const style = p.style
    const y0 = sc.y(0)
    const colW = style === 'columns' ? Math.max(1, 0.7 * o.spacing) : w
    ctx.setLineDash([])
    for (const color of colors) {
      ctx.beginPath()
      let t = 0
      for (let i = lo; i <= hi; i++) {
        const v = s[i]!
        if (!finite(v)) continue
        if (markColors[t++] !== color) continue
        const x = o.xOf(i + p.off)
        const y = sc.y(v)
        switch (style) {
          case 'columns':
          case 'histogram': {
            const top = Math.min(y, y0)
            ctx.rect(x - colW / 2, top, colW, Math.max(1, Math.abs(y - y0)))
            break
          }
          case 'circles':
            ctx.moveTo(x + 1.5 + w, y)
            ctx.arc(x, y, 1.5 + w, 0, Math.PI * 2)
            break
          case 'cross': {
            const arm = 2 + 1.5 * w
            ctx.moveTo(x - arm, y)
            ctx.lineTo(x + arm, y)
            ctx.moveTo(x, y - arm)
            ctx.lineTo(x, y + arm)
            break
          }
          case 'shape': {
            const loc = p.def.location
            const yy = loc === 'abovebar' ? y - 10 : loc === 'belowbar' ? y + 10 : y
            const kind = p.def.shape ?? 'triangleup'
            if (kind === 'labelup' || kind === 'labeldown') {
              // Labels carry text, so each is finished on its own.
              labelShape(ctx, o, kind === 'labelup', x, yy, p.def.text ?? '', color)
              ctx.beginPath()
            } else shapePath(ctx, kind, x, yy, 3 + w)
            break
          }
        }
      }
      if (style === 'cross') {
        ctx.strokeStyle = color
        ctx.lineWidth = Math.max(1, 0.75 * w)
        ctx.stroke()
      } else {
        ctx.fillStyle = color
        ctx.fill()
      }
    }
  }

  function shapePath(ctx: Ctx, kind: string, x: number, y: number, s: number): void {
    switch (kind) {
      case 'triangledown':
      case 'arrowdown':
        ctx.moveTo(x, y + s)
        ctx.lineTo(x - s, y - 0.8 * s)
        ctx.lineTo(x + s, y - 0.8 * s)
        ctx.closePath()
        return
      case 'circle':
        ctx.moveTo(x + 0.8 * s, y)
        ctx.arc(x, y, 0.8 * s, 0, Math.PI * 2)
        return
      case 'diamond':
        ctx.moveTo(x, y - s)
        ctx.lineTo(x + s, y)
        ctx.lineTo(x, y + s)
        ctx.lineTo(x - s, y)
        ctx.closePath()
        return
      case 'square':
        ctx.rect(x - 0.8 * s, y - 0.8 * s, 1.6 * s, 1.6 * s)
        return
      default:
        ctx.moveTo(x, y - s)
        ctx.lineTo(x + s, y + 0.8 * s)
        ctx.lineTo(x - s, y + 0.8 * s)
        ctx.closePath()
    }
  }

  /** A box with a pointer to (x, y): below the point for "up", above it for "down"; white text. */
  function labelShape(ctx: Ctx, o: IndicatorPaintContext, up: boolean, x: number, y: number, label: string, color: string): void {
    ctx.font = o.font || FONT
    const w = Math.max(14, ctx.measureText(label).width + 10)
    const base = up ? y + 5 : y - 5
    const top = up ? base : base - 16
    ctx.beginPath()
    ctx.moveTo(x, y)
    ctx.lineTo(x - 5, base)
    ctx.lineTo(x + 5, base)
    ctx.closePath()
    ctx.rect(x - w / 2, top, w, 16)
    ctx.fillStyle = color
    ctx.fill()
    if (label !== '') {
      ctx.fillStyle = '#ffffff'
      ctx.textAlign = 'center'
      ctx.textBaseline = 'middle'
      ctx.fillText(label, x, top + 8)
    }
  }

  // Objects -----------------------------------------------------------------------------------

  function paintObjects(ctx: Ctx, o: IndicatorPaintContext, inst: IndicatorInstance, objects: readonly IndicatorObject[], sc: Scale): void {
    const a = o.a - 2
    const b = o.b + 2
    const out = (x1: number, x2: number) => Math.max(x1, x2) < a || Math.min(x1, x2) > b
    for (const ob of objects) {
      if (ob.type === 'profile') {
        paintProfile(ctx, o, inst, ob, sc)
        continue
      }
      const st = entryOf(inst.objects, ob.obj)
      if (!st || st.visible === false) continue
      const color = text(ob.color, text(st.color, '#787B86'))
      const width = num(st.width, 1)
      switch (ob.type) {
        case 'line': {
          if (!ob.extend && out(ob.x1, ob.x2)) break
          paintObjectLine(ctx, o, ob.x1, ob.y1, ob.x2, ob.y2, ob.extend, ob.style ?? 0, color, width, sc)
          break
        }
        case 'box': {
          if (out(ob.x1, ob.x2)) break
          const x1 = o.xOf(Math.min(ob.x1, ob.x2))
          const x2 = o.xOf(Math.max(ob.x1, ob.x2))
          const y1 = Math.min(sc.y(ob.y1), sc.y(ob.y2))
          const y2 = Math.max(sc.y(ob.y1), sc.y(ob.y2))
          const w = Math.max(1, x2 - x1)
          const h = Math.max(1, y2 - y1)
          const bg = typeof ob.bg === 'string' ? ob.bg : typeof st.bg === 'string' ? st.bg : ob.solid ? color : null
          if (bg !== null) {
            ctx.fillStyle = bg
            ctx.fillRect(x1, y1, w, h)
          }
          if (ob.border !== false) {
            ctx.strokeStyle = color
            ctx.lineWidth = 1
            ctx.setLineDash([])
            ctx.strokeRect(x1 + 0.5, y1 + 0.5, Math.max(0, w - 1), Math.max(0, h - 1))
          }
          break
        }
        case 'vband': {
          if (out(ob.x1, ob.x2)) break
          const x1 = o.xOf(Math.min(ob.x1, ob.x2))
          const x2 = o.xOf(Math.max(ob.x1, ob.x2))
          ctx.fillStyle = typeof ob.bg === 'string' ? ob.bg : typeof st.bg === 'string' ? st.bg : color
          ctx.fillRect(x1, sc.top, Math.max(1, x2 - x1), Math.max(1, sc.h))
          break
        }
        case 'label':
          paintLabel(ctx, o, ob, color, sc)
          break
        case 'table':
          paintTable(ctx, o, inst, ob, st, sc)
          break
      }
    }
    ctx.setLineDash([])
  }

  function paintObjectLine(
    ctx: Ctx,
    o: IndicatorPaintContext,
    i1: number,
    v1: number,
    i2: number,
    v2: number,
    extend: string | undefined,
    style: number,
    color: string,
    width: number,
    sc: Scale,
  ): void {
    let x1 = o.xOf(i1)
    let y1 = sc.y(v1)
    let x2 = o.xOf(i2)
    let y2 = sc.y(v2)
    if (!finite(x1) || !finite(y1) || !finite(x2) || !finite(y2)) return
    if (extend && x1 !== x2) {
      if (x1 > x2) {
        ;[x1, x2] = [x2, x1]
        ;[y1, y2] = [y2, y1]
      }
      const k = (y2 - y1) / (x2 - x1)
      if (extend === 'right' || extend === 'both') {
        y2 += (o.plotW - x2) * k
        x2 = o.plotW
      }
      if (extend === 'left' || extend === 'both') {
        y1 -= x1 * k
        x1 = 0
      }
    }
    ctx.beginPath()
    ctx.moveTo(x1, y1)
    ctx.lineTo(x2, y2)
    ctx.strokeStyle = color
    ctx.lineWidth = width
    ctx.setLineDash((DASHES[style] ?? DASHES[0]) as number[])
    ctx.stroke()
  }

  function paintLabel(ctx: Ctx, o: IndicatorPaintContext, ob: LabelObject, color: string, sc: Scale): void {
    const span = Array.isArray(ob.span) && ob.span.length === 2 ? ob.span : null
    if (span) {
      if (Math.max(span[0], span[1]) < o.a - 2 || Math.min(span[0], span[1]) > o.b + 2) return
    } else if (ob.x < o.a - 2 || ob.x > o.b + 2) return
    let x = o.xOf(ob.x)
    let y = sc.y(ob.y)
    if (!finite(x) || !finite(y)) return
    if (span) {
      // A level's label stays on screen while any of its level is.
      if (x < 0 && ob.pos === 'right' && o.xOf(Math.max(span[0], span[1])) > 0) x = 4
      else if (x > o.plotW && ob.pos === 'left' && o.xOf(Math.min(span[0], span[1])) < o.plotW) x = o.plotW - 4
    }
    const stack = num(ob.stack, 0)
    if (ob.pos === 'up' || ob.pos === 'down') {
      const up = ob.pos === 'up'
      labelShape(ctx, o, up, x, y + (up ? 18 : -18) * stack, ob.text, color)
      return
    }
    ctx.font = o.font || FONT
    ctx.fillStyle = color
    ctx.textAlign = ob.pos === 'left' ? 'right' : ob.pos === 'right' ? 'left' : 'center'
    if (ob.pos === 'left') x -= 4
    else if (ob.pos === 'right') x += 4
    if (ob.pos === 'above' || ob.lift) {
      ctx.textBaseline = 'bottom'
      y -= 2
    } else if (ob.pos === 'below') {
      ctx.textBaseline = 'top'
      y += 3
    } else ctx.textBaseline = 'middle'
    ctx.fillText(ob.text, x, y)
  }

  function paintProfile(ctx: Ctx, o: IndicatorPaintContext, inst: IndicatorInstance, ob: ProfileObject, sc: Scale): void {
    const rows = Array.isArray(ob.rows) ? ob.rows : []
    let m = 0
    for (const row of rows) m = Math.max(m, row.up + row.dn)
    if (!(m > 0)) return
    const session = typeof ob.x1 === 'number' && typeof ob.x2 === 'number'
    let left: number
    let width: number
    let right = false
    if (session) {
      if (Math.max(ob.x1!, ob.x2!) < o.a - 2 || Math.min(ob.x1!, ob.x2!) > o.b + 2) return
      const x1 = o.xOf(Math.min(ob.x1!, ob.x2!))
      const x2 = o.xOf(Math.max(ob.x1!, ob.x2!))
      left = x1
      width = ((ob.widthPct ?? 70) / 100) * (x2 - x1)
    } else {
      width = ((ob.widthPct ?? 30) / 100) * o.plotW
      right = ob.side !== 'left'
      left = right ? o.plotW - width : 0
    }
    const part = (id: string): string | null => {
      const st = entryOf(inst.objects, id)
      return st && st.visible !== false ? text(st.color, '#787B86') : null
    }
    const colors = { up: part('up'), dn: part('dn'), vaUp: part('vaUp'), vaDn: part('vaDn') }
    for (const row of rows) {
      const yTop = sc.y(row.hi)
      const yBottom = sc.y(row.lo)
      const h = Math.max(1, Math.abs(yBottom - yTop) - 1)
      const top = Math.min(yTop, yBottom)
      const wu = (row.up / m) * width
      const wd = (row.dn / m) * width
      const x0 = right ? o.plotW - wu - wd : left
      const cu = row.va ? colors.vaUp : colors.up
      const cd = row.va ? colors.vaDn : colors.dn
      if (cu !== null && wu > 0) {
        ctx.fillStyle = cu
        ctx.fillRect(x0, top, wu, h)
      }
      if (cd !== null && wd > 0) {
        ctx.fillStyle = cd
        ctx.fillRect(x0 + wu, top, wd, h)
      }
    }
  }

  function paintTable(ctx: Ctx, o: IndicatorPaintContext, inst: IndicatorInstance, ob: TableObject, st: StyleEntry, sc: Scale): void {
    const rows = Array.isArray(ob.rows) ? ob.rows : []
    if (rows.length === 0) return
    const cols = rows.reduce((c, row) => Math.max(c, row.length), 0)
    if (cols === 0) return
    const w = Math.min(o.plotW - 16, cols * 90)
    const h = Math.min(sc.h - 16, rows.length * 24)
    if (w <= 0 || h <= 0) return
    const x0 = (o.plotW - w) / 2
    const y0 = sc.top + (sc.h - h) / 2
    const cw = w / cols
    const ch = h / rows.length
    ctx.font = o.font || FONT
    ctx.textAlign = 'center'
    ctx.textBaseline = 'middle'
    const textColor = text(ob.color, text(st.color, '#787B86'))
    rows.forEach((row, r) => {
      row.forEach((cell: TableObject['rows'][number][number], c: number) => {
        const cx = x0 + c * cw
        const cy = y0 + r * ch
        const fill = cell.obj !== undefined ? entryOf(inst.objects, cell.obj) : null
        if (fill && fill.visible !== false) {
          ctx.globalAlpha = num(cell.alpha, 1)
          ctx.fillStyle = text(fill.color, NEUTRAL_CELL)
        } else ctx.fillStyle = NEUTRAL_CELL
        ctx.fillRect(cx + 1, cy + 1, cw - 2, ch - 2)
        ctx.globalAlpha = 1
        ctx.fillStyle = textColor
        ctx.fillText(String(cell.text ?? ''), cx + cw / 2, cy + ch / 2)
      })
    })
  }

  // Scale ticks and last-value labels -----------------------------------------------------------

  function paintTicks(ctx: Ctx, o: IndicatorPaintContext, sc: Scale): void {
    const step = paneTickStep(sc.lo, sc.hi, sc.h)
    if (!finite(step)) return
    const decimals = Math.max(0, Math.min(6, -Math.floor(Math.log10(step))))
    const first = Math.ceil(sc.lo / step)
    const last = Math.floor(sc.hi / step)
    if (last - first > MAX_TICKS) return
    const bottom = sc.top + sc.h
    const grid = o.gridH
    const labels = o.axisW > 6
    if (grid) {
      ctx.beginPath()
      for (let k = first; k <= last; k++) {
        const y = Math.round(sc.y(k * step)) + 0.5
        if (y - sc.top < 9 || bottom - y < 6) continue
        ctx.moveTo(0, y)
        ctx.lineTo(o.plotW, y)
      }
      ctx.strokeStyle = o.gridColor
      ctx.lineWidth = o.gridWidth
      ctx.setLineDash((GRID_DASHES[o.gridStyle] ?? GRID_DASHES[0]) as number[])
      ctx.stroke()
      ctx.setLineDash([])
    }
    if (labels) {
      ctx.save()
      ctx.globalAlpha = o.priceLabelOpacity
      ctx.fillStyle = o.priceLabelColor
      ctx.font = o.font || FONT
      ctx.textAlign = 'left'
      ctx.textBaseline = 'middle'
      for (let k = first; k <= last; k++) {
        const v = k * step
        const y = Math.round(sc.y(v)) + 0.5
        if (y - sc.top < 9 || bottom - y < 6) continue
        const label = Math.abs(v) >= 10_000 ? fmtIndicatorValue(v, 'default') : v.toFixed(decimals)
        ctx.fillText(label, o.plotW + 6, y)
      }
      ctx.restore()
    }
  }

  function paintLastValues(ctx: Ctx, o: IndicatorPaintContext, inst: IndicatorInstance, def: Definition, r: IndicatorResult, sc: Scale): void {
    if (inst.labels === false) return
    for (const p of plotViews(inst, def, r)) {
      if (p.style === 'shape' || p.style === 'barcolor') continue
      const s = p.series
      // Only a value on one of the last three bars of the series is labelled.
      let i = s.length - 1
      const stop = s.length - 3
      while (i >= stop && i >= 0 && !finite(s[i]!)) i--
      if (i < stop || i < 0) continue
      const v = s[i]!
      const y = sc.y(v)
      if (y < sc.top || y > sc.top + sc.h) continue
      const label = fmtIndicatorValue(v, inst.precision)
      ctx.font = o.font || FONT
      const tw = ctx.measureText(label).width
      const box = typeof o.priceTagBox === 'function' ? o.priceTagBox(y, tw + 8) : { x: o.plotW + 1, w: o.axisW - 2 }
      ctx.fillStyle = barColor(p, i)
      ctx.fillRect(box.x, y - 8, box.w, 16)
      ctx.fillStyle = '#ffffff'
      ctx.textAlign = 'left'
      ctx.textBaseline = 'middle'
      ctx.fillText(label, box.x + 5, y)
    }
  }

  // Members -----------------------------------------------------------------------------------

  function overlayScale(o: IndicatorPaintContext): Scale {
    return { top: 0, h: o.priceH, lo: NaN, hi: NaN, y: o.yPrice }
  }

  type InstancePaint = (ctx: Ctx, o: IndicatorPaintContext, inst: IndicatorInstance, def: Definition, r: IndicatorResult, sc: Scale) => void

  /** Paints every shown overlay instance that has a result, on the price pane's scale. */
  function eachOverlay(ctx: Ctx, o: IndicatorPaintContext, instances: readonly IndicatorInstance[], paint: InstancePaint): void {
    const sc = overlayScale(o)
    for (const inst of instances) {
      const def = defOf(inst)
      if (!def || def.pane || !drawn(inst)) continue
      const r = result(inst, o.bars)
      if (!r || typeof r.error === 'string') continue
      ctx.save()
      paint(ctx, o, inst, def, r, sc)
      ctx.restore()
    }
  }

  function paintIndicatorOverlays(ctx: Ctx, o: IndicatorPaintContext, instances: readonly IndicatorInstance[]): void {
    view = { a: o.a, b: o.b }
    if (o.b >= o.a) eachOverlay(ctx, o, instances, paintInstance)
  }

  function paintIndicatorPanes(
    ctx: Ctx,
    o: IndicatorPaintContext,
    instances: readonly IndicatorInstance[],
    layout: ScriptPaneLayout,
    hidden: boolean,
  ): void {
    view = { a: o.a, b: o.b }
    const fullW = o.plotW + o.axisW
    if (!hidden && o.priceH > 0) eachOverlay(ctx, o, instances, paintLastValues)
    const memo: PaneMemo[] = []
    for (const pane of layout.panes) {
      const inst = pane.ind
      const def = defOf(inst)
      const on = !hidden && inst.visible !== false
      const r = def && on ? result(inst, o.bars) : null
      const ok = r !== null && typeof r.error !== 'string'
      const [lo, hi] = def ? paneRange(inst, def, ok ? r : null, o.a, o.b) : [-0.06, 1.06]
      memo.push({ ind: inst, top: pane.top, h: pane.h, lo, hi })
      ctx.beginPath()
      ctx.moveTo(0, pane.top + 1)
      ctx.lineTo(fullW, pane.top + 1)
      ctx.strokeStyle = o.colors.paneEdge ?? o.colors.frame ?? '#787B86'
      ctx.lineWidth = 2
      ctx.setLineDash([])
      ctx.stroke()
      if (!def || !ok || o.b < o.a) continue
      const sc = paneScale(pane.top, pane.h, lo, hi)
      ctx.save()
      ctx.beginPath()
      ctx.rect(0, pane.top + 2, fullW, pane.h - 2)
      ctx.clip()
      if (!def.noScale) paintTicks(ctx, o, sc)
      ctx.save()
      ctx.beginPath()
      ctx.rect(0, pane.top, o.plotW, pane.h)
      ctx.clip()
      paintInstance(ctx, o, inst, def, r, sc)
      ctx.restore()
      ctx.restore()
      ctx.save()
      ctx.beginPath()
      ctx.rect(0, pane.top + 1, fullW, pane.h - 1)
      ctx.clip()
      paintLastValues(ctx, o, inst, def, r, sc)
      ctx.restore()
    }
    paneMemo = memo
  }

  function indicatorPaneAt(y: number): { ind: IndicatorInstance; value: (y: number) => number } | null {
    for (const p of paneMemo) {
      if (y >= p.top && y < p.top + p.h) {
        const { top, h, lo, hi } = p
        return { ind: p.ind, value: (yy) => hi - ((yy - top - 4) / (h - 8)) * (hi - lo) }
      }
    }
    return null
  }

  function indicatorBarColors(
    instances: readonly IndicatorInstance[],
    bars: Bars,
    a: number,
    b: number,
  ): (string | undefined)[] | null {
    view = { a, b }
    let out: (string | undefined)[] | null = null
    for (const inst of instances) {
      const def = defOf(inst)
      if (!def || !drawn(inst) || !listOf(def.plots).some((pl) => pl.style === 'barcolor')) continue
      const r = result(inst, bars)
      if (!r || typeof r.error === 'string') continue
      for (const p of plotViews(inst, def, r)) {
        if (p.style !== 'barcolor') continue
        const s = p.series
        for (let j = Math.max(0, a); j <= b; j++) {
          const i = j - p.off
          if (i < 0 || i >= s.length || !finite(s[i]!)) continue
          // Sparse: only the coloured bars get an entry.
          if (!out) out = []
          out[j] = barColor(p, i)
        }
      }
    }
    return out
  }

  function indicatorError(inst: IndicatorInstance, bars: Bars): string | null {
    const r = result(inst, bars)
    return r && typeof r.error === 'string' ? r.error : null
  }

  function indicatorValues(inst: IndicatorInstance, bars: Bars, j: number): { color: string; text: string }[] {
    const def = defOf(inst)
    if (!def) return []
    const r = result(inst, bars)
    if (!r || typeof r.error === 'string') return []
    const out: { color: string; text: string }[] = []
    for (const p of plotViews(inst, def, r)) {
      if (p.style === 'shape' || p.style === 'barcolor') continue
      const i = j - p.off
      const v = i >= 0 && i < p.series.length ? p.series[i]! : NaN
      out.push({ color: finite(v) ? barColor(p, i) : p.color, text: fmtIndicatorValue(v, inst.precision) })
    }
    return out
  }

  return {
    indicatorShown,
    indicatorLayout,
    indicatorBarColors,
    paintIndicatorOverlays,
    paintIndicatorPanes,
    indicatorPaneAt,
    indicatorError,
    indicatorValues,
  }
}

declare module '../scripts/types' {
  interface QZNamespace {
    PRICE_MIN_H?: number
    PANE_MIN_H?: number
    fmtIndicatorValue?: typeof fmtIndicatorValue
    indicatorShown?: IndicatorPainter['indicatorShown']
    indicatorLayout?: IndicatorPainter['indicatorLayout']
    indicatorBarColors?: IndicatorPainter['indicatorBarColors']
    paintIndicatorOverlays?: IndicatorPainter['paintIndicatorOverlays']
    paintIndicatorPanes?: IndicatorPainter['paintIndicatorPanes']
    indicatorPaneAt?: IndicatorPainter['indicatorPaneAt']
    indicatorError?: IndicatorPainter['indicatorError']
    indicatorValues?: IndicatorPainter['indicatorValues']
  }
}

export const paintScript: EngineScriptRecord = {
  name: 'indicators/paint.js',
  install(env) {
    const QZ = env.window.QZ
    const p = createIndicatorPainter(QZ)
    QZ.PRICE_MIN_H = PRICE_MIN_H
    QZ.PANE_MIN_H = PANE_MIN_H
    QZ.fmtIndicatorValue = fmtIndicatorValue
    QZ.indicatorShown = p.indicatorShown
    QZ.indicatorLayout = p.indicatorLayout
    QZ.indicatorBarColors = p.indicatorBarColors
    QZ.paintIndicatorOverlays = p.paintIndicatorOverlays
    QZ.paintIndicatorPanes = p.paintIndicatorPanes
    QZ.indicatorPaneAt = p.indicatorPaneAt
    QZ.indicatorError = p.indicatorError
    QZ.indicatorValues = p.indicatorValues
  },
}

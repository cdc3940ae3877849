// chart-types.js: the twelve chart types, the current type (kept in the namespace's memory
// storage), the up or down decision of a bar and the series painter the engine calls first.

import { withAlpha } from '../engine/color'
import type { EngineBar } from '../engine/types'
import type { CandleEntry } from './candles'
import type { EngineScript, QZNamespace, ScriptStorage } from './types'

export interface ChartTypeRecord {
  readonly id: string
  readonly label: string
}

export const CHART_TYPES: readonly ChartTypeRecord[] = Object.freeze(
  (
    [
      ['bars', 'Bars'],
      ['candles', 'Candles'],
      ['hollow', 'Hollow candles'],
      ['line', 'Line'],
      ['linemarkers', 'Line with markers'],
      ['step', 'Step line'],
      ['area', 'Area'],
      ['hlcarea', 'HLC area'],
      ['baseline', 'Baseline'],
      ['columns', 'Columns'],
      ['hilo', 'High-low'],
      ['heikin', 'Heikin Ashi'],
    ] as const
  ).map(([id, label]) => Object.freeze({ id, label })),
)

export const CHART_TYPE_KEY = 'qzReplica.chartType'
export const DEFAULT_CHART_TYPE = 'candles'

export interface ChartTypeApi {
  get(): string
  set(id: string): void
  readonly types: readonly ChartTypeRecord[]
}

/** What the engine hands the series painter for one frame (coordinates in CSS pixels). */
export interface SeriesView {
  readonly bars: readonly EngineBar[]
  readonly a: number
  readonly b: number
  readonly xOf: (i: number) => number
  readonly yOf: (p: number) => number
  readonly bw: number
  readonly spacing: number
  readonly tint: ArrayLike<string | null | undefined> | null
  readonly plotW: number
  readonly plotH: number
}

/** The coordinate facade the engine publishes; the series painters read its bars. */
export interface SeriesBarsFacade {
  readonly bars: readonly EngineBar[]
}

declare module './types' {
  interface QZNamespace {
    chartType?: ChartTypeApi
    barUp?: (i: number) => boolean
    renderSeries?: (ctx: CanvasRenderingContext2D, view: SeriesView) => boolean
    ICONS?: Record<string, string>
  }
}

/** Heikin Ashi prices, kept in reusable buffers. */
export interface HeikinAshi {
  readonly n: number
  readonly o: Float64Array
  readonly h: Float64Array
  readonly l: Float64Array
  readonly c: Float64Array
}

/** Computes Heikin Ashi bars into `into` when it has room, else into new buffers. */
export function heikinAshi(bars: readonly EngineBar[], into?: HeikinAshi): HeikinAshi {
  const n = bars.length
  const fits = into && into.o.length >= n
  const o = fits ? into.o : new Float64Array(Math.max(16, n))
  const h = fits ? into.h : new Float64Array(o.length)
  const l = fits ? into.l : new Float64Array(o.length)
  const c = fits ? into.c : new Float64Array(o.length)
  for (let i = 0; i < n; i++) {
    const b = bars[i]!
    const close = (b.o + b.h + b.l + b.c) / 4
    const open = i === 0 ? (b.o + b.c) / 2 : (o[i - 1]! + c[i - 1]!) / 2
    o[i] = open
    c[i] = close
    h[i] = Math.max(b.h, open, close)
    l[i] = Math.min(b.l, open, close)
  }
  return { n, o, h, l, c }
}

const ICON_GLYPHS: Readonly<Record<string, string>> = {
  bars: '<path d="M8 4v15M5 7h3M8 15h3M16 5v14M13 13h3M16 8h3"/>',
  candles:
    '<path d="M8 3v4M8 17v4M16 4v3M16 15v5"/><rect x="6" y="7" width="4" height="10" rx="0.9"/><rect x="14" y="7" width="4" height="8" rx="0.9" fill="currentColor"/>',
  hollow:
    '<path d="M8 3v4M8 17v4M16 4v3M16 15v5"/><rect x="6" y="7" width="4" height="10" rx="0.9"/><rect x="14" y="7" width="4" height="8" rx="0.9"/>',
  line: '<path d="M3 17l5-6 4 3 9-9"/>',
  linemarkers:
    '<path d="M3 17l5-6 4 3 9-9"/><circle cx="8" cy="11" r="1.35" fill="currentColor" stroke="none"/><circle cx="12" cy="14" r="1.35" fill="currentColor" stroke="none"/><circle cx="17" cy="9" r="1.35" fill="currentColor" stroke="none"/>',
  step: '<path d="M3 17h5v-6h5v3h4V6h4"/>',
  area: '<path d="M3 17l5-6 4 3 9-9V20H3z" fill="currentColor" opacity="0.14" stroke="none"/><path d="M3 17l5-6 4 3 9-9"/>',
  hlcarea:
    '<path d="M3 12l5-5 4 2 9-6v8l-9 4-4-2-5 4z" fill="currentColor" opacity="0.14" stroke="none"/><path d="M3 12l5-5 4 2 9-6" opacity="0.42"/><path d="M3 16l5-4 4 2 9-5"/><path d="M3 20l5-4 4 2 9-4" opacity="0.42"/>',
  baseline:
    '<path d="M3 12h18" stroke-dasharray="2 2" opacity="0.42"/><path d="M3 16l4-2 3 1 3-7 4 2 4-5"/>',
  columns: '<path d="M5 20v-6M9 20v-9M13 20v-5M17 20v-12M21 20v-8"/>',
  hilo: '<path d="M5 8v8M9 5v9M13 9v8M17 4v10M21 7v7"/>',
  heikin:
    '<path d="M8 4v3M8 16v4M16 5v3M16 15v4"/><rect x="6" y="7" width="4" height="9" rx="0.9" fill="currentColor" opacity="0.42"/><rect x="14" y="8" width="4" height="7" rx="0.9" fill="currentColor"/>',
}

function readStoredType(storage: ScriptStorage): string {
  const v = storage.getItem(CHART_TYPE_KEY)
  return v !== null && CHART_TYPES.some((t) => t.id === v) ? v : DEFAULT_CHART_TYPE
}

export const installChartTypes: EngineScript = (env) => {
  const QZ: QZNamespace = env.window.QZ
  const storage = env.localStorage
  const facade = () => QZ.X as SeriesBarsFacade | undefined

  let ha: HeikinAshi | null = null
  let haBars: readonly EngineBar[] | null = null
  let haKey = ''
  const haFor = (bars: readonly EngineBar[]): HeikinAshi => {
    const n = bars.length
    const key = n + ':' + (n > 0 ? bars[n - 1]!.c : 0)
    if (!ha || haBars !== bars || haKey !== key) {
      ha = heikinAshi(bars, ha ?? undefined)
      haBars = bars
      haKey = key
    }
    return ha
  }

  let current = readStoredType(storage)
  const chartType: ChartTypeApi = {
    get: () => current,
    set: (id: string) => {
      if (!CHART_TYPES.some((t) => t.id === id)) return
      storage.setItem(CHART_TYPE_KEY, id)
      current = id
      const draw = QZ.draw
      if (typeof draw === 'function') draw()
    },
    types: CHART_TYPES.map((t) => ({ ...t })),
  }

  const barUpOf = (bars: readonly EngineBar[], i: number): boolean => {
    const b = bars[i]
    if (!b) return true
    if (chartType.get() === 'heikin') {
      const h = haFor(bars)
      return h.c[i]! >= h.o[i]!
    }
    if (QZ.candleStyle?.prevClose && i > 0) return b.c >= bars[i - 1]!.c
    return b.c >= b.o
  }

  const barUp = (i: number): boolean => barUpOf(facade()?.bars ?? [], i)

  const pool: CandleEntry[] = []
  const entry = (k: number): CandleEntry => {
    let e = pool[k]
    if (!e) {
      e = { x: 0, up: true, top: 0, bottom: 0, high: 0, low: 0, color: null }
      pool[k] = e
    }
    return e
  }

  const colors = () => {
    const style = QZ.candleStyle
    const theme = QZ.THEME as { line?: unknown }
    return {
      up: style?.upColor ?? '#47b990',
      down: style?.downColor ?? '#d6636e',
      line: typeof theme.line === 'string' ? theme.line : '#a9bcff',
    }
  }

  function paintCandleType(ctx: CanvasRenderingContext2D, view: SeriesView, heikin: boolean): boolean {
    const render = QZ.renderCandles
    if (typeof render !== 'function') return false
    const { bars, a, b, xOf, yOf, tint } = view
    const h = heikin ? haFor(bars) : null
    let n = 0
    for (let i = a; i <= b; i++) {
      const bar = bars[i]
      if (!bar) continue
      const o = h ? h.o[i]! : bar.o
      const c = h ? h.c[i]! : bar.c
      const e = entry(n++)
      e.x = xOf(i)
      e.up = barUpOf(bars, i)
      e.top = yOf(Math.max(o, c))
      e.bottom = yOf(Math.min(o, c))
      e.high = yOf(h ? h.h[i]! : bar.h)
      e.low = yOf(h ? h.l[i]! : bar.l)
      e.color = tint?.[i] ?? null
    }
    render(ctx, pool, { bw: view.bw, spacing: view.spacing, hollow: !heikin, count: n })
    return true
  }

  function linePath(ctx: CanvasRenderingContext2D, view: SeriesView, from: number, to: number, step: boolean) {
    const { bars, xOf, yOf } = view
    for (let i = from; i <= to; i++) {
      const x = xOf(i)
      const y = yOf(bars[i]!.c)
      if (i === from) ctx.moveTo(x, y)
      else if (step) {
        ctx.lineTo(x, yOf(bars[i - 1]!.c))
        ctx.lineTo(x, y)
      } else ctx.lineTo(x, y)
    }
  }

  function strokeLine(ctx: CanvasRenderingContext2D, view: SeriesView, from: number, to: number, color: string, width: number, step = false) {
    ctx.beginPath()
    linePath(ctx, view, from, to, step)
    ctx.strokeStyle = color
    ctx.lineWidth = width
    ctx.lineJoin = 'round'
    ctx.stroke()
  }

  function strokeField(ctx: CanvasRenderingContext2D, view: SeriesView, from: number, to: number, field: 'h' | 'l', color: string, width: number) {
    const { bars, xOf, yOf } = view
    ctx.beginPath()
    for (let i = from; i <= to; i++) {
      const x = xOf(i)
      const y = yOf(bars[i]![field])
      if (i === from) ctx.moveTo(x, y)
      else ctx.lineTo(x, y)
    }
    ctx.strokeStyle = color
    ctx.lineWidth = width
    ctx.lineJoin = 'round'
    ctx.stroke()
  }

  /** Fills the band between two price fields, forward along one and back along the other. */
  function fillBand(ctx: CanvasRenderingContext2D, view: SeriesView, from: number, to: number, upper: 'h' | 'c', lower: 'c' | 'l', color: string) {
    const { bars, xOf, yOf } = view
    ctx.beginPath()
    for (let i = from; i <= to; i++) {
      const x = xOf(i)
      const y = yOf(bars[i]![upper])
      if (i === from) ctx.moveTo(x, y)
      else ctx.lineTo(x, y)
    }
    for (let i = to; i >= from; i--) ctx.lineTo(xOf(i), yOf(bars[i]![lower]))
    ctx.closePath()
    ctx.fillStyle = color
    ctx.fill()
  }

  function paintBars(ctx: CanvasRenderingContext2D, view: SeriesView) {
    const { bars, xOf, yOf } = view
    const { up, down } = colors()
    const tick = Math.max(1, Math.round(view.bw / 2))
    ctx.lineWidth = view.spacing >= 6 ? 1.5 : 1
    const addBar = (i: number) => {
      const bar = bars[i]!
      const x = Math.round(xOf(i)) + 0.5
      ctx.moveTo(x, yOf(bar.h))
      ctx.lineTo(x, yOf(bar.l))
      const yo = Math.round(yOf(bar.o)) + 0.5
      ctx.moveTo(x - tick, yo)
      ctx.lineTo(x, yo)
      const yc = Math.round(yOf(bar.c)) + 0.5
      ctx.moveTo(x, yc)
      ctx.lineTo(x + tick, yc)
    }
    paintByColor(ctx, view, addBar, 'stroke', up, down)
  }

  /** Draws the visible bars in one path per side, then the bars an indicator colours one by one. */
  function paintByColor(
    ctx: CanvasRenderingContext2D,
    view: SeriesView,
    add: (i: number) => void,
    mode: 'fill' | 'stroke',
    up: string,
    down: string,
  ) {
    const { bars, a, b, tint } = view
    const paint = (color: string) => {
      if (mode === 'fill') {
        ctx.fillStyle = color
        ctx.fill()
      } else {
        ctx.strokeStyle = color
        ctx.stroke()
      }
    }
    for (const side of [true, false]) {
      ctx.beginPath()
      for (let i = a; i <= b; i++) if (!tint?.[i] && barUpOf(bars, i) === side) add(i)
      paint(side ? up : down)
    }
    for (let i = a; i <= b; i++) {
      const c = tint?.[i]
      if (!c) continue
      ctx.beginPath()
      add(i)
      paint(c)
    }
  }

  function paintColumns(ctx: CanvasRenderingContext2D, view: SeriesView, hilo: boolean) {
    const { bars, xOf, yOf } = view
    const { up, down } = colors()
    const w = Math.max(1, view.bw)
    const addColumn = (i: number) => {
      const bar = bars[i]!
      const top = yOf(hilo ? bar.h : bar.c)
      const bottom = hilo ? yOf(bar.l) : view.plotH
      ctx.rect(xOf(i) - w / 2, top, w, Math.max(1, bottom - top))
    }
    ctx.save()
    if (!hilo) ctx.globalAlpha = 0.85
    paintByColor(ctx, view, addColumn, 'fill', up, down)
    ctx.restore()
  }

  function paintBaseline(ctx: CanvasRenderingContext2D, view: SeriesView, from: number, to: number) {
    const { bars, a, b, xOf, yOf, plotW, plotH } = view
    let lo = Infinity
    let hi = -Infinity
    for (let i = a; i <= b; i++) {
      const c = bars[i]!.c
      if (c < lo) lo = c
      if (c > hi) hi = c
    }
    if (!(hi >= lo)) return
    const by = Math.round(yOf((lo + hi) / 2)) + 0.5
    const { up, down } = colors()
    for (const [color, top, height] of [
      [up, 0, by],
      [down, by, plotH - by],
    ] as const) {
      if (height <= 0) continue
      ctx.save()
      ctx.beginPath()
      ctx.rect(0, top, plotW, height)
      ctx.clip()
      ctx.beginPath()
      linePath(ctx, view, from, to, false)
      ctx.lineTo(xOf(to), by)
      ctx.lineTo(xOf(from), by)
      ctx.closePath()
      ctx.fillStyle = withAlpha(color, 0.16)
      ctx.fill()
      strokeLine(ctx, view, from, to, color, 2)
      ctx.restore()
    }
    ctx.save()
    ctx.beginPath()
    ctx.moveTo(0, by)
    ctx.lineTo(plotW, by)
    ctx.setLineDash([2, 3])
    ctx.lineWidth = 1
    ctx.strokeStyle = 'rgba(232, 236, 244, 0.35)'
    ctx.stroke()
    ctx.restore()
  }

  const renderSeries = (ctx: CanvasRenderingContext2D, view: SeriesView): boolean => {
    const type = chartType.get()
    if (type === 'candles') return false
    if (type === 'hollow') return paintCandleType(ctx, view, false)
    if (type === 'heikin') return paintCandleType(ctx, view, true)
    const { bars, a, b } = view
    const n = bars.length
    if (n === 0 || b < a) return true
    const from = Math.max(0, a - 1)
    const to = Math.min(n - 1, b + 1)
    const { up, down, line } = colors()
    ctx.save()
    switch (type) {
      case 'bars':
        paintBars(ctx, view)
        break
      case 'line':
        strokeLine(ctx, view, from, to, line, 2)
        break
      case 'step':
        strokeLine(ctx, view, from, to, line, 2, true)
        break
      case 'linemarkers':
        strokeLine(ctx, view, from, to, line, 2)
        if (view.spacing >= 5) {
          ctx.beginPath()
          for (let i = a; i <= b; i++) {
            const x = view.xOf(i)
            const y = view.yOf(bars[i]!.c)
            ctx.moveTo(x + 2.6, y)
            ctx.arc(x, y, 2.6, 0, Math.PI * 2)
          }
          ctx.fillStyle = line
          ctx.fill()
        }
        break
      case 'area': {
        strokeLine(ctx, view, from, to, line, 2)
        ctx.beginPath()
        linePath(ctx, view, from, to, false)
        ctx.lineTo(view.xOf(to), view.plotH)
        ctx.lineTo(view.xOf(from), view.plotH)
        ctx.closePath()
        const g = ctx.createLinearGradient(0, 0, 0, view.plotH)
        g.addColorStop(0, withAlpha(line, 0.3))
        g.addColorStop(1, withAlpha(line, 0.02))
        ctx.fillStyle = g
        ctx.fill()
        strokeLine(ctx, view, from, to, line, 2)
        break
      }
      case 'hlcarea':
        fillBand(ctx, view, from, to, 'h', 'c', withAlpha(up, 0.18))
        fillBand(ctx, view, from, to, 'c', 'l', withAlpha(down, 0.18))
        strokeField(ctx, view, from, to, 'h', up, 1)
        strokeField(ctx, view, from, to, 'l', down, 1)
        strokeLine(ctx, view, from, to, line, 1.5)
        break
      case 'baseline':
        paintBaseline(ctx, view, from, to)
        break
      case 'columns':
        paintColumns(ctx, view, false)
        break
      case 'hilo':
        paintColumns(ctx, view, true)
        break
      default:
        break
    }
    ctx.restore()
    return true
  }

  QZ.chartType = chartType
  QZ.barUp = barUp
  QZ.renderSeries = renderSeries
  const icons: Record<string, string> =
    QZ.ICONS && typeof QZ.ICONS === 'object' ? QZ.ICONS : (Object.create(null) as Record<string, string>)
  for (const t of CHART_TYPES) {
    icons['ctype-' + t.id] = `<g transform="scale(1.1667)">${ICON_GLYPHS[t.id] ?? ''}</g>`
  }
  QZ.ICONS = icons
}

// candles.js: the default candle painter. It draws in whole device pixels, one pass per kind
// (halo, wicks, bodies), merges bars that share a device pixel when zoomed far out, and keeps
// its palettes and derived materials in the namespace it was installed into.

import { BLACK, cssToHex, mixHex, mixRgb, parseHex, toHex, WHITE } from '../engine/color'
import { roundRectPath } from '../engine/path'
import type { EngineScript, QZNamespace } from './types'

export interface CandleEntry {
  x: number
  up: boolean
  top: number
  bottom: number
  high: number
  low: number
  color?: string | null
}

export interface CandlePaintOptions {
  readonly bw: number
  readonly spacing?: number
  readonly hollow?: boolean
  /** How many entries of the list to paint; all when missing. */
  readonly count?: number
}

export interface CandleStyle {
  readonly upColor: string | null
  readonly downColor: string | null
  readonly body: boolean
  readonly borders: boolean
  readonly wick: boolean
  readonly prevClose: boolean
}

export type RenderCandles = (
  ctx: CanvasRenderingContext2D,
  list: readonly CandleEntry[],
  options: CandlePaintOptions,
) => void

declare module './types' {
  interface QZNamespace {
    renderCandles?: RenderCandles
    candleStyle?: CandleStyle
  }
}

interface Material {
  readonly stops: readonly [string, string, string]
  readonly wick: string
  readonly halo: string
  readonly flat: string
}

interface Palette {
  readonly stops: readonly [string, string, string]
  readonly wick: string
  readonly halo: string
  body: CanvasGradient | null
  shine: CanvasGradient | null
}

export const UP_MATERIAL: Material = Object.freeze({
  stops: Object.freeze(['#62d4aa', '#47b990', '#38a17d'] as const),
  wick: '#66cfa8',
  halo: '#6fe0b6',
  flat: '#5ed3a7',
})

export const DOWN_MATERIAL: Material = Object.freeze({
  stops: Object.freeze(['#ec7f8a', '#d6636e', '#be525d'] as const),
  wick: '#e8848e',
  halo: '#f2909a',
  flat: '#ef808b',
})

export const REFERENCE_BODY = 13.92
export const LEAST_BODY_H = 1.5

function clamp(v: number, lo: number, hi: number): number {
  return v < lo ? lo : v > hi ? hi : v
}

function deriveMaterial(c: string): Material {
  return {
    stops: [mixHex(c, WHITE, 0.16), c, mixHex(c, BLACK, 0.14)],
    wick: mixHex(c, WHITE, 0.12),
    halo: mixHex(c, WHITE, 0.25),
    flat: mixHex(c, WHITE, 0.12),
  }
}

function blend(flat: string, full: string, t: number): string {
  const a = parseHex(flat)
  const b = parseHex(full)
  if (!a || !b) return full
  return toHex(mixRgb(a, b, t))
}

/** Growable typed buffers for one paint's geometry, reused across frames. */
class Geometry {
  x = new Float64Array(256)
  a = new Float64Array(256)
  b = new Float64Array(256)
  c = new Float64Array(256)
  d = new Float64Array(256)
  flags = new Uint8Array(256)
  colors: (string | null)[] = []

  ensure(n: number): void {
    if (n <= this.x.length) return
    let cap = this.x.length
    while (cap < n) cap *= 2
    const grow = (arr: Float64Array) => {
      const next = new Float64Array(cap)
      next.set(arr)
      return next
    }
    this.x = grow(this.x)
    this.a = grow(this.a)
    this.b = grow(this.b)
    this.c = grow(this.c)
    this.d = grow(this.d)
    const f = new Uint8Array(cap)
    f.set(this.flags)
    this.flags = f
  }
}

const F_UP = 1
const F_OPEN = 2

interface PaintFrame {
  readonly ctx: CanvasRenderingContext2D
  readonly list: readonly CandleEntry[]
  readonly count: number
  readonly dpr: number
  readonly offX: number
  readonly offY: number
  readonly spacingDev: number
  readonly upM: Material
  readonly downM: Material
}

export const installCandles: EngineScript = (env) => {
  const QZ: QZNamespace = env.window.QZ
  const derived = new Map<string, Material>()
  const palettes = new Map<Material, Map<number, Palette>>()
  const geo = new Geometry()

  const materialFor = (up: boolean): Material => {
    const base = up ? UP_MATERIAL : DOWN_MATERIAL
    const style = QZ.candleStyle
    const user = up ? style?.upColor : style?.downColor
    if (user === null || user === undefined) return base
    const hex = cssToHex(user) ?? '#888888'
    if (hex === base.stops[1]) return base
    let m = derived.get(hex)
    if (!m) {
      m = deriveMaterial(hex)
      derived.set(hex, m)
    }
    return m
  }

  const paletteFor = (m: Material, t: number): Palette => {
    const bucket = Math.round(t * 50)
    let byT = palettes.get(m)
    if (!byT) {
      byT = new Map()
      palettes.set(m, byT)
    }
    let p = byT.get(bucket)
    if (!p) {
      const tt = bucket / 50
      p = {
        stops: [blend(m.flat, m.stops[0], tt), blend(m.flat, m.stops[1], tt), blend(m.flat, m.stops[2], tt)],
        wick: blend(m.flat, m.wick, tt),
        halo: blend(m.flat, m.halo, tt),
        body: null,
        shine: null,
      }
      byT.set(bucket, p)
    }
    return p
  }

  const renderCandles: RenderCandles = (ctx, list, options) => {
    const count = Math.min(list.length, options.count ?? list.length)
    if (count <= 0) return
    const bw = options.bw
    let dpr = env.window.devicePixelRatio
    let offX = 0
    let offY = 0
    if (typeof ctx.getTransform === 'function') {
      const m = ctx.getTransform()
      if (m && Number.isFinite(m.a) && m.a > 0) {
        dpr = m.a
        offX = m.e
        offY = m.f
      }
    }
    const style = QZ.candleStyle
    const showBody = style?.body !== false
    const showWick = style?.wick !== false
    const borders = style?.borders === true
    const hollow = options.hollow === true
    const spacingDev = (options.spacing ?? bw / 0.58) * dpr
    const upM = materialFor(true)
    const downM = materialFor(false)
    geo.ensure(count)
    ctx.save()
    ctx.setTransform(1, 0, 0, 1, 0, 0)
    const frame: PaintFrame = { ctx, list, count, dpr, offX, offY, spacingDev, upM, downM }
    if (spacingDev < 4) paintColumns(frame)
    else paintCandles(frame, bw, { showBody, showWick, borders, hollow })
    ctx.restore()
  }

  function paintColumns(frame: PaintFrame): void {
    const { ctx, list, count, dpr, offX, offY, spacingDev, upM, downM } = frame
    const colW = spacingDev >= 3 ? 2 : 1
    const half = colW >> 1
    let n = 0
    let curX = NaN
    let top = 0
    let bottom = 0
    let ups = 0
    let bars = 0
    let color: string | null = null
    const flush = () => {
      geo.x[n] = curX - half
      geo.a[n] = top
      geo.b[n] = Math.max(1, bottom - top)
      geo.flags[n] = ups * 2 >= bars ? F_UP : 0
      geo.colors[n] = color
      n++
    }
    for (let k = 0; k < count; k++) {
      const e = list[k]!
      const dx = Math.round(e.x * dpr + offX)
      const t = Math.round(Math.min(e.high, e.top) * dpr + offY)
      const b = Math.round(Math.max(e.low, e.bottom) * dpr + offY)
      if (dx !== curX) {
        if (bars > 0) flush()
        curX = dx
        top = t
        bottom = b
        ups = 0
        bars = 0
        color = null
      } else {
        if (t < top) top = t
        if (b > bottom) bottom = b
      }
      bars++
      if (e.up) ups++
      if (e.color) color = e.color
    }
    if (bars > 0) flush()
    for (const [flag, fill] of [
      [F_UP, upM.flat],
      [0, downM.flat],
    ] as const) {
      ctx.beginPath()
      let any = false
      for (let k = 0; k < n; k++) {
        if (geo.colors[k] || geo.flags[k] !== flag) continue
        ctx.rect(geo.x[k]!, geo.a[k]!, colW, geo.b[k]!)
        any = true
      }
      if (any) {
        ctx.fillStyle = fill
        ctx.fill()
      }
    }
    for (let k = 0; k < n; k++) {
      const c = geo.colors[k]
      if (!c) continue
      ctx.fillStyle = c
      ctx.fillRect(geo.x[k]!, geo.a[k]!, colW, geo.b[k]!)
    }
    geo.colors.length = 0
  }

  function paintCandles(
    frame: PaintFrame,
    bw: number,
    o: { showBody: boolean; showWick: boolean; borders: boolean; hollow: boolean },
  ): void {
    const { ctx, list, count, dpr, offX, offY, spacingDev, upM, downM } = frame
    const s = bw / REFERENCE_BODY
    const t = clamp((bw - 2.5) / 4.5, 0, 1)
    const rich = bw >= 4
    const gapLimit = Math.max(1, Math.floor(spacingDev) - 1)
    let body = Math.min(Math.max(1, Math.round(bw * dpr)), gapLimit)
    let wick = Math.min(Math.max(1, Math.round(Math.max(1, 1.6 * Math.min(s, 1.2)) * dpr)), body)
    if ((body - wick) % 2 !== 0) {
      if (body + 1 <= gapLimit) body += 1
      else if (body - 1 >= wick) body -= 1
      else wick = body
    }
    const minH = Math.max(1, Math.round(LEAST_BODY_H * dpr))
    const radius = body >= 5 ? Math.min(2.6 * s * dpr, body / 2) : 0
    const upP = paletteFor(upM, t)
    const downP = paletteFor(downM, t)
    const lw = Math.max(1, Math.round(dpr))

    // Geometry: x = body left, a = body top, b = body height, c = high, d = low.
    for (let k = 0; k < count; k++) {
      const e = list[k]!
      const centre = Math.round(e.x * dpr + offX)
      const wickLeft = centre - Math.floor(wick / 2)
      geo.x[k] = wickLeft - (body - wick) / 2
      const bt = Math.round(e.top * dpr + offY)
      const bb = Math.round(e.bottom * dpr + offY)
      geo.a[k] = bt
      geo.b[k] = Math.max(minH, bb - bt)
      const hi = Math.round(e.high * dpr + offY)
      geo.c[k] = hi
      geo.d[k] = Math.max(hi + 1, Math.round(e.low * dpr + offY))
      geo.flags[k] = (e.up ? F_UP : 0) | ((o.hollow && e.up) || !o.showBody ? F_OPEN : 0)
      geo.colors[k] = e.color ?? null
    }
    const wickOffset = (body - wick) / 2

    // Halo behind closed bodies.
    if (rich && o.showBody && t > 0 && typeof (ctx as { filter?: unknown }).filter === 'string') {
      // The blurred outline is drawn as the shadow of a stroke placed off the canvas, one body at
      // a time: a shadow blur over one small outline rasterises far faster than a blur over the
      // whole pane, and looks the same.
      const away = (ctx.canvas?.width ?? 0) + 4096
      ctx.save()
      ctx.globalAlpha = 0.3 * t
      ctx.lineWidth = 1.6 * s * dpr
      ctx.shadowBlur = 2 * 1.6 * s * dpr
      ctx.shadowOffsetX = away
      ctx.shadowOffsetY = 0
      ctx.strokeStyle = '#000000'
      let shadow = ''
      for (let k = 0; k < count; k++) {
        const f = geo.flags[k]!
        if ((f & F_OPEN) !== 0) continue
        const halo = (f & F_UP) !== 0 ? upP.halo : downP.halo
        if (halo !== shadow) {
          ctx.shadowColor = halo
          shadow = halo
        }
        ctx.beginPath()
        roundRectPath(ctx, geo.x[k]! - away, geo.a[k]!, body, geo.b[k]!, radius)
        ctx.stroke()
      }
      ctx.restore()
    }

    // Wicks.
    if (o.showWick) {
      const wickRects = (k: number) => {
        const left = geo.x[k]! + wickOffset
        const hi = geo.c[k]!
        const lo = geo.d[k]!
        if ((geo.flags[k]! & F_OPEN) === 0) {
          ctx.rect(left, hi, wick, lo - hi)
        } else {
          const top = geo.a[k]!
          const bottom = top + geo.b[k]!
          if (top > hi) ctx.rect(left, hi, wick, top - hi)
          if (lo > bottom) ctx.rect(left, bottom, wick, lo - bottom)
        }
      }
      for (const [flag, p] of [
        [F_UP, upP],
        [0, downP],
      ] as const) {
        ctx.beginPath()
        let any = false
        for (let k = 0; k < count; k++) {
          if (geo.colors[k] || (geo.flags[k]! & F_UP) !== flag) continue
          wickRects(k)
          any = true
        }
        if (any) {
          ctx.fillStyle = p.wick
          ctx.fill()
        }
      }
      for (let k = 0; k < count; k++) {
        const c = geo.colors[k]
        if (!c) continue
        ctx.beginPath()
        wickRects(k)
        ctx.fillStyle = c
        ctx.fill()
      }
    }

    // Bodies.
    const gradient = t > 0
    ctx.lineWidth = lw
    let rims = false
    for (let k = 0; k < count; k++) {
      const f = geo.flags[k]!
      const p = (f & F_UP) !== 0 ? upP : downP
      const x = geo.x[k]!
      const y = geo.a[k]!
      const h = geo.b[k]!
      const barColor = geo.colors[k]
      if ((f & F_OPEN) !== 0) {
        ctx.beginPath()
        roundRectPath(ctx, x + lw / 2, y + lw / 2, body - lw, h - lw, Math.max(0, radius - lw / 2))
        ctx.strokeStyle = barColor ?? p.wick
        ctx.stroke()
        continue
      }
      ctx.beginPath()
      roundRectPath(ctx, x, y, body, h, radius)
      if (barColor) {
        ctx.fillStyle = barColor
        ctx.fill()
      } else if (gradient && h > 2) {
        // The gradient lives in a unit box; the path was built before the transform.
        if (!p.body) {
          const g = ctx.createLinearGradient(0, 0, 0, 1)
          g.addColorStop(0, p.stops[0])
          g.addColorStop(0.55, p.stops[1])
          g.addColorStop(1, p.stops[2])
          p.body = g
        }
        ctx.setTransform(1, 0, 0, h, 0, y)
        ctx.fillStyle = p.body
        ctx.fill()
        if (rich && h > 4 * dpr) {
          if (!p.shine) {
            const g = ctx.createLinearGradient(0, 0, 0, 1)
            g.addColorStop(0, `rgba(255, 255, 255, ${0.22 * t})`)
            g.addColorStop(0.25, 'rgba(255, 255, 255, 0)')
            g.addColorStop(1, 'rgba(255, 255, 255, 0)')
            p.shine = g
          }
          ctx.fillStyle = p.shine
          ctx.fill()
        }
        ctx.setTransform(1, 0, 0, 1, 0, 0)
      } else {
        ctx.fillStyle = p.stops[0]
        ctx.fill()
      }
      if (o.borders) {
        ctx.beginPath()
        roundRectPath(ctx, x + lw / 2, y + lw / 2, body - lw, h - lw, Math.max(0, radius - lw / 2))
        ctx.strokeStyle = barColor ?? p.stops[2]
        ctx.stroke()
      }
      if (rich && body >= 6 && h >= 4) rims = true
    }
    if (rims && t > 0) {
      const rw = Math.max(1, Math.round(0.75 * dpr))
      ctx.beginPath()
      for (let k = 0; k < count; k++) {
        const h = geo.b[k]!
        if ((geo.flags[k]! & F_OPEN) !== 0 || geo.colors[k] || h < 4) continue
        roundRectPath(ctx, geo.x[k]! + rw / 2, geo.a[k]! + rw / 2, body - rw, h - rw, Math.max(0, radius - rw / 2))
      }
      ctx.lineWidth = rw
      ctx.strokeStyle = `rgba(255, 255, 255, ${0.12 * t})`
      ctx.stroke()
    }
    geo.colors.length = 0
  }

  QZ.renderCandles = renderCandles
}

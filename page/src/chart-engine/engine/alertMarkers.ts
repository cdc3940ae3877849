// Placement help for the host's price and time alert markers: where a marker sits, which target a
// dragged marker points at, a step of the arrow keys, and the crosshair drawn while dragging.

import { drawingsHidden } from './paint'
import type { EngineCore } from './core'
import { LABEL_FONT } from './core'
import { roundTo, type AlertMarker } from './tradeModel'

const MIN_PLOT = 16

export interface ProjectedMarker {
  readonly marker: AlertMarker
  readonly x: number
  readonly y: number
  readonly infoLeft: number
  readonly infoY: number
  readonly infoWidth: number
}

export interface AlertDrag {
  readonly pixel: number
  readonly target: number
}

/** The price badge's box for a text, as the axis draws it. */
function badgeBox(core: EngineCore, text: string): { x: number; w: number } {
  const v = core.view
  const w = Math.max(core.measure(text, LABEL_FONT) + 8, v.openAxisW - 2)
  return { x: v.w - w - 1, w }
}

function usable(core: EngineCore): boolean {
  return core.canvas !== null && core.bars.length > 0 && core.fullscreen === null && !drawingsHidden(core)
}

export function projectAlertMarker(core: EngineCore, marker: AlertMarker, pixel?: number): ProjectedMarker | null {
  if (!usable(core) || !marker || !Number.isFinite(marker.target)) return null
  const plotW = core.plotW()
  const fullH = core.fullH()
  const priceH = core.priceH()
  if (plotW < MIN_PLOT || fullH < MIN_PLOT) return null
  if (marker.kind === 'price') {
    if (!core.settings.priceLabels || priceH < MIN_PLOT) return null
    const y = typeof pixel === 'number' && Number.isFinite(pixel) ? pixel : core.yPrice(marker.target)
    if (!(y >= 0 && y <= priceH)) return null
    const box = badgeBox(core, core.fmtP(marker.target))
    const infoY = Math.max(Math.min(19, priceH / 2), Math.min(priceH - 9, y))
    return { marker, x: plotW - 8, y, infoLeft: box.x, infoY, infoWidth: box.w }
  }
  if (marker.kind !== 'time' || !core.settings.timeLabels) return null
  const x = typeof pixel === 'number' && Number.isFinite(pixel) ? pixel : core.x(core.indexOf(marker.target))
  if (!(x >= 0 && x <= plotW)) return null
  return { marker, x, y: fullH - 8, infoLeft: x, infoY: fullH + core.view.axisH / 2, infoWidth: plotW }
}

export function projectAlertMarkers(core: EngineCore, list: readonly AlertMarker[]): ProjectedMarker[] {
  const out: ProjectedMarker[] = []
  for (const m of Array.isArray(list) ? list : []) {
    const p = projectAlertMarker(core, m)
    if (p) out.push(p)
  }
  return out
}

/** The bars a time marker may sit on: whole bars in view, after `minTime`. */
function allowedBars(core: EngineCore, minTime: number): [number, number] | null {
  const n = core.bars.length
  if (n === 0) return null
  let lo = Math.max(0, Math.ceil(core.i(0) + 0.5 - 1e-9))
  const hi = Math.min(n - 1, Math.floor(core.i(core.plotW()) - 0.5 + 1e-9))
  // The first bar after minTime.
  let a = 0
  let b = n
  while (a < b) {
    const mid = (a + b) >>> 1
    if (core.bars[mid]!.t <= minTime) a = mid + 1
    else b = mid
  }
  lo = Math.max(lo, a)
  return lo <= hi ? [lo, hi] : null
}

export function alertDragAt(core: EngineCore, kind: 'price' | 'time', pixel: number, minTime: number): AlertDrag | null {
  if (!core.canvas || core.bars.length === 0 || !Number.isFinite(pixel)) return null
  if (kind === 'price') {
    const priceH = core.priceH()
    if (!core.settings.priceLabels || priceH < MIN_PLOT) return null
    const y = Math.max(0, Math.min(priceH, pixel))
    const target = roundTo(core.pPrice(y), core.digits())
    return target > 0 ? { pixel: y, target } : null
  }
  if (kind !== 'time' || !core.settings.timeLabels || core.plotW() < MIN_PLOT || core.fullH() < MIN_PLOT) return null
  if (!Number.isFinite(minTime)) return null
  const range = allowedBars(core, minTime)
  if (!range) return null
  const x = Math.max(core.x(range[0]), Math.min(core.x(range[1]), pixel))
  const k = Math.max(range[0], Math.min(range[1], Math.round(core.i(x))))
  const target = core.bars[k]!.t
  return Number.isSafeInteger(target) && target > minTime ? { pixel: x, target } : null
}

export function nudgeAlertTarget(core: EngineCore, marker: AlertMarker, steps: number, minTime: number): number | null {
  if (!marker || !Number.isFinite(marker.target) || !Number.isFinite(steps)) return null
  if (marker.kind === 'price') {
    const d = core.digits()
    const next = roundTo(marker.target + steps * 10 ** -d, d)
    return next > 0 ? next : null
  }
  if (marker.kind !== 'time' || core.bars.length === 0) return null
  const k = Math.round(core.indexOf(marker.target)) + Math.round(steps)
  if (k < 0 || k >= core.bars.length) return null
  const drag = alertDragAt(core, 'time', core.x(k), minTime)
  return drag && drag.target === core.bars[k]!.t ? drag.target : null
}

export function alertCoordinateText(core: EngineCore, marker: AlertMarker): string {
  if (!marker || !Number.isFinite(marker.target)) return ''
  return marker.kind === 'price' ? core.fmtP(marker.target) : core.coordinateTime(marker.target)
}

// Renderers of the Gann box and the Gann fan, and the ratio text of a fan's ray.

import { fontOf, fontSize } from './areas'
import { gannPoint, toolGeometry, type Stroke } from './geometry'
import { boxLabels, levelFill, strokeAll } from './paintFib'
import type { Painter } from './paintLines'
import { fillIn, levelPen, setFill, text } from './pens'

/** A Gann ratio: "1/n" below 1, else the ratio with at most three decimals and "/1". */
export function gannRatio(k: number): string {
  if (!Number.isFinite(k) || k <= 0) return ''
  return k < 1 ? '1/' + Math.round(1 / k) : String(Number(k.toFixed(3))) + '/1'
}

const byRole = (strokes: readonly Stroke[], role: Stroke['role']): Stroke[] => strokes.filter((s) => s.role === role && s.level)

export const paintGannBox: Painter = (ctx, P, d, p, _selected, X) => {
  const strokes = toolGeometry({ d, P, p, X })
  if (!strokes) return
  const price = byRole(strokes, 'level')
  const time = byRole(strokes, 'timeLevel')
  const left = Math.min(P[0]![0], P[1]![0])
  const right = Math.max(P[0]![0], P[1]![0])
  const top = Math.min(P[0]![1], P[1]![1])
  const bottom = Math.max(P[0]![1], P[1]![1])
  if (p.fillBackground !== false) {
    for (let k = 1; k < price.length; k++) {
      const y0 = price[k - 1]!.pts[0]![1]
      const y1 = price[k]!.pts[0]![1]
      setFill(ctx, levelFill(ctx, d, p, price[k]!.level!, 20))
      ctx.fillRect(left, Math.min(y0, y1), right - left, Math.abs(y1 - y0))
    }
  }
  if (p.fillTimeBackground !== false) {
    for (let k = 1; k < time.length; k++) {
      const x0 = time[k - 1]!.pts[0]![0]
      const x1 = time[k]!.pts[0]![0]
      setFill(ctx, levelFill(ctx, d, p, time[k]!.level!, 20, 'timeBackgroundAlpha', 'timeLevels'))
      ctx.fillRect(Math.min(x0, x1), top, Math.abs(x1 - x0), bottom - top)
    }
  }
  strokeAll(ctx, d, p, strokes)
  boxLabels(ctx, d, p, P, price, time, (s) => s.pts[0]!)
}

export const paintGannFan: Painter = (ctx, P, d, p, _selected, X) => {
  const strokes = toolGeometry({ d, P, p, X })
  if (!strokes) return
  const rays = byRole(strokes, 'level')
  const a = P[0]!
  if (p.fillBackground !== false) {
    for (let k = 1; k < rays.length; k++) {
      const q0 = gannPoint(P, rays[k - 1]!.level!.coeff)
      const q1 = gannPoint(P, rays[k]!.level!.coeff)
      ctx.beginPath()
      ctx.moveTo(a[0], a[1])
      ctx.lineTo(q0[0], q0[1])
      ctx.lineTo(q1[0], q1[1])
      ctx.closePath()
      fillIn(ctx, levelFill(ctx, d, p, rays[k]!.level!, 20))
    }
  }
  strokeAll(ctx, d, p, strokes)
  if (p.showLabels === false) return
  const up = fontSize(p, 12) / 2 + 2
  for (const s of rays) {
    const l = s.level!
    const q = gannPoint(P, l.coeff)
    text(ctx, gannRatio(l.coeff), q[0] + 4, q[1] - up, levelPen(ctx, d.type, p, l).color, 'left', fontOf(p, 12))
  }
}

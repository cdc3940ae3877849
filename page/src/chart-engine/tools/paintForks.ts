// The renderer of the four pitchforks: the bands between their levels, the level lines on both
// sides of the median, the handle and the median.

import { forkFrame, forkLine, toolGeometry, type Pt } from './geometry'
import type { Painter } from './paintLines'
import { colorAt, fillQuad, levelColor, levelPen, penFor, RED, strokeIn, tracePath } from './pens'

export const paintPitchfork: Painter = (ctx, P, d, p, _selected, X) => {
  const strokes = toolGeometry({ d, P, p, X })
  if (!strokes || strokes.length === 0) return
  const midline = penFor(ctx, d.type, p, 'midline', RED)
  if (P.length < 3) {
    tracePath(ctx, strokes[0]!.pts)
    strokeIn(ctx, midline)
    return
  }
  // Level strokes come in pairs (P1's side, then P2's side) by the size of the coefficient.
  if (p.fillBackground !== false) {
    const alpha = (typeof p.backgroundAlpha === 'number' ? p.backgroundAlpha : 20) / 100
    const median = forkLine(forkFrame(d.type, P), 0, p.extendLines === true)
    let prev: readonly [readonly Pt[], readonly Pt[]] = [median, median]
    for (let k = 0; k + 1 < strokes.length; k += 2) {
      const a = strokes[k]!
      const b = strokes[k + 1]!
      if (a.role !== 'level' || !a.level) break
      const fill = colorAt(levelColor(ctx, d.type, a.level), alpha)
      fillQuad(ctx, prev[0], a.pts, fill)
      fillQuad(ctx, prev[1], b.pts, fill)
      prev = [a.pts, b.pts]
    }
  }
  for (const s of strokes) {
    tracePath(ctx, s.pts)
    strokeIn(ctx, s.level ? levelPen(ctx, d.type, p, s.level) : midline)
  }
}

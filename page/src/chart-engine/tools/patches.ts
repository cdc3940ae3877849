// The renderer replacements the script host installs after the last script: the callout's
// border around box and pointer, the position's trade outcome over the bars, and the bounded
// repetition of the cyclic lines and time cycles. Each wraps or replaces one entry of `QZ.R`.

import type { EngineScript, QZNamespace } from '../scripts/types'
import { textBoxOf } from './areas'
import type { Renderer } from './dispatch'
import { paintCyclicLines, paintTimeCycles } from './paintCycles'
import { measureOn } from './paintKit'
import { paintOutcome, simulatePositionTool } from './paintForecast'
import { painterRenderer } from './paintSection'
import { strokeCalloutBorder } from './paintText'
import { beginPaint, endPaint } from './pens'

declare module '../scripts/types' {
  interface QZNamespace {
    simulatePositionTool?: typeof simulatePositionTool
  }
}

const table = (QZ: QZNamespace): Record<string, Renderer> => (QZ.R ??= Object.create(null) as Record<string, Renderer>)

/** With a border, the callout is drawn without one, then outlined once around box and pointer. */
export const patchCalloutBorder: EngineScript = (env) => {
  const QZ = env.window.QZ
  const R = table(QZ)
  const plain = R.LineToolCallout
  if (!plain) return
  R.LineToolCallout = (ctx, P, d, p, selected) => {
    if (p.drawBorder !== true) {
      plain(ctx, P, d, p, selected)
      return
    }
    plain(ctx, P, d, { ...p, drawBorder: false }, selected)
    const X = QZ.X
    const p0 = P[0]
    if (!X || !p0) return
    beginPaint(ctx)
    try {
      const box = textBoxOf(d, P, p, X, measureOn(ctx))
      if (box) strokeCalloutBorder(ctx, box, p0, p)
    } finally {
      endPaint()
    }
  }
}

/** Long and short positions with an outcome over the bars show the trade's path and result. */
export const patchPositionTools: EngineScript = (env) => {
  const QZ = env.window.QZ
  const R = table(QZ)
  QZ.simulatePositionTool = simulatePositionTool
  for (const id of ['LineToolRiskRewardLong', 'LineToolRiskRewardShort']) {
    const plain = R[id]
    if (!plain) continue
    R[id] = (ctx, P, d, p, selected) => {
      const X = QZ.X
      const outcome = X && P.length >= 3 ? simulatePositionTool(d, X.bars, X.quote) : null
      if (!X || !outcome) {
        plain(ctx, P, d, p, selected)
        return
      }
      beginPaint(ctx)
      try {
        paintOutcome(ctx, P, d, p, selected, X, outcome)
      } finally {
        endPaint()
      }
    }
  }
}

/** Cyclic lines and time cycles drawn on a bounded grid. */
export const patchCycleTools: EngineScript = (env) => {
  const QZ = env.window.QZ
  const R = table(QZ)
  R.LineToolCircleLines = painterRenderer(QZ, paintCyclicLines)
  R.LineToolTimeCycles = painterRenderer(QZ, paintTimeCycles)
}

// The section of render.js that offers the shared drawing primitives (`QZ.H`, `QZ.label`,
// `QZ.gannRatio`) and registers the renderers of the lines, channels, pitchforks, Fibonacci and
// Gann tools in `QZ.R`.

import type { EngineScript, QZNamespace } from '../scripts/types'
import { withOpacity } from './colors'
import type { Renderer } from './dispatch'
import { dist, ext, FAR, lineYAt, mid } from './geometry'
import {
  dot,
  drawLineLabel,
  label,
  labelBox,
  labelGap,
  layoutLineLabel,
  lineEnd,
  priceTag,
  screenAngle,
  statsBox,
  statsLines,
  strokeAround,
  textAlignOf,
  textPositionOf,
} from './labels'
import { paintFlatChannel, paintParallelChannel, paintRegressionTrend } from './paintChannels'
import {
  coeffText,
  fibLabel,
  paintFibArcs,
  paintFibChannel,
  paintFibCircles,
  paintFibExtension,
  paintFibFan,
  paintFibRetracement,
  paintFibSpiral,
  paintFibTime,
  paintFibTimeZone,
  paintFibWedge,
  paintPitchfan,
} from './paintFib'
import { paintPitchfork } from './paintForks'
import { gannRatio, paintGannBox, paintGannFan } from './paintGann'
import { paintCrossLine, paintHorzLine, paintTrendLine, paintVertLine, type Painter } from './paintLines'
import {
  background,
  beginPaint,
  BLUE,
  canvasColor,
  colorAt,
  dashOf,
  endPaint,
  endPen,
  factoryColor,
  factoryLevelColor,
  FIB,
  FIB_COL,
  fontText,
  GREEN,
  GREY,
  levelPen,
  line,
  paintColor,
  pen,
  penFor,
  penOf,
  poly,
  propColor,
  RED,
  roundRectPath,
  seg,
  setFill,
  setPen,
  strokeIn,
  strokePen,
  text,
  textWidth,
  traceStroke,
} from './pens'
import { fontOf } from './areas'

/** The primitives offered to every renderer and to the scripts around them. */
export const TOOL_PRIMITIVES = Object.freeze({
  line,
  seg,
  ext,
  poly,
  text,
  /** A colour with its opacity replaced. */
  alpha: withOpacity,
  mid,
  dist,
  /** The y of the line through a and b at x. */
  yAt: lineYAt,
  pen,
  penOf,
  BLUE,
  GREEN,
  RED,
  GREY,
  FIB,
  FIB_COL,
  FAR,
  dashOf,
  beginPaint,
  endPaint,
  setPen,
  setFill,
  endPen,
  strokePen,
  strokeIn,
  traceStroke,
  penFor,
  levelPen,
  paintColor,
  canvasColor,
  colorAt,
  propColor,
  factoryColor,
  factoryLevelColor,
  background,
  font: fontOf,
  fontText,
  textWidth,
  roundRect: roundRectPath,
  labelBox,
  priceTag,
  lineEnd,
  dot,
  screenAngle,
  statsLines,
  statsBox,
  textAlignOf,
  textPositionOf,
  layoutLineLabel,
  drawLineLabel,
  labelGap,
  strokeAround,
  coeffText,
  fibLabel,
})

export type ToolPrimitives = typeof TOOL_PRIMITIVES

declare module '../scripts/types' {
  interface QZNamespace {
    H?: ToolPrimitives
    label?: typeof label
    gannRatio?: typeof gannRatio
  }
}

/** A renderer for the table: the painter with the chart's mapping and interval read at each call. */
export function painterRenderer(QZ: QZNamespace, painter: Painter): Renderer {
  return (ctx, P, d, p, selected) => {
    const X = QZ.X
    if (!X) return
    beginPaint(ctx)
    try {
      painter(ctx, P, d, p, selected, X, QZ.state?.interval ?? '1h')
    } finally {
      endPaint()
    }
  }
}

export const LINE_PAINTERS: Readonly<Record<string, Painter>> = {
  LineToolTrendLine: paintTrendLine,
  LineToolRay: paintTrendLine,
  LineToolInfoLine: paintTrendLine,
  LineToolExtended: paintTrendLine,
  LineToolTrendAngle: paintTrendLine,
  LineToolHorzLine: paintHorzLine,
  LineToolHorzRay: paintHorzLine,
  LineToolVertLine: paintVertLine,
  LineToolCrossLine: paintCrossLine,
  LineToolParallelChannel: paintParallelChannel,
  LineToolRegressionTrend: paintRegressionTrend,
  LineToolFlatBottom: paintFlatChannel,
  LineToolDisjointAngle: paintFlatChannel,
  LineToolPitchfork: paintPitchfork,
  LineToolSchiffPitchfork2: paintPitchfork,
  LineToolSchiffPitchfork: paintPitchfork,
  LineToolInsidePitchfork: paintPitchfork,
  LineToolFibRetracement: paintFibRetracement,
  LineToolTrendBasedFibExtension: paintFibExtension,
  LineToolFibChannel: paintFibChannel,
  LineToolFibTimeZone: paintFibTimeZone,
  LineToolFibSpeedResistanceFan: paintFibFan,
  LineToolTrendBasedFibTime: paintFibTime,
  LineToolFibCircles: paintFibCircles,
  LineToolFibSpiral: paintFibSpiral,
  LineToolFibSpeedResistanceArcs: paintFibArcs,
  LineToolFibWedge: paintFibWedge,
  LineToolPitchfan: paintPitchfan,
  LineToolGannSquare: paintGannBox,
  LineToolGannFan: paintGannFan,
}

export const installLinePainters: EngineScript = (env) => {
  const QZ = env.window.QZ
  QZ.H = TOOL_PRIMITIVES
  QZ.label = label
  QZ.gannRatio = gannRatio
  const table = (QZ.R ??= Object.create(null) as Record<string, Renderer>)
  for (const [id, painter] of Object.entries(LINE_PAINTERS)) table[id] = painterRenderer(QZ, painter)
}

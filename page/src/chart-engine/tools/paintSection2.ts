// The section of render.js that registers the renderers of the patterns, Elliott waves, the sine
// line, the forecasting, volume and measuring tools, the brushes, arrows and shapes, and the text,
// note and content tools in `QZ.R`, with `QZ.positionStats` and `QZ.waveLabel`. The cyclic lines
// and time cycles are drawn only by the replacements the host installs after the scripts.

import type { EngineScript } from '../scripts/types'
import type { Renderer } from './dispatch'
import type { Painter } from './paintLines'
import {
  paintBarsPattern,
  paintGhostFeed,
  paintPosition,
  paintPrediction,
  paintProjection,
  positionStats,
} from './paintForecast'
import { paintChartPattern, paintElliott, paintHeadAndShoulders, paintSineLine, paintTrianglePattern, waveLabel } from './paintPatterns'
import { painterRenderer } from './paintSection'
import {
  paintArrow,
  paintArrowMark,
  paintArrowMarker,
  paintBrush,
  paintCircle,
  paintClosedShape,
  paintCurve,
  paintEllipse,
  paintPath,
  paintRectangle,
  paintRotatedRectangle,
} from './paintShapes'
import {
  paintCallout,
  paintComment,
  paintEmoji,
  paintFlagMark,
  paintImage,
  paintNote,
  paintPriceLabel,
  paintPriceNote,
  paintSignpost,
  paintTable,
  paintTextBox,
} from './paintText'
import { paintAnchoredProfile, paintAnchoredVWAP, paintFixedRangeProfile, paintMeasurer } from './paintVolume'

declare module '../scripts/types' {
  interface QZNamespace {
    positionStats?: typeof positionStats
    waveLabel?: typeof waveLabel
  }
}

const named = (names: readonly string[], painter: Painter): [string, Painter][] => names.map((n) => ['LineTool' + n, painter])

export const SHAPE_PAINTERS: Readonly<Record<string, Painter>> = Object.fromEntries([
  ...named(['5PointsPattern', 'CypherPattern', 'ABCD', 'ThreeDrivers'], paintChartPattern),
  ...named(['HeadAndShoulders'], paintHeadAndShoulders),
  ...named(['TrianglePattern'], paintTrianglePattern),
  ...named(['ElliottImpulse', 'ElliottCorrection', 'ElliottTriangle', 'ElliottDoubleCombo', 'ElliottTripleCombo'], paintElliott),
  ...named(['SineLine'], paintSineLine),
  ...named(['RiskRewardLong', 'RiskRewardShort'], paintPosition),
  ...named(['Prediction'], paintPrediction),
  ...named(['BarsPattern'], paintBarsPattern),
  ...named(['GhostFeed'], paintGhostFeed),
  ...named(['Projection'], paintProjection),
  ...named(['AnchoredVWAP'], paintAnchoredVWAP),
  ...named(['FixedRangeVolumeProfile'], paintFixedRangeProfile),
  ...named(['AnchoredVolumeProfile'], paintAnchoredProfile),
  ...named(['PriceRange', 'DateRange', 'DateAndPriceRange'], paintMeasurer),
  ...named(['Brush', 'Highlighter'], paintBrush),
  ...named(['Arrow'], paintArrow),
  ...named(['ArrowMarker'], paintArrowMarker),
  ...named(['ArrowMarkUp', 'ArrowMarkDown'], paintArrowMark),
  ...named(['Rectangle'], paintRectangle),
  ...named(['RotatedRectangle'], paintRotatedRectangle),
  ...named(['Path'], paintPath),
  ...named(['Circle'], paintCircle),
  ...named(['Ellipse'], paintEllipse),
  ...named(['Polyline', 'Triangle'], paintClosedShape),
  ...named(['Arc', 'BezierQuadro', 'BezierCubic'], paintCurve),
  ...named(['Text', 'TextAbsolute', 'Tweet', 'Idea'], paintTextBox),
  ...named(['TextNote', 'Note'], paintNote),
  ...named(['PriceNote'], paintPriceNote),
  ...named(['Table'], paintTable),
  ...named(['Callout'], paintCallout),
  ...named(['Comment'], paintComment),
  ...named(['PriceLabel'], paintPriceLabel),
  ...named(['Signpost'], paintSignpost),
  ...named(['FlagMark'], paintFlagMark),
  ...named(['Image'], paintImage),
  ...named(['Emoji'], paintEmoji),
])

export const installShapePainters: EngineScript = (env) => {
  const QZ = env.window.QZ
  QZ.positionStats = positionStats
  QZ.waveLabel = waveLabel
  const table = (QZ.R ??= Object.create(null) as Record<string, Renderer>)
  for (const [id, painter] of Object.entries(SHAPE_PAINTERS)) table[id] = painterRenderer(QZ, painter)
}

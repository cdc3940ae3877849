// tools.js: the drawing tools as data. The order of groups, sections and tools is the order of the
// rail and its flyouts; the engine builds a drawing by a tool's anchor count and names its undo
// steps after the tool's title.

import type { EngineScriptRecord } from '../scripts/types'

/** Anchor counts below 1: a click path ends on a double click or Escape; freehand follows the pointer. */
export const CLICK_PATH = -1
export const FREEHAND = -2

export interface ToolRecord {
  readonly id: string
  readonly title: string
  readonly icon: string
  readonly pts: number
  readonly key: string
}

export interface ToolSection {
  readonly title: string
  readonly tools: readonly ToolRecord[]
}

export interface ToolGroup {
  readonly id: string
  readonly title: string
  readonly picker: boolean
  readonly sections: readonly ToolSection[]
}

export interface RailOption {
  readonly id: string
  readonly title: string
  readonly icon: string
}

export interface RailEntry {
  readonly id: string
  readonly title: string
  readonly icon: string
  readonly kind: 'tool' | 'toggle' | 'menu'
  readonly key?: string
  readonly options?: readonly RailOption[]
}

export interface Picker {
  readonly Emojis: readonly string[]
  readonly Stickers: readonly string[]
  readonly Icons: readonly string[]
}

type Row = readonly [name: string, title: string, icon: string, pts: number, key?: string]

function tool([name, title, icon, pts, key = '']: Row): ToolRecord {
  return Object.freeze({ id: 'LineTool' + name, title, icon, pts, key })
}

function group(id: string, title: string, sections: readonly (readonly [string, readonly Row[]])[], picker = false): ToolGroup {
  return Object.freeze({
    id,
    title,
    picker,
    sections: Object.freeze(sections.map(([t, rows]) => Object.freeze({ title: t, tools: Object.freeze(rows.map(tool)) }))),
  })
}

export const GROUPS: readonly ToolGroup[] = Object.freeze([
  group('linetool-group-trend-line', 'Trend line tools', [
    [
      'Lines',
      [
        ['TrendLine', 'Trend line', 'trend', 2, 'Alt + T'],
        ['Ray', 'Ray', 'ray', 2],
        ['InfoLine', 'Info line', 'info', 2],
        ['Extended', 'Extended line', 'ext', 2],
        ['TrendAngle', 'Trend angle', 'angle', 2],
        ['HorzLine', 'Horizontal line', 'hline', 1, 'Alt + H'],
        ['HorzRay', 'Horizontal ray', 'hray', 1, 'Alt + J'],
        ['VertLine', 'Vertical line', 'vline', 1, 'Alt + V'],
        ['CrossLine', 'Cross line', 'cross', 1, 'Alt + C'],
      ],
    ],
    [
      'Channels',
      [
        ['ParallelChannel', 'Parallel channel', 'channel', 3],
        ['RegressionTrend', 'Regression trend', 'regr', 2],
        ['FlatBottom', 'Flat top/bottom', 'flat', 3],
        ['DisjointAngle', 'Disjoint channel', 'disjoint', 3],
      ],
    ],
    [
      'Pitchforks',
      [
        ['Pitchfork', 'Pitchfork', 'pitchfork', 3],
        ['SchiffPitchfork2', 'Schiff pitchfork', 'schiff', 3],
        ['SchiffPitchfork', 'Modified Schiff pitchfork', 'modschiff', 3],
        ['InsidePitchfork', 'Inside pitchfork', 'insidepf', 3],
      ],
    ],
  ]),
  group('linetool-group-gann-and-fibonacci', 'Gann and Fibonacci tools', [
    [
      'Fibonacci',
      [
        ['FibRetracement', 'Fib retracement', 'fibret', 2, 'Alt + F'],
        ['TrendBasedFibExtension', 'Trend-based fib extension', 'fibext', 3],
        ['FibChannel', 'Fib channel', 'fibchan', 3],
        ['FibTimeZone', 'Fib time zone', 'fibtz', 2],
        ['FibSpeedResistanceFan', 'Fib speed resistance fan', 'fibfan', 2],
        ['TrendBasedFibTime', 'Trend-based fib time', 'fibtime', 3],
        ['FibCircles', 'Fib circles', 'fibcirc', 2],
        ['FibSpiral', 'Fib spiral', 'fibspiral', 2],
        ['FibSpeedResistanceArcs', 'Fib speed resistance arcs', 'fibarcs', 2],
        ['FibWedge', 'Fib wedge', 'fibwedge', 3],
        ['Pitchfan', 'Pitchfan', 'pitchfan', 3],
      ],
    ],
    [
      'Gann',
      [
        ['GannSquare', 'Gann box', 'gannbox', 2],
        ['GannFan', 'Gann fan', 'gannfan', 2],
      ],
    ],
  ]),
  group('linetool-group-patterns', 'Patterns', [
    [
      'Chart patterns',
      [
        ['5PointsPattern', 'XABCD pattern', 'xabcd', 5],
        ['CypherPattern', 'Cypher pattern', 'cypher', 5],
        ['HeadAndShoulders', 'Head and shoulders', 'hs', 7],
        ['ABCD', 'ABCD pattern', 'abcd', 4],
        ['TrianglePattern', 'Triangle pattern', 'tripat', 4],
        ['ThreeDrivers', 'Three drives pattern', 'drivers', 7],
      ],
    ],
    [
      'Elliott waves',
      [
        ['ElliottImpulse', 'Elliott impulse wave (12345)', 'ew5', 6],
        ['ElliottCorrection', 'Elliott correction wave (ABC)', 'ewabc', 4],
        ['ElliottTriangle', 'Elliott triangle wave (ABCDE)', 'ewtri', 6],
        ['ElliottDoubleCombo', 'Elliott double combo wave (WXY)', 'eww', 4],
        ['ElliottTripleCombo', 'Elliott triple combo wave (WXYXZ)', 'ewz', 6],
      ],
    ],
    [
      'Cycles',
      [
        ['CircleLines', 'Cyclic lines', 'cyclic', 2],
        ['TimeCycles', 'Time cycles', 'timecyc', 2],
        ['SineLine', 'Sine line', 'sine', 2],
      ],
    ],
  ]),
  group('linetool-group-prediction-and-measurement', 'Forecasting and measurement tools', [
    [
      'Forecasting',
      [
        ['RiskRewardLong', 'Long position', 'long', 1],
        ['RiskRewardShort', 'Short position', 'short', 1],
        ['Prediction', 'Forecast', 'forecast', 2],
        ['BarsPattern', 'Bars pattern', 'bars', 2],
        ['GhostFeed', 'Ghost feed', 'ghost', CLICK_PATH],
        ['Projection', 'Projection', 'projection', 3],
      ],
    ],
    [
      'Volume-based',
      [
        ['AnchoredVWAP', 'Anchored VWAP', 'avwap', 1],
        ['FixedRangeVolumeProfile', 'Fixed range volume profile', 'frvp', 2],
        ['AnchoredVolumeProfile', 'Anchored volume profile', 'avp', 1],
      ],
    ],
    [
      'Measurers',
      [
        ['PriceRange', 'Price range', 'prange', 2],
        ['DateRange', 'Date range', 'drange', 2],
        ['DateAndPriceRange', 'Date and price range', 'dprange', 2],
      ],
    ],
  ]),
  group('linetool-group-geometric-shapes', 'Geometric shapes', [
    [
      'Brushes',
      [
        ['Brush', 'Brush', 'brush', FREEHAND],
        ['Highlighter', 'Highlighter', 'highlighter', FREEHAND],
      ],
    ],
    [
      'Arrows',
      [
        ['ArrowMarker', 'Arrow marker', 'arrowmarker', 2],
        ['Arrow', 'Arrow', 'arrow', 2],
        ['ArrowMarkUp', 'Arrow mark up', 'arrowup', 1],
        ['ArrowMarkDown', 'Arrow mark down', 'arrowdown', 1],
      ],
    ],
    [
      'Shapes',
      [
        ['Rectangle', 'Rectangle', 'rect', 2, 'Alt + Shift + R'],
        ['RotatedRectangle', 'Rotated rectangle', 'rotrect', 3],
        ['Path', 'Path', 'path', CLICK_PATH],
        ['Circle', 'Circle', 'circle', 2],
        ['Ellipse', 'Ellipse', 'ellipse', 2],
        ['Polyline', 'Polyline', 'polyline', CLICK_PATH],
        ['Triangle', 'Triangle', 'triangle', 3],
        ['Arc', 'Arc', 'arc', 3],
        ['BezierQuadro', 'Curve', 'curve', 3],
        ['BezierCubic', 'Double curve', 'dcurve', 4],
      ],
    ],
  ]),
  group('linetool-group-annotation', 'Annotation tools', [
    [
      'Text and notes',
      [
        ['Text', 'Text', 'text', 1],
        ['TextAbsolute', 'Anchored text', 'anchtext', 1],
        ['TextNote', 'Note', 'note', 1],
        ['PriceNote', 'Price note', 'pnote', 2],
        ['Note', 'Pin', 'pin', 1],
        ['Table', 'Table', 'table', 1],
        ['Callout', 'Callout', 'callout', 2],
        ['Comment', 'Comment', 'comment', 1],
        ['PriceLabel', 'Price label', 'plabel', 1],
        ['Signpost', 'Signpost', 'signpost', 1],
        ['FlagMark', 'Flag mark', 'flag', 1],
      ],
    ],
    [
      'Content',
      [
        ['Image', 'Image', 'image', 2],
        ['Tweet', 'Post', 'post', 1],
        ['Idea', 'Idea', 'idea', 1],
      ],
    ],
  ]),
  group('linetool-group-font-icons', 'Icons', [['Emojis, stickers and icons', [['Emoji', 'Emoji', 'emoji', 1]]]], true),
])

/** Every tool in catalogue order. */
export const TOOLS: readonly ToolRecord[] = Object.freeze(GROUPS.flatMap((g) => g.sections.flatMap((s) => s.tools)))

const BY_ID: ReadonlyMap<string, ToolRecord> = new Map(TOOLS.map((t) => [t.id, t]))

/** The tool record of an id, or null for an id that is not in the catalogue. */
export function toolById(id: string): ToolRecord | null {
  return BY_ID.get(id) ?? null
}

export const PICKER: Picker = Object.freeze({
  Emojis: Object.freeze([
    '😀', '😂', '😍', '🤔', '😎', '😱', '😭', '🤑', '👍', '👎', '👏', '🙏', '💪', '🔥', '🚀', '💰',
    '💎', '📈', '📉', '⚠️', '✅', '❌', '⭐', '🎯', '🐂', '🐻', '🌙', '☀️', '⚡', '💥', '🔔', '🏁',
  ]),
  Stickers: Object.freeze(['🐂', '🐻', '🚀', '🌕', '💎', '🙌', '🧻', '🦍', '🤡', '🐋', '🦄', '🍕']),
  Icons: Object.freeze(['▲', '▼', '◆', '●', '■', '★', '✚', '✖', '➜', '⬆', '⬇', '⚑', '☂', '♥', '♠', '♣']),
})

function options(list: readonly (readonly [string, string, string])[]): readonly RailOption[] {
  return Object.freeze(list.map(([id, title, icon]) => Object.freeze({ id, title, icon })))
}

export const BOTTOM: readonly RailEntry[] = Object.freeze([
  Object.freeze({ id: 'measure', title: 'Measure', icon: 'ruler', kind: 'tool', key: 'Shift + Click' }),
  Object.freeze({ id: 'zoom', title: 'Zoom in', icon: 'zoomin', kind: 'tool' }),
  Object.freeze({
    id: 'magnet',
    title: 'Magnet',
    icon: 'magnet',
    kind: 'toggle',
    options: options([
      ['1', 'Weak magnet', 'magnet'],
      ['2', 'Strong magnet', 'magnetstrong'],
    ]),
  }),
  Object.freeze({ id: 'stay', title: 'Keep drawing', icon: 'stay', kind: 'toggle' }),
  Object.freeze({ id: 'lock', title: 'Lock all drawings', icon: 'lock', kind: 'toggle' }),
  Object.freeze({
    id: 'hide',
    title: 'Hide all drawings',
    icon: 'eye',
    kind: 'toggle',
    options: options([
      ['drawings', 'Hide drawings', 'eyeoff'],
      ['indicators', 'Hide indicators', 'eyeoff'],
      ['all', 'Hide all', 'eyeoff'],
    ]),
  }),
  Object.freeze({
    id: 'remove',
    title: 'Remove objects',
    icon: 'trash',
    kind: 'menu',
    options: options([
      ['drawings', 'Remove {n} drawings', 'trash'],
      ['indicators', 'Remove {m} indicators', 'trash'],
      ['all', 'Remove {n} drawings & {m} indicators', 'trash'],
    ]),
  }),
] satisfies RailEntry[])

declare module '../scripts/types' {
  interface QZNamespace {
    GROUPS?: readonly ToolGroup[]
    PICKER?: Picker
    BOTTOM?: readonly RailEntry[]
    toolById?: (id: string) => ToolRecord | null
  }
}

export const toolsScript: EngineScriptRecord = {
  name: 'tools.js',
  install(env) {
    const QZ = env.window.QZ
    QZ.GROUPS = GROUPS
    QZ.PICKER = PICKER
    QZ.BOTTOM = BOTTOM
    QZ.toolById = (id) => (typeof id === 'string' ? toolById(id) : null)
  },
}

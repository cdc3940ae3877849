// What every drawing tool looks like when the user has changed nothing: property sets assembled
// from shared building blocks (later keys override earlier ones), the level lists, and the tool
// sets that decide which drawings carry text.

import { formatRgba, parseColor } from './colors'

export type PropValue = boolean | number | string | Level[] | Record<string, unknown>
export type PropSet = Record<string, unknown>

export interface Level {
  coeff: number
  color: string
  width?: number
  style?: number
  visible: boolean
}

const BLUE = '#2962FF'
const GREY = '#787b86'
const RED = '#f23645'
const GREEN = '#089981'
const ORANGE = '#ff9800'
const PURPLE = '#9c27b0'
const LIME = '#4caf50'
const CYAN = '#00bcd4'
const PINK = '#e91e63'

/** A palette colour at the given opacity, in the rgba form. */
export function at(color: string, alpha: number): string {
  const [r, g, b] = parseColor(color)
  return formatRgba([r, g, b, alpha])
}

// Building blocks ------------------------------------------------------------------------------

const text = (): PropSet => ({ textcolor: BLUE, fontsize: 14, bold: false, italic: false })
const line = (): PropSet => ({ linecolor: BLUE, linewidth: 2, linestyle: 0 })
const label = (): PropSet => ({
  ...text(),
  textAlign: 'center',
  textPosition: 'center',
  horzLabelsAlign: 'center',
  vertLabelsAlign: 'middle',
})
const boxText = (): PropSet => ({
  ...text(),
  textAlign: 'center',
  textPosition: 'center',
  fillBackground: false,
  backgroundColor: at(BLUE, 0.25),
  drawBorder: false,
  borderColor: '#707070',
  wordWrap: false,
  wordWrapWidth: 200,
})
const trend = (): PropSet => ({
  ...label(),
  ...line(),
  extendLeft: false,
  extendRight: false,
  leftEnd: 0,
  rightEnd: 0,
  showMiddlePoint: false,
  showPriceLabels: false,
  showPriceRange: false,
  showPercentPriceRange: false,
  showPipsPriceRange: false,
  showBarsRange: false,
  showDateTimeRange: false,
  showDistance: false,
  showAngle: false,
  alwaysShowStats: false,
  statsPosition: 2,
})
const fibTrend = (): PropSet => ({ showTrend: true, trendcolor: GREY, trendwidth: 1, trendstyle: 2 })
const fibLine = (): PropSet => ({ levelsWidth: 1, levelsStyle: 0 })
const fibBackground = (): PropSet => ({ fillBackground: true, backgroundAlpha: 12 })
const fibLabels = (labelsAlign: string, labelsVAlign: string): PropSet => ({
  showCoeffs: true,
  coeffsAsPercents: false,
  labelsAlign,
  labelsVAlign,
  fontsize: 12,
})
const pattern = (c: string, fill: boolean): PropSet => ({
  ...text(),
  ...line(),
  fontsize: 12,
  bold: true,
  linecolor: c,
  textcolor: '#ffffff',
  ...(fill ? { fillBackground: true, backgroundColor: at(c, 0.15) } : {}),
})
const elliott = (c: string): PropSet => ({
  ...text(),
  ...line(),
  fontsize: 12,
  bold: true,
  degree: 'Intermediate',
  showWave: true,
  linecolor: c,
  textcolor: c,
})
const shape = (): PropSet => ({
  linecolor: PURPLE,
  linewidth: 2,
  linestyle: 0,
  fillBackground: true,
  backgroundColor: at(PURPLE, 0.15),
})
const darkBox = (): PropSet => ({ fillBackground: true, backgroundColor: '#1e222d', textcolor: '#d1d4dc', drawBorder: true })
const labelSides = (): PropSet => ({ showLeftLabels: true, showRightLabels: true, showTopLabels: true, showBottomLabels: true })

// Level lists ----------------------------------------------------------------------------------

type PenRow = readonly [coeff: number, color: string, visible: boolean, width?: number, style?: number]
type ColorRow = readonly [coeff: number, color: string, visible: boolean]

const pens = (rows: readonly PenRow[]): Level[] =>
  rows.map(([coeff, color, visible, width = 1, style = 0]) => ({ coeff, color, width, style, visible }))
const colours = (rows: readonly ColorRow[]): Level[] => rows.map(([coeff, color, visible]) => ({ coeff, color, visible }))

export const LEVEL_LISTS = {
  channel: (): Level[] =>
    pens([
      [-0.25, BLUE, false, 1, 2],
      [0, BLUE, true, 2, 0],
      [0.25, BLUE, false, 1, 2],
      [0.5, BLUE, true, 1, 2],
      [0.75, BLUE, false, 1, 2],
      [1, BLUE, true, 2, 0],
      [1.25, BLUE, false, 1, 2],
    ]),
  pitchfork: (): Level[] =>
    pens([
      [0.25, '#a1793a', false],
      [0.382, '#81c784', false],
      [0.5, GREEN, true],
      [0.618, '#00897b', false],
      [0.75, '#26a69a', false],
      [1, BLUE, true],
      [1.5, PURPLE, false],
      [1.75, '#c2185b', false],
      [2, '#d4878f', false],
    ]),
  fibonacci: (): Level[] =>
    colours([
      [0, GREY, true],
      [0.236, RED, true],
      [0.382, ORANGE, true],
      [0.5, LIME, true],
      [0.618, GREEN, true],
      [0.786, CYAN, true],
      [1, GREY, true],
      [1.618, BLUE, true],
      [2.618, RED, true],
      [3.618, PURPLE, true],
      [4.236, PINK, true],
      [1.272, ORANGE, false],
      [1.414, RED, false],
      [2.272, ORANGE, false],
      [2.414, LIME, false],
      [2, GREEN, false],
      [3, CYAN, false],
      [3.272, GREY, false],
      [3.414, BLUE, false],
      [4, RED, false],
      [4.272, PURPLE, false],
      [4.414, PINK, false],
      [4.618, ORANGE, false],
      [4.764, GREEN, false],
    ]),
  timeZone: (): Level[] =>
    pens([[0, GREY, true, 1], ...[1, 2, 3, 5, 8, 13, 21, 34, 55, 89].map((k): PenRow => [k, BLUE, true, 2])]),
  trendTime: (): Level[] =>
    pens([
      [0, GREY, true],
      [0.382, RED, true],
      [0.5, LIME, false],
      [0.618, LIME, true],
      [1, GREEN, true],
      [1.382, CYAN, true],
      [1.618, GREY, true],
      [2, BLUE, true],
      [2.382, PINK, true],
      [2.618, PURPLE, true],
      [3, '#673ab7', true],
    ]),
  circle: (): Level[] =>
    pens(
      (
        [
          [0.236, RED],
          [0.382, ORANGE],
          [0.5, GREEN],
          [0.618, LIME],
          [0.786, CYAN],
          [1, GREY],
          [1.618, BLUE],
          [2.618, PINK],
          [3.618, BLUE],
          [4.236, PINK],
          [4.618, RED],
        ] as const
      ).map(([k, c]): PenRow => [k, c, true]),
    ),
  wedge: (): Level[] =>
    pens([
      [0.236, RED, true],
      [0.382, ORANGE, true],
      [0.5, LIME, true],
      [0.618, GREEN, true],
      [0.786, CYAN, true],
      [1, GREY, true],
      [1.618, BLUE, false],
      [2.618, RED, false],
      [3.618, PURPLE, false],
      [4.236, PINK, false],
      [4.618, PINK, false],
    ]),
  pitchfan: (): Level[] =>
    pens([
      [0, GREY, true],
      [0.25, RED, true],
      [0.382, ORANGE, true],
      [0.5, RED, true],
      [0.618, GREEN, true],
      [0.75, CYAN, true],
      [1, GREY, true],
    ]),
  fan: (): Level[] =>
    colours([
      [0, GREY, true],
      [0.25, ORANGE, true],
      [0.382, CYAN, true],
      [0.5, LIME, true],
      [0.618, GREEN, true],
      [0.75, BLUE, true],
      [1, GREY, true],
    ]),
  gannFan: (): Level[] =>
    pens([
      [1 / 8, '#673ab7', true],
      [1 / 4, '#bbdefb', true],
      [1 / 3, GREEN, true],
      [1 / 2, '#a5d6a7', true],
      [1, '#7e57c2', true],
      [2, '#1848cc', true],
      [3, '#4dd0e1', true],
      [4, '#fff176', true],
      [8, '#4dd0e1', true],
    ]),
} as const

// Tool sets ------------------------------------------------------------------------------------

const ids = (names: readonly string[]): ReadonlySet<string> => new Set(names.map((n) => 'LineTool' + n))

/** Tools whose renderer draws the drawing's text; a new drawing starts with the tool's title. */
export const TEXT_TOOLS = ids(['Text', 'TextAbsolute', 'TextNote', 'PriceNote', 'Note', 'Callout', 'Comment', 'Signpost', 'Tweet', 'Idea'])

/** Tools with an optional text along a line or inside a shape. */
export const LABEL_TOOLS = ids([
  'TrendLine',
  'Ray',
  'Extended',
  'InfoLine',
  'TrendAngle',
  'HorzLine',
  'HorzRay',
  'VertLine',
  'ParallelChannel',
  'Rectangle',
  'ArrowMarkUp',
  'ArrowMarkDown',
])

/** The only tools whose drawings keep a text and accept text placement. */
export const EDITABLE_TEXT_TOOLS: ReadonlySet<string> = new Set([...TEXT_TOOLS, ...LABEL_TOOLS, 'LineToolPriceLabel'])

const DEGREES = [
  'Supermillennium',
  'Millennium',
  'Submillennium',
  'Grand supercycle',
  'Supercycle',
  'Cycle',
  'Primary',
  'Intermediate',
  'Minor',
  'Minute',
  'Minuette',
  'Subminuette',
  'Micro',
  'Submicro',
  'Minuscule',
] as const

/** An Elliott wave degree, from the largest to the smallest. */
export type ElliottDegree = (typeof DEGREES)[number]

export const ELLIOTT_DEGREES: readonly string[] = Object.freeze(DEGREES)

/** Tools whose level coefficients may be edited and whose lists may be matched by coefficient. */
export const FIBONACCI_TOOLS = ids([
  'FibRetracement',
  'TrendBasedFibExtension',
  'FibChannel',
  'FibTimeZone',
  'TrendBasedFibTime',
  'FibCircles',
  'FibSpeedResistanceFan',
  'FibSpeedResistanceArcs',
  'FibWedge',
  'GannSquare',
])

// Factory --------------------------------------------------------------------------------------

function fibRetracementLike(showPrices: boolean, labelsAlign: string, labelsVAlign: string): PropSet {
  return {
    ...fibTrend(),
    ...fibLine(),
    extendLeft: false,
    extendRight: true,
    levels: LEVEL_LISTS.fibonacci(),
    ...fibBackground(),
    reverse: false,
    showPrices,
    ...fibLabels(labelsAlign, labelsVAlign),
  }
}

function measurer(extra: PropSet): PropSet {
  return { ...line(), linewidth: 1, fillBackground: true, backgroundColor: at(BLUE, 0.15), ...extra }
}

function arrowMark(color: string): PropSet {
  return { arrowcolor: color, ...text(), textcolor: color, fontsize: 12, textAlign: 'center', textPosition: 'center' }
}

function volumeProfile(): PropSet {
  return {
    fillBackground: true,
    backgroundColor: at(BLUE, 0.05),
    pocColor: at(RED, 0.6),
    barColor: at(BLUE, 0.35),
    showPOC: true,
    width: 70,
  }
}

function position(): PropSet {
  return {
    linecolor: '#808080',
    linewidth: 1,
    profitBackground: at(GREEN, 0.2),
    stopBackground: at(RED, 0.2),
    textcolor: '#ffffff',
    fontsize: 12,
    fillLabelBackground: true,
    labelBackgroundColor: '#585858',
    accountSize: 1000,
    lotSize: 1,
    risk: 25,
    riskDisplayMode: 'percents',
    showPriceLabels: true,
    compact: false,
    alwaysShowStats: false,
  }
}

function pitchfork(): PropSet {
  return {
    extendLines: false,
    showMidline: true,
    midlinecolor: RED,
    midlinewidth: 1,
    midlinestyle: 0,
    fillBackground: true,
    backgroundAlpha: 20,
    levels: LEVEL_LISTS.pitchfork(),
  }
}

function flatChannel(): PropSet {
  return {
    ...line(),
    fillBackground: true,
    backgroundColor: at(BLUE, 0.12),
    extendLeft: false,
    extendRight: false,
    leftEnd: 0,
    rightEnd: 0,
    showPrices: false,
    pricecolor: BLUE,
    pricesize: 12,
    pricebold: false,
    priceitalic: false,
  }
}

const FACTORY_BUILDERS: Readonly<Record<string, () => PropSet>> = {
  TrendLine: trend,
  TrendAngle: trend,
  Ray: () => ({ ...trend(), extendRight: true }),
  Extended: () => ({ ...trend(), extendLeft: true, extendRight: true }),
  InfoLine: () => ({
    ...trend(),
    showPriceRange: true,
    showPercentPriceRange: true,
    showBarsRange: true,
    showAngle: true,
    alwaysShowStats: true,
  }),
  HorzLine: () => ({ ...label(), ...line(), showPrice: true, fontsize: 12 }),
  HorzRay: () => ({ ...label(), ...line(), showPrice: true, fontsize: 12 }),
  VertLine: () => ({ ...label(), ...line(), showTime: true, fontsize: 12 }),
  CrossLine: () => ({ ...line(), linewidth: 1, showPrice: true, showTime: true }),
  ParallelChannel: () => ({
    ...label(),
    horzLabelsAlign: 'left',
    fillBackground: true,
    backgroundColor: at(BLUE, 0.2),
    extendLeft: false,
    extendRight: false,
    levels: LEVEL_LISTS.channel(),
  }),
  RegressionTrend: () => ({
    upDeviation: 2,
    downDeviation: -2,
    useUpDeviation: true,
    useDownDeviation: true,
    source: 'close',
    showBase: true,
    basecolor: RED,
    basewidth: 1,
    basestyle: 2,
    showUp: true,
    upcolor: BLUE,
    upwidth: 1,
    upstyle: 0,
    showDown: true,
    downcolor: BLUE,
    downwidth: 1,
    downstyle: 0,
    extendLines: false,
    showPearsons: true,
  }),
  FlatBottom: flatChannel,
  DisjointAngle: flatChannel,
  Pitchfork: pitchfork,
  SchiffPitchfork2: pitchfork,
  SchiffPitchfork: pitchfork,
  InsidePitchfork: pitchfork,
  FibRetracement: () => fibRetracementLike(false, 'right', 'top'),
  TrendBasedFibExtension: () => fibRetracementLike(true, 'left', 'middle'),
  FibChannel: () => ({
    ...fibLine(),
    extendLeft: false,
    extendRight: false,
    levels: LEVEL_LISTS.fibonacci(),
    ...fibBackground(),
    showPrices: true,
    ...fibLabels('left', 'middle'),
  }),
  FibTimeZone: () => ({
    levels: LEVEL_LISTS.timeZone(),
    ...fibLine(),
    fillBackground: false,
    backgroundAlpha: 12,
    showCoeffs: true,
    labelsAlign: 'right',
    labelsVAlign: 'bottom',
    fontsize: 12,
  }),
  TrendBasedFibTime: () => ({
    ...fibTrend(),
    levels: LEVEL_LISTS.trendTime(),
    ...fibLine(),
    ...fibBackground(),
    showCoeffs: true,
    labelsAlign: 'right',
    labelsVAlign: 'bottom',
    fontsize: 12,
  }),
  FibCircles: () => ({
    ...fibTrend(),
    levels: LEVEL_LISTS.circle(),
    ...fibLine(),
    ...fibBackground(),
    showCoeffs: true,
    coeffsAsPercents: false,
    fontsize: 12,
  }),
  FibSpeedResistanceArcs: () => ({
    ...fibTrend(),
    levels: LEVEL_LISTS.circle(),
    ...fibLine(),
    ...fibBackground(),
    showCoeffs: true,
    fullCircles: false,
    fontsize: 12,
  }),
  FibWedge: () => ({
    ...fibTrend(),
    trendstyle: 0,
    levels: LEVEL_LISTS.wedge(),
    ...fibLine(),
    ...fibBackground(),
    showCoeffs: true,
    fontsize: 12,
  }),
  Pitchfan: () => ({
    levels: LEVEL_LISTS.pitchfan(),
    levelsWidth: 1,
    levelsStyle: 0,
    trendcolor: GREY,
    trendwidth: 1,
    trendstyle: 2,
    fontsize: 12,
  }),
  FibSpeedResistanceFan: () => ({
    ...fibLine(),
    levels: LEVEL_LISTS.fan(),
    timeLevels: LEVEL_LISTS.fan(),
    ...labelSides(),
    ...fibBackground(),
    showGrid: true,
    gridcolor: 'rgba(21, 56, 153, 0.8)',
    gridwidth: 1,
    gridstyle: 0,
    reverse: false,
    fontsize: 12,
  }),
  FibSpiral: () => ({ ...line(), linecolor: CYAN, counterclockwise: false }),
  GannSquare: () => ({
    ...fibLine(),
    levels: LEVEL_LISTS.fan(),
    timeLevels: LEVEL_LISTS.fan(),
    ...labelSides(),
    fillBackground: true,
    backgroundAlpha: 20,
    fillTimeBackground: true,
    timeBackgroundAlpha: 20,
    showDiagonals: false,
    diagonalcolor: RED,
    reverse: false,
  }),
  GannFan: () => ({ levels: LEVEL_LISTS.gannFan(), ...fibLine(), fillBackground: true, backgroundAlpha: 20, showLabels: true }),
  '5PointsPattern': () => pattern(BLUE, true),
  CypherPattern: () => pattern(BLUE, true),
  ABCD: () => pattern(GREEN, false),
  HeadAndShoulders: () => pattern(GREEN, true),
  TrianglePattern: () => pattern('#673ab7', true),
  ThreeDrivers: () => pattern('#673ab7', false),
  ElliottImpulse: () => elliott('#3d85c6'),
  ElliottCorrection: () => elliott('#3d85c6'),
  ElliottTriangle: () => elliott('#ff9800'),
  ElliottDoubleCombo: () => elliott('#6aa84f'),
  ElliottTripleCombo: () => elliott('#6aa84f'),
  CircleLines: () => ({ ...line(), linecolor: '#80ccdb' }),
  SineLine: () => ({ ...line(), linecolor: '#159980' }),
  TimeCycles: () => ({ ...line(), linecolor: '#159980', fillBackground: true, backgroundColor: at('#6aa84f', 0.5) }),
  RiskRewardLong: position,
  RiskRewardShort: position,
  Prediction: () => ({ ...line(), showPriceLabels: true, showPercentPriceRange: true, alwaysShowStats: true }),
  BarsPattern: () => ({ fillBackground: true, backgroundColor: at(BLUE, 0.08) }),
  GhostFeed: () => ({ linecolor: at(BLUE, 0.4), linewidth: 1, linestyle: 2 }),
  Projection: () => ({
    ...line(),
    fillBackground: true,
    backgroundColor: at(BLUE, 0.08),
    circlecolor: BLUE,
    circlewidth: 1,
    circlestyle: 2,
  }),
  AnchoredVWAP: () => ({ ...line(), linewidth: 1.5, showLabel: true, labelcolor: BLUE, labelsize: 12 }),
  FixedRangeVolumeProfile: volumeProfile,
  AnchoredVolumeProfile: volumeProfile,
  PriceRange: () => measurer({ showPriceRange: true, showPercentPriceRange: true }),
  DateRange: () => measurer({ showBarsRange: true, showDateTimeRange: true }),
  DateAndPriceRange: () =>
    measurer({ showPriceRange: true, showPercentPriceRange: true, showBarsRange: true, showDateTimeRange: true }),
  Rectangle: () => ({
    ...shape(),
    extendLeft: false,
    extendRight: false,
    showMidline: false,
    midlinecolor: PURPLE,
    midlinewidth: 1,
    midlinestyle: 2,
    ...text(),
    textcolor: PURPLE,
    textAlign: 'center',
    textPosition: 'center',
    horzLabelsAlign: 'center',
    vertLabelsAlign: 'middle',
  }),
  RotatedRectangle: shape,
  Circle: shape,
  Ellipse: shape,
  Polyline: shape,
  Triangle: shape,
  Path: () => ({ ...line(), rightEnd: 1 }),
  Arrow: () => ({ ...line(), rightEnd: 1 }),
  Arc: () => ({ ...line(), linewidth: 1.5 }),
  BezierQuadro: () => ({ ...line(), linewidth: 1.5 }),
  BezierCubic: () => ({ ...line(), linewidth: 1.5 }),
  Brush: () => ({ linecolor: PINK, linewidth: 2 }),
  Highlighter: () => ({ linecolor: 'rgba(255, 235, 59, 0.35)', linewidth: 14 }),
  ArrowMarkUp: () => arrowMark(GREEN),
  ArrowMarkDown: () => arrowMark(RED),
  ArrowMarker: () => ({ arrowcolor: BLUE }),
  Text: () => ({ ...boxText(), fixedSize: true }),
  TextAbsolute: () => ({
    ...boxText(),
    fillBackground: true,
    backgroundColor: at(BLUE, 0.15),
    textcolor: '#d1d4dc',
    drawBorder: true,
    borderColor: BLUE,
  }),
  TextNote: () => ({ notecolor: ORANGE, ...boxText(), ...darkBox(), borderColor: ORANGE, fontsize: 13 }),
  PriceNote: () => ({ ...line(), linewidth: 1, ...text(), textcolor: '#ffffff', fontsize: 13 }),
  Note: () => ({ notecolor: RED, ...boxText(), ...darkBox(), borderColor: RED, fontsize: 13 }),
  Table: () => ({
    backgroundColor: '#1e222d',
    borderColor: '#434651',
    textcolor: '#d1d4dc',
    headerBackground: '#2a2e39',
    fontsize: 12,
  }),
  Callout: () => ({ ...boxText(), fillBackground: true, backgroundColor: '#00897b', textcolor: '#ffffff', fontsize: 13 }),
  Comment: () => ({ ...boxText(), fillBackground: true, backgroundColor: BLUE, textcolor: '#ffffff', fontsize: 13 }),
  PriceLabel: () => ({ ...text(), textcolor: '#ffffff', fontsize: 12, backgroundColor: BLUE }),
  Signpost: () => ({
    linecolor: GREY,
    linewidth: 1,
    ...boxText(),
    fillBackground: true,
    backgroundColor: ORANGE,
    textcolor: '#131722',
    fontsize: 13,
  }),
  FlagMark: () => ({ linecolor: '#d1d4dc', linewidth: 1.5, flagcolor: RED }),
  Image: () => ({ linecolor: GREY, linewidth: 1, linestyle: 2, fillBackground: true, backgroundColor: '#2a2e39' }),
  Tweet: () => ({ ...boxText(), ...darkBox(), borderColor: '#434651', fontsize: 13 }),
  Idea: () => ({ ...boxText(), ...darkBox(), borderColor: ORANGE, fontsize: 13 }),
  Emoji: () => ({ fontsize: 28 }),
}

/** A fresh factory table for all tools, keyed by tool id (no prototype, so no id reaches one). */
export function buildFactory(): Record<string, PropSet> {
  const out = Object.create(null) as Record<string, PropSet>
  for (const [name, build] of Object.entries(FACTORY_BUILDERS)) out['LineTool' + name] = build()
  for (const id of EDITABLE_TEXT_TOOLS) {
    const set = out[id]
    if (!set) continue
    if (!('textAlign' in set)) set.textAlign = 'center'
    if (!('textPosition' in set)) set.textPosition = 'center'
  }
  return out
}

function deepFreeze<T>(v: T): T {
  if (typeof v === 'object' && v !== null) {
    for (const k of Object.keys(v)) deepFreeze((v as Record<string, unknown>)[k])
    Object.freeze(v)
  }
  return v
}

/** The factory as the property check reads it; namespaces get copies of their own. */
export const FACTORY: Readonly<Record<string, Readonly<PropSet>>> = deepFreeze(buildFactory())

let factoryText: string | null = null

/**
 * A fresh factory table, equal to what `buildFactory` makes: every chart's namespace takes one,
 * and reading the table's JSON text is several times quicker than building it again (its values
 * are all JSON: strings, finite numbers, booleans, arrays and plain objects).
 */
export function freshFactory(): Record<string, PropSet> {
  factoryText ??= JSON.stringify(FACTORY)
  return Object.assign(Object.create(null) as Record<string, PropSet>, JSON.parse(factoryText) as Record<string, PropSet>)
}

/** A deep copy of a JSON-like value. */
export function deepCopy<T>(v: T): T {
  if (Array.isArray(v)) return v.map(deepCopy) as T
  if (typeof v === 'object' && v !== null) {
    const out: Record<string, unknown> = {}
    for (const k of Object.keys(v)) {
      const x = (v as Record<string, unknown>)[k]
      if (x !== undefined) Object.defineProperty(out, k, { value: deepCopy(x), enumerable: true, writable: true, configurable: true })
    }
    return out as T
  }
  return v
}

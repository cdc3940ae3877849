// Shared shapes of the indicator scripts: series, bar data, definitions, instances and results.

/** A series aligned with the bars (index 0 the oldest); NaN means "not available". */
export type Series = Float64Array

/** What the series functions accept: any array of numbers aligned with the bars. */
export type SeriesLike = ArrayLike<number>

/** One engine bar: open time in ms, prices, and the volume (NaN when unknown). */
export interface IndicatorBar {
  readonly t: number
  readonly o: number
  readonly h: number
  readonly l: number
  readonly c: number
  readonly v: number
}

/** The bar data handed to a calculation, built once per bars array. */
export interface BarData {
  readonly bars: readonly IndicatorBar[]
  readonly n: number
  readonly o: Series
  readonly h: Series
  readonly l: Series
  readonly c: Series
  readonly v: Series
  readonly t: Series
  readonly hasVolume: boolean
  readonly hl2: Series
  readonly hlc3: Series
  readonly ohlc4: Series
  readonly hlcc4: Series
  readonly open: Series
  readonly high: Series
  readonly low: Series
  readonly close: Series
  readonly volume: Series
}

export type SourceName = 'open' | 'high' | 'low' | 'close' | 'hl2' | 'hlc3' | 'ohlc4' | 'hlcc4'

export type InputType = 'int' | 'float' | 'source' | 'bool' | 'select' | 'text' | 'time' | 'color'

export type InputValue = number | string | boolean

export interface InputDef {
  readonly id: string
  readonly title: string
  readonly type: InputType
  readonly def: InputValue
  readonly min?: number
  readonly max?: number
  readonly step?: number
  readonly options?: readonly InputValue[]
  readonly maxLength?: number
  readonly format?: 'timezone'
  /** Heading shown above the first input of a group. */
  readonly group?: string
  /** false: left out of the legend title. */
  readonly legend?: boolean
}

export type PlotStyle =
  | 'line'
  | 'linebr'
  | 'step'
  | 'area'
  | 'histogram'
  | 'columns'
  | 'circles'
  | 'cross'
  | 'barcolor'
  | 'shape'

export type ShapeKind =
  | 'triangleup'
  | 'triangledown'
  | 'circle'
  | 'xcross'
  | 'diamond'
  | 'square'
  | 'arrowup'
  | 'arrowdown'
  | 'labelup'
  | 'labeldown'

export interface PlotDef {
  readonly id: string
  readonly title: string
  readonly color: string
  readonly style: PlotStyle
  readonly width: number
  readonly visible?: boolean
  readonly colorDown?: string
  readonly palette?: readonly string[]
  readonly paletteTitles?: readonly string[]
  readonly helper?: boolean
  readonly shape?: ShapeKind
  readonly location?: string
  readonly text?: string
}

/** Level line style: 0 solid, 1 dotted, 2 dashed. */
export type LineStyle = 0 | 1 | 2

export interface LevelDef {
  readonly id: string
  readonly title: string
  readonly value: number
  readonly color: string
  readonly style: LineStyle
  readonly width: number
  readonly visible?: boolean
}

export interface FillDef {
  readonly id: string
  readonly title: string
  readonly a: string
  readonly b: string
  readonly color: string
  readonly colorDown?: string
  readonly visible?: boolean
}

export interface ObjectStyleDef {
  readonly id: string
  readonly title: string
  readonly color: string
  readonly width: number
  readonly bg?: string
  readonly visible?: boolean
  readonly lineWidth?: boolean
  readonly fixedColor?: boolean
}

export type IndicatorGroup =
  | 'Trend'
  | 'Oscillators'
  | 'Volatility'
  | 'Volume'
  | 'Levels'
  | 'Patterns'
  | 'Other'
  | 'Community'

/** The visible bars of a visible-range calculation. */
export interface ViewRange {
  readonly a: number
  readonly b: number
}

/** Parameters of a calculation: input values by id, source series, and `view` where wanted. */
export interface IndicatorParams {
  readonly [id: string]: unknown
  readonly view?: ViewRange
}

export interface LineObject {
  readonly type: 'line'
  readonly obj: string
  readonly color?: string
  readonly x1: number
  readonly y1: number
  readonly x2: number
  readonly y2: number
  readonly extend?: 'right' | 'left' | 'both'
  readonly style?: LineStyle
}

export interface BoxObject {
  readonly type: 'box'
  readonly obj: string
  readonly color?: string
  readonly x1: number
  readonly y1: number
  readonly x2: number
  readonly y2: number
  readonly bg?: string
  readonly solid?: boolean
  readonly border?: boolean
}

export interface VBandObject {
  readonly type: 'vband'
  readonly obj: string
  readonly color?: string
  readonly x1: number
  readonly x2: number
  readonly bg?: string
}

export interface LabelObject {
  readonly type: 'label'
  readonly obj: string
  readonly color?: string
  readonly x: number
  readonly y: number
  readonly text: string
  readonly pos: 'left' | 'right' | 'above' | 'below' | 'up' | 'down'
  readonly lift?: boolean
  readonly span?: readonly [number, number]
  readonly stack?: number
}

export interface ProfileRow {
  readonly lo: number
  readonly hi: number
  readonly up: number
  readonly dn: number
  readonly va: boolean
}

export interface ProfileObject {
  readonly type: 'profile'
  readonly obj: string
  readonly color?: string
  readonly rows: readonly ProfileRow[]
  readonly widthPct?: number
  readonly x1?: number
  readonly x2?: number
  readonly side?: 'left'
}

export interface TableCell {
  readonly text: string
  readonly obj?: string
  readonly alpha?: number
}

export interface TableObject {
  readonly type: 'table'
  readonly obj: string
  readonly color?: string
  readonly rows: readonly (readonly TableCell[])[]
}

export type IndicatorObject =
  | LineObject
  | BoxObject
  | VBandObject
  | LabelObject
  | ProfileObject
  | TableObject

/**
 * What a calculation answers: one series per plot id, plus the optional parts below. Per-bar flags
 * (`down`, `breaks`) are truthy numbers or booleans; `ci` holds palette indexes (NaN for none).
 */
export interface IndicatorResult {
  offsets?: Record<string, number>
  ci?: Record<string, ArrayLike<number>>
  down?: Record<string, ArrayLike<number | boolean>>
  breaks?: ArrayLike<number | boolean>
  objects?: IndicatorObject[]
  error?: string
  [plot: string]: unknown
}

export type IndicatorCalc<TA> = (
  x: BarData,
  p: IndicatorParams,
  ta: TA,
) => IndicatorResult | undefined | void

/** A definition as given to defineIndicator; the registry fills in the defaults. */
export interface IndicatorDefinitionInput<TA> {
  readonly id: string
  readonly name: string
  readonly short?: string
  readonly group?: IndicatorGroup
  readonly source?: 'builtin' | 'community'
  readonly author?: string
  readonly pane?: boolean
  readonly keywords?: string
  readonly inputs?: readonly InputDef[]
  readonly plots?: readonly PlotDef[]
  readonly hlines?: readonly LevelDef[]
  readonly fills?: readonly FillDef[]
  readonly objects?: readonly ObjectStyleDef[]
  readonly visibleRange?: boolean
  readonly minBars?: number
  readonly sparse?: boolean
  readonly range?: readonly [number, number]
  readonly noScale?: boolean
  readonly statusToggle?: boolean
  readonly calc?: IndicatorCalc<TA>
}

export interface IndicatorDefinition<TA> {
  readonly id: string
  readonly name: string
  readonly short: string
  readonly group: IndicatorGroup
  readonly source: 'builtin' | 'community'
  readonly author?: string
  readonly pane: boolean
  readonly keywords: string
  readonly inputs: readonly InputDef[]
  readonly plots: readonly PlotDef[]
  readonly hlines: readonly LevelDef[]
  readonly fills: readonly FillDef[]
  readonly objects: readonly ObjectStyleDef[]
  readonly visibleRange: boolean
  readonly minBars?: number
  readonly sparse?: boolean
  readonly range?: readonly [number, number]
  readonly noScale?: boolean
  readonly statusToggle?: boolean
  readonly calc: IndicatorCalc<TA>
}

export interface PlotSettings {
  visible: boolean
  color: string
  width: number
  style: PlotStyle
  colorDown?: string
  palette?: string[]
  [key: string]: unknown
}

export interface LevelSettings {
  visible: boolean
  value: number
  color: string
  style: LineStyle
  width: number
  [key: string]: unknown
}

export interface FillSettings {
  visible: boolean
  color: string
  colorDown?: string
  [key: string]: unknown
}

export interface ObjectSettings {
  visible: boolean
  color: string
  width: number
  bg?: string
  [key: string]: unknown
}

/** Visibility by interval: one entry per row (ticks, seconds, minutes, … ranges). */
export interface VisibilityRow {
  on: boolean
  from?: number
  to?: number
  list?: number[]
}
export type Visibility = Record<string, VisibilityRow>

/** The part of an instance that settings copies, merges and restores carry. */
export interface IndicatorSettings {
  inputs: Record<string, unknown>
  plots: Record<string, PlotSettings>
  hlines: Record<string, LevelSettings>
  fills: Record<string, FillSettings>
  objects: Record<string, ObjectSettings>
  precision: 'default' | number
  labels: boolean
  statusValues: boolean
  statusInputs: boolean
  visibility: Visibility
  paneRatio?: number
}

export interface IndicatorInstance extends IndicatorSettings {
  uid: string
  id: string
  visible: boolean
}

// Records of one chart engine: bars, the data context, drawings, indicators and the state the
// scripts and the tool rail share.

import type { ChartSettings, ThemeName } from './constants'

/** One bar: open time (ms since the epoch), prices and volume (NaN when unknown). */
export interface EngineBar {
  readonly t: number
  readonly o: number
  readonly h: number
  readonly l: number
  readonly c: number
  readonly v: number
}

/** A candle as the host hands it over; only finite, well-ordered candles become bars. */
export interface CandleInput {
  readonly t: number
  readonly o: number
  readonly h: number
  readonly l: number
  readonly c: number
  readonly v?: number | null
  readonly tickVolume?: number | null
  readonly realVolume?: number | null
}

/** What the data of a pane is: its key, symbol, interval and symbol metadata. */
export interface ChartContext {
  readonly key: string
  readonly symbol: string
  readonly interval: string
  readonly stepMs: number
  readonly digits: number
  readonly tickSize: number | null
  readonly tickValue: number | null
  readonly tickValueProfit: number | null
  readonly tickValueLoss: number | null
  readonly volumeMin: number | null
  readonly volumeMax: number | null
  readonly volumeStep: number | null
  readonly contractSize: number | null
}

export interface Quote {
  readonly bid: number
  readonly ask: number | null
}

/** A drawing's point: bar index (fractional, may lie outside the bars) and price or pane value. */
export interface ChartPoint {
  i: number
  p: number
  /** The exact time of the point while `ti` equals `i`. */
  t?: number
  ti?: number
}

export interface ChartDrawing {
  id: number
  type: string
  pts: ChartPoint[]
  props: Record<string, unknown>
  text?: string
  locked?: boolean
  hidden?: boolean
  extra?: string | number
  pane?: string
}

/** A drawing as saved and exchanged: points by time and price. */
export interface StoredDrawing {
  id: number
  type: string
  pts: { t: number; p: number }[]
  props?: Record<string, unknown>
  text?: string
  locked?: true
  hidden?: true
  extra?: string | number
  pane?: string
}

/** One indicator on a chart. The registry owns the meaning of the settings. */
export interface IndicatorInstance {
  uid: string
  id: string
  visible: boolean
  inputs?: Record<string, unknown>
  plots?: Record<string, Record<string, unknown>>
  hlines?: Record<string, Record<string, unknown>>
  fills?: Record<string, Record<string, unknown>>
  objects?: Record<string, Record<string, unknown>>
  precision?: string | number
  labels?: boolean
  statusValues?: boolean
  statusInputs?: boolean
  visibility?: Record<string, unknown>
  paneRatio?: number
  [setting: string]: unknown
}

/** The page's texts in indicator titles; without them the catalogue's English shows. */
export interface IndicatorTexts {
  /** The title of an indicator the catalogue does not know. */
  readonly unknown: string
  /** What a title shows for an input's text value (a source such as "close", an option). */
  readonly input: (type: string, value: string) => string
}

export type HideMode = 'drawings' | 'indicators' | 'all'

/** The tool and drawing state that the scripts read and the tool rail writes (`QZ.state`). */
export interface EngineState {
  tool: string | null
  toolExtra: string | number | null
  magnet: boolean
  magnetMode: 1 | 2
  stay: boolean
  locked: boolean
  hideMode: HideMode
  hidden: boolean
  drawings: ChartDrawing[]
  indicators: IndicatorInstance[]
  selected: ChartDrawing | null
  interval: string
}

export interface PaneStyle {
  line?: string
  bgMode?: 'gradient' | 'solid'
  bgColor?: string
  bgColor2?: string
}

export type OrderPreviewMode = 'off' | 'armed' | 'placing'

export interface EngineSnapshot {
  readonly tool: string | null
  readonly magnet: boolean
  readonly magnetMode: 1 | 2
  readonly stay: boolean
  readonly locked: boolean
  readonly hidden: boolean
  readonly hideMode: HideMode
  readonly chartType: string
  readonly indicators: readonly IndicatorInstance[]
  readonly drawings: number
  readonly selected: boolean
  readonly undo: string | null
  readonly redo: string | null
  readonly zoomed: boolean
  readonly autoscale: boolean
  readonly message: string | null
  readonly selectedId: number | null
  readonly selectedType: string | null
  readonly settings: Readonly<ChartSettings>
  readonly theme: ThemeName
  readonly volume: boolean
  readonly kvOrder: OrderPreviewMode
  readonly kvPending: OrderPreviewMode
}

export interface TimeWindow {
  readonly from: number
  readonly to: number
  readonly plotW: number
}

export type ViewChangeCause = 'resize' | 'view'

export interface PaneBox {
  readonly uid: string
  readonly top: number
  readonly h: number
  readonly title: string
}

export interface LegendValue {
  readonly text: string
  readonly color: string
}

export interface LegendRow {
  readonly uid: string
  readonly title: string
  readonly visible: boolean
  readonly error: string | null
  readonly values: readonly LegendValue[]
}

export interface PlotTarget {
  readonly contextKey: string
  readonly symbol: string
  readonly digits: number
  readonly price: number
  readonly timeMs: number | null
}

export interface ContextMenuRequest {
  readonly x: number
  readonly y: number
  readonly clientX: number
  readonly clientY: number
  readonly plotTarget: PlotTarget | null
}

export type FlashKey = 'copied' | 'drawingLocked' | 'indicatorCopied' | 'locked' | 'syncUndoBlocked'

export type DrawingOrigin = 'user' | 'paste' | 'remote' | 'hydrate' | 'undo' | 'redo'
export type DrawingOperation = 'create' | 'update' | 'delete' | 'clear'

/** One change of the current symbol's drawings, as the drawing-change feed delivers it (frozen). */
export interface DrawingChange {
  readonly seq: number
  readonly origin: DrawingOrigin
  readonly symbol: string
  readonly operation: DrawingOperation
  readonly drawingId: number | null
  readonly before: Readonly<StoredDrawing> | null
  readonly after: Readonly<StoredDrawing> | null
  /** For a clear only: every drawing it removed. */
  readonly batch?: readonly Readonly<StoredDrawing>[]
}

export type MergeResult = 'deferred' | 'unchanged' | 'applied'

/** Another pane's drawing in progress: a construction (no id) or a moved or edited drawing. */
export interface GhostDrawing {
  readonly id?: number
  readonly type: string
  readonly pts: readonly { readonly t: number; readonly p: number }[]
  readonly props?: Record<string, unknown>
  readonly extra?: string | number
}

export interface DrawingInfo {
  readonly id: number
  readonly type: string
  readonly title: string
  readonly props: Record<string, unknown>
  readonly text: string | null
  readonly locked: boolean
}

/** How a coordinate row is labelled: a point by its number from 1, or the channel's offset. */
export type CoordLabel = { readonly kind: 'anchor'; readonly n: number } | { readonly kind: 'offset' }

export interface CoordField {
  readonly key: string
  readonly label: CoordLabel
  readonly price: number
}

export interface DrawingCoords {
  readonly id: number
  readonly type: string
  readonly digits: number
  readonly fields: readonly CoordField[]
}

export type HistoryDirection = 'undo' | 'redo'
export type HistoryGuard = (ids: number[], direction: HistoryDirection) => boolean

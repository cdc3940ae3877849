// The namespace members the engine calls, as the engine sees them. Every member is optional:
// the engine checks each one before it calls it, so a namespace whose indicator, tool or
// renderer scripts are absent still draws its series, axes and crosshair.

import type { IndicatorDefinitionLike } from './indicatorForms'
import type { ChartDrawing, EngineBar, IndicatorInstance } from './types'
import type { QZNamespace } from '../scripts/types'

export interface IndicatorDefinitionView extends IndicatorDefinitionLike {
  readonly name?: string
  readonly short?: string
  readonly pane?: boolean
  readonly group?: string
}

export interface ScriptPaneLayout {
  priceH: number
  panes: { ind: IndicatorInstance; top: number; h: number }[]
}

export interface IndicatorPaintContext {
  bars: readonly EngineBar[]
  a: number
  b: number
  xOf: (i: number) => number
  yPrice: (p: number) => number
  plotW: number
  axisW: number
  fullH: number
  priceH: number
  spacing: number
  colors: Readonly<Record<string, string>>
  font: string
  gridH: boolean
  gridColor: string
  gridWidth: number
  gridStyle: number
  priceLabelColor: string
  priceLabelOpacity: number
  priceTagBox: (y: number, wanted: number) => { x: number; w: number }
}

export interface ToolRecordView {
  readonly id: string
  readonly title: string
  readonly pts: number
}

export interface EngineScriptMembers {
  toolById?: (id: string) => ToolRecordView | null
  renderDrawing?: (ctx: CanvasRenderingContext2D, d: ChartDrawing, selected: boolean, hot: number) => void
  isShown?: (d: ChartDrawing) => boolean
  indicatorById?: (id: string) => IndicatorDefinitionView | null
  indicatorDefault?: (def: IndicatorDefinitionView) => IndicatorInstance
  indicatorSettings?: (inst: IndicatorInstance) => Record<string, unknown>
  mergeIndicatorSettings?: (def: IndicatorDefinitionView, settings: unknown) => Record<string, unknown>
  indicatorRestore?: (list: unknown[]) => IndicatorInstance[]
  indicatorTitle?: (inst: IndicatorInstance, withInputs?: boolean, inputText?: (type: string, value: string) => string) => string
  SOURCES?: readonly string[]
  indicatorLayout?: (instances: IndicatorInstance[], fullH: number) => ScriptPaneLayout
  indicatorShown?: (inst: IndicatorInstance) => boolean
  indicatorBarColors?: (
    instances: IndicatorInstance[],
    bars: readonly EngineBar[],
    a: number,
    b: number,
  ) => ArrayLike<string | null | undefined> | null
  paintIndicatorOverlays?: (ctx: CanvasRenderingContext2D, o: IndicatorPaintContext, instances: IndicatorInstance[]) => void
  paintIndicatorPanes?: (
    ctx: CanvasRenderingContext2D,
    o: IndicatorPaintContext,
    instances: IndicatorInstance[],
    layout: ScriptPaneLayout,
    hidden: boolean,
  ) => void
  indicatorPaneAt?: (y: number) => { ind: IndicatorInstance; value: (y: number) => number } | null
  indicatorError?: (inst: IndicatorInstance, bars: readonly EngineBar[]) => string | null
  indicatorValues?: (inst: IndicatorInstance, bars: readonly EngineBar[], j: number) => { color: string; text: string }[]
  PRICE_MIN_H?: number
  PANE_MIN_H?: number
}

export function scriptMembers(ns: QZNamespace): EngineScriptMembers {
  return ns as unknown as EngineScriptMembers
}

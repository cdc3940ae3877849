// The page side of the drawing-tool sheet: one chart engine per tool on the sample bars, each
// holding one drawing of that tool placed by fractions of its plot, plus one empty chart to
// compare against. The browser test bundles this file and serves it beside the built page.

import { chartBackgroundCss } from '../../src/chart-engine/engine/background'
import { ChartEngine } from '../../src/chart-engine/engine/ChartEngine'
import { timeframeRecord } from '../../src/chart-engine/engine/timeframes'
import type { ChartDrawing } from '../../src/chart-engine/engine/types'
import { sampleChartData } from '../../src/chart-engine/feeds'

type Anchor = readonly [u: number, v: number]

interface SheetTool {
  readonly id: string
  readonly at: readonly Anchor[]
  readonly props?: Record<string, unknown>
  readonly text?: string
  readonly extra?: string
  /** The sample bars carry no volume; these cells get a made-up one. */
  readonly volume?: boolean
}

/** Every tool of the sheet, its anchors as fractions of the plot (left to right, top to bottom). */
export const SHEET: readonly SheetTool[] = [
  { id: 'LineToolTrendLine', at: [[0.15, 0.7], [0.7, 0.3]], text: 'Breakout', props: { showPriceLabels: true, rightEnd: 1, showMiddlePoint: true } },
  { id: 'LineToolRay', at: [[0.2, 0.3], [0.5, 0.55]], text: 'Ray down', props: { linestyle: 2, textPosition: 'top' } },
  { id: 'LineToolInfoLine', at: [[0.2, 0.75], [0.6, 0.35]], props: { showPipsPriceRange: true, showDateTimeRange: true, showDistance: true, statsPosition: 0 } },
  { id: 'LineToolExtended', at: [[0.35, 0.6], [0.6, 0.45]], text: 'Leftwards', props: { linestyle: 1, textAlign: 'left' } },
  { id: 'LineToolTrendAngle', at: [[0.2, 0.7], [0.65, 0.35]], props: { showAngle: true, showBarsRange: true } },
  { id: 'LineToolHorzLine', at: [[0.5, 0.45]], text: 'Support', props: { textAlign: 'left', textPosition: 'top' } },
  { id: 'LineToolHorzRay', at: [[0.35, 0.55]], text: 'Ray', props: { linestyle: 2, textAlign: 'right' } },
  { id: 'LineToolVertLine', at: [[0.45, 0.5]], text: 'Event' },
  { id: 'LineToolCrossLine', at: [[0.55, 0.4]] },
  { id: 'LineToolParallelChannel', at: [[0.15, 0.65], [0.7, 0.35], [0.4, 0.75]], text: 'Channel' },
  { id: 'LineToolRegressionTrend', at: [[0.1, 0.5], [0.8, 0.5]] },
  { id: 'LineToolFlatBottom', at: [[0.15, 0.35], [0.7, 0.55], [0.4, 0.7]], props: { showPrices: true, rightEnd: 2 } },
  { id: 'LineToolDisjointAngle', at: [[0.15, 0.3], [0.65, 0.45], [0.4, 0.7]], props: { showPrices: true } },
  { id: 'LineToolPitchfork', at: [[0.1, 0.55], [0.4, 0.3], [0.45, 0.75]] },
  { id: 'LineToolSchiffPitchfork2', at: [[0.1, 0.75], [0.4, 0.3], [0.5, 0.6]] },
  { id: 'LineToolSchiffPitchfork', at: [[0.1, 0.75], [0.4, 0.3], [0.5, 0.6]] },
  { id: 'LineToolInsidePitchfork', at: [[0.1, 0.75], [0.4, 0.3], [0.5, 0.6]] },
  { id: 'LineToolFibRetracement', at: [[0.25, 0.75], [0.65, 0.3]] },
  { id: 'LineToolTrendBasedFibExtension', at: [[0.1, 0.7], [0.35, 0.4], [0.5, 0.6]] },
  { id: 'LineToolFibChannel', at: [[0.1, 0.6], [0.45, 0.45], [0.2, 0.7]] },
  { id: 'LineToolFibTimeZone', at: [[0.08, 0.5], [0.14, 0.5]] },
  { id: 'LineToolFibSpeedResistanceFan', at: [[0.2, 0.75], [0.6, 0.35]] },
  { id: 'LineToolTrendBasedFibTime', at: [[0.1, 0.6], [0.25, 0.4], [0.35, 0.55]] },
  { id: 'LineToolFibCircles', at: [[0.4, 0.5], [0.5, 0.4]] },
  { id: 'LineToolFibSpiral', at: [[0.45, 0.5], [0.5, 0.45]] },
  { id: 'LineToolFibSpeedResistanceArcs', at: [[0.45, 0.75], [0.55, 0.45]] },
  { id: 'LineToolFibWedge', at: [[0.2, 0.6], [0.7, 0.3], [0.65, 0.75]] },
  { id: 'LineToolPitchfan', at: [[0.1, 0.55], [0.5, 0.3], [0.55, 0.75]] },
  { id: 'LineToolGannSquare', at: [[0.25, 0.75], [0.7, 0.3]], props: { showDiagonals: true } },
  { id: 'LineToolGannFan', at: [[0.15, 0.75], [0.45, 0.45]] },
]

/** The patterns, cycles, forecasting, volume, measuring, shape and text tools. */
export const SHEET_II: readonly SheetTool[] = [
  { id: 'LineTool5PointsPattern', at: [[0.1, 0.7], [0.25, 0.3], [0.4, 0.6], [0.55, 0.35], [0.75, 0.75]] },
  { id: 'LineToolCypherPattern', at: [[0.1, 0.75], [0.25, 0.4], [0.4, 0.6], [0.6, 0.25], [0.75, 0.65]] },
  { id: 'LineToolHeadAndShoulders', at: [[0.05, 0.8], [0.18, 0.45], [0.3, 0.65], [0.45, 0.25], [0.6, 0.62], [0.72, 0.45], [0.85, 0.8]] },
  { id: 'LineToolABCD', at: [[0.15, 0.7], [0.35, 0.3], [0.5, 0.55], [0.75, 0.2]] },
  { id: 'LineToolTrianglePattern', at: [[0.1, 0.25], [0.25, 0.8], [0.45, 0.4], [0.6, 0.65]] },
  { id: 'LineToolThreeDrivers', at: [[0.05, 0.8], [0.18, 0.55], [0.3, 0.68], [0.45, 0.4], [0.58, 0.55], [0.72, 0.25], [0.85, 0.45]] },
  { id: 'LineToolElliottImpulse', at: [[0.08, 0.8], [0.22, 0.55], [0.33, 0.68], [0.5, 0.3], [0.62, 0.45], [0.78, 0.2]] },
  { id: 'LineToolElliottCorrection', at: [[0.15, 0.25], [0.35, 0.6], [0.5, 0.4], [0.7, 0.75]], props: { degree: 'Cycle' } },
  { id: 'LineToolElliottTriangle', at: [[0.08, 0.3], [0.22, 0.75], [0.38, 0.35], [0.52, 0.65], [0.66, 0.42], [0.8, 0.58]], props: { degree: 'Minute' } },
  { id: 'LineToolElliottDoubleCombo', at: [[0.1, 0.25], [0.3, 0.6], [0.5, 0.4], [0.75, 0.75]], props: { degree: 'Primary' } },
  { id: 'LineToolElliottTripleCombo', at: [[0.08, 0.25], [0.22, 0.55], [0.38, 0.4], [0.52, 0.7], [0.66, 0.5], [0.8, 0.8]], props: { degree: 'Minor' } },
  { id: 'LineToolCircleLines', at: [[0.2, 0.5], [0.3, 0.5]] },
  { id: 'LineToolTimeCycles', at: [[0.2, 0.7], [0.35, 0.7]] },
  { id: 'LineToolSineLine', at: [[0.2, 0.35], [0.35, 0.65]] },
  { id: 'LineToolRiskRewardLong', at: [[0.3, 0.5], [0.75, 0.25], [0.3, 0.65]], props: { alwaysShowStats: true } },
  { id: 'LineToolRiskRewardShort', at: [[0.3, 0.45], [0.75, 0.7], [0.3, 0.3]], props: { alwaysShowStats: true, compact: true } },
  { id: 'LineToolPrediction', at: [[0.25, 0.65], [0.6, 0.35]] },
  { id: 'LineToolBarsPattern', at: [[0.2, 0.5], [0.45, 0.45]] },
  { id: 'LineToolGhostFeed', at: [[0.55, 0.5], [0.7, 0.3], [0.8, 0.6], [0.95, 0.4]] },
  { id: 'LineToolProjection', at: [[0.2, 0.7], [0.45, 0.45], [0.6, 0.6]] },
  { id: 'LineToolAnchoredVWAP', at: [[0.2, 0.5]], volume: true },
  { id: 'LineToolFixedRangeVolumeProfile', at: [[0.2, 0.5], [0.75, 0.5]], volume: true },
  { id: 'LineToolAnchoredVolumeProfile', at: [[0.35, 0.5]], volume: true },
  { id: 'LineToolPriceRange', at: [[0.3, 0.7], [0.55, 0.3]] },
  { id: 'LineToolDateRange', at: [[0.2, 0.3], [0.7, 0.5]] },
  { id: 'LineToolDateAndPriceRange', at: [[0.25, 0.3], [0.65, 0.6]] },
  { id: 'LineToolBrush', at: [[0.1, 0.5], [0.2, 0.3], [0.3, 0.45], [0.45, 0.25], [0.6, 0.6], [0.8, 0.4]] },
  { id: 'LineToolHighlighter', at: [[0.1, 0.6], [0.3, 0.55], [0.5, 0.65], [0.8, 0.5]] },
  { id: 'LineToolArrowMarker', at: [[0.2, 0.7], [0.6, 0.35]] },
  { id: 'LineToolArrow', at: [[0.2, 0.3], [0.7, 0.6]] },
  { id: 'LineToolArrowMarkUp', at: [[0.4, 0.4]], text: 'Buy' },
  { id: 'LineToolArrowMarkDown', at: [[0.4, 0.6]], text: 'Sell\nhere' },
  { id: 'LineToolRectangle', at: [[0.2, 0.3], [0.6, 0.6]], text: 'Range', props: { showMidline: true, extendRight: true } },
  { id: 'LineToolRotatedRectangle', at: [[0.2, 0.6], [0.7, 0.35], [0.5, 0.65]] },
  { id: 'LineToolPath', at: [[0.1, 0.6], [0.3, 0.3], [0.5, 0.6], [0.7, 0.35]] },
  { id: 'LineToolCircle', at: [[0.45, 0.5], [0.55, 0.35]] },
  { id: 'LineToolEllipse', at: [[0.2, 0.3], [0.7, 0.7]] },
  { id: 'LineToolPolyline', at: [[0.15, 0.6], [0.3, 0.3], [0.6, 0.35], [0.7, 0.7]] },
  { id: 'LineToolTriangle', at: [[0.2, 0.7], [0.45, 0.25], [0.7, 0.65]] },
  { id: 'LineToolArc', at: [[0.2, 0.65], [0.7, 0.65], [0.45, 0.35]] },
  { id: 'LineToolBezierQuadro', at: [[0.2, 0.65], [0.7, 0.6], [0.4, 0.15]] },
  { id: 'LineToolBezierCubic', at: [[0.15, 0.5], [0.8, 0.5], [0.35, 0.1], [0.6, 0.9]] },
  { id: 'LineToolText', at: [[0.3, 0.4]], text: 'Breakout watch' },
  { id: 'LineToolTextAbsolute', at: [[0.25, 0.35]], props: { fillBackground: true, drawBorder: true } },
  { id: 'LineToolTextNote', at: [[0.2, 0.7]] },
  { id: 'LineToolPriceNote', at: [[0.3, 0.6], [0.5, 0.3]] },
  { id: 'LineToolNote', at: [[0.25, 0.7]], text: 'Earnings' },
  { id: 'LineToolTable', at: [[0.1, 0.25]] },
  { id: 'LineToolCallout', at: [[0.2, 0.75], [0.4, 0.3]], props: { drawBorder: true, borderColor: '#ffffff' } },
  { id: 'LineToolComment', at: [[0.3, 0.7]] },
  { id: 'LineToolPriceLabel', at: [[0.35, 0.55]] },
  { id: 'LineToolSignpost', at: [[0.35, 0.7]] },
  { id: 'LineToolFlagMark', at: [[0.4, 0.5]] },
  { id: 'LineToolImage', at: [[0.25, 0.3], [0.65, 0.65]] },
  { id: 'LineToolTweet', at: [[0.15, 0.3]], text: 'Rates on hold' },
  { id: 'LineToolIdea', at: [[0.15, 0.3]], text: 'Long above 1.09', props: { wordWrap: true, wordWrapWidth: 90 } },
  { id: 'LineToolEmoji', at: [[0.45, 0.45]], extra: '🚀' },
]

/** Notes and callouts holding Arabic text, for a right-to-left look. */
export const SHEET_AR: readonly SheetTool[] = [
  { id: 'LineToolCallout', at: [[0.2, 0.75], [0.35, 0.3]], text: 'اختراق المقاومة', props: { drawBorder: true } },
  { id: 'LineToolTextNote', at: [[0.2, 0.7]], text: 'ملاحظة مهمة\nسطر ثان' },
  { id: 'LineToolNote', at: [[0.25, 0.7]], text: 'أرباح الشركة' },
  { id: 'LineToolComment', at: [[0.3, 0.7]], text: 'تعليق EURUSD 1.0850' },
  { id: 'LineToolText', at: [[0.3, 0.4]], text: 'نص عربي', props: { fillBackground: true } },
  { id: 'LineToolIdea', at: [[0.15, 0.3]], text: 'شراء فوق 1.09 مع وقف تحت 1.08', props: { wordWrap: true, wordWrapWidth: 120 } },
]

const SETS: Readonly<Record<string, readonly SheetTool[]>> = { I: SHEET, II: SHEET_II, ar: SHEET_AR }

const CELL_W = 300
const CELL_H = 220
const COLUMNS = 6

interface Cell {
  readonly id: string
  readonly engine: ChartEngine
  readonly canvas: HTMLCanvasElement
}

let cells: Cell[] = []

function frame(): Promise<number> {
  return new Promise((done) => requestAnimationFrame(done))
}

function place(engine: ChartEngine, tool: SheetTool, id: number): ChartDrawing {
  const X = engine.qz.X!
  const pts = tool.at.map(([u, v]) => ({ i: X.i(u * X.w), p: X.p(v * X.h) }))
  const d: ChartDrawing = { id, type: tool.id, pts, props: { ...tool.props } }
  if (tool.text !== undefined) d.text = tool.text
  if (tool.extra !== undefined) d.extra = tool.extra
  return d
}

/** Builds the sheet: every tool in its own chart, and an empty chart last. */
async function build(options: { theme: 'dark' | 'light'; selected: boolean; dir: 'ltr' | 'rtl'; set?: string }): Promise<void> {
  for (const c of cells) c.engine.dispose()
  document.body.replaceChildren()
  document.documentElement.dir = options.dir
  document.documentElement.lang = options.dir === 'rtl' ? 'ar' : 'en'
  document.body.style.cssText = `margin:0;background:${options.theme === 'dark' ? '#0e1015' : '#dde1e8'}`
  const grid = document.createElement('div')
  grid.style.cssText = `display:grid;grid-template-columns:repeat(${COLUMNS},${CELL_W}px);gap:4px;padding:4px;font:11px sans-serif`
  document.body.appendChild(grid)
  const feed = sampleChartData('EURUSD', timeframeRecord('1h'))
  const list: (SheetTool | null)[] = [...(SETS[options.set ?? 'I'] ?? SHEET), null]
  cells = list.map((tool) => {
    const figure = document.createElement('figure')
    figure.style.cssText = 'margin:0'
    const box = document.createElement('div')
    box.style.cssText = `position:relative;width:${CELL_W}px;height:${CELL_H}px;overflow:hidden`
    const canvas = document.createElement('canvas')
    canvas.style.cssText = 'position:absolute;left:0;top:0'
    box.appendChild(canvas)
    const caption = document.createElement('figcaption')
    caption.textContent = tool ? tool.id.replace('LineTool', '') : 'empty'
    caption.style.cssText = `color:${options.theme === 'dark' ? '#9aa0ad' : '#333'};direction:ltr`
    figure.append(box, caption)
    grid.appendChild(figure)
    const engine = new ChartEngine()
    engine.setTheme(options.theme)
    box.style.background = chartBackgroundCss('solid', null, options.theme)
    engine.attach(canvas, box)
    engine.resize(CELL_W, CELL_H)
    const withVolume = tool?.volume === true ? feed.bars.map((b, k) => ({ ...b, v: 100 + ((k * 37) % 90) })) : feed.bars
    engine.setData(feed.context, withVolume, { bid: feed.bid!, ask: feed.ask })
    const bars = feed.bars
    engine.setTimeWindow({ from: bars[bars.length - 48]!.t, to: bars[bars.length - 1]!.t + 6 * feed.context.stepMs })
    return { id: tool?.id ?? 'empty', engine, canvas }
  })
  await frame()
  list.forEach((tool, k) => {
    if (!tool) return
    const engine = cells[k]!.engine
    const st = engine.qz.state!
    const d = place(engine, tool, k + 1)
    st.drawings.push(d)
    if (options.selected) st.selected = d
    engine.notify()
  })
  await frame()
  await frame()
}

/** Per cell: how many device pixels differ from the empty chart, and a hash of its pixels. */
function inspect(): { id: string; changed: number; hash: number }[] {
  const pixels = (c: HTMLCanvasElement): Uint8ClampedArray => c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data
  const empty = pixels(cells[cells.length - 1]!.canvas)
  return cells.map((c) => {
    const px = pixels(c.canvas)
    let changed = 0
    let hash = 2166136261
    for (let k = 0; k < px.length; k += 4) {
      if (Math.abs(px[k]! - empty[k]!) + Math.abs(px[k + 1]! - empty[k + 1]!) + Math.abs(px[k + 2]! - empty[k + 2]!) + Math.abs(px[k + 3]! - empty[k + 3]!) > 24) changed++
      hash = Math.imul(hash ^ (px[k]! | (px[k + 1]! << 8) | (px[k + 2]! << 16) | (px[k + 3]! << 24)), 16777619) >>> 0
    }
    return { id: c.id, changed, hash }
  })
}

/** Drawings with texts, prices and stats for a full-size chart. */
const TRADING: readonly SheetTool[] = [
  { id: 'LineToolInfoLine', at: [[0.1, 0.75], [0.35, 0.45]], text: 'Rally (+2%)', props: { showPipsPriceRange: true, showDateTimeRange: true, textPosition: 'top' } },
  { id: 'LineToolHorzLine', at: [[0.5, 0.3]], text: 'Resistance -1', props: { textAlign: 'left', textPosition: 'top' } },
  { id: 'LineToolFibRetracement', at: [[0.45, 0.85], [0.7, 0.4]], props: { showPrices: true, coeffsAsPercents: true } },
  { id: 'LineToolGannFan', at: [[0.75, 0.8], [0.9, 0.55]] },
  { id: 'LineToolFlatBottom', at: [[0.15, 0.15], [0.4, 0.22], [0.3, 0.3]], props: { showPrices: true } },
]

let overlay: { engine: ChartEngine; canvas: HTMLCanvasElement } | null = null

/**
 * Lays a chart of the same sample bars, holding drawings with texts, over the chart area of the
 * page that is showing (the trading tab), so the drawings take the page's direction.
 */
async function mountOverChart(selector: string): Promise<{ direction: string; hash: number }> {
  const area = document.querySelector<HTMLElement>(selector)
  if (!area) throw new Error('no chart area')
  overlay?.engine.dispose()
  overlay?.canvas.remove()
  const canvas = document.createElement('canvas')
  canvas.style.cssText = 'position:absolute;left:0;top:0;z-index:1'
  // Opaque, so the page's own chart beneath does not show through.
  canvas.style.background = chartBackgroundCss('solid', null, 'dark')
  area.appendChild(canvas)
  const engine = new ChartEngine()
  engine.attach(canvas, area)
  engine.resize(area.clientWidth, area.clientHeight)
  const feed = sampleChartData('EURUSD', timeframeRecord('1h'))
  engine.setData(feed.context, feed.bars, { bid: feed.bid!, ask: feed.ask })
  await frame()
  TRADING.forEach((tool, k) => engine.qz.state!.drawings.push(place(engine, tool, k + 1)))
  engine.notify()
  await frame()
  await frame()
  overlay = { engine, canvas }
  const px = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data
  let hash = 2166136261
  for (let k = 0; k < px.length; k += 4) hash = Math.imul(hash ^ (px[k]! | (px[k + 1]! << 8) | (px[k + 2]! << 16) | (px[k + 3]! << 24)), 16777619) >>> 0
  return { direction: getComputedStyle(canvas).direction, hash }
}

Object.assign(window, { buildToolSheet: build, inspectToolSheet: inspect, mountToolsOverChart: mountOverChart, TOOL_SHEET: SHEET.map((t) => t.id), TOOL_SHEET_II: SHEET_II.map((t) => t.id) })

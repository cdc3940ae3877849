// What the drawing settings dialog reads of a property object: its property families, the style
// capabilities of a tool, which tabs apply, and which style panel shows.

export type Props = Readonly<Record<string, unknown>>

export const COLOR_KEYS = ['linecolor', 'backgroundColor', 'textcolor', 'arrowcolor', 'notecolor', 'flagcolor', 'midlinecolor', 'borderColor'] as const
export const FLAG_KEYS = [
  'extendLeft',
  'extendRight',
  'showMidline',
  'showPrice',
  'showTime',
  'showPriceLabels',
  'showPriceRange',
  'showBarsRange',
  'showAngle',
  'showCoeffs',
  'showTrend',
] as const
export type FlagKey = (typeof FLAG_KEYS)[number]
export type ColorKey = (typeof COLOR_KEYS)[number]

export interface Level {
  coeff: number
  visible: boolean
  color: string
  width?: number
  style?: number
  [key: string]: unknown
}

export interface PropertyFamilies {
  readonly colors: readonly ColorKey[]
  readonly widthKey: 'linewidth' | 'levelsWidth' | null
  readonly styleKey: 'linestyle' | 'levelsStyle' | null
  readonly fill: boolean
  readonly alpha: boolean
  readonly font: boolean
  readonly bold: boolean
  readonly italic: boolean
  readonly flags: readonly FlagKey[]
  readonly levels: boolean
  /** Every level has a numeric width (and there is at least one). */
  readonly fullLevels: boolean
}

const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v)

export function levelsOf(props: Props, key = 'levels'): Level[] {
  const v = props[key]
  return Array.isArray(v) ? (v.filter((l) => typeof l === 'object' && l !== null) as Level[]) : []
}

export function propertyFamilies(props: Props): PropertyFamilies {
  const levels = Array.isArray(props.levels)
  const list = levelsOf(props)
  return {
    colors: COLOR_KEYS.filter((k) => typeof props[k] === 'string'),
    widthKey: isNum(props.linewidth) ? 'linewidth' : isNum(props.levelsWidth) ? 'levelsWidth' : null,
    styleKey: isNum(props.linestyle) ? 'linestyle' : isNum(props.levelsStyle) ? 'levelsStyle' : null,
    fill: typeof props.fillBackground === 'boolean',
    alpha: isNum(props.backgroundAlpha),
    font: isNum(props.fontsize),
    bold: typeof props.bold === 'boolean',
    italic: typeof props.italic === 'boolean',
    flags: FLAG_KEYS.filter((k) => typeof props[k] === 'boolean'),
    levels,
    fullLevels: levels && list.length > 0 && list.length === (props.levels as unknown[]).length && list.every((l) => isNum(l.width)),
  }
}

export const TREND_TOOLS: ReadonlySet<string> = new Set(['LineToolTrendLine', 'LineToolRay', 'LineToolInfoLine', 'LineToolExtended', 'LineToolTrendAngle'])
export const PITCHFORK_TOOLS = ['LineToolPitchfork', 'LineToolSchiffPitchfork2', 'LineToolSchiffPitchfork', 'LineToolInsidePitchfork'] as const
export const FIB_TOOLS: ReadonlySet<string> = new Set([
  'LineToolFibRetracement',
  'LineToolTrendBasedFibExtension',
  'LineToolFibChannel',
  'LineToolFibTimeZone',
  'LineToolTrendBasedFibTime',
  'LineToolFibCircles',
  'LineToolFibSpiral',
  'LineToolFibSpeedResistanceFan',
  'LineToolFibSpeedResistanceArcs',
  'LineToolFibWedge',
])
export const ELLIOTT_TOOLS: ReadonlySet<string> = new Set([
  'LineToolElliottImpulse',
  'LineToolElliottCorrection',
  'LineToolElliottTriangle',
  'LineToolElliottDoubleCombo',
  'LineToolElliottTripleCombo',
])
export const CYCLE_TOOLS: ReadonlySet<string> = new Set(['LineToolCircleLines', 'LineToolSineLine', 'LineToolTimeCycles'])
export const GANN_TOOLS: ReadonlySet<string> = new Set(['LineToolGannSquare', 'LineToolGannFan'])
export const FLAT_TOOLS: ReadonlySet<string> = new Set(['LineToolFlatBottom', 'LineToolDisjointAngle'])
const NO_LINE_OPACITY: ReadonlySet<string> = new Set(['LineToolPriceRange', 'LineToolDateRange', 'LineToolDateAndPriceRange'])

export interface StyleCapabilities {
  readonly family: 'trend' | 'channel' | 'generic'
  readonly line: boolean
  readonly lineOpacity: boolean
  readonly levelsLine: boolean
  readonly background: boolean
  readonly fill: boolean
  readonly midline: boolean
  readonly border: boolean
  readonly borderSwitch: boolean
}

export function styleCapabilities(type: string, props: Props): StyleCapabilities {
  const f = propertyFamilies(props)
  const profile = type === 'LineToolAnchoredVolumeProfile'
  const border = typeof props.borderColor === 'string'
  return {
    family: TREND_TOOLS.has(type) ? 'trend' : type === 'LineToolParallelChannel' ? 'channel' : 'generic',
    line: typeof props.linecolor === 'string' && f.widthKey === 'linewidth' && f.styleKey === 'linestyle',
    lineOpacity: !NO_LINE_OPACITY.has(type),
    levelsLine: f.widthKey === 'levelsWidth',
    background: typeof props.backgroundColor === 'string' && !profile,
    fill: f.fill && !profile,
    midline: typeof props.midlinecolor === 'string' && typeof props.showMidline === 'boolean',
    border,
    borderSwitch: border && typeof props.drawBorder === 'boolean',
  }
}

export type StylePanelKind = 'regression' | 'elliott' | 'cycles' | 'gann' | 'fib' | 'flat' | 'pitchfork' | 'trend' | 'channel' | 'generic'

/** The style panel of a tool: the first of the ten rules that matches. */
export function stylePanelKind(type: string, props: Props): StylePanelKind {
  const f = propertyFamilies(props)
  if (type === 'LineToolRegressionTrend') return 'regression'
  if (ELLIOTT_TOOLS.has(type)) return 'elliott'
  if (CYCLE_TOOLS.has(type)) return 'cycles'
  if (GANN_TOOLS.has(type)) return 'gann'
  if (FIB_TOOLS.has(type)) return 'fib'
  if (FLAT_TOOLS.has(type)) return 'flat'
  if ((PITCHFORK_TOOLS as readonly string[]).includes(type) && f.fullLevels) return 'pitchfork'
  const cap = styleCapabilities(type, props)
  if (cap.family === 'trend') return 'trend'
  if (cap.family === 'channel' && f.fullLevels) return 'channel'
  return 'generic'
}

export type DrawingTab = 'inputs' | 'style' | 'text' | 'coords' | 'visibility'
export const DRAWING_TABS: readonly DrawingTab[] = ['inputs', 'style', 'text', 'coords', 'visibility']

/** The tabs that apply, in order. */
export function drawingTabs(type: string, props: Props, editableText: boolean, hasCoords: boolean): DrawingTab[] {
  const text =
    editableText &&
    typeof props.textAlign === 'string' &&
    typeof props.textPosition === 'string' &&
    (isNum(props.fontsize) || typeof props.bold === 'boolean' || typeof props.italic === 'boolean' || typeof props.textcolor === 'string')
  return DRAWING_TABS.filter((tab) => {
    if (tab === 'inputs') return type === 'LineToolRegressionTrend'
    if (tab === 'text') return text
    if (tab === 'coords') return hasCoords
    return true
  })
}

/** The opening tab: the requested one, else the remembered one, else the tool's own; Style when it does not apply. */
export function openingTab(type: string, tabs: readonly DrawingTab[], initial: string | undefined, remembered: string | null): DrawingTab {
  const wanted = initial ?? remembered ?? (type === 'LineToolRegressionTrend' ? 'inputs' : 'style')
  return (tabs as readonly string[]).includes(wanted) ? (wanted as DrawingTab) : 'style'
}

/** A Gann ratio: "1/n" below 1, else the coefficient with at most three decimals and "/1". */
export function gannRatio(c: number): string {
  if (!Number.isFinite(c) || c <= 0) return String(c)
  if (c < 1) return '1/' + String(Math.round(1 / c))
  return String(Math.round(c * 1000) / 1000) + '/1'
}

/** A list of choices with a current value outside it added in order. */
export function withCurrent(list: readonly number[], current: unknown): number[] {
  const out = [...list]
  if (isNum(current) && !out.includes(current)) out.push(current)
  return out.sort((a, b) => a - b)
}

export const FONT_SIZES: readonly number[] = [10, 11, 12, 13, 14, 16, 20, 24, 28, 36]
export const LABEL_SIZES: readonly number[] = [8, 10, 11, 12, 13, 14, 16, 20, 24]

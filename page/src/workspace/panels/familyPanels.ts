// The style panels of the tool families as row tables.
import type { StylePanelKind, Props } from './drawingModel'
import { PITCHFORK_TOOLS, levelsOf } from './drawingModel'
import type { RowSpec } from './styleRows'

const EXTEND: RowSpec = { k: 'multi', label: 'extend', keys: [['extendLeft', 'extendLeftLine'], ['extendRight', 'extendRightLine']] }
const has = (props: Props, ...keys: string[]) => keys.every((k) => props[k] !== undefined)

const TREND: readonly RowSpec[] = [
  { k: 'row', label: 'line', inner: [{ k: 'lineEnds' }, { k: 'line', label: 'lineColor', keys: ['linecolor', 'linewidth', 'linestyle'], alpha: true }] },
  EXTEND,
  { k: 'check', label: 'middlePoint', key: 'showMiddlePoint' },
  { k: 'check', label: 'priceLabels', key: 'showPriceLabels' },
  { k: 'heading', label: 'info' },
  {
    k: 'multi',
    label: 'stats',
    keys: [
      ['showPriceRange', 'priceRange'],
      ['showPercentPriceRange', 'percentChange'],
      ['showPipsPriceRange', 'changeInPips'],
      ['showBarsRange', 'barsRange'],
      ['showDateTimeRange', 'dateTimeRange'],
      ['showDistance', 'distance'],
      ['showAngle', 'angle'],
    ],
  },
  { k: 'select', label: 'statsPosition', key: 'statsPosition', options: [[0, 'left'], [1, 'center'], [2, 'right'], [3, 'auto']], fallback: 2 },
  { k: 'check', label: 'alwaysShowStats', key: 'alwaysShowStats' },
]

const FIB_LINE_LEVELS = new Set(['LineToolFibRetracement', 'LineToolTrendBasedFibExtension', 'LineToolFibChannel', 'LineToolFibSpeedResistanceFan'])
const FIB_MAIN = new Set(['LineToolFibRetracement', 'LineToolTrendBasedFibExtension', 'LineToolFibChannel'])
const FIB_TIME = new Set(['LineToolFibTimeZone', 'LineToolTrendBasedFibTime'])

function fibRows(type: string, props: Props): RowSpec[] {
  if (type === 'LineToolFibSpiral') {
    return [{ k: 'line', label: 'line', keys: ['linecolor', 'linewidth', 'linestyle'], alpha: true }, { k: 'check', label: 'counterclockwise', key: 'counterclockwise' }]
  }
  const fan = type === 'LineToolFibSpeedResistanceFan'
  const rows: RowSpec[] = []
  if (has(props, 'showTrend', 'trendcolor', 'trendwidth', 'trendstyle')) {
    rows.push({ k: 'switch', label: 'trendLine', key: 'showTrend', inner: [{ k: 'line', label: 'trendLine', keys: ['trendcolor', 'trendwidth', 'trendstyle'], alpha: true }] })
  }
  if (FIB_LINE_LEVELS.has(type)) rows.push({ k: 'widthSelect', label: ['levelsLine', 'thickness'], key: 'levelsWidth', styleKey: 'levelsStyle' })
  if (FIB_MAIN.has(type) && typeof props.extendLeft === 'boolean') rows.push({ k: 'extendSelect' })
  if (fan) {
    rows.push(
      { k: 'heading', label: 'priceLevels' },
      { k: 'levelGrid', key: 'levels' },
      { k: 'check', label: 'leftLabels', key: 'showLeftLabels' },
      { k: 'check', label: 'rightLabels', key: 'showRightLabels' },
      { k: 'heading', label: 'timeLevels' },
      { k: 'levelGrid', key: 'timeLevels' },
      { k: 'check', label: 'topLabels', key: 'showTopLabels' },
      { k: 'check', label: 'bottomLabels', key: 'showBottomLabels' },
    )
  } else if (FIB_MAIN.has(type)) rows.push({ k: 'levelGrid', key: 'levels' })
  else rows.push({ k: 'levelRows' })
  rows.push({ k: 'oneColor', levelKeys: fan ? ['levels', 'timeLevels'] : ['levels'] })
  rows.push({ k: 'bgOpacity', fill: 'fillBackground', alpha: 'backgroundAlpha' })
  if (fan) rows.push({ k: 'switch', label: 'grid', key: 'showGrid', unlessFalse: true, inner: [{ k: 'line', label: 'grid', keys: ['gridcolor', 'gridwidth', 'gridstyle'], alpha: true }] })
  if (typeof props.reverse === 'boolean') rows.push({ k: 'check', label: 'reverse', key: 'reverse' })
  if (FIB_MAIN.has(type) && typeof props.showPrices === 'boolean') rows.push({ k: 'check', label: 'prices', key: 'showPrices' })
  if (FIB_MAIN.has(type)) {
    rows.push(
      { k: 'switch', label: 'levels', key: 'showCoeffs', unlessFalse: true, inner: [{ k: 'select', label: 'levels', key: 'coeffsAsPercents', options: [[false, 'values'], [true, 'percents']], fallback: false }] },
      {
        k: 'row',
        label: 'labels',
        inner: [
          { k: 'select', label: 'labelsHorizontal', key: 'labelsAlign', options: [['left', 'left'], ['center', 'center'], ['right', 'right']], fallback: 'left' },
          { k: 'select', label: 'labelsVertical', key: 'labelsVAlign', options: [['top', 'top'], ['middle', 'middle'], ['bottom', 'bottom']], fallback: 'middle' },
        ],
      },
      { k: 'fontSize', label: 'fontSize', key: 'fontsize' },
    )
  }
  if (FIB_TIME.has(type)) {
    rows.push({
      k: 'switch',
      label: 'labels',
      key: 'showCoeffs',
      inner: [
        { k: 'select', label: 'labelsHorizontal', key: 'labelsAlign', options: [['left', 'left'], ['center', 'center'], ['right', 'right']], fallback: 'right' },
        { k: 'select', label: 'labelsVertical', key: 'labelsVAlign', options: [['top', 'top'], ['middle', 'middle'], ['bottom', 'bottom']], fallback: 'bottom' },
      ],
    })
  }
  if (type === 'LineToolFibCircles' || type === 'LineToolFibSpeedResistanceArcs' || type === 'LineToolFibWedge') {
    rows.push({ k: 'check', label: 'levels', key: 'showCoeffs' })
    if (type === 'LineToolFibCircles') rows.push({ k: 'check', label: 'coeffsAsPercents', key: 'coeffsAsPercents' })
    if (type === 'LineToolFibSpeedResistanceArcs') rows.push({ k: 'check', label: 'fullCircles', key: 'fullCircles' })
  }
  return rows
}

function gannRows(type: string): RowSpec[] {
  if (type === 'LineToolGannFan') {
    return [
      { k: 'levelRows', ratio: true },
      { k: 'oneColor', levelKeys: ['levels'] },
      { k: 'bgOpacity', fill: 'fillBackground', alpha: 'backgroundAlpha', label: 'background' },
      { k: 'check', label: 'labels', key: 'showLabels', unlessFalse: true },
    ]
  }
  return [
    { k: 'widthSelect', label: ['levelsLine', 'thickness'], key: 'levelsWidth', styleKey: 'levelsStyle' },
    { k: 'heading', label: 'priceLevels' },
    { k: 'levelGrid', key: 'levels' },
    { k: 'check', label: 'leftLabels', key: 'showLeftLabels' },
    { k: 'check', label: 'rightLabels', key: 'showRightLabels' },
    { k: 'bgOpacity', fill: 'fillBackground', alpha: 'backgroundAlpha' },
    { k: 'heading', label: 'timeLevels' },
    { k: 'levelGrid', key: 'timeLevels' },
    { k: 'check', label: 'topLabels', key: 'showTopLabels' },
    { k: 'check', label: 'bottomLabels', key: 'showBottomLabels' },
    { k: 'bgOpacity', fill: 'fillTimeBackground', alpha: 'timeBackgroundAlpha' },
    { k: 'oneColor', levelKeys: ['levels', 'timeLevels'] },
    { k: 'switch', label: 'angles', key: 'showDiagonals', inner: [{ k: 'color', label: 'angles', key: 'diagonalcolor', alpha: true }] },
    { k: 'check', label: 'reverse', key: 'reverse' },
  ]
}

const SOURCES = [
  ['open', 'open'],
  ['high', 'high'],
  ['low', 'low'],
  ['close', 'close'],
  ['volume', 'volume'],
  ['hl2', 'hl2'],
  ['hlc3', 'hlc3'],
  ['ohlc4', 'ohlc4'],
  ['hlcc4', 'hlcc4'],
] as const

/** The regression trend's Inputs tab. */
export const REGRESSION_INPUTS: readonly RowSpec[] = [
  { k: 'number', label: 'upperDeviation', key: 'upDeviation', min: -50, max: 50 },
  { k: 'number', label: 'lowerDeviation', key: 'downDeviation', min: -50, max: 50 },
  { k: 'check', label: 'useUpper', key: 'useUpDeviation', unlessFalse: true },
  { k: 'check', label: 'useLower', key: 'useDownDeviation', unlessFalse: true },
  { k: 'select', label: 'source', key: 'source', options: SOURCES, fallback: 'close' },
]

const REGRESSION_STYLE: readonly RowSpec[] = (
  [
    ['base', 'showBase', 'base'],
    ['up', 'showUp', 'up'],
    ['down', 'showDown', 'down'],
  ] as const
).map(
  ([label, key, p]): RowSpec => ({ k: 'switch', label, key, unlessFalse: true, inner: [{ k: 'line', label, keys: [p + 'color', p + 'width', p + 'style'], alpha: true }] }),
).concat([
  { k: 'check', label: 'extendLines', key: 'extendLines' },
  { k: 'check', label: 'pearsons', key: 'showPearsons', unlessFalse: true },
])

/** The rows of a family's style panel; the generic panel has its own builder. */
export function familyRows(kind: Exclude<StylePanelKind, 'generic'>, type: string, props: Props, factory: Props | null): RowSpec[] {
  switch (kind) {
    case 'trend':
      return [...TREND]
    case 'channel': {
      const base = levelsOf(factory ?? {}, 'levels')
      return [
        { k: 'levelRows', fixed: (i) => base[i]?.coeff === 0 || base[i]?.coeff === 1 },
        { k: 'switch', label: 'background', key: 'fillBackground', unlessFalse: true, inner: [{ k: 'color', label: 'backgroundColor', key: 'backgroundColor', alpha: true }] },
        EXTEND,
      ]
    }
    case 'pitchfork':
      return [
        { k: 'check', label: 'extendLines', key: 'extendLines' },
        { k: 'switch', label: 'median', key: 'showMidline', unlessFalse: true, inner: [{ k: 'line', label: 'median', keys: ['midlinecolor', 'midlinewidth', 'midlinestyle'], alpha: true }] },
        { k: 'levelRows' },
        { k: 'oneColor', levelKeys: ['levels'], extra: ['midlinecolor'] },
        { k: 'bgOpacity', fill: 'fillBackground', alpha: 'backgroundAlpha' },
      ]
    case 'fib':
      return fibRows(type, props)
    case 'gann':
      return gannRows(type)
    case 'regression':
      return [...REGRESSION_STYLE]
    case 'flat':
      return [
        { k: 'row', label: 'line', inner: [{ k: 'lineEnds' }, { k: 'line', label: 'line', keys: ['linecolor', 'linewidth', 'linestyle'], alpha: true }] },
        EXTEND,
        {
          k: 'switch',
          label: 'prices',
          key: 'showPrices',
          inner: [
            { k: 'color', label: 'pricesColor', key: 'pricecolor' },
            { k: 'fontSize', label: 'pricesSize', key: 'pricesize' },
            { k: 'toggle', glyph: 'B', label: 'pricesBold', key: 'pricebold' },
            { k: 'toggle', glyph: 'I', label: 'pricesItalic', key: 'priceitalic' },
          ],
        },
        { k: 'switch', label: 'background', key: 'fillBackground', unlessFalse: true, inner: [{ k: 'color', label: 'backgroundColor', key: 'backgroundColor', alpha: true }] },
      ]
    case 'elliott':
      return [
        { k: 'switch', label: 'wave', key: 'showWave', unlessFalse: true, keepInner: true, inner: [{ k: 'line', label: 'color', keys: ['linecolor', 'linewidth', 'linestyle'], alpha: true }] },
        { k: 'degree' },
      ]
    case 'cycles': {
      const rows: RowSpec[] = [{ k: 'line', label: type === 'LineToolTimeCycles' ? 'line' : 'lines', keys: ['linecolor', 'linewidth', 'linestyle'], alpha: true }]
      if (type === 'LineToolTimeCycles' && typeof props.backgroundColor === 'string') {
        rows.push({ k: 'switch', label: 'background', key: 'fillBackground', unlessFalse: true, inner: [{ k: 'color', label: 'backgroundColor', key: 'backgroundColor', alpha: true }] })
      }
      return rows
    }
  }
}

/** The pitchfork style choices: the tool id of each. */
export const PITCHFORK_STYLES = [
  ['LineToolPitchfork', 'original'],
  ['LineToolSchiffPitchfork2', 'schiff'],
  ['LineToolSchiffPitchfork', 'modifiedSchiff'],
  ['LineToolInsidePitchfork', 'inside'],
] as const
export const isPitchfork = (type: string) => (PITCHFORK_TOOLS as readonly string[]).includes(type)

// The generic style panel: rows only for the properties the object holds, in a fixed order.
import type { DrawingLabel } from './drawingText'
import { propertyFamilies, styleCapabilities, type FlagKey, type Props } from './drawingModel'
import type { RowSpec } from './styleRows'

const FLAG_LABELS: Readonly<Record<FlagKey, DrawingLabel>> = {
  extendLeft: 'extendLeft',
  extendRight: 'extendRight',
  showMidline: 'middleLine',
  showPrice: 'showPrice',
  showTime: 'showTime',
  showPriceLabels: 'priceLabels',
  showPriceRange: 'priceRange',
  showBarsRange: 'barsRange',
  showAngle: 'angle',
  showCoeffs: 'levelValues',
  showTrend: 'trendLine',
}
const OTHER_COLORS: Readonly<Record<string, DrawingLabel>> = {
  linecolor: 'lineColor',
  arrowcolor: 'arrowColor',
  notecolor: 'noteColor',
  flagcolor: 'flagColor',
  midlinecolor: 'middleLineColor',
}

const isNum = (v: unknown) => typeof v === 'number' && Number.isFinite(v)
const isStr = (v: unknown) => typeof v === 'string'
const isBool = (v: unknown) => typeof v === 'boolean'

/** The extra rows, each when its properties are present with their types. */
function extraRows(p: Props): { rows: RowSpec[]; trendShown: boolean } {
  const rows: RowSpec[] = []
  const trendShown = isBool(p.showTrend) && isStr(p.trendcolor) && isNum(p.trendwidth) && isNum(p.trendstyle)
  if (trendShown) rows.push({ k: 'switch', label: 'trendLine', key: 'showTrend', inner: [{ k: 'line', label: 'trendLine', keys: ['trendcolor', 'trendwidth', 'trendstyle'], alpha: true }] })
  if (isStr(p.circlecolor) && isNum(p.circlewidth) && isNum(p.circlestyle)) rows.push({ k: 'line', label: 'circles', keys: ['circlecolor', 'circlewidth', 'circlestyle'], alpha: true })
  if (isBool(p.showDiagonals) && isStr(p.diagonalcolor)) rows.push({ k: 'switch', label: 'diagonals', key: 'showDiagonals', inner: [{ k: 'color', label: 'diagonals', key: 'diagonalcolor', alpha: true }] })
  if (isBool(p.showGrid) && isStr(p.gridcolor)) rows.push({ k: 'switch', label: 'grid', key: 'showGrid', unlessFalse: true, inner: [{ k: 'color', label: 'grid', key: 'gridcolor', alpha: true }] })
  if (isBool(p.showPOC)) {
    rows.push({ k: 'switch', label: 'poc', key: 'showPOC', unlessFalse: true, inner: isStr(p.pocColor) ? [{ k: 'color', label: 'poc', key: 'pocColor', alpha: true }] : [] })
    if (isStr(p.barColor)) rows.push({ k: 'color', label: 'volumeBars', key: 'barColor', alpha: true })
    if (isNum(p.width)) rows.push({ k: 'number', label: 'profileWidth', key: 'width', min: 10, max: 200, integer: true })
  }
  if (isBool(p.showLabel) && isStr(p.labelcolor)) {
    rows.push({
      k: 'switch',
      label: 'label',
      key: 'showLabel',
      unlessFalse: true,
      inner: [{ k: 'color', label: 'label', key: 'labelcolor', alpha: true }],
    })
    rows.push({ k: 'fontSize', label: 'labelSize', key: 'labelsize', offUnless: 'showLabel', list: [8, 10, 11, 12, 13, 14, 16, 20, 24] })
  }
  if (isStr(p.riskDisplayMode)) {
    const money = p.riskDisplayMode === 'money'
    rows.push(
      { k: 'color', label: 'targetArea', key: 'profitBackground', alpha: true },
      { k: 'color', label: 'stopArea', key: 'stopBackground', alpha: true },
      { k: 'switch', label: 'labelBackground', key: 'fillLabelBackground', inner: [{ k: 'color', label: 'labelBackground', key: 'labelBackgroundColor', alpha: true }] },
      { k: 'select', label: 'riskIn', key: 'riskDisplayMode', options: [['percents', 'percentOfAccount'], ['money', 'money']], fallback: 'percents' },
      money ? { k: 'number', label: 'riskAmount', key: 'risk', min: 0, max: 1e12 } : { k: 'number', label: 'riskPercent', key: 'risk', min: 0, max: 100 },
      { k: 'number', label: 'accountSize', key: 'accountSize', min: 0, max: 1e12 },
      { k: 'number', label: 'lotSize', key: 'lotSize', min: 0, max: 1e9 },
      { k: 'check', label: 'compactStats', key: 'compact' },
    )
  }
  if (isStr(p.degree)) rows.push({ k: 'degree' })
  if (isNum(p.deviation)) rows.push({ k: 'number', label: 'deviation', key: 'deviation', min: 0.1, max: 10 })
  if (isBool(p.reverse)) rows.push({ k: 'check', label: 'reverse', key: 'reverse' })
  if (isBool(p.showPrices)) rows.push({ k: 'check', label: 'prices', key: 'showPrices' })
  if (isBool(p.coeffsAsPercents)) rows.push({ k: 'check', label: 'levelsAsPercents', key: 'coeffsAsPercents' })
  if (isStr(p.labelsAlign)) rows.push({ k: 'select', label: 'levelLabels', key: 'labelsAlign', options: [['left', 'left'], ['right', 'right']], fallback: 'left' })
  return { rows, trendShown }
}

export function genericRows(type: string, p: Props): RowSpec[] {
  const f = propertyFamilies(p)
  const cap = styleCapabilities(type, p)
  const rows: RowSpec[] = []
  // 1. Line.
  let lineShown = false
  if (cap.line) {
    rows.push({ k: 'line', label: 'line', keys: ['linecolor', 'linewidth', 'linestyle'], alpha: cap.lineOpacity })
    lineShown = true
  } else if (isStr(p.linecolor) && f.widthKey === 'linewidth' && f.styleKey !== 'linestyle') {
    rows.push({ k: 'line', label: 'line', keys: ['linecolor', 'linewidth', null], alpha: cap.lineOpacity })
    lineShown = true
  } else {
    if (f.widthKey === 'linewidth') rows.push({ k: 'widthSelect', label: ['width'], key: 'linewidth' })
    if (f.styleKey === 'linestyle') rows.push({ k: 'segments', label: 'lineStyle', key: 'linestyle' })
  }
  // 2. Levels line; with full levels a change is written into every level too.
  if (cap.levelsLine) rows.push({ k: 'widthSelect', label: ['levelsLine', 'thickness'], key: 'levelsWidth', styleKey: isNum(p.levelsStyle) ? 'levelsStyle' : undefined, intoLevels: f.fullLevels })
  // 3. Middle line.
  if (cap.midline) {
    const full = isNum(p.midlinewidth) && isNum(p.midlinestyle)
    rows.push({
      k: 'switch',
      label: 'middleLine',
      key: 'showMidline',
      inner: [full ? { k: 'line', label: 'middleLine', keys: ['midlinecolor', 'midlinewidth', 'midlinestyle'], alpha: true } : { k: 'color', label: 'middleLineColor', key: 'midlinecolor', alpha: true }],
    })
  }
  // 4. Background.
  if (cap.fill && cap.background) rows.push({ k: 'switch', label: 'background', key: 'fillBackground', unlessFalse: true, inner: [{ k: 'color', label: 'backgroundColor', key: 'backgroundColor', alpha: true }] })
  else if (cap.fill) rows.push({ k: 'switch', label: 'background', key: 'fillBackground', unlessFalse: true })
  else if (cap.background) rows.push({ k: 'color', label: 'backgroundColor', key: 'backgroundColor', alpha: true })
  // 5. Border.
  if (cap.borderSwitch) rows.push({ k: 'switch', label: 'border', key: 'drawBorder', inner: [{ k: 'color', label: 'borderColor', key: 'borderColor', alpha: true }] })
  else if (cap.border) rows.push({ k: 'color', label: 'borderColor', key: 'borderColor', alpha: true })
  // 6. Other colours.
  for (const key of f.colors) {
    if (key === 'textcolor' || key === 'backgroundColor' || key === 'borderColor') continue
    if (key === 'linecolor' && lineShown) continue
    if (key === 'midlinecolor' && cap.midline) continue
    const label = OTHER_COLORS[key]
    if (label) rows.push({ k: 'color', label, key, alpha: true })
  }
  // 7. Fill opacity.
  if (f.fill && f.alpha) rows.push({ k: 'row', label: 'background', inner: [{ k: 'range', label: 'opacity', key: 'backgroundAlpha', offUnless: 'fillBackground' }] })
  // 8. Extra rows.
  const extra = extraRows(p)
  rows.push(...extra.rows)
  // 9. Extend.
  const extend = f.flags.includes('extendLeft') && f.flags.includes('extendRight')
  if (extend) rows.push({ k: 'multi', label: 'extend', keys: [['extendLeft', 'extendLeftLine'], ['extendRight', 'extendRightLine']] })
  // 10. Remaining flags.
  const flags = f.flags.filter((k) => {
    if (k === 'showMidline' && cap.midline) return false
    if (k === 'showTrend' && extra.trendShown) return false
    if ((k === 'extendLeft' || k === 'extendRight') && extend) return false
    return true
  })
  if (flags.length > 0) {
    rows.push({ k: 'heading', label: 'options' })
    for (const key of flags) rows.push({ k: 'check', label: FLAG_LABELS[key], key })
  }
  // 11. Levels.
  if (f.fullLevels) rows.push({ k: 'levelRows' })
  else if (f.levels) rows.push({ k: 'heading', label: 'levels' }, { k: 'levelGrid', key: 'levels' })
  return rows
}

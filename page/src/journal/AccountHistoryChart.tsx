// The sample Analytics tab's account history: equity, balance or both as lines with the trades as
// markers on the balance, or one equity candle per trade.
import { useState, type CSSProperties, type ReactNode } from 'react'
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary, useLocale } from '../i18n/context'
import { EM_DASH } from '../i18n/locale'
import { cx, toneClass, toneOf } from '../frame/kit'
import { roundCents } from '../frame/money'
import type { Point } from '../frame/sampleData'
import { PLOT_H, PLOT_W, tipPlacement } from './balanceChart'
import { ChartKey } from './BalanceTradeChart'
import { statusTone, useTradeTime } from './components'
import { DAY_LABEL } from './journalFormat'
import { JOURNAL_TEXT } from './journalText'
import { useRovingMarks } from './marks'
import type { SampleCandle, SampleMarker } from './sampleView'

export type HistoryViewMode = 'equity' | 'balance' | 'compare'

const markTone = (profit: number) => (profit < 0 ? 'is-loss' : profit === 0 ? 'is-flat' : null)

/** The balance line's value at t: linear between its points, its first or last value outside them. */
export function balanceAtTime(points: readonly Point[], t: number): number {
  if (points.length === 0) return NaN
  if (t <= points[0]!.t) return points[0]!.v
  for (let i = 1; i < points.length; i++) {
    const b = points[i]!
    if (t <= b.t) {
      const a = points[i - 1]!
      return b.t === a.t ? b.v : a.v + ((b.v - a.v) * (t - a.t)) / (b.t - a.t)
    }
  }
  return points[points.length - 1]!.v
}

export interface AccountHistoryChartProps {
  mode: HistoryViewMode
  equity: readonly Point[]
  balance: readonly Point[]
  markers: readonly SampleMarker[]
  currency: string
  rangeLabel: string
  selectedId: string | null
  onSelect: (id: string) => void
}

export function AccountHistoryChart({ mode, equity, balance, markers: allMarkers, currency, rangeLabel, selectedId, onSelect }: AccountHistoryChartProps) {
  const t = useDictionary(JOURNAL_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  const time = useTradeTime()
  const series = (mode === 'equity' ? ['equity'] : mode === 'balance' ? ['balance'] : ['equity', 'balance']) as ('equity' | 'balance')[]
  const pointsOf = (s: 'equity' | 'balance') => (s === 'equity' ? equity : balance)
  const markers = mode === 'equity' ? [] : allMarkers
  const [hovered, setHovered] = useState<number | null>(null)
  const roving = useRovingMarks(markers.length, () => setHovered(null))
  if (series.some((s) => pointsOf(s).length < 2)) return <p className="kvd-j-chart-empty">{t.sample.notEnoughHistory}</p>

  let start = Infinity
  let end = -Infinity
  let low = Infinity
  let high = -Infinity
  for (const s of series) {
    const pts = pointsOf(s)
    start = Math.min(start, pts[0]!.t)
    end = Math.max(end, pts[pts.length - 1]!.t)
    for (const p of pts) {
      low = Math.min(low, p.v)
      high = Math.max(high, p.v)
    }
  }
  for (const m of markers) {
    start = Math.min(start, m.trade.closedAt)
    end = Math.max(end, m.trade.closedAt)
  }
  const span = Math.max(1, end - start)
  const vspan = Math.max(1, high - low)
  const x = (time: number) => ((time - start) / span) * PLOT_W
  const y = (v: number) => PLOT_H - ((v - low) / vspan) * PLOT_H
  const path = (pts: readonly Point[]) => pts.map((p, i) => (i === 0 ? 'M' : 'L') + x(p.t).toFixed(2) + ' ' + y(p.v).toFixed(2)).join('')
  const only = series.length === 1 ? pointsOf(series[0]!) : null

  const revealed = hovered ?? roving.focused
  const names = t.sample.views
  const markerLabel = ({ trade, number, balanceAfter, equitySample }: SampleMarker) =>
    t.sample.markerAria(
      t.trade(loc.integer(number)),
      trade.symbol,
      common.side[trade.side],
      time(trade.closedAt),
      t.status[trade.status],
      loc.signedMoney(trade.profit, currency),
      loc.money(balanceAfter, currency),
      equitySample ? loc.money(equitySample.v, currency) : null,
    )
  const lastOf = (s: 'equity' | 'balance') => pointsOf(s)[pointsOf(s).length - 1]!.v
  const changeOf = (s: 'equity' | 'balance') => roundCents(lastOf(s) - pointsOf(s)[0]!.v)

  return (
    <div className="kvd-j-history-chart">
      <div className="kvd-j-plot" dir="ltr">
        <svg className="kvd-j-plot-svg" viewBox={`0 0 ${PLOT_W} ${PLOT_H}`} preserveAspectRatio="none" role="img" aria-label={t.chart.historyLabel(names[mode], rangeLabel)}>
          {[52.5, 105, 157.5].map((gy) => (
            <line key={gy} className="kvd-j-gridline" x1={0} x2={PLOT_W} y1={gy} y2={gy} />
          ))}
          {only ? <path className="kvd-j-area" d={path(only) + 'L' + x(only[only.length - 1]!.t).toFixed(2) + ' ' + PLOT_H + 'L' + x(only[0]!.t).toFixed(2) + ' ' + PLOT_H + 'Z'} /> : null}
          {series.map((s) => (
            <path key={s} className={cx('kvd-j-line', s === 'balance' && 'is-balance')} d={path(pointsOf(s))} />
          ))}
        </svg>
        {markers.length > 0 ? (
          <div className="kvd-j-marks is-shown" role="group" aria-label={t.sample.marksAria(markers.length, loc.integer(markers.length))}>
            {markers.map((m, i) => {
              const left = (x(m.trade.closedAt) / PLOT_W) * 100
              const top = (y(balanceAtTime(balance, m.trade.closedAt)) / PLOT_H) * 100
              return (
                <MarkButton
                  key={m.trade.id}
                  index={i}
                  roving={roving}
                  left={left}
                  top={top}
                  className={cx('kvd-j-mark', markTone(m.trade.profit), m.trade.id === selectedId && 'is-selected', revealed === i && 'is-revealed')}
                  selected={m.trade.id === selectedId}
                  label={markerLabel(m)}
                  onHover={setHovered}
                  onChoose={() => onSelect(m.trade.id)}
                />
              )
            })}
            {revealed !== null && markers[revealed] ? (
              <Tip left={(x(markers[revealed]!.trade.closedAt) / PLOT_W) * 100} top={(y(balanceAtTime(balance, markers[revealed]!.trade.closedAt)) / PLOT_H) * 100}>
                <MarkerTip marker={markers[revealed]!} currency={currency} />
              </Tip>
            ) : null}
          </div>
        ) : null}
      </div>
      <div className="kvd-j-axis" dir="ltr">
        <span>{loc.date(start, DAY_LABEL)}</span>
        <span dir={loc.dir}>{t.sample.lowHigh(loc.money(low, currency), loc.money(high, currency))}</span>
        <span>{loc.date(end, DAY_LABEL)}</span>
      </div>
      <ul className="kvd-j-series">
        {series.map((s) => (
          <li key={s}>
            <span className={cx('kvd-j-key', s === 'balance' ? 'is-balance' : 'is-equity')} aria-hidden="true" />
            {names[s]} <b>{loc.money(lastOf(s), currency)}</b>{' '}
            <span className={toneClass(toneOf(changeOf(s)))}>{t.chart.inRange(loc.signedMoney(changeOf(s), currency))}</span>
          </li>
        ))}
        {mode === 'compare' ? (
          <li>
            {t.sample.equityMinusBalance}{' '}
            <b className={toneClass(toneOf(roundCents(lastOf('equity') - lastOf('balance'))))}>{loc.signedMoney(roundCents(lastOf('equity') - lastOf('balance')), currency)}</b>{' '}
            {t.sample.floatingNote}
          </li>
        ) : null}
      </ul>
      {markers.length > 0 ? <ChartKey /> : null}
    </div>
  )
}

/** A trade's button on a chart: in the tab order only when it is the roving stop. */
function MarkButton({
  index,
  roving,
  left,
  top,
  className,
  selected,
  label,
  onHover,
  onChoose,
  style,
  children,
}: {
  index: number
  roving: ReturnType<typeof useRovingMarks>
  left: number
  top?: number
  className: string
  selected: boolean
  label: string
  onHover: (i: number | null) => void
  onChoose: () => void
  style?: CSSProperties
  children?: ReactNode
}) {
  return (
    <button
      ref={roving.ref(index)}
      type="button"
      data-drawer-trigger=""
      tabIndex={index === roving.tabStop ? 0 : -1}
      aria-current={selected ? 'true' : undefined}
      aria-label={label}
      className={className}
      style={style ?? { left: left + '%', top: top + '%' }}
      onPointerEnter={(e) => e.pointerType !== 'touch' && onHover(index)}
      onPointerLeave={() => onHover(null)}
      onKeyDown={roving.onKeyDown(index)}
      onFocus={roving.onFocus(index)}
      onBlur={roving.onBlur}
      onClick={onChoose}
    >
      {children}
    </button>
  )
}

function Tip({ left, top, children }: { left: number; top: number; children: ReactNode }) {
  const loc = useLocale()
  const place = tipPlacement(left, top)
  // Placed in the chart's left-to-right space, read in the page's direction.
  return (
    <div className={cx('kvd-j-tip', place.flipped && 'is-flipped')} style={{ left: place.left + '%', top: place.top + '%' }} dir={loc.dir} aria-hidden="true">
      {children}
    </div>
  )
}

function MarkerTip({ marker, currency }: { marker: SampleMarker; currency: string }) {
  const t = useDictionary(JOURNAL_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  const time = useTradeTime()
  const { trade, equitySample } = marker
  const tone = toneClass(statusTone(trade.status))
  return (
    <>
      <b>{t.trade(loc.integer(marker.number))}</b>
      <span>{[trade.symbol, common.side[trade.side], loc.fixed(trade.volume, 2)].join(' · ')}</span>
      <span>{t.chart.closedAt(time(trade.closedAt))}</span>
      <dl>
        <dt>{t.chart.result}</dt>
        <dd className={tone}>{t.status[trade.status]}</dd>
        <dt>{t.chart.pl}</dt>
        <dd className={tone}>{loc.signedMoney(trade.profit, currency)}</dd>
        <dt>{t.chart.balanceAfter}</dt>
        <dd>{loc.money(marker.balanceAfter, currency)}</dd>
        <dt>{t.sample.equity}</dt>
        <dd>{equitySample ? loc.money(equitySample.v, currency) : EM_DASH}</dd>
      </dl>
      <small>{equitySample ? t.sample.equitySample(time(equitySample.t)) : t.sample.equityMissing}</small>
      <small>{t.chart.clickToOpen}</small>
    </>
  )
}

/** Which candles get their number under the chart: all up to 24, else every ⌈d ÷ 12⌉-th and the last. */
export function labelledCandles(d: number): boolean[] {
  if (d <= 24) return Array.from({ length: d }, () => true)
  const every = Math.ceil(d / 12)
  return Array.from({ length: d }, (_, i) => i % every === 0 || i === d - 1)
}

export interface EquityCandlesProps {
  candles: readonly SampleCandle[]
  currency: string
  selectedId: string | null
  onSelect: (id: string) => void
}

export function EquityCandles({ candles, currency, selectedId, onSelect }: EquityCandlesProps) {
  const t = useDictionary(JOURNAL_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  const time = useTradeTime()
  const [hovered, setHovered] = useState<number | null>(null)
  const roving = useRovingMarks(candles.length, () => setHovered(null))
  if (candles.length === 0) return <p className="kvd-j-chart-empty">{t.sample.noCandles}</p>

  const low = Math.min(...candles.map((c) => c.low))
  const high = Math.max(...candles.map((c) => c.high))
  const span = Math.max(1, high - low)
  const y = (v: number) => 6 + ((high - v) / span) * 88
  const d = candles.length
  const labelled = labelledCandles(d)
  const revealed = hovered ?? roving.focused
  const money = (v: number) => loc.money(v, currency)

  return (
    <div className="kvd-j-history-chart">
      <div className="kvd-j-plot kvd-j-candles" dir="ltr">
        <div className="kvd-j-marks is-shown" role="group" aria-label={t.sample.candlesAria(d, loc.integer(d))}>
          {candles.map((c, i) => {
            const rising = c.close.v >= c.open.v
            const bodyTop = y(Math.max(c.open.v, c.close.v))
            const bodyBottom = y(Math.min(c.open.v, c.close.v))
            return (
              <MarkButton
                key={c.trade.id}
                index={i}
                roving={roving}
                left={(i / d) * 100}
                className={cx('kvd-j-candle', rising ? 'is-rising' : 'is-falling', c.trade.id === selectedId && 'is-selected', revealed === i && 'is-revealed')}
                style={{ left: (i / d) * 100 + '%', width: 100 / d + '%' }}
                selected={c.trade.id === selectedId}
                label={t.sample.candleAria(
                  t.trade(loc.integer(c.number)),
                  c.trade.symbol,
                  common.side[c.trade.side],
                  time(c.trade.openedAt),
                  time(c.trade.closedAt),
                  money(c.open.v),
                  money(c.high),
                  money(c.low),
                  money(c.close.v),
                  loc.signedMoney(c.trade.profit, currency),
                )}
                onHover={setHovered}
                onChoose={() => onSelect(c.trade.id)}
              >
                <span className="kvd-j-wick" style={{ top: y(c.high) + '%', height: y(c.low) - y(c.high) + '%' }} aria-hidden="true" />
                <span className="kvd-j-body" style={{ top: bodyTop + '%', height: Math.max(0.6, bodyBottom - bodyTop) + '%' }} aria-hidden="true" />
              </MarkButton>
            )
          })}
          {revealed !== null && candles[revealed] ? (
            <Tip left={((revealed + 0.5) / d) * 100} top={y(candles[revealed]!.close.v)}>
              <CandleTip candle={candles[revealed]!} currency={currency} />
            </Tip>
          ) : null}
        </div>
      </div>
      <div className="kvd-j-candle-labels" dir="ltr" aria-hidden="true">
        {candles.map((c, i) =>
          labelled[i] ? (
            <span key={c.trade.id} style={{ left: ((i + 0.5) / d) * 100 + '%' }}>
              {'#' + loc.integer(c.number)}
            </span>
          ) : null,
        )}
      </div>
      <div className="kvd-j-axis" dir="ltr">
        <span>{loc.date(candles[0]!.trade.closedAt, DAY_LABEL)}</span>
        <span dir={loc.dir}>{t.sample.lowHigh(money(low), money(high))}</span>
        <span>{loc.date(candles[d - 1]!.trade.closedAt, DAY_LABEL)}</span>
      </div>
      <ChartKey win={t.sample.rose} loss={t.sample.fell} />
    </div>
  )
}

function CandleTip({ candle, currency }: { candle: SampleCandle; currency: string }) {
  const t = useDictionary(JOURNAL_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  const time = useTradeTime()
  const { trade } = candle
  const change = roundCents(candle.close.v - candle.open.v)
  const money = (v: number) => loc.money(v, currency)
  return (
    <>
      <b>{t.trade(loc.integer(candle.number))}</b>
      <span>{[trade.symbol, common.side[trade.side], loc.fixed(trade.volume, 2)].join(' · ')}</span>
      <span>{time(trade.openedAt) + ' ' + common.arrow + ' ' + time(trade.closedAt)}</span>
      <dl>
        <dt>{t.sample.equityAtOpen}</dt>
        <dd>{money(candle.open.v)}</dd>
        <dt>{t.sample.highest}</dt>
        <dd>{money(candle.high)}</dd>
        <dt>{t.sample.lowest}</dt>
        <dd>{money(candle.low)}</dd>
        <dt>{t.sample.equityAtClose}</dt>
        <dd>{money(candle.close.v)}</dd>
        <dt>{t.sample.equityChange}</dt>
        <dd className={toneClass(toneOf(change))}>{loc.signedMoney(change, currency)}</dd>
        <dt>{t.sample.tradePl}</dt>
        <dd className={toneClass(toneOf(trade.profit))}>{loc.signedMoney(trade.profit, currency)}</dd>
      </dl>
      <small>{t.sample.samplesNote(candle.samples, loc.integer(candle.samples))}</small>
    </>
  )
}

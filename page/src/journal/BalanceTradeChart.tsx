// The live Analytics tab: the range's balance drawn deal by deal as a step line, with a hidden
// mark per closed trade revealed by a pointer close to it or by keyboard focus, and the cards.
import { useRef, useState, type MouseEvent, type PointerEvent } from 'react'
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary, useLocale } from '../i18n/context'
import { Box, cx, toneClass, toneOf } from '../frame/kit'
import {
  MARK_REACH_PX,
  PLOT_H,
  PLOT_W,
  balancePaths,
  balanceScale,
  balanceSlots,
  nearestWithin,
  plotX,
  plotY,
  tipPlacement,
  tradeCounts,
} from './balanceChart'
import type { BalancePoint, ClosedTrade } from './closedTrades'
import { Comparisons, Headlines, PeriodBars, SymbolPerformance, statusTone, useTradeTime } from './components'
import type { ReadyJournalView, TradeMarker } from './journalView'
import { JOURNAL_TEXT } from './journalText'
import { LIVE_JOURNAL_TEXT } from './liveJournalText'
import { useRovingMarks } from './marks'

const toneWord = (v: number) => (v > 0 ? 'is-win' : v < 0 ? 'is-loss' : 'is-flat')

export interface BalanceTradeChartProps {
  points: readonly BalancePoint[]
  markers: readonly TradeMarker[]
  currency: string
  rangeLabel: string
  /** The trade open in the drawer. */
  openId: string | null
  onChoose: (trade: ClosedTrade) => void
}

export function BalanceTradeChart({ points, markers, currency, rangeLabel, openId, onChoose }: BalanceTradeChartProps) {
  const t = useDictionary(JOURNAL_TEXT)
  const live = useDictionary(LIVE_JOURNAL_TEXT)
  const loc = useLocale()
  if (points.length < 2) return <p className="kvd-j-chart-empty">{live.notEnoughBalance}</p>

  const scale = balanceScale(points.map((p) => p.v))
  const slots = balanceSlots(points, markers.map((m) => m.trade.ticket))
  const { line, area } = balancePaths(points, slots, scale)
  const counts = tradeCounts(markers.length)
  const top = plotY(scale.top, scale)
  const bottom = plotY(scale.bottom, scale)
  const first = points[0]!.v
  const last = points[points.length - 1]!.v
  const change = Math.round((last - first) * 100) / 100

  return (
    <div className="kvd-j-balance">
      <div className="kvd-j-balance-frame" dir="ltr">
        <div className="kvd-j-plot">
          <svg
            className="kvd-j-plot-svg"
            viewBox={`0 0 ${PLOT_W} ${PLOT_H}`}
            preserveAspectRatio="none"
            role="img"
            aria-label={t.chart.historyLabel(t.chart.balance, rangeLabel) + ' · ' + live.balanceTradeAxis}
          >
            {scale.ticks.map((v) => {
              const y = plotY(v, scale)
              return <line key={'h' + v} className="kvd-j-gridline" x1={0} x2={PLOT_W} y1={y} y2={y} />
            })}
            {counts.map((c) => {
              const x = plotX(c, slots.extent)
              return <line key={'v' + c} className="kvd-j-gridline" x1={x} x2={x} y1={top} y2={bottom} />
            })}
            <path className="kvd-j-area" d={area} />
            <path className="kvd-j-line" d={line} />
          </svg>
          {markers.length > 0 ? (
            <BalanceTradeMarks markers={markers} extent={slots.extent} scale={scale} currency={currency} openId={openId} onChoose={onChoose} />
          ) : null}
        </div>
        <div className="kvd-j-values" aria-hidden="true">
          {scale.ticks.map((v) => (
            <span key={v} style={{ top: (plotY(v, scale) / PLOT_H) * 100 + '%' }}>
              {loc.fixed(v, scale.decimals)}
            </span>
          ))}
        </div>
        <div className="kvd-j-counts" aria-hidden="true">
          {counts.map((c) => (
            <span key={c} style={{ left: (plotX(c, slots.extent) / PLOT_W) * 100 + '%' }}>
              {loc.integer(c)}
            </span>
          ))}
        </div>
        <span className="kvd-j-unit">{currency}</span>
        <span className="kvd-j-caption" dir={loc.dir}>
          {live.balanceTradeAxis}
        </span>
      </div>
      <footer className="kvd-j-chart-foot">
        <span className="kvd-j-chart-total">
          {t.chart.balance} <b>{loc.money(last, currency)}</b>{' '}
          <span className={toneClass(toneOf(change))}>{t.chart.inRange(loc.signedMoney(change, currency))}</span>
        </span>
        {markers.length > 0 ? <ChartKey /> : null}
      </footer>
    </div>
  )
}

/** The legend of the trade marks. */
export function ChartKey({ win, loss }: { win?: string; loss?: string }) {
  const t = useDictionary(JOURNAL_TEXT)
  return (
    <ul className="kvd-j-legend" aria-label={t.chart.legendAria}>
      <li>
        <span className="kvd-j-key is-win" aria-hidden="true" />
        {win ?? t.chart.win}
      </li>
      <li>
        <span className="kvd-j-key is-loss" aria-hidden="true" />
        {loss ?? t.chart.loss}
      </li>
      <li>
        <span className="kvd-j-key is-ring" aria-hidden="true" />
        {t.chart.open}
      </li>
    </ul>
  )
}

interface MarksProps {
  markers: readonly TradeMarker[]
  extent: number
  scale: ReturnType<typeof balanceScale>
  currency: string
  openId: string | null
  onChoose: (trade: ClosedTrade) => void
}

export function BalanceTradeMarks({ markers, extent, scale, currency, openId, onChoose }: MarksProps) {
  const t = useDictionary(JOURNAL_TEXT)
  const live = useDictionary(LIVE_JOURNAL_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  const time = useTradeTime()
  const [hovered, setHovered] = useState<number | null>(null)
  const buttons = useRef<(HTMLButtonElement | null)[]>([])
  const roving = useRovingMarks(markers.length, () => setHovered(null))
  const revealed = hovered ?? roving.focused

  /** The mark within reach of a point on the screen, by where the marks are drawn. */
  const nearest = (x: number, y: number) =>
    nearestWithin(
      x,
      y,
      markers.map((_, i) => {
        const r = buttons.current[i]?.getBoundingClientRect()
        return r ? { x: r.left + r.width / 2, y: r.top + r.height / 2 } : { x: Infinity, y: Infinity }
      }),
      MARK_REACH_PX,
    )
  const onPointer = (e: PointerEvent<HTMLDivElement>) => {
    if (e.pointerType === 'touch') return
    const i = nearest(e.clientX, e.clientY)
    setHovered(i < 0 ? null : i)
  }
  const onClick = (e: MouseEvent<HTMLDivElement>) => {
    // A click from the keyboard is the focused mark's own.
    if (e.detail === 0) return
    const i = nearest(e.clientX, e.clientY)
    if (i >= 0) onChoose(markers[i]!.trade)
  }

  const tip = revealed === null ? null : markers[revealed]
  return (
    <div
      className={cx('kvd-j-marks', hovered !== null && 'is-hovering')}
      role="group"
      aria-label={live.marksAria(markers.length, loc.integer(markers.length))}
      data-drawer-trigger={hovered !== null ? '' : undefined}
      onPointerEnter={onPointer}
      onPointerMove={onPointer}
      onPointerLeave={() => setHovered(null)}
      onPointerCancel={() => setHovered(null)}
      onClick={onClick}
    >
      {markers.map((m, i) => {
        const x = (plotX(i + 1, extent) / PLOT_W) * 100
        const y = (plotY(m.balanceAfter, scale) / PLOT_H) * 100
        const open = m.trade.id === openId
        return (
          <button
            key={m.trade.id}
            ref={(el) => {
              buttons.current[i] = el
              roving.ref(i)(el)
            }}
            type="button"
            data-drawer-trigger=""
            tabIndex={i === roving.tabStop ? 0 : -1}
            aria-current={open ? 'true' : undefined}
            aria-label={live.markerLabel(
              t.trade(loc.integer(m.number)),
              m.trade.symbol,
              common.side[m.trade.side],
              time(m.trade.closedAt),
              loc.signedMoney(m.trade.profit, currency),
              loc.money(m.balanceAfter, currency),
            )}
            className={cx('kvd-j-mark', toneWord(m.trade.profit), revealed === i && 'is-revealed', open && 'is-selected')}
            style={{ left: x + '%', top: y + '%' }}
            onKeyDown={roving.onKeyDown(i)}
            onFocus={roving.onFocus(i)}
            onBlur={roving.onBlur}
            onClick={(e) => {
              if (e.detail === 0) onChoose(m.trade)
            }}
          />
        )
      })}
      {tip ? <MarkTip marker={tip} index={revealed!} extent={extent} scale={scale} currency={currency} /> : null}
    </div>
  )
}

function MarkTip({ marker, index, extent, scale, currency }: { marker: TradeMarker; index: number; extent: number; scale: MarksProps['scale']; currency: string }) {
  const t = useDictionary(JOURNAL_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  const time = useTradeTime()
  const { trade } = marker
  const place = tipPlacement((plotX(index + 1, extent) / PLOT_W) * 100, (plotY(marker.balanceAfter, scale) / PLOT_H) * 100)
  const tone = statusTone(trade.status)
  return (
    <div className={cx('kvd-j-tip', place.flipped && 'is-flipped')} style={{ left: place.left + '%', top: place.top + '%' }} dir={loc.dir} aria-hidden="true">
      <b>{t.trade(loc.integer(marker.number))}</b>
      <span>{[trade.symbol, common.side[trade.side], loc.fixed(trade.volume, 2)].join(' · ')}</span>
      <span>{t.chart.closedAt(time(trade.closedAt))}</span>
      <dl>
        <dt>{t.chart.result}</dt>
        <dd className={toneClass(tone)}>{t.status[trade.status]}</dd>
        <dt>{t.chart.pl}</dt>
        <dd className={toneClass(tone)}>{loc.signedMoney(trade.profit, currency)}</dd>
        <dt>{t.chart.balanceAfter}</dt>
        <dd>{loc.money(marker.balanceAfter, currency)}</dd>
      </dl>
      <small>{t.chart.clickToOpen}</small>
    </div>
  )
}

export interface JournalAnalyticsBoxProps {
  view: ReadyJournalView
  currency: string
  rangeLabel: string
  openId: string | null
  onChoose: (trade: ClosedTrade) => void
}

/** The content of the live Analytics tab for a ready view. */
export function JournalAnalyticsBox({ view, currency, rangeLabel, openId, onChoose }: JournalAnalyticsBoxProps) {
  const t = useDictionary(JOURNAL_TEXT)
  const live = useDictionary(LIVE_JOURNAL_TEXT)
  const { report, analytics } = view
  const box = (
    <Box title={live.balanceTitle} count={report.count >= 1 ? view.markers.length : undefined} className="kvd-j-balance-box">
      <BalanceTradeChart points={view.balance} markers={view.markers} currency={currency} rangeLabel={rangeLabel} openId={openId} onChoose={onChoose} />
    </Box>
  )
  if (report.dealCount === 0) {
    return (
      <>
        {box}
        <p className="kvd-j-status-line" role="status">
          {t.historyEmpty}
        </p>
      </>
    )
  }
  return (
    <>
      <Headlines
        currency={currency}
        totalPl={report.totalPl}
        count={report.count}
        maxDrawdown={report.maxDrawdown}
        drawdownSub={live.tradingBalanceCurve}
        winRate={report.winRate}
        wins={report.nonnegativeCloses}
        losses={report.negativeCloses}
        profitFactor={report.profitFactor}
      />
      <p className="kvd-j-note">{live.analyticsNote}</p>
      {box}
      <div className="kvd-j-grid">
        <PeriodBars trades={view.trades} currency={currency} />
        <SymbolPerformance
          rows={analytics.bySymbol.map((s) => ({ key: s.symbol, label: s.symbol, trades: s.trades, totalPl: s.totalPl, winRate: s.winRate }))}
          currency={currency}
        />
        <Comparisons currency={currency} bySide={analytics.bySide} records={analytics.records} averageWin={report.averageWin} averageLoss={report.averageLoss} />
      </div>
    </>
  )
}

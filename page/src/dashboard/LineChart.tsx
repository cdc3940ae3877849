// The sample balance and equity plot: lines drawn in a stretched view box; the cursor, markers
// and tooltip are laid over it so they keep their shape at any width.
import { useId, useState, type CSSProperties, type PointerEvent } from 'react'
import { useLocale } from '../i18n/context'
import { cx } from '../frame/kit'
import type { Point, SeriesRange } from '../frame/sampleData'
import { PLOT_HEIGHT, PLOT_WIDTH, areaPath, linePath, nearestIndex, pointX, pointY, tooltipFlips, valueRange } from './lineChartModel'

export interface ChartSeries {
  id: string
  label: string
  points: readonly Point[]
  /** A colour for the style sheet (a value or a variable). */
  color: string
  filled?: boolean
  dashed?: boolean
  format: (value: number) => string
}

export interface LineChartProps {
  series: readonly ChartSeries[]
  range: SeriesRange
  /** A value the vertical range must include, drawn as a line (the zero of percent changes). */
  baseline?: number
  /** What the plot shows, for screen readers. */
  description: string
  emptyText: string
}

const AXIS_TIME: Readonly<Record<SeriesRange, Intl.DateTimeFormatOptions>> = {
  '1D': { hour: '2-digit', minute: '2-digit', hourCycle: 'h23' },
  '1W': { weekday: 'short', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' },
  '1M': { month: 'short', day: 'numeric' },
}
const TOOLTIP_TIME: Intl.DateTimeFormatOptions = { weekday: 'short', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }
const GRID = [0.25, 0.5, 0.75]

export function LineChart({ series, range, baseline, description, emptyText }: LineChartProps) {
  const loc = useLocale()
  const descriptionId = useId()
  const [hover, setHover] = useState<number | null>(null)
  const n = Math.max(0, ...series.map((s) => s.points.length))
  const values = series.flatMap((s) => s.points.map((p) => p.v))
  const scale = valueRange(baseline === undefined ? values : [...values, baseline])
  const times = series.find((s) => s.points.length === n)?.points ?? []

  if (n === 0 || !scale) {
    return (
      <div className="kvd-line-chart is-empty">
        <p className="kvd-line-chart-empty">{emptyText}</p>
      </div>
    )
  }

  const onMove = (e: PointerEvent<HTMLDivElement>) => {
    const box = e.currentTarget.getBoundingClientRect()
    if (box.width <= 0) return
    setHover(nearestIndex(((e.clientX - box.left) / box.width) * PLOT_WIDTH, n))
  }
  const shown = hover ?? (n === 1 ? 0 : null)
  const cursorX = shown === null ? 0 : pointX(shown, n)
  const percent = (x: number, total: number) => (x / total) * 100 + '%'

  return (
    <div className="kvd-line-chart" dir="ltr">
      <p id={descriptionId} className="kvd-sr">
        {description}
      </p>
      <div className="kvd-line-chart-plot" role="img" aria-describedby={descriptionId} onPointerMove={onMove} onPointerLeave={() => setHover(null)}>
        <svg viewBox={`0 0 ${PLOT_WIDTH} ${PLOT_HEIGHT}`} preserveAspectRatio="none" aria-hidden="true" focusable="false">
          {GRID.map((g) => (
            <line key={g} className="kvd-line-chart-grid" x1={0} x2={PLOT_WIDTH} y1={g * PLOT_HEIGHT} y2={g * PLOT_HEIGHT} />
          ))}
          {baseline !== undefined ? (
            <line className="kvd-line-chart-baseline" x1={0} x2={PLOT_WIDTH} y1={pointY(baseline, scale)} y2={pointY(baseline, scale)} />
          ) : null}
          {series.map((s) => {
            const v = s.points.map((p) => p.v)
            return (
              <g key={s.id} style={{ '--series': s.color } as CSSProperties}>
                {s.filled ? <path className="kvd-line-chart-area" d={areaPath(v, scale)} /> : null}
                <path className={cx('kvd-line-chart-line', s.dashed && 'is-dashed')} d={linePath(v, scale)} />
              </g>
            )
          })}
        </svg>
        {shown !== null ? (
          <>
            <span className="kvd-line-chart-cursor" style={{ left: percent(cursorX, PLOT_WIDTH) }} aria-hidden="true" />
            {series.map((s) => {
              const p = s.points[shown]
              return p ? (
                <span
                  key={s.id}
                  className="kvd-line-chart-marker"
                  style={{ left: percent(cursorX, PLOT_WIDTH), top: percent(pointY(p.v, scale), PLOT_HEIGHT), '--series': s.color } as CSSProperties}
                  aria-hidden="true"
                />
              ) : null
            })}
            {hover !== null ? (
              <div
                className={cx('kvd-line-chart-tooltip', tooltipFlips(cursorX) && 'is-flipped')}
                dir={loc.dir}
                style={{ left: percent(cursorX, PLOT_WIDTH) }}
                aria-hidden="true"
              >
                <div className="kvd-line-chart-tooltip-time">{times[shown] ? loc.date(times[shown]!.t, TOOLTIP_TIME) : null}</div>
                {series.map((s) => {
                  const p = s.points[shown]
                  return p ? (
                    <div key={s.id} className="kvd-line-chart-tooltip-row" style={{ '--series': s.color } as CSSProperties}>
                      <span>{s.label}</span>
                      <b>{s.format(p.v)}</b>
                    </div>
                  ) : null
                })}
              </div>
            ) : null}
          </>
        ) : null}
      </div>
      <div className="kvd-line-chart-axis" aria-hidden="true">
        <span>{loc.date(times[0]!.t, AXIS_TIME[range])}</span>
        <span>{loc.date(times[times.length - 1]!.t, AXIS_TIME[range])}</span>
      </div>
    </div>
  )
}

// The sample Dashboard's balance and equity card: one account's two lines, or several accounts'
// percent changes side by side, over the last day, week or month.
import { useId, useState, type CSSProperties } from 'react'
import { useDictionary, useLocale } from '../i18n/context'
import { Box, Field, SegmentedControl, Select, accountSwatch, cx, toneClass, toneOf } from '../frame/kit'
import { SAMPLE_ACCOUNTS, SAMPLE_SNAPSHOTS, type Point, type SeriesRange } from '../frame/sampleData'
import { DASHBOARD_TEXT } from './dashboardText'
import { LineChart, type ChartSeries } from './LineChart'

export type ChartMode = 'one' | 'compare'
export type ChartMetric = 'equity' | 'balance'

const RANGES: readonly SeriesRange[] = ['1D', '1W', '1M']

/** (value ÷ first − 1) × 100 for each point; 0 throughout when the first value is 0. */
export function percentChange(points: readonly Point[]): Point[] {
  const first = points[0]?.v ?? 0
  return points.map((p) => ({ t: p.t, v: first === 0 ? 0 : (p.v / first - 1) * 100 }))
}

/** The compared accounts after a toggle; the last one left cannot be switched off. */
export function toggleCompared(compared: readonly string[], id: string): string[] {
  const on = new Set(compared)
  if (on.has(id)) {
    if (on.size === 1) return [...compared]
    on.delete(id)
  } else on.add(id)
  return SAMPLE_ACCOUNTS.filter((a) => on.has(a.id)).map((a) => a.id)
}

export interface BalanceEquityChartProps {
  activeId: string
  compared: readonly string[]
  onCompared: (ids: string[]) => void
}

export function BalanceEquityChart({ activeId, compared, onCompared }: BalanceEquityChartProps) {
  const t = useDictionary(DASHBOARD_TEXT)
  const loc = useLocale()
  const [range, setRange] = useState<SeriesRange>('1M')
  const [mode, setMode] = useState<ChartMode>('one')
  const [shownId, setShownId] = useState(activeId)
  const [metric, setMetric] = useState<ChartMetric>('equity')
  const togglesId = useId()
  const rangeName = t.chart.rangeName[range]

  const controls = (
    <div className="kvd-chart-controls">
      <SegmentedControl value={range} options={RANGES.map((r) => ({ value: r, label: t.chart.rangeShort[r] }))} onChange={setRange} label={t.chart.rangeLabel} />
      <SegmentedControl
        value={mode}
        options={[
          { value: 'one', label: t.chart.mode.one },
          { value: 'compare', label: t.chart.mode.compare },
        ]}
        onChange={setMode}
        label={t.chart.modeLabel}
      />
    </div>
  )

  if (mode === 'one') {
    const snapshot = SAMPLE_SNAPSHOTS[shownId] ?? SAMPLE_SNAPSHOTS[activeId]!
    const { account } = snapshot
    const { equity, balance } = snapshot.series[range]
    const money = (v: number) => loc.money(v, account.currency)
    const firstEquity = equity[0]?.v ?? 0
    const lastEquity = equity[equity.length - 1]?.v ?? 0
    const change = lastEquity - firstEquity
    const changePct = firstEquity === 0 ? 0 : (lastEquity / firstEquity - 1) * 100
    const lastBalance = balance[balance.length - 1]?.v ?? 0
    const series: ChartSeries[] = [
      { id: 'equity', label: t.equity, points: equity, color: accountSwatch(account.id), filled: true, format: money },
      { id: 'balance', label: t.balance, points: balance, color: 'var(--muted)', dashed: true, format: money },
    ]
    return (
      <Box title={t.chart.title} className="kvd-balance-chart" action={controls}>
        <div className="kvd-chart-head">
          <Field label={t.chart.account}>
            {({ id, describedBy }) => (
              <Select
                id={id}
                value={account.id}
                options={SAMPLE_ACCOUNTS.map((a) => ({ value: a.id, label: a.name }))}
                describedBy={describedBy}
                onChange={setShownId}
              />
            )}
          </Field>
          <div className="kvd-chart-figure">
            <b className="kvd-chart-value">{money(lastEquity)}</b>
            <span className={toneClass(toneOf(change))}>
              {loc.signedMoney(change, account.currency)} · {loc.signedPct(changePct)}
            </span>
            <span className="kvd-chart-over">{t.chart.equityOver(rangeName)}</span>
          </div>
          <div className="kvd-chart-legend">
            <span className="kvd-legend-item" style={{ '--series': accountSwatch(account.id) } as CSSProperties}>
              {t.equity}
            </span>
            <span className="kvd-legend-item is-dashed">
              {t.balance} <b>{money(lastBalance)}</b>
            </span>
          </div>
        </div>
        {account.id !== activeId ? <p className="kvd-note">{t.chart.showing(account.name)}</p> : null}
        <LineChart
          series={series}
          range={range}
          emptyText={t.chart.noHistory}
          description={t.chart.describeOne(
            account.name,
            rangeName,
            money(firstEquity),
            money(lastEquity),
            money(balance[0]?.v ?? 0),
            money(lastBalance),
          )}
        />
      </Box>
    )
  }

  const rows = compared.flatMap((id) => {
    const snapshot = SAMPLE_SNAPSHOTS[id]
    if (!snapshot) return []
    const points = snapshot.series[range][metric]
    const change = percentChange(points)
    return [{ account: snapshot.account, last: points[points.length - 1]?.v ?? 0, pct: change[change.length - 1]?.v ?? 0, change }]
  })
  const series: ChartSeries[] = rows.map((r) => ({
    id: r.account.id,
    label: r.account.name,
    points: r.change,
    color: accountSwatch(r.account.id),
    format: (v) => loc.signedPct(v),
  }))
  const metricWord = t.chart.metric[metric]
  return (
    <Box title={t.chart.title} className="kvd-balance-chart" action={controls}>
      <div className="kvd-chart-head">
        <div className="kvd-compare-toggles" role="group" aria-labelledby={togglesId}>
          <span id={togglesId} className="kvd-field-label">
            {t.chart.compareAccounts}
          </span>
          {SAMPLE_ACCOUNTS.map((a) => {
            const on = compared.includes(a.id)
            const last = on && compared.length === 1
            return (
              <button
                key={a.id}
                type="button"
                className={cx('kvd-toggle', on && 'is-on')}
                aria-pressed={on}
                title={last ? t.chart.atLeastOne : undefined}
                style={{ '--series': accountSwatch(a.id) } as CSSProperties}
                onClick={() => {
                  if (!last) onCompared(toggleCompared(compared, a.id))
                }}
              >
                {a.name}
              </button>
            )
          })}
        </div>
        <SegmentedControl
          value={metric}
          options={[
            { value: 'equity', label: t.equity },
            { value: 'balance', label: t.balance },
          ]}
          onChange={setMetric}
          label={t.chart.compareBy}
        />
      </div>
      <LineChart
        series={series}
        range={range}
        baseline={0}
        emptyText={t.chart.noHistory}
        description={t.chart.describeCompare(metricWord, rangeName, rows.map((r) => r.account.name + ' ' + loc.signedPct(r.pct)).join(', '))}
      />
      <ul className="kvd-compare-list">
        {rows.map((r) => (
          <li key={r.account.id} style={{ '--series': accountSwatch(r.account.id) } as CSSProperties}>
            <span className="kvd-legend-item">{r.account.name}</span>
            <b>{loc.money(r.last, r.account.currency)}</b>
            <span className={toneClass(toneOf(r.pct))}>{loc.signedPct(r.pct)}</span>
          </li>
        ))}
      </ul>
      <p className="kvd-box-note">{t.chart.compareNote(metricWord)}</p>
    </Box>
  )
}

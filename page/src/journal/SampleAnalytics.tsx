// The sample Analytics tab: headline figures, the account history box (equity, balance, compare
// or equity candles) and the period, symbol and comparison cards, all from the sample trades.
import { useMemo } from 'react'
import { useDictionary, useLocale } from '../i18n/context'
import { Box, SegmentedControl } from '../frame/kit'
import { UNBOUNDED } from './analytics'
import { AccountHistoryChart, EquityCandles, type HistoryViewMode } from './AccountHistoryChart'
import { Comparisons, Headlines, PeriodBars, SymbolPerformance } from './components'
import { JOURNAL_TEXT, type JournalText } from './journalText'
import type { Locale } from '../i18n/locale'
import type { SampleJournalView } from './sampleView'

export type { HistoryViewMode }
export type EquityMode = 'line' | 'candles'

export interface SampleAnalyticsProps {
  view: SampleJournalView
  currency: string
  rangeLabel: string
  selectedId: string | null
  onSelect: (id: string) => void
  historyView: HistoryViewMode
  onHistoryView: (v: HistoryViewMode) => void
  equityMode: EquityMode
  onEquityMode: (m: EquityMode) => void
  onReset: () => void
}

/** The account history box's note: the marker summary and what the drawn chart shows. */
export function historyNote(view: SampleJournalView, drawn: 'candles' | 'equity' | 'markers', t: JournalText, loc: Locale): string {
  const { markers, candles } = view
  if (markers.length === 0) return t.sample.sharedNote
  const numbers = markers.map((m) => m.number)
  const lowest = Math.min(...numbers)
  const highest = Math.max(...numbers)
  const losing = markers.filter((m) => m.trade.profit < 0).length
  const summary = t.sample.markerSummary(
    markers.length,
    loc.integer(markers.length),
    t.sample.tradeNumbers(loc.integer(lowest), loc.integer(highest)),
    loc.integer(losing),
  )
  let tail: string
  if (drawn === 'candles') {
    const missing = markers.length - candles.length
    tail = t.sample.candleNote + (missing > 0 ? ' ' + t.sample.missingCandles(missing, loc.integer(missing)) : '')
  } else tail = drawn === 'equity' ? t.sample.equityLineNote : t.sample.markersNote
  return summary + '. ' + tail
}

export function SampleAnalytics({ view, currency, rangeLabel, selectedId, onSelect, historyView, onHistoryView, equityMode, onEquityMode, onReset }: SampleAnalyticsProps) {
  const t = useDictionary(JOURNAL_TEXT)
  const loc = useLocale()
  const { analytics, markers } = view
  const candles = historyView === 'equity' && equityMode === 'candles' && view.candles.length > 0
  const drawn = candles ? 'candles' : historyView === 'equity' ? 'equity' : 'markers'
  const viewOptions = useMemo(() => (['equity', 'balance', 'compare'] as const).map((v) => ({ value: v, label: t.sample.views[v] })), [t])
  const modeOptions = useMemo(() => (['line', 'candles'] as const).map((m) => ({ value: m, label: t.sample.modes[m] })), [t])

  const controls = (
    <div className="kvd-j-history-controls">
      <SegmentedControl
        label={t.sample.viewAria}
        value={historyView}
        options={viewOptions}
        onChange={onHistoryView}
      />
      {historyView === 'equity' ? (
        <SegmentedControl
          label={t.sample.modeAria}
          value={equityMode}
          options={modeOptions}
          onChange={onEquityMode}
        />
      ) : null}
    </div>
  )

  const history = (
    <Box title={t.sample.accountHistory} count={markers.length} note={historyNote(view, drawn, t, loc)} action={markers.length > 0 ? controls : undefined} className="kvd-j-account-history">
      {markers.length === 0 ? (
        <div className="kvd-j-history-empty">
          <p className="kvd-j-status-line" role="status">
            {t.historyEmpty}
          </p>
          <button type="button" className="kvd-button" onClick={onReset}>
            {t.resetFilters}
          </button>
        </div>
      ) : candles ? (
        <EquityCandles candles={view.candles} currency={currency} selectedId={selectedId} onSelect={onSelect} />
      ) : (
        <AccountHistoryChart
          mode={historyView}
          equity={view.equity}
          balance={view.balance}
          markers={markers}
          currency={currency}
          rangeLabel={rangeLabel}
          selectedId={selectedId}
          onSelect={onSelect}
        />
      )}
    </Box>
  )
  if (markers.length === 0) return history

  return (
    <>
      <Headlines
        currency={currency}
        totalPl={analytics.totalPl}
        count={analytics.trades.length}
        maxDrawdown={analytics.maxDrawdown}
        drawdownSub={t.metrics.drawdownSub}
        winRate={analytics.winRate}
        wins={analytics.wins}
        losses={analytics.losses}
        profitFactor={analytics.profitFactor ?? UNBOUNDED}
      />
      {history}
      <div className="kvd-j-grid">
        <PeriodBars trades={view.trades} currency={currency} />
        <SymbolPerformance
          rows={analytics.bySymbol.map((s) => ({ key: s.symbol, label: s.symbol, trades: s.trades, totalPl: s.totalPl, winRate: s.winRate }))}
          currency={currency}
        />
        <Comparisons
          currency={currency}
          bySide={analytics.bySide}
          records={analytics.records}
          averageWin={analytics.wins > 0 ? analytics.averageWin : null}
          averageLoss={analytics.losses > 0 ? analytics.averageLoss : null}
        />
      </div>
    </>
  )
}

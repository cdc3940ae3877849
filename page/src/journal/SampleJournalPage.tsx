// The Journal & Analytics page outside the host: the built-in sample account's closed trades and
// analytics for the shared range, with preview scenarios for the loading, error and empty states.
// It never calls the host.
import { useCallback, useMemo, useState } from 'react'
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary, useLocale } from '../i18n/context'
import { NAV_TEXT } from '../frame/navText'
import { Box, Chip, LoadingRows, PageHead, PreviewSwitcher, SnapshotLine, StateMessage, WarningIcon } from '../frame/kit'
import { SAMPLE_TIME, type SampleSnapshot } from '../frame/sampleData'
import { ChartIcon, ListIcon } from './icons'
import { rangeLabel } from './journalFormat'
import type { JournalTab } from './JournalPage'
import { JournalRow, JournalTable } from './JournalTable'
import { JOURNAL_TEXT } from './journalText'
import { journalRangeReducer, type JournalRange, type JournalRangeAction } from './range'
import { EmptyRangeMessage, InvalidRangeMessage, JournalTabs, RangeToolbar } from './RangeToolbar'
import { SampleAnalytics, type EquityMode, type HistoryViewMode } from './SampleAnalytics'
import { SampleTradeDrawer } from './SampleTradeDrawer'
import { buildSampleView, type SampleJournalView } from './sampleView'
import './journal.css'

export type SampleScenario = 'sample' | 'empty' | 'loading' | 'error'
export const SAMPLE_SCENARIOS: readonly SampleScenario[] = ['sample', 'empty', 'loading', 'error']

export interface SampleJournalPageProps {
  titleId: string
  snapshot: SampleSnapshot
  tab: JournalTab
  filter: JournalRange
  onTabChange: (tab: JournalTab) => void
  onFilterChange: (action: JournalRangeAction) => void
  onNavigate: (page: string) => void
}

export function SampleJournalPage({ titleId, snapshot, tab, filter, onTabChange, onFilterChange, onNavigate }: SampleJournalPageProps) {
  const t = useDictionary(JOURNAL_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const nav = useDictionary(NAV_TEXT)
  const loc = useLocale()
  const { account } = snapshot
  const [scenario, setScenario] = useState<SampleScenario>('sample')
  const [historyView, setHistoryView] = useState<HistoryViewMode>('equity')
  const [equityMode, setEquityMode] = useState<EquityMode>('line')
  const [selected, setSelected] = useState<string | null>(null)

  const view = useMemo(() => buildSampleView(snapshot, filter), [snapshot, filter])
  const scenarios = useMemo(() => SAMPLE_SCENARIOS.map((s) => ({ value: s, label: t.sample.scenarios[s] })), [t])
  const ready = view.status === 'ready' ? view : null
  const select = useCallback((id: string) => setSelected((s) => (s === id ? null : id)), [])
  const close = useCallback(() => setSelected(null), [])

  const onRange = (action: JournalRangeAction) => {
    const anchored = action.type === 'range' ? { ...action, anchor: SAMPLE_TIME } : action
    if (selected !== null) {
      const next = buildSampleView(snapshot, journalRangeReducer(filter, anchored))
      if (next.status !== 'ready' || !next.trades.some((x) => x.id === selected)) setSelected(null)
    }
    onFilterChange(anchored)
  }
  const reset = () => onRange({ type: 'reset' })
  const label = rangeLabel(filter, view, t, loc)
  const hasTrades = scenario !== 'empty' && snapshot.trades.length > 0

  let message = null
  if (scenario === 'loading') {
    message = <LoadingRows rows={tab === 'journal' ? 4 : 3} variant="list" label={tab === 'journal' ? t.state.loadingJournal : t.state.loadingAnalytics} />
  } else if (scenario === 'error') {
    message =
      tab === 'journal' ? (
        <StateMessage tone="error" icon={<WarningIcon />} title={t.sample.journalErrorTitle} body={t.sample.journalErrorBody} />
      ) : (
        <StateMessage tone="error" icon={<WarningIcon />} title={t.sample.analyticsErrorTitle} body={t.sample.analyticsErrorBody} />
      )
  } else if (view.status === 'invalid') {
    message = <InvalidRangeMessage error={view.error} />
  } else if (!hasTrades) {
    message =
      tab === 'journal' ? (
        <StateMessage tone="empty" icon={<ListIcon />} title={t.state.noTradesTitle} body={t.sample.noTradesBody} />
      ) : (
        <StateMessage tone="empty" icon={<ChartIcon />} title={t.state.nothingTitle} body={t.sample.nothingBody} />
      )
  } else if (tab === 'journal' && view.trades.length === 0) {
    message = <EmptyRangeMessage onReset={reset} />
  }

  const openTrade = message === null && ready && selected !== null ? (ready.trades.find((x) => x.id === selected) ?? null) : null

  return (
    <div className="kvd-page kvd-journal-page is-sample">
      <PageHead
        titleId={titleId}
        kicker={t.kicker}
        title={t.title}
        intro={t.sub}
        actions={
          <>
            <Chip kind="mock">{common.mockData}</Chip>
            <Chip>{account.name}</Chip>
            <button type="button" className="kvd-button" onClick={() => onNavigate('dashboard')}>
              {nav.nav.dashboard}
            </button>
          </>
        }
      />
      <SnapshotLine status={scenario === 'loading' ? 'loading' : scenario === 'error' ? 'failed' : 'ready'} at={SAMPLE_TIME} loadingText={t.sample.loading} />
      <p className="kvd-j-account-line">
        <span>
          {t.sample.activeAccount} <b>{account.name}</b>
        </span>
        <span dir="ltr">{account.server + ' · #' + account.login}</span>
        <span>
          {t.sample.currency} <b dir="ltr">{account.currency}</b>
        </span>
      </p>
      <JournalTabs value={tab} onChange={onTabChange} />
      <RangeToolbar
        range={filter}
        inRange={ready ? ready.trades.length : null}
        label={label}
        error={view.status === 'invalid' ? view.error : null}
        fields={view.status === 'invalid' ? view.fields : []}
        onAction={onRange}
      />
      <PreviewSwitcher value={scenario} options={scenarios} onChange={setScenario} />
      {tab === 'journal' ? (
        <Box title={t.closedTrades} note={t.sample.listNote} count={message === null && ready ? ready.trades.length : undefined} className="kvd-j-history">
          {message ?? (ready ? <SampleRows view={ready} currency={account.currency} selectedId={openTrade?.id ?? null} onSelect={select} /> : null)}
        </Box>
      ) : (
        message !== null ? (
          <Box title={t.tabs.analytics}>{message}</Box>
        ) : ready ? (
          <SampleAnalytics
            view={ready}
            currency={account.currency}
            rangeLabel={label}
            selectedId={openTrade?.id ?? null}
            onSelect={select}
            historyView={historyView}
            onHistoryView={setHistoryView}
            equityMode={equityMode}
            onEquityMode={setEquityMode}
            onReset={reset}
          />
        ) : null
      )}
      {openTrade && ready ? <SampleTradeDrawer trade={openTrade} number={ready.numbers.get(openTrade.id) ?? null} currency={account.currency} onClose={close} /> : null}
    </div>
  )
}

function SampleRows({ view, currency, selectedId, onSelect }: { view: SampleJournalView; currency: string; selectedId: string | null; onSelect: (id: string) => void }) {
  return (
    <JournalTable>
      {view.trades.map((trade) => (
        <JournalRow
          key={trade.id}
          trade={trade}
          digits={trade.instrument.digits}
          description={trade.instrument.description}
          number={view.numbers.get(trade.id) ?? null}
          reward={null}
          currency={currency}
          selected={trade.id === selectedId}
          hasNote={false}
          onToggle={onSelect}
        />
      ))}
    </JournalTable>
  )
}

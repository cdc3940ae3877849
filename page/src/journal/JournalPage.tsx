// The live Journal & Analytics page: the active account's closed trades for the chosen range,
// marked where they carry notes, the trade drawer with the journal editor, and the analytics of
// the same range.
import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react'
import { useDictionary, useLocale } from '../i18n/context'
import type { Locale } from '../i18n/locale'
import { Box, LoadingRows, PageHead, RetryButton, StateMessage, WarningIcon } from '../frame/kit'
import {
  LIVE_ACCOUNT_TEXT,
  RealAccountNote,
  SwitchNote,
  accountLabel,
  connectionErrorText,
  type LiveAccount,
  type LiveAccounts,
} from '../account'
import { ACCOUNT_BAR_TEXT } from '../dashboard/accountBarText'
import { DASHBOARD_TEXT } from '../dashboard/dashboardText'
import { PORTFOLIO_PAGE_TEXT } from '../portfolio'
import { JournalAnalyticsBox } from './BalanceTradeChart'
import type { ClosedTrade } from './closedTrades'
import { TradeTimeZone } from './components'
import { historyViewKind } from './historyState'
import { ChartIcon, ListIcon } from './icons'
import { listTradeJournalMarks } from './journalClient'
import { RANGE_DATE, rangeLabel } from './journalFormat'
import { JournalRow, JournalTable, type JournalRowProps } from './JournalTable'
import { JOURNAL_TEXT, type JournalText } from './journalText'
import { buildJournalView, type JournalView, type ReadyJournalView } from './journalView'
import { LIVE_JOURNAL_TEXT, type LiveJournalText } from './liveJournalText'
import { journalRangeReducer, type JournalRange, type JournalRangeAction } from './range'
import { EmptyRangeMessage, InvalidRangeMessage, JournalTabs, RangeToolbar } from './RangeToolbar'
import { TradeDrawer } from './TradeDrawer'
import type { TradeHistoryHandle } from './useTradeHistory'
import './journal.css'

export type JournalTab = 'journal' | 'analytics'

export interface JournalPageProps {
  titleId: string
  live: LiveAccounts
  history: TradeHistoryHandle
  tab: JournalTab
  range: JournalRange
  onTab: (tab: JournalTab) => void
  onRange: (action: JournalRangeAction) => void
  onNavigate: (page: string) => void
}

interface Selection {
  key: string
  id: string
}

const NO_MARKS: ReadonlySet<string> = new Set()

const sameSet = (a: ReadonlySet<string>, b: ReadonlySet<string>) => a.size === b.size && [...a].every((x) => b.has(x))

/** The trades carrying notes for the account, asked again whenever the identity, the read time or the version changes. */
function useJournalMarks(login: number | null, server: string | null, readAt: number | null, version: number): ReadonlySet<string> {
  const [marks, setMarks] = useState<ReadonlySet<string>>(NO_MARKS)
  useEffect(() => {
    let current = true
    const keep = (next: ReadonlySet<string>) => {
      if (current) setMarks((before) => (sameSet(before, next) ? before : next))
    }
    if (login === null || !server) {
      keep(NO_MARKS)
      return
    }
    // An answer after a newer request started is dropped; a failure shows no marks.
    listTradeJournalMarks(login, server).then(keep, () => keep(NO_MARKS))
    return () => {
      current = false
    }
  }, [login, server, readAt, version])
  return marks
}

export function JournalPage({ titleId, live, history, tab, range, onTab, onRange, onNavigate }: JournalPageProps) {
  const t = useDictionary(JOURNAL_TEXT)
  const liveText = useDictionary(LIVE_JOURNAL_TEXT)
  const accountText = useDictionary(LIVE_ACCOUNT_TEXT)
  const loc = useLocale()
  const kind = historyViewKind(live.state, history.state)
  const account: LiveAccount | null = 'account' in kind ? kind.account : null
  const identity = account?.session.identity ?? null
  const readyHistory = kind.kind === 'ready' ? kind.history : null

  const view = useMemo<JournalView | null>(() => (readyHistory ? buildJournalView(readyHistory, range) : null), [readyHistory, range])
  const [selection, setSelection] = useState<Selection | null>(null)
  const [marksVersion, setMarksVersion] = useState(0)
  const marks = useJournalMarks(identity?.login ?? null, identity?.server ?? null, readyHistory?.readAt ?? null, marksVersion)

  const accountKey = account?.key ?? null
  const keyRef = useRef(accountKey)
  keyRef.current = accountKey
  const toggle = useCallback((id: string) => {
    const key = keyRef.current
    if (key === null) return
    setSelection((s) => (s && s.key === key && s.id === id ? null : { key, id }))
  }, [])
  const close = useCallback(() => setSelection(null), [])
  const bumpMarks = useCallback(() => setMarksVersion((v) => v + 1), [])

  const onRangeAction = (action: JournalRangeAction) => {
    const anchored = action.type === 'range' ? { ...action, anchor: readyHistory ? readyHistory.readAt : Date.now() } : action
    if (selection && readyHistory) {
      const next = buildJournalView(readyHistory, journalRangeReducer(range, anchored))
      if (next.status !== 'ready' || !next.trades.some((x) => x.id === selection.id)) setSelection(null)
    }
    onRange(anchored)
  }

  const ready = view?.status === 'ready' ? view : null
  const openTrade = ready && selection && selection.key === accountKey ? (ready.trades.find((x) => x.id === selection.id) ?? null) : null
  const boxTitle = tab === 'journal' ? t.closedTrades : t.tabs.analytics

  if (kind.kind === 'no-account') {
    return (
      <div className="kvd-page kvd-journal-page">
        <h1 id={titleId} className="kvd-sr">
          {t.title}
        </h1>
        <SwitchNote accounts={live} />
        <Box title={t.closedTrades}>
          <NoAccount live={live} onNavigate={onNavigate} />
        </Box>
      </div>
    )
  }

  const head = <PageHead titleId={titleId} kicker={t.kicker} title={t.title} intro={liveText.sub} />
  if (kind.kind === 'waiting') {
    return (
      <div className="kvd-page kvd-journal-page">
        {head}
        <p className="kvd-card-status" role="status">
          {accountText.connecting}
        </p>
        <SwitchNote accounts={live} />
        <Box title={boxTitle}>
          <LoadingRows rows={4} variant="list" label={tab === 'journal' ? t.state.loadingJournal : t.state.loadingAnalytics} />
        </Box>
      </div>
    )
  }

  const label = rangeLabel(range, view, t, loc)
  let content
  if (kind.kind === 'loading') {
    content = (
      <Box title={boxTitle}>
        <LoadingRows rows={4} variant="list" label={tab === 'journal' ? t.state.loadingJournal : t.state.loadingAnalytics} />
      </Box>
    )
  } else if (kind.kind === 'unavailable') {
    const body = kind.reason === 'mismatch' ? liveText.mismatch : liveText.unavailableBody + ' ' + connectionErrorText(kind.code, accountText)
    content = (
      <Box title={boxTitle}>
        <StateMessage
          tone="error"
          icon={<WarningIcon />}
          title={liveText.unavailableTitle}
          body={body}
          action={kind.reason === 'error' ? <RetryButton onRetry={history.reload} /> : undefined}
        />
      </Box>
    )
  } else {
    const message = view ? viewMessage(view, tab, kind.history.fromMs, () => onRangeAction({ type: 'reset' }), t, liveText, loc) : null
    if (tab === 'journal') {
      content = (
        <Box title={t.closedTrades} note={liveText.journalNote} count={ready && !message ? ready.trades.length : undefined} className="kvd-j-history">
          {message ?? (ready ? <LiveRows view={ready} currency={kind.history.currency} marks={marks} openId={openTrade?.id ?? null} onToggle={toggle} /> : null)}
        </Box>
      )
    } else {
      content =
        message !== null ? (
          <Box title={t.tabs.analytics}>{message}</Box>
        ) : ready ? (
          <JournalAnalyticsBox view={ready} currency={kind.history.currency} rangeLabel={label} openId={openTrade?.id ?? null} onChoose={(trade) => toggle(trade.id)} />
        ) : null
    }
  }

  return (
    <TradeTimeZone.Provider value="UTC">
      <div className="kvd-page kvd-journal-page">
        {head}
        <JournalTabs value={tab} onChange={onTab} />
        <SwitchNote accounts={live} />
        {identity?.accountEnvironment === 'Real' ? <RealAccountNote label={accountLabel(identity)} /> : null}
        <RangeToolbar
          range={range}
          inRange={ready ? ready.trades.length : null}
          label={label}
          error={view?.status === 'invalid' ? view.error : null}
          fields={view?.status === 'invalid' ? view.fields : []}
          onAction={onRangeAction}
        />
        {content}
        {openTrade && ready && identity && kind.kind === 'ready' ? (
          <TradeDrawer
            trade={openTrade}
            number={ready.numbers.get(openTrade.id) ?? null}
            login={identity.login}
            server={identity.server}
            currency={kind.history.currency}
            reward={ready.rewards.get(openTrade.id) ?? null}
            onClose={close}
            onChanged={bumpMarks}
          />
        ) : null}
      </div>
    </TradeTimeZone.Provider>
  )
}

function NoAccount({ live, onNavigate }: { live: LiveAccounts; onNavigate: (page: string) => void }) {
  const bar = useDictionary(ACCOUNT_BAR_TEXT)
  const dashboard = useDictionary(DASHBOARD_TEXT)
  const portfolio = useDictionary(PORTFOLIO_PAGE_TEXT)
  const toAccount = () => onNavigate('account')
  return live.state.terminals.length > 0 ? (
    <StateMessage
      tone="empty"
      icon={<ListIcon />}
      title={portfolio.noActiveAccount}
      body={portfolio.noActiveAccountBody}
      action={
        <button type="button" className="kvd-button is-primary" onClick={toAccount}>
          {portfolio.chooseAccount}
        </button>
      }
    />
  ) : (
    <StateMessage
      tone="empty"
      icon={<ListIcon />}
      title={bar.noTerminal}
      body={dashboard.noTerminalBody}
      action={
        <button type="button" className="kvd-button is-primary" onClick={toAccount}>
          {bar.connect}
        </button>
      }
    />
  )
}

/** The state message of a view, first match wins; null when the content shows. */
function viewMessage(view: JournalView, tab: JournalTab, fromMs: number, onReset: () => void, t: JournalText, live: LiveJournalText, loc: Locale) {
  if (view.status === 'invalid') {
    return <InvalidRangeMessage error={view.error} />
  }
  if (view.accountTradeCount === 0 && (tab === 'journal' || view.report.dealCount === 0)) {
    return (
      <StateMessage
        tone="empty"
        icon={tab === 'journal' ? <ListIcon /> : <ChartIcon />}
        title={tab === 'journal' ? t.state.noTradesTitle : t.state.nothingTitle}
        body={live.noTradesBody(loc.date(fromMs, RANGE_DATE))}
      />
    )
  }
  if (tab === 'journal' && view.trades.length === 0) return <EmptyRangeMessage onReset={onReset} />
  return null
}

function LiveRows({
  view,
  currency,
  marks,
  openId,
  onToggle,
}: {
  view: ReadyJournalView
  currency: string
  marks: ReadonlySet<string>
  openId: string | null
  onToggle: (id: string) => void
}) {
  return (
    <JournalTable>
      {view.trades.map((trade) => (
        <TradeRow
          key={trade.id}
          trade={trade}
          number={view.numbers.get(trade.id) ?? null}
          reward={view.rewards.get(trade.id) ?? null}
          currency={currency}
          selected={trade.id === openId}
          hasNote={marks.has(trade.id)}
          onToggle={onToggle}
        />
      ))}
    </JournalTable>
  )
}

type TradeRowProps = Omit<JournalRowProps, 'trade' | 'digits' | 'description'> & { trade: ClosedTrade }

/** Two trades read the same: a refresh that read the same deals gives equal trades. */
function sameTrade(a: ClosedTrade, b: ClosedTrade): boolean {
  if (a === b) return true
  for (const k in a) if (a[k as keyof ClosedTrade] !== b[k as keyof ClosedTrade]) return false
  return true
}

const sameRow = (a: TradeRowProps, b: TradeRowProps) =>
  a.number === b.number &&
  a.reward === b.reward &&
  a.currency === b.currency &&
  a.selected === b.selected &&
  a.hasNote === b.hasNote &&
  a.onToggle === b.onToggle &&
  sameTrade(a.trade, b.trade)

/** One closed trade of the live table; drawn again only when one of its inputs changes. */
export const TradeRow = memo(function TradeRow(props: TradeRowProps) {
  return <JournalRow {...props} digits={props.trade.digits} />
}, sameRow)

// The live Dashboard: the active account's figures and open trades, the daily move of the symbols
// it trades most, every account of the connected terminals when none is active, and its alerts.
import { useEffect, useMemo } from 'react'
import { useDictionary, useLocale } from '../i18n/context'
import { Box, Chip, Kpi, StateMessage, toneOf } from '../frame/kit'
import type { PlatformAlert } from '../alerts'
import {
  ACCOUNT_SCREEN_TEXT,
  LIVE_ACCOUNT_TEXT,
  MismatchNote,
  RealAccountNote,
  SwitchNote,
  accountFigures,
  accountLabel,
  activeAccount,
  allAccountRows,
  chartTarget,
  priceDecimals,
  type LiveAccount,
  type LiveAccounts,
  type ReadyChartTarget,
} from '../account'
import { OpenPositionsTable, PORTFOLIO_TEXT, livePositionPrice, positionRow } from '../portfolio'
import { ACCOUNT_BAR_TEXT } from './accountBarText'
import { AccountsCard, DashboardHead, ImportantAlerts, VolatilityCard, type VolatilityRow } from './cards'
import { DASHBOARD_TEXT } from './dashboardText'
import { closedTradesOf, topSymbols, type HistoryLoadState } from '../journal'
import { dayMove } from './dayMove'
import { setDashboardSymbols, useDashboardQuotes, useQuotes, type QuoteMap, type Quote } from './quotes'
import './dashboard.css'

/** Open positions listed at most on the live page. */
export const LIVE_POSITIONS_SHOWN = 8
/** Most-traded symbols the Volatility card follows. */
export const VOLATILITY_SYMBOLS = 3

export interface DashboardPageProps {
  titleId: string
  live: LiveAccounts
  /** The trade history's state; the Dashboard reads the closed trades of a full history. */
  history: HistoryLoadState
  /** The active account's platform alerts. */
  alerts: readonly PlatformAlert[]
  onNavigate: (page: string) => void
  /** Given once orders can be sent, each open trade gets its close button. */
  onClosePosition?: (ticket: number) => void
}

export function DashboardPage({ titleId, live, history, alerts, onNavigate, onClosePosition }: DashboardPageProps) {
  const t = useDictionary(DASHBOARD_TEXT)
  const screen = useDictionary(ACCOUNT_SCREEN_TEXT)
  const { state } = live
  const account = activeAccount(state)
  const target = chartTarget(state)
  const ready = target.kind === 'ready' ? target : null
  const readyKey = ready?.key ?? null
  const readyEpoch = ready?.epoch ?? 0
  const readyTarget = useMemo<ReadyChartTarget | null>(
    () => (readyKey === null ? null : { kind: 'ready', key: readyKey, epoch: readyEpoch }),
    [readyKey, readyEpoch],
  )

  const symbols = useMemo(() => topSymbols(closedTradesOf(history), VOLATILITY_SYMBOLS).map((s) => s.symbol), [history])
  const symbolsKey = symbols.join('\n')
  useEffect(() => {
    if (!readyTarget) return
    const wanted = symbolsKey === '' ? [] : symbolsKey.split('\n')
    setDashboardSymbols(readyTarget, wanted)
    return () => setDashboardSymbols(readyTarget, [])
  }, [readyTarget, symbolsKey])
  const dailyQuotes = useDashboardQuotes(readyTarget)
  const quotes = useQuotes(readyTarget)

  const volatility: VolatilityRow[] = symbols.map((symbol) => {
    const quote = dailyQuotes[symbol]
    if (!quote) return { symbol, bid: null, digits: 5, move: null }
    return { symbol, bid: quote.bid, digits: quote.digits, move: quote.dayOpen === null ? null : dayMove(quote.bid, quote.dayOpen) }
  })
  const seeAlerts = () => onNavigate('alerts')

  return (
    <div className="kvd-page kvd-dashboard">
      <DashboardHead titleId={titleId} intro={t.liveIntro} chip={<Chip kind="live">{screen.liveChip}</Chip>} onNavigate={onNavigate} />
      {account ? (
        <>
          <MismatchNote account={account} />
          <SwitchNote accounts={live} />
          {account.session.identity.accountEnvironment === 'Real' ? <RealAccountNote label={accountLabel(account.session.identity)} /> : null}
          <div className="kvd-dashboard-grid">
            <AccountTiles account={account} />
            <OpenTrades account={account} quotes={quotes} onClosePosition={onClosePosition} />
            <VolatilityCard rows={volatility} />
            <ImportantAlerts alerts={alerts} onSeeAll={seeAlerts} />
          </div>
        </>
      ) : (
        <>
          <SwitchNote accounts={live} />
          <div className="kvd-dashboard-grid">
            <NoActiveAccount live={live} onNavigate={onNavigate} />
            <ImportantAlerts alerts={alerts} onSeeAll={seeAlerts} />
          </div>
        </>
      )}
    </div>
  )
}

function NoActiveAccount({ live, onNavigate }: { live: LiveAccounts; onNavigate: (page: string) => void }) {
  const t = useDictionary(DASHBOARD_TEXT)
  const bar = useDictionary(ACCOUNT_BAR_TEXT)
  const liveText = useDictionary(LIVE_ACCOUNT_TEXT)
  const { state } = live
  if (!state.restoring && allAccountRows(state).length > 0) {
    return (
      <div className="kvd-span-all">
        <AccountsCard accounts={live} onSeeAll={() => onNavigate('account')} />
      </div>
    )
  }
  return (
    <Box title={t.accounts} count={0} className="kvd-span-all">
      {state.restoring ? (
        <p className="kvd-card-status" role="status">
          {liveText.connecting}
        </p>
      ) : (
        <StateMessage
          tone="empty"
          title={bar.noTerminal}
          body={t.noTerminalBody}
          action={
            <button type="button" className="kvd-button is-primary" onClick={() => onNavigate('account')}>
              {bar.connect}
            </button>
          }
        />
      )}
    </Box>
  )
}

function AccountTiles({ account }: { account: LiveAccount }) {
  const t = useDictionary(DASHBOARD_TEXT)
  const loc = useLocale()
  const figures = accountFigures(account.session, account.snapshot)
  const status = account.mismatch ? 'unavailable' : 'ready'
  return (
    <div className="kvd-kpis kvd-span-all">
      <Kpi
        label={t.balance}
        status={status}
        value={loc.money(figures.balance, figures.currency)}
        sub={t.accountCurrency(loc.ltr(figures.currency))}
      />
      <Kpi
        label={t.equity}
        status={status}
        highlight
        value={loc.money(figures.equity, figures.currency)}
        sub={t.floating(loc.signedMoney(figures.floating, figures.currency))}
        subTone={toneOf(figures.floating)}
      />
    </div>
  )
}

function OpenTrades({
  account,
  quotes,
  onClosePosition,
}: {
  account: LiveAccount
  quotes: QuoteMap<Quote>
  onClosePosition?: (ticket: number) => void
}) {
  const t = useDictionary(DASHBOARD_TEXT)
  const table = useDictionary(PORTFOLIO_TEXT)
  const liveText = useDictionary(LIVE_ACCOUNT_TEXT)
  const loc = useLocale()
  const snapshot = account.mismatch ? null : account.snapshot
  const status = (text: string) => (
    <p className="kvd-card-status" role="status">
      {text}
    </p>
  )
  let body
  if (account.mismatch) body = status(liveText.status.mismatch)
  else if (!snapshot) body = status(liveText.connecting)
  else if (snapshot.positions.length === 0) body = <StateMessage tone="empty" title={t.noOpenTrades} body={t.noOpenTradesBody} />
  else {
    const now = Date.now()
    const rows = snapshot.positions
      .slice(0, LIVE_POSITIONS_SHOWN)
      .map((p) =>
        positionRow(p, priceDecimals(p.openPrice, p.currentPrice, p.sl, p.tp), livePositionPrice(p, quotes[p.symbol], snapshot.readAt, now)),
      )
    const more = snapshot.positions.length - rows.length
    body = (
      <>
        <OpenPositionsTable rows={rows} currency={snapshot.currency} caption={table.liveCaption} onClosePosition={onClosePosition} timeZone="UTC" />
        {more > 0 ? <p className="kvd-card-more">{t.moreOpen(more, loc.integer(more))}</p> : null}
      </>
    )
  }
  return (
    <Box title={t.openTrades} count={snapshot ? snapshot.positions.length : undefined} className="kvd-open-trades kvd-span-all">
      {body}
    </Box>
  )
}

// The Dashboard outside the host, over the chosen sample account: its figures, its balance and
// equity, open and recent trades, alerts and the day's move of its most-traded symbols.
import type { CSSProperties } from 'react'
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary, useLocale } from '../i18n/context'
import { Box, Chip, Kpi, LinkButton, StateMessage, accountSwatch, toneClass, toneOf } from '../frame/kit'
import { sampleInstrument, type SampleSnapshot } from '../frame/sampleData'
import type { PlatformAlert } from '../alerts'
import { OpenPositionsTable, PORTFOLIO_TEXT, samplePositionRows } from '../portfolio'
import { topSymbols } from '../journal'
import { BalanceEquityChart } from './BalanceEquityChart'
import { DashboardHead, ImportantAlerts, VolatilityCard } from './cards'
import { DASHBOARD_TEXT } from './dashboardText'
import './dashboard.css'

/** Open positions listed at most on the sample page. */
export const SAMPLE_POSITIONS_SHOWN = 5
/** Closed trades listed at most. */
export const RECENT_TRADES_SHOWN = 3

const CLOSED_TIME: Intl.DateTimeFormatOptions = { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }

export interface SampleDashboardProps {
  titleId: string
  snapshot: SampleSnapshot
  alerts: readonly PlatformAlert[]
  compared: readonly string[]
  onCompared: (ids: string[]) => void
  onNavigate: (page: string) => void
}

export function SampleDashboard({ titleId, snapshot, alerts, compared, onCompared, onNavigate }: SampleDashboardProps) {
  const t = useDictionary(DASHBOARD_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const table = useDictionary(PORTFOLIO_TEXT)
  const loc = useLocale()
  const { account, summary } = snapshot
  const money = (v: number) => loc.money(v, account.currency)

  const rows = samplePositionRows(snapshot).slice(0, SAMPLE_POSITIONS_SHOWN)
  const morePositions = snapshot.positions.length - rows.length
  const recent = snapshot.trades.slice(0, RECENT_TRADES_SHOWN)
  const volatility = topSymbols(snapshot.trades, 3).map(({ symbol }) => {
    const i = sampleInstrument(symbol)
    return { symbol, bid: i.bid, digits: i.digits, move: i.changePct }
  })

  return (
    <div className="kvd-page kvd-dashboard is-sample">
      <DashboardHead titleId={titleId} intro={t.sampleIntro} chip={<Chip kind="mock">{common.mockData}</Chip>} onNavigate={onNavigate} />
      <p className="kvd-summary-line">
        <span className="kvd-swatch" style={{ '--swatch': accountSwatch(account.id) } as CSSProperties} aria-hidden="true" />
        <span>
          {t.summaryOf}
          <b>{account.name}</b>
          {' · ' + common.environmentShort[account.environment] + ' · '}
          <span dir="ltr">{account.currency}</span>
        </span>
      </p>
      <div className="kvd-dashboard-grid">
        <div className="kvd-kpis kvd-span-all">
          <Kpi label={t.balance} value={money(summary.balance)} sub={t.accountCurrency(loc.ltr(account.currency))} />
          <Kpi
            label={t.equity}
            highlight
            value={money(summary.equity)}
            sub={t.floating(loc.signedMoney(summary.floating, account.currency))}
            subTone={toneOf(summary.floating)}
          />
        </div>
        <div className="kvd-span-all">
          <BalanceEquityChart activeId={account.id} compared={compared} onCompared={onCompared} />
        </div>
        <Box
          title={t.openTrades}
          count={snapshot.positions.length}
          className="kvd-open-trades kvd-span-all"
          action={<LinkButton label={t.seeAll} onClick={() => onNavigate('portfolio')} />}
        >
          {rows.length === 0 ? (
            <StateMessage tone="empty" title={t.noOpenTrades} body={t.noOpenTradesBody} />
          ) : (
            <>
              <OpenPositionsTable rows={rows} currency={account.currency} caption={table.sampleCaption} />
              {morePositions > 0 ? <p className="kvd-card-more">{t.moreInPortfolio(morePositions, loc.integer(morePositions))}</p> : null}
            </>
          )}
        </Box>
        <Box title={t.recentTrades} className="kvd-recent-trades" action={<LinkButton label={t.seeAll} onClick={() => onNavigate('history')} />}>
          {recent.length === 0 ? (
            <StateMessage tone="empty" title={t.noClosedTrades} body={t.noClosedTradesBody} />
          ) : (
            <ul className="kvd-card-list">
              {recent.map((trade) => {
                const digits = trade.instrument.digits
                return (
                  <li key={trade.id} className="kvd-trade-row">
                    <span className="kvd-trade-what">
                      <b>
                        {common.side[trade.side]} {loc.fixed(trade.volume, 2)} <span dir="ltr">{trade.symbol}</span>
                      </b>
                      <span className="kvd-card-sub">{t.closedAt(loc.date(trade.closedAt, CLOSED_TIME))}</span>
                    </span>
                    <span className="kvd-trade-result">
                      <b className={toneClass(toneOf(trade.profit))}>{loc.signedMoney(trade.profit, account.currency)}</b>
                      <span className="kvd-card-sub" dir="ltr">
                        {loc.fixed(trade.openPrice, digits) + ' → ' + loc.fixed(trade.closePrice, digits)}
                      </span>
                    </span>
                  </li>
                )
              })}
            </ul>
          )}
        </Box>
        <ImportantAlerts alerts={alerts} onSeeAll={() => onNavigate('alerts')} />
        <VolatilityCard rows={volatility} action={<LinkButton label={t.seeAll} onClick={() => onNavigate('analytics')} />} />
      </div>
    </div>
  )
}

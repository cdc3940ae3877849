// The Portfolio page: the active account's summary, open positions (closable from their Floating
// P/L) and pending orders; outside the host the sample account with its exposure.
import { useEffect, useId, useMemo, useState, type ReactNode } from 'react'
import {
  ACCOUNT_SCREEN_TEXT,
  ErrorText,
  LIVE_ACCOUNT_TEXT,
  RealAccountNote,
  SwitchNote,
  accountLabel,
  chartTarget,
  type LiveAccount,
  type LiveAccounts,
} from '../account'
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary, useLocale } from '../i18n/context'
import { EM_DASH } from '../i18n/locale'
import {
  ArrowDownIcon,
  ArrowUpIcon,
  Box,
  Chip,
  Kpi,
  LinkButton,
  LoadingRows,
  PageHead,
  PreviewSwitcher,
  RetryButton,
  SnapshotLine,
  SrOnly,
  StateMessage,
  WarningIcon,
  cx,
  toneOf,
} from '../frame/kit'
import { SAMPLE_TIME, type SampleSnapshot } from '../frame/sampleData'
import { useQuotes } from '../market'
import { ACCOUNT_BAR_TEXT } from '../dashboard/accountBarText'
import { DASHBOARD_TEXT } from '../dashboard/dashboardText'
import { LevelCell, OpenPositionsTable } from './OpenPositionsTable'
import { PORTFOLIO_TEXT } from './portfolioText'
import { PORTFOLIO_PAGE_TEXT } from './portfolioPageText'
import {
  SAMPLE_SCENARIOS,
  liveOrderRow,
  livePositionRows,
  liveSummary,
  portfolioState,
  sampleOrderRow,
  samplePositionRows,
  sampleView,
  shareOf,
  type PortfolioOrder,
  type SampleScenario,
  type SummaryFigures,
} from './portfolioModel'
import type { PositionRow } from './positions'
import type { Exposure } from '../frame/sampleData'
import './portfolioPage.css'

type Loadable<T> = T | 'loading' | 'unavailable'

/** How long the sample page's retry shows its loading state. */
export const SAMPLE_RETRY_MS = 900

const TIME: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit', second: '2-digit', hourCycle: 'h23' }
const SHORT: Intl.DateTimeFormatOptions = { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }

export interface PortfolioPageProps {
  titleId: string
  live: LiveAccounts
  onNavigate: (page: string) => void
  /** The accounts store's close; without it the close buttons are disabled. */
  onClosePosition?: (ticket: number) => void
}

function Header({ titleId, intro, chip, onNavigate }: { titleId: string; intro: string; chip: ReactNode; onNavigate: (page: string) => void }) {
  const t = useDictionary(PORTFOLIO_PAGE_TEXT)
  return (
    <PageHead
      titleId={titleId}
      kicker={t.kicker}
      title={t.title}
      intro={intro}
      actions={
        <>
          {chip}
          <LinkButton label={t.history} onClick={() => onNavigate('history')} />
        </>
      }
    />
  )
}

export function PortfolioPage({ titleId, live, onNavigate, onClosePosition }: PortfolioPageProps) {
  const t = useDictionary(PORTFOLIO_PAGE_TEXT)
  const table = useDictionary(PORTFOLIO_TEXT)
  const screen = useDictionary(ACCOUNT_SCREEN_TEXT)
  const liveText = useDictionary(LIVE_ACCOUNT_TEXT)
  const dash = useDictionary(DASHBOARD_TEXT)
  const bar = useDictionary(ACCOUNT_BAR_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  const { state } = live
  const view = portfolioState(state)
  const quotes = useQuotes(chartTarget(state))
  // A quote older than 2 s gives way to the snapshot's price without a new quote arriving.
  const [tick, setTick] = useState(0)
  const ready = view.kind === 'ready'
  useEffect(() => {
    if (!ready) return
    const every = setInterval(() => setTick((n) => n + 1), 1000)
    return () => clearInterval(every)
  }, [ready])
  const snapshot = view.kind === 'ready' ? view.snapshot : null
  const positions = useMemo(() => (snapshot ? livePositionRows(snapshot, quotes, Date.now()) : null), [snapshot, quotes, tick])
  const orders = useMemo(() => (snapshot ? snapshot.orders.map((o) => liveOrderRow(o, loc.locale, t.orders.status)) : null), [snapshot, loc.locale, t])

  const header = <Header titleId={titleId} intro={t.liveIntro} chip={<Chip kind="live">{screen.liveChip}</Chip>} onNavigate={onNavigate} />

  if (view.kind === 'no-account') {
    const terminals = state.terminals.length > 0
    return (
      <div className="kvd-page kvd-portfolio">
        {header}
        <SwitchNote accounts={live} />
        <Box title={t.positions.title}>
          <StateMessage
            tone="empty"
            title={terminals ? t.noActiveAccount : bar.noTerminal}
            body={terminals ? t.noActiveAccountBody : dash.noTerminalBody}
            action={
              <button type="button" className="kvd-button is-primary" onClick={() => onNavigate('account')}>
                {terminals ? t.chooseAccount : bar.connect}
              </button>
            }
          />
        </Box>
      </div>
    )
  }
  if (view.kind === 'waiting') {
    return (
      <div className="kvd-page kvd-portfolio">
        {header}
        <p className="kvd-card-status" role="status">
          {liveText.connecting}
        </p>
        <SwitchNote accounts={live} />
        <PortfolioBody summary="loading" positions="loading" orders="loading" sample={false} />
      </div>
    )
  }

  const account = view.account
  const identity = account.session.identity
  const label = accountLabel(identity)
  const lineStatus =
    view.kind === 'loading' ? t.readingSnapshot : view.kind === 'unavailable' ? common.ui.unavailable : t.readAt(loc.date(view.snapshot.readAt, TIME))
  return (
    <div className="kvd-page kvd-portfolio">
      {header}
      <SwitchNote accounts={live} />
      <p className="kvd-portfolio-line" role="status">
        <b dir="ltr">{label}</b>
        {' · '}
        <span dir="ltr">{identity.currency}</span>
        {' · '}
        {lineStatus}
      </p>
      {view.kind === 'unavailable' ? <UnavailableWarning account={account} reason={view.reason} /> : null}
      {view.kind === 'ready' && !view.current ? (
        <p className="kvd-note is-warning" role="alert">
          <WarningIcon />
          <span>{t.lastReadFailed(loc.date(view.snapshot.readAt, TIME))}</span>
        </p>
      ) : null}
      {identity.accountEnvironment === 'Real' ? <RealAccountNote label={label} /> : null}
      {view.kind === 'ready' && positions && orders ? (
        <PortfolioBody
          summary={liveSummary(account, view.snapshot)}
          positions={positions}
          orders={orders}
          sample={false}
          onClosePosition={onClosePosition}
          timeZone="UTC"
          captions={{ positions: table.liveCaption, orders: t.orders.liveCaption }}
        />
      ) : (
        <PortfolioBody
          summary={view.kind === 'loading' ? 'loading' : 'unavailable'}
          positions={view.kind === 'loading' ? 'loading' : 'unavailable'}
          orders={view.kind === 'loading' ? 'loading' : 'unavailable'}
          sample={false}
          onRetry={live.requestRefresh}
        />
      )}
    </div>
  )
}

function UnavailableWarning({ account, reason }: { account: LiveAccount; reason: 'mismatch' | 'error' }) {
  const t = useDictionary(PORTFOLIO_PAGE_TEXT)
  const code = account.error
  return (
    <div className="kvd-note is-warning" role="alert">
      <WarningIcon />
      <div className="kvd-note-body">{reason === 'mismatch' || code === null ? <span>{t.otherAccount}</span> : <ErrorText code={code} />}</div>
    </div>
  )
}

export interface PortfolioBodyProps {
  summary: Loadable<SummaryFigures>
  positions: Loadable<PositionRow[]>
  orders: Loadable<PortfolioOrder[]>
  sample: boolean
  onClosePosition?: (ticket: number) => void
  /** Given, the unavailable boxes offer a retry. */
  onRetry?: () => void
  timeZone?: string
  captions?: { positions: string; orders: string }
  /** The sample page's exposure box, between the summary and the tables. */
  extra?: ReactNode
}

export function PortfolioBody({ summary, positions, orders, sample, onClosePosition, onRetry, timeZone, captions, extra }: PortfolioBodyProps) {
  const t = useDictionary(PORTFOLIO_PAGE_TEXT)
  const table = useDictionary(PORTFOLIO_TEXT)
  const currency = typeof summary === 'object' ? summary.currency : ''
  const caption = captions ?? { positions: sample ? table.sampleCaption : table.liveCaption, orders: sample ? t.orders.sampleCaption : t.orders.liveCaption }
  const retry = onRetry ? <RetryButton onRetry={onRetry} /> : undefined
  return (
    <div className="kvd-portfolio-body">
      <SummaryCards summary={summary} />
      {extra}
      <Box title={t.positions.title} count={Array.isArray(positions) ? positions.length : undefined} note={t.positions.note} className="kvd-portfolio-positions">
        {positions === 'loading' ? (
          <LoadingRows rows={3} label={t.positions.loading} />
        ) : positions === 'unavailable' ? (
          <StateMessage tone="error" icon={<WarningIcon />} title={t.unavailable(t.positions.title)} body={t.positions.unavailableBody} action={retry} />
        ) : positions.length === 0 ? (
          <StateMessage tone="empty" title={t.positions.emptyTitle} body={t.positions.emptyBody} />
        ) : (
          <OpenPositionsTable rows={positions} currency={currency} caption={caption.positions} onClosePosition={onClosePosition} closable timeZone={timeZone} />
        )}
      </Box>
      <Box title={t.orders.title} count={Array.isArray(orders) ? orders.length : undefined} note={t.orders.note} className="kvd-portfolio-orders">
        {orders === 'loading' ? (
          <LoadingRows rows={2} label={t.orders.loading} />
        ) : orders === 'unavailable' ? (
          <StateMessage tone="error" icon={<WarningIcon />} title={t.unavailable(t.orders.title)} body={t.orders.unavailableBody} action={retry} />
        ) : orders.length === 0 ? (
          <StateMessage tone="empty" title={t.orders.emptyTitle} body={t.orders.emptyBody} />
        ) : (
          <OrdersTable rows={orders} caption={caption.orders} timeZone={timeZone} />
        )}
      </Box>
    </div>
  )
}

function SummaryCards({ summary }: { summary: Loadable<SummaryFigures> }) {
  const t = useDictionary(PORTFOLIO_PAGE_TEXT)
  const loc = useLocale()
  if (typeof summary !== 'object') {
    const status = summary
    return (
      <div className="kvd-kpis kvd-portfolio-cards">
        {[t.cards.totalEquity, t.cards.balance, t.cards.floating, t.cards.usedMargin, t.cards.freeMargin, t.cards.marginLevel].map((label) => (
          <Kpi key={label} label={label} value={null} status={status} />
        ))}
      </div>
    )
  }
  const c = summary.currency
  const money = (v: number) => loc.money(v, c)
  const margin = summary.margin > 0
  return (
    <div className="kvd-kpis kvd-portfolio-cards">
      <Kpi label={t.cards.totalEquity} value={money(summary.equity)} sub={t.cards.equitySub} highlight />
      <Kpi label={t.cards.balance} value={money(summary.balance)} sub={t.cards.accountCurrency(loc.ltr(c))} />
      <Kpi
        label={t.cards.floating}
        value={loc.signedMoney(summary.floating, c)}
        tone={toneOf(summary.floating)}
        sub={summary.positions === 0 ? t.cards.noPositions : t.cards.openPositions(summary.positions, loc.integer(summary.positions))}
      />
      <Kpi
        label={t.cards.usedMargin}
        value={money(summary.margin)}
        sub={margin ? t.cards.ofEquity(loc.fixedPct(shareOf(summary.margin, summary.equity), 1)) : t.cards.noMargin}
      />
      <Kpi label={t.cards.freeMargin} value={money(summary.freeMargin)} sub={t.cards.freeMarginSub} />
      <Kpi
        label={t.cards.marginLevel}
        value={loc.marginLevel(summary.marginLevel)}
        sub={summary.marginLevel === null ? t.cards.marginLevelNone : t.cards.marginLevelSub}
      />
    </div>
  )
}

const ORDER_COLUMNS = ['symbol', 'type', 'volume', 'entry', 'stopLoss', 'takeProfit', 'status', 'created'] as const

function OrdersTable({ rows, caption, timeZone }: { rows: readonly PortfolioOrder[]; caption: string; timeZone?: string }) {
  const t = useDictionary(PORTFOLIO_PAGE_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  const captionId = useId()
  return (
    <div className="kvd-table-wrap kvd-portfolio-order-table" role="region" aria-labelledby={captionId}>
      <table className="kvd-table">
        <caption id={captionId} className="kvd-sr">
          {caption}
        </caption>
        <thead>
          <tr>
            {ORDER_COLUMNS.map((c) => (
              <th key={c} scope="col" className={'is-' + c}>
                {t.orders.column[c]}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((o) => (
            <tr key={o.key}>
              <td className="is-symbol">
                <b dir="ltr">{o.symbol}</b>
                {o.description ? <small className="kvd-portfolio-desc">{o.description}</small> : null}
              </td>
              <td className="is-type">
                <span className={cx('kvd-side', 'is-' + o.side)}>
                  {o.side === 'buy' ? <ArrowUpIcon /> : <ArrowDownIcon />}
                  {o.typeLabel}
                </span>
              </td>
              <td className="is-volume">{loc.fixed(o.volume, 2)}</td>
              <td className="is-entry">
                {loc.fixed(o.entryPrice, o.digits)}
                {o.referencePrice !== null ? (
                  <small className="kvd-portfolio-ref">{common[o.referenceLabel] + ' ' + loc.fixed(o.referencePrice, o.digits)}</small>
                ) : null}
              </td>
              <td className="is-stopLoss"><LevelCell price={o.stopLoss} digits={o.digits} /></td>
              <td className="is-takeProfit"><LevelCell price={o.takeProfit} digits={o.digits} /></td>
              <td className="is-status">{o.statusLabel}</td>
              <td className="is-created">{o.createdAt === null ? EM_DASH : loc.date(o.createdAt, { ...SHORT, timeZone })}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  )
}

// ---- Sample page ---------------------------------------------------------------------------

export interface SamplePortfolioPageProps {
  titleId: string
  snapshot: SampleSnapshot
  onNavigate: (page: string) => void
}

export function SamplePortfolioPage({ titleId, snapshot, onNavigate }: SamplePortfolioPageProps) {
  const t = useDictionary(PORTFOLIO_PAGE_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const [scenario, setScenario] = useState<SampleScenario>('sample')
  const [retrying, setRetrying] = useState(false)
  useEffect(() => {
    if (!retrying) return
    const back = setTimeout(() => {
      setRetrying(false)
      setScenario('sample')
    }, SAMPLE_RETRY_MS)
    return () => clearTimeout(back)
  }, [retrying])
  const shown: SampleScenario = retrying ? 'loading' : scenario
  const data = useMemo(() => sampleView(snapshot, shown), [snapshot, shown])
  const retry = () => {
    setScenario('loading')
    setRetrying(true)
  }
  const status = shown === 'loading' ? 'loading' : shown === 'unavailable' ? 'unavailable' : null
  const positions = status ?? samplePositionRows({ ...snapshot, positions: data.positions })
  const orders = status ?? data.orders.map((o) => sampleOrderRow(o, common.orderType[o.type], common.orderStatus[o.status]))
  return (
    <div className="kvd-page kvd-portfolio">
      <Header titleId={titleId} intro={t.sampleIntro} chip={<Chip>{common.mockData}</Chip>} onNavigate={onNavigate} />
      <SnapshotLine status={shown === 'loading' ? 'loading' : shown === 'unavailable' ? 'failed' : 'ready'} at={SAMPLE_TIME} loadingText={t.readingSnapshot} />
      <PreviewSwitcher
        value={shown}
        options={SAMPLE_SCENARIOS.map((s) => ({ value: s, label: t.scenario[s] }))}
        onChange={(s) => {
          setRetrying(false)
          setScenario(s)
        }}
      />
      <PortfolioBody
        summary={status ?? data.summary}
        positions={positions}
        orders={orders}
        sample
        onRetry={retry}
        extra={<ExposureBox exposure={status ?? data.exposure} currency={snapshot.account.currency} />}
      />
    </div>
  )
}

function ExposureBox({ exposure, currency }: { exposure: Loadable<Exposure>; currency: string }) {
  const t = useDictionary(PORTFOLIO_PAGE_TEXT)
  const loc = useLocale()
  const e = t.exposure
  let body: ReactNode
  if (exposure === 'loading') body = <LoadingRows rows={3} label={e.loading} variant="list" />
  else if (exposure === 'unavailable') body = <StateMessage tone="error" icon={<WarningIcon />} title={t.unavailable(e.title)} body={e.unavailableBody} />
  else if (exposure.rows.length === 0) body = <StateMessage tone="empty" title={e.emptyTitle} body={e.emptyBody} />
  else {
    const buyShare = shareOf(exposure.buy, exposure.total)
    const sellShare = shareOf(exposure.sell, exposure.total)
    const pct = (v: number) => loc.fixedPct(v, 1)
    body = (
      <div className="kvd-exposure">
        <div className="kvd-exposure-split">
          <h3>{e.buyVsSell}</h3>
          <div className="kvd-exposure-bar" aria-hidden="true">
            <span className="is-buy" style={{ width: buyShare + '%' }} />
            <span className="is-sell" style={{ width: sellShare + '%' }} />
          </div>
          <dl className="kvd-exposure-legend">
            <div className="is-buy">
              <dt>{e.mix.buy}</dt>
              <dd>
                {pct(buyShare)} · {loc.money(exposure.buy, currency)}
              </dd>
            </div>
            <div className="is-sell">
              <dt>{e.mix.sell}</dt>
              <dd>
                {pct(sellShare)} · {loc.money(exposure.sell, currency)}
              </dd>
            </div>
          </dl>
          <p className="kvd-exposure-total">{e.totalNotional(loc.money(exposure.total, currency))}</p>
        </div>
        <div className="kvd-exposure-symbols">
          <h3>{e.bySymbol}</h3>
          <ul>
            {exposure.rows.map((r) => {
              const mix = r.buy > 0 && r.sell > 0 ? 'mixed' : r.buy > 0 ? 'buy' : 'sell'
              const share = shareOf(r.total, exposure.total)
              return (
                <li key={r.symbol}>
                  <b dir="ltr">{r.symbol}</b>
                  <span className={cx('kvd-exposure-mix', 'is-' + mix)}>{e.mix[mix]}</span>
                  <span className="kvd-exposure-row-bar" aria-hidden="true">
                    <span className={'is-' + mix} style={{ width: share + '%' }} />
                  </span>
                  <span className="kvd-exposure-share">{pct(share)}</span>
                  <span className="kvd-exposure-money">{loc.money(r.total, currency)}</span>
                </li>
              )
            })}
          </ul>
        </div>
      </div>
    )
  }
  return (
    <Box title={e.title} note={e.note(loc.ltr(currency))} className="kvd-portfolio-exposure">
      {body}
    </Box>
  )
}

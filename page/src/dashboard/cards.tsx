// The Dashboard's head and cards shared by its live and sample pages: important alerts,
// volatility and, live, every account of the connected terminals.
import type { CSSProperties, ReactNode } from 'react'
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary, useLocale } from '../i18n/context'
import { EM_DASH } from '../i18n/locale'
import { ArrowDownIcon, ArrowUpIcon, Box, LinkButton, PageHead, SrOnly, StateMessage, cx, toneClass, toneOf } from '../frame/kit'
import { alertText, type PlatformAlert } from '../alerts'
import {
  ACCOUNT_SCREEN_TEXT,
  LIVE_ACCOUNT_TEXT,
  EnvironmentChip,
  RowStatusChip,
  accountFigures,
  accountLabel,
  allAccountRows,
  rowSwatch,
  type LiveAccounts,
} from '../account'
import { DASHBOARD_TEXT } from './dashboardText'

/** The page head: title, the page's intro, the chip of its data and the way to the account details. */
export function DashboardHead({ titleId, intro, chip, onNavigate }: { titleId: string; intro: string; chip: ReactNode; onNavigate: (page: string) => void }) {
  const t = useDictionary(DASHBOARD_TEXT)
  const details = (
    <button type="button" className="kvd-button" onClick={() => onNavigate('account')}>
      {t.accountDetails}
    </button>
  )
  return <PageHead titleId={titleId} kicker={t.kicker} title={t.title} intro={intro} actions={<>{chip}{details}</>} />
}

/** Unread alerts shown at most. */
export const ALERTS_SHOWN = 3

export function ImportantAlerts({ alerts, onSeeAll }: { alerts: readonly PlatformAlert[]; onSeeAll: () => void }) {
  const t = useDictionary(DASHBOARD_TEXT)
  const loc = useLocale()
  const unread = alerts.filter((a) => !a.read).slice(0, ALERTS_SHOWN)
  return (
    <Box title={t.importantAlerts} className="kvd-important-alerts" action={<LinkButton label={t.seeAll} onClick={onSeeAll} />}>
      {unread.length === 0 ? (
        <StateMessage tone="empty" title={t.nothingToReview} body={t.nothingToReviewBody} />
      ) : (
        <ul className="kvd-card-list">
          {unread.map((a) => {
            const text = alertText(a, loc.locale)
            const line = [a.symbol ? loc.ltr(a.symbol) : '', text.detail].filter((p) => p !== '').join(' · ')
            return (
              <li key={a.accountKey + '|' + a.id}>
                <b>{text.title}</b>
                {line !== '' ? <span className="kvd-card-sub">{line}</span> : null}
              </li>
            )
          })}
        </ul>
      )}
    </Box>
  )
}

export interface VolatilityRow {
  symbol: string
  /** Null until the first quote. */
  bid: number | null
  digits: number
  /** Percent since the day's open; null without a quote or a day open. */
  move: number | null
}

export function VolatilityCard({ rows, action }: { rows: readonly VolatilityRow[]; action?: ReactNode }) {
  const t = useDictionary(DASHBOARD_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  return (
    <Box title={t.volatility} note={t.volatilityNote} className="kvd-volatility" action={action}>
      {rows.length > 0 ? (
        <ul className="kvd-card-list">
          {rows.map((r) => (
            <li key={r.symbol} className="kvd-volatility-row">
              <b dir="ltr">{r.symbol}</b>
              <span className="kvd-card-sub">
                {common.bid} {r.bid === null ? common.ui.loading : loc.fixed(r.bid, r.digits)}
              </span>
              {r.move === null ? (
                <span className="kvd-move">{EM_DASH}</span>
              ) : (
                <span className={cx('kvd-move', toneClass(toneOf(r.move)))}>
                  {r.move >= 0 ? <ArrowUpIcon /> : <ArrowDownIcon />}
                  {loc.signedPct(r.move)}
                </span>
              )}
            </li>
          ))}
        </ul>
      ) : null}
    </Box>
  )
}

/** Every account of every connected terminal, each in its own currency, with the way to make it active. */
export function AccountsCard({ accounts, onSeeAll }: { accounts: Pick<LiveAccounts, 'state' | 'activate'>; onSeeAll: () => void }) {
  const t = useDictionary(DASHBOARD_TEXT)
  const screen = useDictionary(ACCOUNT_SCREEN_TEXT)
  const live = useDictionary(LIVE_ACCOUNT_TEXT)
  const loc = useLocale()
  const { state } = accounts
  const rows = allAccountRows(state)
  return (
    <Box
      title={t.accounts}
      count={rows.length}
      note={t.accountsNote}
      className="kvd-accounts-card"
      action={<LinkButton label={t.seeAll} onClick={onSeeAll} />}
    >
      <ul className="kvd-card-list">
        {rows.map((row, i) => {
          const identity = row.live?.session.identity
          const label = loc.ltr(accountLabel(row))
          const figures = row.live && !row.live.mismatch ? accountFigures(row.live.session, row.live.snapshot) : null
          const isActive = row.key === state.activeKey
          const isTarget = state.switching?.key === row.key
          return (
            <li key={row.key} className="kvd-accounts-row">
              <span className="kvd-swatch" style={{ '--swatch': rowSwatch(i) } as CSSProperties} aria-hidden="true" />
              <span className="kvd-accounts-who">
                <b dir="ltr">{'#' + row.login}</b>
                <span className="kvd-card-sub" dir="ltr">
                  {row.server + (identity ? ' · ' + identity.company : '')}
                </span>
              </span>
              <EnvironmentChip row={row} />
              <RowStatusChip state={state} row={row} />
              {figures ? (
                <span className="kvd-accounts-figures">
                  <b>{loc.money(figures.equity, figures.currency)}</b>
                  <span className={cx('kvd-card-sub', toneClass(toneOf(figures.floating)))}>
                    {t.floating(loc.signedMoney(figures.floating, figures.currency))}
                  </span>
                </span>
              ) : null}
              <span className="kvd-accounts-action">
                {isActive ? (
                  <span className="kvd-active-mark">{screen.active}</span>
                ) : (
                  <button type="button" className="kvd-button" disabled={!!state.switching} onClick={() => accounts.activate(row.key)}>
                    {isTarget ? live.switching : screen.makeActive}
                    {' '}
                    <SrOnly>{label}</SrOnly>
                  </button>
                )}
              </span>
            </li>
          )
        })}
      </ul>
    </Box>
  )
}

// The cards and small pieces of the Journal & Analytics screen, shared by its live and sample
// pages: headline figures, comparisons, period bars with their drawer, the per-symbol list and
// the side and status chips. They format and translate; they read no data of their own.
import { createContext, useContext, useId, useRef, useState, type ReactNode } from 'react'
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary, useLocale } from '../i18n/context'
import { EM_DASH } from '../i18n/locale'
import { ArrowDownIcon, ArrowUpIcon, Box, ChevronDownIcon, DrawerCloseButton, cx, toneClass, toneOf, useDrawerDismiss } from '../frame/kit'
import type { TradeStatus } from '../frame/money'
import { UNBOUNDED, type GroupStats, type TradeRecords } from './analytics'
import { DAY_LABEL, TRADE_TIME, barHeight, barWidth, periodGroups, type PeriodGroup } from './journalFormat'
import { JOURNAL_TEXT } from './journalText'

/**
 * The time zone trade times are shown in: the live page shows the terminal's own clock (its deal
 * times are server time), the sample page this computer's.
 */
export const TradeTimeZone = createContext<string | undefined>(undefined)

/** Formats a trade time (short month, day, hours and minutes) in the page's trade time zone. */
export function useTradeTime(): (time: number) => string {
  const loc = useLocale()
  const timeZone = useContext(TradeTimeZone)
  return (time) => loc.date(time, timeZone ? { ...TRADE_TIME, timeZone } : TRADE_TIME)
}

export function SideBadge({ side }: { side: 'buy' | 'sell' }) {
  const common = useDictionary(COMMON_TEXT)
  return (
    <span className={cx('kvd-j-side', side === 'buy' ? 'is-buy' : 'is-sell')}>
      {side === 'buy' ? <ArrowUpIcon /> : <ArrowDownIcon />}
      <span>{common.side[side]}</span>
    </span>
  )
}

export const statusTone = (status: TradeStatus) => (status === 'Win' ? 'up' : status === 'Loss' ? 'down' : 'neutral')

export function StatusChip({ status }: { status: TradeStatus }) {
  const t = useDictionary(JOURNAL_TEXT)
  return <span className={cx('kvd-j-status', toneClass(statusTone(status)))}>{t.status[status]}</span>
}

function Figure({ label, value, tone, sub }: { label: string; value: string; tone?: string; sub: string }) {
  return (
    <div className="kvd-j-figure">
      <span className="kvd-j-figure-label">{label}</span>
      <bdi className={cx('kvd-j-figure-value', tone && 'kvd-t-' + tone)}>{value}</bdi>
      <span className="kvd-j-figure-sub">{sub}</span>
    </div>
  )
}

export interface HeadlinesProps {
  currency: string
  totalPl: number
  count: number
  maxDrawdown: number
  drawdownSub: string
  /** Null shows "—". */
  winRate: number | null
  wins: number
  losses: number
  /** Null shows "—", unbounded "∞". */
  profitFactor: number | typeof UNBOUNDED | null
}

export function Headlines({ currency, totalPl, count, maxDrawdown, drawdownSub, winRate, wins, losses, profitFactor }: HeadlinesProps) {
  const t = useDictionary(JOURNAL_TEXT)
  const loc = useLocale()
  const factor = profitFactor === null ? EM_DASH : profitFactor === UNBOUNDED ? '∞' : loc.fixed(profitFactor, 2)
  return (
    <div className="kvd-j-headlines">
      <div className="kvd-j-headline-box">
        <Figure
          label={t.metrics.totalPl}
          value={loc.signedMoney(totalPl, currency)}
          tone={toneOf(totalPl)}
          sub={t.closedCount(count, loc.integer(count))}
        />
        <Figure label={t.metrics.maxDrawdown} value={loc.money(maxDrawdown, currency)} sub={drawdownSub} />
      </div>
      <div className="kvd-j-headline-box">
        <Figure
          label={t.metrics.winRate}
          value={winRate === null ? EM_DASH : loc.fixedPct(winRate, 1)}
          sub={t.winsLosses(wins, loc.integer(wins), losses, loc.integer(losses))}
        />
        <Figure label={t.metrics.profitFactor} value={factor} sub={t.metrics.profitFactorSub} />
      </div>
    </div>
  )
}

export interface ComparisonsProps {
  currency: string
  bySide: readonly (GroupStats & { side: string })[]
  records: TradeRecords
  /** Null shows "—". */
  averageWin: number | null
  averageLoss: number | null
}

function Pair({ children }: { children: ReactNode }) {
  return <div className="kvd-j-pair">{children}</div>
}

function Cell({ label, value, tone, detail }: { label: string; value: string; tone?: string | null; detail?: string }) {
  return (
    <div className="kvd-j-compare">
      <span className="kvd-j-compare-label">{label}</span>
      <bdi className={cx('kvd-j-compare-value', tone && 'kvd-t-' + tone)}>{value}</bdi>
      {detail !== undefined ? <span className="kvd-j-compare-detail">{detail}</span> : null}
    </div>
  )
}

export function Comparisons({ currency, bySide, records, averageWin, averageLoss }: ComparisonsProps) {
  const t = useDictionary(JOURNAL_TEXT)
  const loc = useLocale()
  const side = (s: 'buy' | 'sell', label: string) => {
    const g = bySide.find((x) => x.side === s)
    return (
      <Cell
        label={label}
        value={g ? loc.signedMoney(g.totalPl, currency) : EM_DASH}
        tone={g ? toneOf(g.totalPl) : null}
        detail={t.groupLine(g?.trades ?? 0, loc.integer(g?.trades ?? 0), g ? loc.fixedPct(g.winRate, 0) : EM_DASH)}
      />
    )
  }
  const record = (v: number | null) => (v === null ? EM_DASH : loc.signedMoney(v, currency))
  const run = (label: string, r: TradeRecords['winningRun']) => (
    <Cell
      label={label}
      value={r.count === 0 ? EM_DASH : loc.signedMoney(r.totalPl, currency)}
      tone={r.count === 0 ? null : toneOf(r.totalPl)}
      detail={t.closedCount(r.count, loc.integer(r.count))}
    />
  )
  return (
    <Box title={t.cards.comparisons} className="kvd-j-comparisons">
      <Pair>
        <Cell label={t.metrics.averageWin} value={averageWin === null ? EM_DASH : loc.money(averageWin, currency)} tone={averageWin === null ? null : 'up'} />
        <Cell label={t.metrics.averageLoss} value={averageLoss === null ? EM_DASH : loc.money(averageLoss, currency)} tone={averageLoss === null ? null : 'down'} />
      </Pair>
      <Pair>
        {side('buy', t.cards.totalBuy)}
        {side('sell', t.cards.totalSell)}
      </Pair>
      <Pair>
        <Cell label={t.cards.largestWin} value={record(records.largestWin)} tone={records.largestWin === null ? null : 'up'} />
        <Cell label={t.cards.largestLoss} value={record(records.largestLoss)} tone={records.largestLoss === null ? null : 'down'} />
      </Pair>
      <Pair>
        {run(t.cards.winStreak, records.winningRun)}
        {run(t.cards.lossStreak, records.losingRun)}
      </Pair>
    </Box>
  )
}

/** What the period bars and their drawer read of a trade. */
export interface PeriodTrade {
  id: string
  symbol: string
  side: 'buy' | 'sell'
  profit: number
  openedAt: number | null
  closedAt: number
  openPrice: number | null
  closePrice: number
  /** Only sample trades carry one. */
  stopLoss?: number | null
}

const UTC_DAY: Intl.DateTimeFormatOptions = { ...DAY_LABEL, timeZone: 'UTC' }
const UTC_MONTH: Intl.DateTimeFormatOptions = { month: 'short', year: 'numeric', timeZone: 'UTC' }

function usePeriodLabel() {
  const loc = useLocale()
  return (g: PeriodGroup<unknown>) => {
    if (g.kind === 'day') return loc.date(g.start, UTC_DAY)
    if (g.kind === 'week') return loc.date(g.start, UTC_DAY) + ' – ' + loc.date(g.end - 86_400_000, UTC_DAY)
    return loc.date(g.start, UTC_MONTH)
  }
}

/** |close − open| ÷ |open − stop loss| with two decimals, for a trade that carries a stop loss. */
export function riskToReward(trade: Pick<PeriodTrade, 'openPrice' | 'closePrice' | 'stopLoss'>): number | null {
  if (trade.stopLoss === undefined || trade.stopLoss === null || trade.openPrice === null) return null
  const stop = Math.abs(trade.openPrice - trade.stopLoss)
  return stop === 0 ? null : Math.abs(trade.closePrice - trade.openPrice) / stop
}

export function PeriodBars<T extends PeriodTrade>({ trades, currency }: { trades: readonly T[]; currency: string }) {
  const t = useDictionary(JOURNAL_TEXT)
  const loc = useLocale()
  const label = usePeriodLabel()
  const groups = periodGroups(trades)
  const [open, setOpen] = useState<number | null>(null)
  const largest = groups.reduce((m, g) => Math.max(m, Math.abs(g.profit)), 0)
  const shown = open === null ? undefined : groups.find((g) => g.start === open)
  return (
    <Box title={t.cards.daily} className="kvd-j-period">
      {/* The bars are buttons, so the group keeps them reachable where an image would hide them. */}
      <div className="kvd-j-bars" role="group" aria-label={t.barsAria} dir="ltr">
        {groups.map((g) => (
          <button
            key={g.start}
            type="button"
            data-drawer-trigger=""
            aria-pressed={open === g.start}
            className={cx('kvd-j-bar', g.profit >= 0 ? 'is-up' : 'is-down')}
            onClick={() => setOpen((o) => (o === g.start ? null : g.start))}
          >
            <bdi className="kvd-j-bar-value">{loc.signedMoney(g.profit, currency)}</bdi>
            <span className="kvd-j-bar-track">
              <span className="kvd-j-bar-fill" style={{ height: barHeight(g.profit, largest) + '%' }} />
            </span>
            <span className="kvd-j-bar-label">{label(g)}</span>
          </button>
        ))}
      </div>
      {shown ? <PeriodDrawer group={shown} label={label(shown)} currency={currency} onClose={() => setOpen(null)} /> : null}
    </Box>
  )
}

export function PeriodDrawer<T extends PeriodTrade>({ group, label, currency, onClose }: { group: PeriodGroup<T>; label: string; currency: string; onClose: () => void }) {
  const t = useDictionary(JOURNAL_TEXT)
  const loc = useLocale()
  const time = useTradeTime()
  const ref = useRef<HTMLElement | null>(null)
  const headingId = useId()
  useDrawerDismiss(ref, onClose, true)
  const n = group.trades.length
  return (
    <aside ref={ref} className="kvd-j-drawer kvd-j-period-drawer" aria-label={t.drawer.aria}>
      <header className="kvd-j-drawer-head">
        <div className="kvd-j-drawer-title">
          <h2 id={headingId}>{label}</h2>
          <p className="kvd-j-period-result">
            <span aria-hidden="true">{group.profit >= 0 ? '↑' : '↓'}</span>{' '}
            <bdi className={toneClass(group.profit > 0 ? 'up' : group.profit < 0 ? 'down' : null)}>{loc.signedMoney(group.profit, currency)}</bdi>{' '}
            {/* These words and the heads below stay English in every language. */}
            <span lang="en">{n + ' ' + (n === 1 ? 'trade' : 'trades')}</span>
          </p>
        </div>
        <DrawerCloseButton label={t.drawer.close} onClose={onClose} />
      </header>
      <table className="kvd-j-period-table" aria-labelledby={headingId}>
        <thead lang="en">
          <tr>
            <th scope="col">Symbol</th>
            <th scope="col">Entry</th>
            <th scope="col">Exit</th>
            <th scope="col">R:R</th>
            <th scope="col">P/L</th>
          </tr>
        </thead>
        <tbody>
          {group.trades.map((trade) => {
            const rr = riskToReward(trade)
            return (
              <tr key={trade.id}>
                <td>
                  <b dir="ltr">{trade.symbol}</b> <SideBadge side={trade.side} />
                </td>
                <td>{trade.openedAt === null ? EM_DASH : time(trade.openedAt)}</td>
                <td>{time(trade.closedAt)}</td>
                <td>{rr === null ? EM_DASH : loc.fixed(rr, 2)}</td>
                <td className={toneClass(toneOf(trade.profit))}>
                  <bdi>{loc.signedMoney(trade.profit, currency)}</bdi>
                </td>
              </tr>
            )
          })}
        </tbody>
      </table>
    </aside>
  )
}

export interface SymbolRow {
  key: string
  label: string
  trades: number
  totalPl: number
  winRate: number
}

/** Rows listed while the box is closed. */
export const SYMBOL_ROWS_CLOSED = 5

export function SymbolPerformance({ rows, currency, defaultOpen = false }: { rows: readonly SymbolRow[]; currency: string; defaultOpen?: boolean }) {
  const t = useDictionary(JOURNAL_TEXT)
  const loc = useLocale()
  const [open, setOpen] = useState(defaultOpen)
  const largest = rows.reduce((m, r) => Math.max(m, Math.abs(r.totalPl)), 0)
  const shown = open ? rows : rows.slice(0, SYMBOL_ROWS_CLOSED)
  const toggleLabel = open ? t.cards.collapse : t.cards.expand
  // The toggle only shows where it changes something.
  const toggle =
    rows.length > SYMBOL_ROWS_CLOSED ? (
      <button type="button" className="kvd-j-toggle" aria-expanded={open} aria-label={toggleLabel} title={toggleLabel} onClick={() => setOpen((o) => !o)}>
        <ChevronDownIcon />
      </button>
    ) : undefined
  return (
    <Box title={t.cards.bySymbol} className={cx('kvd-j-collapsible', 'kvd-j-symbols', !open && 'is-collapsed')} action={toggle}>
      <ul className="kvd-j-symbol-list">
        {shown.map((r) => (
          <li key={r.key} className="kvd-j-symbol-row">
            <span className="kvd-j-symbol-name">
              <b dir="ltr">{r.label}</b>
              <span className="kvd-j-symbol-sub">{t.groupLine(r.trades, loc.integer(r.trades), loc.fixedPct(r.winRate, 0))}</span>
            </span>
            <bdi className={cx('kvd-j-symbol-total', toneClass(toneOf(r.totalPl)))}>{loc.signedMoney(r.totalPl, currency)}</bdi>
            <span className="kvd-j-symbol-bar" aria-hidden="true">
              <span className={cx('kvd-j-symbol-fill', r.totalPl >= 0 ? 'is-up' : 'is-down')} style={{ width: barWidth(r.totalPl, largest) + '%' }} />
            </span>
          </li>
        ))}
      </ul>
    </Box>
  )
}

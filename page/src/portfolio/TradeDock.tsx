// The trading workspace's dock: the Trade view (positions, orders, summary, close and cancel) and
// the History view (closed positions and balance operations of a range), resizable from its top.
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type CSSProperties, type DOMAttributes, type KeyboardEvent, type PointerEvent, type ReactNode } from 'react'
import { ACCOUNT_SCREEN_TEXT } from '../account'
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary, useLocale } from '../i18n/context'
import { EM_DASH, type Locale } from '../i18n/locale'
import { Chip, CrossIcon, SegmentedControl, SrOnly, cx, toneClass, toneOf } from '../frame/kit'
import { brokerOffsetStore, displayTimeOptions, timeDisplayStore, toDisplayTime } from '../market'
import { JOURNAL_RANGES, type JournalRange, type JournalRangeAction, type JournalRangeKind } from '../journal'
import { GripHead, ResetScaleButton } from './ColumnGrip'
import { useTableColumns, type ColumnOf, type ColumnTable } from './columnWidths'
import { dockKeyHeight, shownDockHeight, type DockBounds, type DockPanelState } from './dockPanel'
import { DOCK_TEXT, PROVISIONAL_FLOATING_TITLE, QUOTE_TITLES, type DockText } from './dockText'
import type { HistoryRow, RowMoney } from './historyRows'
import { orderTypeSide } from './historyRows'
import type { HistoryView } from './historyView'
import { cancelStatusLine, closeStatusLine, type CancelResult, type ClosingTicketSet, type CloseResult, type StatusLine, type TicketStatus } from './orderStatus'
import { PORTFOLIO_TEXT } from './portfolioText'
import type { DockOrder, DockPosition, TradeData, TradeView } from './tradeView'
import './dock.css'

/** A symbol's digits, else the most decimals among the values. */
export type DigitsOf = (symbol: string, ...values: (number | null)[]) => number

/** The order actions of the live account, from the accounts store. */
export interface DockOrderActions {
  onClosePosition?: (ticket: number) => void
  onCloseAllPositions?: () => void
  onCancelOrder?: (ticket: number) => void
  closeStatus?: TicketStatus<CloseResult> | null
  cancelStatus?: TicketStatus<CancelResult> | null
  closingTickets?: ClosingTicketSet | null
}

/** The handlers a hold button gets in place of its click. */
export type HoldHandlers = DOMAttributes<HTMLButtonElement> & { 'data-hold-hint'?: string }
/** Handlers of one hold button (hold-to-confirm); a plain click otherwise. */
export type HoldBinder = (key: string, action: () => void) => HoldHandlers

export interface TradeDockProps {
  panel: DockPanelState
  bounds: DockBounds
  onResize: (height: number) => void
  onClose: () => void
  trade: TradeView
  history: HistoryView
  /** The open action of a history row's journal, or nothing. */
  journalAction?: (row: HistoryRow) => (() => void) | null
  filter: JournalRange
  onFilter: (action: JournalRangeAction) => void
  orders?: DockOrderActions
  /** The active account's key; statuses of other accounts are not shown. */
  activeKey?: string | null
  /** In hold mode, binds the close buttons to the hold; without it a click closes. */
  hold?: HoldBinder | null
  digitsOf: DigitsOf
  source: 'live' | 'sample'
  id?: string
}

/** Rows a table shows at first and adds per "Show more". */
export const DOCK_ROW_STEP = 100
/** How long a new position is marked as opening. */
export const OPENING_MS = 220
export const STATUS_FADE_MS = 2600
export const STATUS_GONE_MS = 3000

const TIME: Intl.DateTimeFormatOptions = {
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
  hourCycle: 'h23',
}
const DATE: Intl.DateTimeFormatOptions = { year: 'numeric', month: 'short', day: 'numeric' }

/** Times in the page's chosen display (broker or local), following its stores. */
function useTimeFormat(loc: Locale) {
  const mode = useSyncExternalStore(timeDisplayStore.subscribe, timeDisplayStore.get, timeDisplayStore.get)
  const offset = useSyncExternalStore(brokerOffsetStore.subscribe, brokerOffsetStore.get, brokerOffsetStore.get)
  return useMemo(() => {
    const at = (options: Intl.DateTimeFormatOptions) => (t: number | null) =>
      t === null || !(t > 0) ? EM_DASH : loc.date(toDisplayTime(t), displayTimeOptions(options))
    return { time: at(TIME), date: at(DATE), mode, offset }
  }, [loc, mode, offset])
}

const hasData = (v: TradeView): v is Extract<TradeView, { data: TradeData }> => v.kind === 'ready' || v.kind === 'stale'

export function TradeDock(props: TradeDockProps) {
  const { panel, bounds, onResize, onClose, trade, source, id } = props
  const t = useDictionary(DOCK_TEXT)
  const screen = useDictionary(ACCOUNT_SCREEN_TEXT)
  const loc = useLocale()
  const view = panel.open
  if (view === null) return null
  const title = t.title[view]
  const height = shownDockHeight(panel.height, bounds)
  const chip = source === 'sample' ? t.chip.sample : view === 'trade' ? screen.liveChip : t.chip.readOnly
  const data = view === 'trade' && hasData(trade) ? trade.data : null
  const live = source === 'live'
  const closeAll = props.orders?.onCloseAllPositions
  const offersCloseAll = view === 'trade' && live && trade.kind === 'ready' && !!closeAll && trade.data.positions.length > 0
  const summary = data?.summary
  return (
    <section className="kvd-dock" id={id} dir={loc.dir} aria-label={t.panelLabel(title)} style={{ height }} data-view={view}>
      <ResizeHandle height={height} bounds={bounds} onResize={onResize} label={t.resizePanel} />
      <header className="kvd-dock-head">
        <h2 className="kvd-dock-title">{title}</h2>
        <Chip kind={source === 'sample' ? undefined : 'live'}>{chip}</Chip>
        {summary ? (
          <dl className="kvd-dock-summary">
            <div>
              <dt>{t.summary.equity}</dt>
              <dd>{loc.money(summary.equity, summary.currency)}</dd>
            </div>
            <div>
              <dt>{t.summary.freeMargin}</dt>
              <dd>{loc.money(summary.freeMargin, summary.currency)}</dd>
            </div>
            <div title={summary.floatingSource === 'provisional' ? PROVISIONAL_FLOATING_TITLE : undefined} data-source={summary.floatingSource}>
              <dt>{t.summary.floating}</dt>
              <dd className={toneClass(toneOf(summary.floating))}>{loc.signedMoney(summary.floating, summary.currency)}</dd>
            </div>
          </dl>
        ) : null}
        <span className="kvd-dock-gap" />
        {offersCloseAll && closeAll ? <CloseAllButton onCloseAll={closeAll} hold={props.hold} label={t.closeAll} title={t.closeAllTitle} /> : null}
        <button type="button" className="kvd-icon-button kvd-dock-close" title={t.closePanel} aria-label={t.closePanel} onClick={onClose}>
          <CrossIcon />
        </button>
      </header>
      <div className="kvd-dock-body">{view === 'trade' ? <TradeBody {...props} /> : <HistoryBody {...props} />}</div>
    </section>
  )
}

function CloseAllButton({ onCloseAll, hold, label, title }: { onCloseAll: () => void; hold?: HoldBinder | null; label: string; title: string }) {
  const handlers = hold ? hold('closeAll', onCloseAll) : { onClick: onCloseAll }
  return (
    <button type="button" className="kvd-button kvd-close-all" title={title} {...handlers}>
      {label}
    </button>
  )
}

function ResizeHandle({ height, bounds, onResize, label }: { height: number; bounds: DockBounds; onResize: (h: number) => void; label: string }) {
  const drag = useRef<{ pointer: number; y: number; height: number } | null>(null)
  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0 || !e.isPrimary) return
    e.preventDefault()
    drag.current = { pointer: e.pointerId, y: e.clientY, height }
    e.currentTarget.setPointerCapture?.(e.pointerId)
  }
  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    const d = drag.current
    if (!d || d.pointer !== e.pointerId) return
    onResize(shownDockHeight(d.height + (d.y - e.clientY), bounds))
  }
  const end = (e: PointerEvent<HTMLDivElement>) => {
    if (drag.current?.pointer !== e.pointerId) return
    drag.current = null
    if (e.currentTarget.hasPointerCapture?.(e.pointerId)) e.currentTarget.releasePointerCapture(e.pointerId)
  }
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    const next = dockKeyHeight(e.key, height, bounds)
    if (next === null) return
    e.preventDefault()
    onResize(next)
  }
  return (
    <div
      className="kvd-dock-resize"
      role="separator"
      aria-orientation="horizontal"
      aria-label={label}
      aria-valuemin={bounds.min}
      aria-valuemax={bounds.max}
      aria-valuenow={height}
      tabIndex={0}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={end}
      onPointerCancel={end}
      onKeyDown={onKeyDown}
    />
  )
}

function Note({ tone, children, alert }: { tone: 'info' | 'warn' | 'error'; children: ReactNode; alert?: boolean }) {
  return (
    <p className={cx('kvd-dock-note', 'is-' + tone)} role={alert ? 'alert' : 'status'}>
      {children}
    </p>
  )
}

// ---- Trade view ----------------------------------------------------------------------------

function TradeBody({ trade, orders, activeKey, hold, digitsOf, source }: TradeDockProps) {
  const t = useDictionary(DOCK_TEXT)
  const loc = useLocale()
  const fmt = useTimeFormat(loc)
  switch (trade.kind) {
    case 'waiting':
      return <Note tone="info">{t.state.waiting}</Note>
    case 'no-account':
      return <Note tone="info">{t.state.noAccount}</Note>
    case 'loading':
      return <Note tone="info">{t.state.loading}</Note>
    case 'mismatch':
      return <Note tone="error" alert>{t.state.mismatch}</Note>
    case 'disconnected':
      return <Note tone="error" alert>{t.state.disconnected}</Note>
    case 'unavailable':
      return (
        <Note tone="error" alert>
          {t.state.unavailable + ' ' + t.error(loc.ltr(trade.code))}
        </Note>
      )
  }
  const data = trade.data
  const actionable = trade.kind === 'ready' && source === 'live'
  const statusOk = (s: { accountKey: string } | null | undefined) => !!s && (activeKey === undefined || s.accountKey === activeKey)
  const closing = orders?.closingTickets && (activeKey === undefined || orders.closingTickets.accountKey === activeKey) ? orders.closingTickets.tickets : null
  return (
    <>
      {trade.kind === 'stale' ? (
        <Note tone="warn" alert>
          {(trade.reason === 'disconnected' ? t.stale.disconnected(fmt.time(data.readAt)) : t.stale.error(fmt.time(data.readAt))) +
            (trade.reason === 'error' ? ' ' + t.error(loc.ltr(trade.code)) : '')}
        </Note>
      ) : null}
      {statusOk(orders?.closeStatus) ? <StatusLineView line={closeStatusLine(orders!.closeStatus!, t, loc)} /> : null}
      {statusOk(orders?.cancelStatus) ? <StatusLineView line={cancelStatusLine(orders!.cancelStatus!, t, loc)} /> : null}
      <PositionsTable
        rows={data.positions}
        currency={data.summary.currency}
        digitsOf={digitsOf}
        sample={source === 'sample'}
        closing={closing}
        onClose={actionable ? orders?.onClosePosition : undefined}
        hold={hold}
      />
      <OrdersTable rows={data.orders} digitsOf={digitsOf} onCancel={actionable ? orders?.onCancelOrder : undefined} />
    </>
  )
}

/** A status line; a finished request's info line fades from 2.6 s and is gone at 3 s. */
function StatusLineView({ line }: { line: StatusLine }) {
  const [phase, setPhase] = useState<{ key: string; step: 'shown' | 'fading' | 'gone' }>({ key: line.key, step: 'shown' })
  const step = phase.key === line.key ? phase.step : 'shown'
  useEffect(() => {
    setPhase({ key: line.key, step: 'shown' })
    if (!line.fades) return
    const fade = setTimeout(() => setPhase({ key: line.key, step: 'fading' }), STATUS_FADE_MS)
    const gone = setTimeout(() => setPhase({ key: line.key, step: 'gone' }), STATUS_GONE_MS)
    return () => {
      clearTimeout(fade)
      clearTimeout(gone)
    }
  }, [line.key, line.fades])
  if (step === 'gone') return null
  const alert = line.tone !== 'info'
  return (
    <p className={cx('kvd-dock-status', 'is-' + line.tone, step === 'fading' && 'is-fading')} role={alert ? 'alert' : 'status'}>
      <span>{line.text}</span>
      {line.detail ? <span className="kvd-dock-status-detail">{line.detail}</span> : null}
    </p>
  )
}

interface Column<R> {
  key: string
  label: string
  cell: (row: R) => ReactNode
  title?: (row: R) => string | undefined
  data?: (row: R) => string | undefined
}

/** Same values, field by field: a row rebuilt from an unchanged position is not drawn again. */
function sameRow(a: object, b: object): boolean {
  if (a === b) return true
  const ka = Object.keys(a)
  if (ka.length !== Object.keys(b).length) return false
  for (const k of ka) if (!Object.is((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k])) return false
  return true
}

interface DockRowProps {
  row: { key: string }
  columns: readonly Column<{ key: string }>[]
  className?: string
}

const DockRow = memo(
  function DockRow({ row, columns, className }: DockRowProps) {
    return (
      <div role="row" className={className ? 'kvd-dock-grid-row ' + className : 'kvd-dock-grid-row'}>
        {columns.map((c) => (
          <div role="cell" key={c.key} className={'is-' + c.key} title={c.title?.(row)} data-status={c.data?.(row)}>
            {c.cell(row)}
          </div>
        ))}
      </div>
    )
  },
  (a, b) => a.columns === b.columns && a.className === b.className && sameRow(a.row, b.row),
)

interface DockTableProps<R extends { key: string }, T extends ColumnTable> {
  table: T
  name: string
  caption: string
  rows: readonly R[]
  columns: readonly (Column<R> & { key: ColumnOf<T> })[]
  empty: string
  rowClass?: (row: R) => string | undefined
  /** Shows the name with its count and the Reset Scale tool. */
  heading?: boolean
  /** Extra tools in the heading, before Reset Scale. */
  tools?: ReactNode
  limit?: boolean
}

function DockTable<R extends { key: string }, T extends ColumnTable>({ table, name, caption, rows, columns, empty, rowClass, heading = true, tools, limit = true }: DockTableProps<R, T>) {
  const t = useDictionary(DOCK_TEXT)
  const loc = useLocale()
  const keys = useMemo(() => columns.map((c) => c.key), [columns])
  const widths = useTableColumns(table, keys)
  const [shown, setShown] = useState(DOCK_ROW_STEP)
  const visible = limit ? rows.slice(0, shown) : rows
  const more = rows.length - visible.length
  return (
    <section className={cx('kvd-dock-table', 'is-' + table)} aria-label={caption}>
      {heading ? (
        <div className="kvd-dock-table-head">
          <h3>{name}</h3>
          <span className="kvd-dock-count">
            <SrOnly>{t.rows}</SrOnly>
            {loc.integer(rows.length)}
          </span>
          <span className="kvd-dock-gap" />
          {tools}
          <ResetScaleButton onReset={widths.reset} />
        </div>
      ) : null}
      {rows.length === 0 ? (
        <p className="kvd-dock-empty">{empty}</p>
      ) : (
        <div className="kvd-dock-scroll">
          {/* A grid of rows, each its own layout boundary, so a quote redraws only its rows. */}
          <div className="kvd-dock-grid" role="table" aria-label={caption} data-col-table="" style={{ '--kvd-dock-cols': widths.widths.map((w) => 'minmax(0, ' + w + 'fr)').join(' ') } as CSSProperties}>
            <div role="rowgroup">
              <div role="row" className="kvd-dock-grid-head">
                {columns.map((c, i) => (
                  <GripHead key={c.key} as="div" label={c.label} index={i} widths={widths.widths} rtl={false} onWidth={(w) => widths.setWidth(c.key, w)} className={'is-' + c.key} />
                ))}
              </div>
            </div>
            <div role="rowgroup">
              {visible.map((row) => (
                <DockRow key={row.key} row={row} columns={columns as readonly Column<{ key: string }>[]} className={rowClass?.(row)} />
              ))}
            </div>
          </div>
          {more > 0 ? (
            <button type="button" className="kvd-button kvd-show-more" onClick={() => setShown((n) => n + DOCK_ROW_STEP)}>
              {t.showMore(loc.integer(more))}
            </button>
          ) : null}
        </div>
      )}
    </section>
  )
}

const price = (loc: Locale, value: number | null, digits: number) => (value === null ? EM_DASH : loc.fixed(value, digits))

/** Keys of positions that first appeared less than 220 ms ago (none on the first render). */
function useOpeningKeys(keys: readonly string[], now: () => number): ReadonlySet<string> {
  const seen = useRef<Map<string, number> | null>(null)
  const [, rerender] = useState(0)
  const joined = keys.join('\n')
  const opening = useMemo(() => {
    const at = now()
    const first = seen.current === null
    const before = seen.current ?? new Map<string, number>()
    const next = new Map<string, number>()
    const out = new Set<string>()
    for (const k of joined === '' ? [] : joined.split('\n')) {
      const since = before.get(k) ?? (first ? -Infinity : at)
      next.set(k, since)
      if (at - since < OPENING_MS) out.add(k)
    }
    seen.current = next
    return out
  }, [joined, now])
  useEffect(() => {
    if (opening.size === 0) return
    const end = setTimeout(() => rerender((n) => n + 1), OPENING_MS)
    return () => clearTimeout(end)
  }, [opening])
  const at = now()
  return new Set([...opening].filter((k) => at - (seen.current?.get(k) ?? -Infinity) < OPENING_MS))
}

const POSITION_COLUMNS = ['ticket', 'time', 'symbol', 'side', 'volume', 'open', 'current', 'sl', 'tp', 'profit'] as const
const ORDER_COLUMNS = ['ticket', 'time', 'symbol', 'type', 'volume', 'price', 'current', 'sl', 'tp', 'status', 'profit'] as const

function PositionsTable({
  rows,
  currency,
  digitsOf,
  sample,
  closing,
  onClose,
  hold,
}: {
  rows: readonly DockPosition[]
  currency: string
  digitsOf: DigitsOf
  sample: boolean
  closing: ReadonlySet<number> | null
  onClose?: (ticket: number) => void
  hold?: HoldBinder | null
}) {
  const t = useDictionary(DOCK_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  const fmt = useTimeFormat(loc)
  const opening = useOpeningKeys(
    rows.map((r) => r.key),
    Date.now,
  )
  // The rows stay drawn while only the callbacks' identities change.
  const latest = useRef({ onClose, hold })
  latest.current = { onClose, hold }
  const canClose = !!onClose
  const holds = !!hold
  const columns = useMemo(() => {
    const close = canClose ? (ticket: number) => latest.current.onClose?.(ticket) : undefined
    const bind: HoldBinder | null = holds ? (key, action) => latest.current.hold?.(key, action) ?? { onClick: action } : null
    const digits = (r: DockPosition) => digitsOf(r.symbol, r.openPrice, r.currentPrice, r.sl, r.tp)
    // A live quote status always comes with a live price.
    const currentStatus = (r: DockPosition) => r.quoteStatus
    const profitStatus = (r: DockPosition) => (r.profitSource === 'provisional' ? 'provisional' : r.quoteStatus)
    const cells: Record<(typeof POSITION_COLUMNS)[number], Omit<Column<DockPosition>, 'key' | 'label'>> = {
      ticket: { cell: (r) => <span dir="ltr">{r.ticket ?? EM_DASH}</span> },
      time: { cell: (r) => fmt.time(r.openedAt) },
      symbol: { cell: (r) => <b dir="ltr">{r.symbol}</b> },
      side: { cell: (r) => <span className={cx('kvd-side', 'is-' + r.side)}>{common.side[r.side]}</span> },
      volume: { cell: (r) => loc.fixed(r.volume, 2) },
      open: { cell: (r) => price(loc, r.openPrice, digits(r)) },
      current: {
        cell: (r) => price(loc, r.currentPrice, digits(r)),
        data: sample ? undefined : currentStatus,
        title: sample ? undefined : (r) => QUOTE_TITLES[currentStatus(r)],
      },
      sl: { cell: (r) => price(loc, r.sl, digits(r)) },
      tp: { cell: (r) => price(loc, r.tp, digits(r)) },
      profit: {
        data: sample ? undefined : profitStatus,
        title: sample ? undefined : (r) => QUOTE_TITLES[profitStatus(r)],
        cell: (r) => (
          <span className="kvd-pl-cell">
            <span className={toneClass(toneOf(r.profit))}>{loc.signedMoney(r.profit, currency)}</span>
            <PositionCloseButton row={r} onClose={close} hold={bind} />
          </span>
        ),
      },
    }
    return POSITION_COLUMNS.map((key) => ({ key, label: t.positions[key], ...cells[key] }))
  }, [t, common, loc, fmt, digitsOf, currency, sample, canClose, holds])
  return (
    <DockTable
      table="positions"
      name={t.tables.positions}
      caption={t.tables.positions}
      rows={rows}
      columns={columns}
      empty={t.noPositions}
      rowClass={(r) => cx(r.ticket !== null && closing?.has(r.ticket) && 'is-closing', opening.has(r.key) && 'is-opening') || undefined}
    />
  )
}

function PositionCloseButton({ row, onClose, hold }: { row: DockPosition; onClose?: (ticket: number) => void; hold?: HoldBinder | null }) {
  const p = useDictionary(PORTFOLIO_TEXT)
  const ticket = row.ticket
  if (ticket === null || !onClose) {
    return (
      <button type="button" className="kvd-icon-button kvd-close-position" disabled title={p.closeUnavailable} aria-label={p.closeUnavailable}>
        <CrossIcon />
      </button>
    )
  }
  const close = () => onClose(ticket)
  const handlers = hold ? hold(String(ticket), close) : { onClick: close }
  return (
    <button type="button" className="kvd-icon-button kvd-close-position" title={p.closeTitle} aria-label={p.closeLabel(String(ticket))} {...handlers}>
      <CrossIcon />
    </button>
  )
}

/** The order type's text: its side and kind ("Buy Limit"), the kind alone without a side. */
export function orderTypeLabel(type: number, t: DockText, side: Readonly<Record<'buy' | 'sell', string>>): string {
  const kind =
    type === 0 || type === 1
      ? t.kind.market
      : type === 2 || type === 3
        ? t.kind.limit
        : type === 4 || type === 5
          ? t.kind.stop
          : type === 6 || type === 7
            ? t.kind.stopLimit
            : type === 8
              ? t.kind.closeBy
              : t.kind.other
  const s = orderTypeSide(type)
  return s ? side[s] + ' ' + kind : kind
}

function OrdersTable({ rows, digitsOf, onCancel }: { rows: readonly DockOrder[]; digitsOf: DigitsOf; onCancel?: (ticket: number) => void }) {
  const t = useDictionary(DOCK_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  const fmt = useTimeFormat(loc)
  const latest = useRef(onCancel)
  latest.current = onCancel
  const canCancel = !!onCancel
  const columns = useMemo(() => {
    const cancel = canCancel ? (ticket: number) => latest.current?.(ticket) : undefined
    const digits = (r: DockOrder) => digitsOf(r.symbol, r.price, r.currentPrice, r.sl, r.tp)
    const cells: Record<(typeof ORDER_COLUMNS)[number], Omit<Column<DockOrder>, 'key' | 'label'>> = {
      ticket: { cell: (r) => <span dir="ltr">{r.ticket ?? EM_DASH}</span> },
      time: { cell: (r) => fmt.time(r.setupAt) },
      symbol: { cell: (r) => <b dir="ltr">{r.symbol}</b> },
      type: { cell: (r) => orderTypeLabel(r.type, t, common.side) },
      volume: { cell: (r) => loc.fixed(r.volume, 2) },
      price: { cell: (r) => price(loc, r.price, digits(r)) },
      current: { cell: (r) => price(loc, r.currentPrice > 0 ? r.currentPrice : null, digits(r)) },
      sl: { cell: (r) => price(loc, r.sl, digits(r)) },
      tp: { cell: (r) => price(loc, r.tp, digits(r)) },
      status: { cell: (r) => t.orderState[r.state] ?? loc.ltr(String(r.state)) },
      profit: {
        cell: (r) => (
          <span className="kvd-pl-cell">
            <span title={t.naTitle}>{t.na}</span>
            <OrderCancelButton row={r} onCancel={cancel} />
          </span>
        ),
      },
    }
    return ORDER_COLUMNS.map((key) => ({ key, label: t.orders[key], ...cells[key] }))
  }, [t, common, loc, fmt, digitsOf, canCancel])
  return <DockTable table="orders" name={t.tables.orders} caption={t.tables.orders} rows={rows} columns={columns} empty={t.noOrders} />
}

function OrderCancelButton({ row, onCancel }: { row: DockOrder; onCancel?: (ticket: number) => void }) {
  const t = useDictionary(DOCK_TEXT)
  const ticket = row.ticket
  if (ticket === null || !onCancel) {
    return (
      <button type="button" className="kvd-icon-button kvd-cancel-order" disabled title={t.cancelUnavailable} aria-label={t.cancelUnavailable}>
        <CrossIcon />
      </button>
    )
  }
  // Cancelling never asks for a hold.
  return (
    <button type="button" className="kvd-icon-button kvd-cancel-order" title={t.cancelTitle} aria-label={t.cancelLabel(String(ticket))} onClick={() => onCancel(ticket)}>
      <CrossIcon />
    </button>
  )
}

// ---- History view --------------------------------------------------------------------------

const HISTORY_COLUMNS = ['trade', 'ticket', 'open', 'symbol', 'type', 'volume', 'entry', 'sl', 'tp', 'close', 'exit', 'commission', 'profit', 'journal'] as const

function rowMoney(loc: Locale, t: DockText, value: RowMoney, currency: string): string {
  return value === null ? EM_DASH : value === 'na' ? t.na : loc.signedMoney(value, currency)
}

/** The position type: the side, the deal kind, or the order's side and kind; then the status. */
export function positionTypeText(row: HistoryRow, t: DockText, side: Readonly<Record<'buy' | 'sell', string>>): string {
  let kind: string
  if (row.source === 'order' && row.orderType !== null) kind = orderTypeLabel(row.orderType, t, side)
  else if (row.side) kind = side[row.side]
  else kind = row.status === 'balance' ? t.history.dealKind.balance : row.status === 'credit' ? t.history.dealKind.credit : t.history.dealKind.other
  return kind + ' · ' + t.history.status[row.status]
}

function HistoryBody({ history, filter, onFilter, journalAction, digitsOf, source }: TradeDockProps) {
  const t = useDictionary(DOCK_TEXT)
  const loc = useLocale()
  const fmt = useTimeFormat(loc)
  const anchor = history.kind === 'ready' ? history.data.readAt : undefined
  const bar = (
    <div className="kvd-dock-range">
      <SegmentedControl
        label={t.history.rangeLabel}
        value={filter.range}
        options={JOURNAL_RANGES.map((r) => ({ value: r, label: t.history.ranges[r] }))}
        onChange={(range: JournalRangeKind) => onFilter({ type: 'range', range, anchor })}
      />
      {source === 'live' ? <span className="kvd-dock-updates">{t.history.updates}</span> : null}
    </div>
  )
  let content: ReactNode
  switch (history.kind) {
    case 'waiting':
      content = <Note tone="info">{t.state.waiting}</Note>
      break
    case 'no-account':
      content = <Note tone="info">{t.state.noAccount}</Note>
      break
    case 'loading':
      content = <Note tone="info">{t.history.loading}</Note>
      break
    case 'disconnected':
      content = <Note tone="error" alert>{t.history.disconnected}</Note>
      break
    case 'mismatch':
      content = <Note tone="error" alert>{t.history.mismatch}</Note>
      break
    case 'unavailable':
      content = (
        <Note tone="error" alert>
          {t.history.unavailable + ' ' + t.error(loc.ltr(history.code))}
        </Note>
      )
      break
    case 'invalid':
      content = <Note tone="warn" alert>{t.history.invalid}</Note>
      break
    case 'ready':
      content = <HistoryReady view={history} journalAction={journalAction} digitsOf={digitsOf} fmt={fmt} />
      break
  }
  return (
    <>
      {bar}
      {history.kind === 'ready' && history.data.fromMs !== null ? <p className="kvd-dock-readstart">{t.history.readStart(fmt.date(history.data.fromMs))}</p> : null}
      {content}
    </>
  )
}

function HistoryReady({
  view,
  journalAction,
  digitsOf,
  fmt,
}: {
  view: Extract<HistoryView, { kind: 'ready' }>
  journalAction?: (row: HistoryRow) => (() => void) | null
  digitsOf: DigitsOf
  fmt: { time: (t: number | null) => string }
}) {
  const t = useDictionary(DOCK_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  const { data, stale } = view
  const currency = data.currency
  const columns = useMemo(() => {
    const digits = (r: HistoryRow) => digitsOf(r.symbol, r.entryPrice, r.exitPrice, r.sl, r.tp)
    const level = (r: HistoryRow, which: 'sl' | 'tp') => {
      const v = r[which]
      return r.closedBy === which && v !== null ? <mark className="kvd-closed-by">{price(loc, v, digits(r))}</mark> : price(loc, v, digits(r))
    }
    const cells: Record<(typeof HISTORY_COLUMNS)[number], Omit<Column<HistoryRow>, 'key' | 'label'>> = {
      trade: { cell: (r) => (r.tradeNo === null ? EM_DASH : <span dir="ltr">{t.history.tradeNo(String(r.tradeNo))}</span>) },
      ticket: { cell: (r) => <span dir="ltr">{r.ticket ?? EM_DASH}</span> },
      open: { cell: (r) => fmt.time(r.openAt) },
      symbol: { cell: (r) => (r.symbol === '' ? EM_DASH : <b dir="ltr">{r.symbol}</b>) },
      type: { cell: (r) => positionTypeText(r, t, common.side) },
      volume: { cell: (r) => (r.volume === null ? EM_DASH : loc.fixed(r.volume, 2)) },
      entry: { cell: (r) => price(loc, r.entryPrice, digits(r)) },
      sl: { cell: (r) => level(r, 'sl') },
      tp: { cell: (r) => level(r, 'tp') },
      close: { cell: (r) => fmt.time(r.closeAt) },
      exit: { cell: (r) => price(loc, r.exitPrice, digits(r)) },
      commission: { cell: (r) => rowMoney(loc, t, r.commission, currency) },
      profit: {
        cell: (r) => {
          const extra: string[] = []
          if (typeof r.swap === 'number' && r.swap !== 0) extra.push(t.history.swap + ' ' + loc.signedMoney(r.swap, currency))
          if (typeof r.fee === 'number' && r.fee !== 0) extra.push(t.history.fee + ' ' + loc.signedMoney(r.fee, currency))
          return (
            <span className="kvd-history-profit">
              <span className={typeof r.profit === 'number' ? toneClass(toneOf(r.profit)) : undefined}>{rowMoney(loc, t, r.profit, currency)}</span>
              {extra.length > 0 ? <small>{extra.join(' · ')}</small> : null}
            </span>
          )
        },
      },
      journal: { cell: (r) => <JournalButton row={r} action={journalAction?.(r) ?? null} /> },
    }
    return HISTORY_COLUMNS.map((key) => ({ key, label: t.history.column[key], ...cells[key] }))
  }, [t, common, loc, fmt, digitsOf, currency, journalAction])
  return (
    <>
      {stale ? (
        <Note tone="warn" alert>
          {(stale.reason === 'disconnected' ? t.history.stale.disconnected(fmt.time(data.readAt)) : t.history.stale.error(fmt.time(data.readAt))) + ' ' + t.error(loc.ltr(stale.code))}
        </Note>
      ) : null}
      {data.limits.includes('reversal') ? <Note tone="warn">{t.history.limit.reversal}</Note> : null}
      {data.limits.includes('opened-before-read') ? <Note tone="warn">{t.history.limit.openedBeforeRead}</Note> : null}
      <DockTable
        table="history"
        name={t.history.table}
        caption={t.history.table}
        rows={data.rows}
        columns={columns}
        empty={data.total === 0 ? t.history.noHistory : t.history.noRange}
      />
    </>
  )
}

function JournalButton({ row, action }: { row: HistoryRow; action: (() => void) | null }) {
  const t = useDictionary(DOCK_TEXT)
  const what = row.ticket !== null ? String(row.ticket) : row.symbol
  if (!action) {
    return (
      <button type="button" className="kvd-button kvd-journal-button" disabled title={t.history.noJournal} aria-label={t.history.journalLabel(what)}>
        {t.history.journal}
      </button>
    )
  }
  return (
    <button type="button" className="kvd-button kvd-journal-button" aria-label={t.history.journalLabel(what)} onClick={action} data-drawer-trigger="">
      {t.history.journal}
    </button>
  )
}

/** The height of the element the dock sits in (the workspace body), followed as it changes. */
export function useBodyHeight(element: { current: HTMLElement | null }, fallback = 800): number {
  const [height, setHeight] = useState(fallback)
  useLayoutEffect(() => {
    const el = element.current
    if (!el) return
    const read = () => {
      const h = el.getBoundingClientRect().height
      if (h > 0) setHeight(h)
    }
    read()
    if (typeof ResizeObserver === 'undefined') return
    const observer = new ResizeObserver(read)
    observer.observe(el)
    return () => observer.disconnect()
  }, [element])
  return height
}

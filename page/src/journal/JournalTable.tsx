// The closed-trade table frame of both Journal pages: ten resizable columns whose widths are kept
// in the window's column-width store, a head row with a grip per column and "Reset Scale"; and
// the row of one closed trade. Which rows it holds is the caller's.
import { Children, memo, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode, type RefObject } from 'react'
import { useDictionary, useLocale } from '../i18n/context'
import { EM_DASH } from '../i18n/locale'
import { SrOnly, cx, toneClass, toneOf } from '../frame/kit'
import { ColumnGrip, ResetScaleButton, defaultTableWidth, useTableColumns } from '../portfolio'
import { SideBadge, useTradeTime } from './components'
import { formatDuration } from './journalFormat'
import { JOURNAL_TEXT } from './journalText'
import { LIVE_JOURNAL_TEXT } from './liveJournalText'

export const JOURNAL_COLUMNS = ['trade', 'symbol', 'side', 'volume', 'price', 'duration', 'entryExit', 'rr', 'profit', 'details'] as const
export type JournalColumn = (typeof JOURNAL_COLUMNS)[number]

/** The height of a row, px (the style sheet fixes it), and the rows kept beyond the visible ones. */
export const ROW_PX = 58
const OVERSCAN = 12
/** Up to this many rows all are in the document (the browser's find and reading order see them all). */
export const ALL_ROWS_UP_TO = 200

/**
 * The rows of a list of `count` rows of ROW_PX to put in the document: all of them up to
 * ALL_ROWS_UP_TO, past that those in the window's visible height with some beyond, followed on
 * every scroll and resize. Thousands of trades stay cheap to show and to switch.
 */
export function useVisibleRows(list: RefObject<HTMLElement | null>, count: number): [first: number, end: number] {
  const all = count <= ALL_ROWS_UP_TO
  const [range, setRange] = useState<[number, number]>(() => [0, Math.min(count, 2 * OVERSCAN)])
  useLayoutEffect(() => {
    if (all) return
    let frame = 0
    const update = () => {
      frame = 0
      const el = list.current
      if (!el) return
      const r = el.getBoundingClientRect()
      const top = Math.max(0, -r.top)
      const bottom = Math.max(top, Math.min(count * ROW_PX, window.innerHeight - r.top))
      const first = Math.max(0, Math.floor(top / ROW_PX) - OVERSCAN)
      const end = Math.min(count, Math.ceil(bottom / ROW_PX) + OVERSCAN)
      setRange((prev) => (prev[0] === first && prev[1] === end ? prev : [first, end]))
    }
    const schedule = () => {
      if (!frame) frame = requestAnimationFrame(update)
    }
    update()
    // Scrolling anywhere (the page area, the window) can move the list.
    document.addEventListener('scroll', schedule, true)
    window.addEventListener('resize', schedule)
    return () => {
      cancelAnimationFrame(frame)
      document.removeEventListener('scroll', schedule, true)
      window.removeEventListener('resize', schedule)
    }
  }, [list, count, all])
  return all ? [0, count] : [Math.min(range[0], count), Math.min(range[1], count)]
}

/** `--kvd-j-cols`: one track per column, sharing the width in proportion to the stored widths. */
export const columnTracks = (widths: readonly number[]) => widths.map((w) => 'minmax(0,' + w + 'fr)').join(' ')

export function JournalTable({ children }: { children: ReactNode }) {
  const t = useDictionary(JOURNAL_TEXT)
  const loc = useLocale()
  const columns = useTableColumns('journal', JOURNAL_COLUMNS)
  const rows = Children.toArray(children)
  const list = useRef<HTMLUListElement | null>(null)
  const [first, end] = useVisibleRows(list, rows.length)
  const total = columns.widths.reduce((s, w) => s + w, 0)
  const openClose = t.drawer.openPrice + ' / ' + t.drawer.closePrice
  const heads: Record<JournalColumn, [label: string, shown?: ReactNode]> = {
    trade: ['#', <span dir="ltr">#</span>],
    symbol: [t.col.symbol],
    side: [t.col.side],
    volume: [t.col.volume],
    price: [
      openClose,
      <>
        {t.drawer.openPrice}
        <br />
        {t.drawer.closePrice}
      </>,
    ],
    duration: [t.col.duration],
    entryExit: [t.col.entryExitHead],
    rr: [t.col.rrHead],
    profit: [t.col.pl],
    details: [t.col.details],
  }
  return (
    <div className="kvd-j-table">
      <div className="kvd-j-table-tools">
        <ResetScaleButton onReset={columns.reset} />
      </div>
      <div className="kvd-j-table-wrap">
        <div className="kvd-j-trade-list" data-col-table="" style={{ '--kvd-j-cols': columnTracks(columns.widths), minWidth: defaultTableWidth('journal') } as CSSProperties}>
          <div className="kvd-j-table-head">
            {JOURNAL_COLUMNS.map((c, i) => {
              const [label, shown] = heads[c]
              return (
                <div key={c} className="kvd-j-head-cell" data-col={c}>
                  <span className="kvd-j-head-text">{shown ?? label}</span>
                  <ColumnGrip
                    label={label}
                    width={columns.widths[i]!}
                    others={total - columns.widths[i]!}
                    rtl={loc.dir === 'rtl'}
                    onWidth={(w) => columns.setWidth(c, w)}
                  />
                </div>
              )
            })}
          </div>
          <ul ref={list} className="kvd-j-rows" style={{ paddingTop: first * ROW_PX, paddingBottom: (rows.length - end) * ROW_PX }}>
            {rows.slice(first, end)}
          </ul>
        </div>
      </div>
    </div>
  )
}

/** What a row shows of a closed trade; null where the trade's opening is not known. */
export interface JournalRowTrade {
  readonly id: string
  readonly symbol: string
  readonly side: 'buy' | 'sell'
  readonly volume: number
  readonly openPrice: number | null
  readonly closePrice: number
  readonly durationMs: number | null
  readonly openedAt: number | null
  readonly closedAt: number
  readonly profit: number
}

export interface JournalRowProps {
  trade: JournalRowTrade
  /** The price digits of the trade's symbol. */
  digits: number
  /** The instrument's name under its symbol, where one is known. */
  description?: string
  number: number | null
  /** The trade's reward to risk, where it is known. */
  reward: number | null
  currency: string
  selected: boolean
  hasNote: boolean
  onToggle: (id: string) => void
}

/** One closed trade of the table: a button that opens (or closes) its drawer. */
export const JournalRow = memo(function JournalRow({ trade, digits, description, number, reward, currency, selected, hasNote, onToggle }: JournalRowProps) {
  const t = useDictionary(JOURNAL_TEXT)
  const live = useDictionary(LIVE_JOURNAL_TEXT)
  const loc = useLocale()
  const time = useTradeTime()
  const unknown = (
    <>
      <span aria-hidden="true">{EM_DASH}</span>
      <SrOnly>{live.openUnknown}</SrOnly>
    </>
  )
  return (
    <li className={cx('kvd-j-trade-row', selected && 'is-selected')}>
      <button type="button" className="kvd-j-row" data-drawer-trigger="" aria-pressed={selected} aria-current={selected ? 'true' : undefined} onClick={() => onToggle(trade.id)}>
        <span className="kvd-j-cell" data-col="trade" dir="ltr">
          {number === null ? EM_DASH : '#' + loc.integer(number)}
        </span>
        <span className={cx('kvd-j-cell', description !== undefined && 'kvd-j-two')} data-col="symbol">
          <b dir="ltr">{trade.symbol}</b>
          {description !== undefined ? <span className="kvd-j-sub">{description}</span> : null}
        </span>
        <span className="kvd-j-cell" data-col="side">
          <SideBadge side={trade.side} />
        </span>
        <span className="kvd-j-cell" data-col="volume">
          <SrOnly>{t.col.volume} </SrOnly>
          {loc.fixed(trade.volume, 2)}
        </span>
        <span className="kvd-j-cell kvd-j-two" data-col="price">
          <SrOnly>{t.drawer.openPrice + ' / ' + t.drawer.closePrice} </SrOnly>
          <span>{trade.openPrice === null ? unknown : loc.fixed(trade.openPrice, digits)}</span>
          <span>{loc.fixed(trade.closePrice, digits)}</span>
        </span>
        <span className="kvd-j-cell" data-col="duration">
          <SrOnly>{t.col.duration} </SrOnly>
          {trade.durationMs === null ? unknown : formatDuration(trade.durationMs, t.duration, loc)}
        </span>
        <span className="kvd-j-cell kvd-j-two" data-col="entryExit">
          <SrOnly>{t.col.entryExit} </SrOnly>
          <span>{trade.openedAt === null ? unknown : time(trade.openedAt)}</span>
          <span>{time(trade.closedAt)}</span>
        </span>
        <span className="kvd-j-cell" data-col="rr">
          <SrOnly>{t.col.rrHead} </SrOnly>
          {trade.profit > 0 && reward !== null && reward > 0 ? t.col.rrValue(loc.fixed(reward, 2)) : '-'}
        </span>
        <span className={cx('kvd-j-cell', toneClass(toneOf(trade.profit)))} data-col="profit">
          <SrOnly>{t.col.pl} </SrOnly>
          <bdi>{loc.signedMoney(trade.profit, currency)}</bdi>
        </span>
        <span className={cx('kvd-j-cell', 'kvd-j-details', hasNote && 'has-note')} data-col="details">
          <span className="kvd-j-two">
            <span>{t.col.seeDetails}</span>
            <span>{t.col.andJournal}</span>
          </span>
          <span className="kvd-j-chevron" aria-hidden="true">
            {loc.dir === 'rtl' ? '‹' : '›'}
          </span>
        </span>
      </button>
    </li>
  )
})

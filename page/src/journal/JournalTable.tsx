// The closed-trade table frame of both Journal pages: ten resizable columns whose widths are kept
// in the window's column-width store, a head row with a grip per column and "Reset Scale". The
// rows are the caller's.
import { Children, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode, type RefObject } from 'react'
import { useDictionary, useLocale } from '../i18n/context'
import { ColumnGrip, ResetScaleButton, defaultTableWidth, useTableColumns } from '../portfolio'
import { JOURNAL_TEXT } from './journalText'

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

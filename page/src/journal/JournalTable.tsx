// The closed-trade table frame of both Journal pages: ten resizable columns whose widths are kept
// in the window's column-width store, a head row with a grip per column and "Reset Scale". The
// rows are the caller's.
import type { CSSProperties, ReactNode } from 'react'
import { useDictionary, useLocale } from '../i18n/context'
import { ColumnGrip, ResetScaleButton, useTableColumns } from '../portfolio'
import { JOURNAL_TEXT } from './journalText'

export const JOURNAL_COLUMNS = ['trade', 'symbol', 'side', 'volume', 'price', 'duration', 'entryExit', 'rr', 'profit', 'details'] as const
export type JournalColumn = (typeof JOURNAL_COLUMNS)[number]

/** `--kvd-j-cols`: one track per column, sharing the width in proportion to the stored widths. */
export const columnTracks = (widths: readonly number[]) => widths.map((w) => 'minmax(0,' + w + 'fr)').join(' ')

export function JournalTable({ children }: { children: ReactNode }) {
  const t = useDictionary(JOURNAL_TEXT)
  const loc = useLocale()
  const columns = useTableColumns('journal', JOURNAL_COLUMNS)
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
        <div className="kvd-j-trade-list" data-col-table="" style={{ '--kvd-j-cols': columnTracks(columns.widths) } as CSSProperties}>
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
          <ul className="kvd-j-rows">{children}</ul>
        </div>
      </div>
    </div>
  )
}

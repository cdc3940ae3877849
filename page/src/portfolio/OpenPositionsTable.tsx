// The table of open positions shared by the Dashboard and the Portfolio page.
import { useId } from 'react'
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary, useLocale } from '../i18n/context'
import { EM_DASH } from '../i18n/locale'
import { ArrowDownIcon, ArrowUpIcon, CrossIcon, SrOnly, cx, toneClass, toneOf } from '../frame/kit'
import { defaultTableWidth, useTableColumns } from './columnWidths'
import { ColumnShares, GripHead, ResetScaleButton } from './ColumnGrip'
import { rrLive, type PositionRow } from './positions'
import { PORTFOLIO_TEXT } from './portfolioText'
import './portfolio.css'

export interface OpenPositionsTableProps {
  rows: readonly PositionRow[]
  currency: string
  /** Names the table's region. */
  caption: string
  /** Given, each row with a ticket gets a close button. */
  onClosePosition?: (ticket: number) => void
  /** Shows the close buttons, disabled where closing is not possible (on by default with `onClosePosition`). */
  closable?: boolean
  /**
   * The zone the open times are shown in; "UTC" shows a terminal's times on the broker's clock,
   * as the terminal reports them.
   */
  timeZone?: string
}

const COLUMNS = ['ticket', 'opened', 'symbol', 'side', 'volume', 'openPrice', 'stopLoss', 'takeProfit', 'rrLive', 'floatingPl'] as const

export function OpenPositionsTable({ rows, currency, caption, onClosePosition, closable = !!onClosePosition, timeZone }: OpenPositionsTableProps) {
  const t = useDictionary(PORTFOLIO_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  const captionId = useId()
  const columns = useTableColumns('openTrades', COLUMNS)
  const opened: Intl.DateTimeFormatOptions = { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit', hourCycle: 'h23', timeZone }
  return (
    <div className="kvd-positions-block">
      <div className="kvd-table-tools">
        <ResetScaleButton onReset={columns.reset} />
      </div>
      <div className="kvd-table-wrap kvd-positions" role="region" aria-labelledby={captionId}>
        <table className="kvd-table is-fixed" style={{ minWidth: defaultTableWidth('openTrades') }}>
          <caption id={captionId} className="kvd-sr">
            {caption}
          </caption>
          <ColumnShares percents={columns.percents} />
          <thead>
            <tr>
              {COLUMNS.map((c, i) => (
                <GripHead
                  key={c}
                  label={t.column[c]}
                  index={i}
                  widths={columns.widths}
                  rtl={loc.dir === 'rtl'}
                  onWidth={(w) => columns.setWidth(c, w)}
                  className={'is-' + c}
                />
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => {
              const rr = rrLive(row)
              const rrShown = Number(rr.toFixed(1)) === 0 ? 'R:0' : 'R:' + rr.toFixed(1)
              return (
                <tr key={row.key}>
                  <td className="is-ticket" dir="ltr">
                    {row.ticket === null ? EM_DASH : row.ticket}
                  </td>
                  <td className="is-opened">{row.openedAt > 0 ? loc.date(row.openedAt, opened) : EM_DASH}</td>
                  <td className="is-symbol" dir="ltr">
                    <b>{row.symbol}</b>
                  </td>
                  <td className="is-side">
                    <span className={cx('kvd-side', 'is-' + row.side)}>
                      {row.side === 'buy' ? <ArrowUpIcon /> : <ArrowDownIcon />}
                      {common.side[row.side]}
                    </span>
                  </td>
                  <td className="is-volume">{loc.fixed(row.volume, 2)}</td>
                  <td className="is-openPrice">{loc.fixed(row.openPrice, row.digits)}</td>
                  <td className="is-stopLoss"><LevelCell price={row.stopLoss} digits={row.digits} /></td>
                  <td className="is-takeProfit"><LevelCell price={row.takeProfit} digits={row.digits} /></td>
                  <td className="is-rrLive" dir="ltr">
                    {rrShown}
                  </td>
                  <td className="is-floatingPl">
                    <span className="kvd-pl-cell">
                      <span className={toneClass(toneOf(row.profit))}>{loc.signedMoney(row.profit, currency)}</span>
                      {closable ? <CloseButton row={row} onClose={onClosePosition} /> : null}
                    </span>
                  </td>
                </tr>
              )
            })}
          </tbody>
        </table>
      </div>
    </div>
  )
}

function CloseButton({ row, onClose }: { row: PositionRow; onClose?: (ticket: number) => void }) {
  const t = useDictionary(PORTFOLIO_TEXT)
  const ticket = row.ticket
  if (ticket === null || !onClose) {
    return (
      <button type="button" className="kvd-icon-button kvd-close-position" disabled title={t.closeUnavailable} aria-label={t.closeUnavailable}>
        <CrossIcon />
      </button>
    )
  }
  return (
    <button
      type="button"
      className="kvd-icon-button kvd-close-position"
      title={t.closeTitle}
      aria-label={t.closeLabel(String(ticket))}
      onClick={() => onClose(ticket)}
    >
      <CrossIcon />
    </button>
  )
}

/** A stop or take-profit level: the price, or a dash read out as not set. */
export function LevelCell({ price, digits }: { price: number | null; digits: number }) {
  const common = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  if (price !== null) return <>{loc.fixed(price, digits)}</>
  return (
    <>
      <span aria-hidden="true">{EM_DASH}</span>
      <SrOnly>{common.ui.notSet}</SrOnly>
    </>
  )
}

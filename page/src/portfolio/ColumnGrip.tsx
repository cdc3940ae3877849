// The resize handle of one column head, and the pieces a table with stored widths is built of.
import { useRef, type KeyboardEvent, type PointerEvent, type ReactNode } from 'react'
import { useDictionary } from '../i18n/context'
import { MAX_COLUMN_WIDTH, MIN_COLUMN_WIDTH, gripDragWidth, gripKeyWidth } from './columnWidths'
import { PORTFOLIO_TEXT } from './portfolioText'

export interface ColumnGripProps {
  /** The column's text. */
  label: string
  /** Its stored width. */
  width: number
  /** The other columns' widths, summed. */
  others: number
  rtl: boolean
  onWidth: (width: number) => void
}

interface Drag {
  pointer: number
  x: number
  startWidth: number
  startPx: number | null
  tableWidth: number | null
}

const widthOf = (el: Element | null | undefined) => {
  const w = el?.getBoundingClientRect().width
  return typeof w === 'number' && w > 0 ? w : null
}

export function ColumnGrip({ label, width, others, rtl, onWidth }: ColumnGripProps) {
  const t = useDictionary(PORTFOLIO_TEXT)
  const drag = useRef<Drag | null>(null)

  const onPointerDown = (e: PointerEvent<HTMLSpanElement>) => {
    if (e.button !== 0 || !e.isPrimary) return
    e.preventDefault()
    e.stopPropagation()
    const cell = e.currentTarget.parentElement
    drag.current = {
      pointer: e.pointerId,
      x: e.clientX,
      startWidth: width,
      startPx: widthOf(cell),
      tableWidth: widthOf(cell?.closest('table, [data-col-table]')),
    }
    e.currentTarget.setPointerCapture?.(e.pointerId)
  }
  const onPointerMove = (e: PointerEvent<HTMLSpanElement>) => {
    const d = drag.current
    if (!d || d.pointer !== e.pointerId) return
    const dx = (e.clientX - d.x) * (rtl ? -1 : 1)
    onWidth(gripDragWidth({ startWidth: d.startWidth, startPx: d.startPx, dx, tableWidth: d.tableWidth, others }))
  }
  const end = (e: PointerEvent<HTMLSpanElement>) => {
    if (drag.current?.pointer !== e.pointerId) return
    drag.current = null
    if (e.currentTarget.hasPointerCapture?.(e.pointerId)) e.currentTarget.releasePointerCapture(e.pointerId)
  }
  const onKeyDown = (e: KeyboardEvent<HTMLSpanElement>) => {
    const next = gripKeyWidth(e.key, width, rtl)
    if (next === null) return
    e.preventDefault()
    e.stopPropagation()
    onWidth(next)
  }
  return (
    <span
      className="kvd-col-grip"
      role="separator"
      aria-orientation="vertical"
      aria-label={t.resizeColumn(label)}
      aria-valuemin={MIN_COLUMN_WIDTH}
      aria-valuemax={MAX_COLUMN_WIDTH}
      aria-valuenow={width}
      tabIndex={0}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={end}
      onPointerCancel={end}
      onKeyDown={onKeyDown}
      onClick={(e) => e.stopPropagation()}
    />
  )
}

/** The column shares of a fixed-layout table. */
export function ColumnShares({ percents }: { percents: readonly number[] }) {
  return (
    <colgroup>
      {percents.map((p, i) => (
        <col key={i} style={{ width: p.toFixed(4) + '%' }} />
      ))}
    </colgroup>
  )
}

export interface GripHeadProps {
  /** A table's head cell, or a grid's column header. */
  as?: 'th' | 'div'
  label: string
  index: number
  widths: readonly number[]
  rtl: boolean
  onWidth: (width: number) => void
  className?: string
  children?: ReactNode
}

/** A head cell with its text and grip. */
export function GripHead({ as = 'th', label, index, widths, rtl, onWidth, className, children }: GripHeadProps) {
  const width = widths[index] ?? 0
  const others = widths.reduce((s, w) => s + w, 0) - width
  const body = (
    <>
      <span className="kvd-head-text">{children ?? label}</span>
      <ColumnGrip label={label} width={width} others={others} rtl={rtl} onWidth={onWidth} />
    </>
  )
  const cls = className ? 'kvd-grip-head ' + className : 'kvd-grip-head'
  return as === 'th' ? (
    <th scope="col" className={cls}>
      {body}
    </th>
  ) : (
    <div role="columnheader" className={cls}>
      {body}
    </div>
  )
}

/** The "Reset Scale" tool of a table. */
export function ResetScaleButton({ onReset }: { onReset: () => void }) {
  const t = useDictionary(PORTFOLIO_TEXT)
  return (
    <button type="button" className="kvd-button kvd-reset-scale" title={t.resetScaleTitle} onClick={onReset}>
      {t.resetScale}
    </button>
  )
}

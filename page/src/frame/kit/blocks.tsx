// Sections, figures, states and the small pieces the pages are built from.
import { useId, type ReactNode } from 'react'
import { COMMON_TEXT } from '../../i18n/commonText'
import { useDictionary, useLocale } from '../../i18n/context'
import { ArrowRightIcon, RefreshIcon } from './icons'
import { cx, toneClass, type Tone } from './tone'

/** Text for screen readers only. */
export function SrOnly({ children }: { children: ReactNode }) {
  return <span className="kvd-sr">{children}</span>
}

/** A placeholder bar while a value loads. */
export function Skeleton({ width, className }: { width?: string; className?: string }) {
  return <span className={cx('kvd-skeleton', className)} style={width ? { width } : undefined} aria-hidden="true" />
}

export function Panel({ title, description, children }: { title: string; description?: ReactNode; children?: ReactNode }) {
  const id = useId()
  return (
    <section className="kvd-panel" aria-labelledby={id}>
      <h2 id={id} className="kvd-panel-title">
        {title}
      </h2>
      {description ? <p className="kvd-panel-desc">{description}</p> : null}
      {children}
    </section>
  )
}

export interface BoxProps {
  title: string
  count?: number
  note?: ReactNode
  action?: ReactNode
  className?: string
  children?: ReactNode
}

export function Box({ title, count, note, action, className, children }: BoxProps) {
  const id = useId()
  const t = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  return (
    <section className={cx('kvd-box', className)} aria-labelledby={id}>
      <header className="kvd-box-head">
        <h2 id={id} className="kvd-box-title">
          {title}
        </h2>
        {count !== undefined ? (
          <span className="kvd-box-count">
            <SrOnly>{t.ui.count}</SrOnly>
            {loc.integer(count)}
          </span>
        ) : null}
        {action ? <div className="kvd-box-action">{action}</div> : null}
      </header>
      {note ? <p className="kvd-box-note">{note}</p> : null}
      {children}
    </section>
  )
}

export type KpiStatus = 'ready' | 'loading' | 'unavailable'

export interface KpiProps {
  label: string
  value: ReactNode
  sub?: ReactNode
  status?: KpiStatus
  tone?: Tone | null
  subTone?: Tone | null
  highlight?: boolean
}

/** A summary figure; a value that is loading or unreadable never shows as a number. */
export function Kpi({ label, value, sub, status = 'ready', tone, subTone, highlight }: KpiProps) {
  const t = useDictionary(COMMON_TEXT)
  return (
    <div className={cx('kvd-kpi', highlight && 'is-highlight', 'is-' + status)} aria-busy={status === 'loading' || undefined}>
      <div className="kvd-kpi-label">{label}</div>
      {status === 'ready' ? (
        <>
          <div className={cx('kvd-kpi-value', toneClass(tone))}>{value}</div>
          {sub !== undefined ? <div className={cx('kvd-kpi-sub', toneClass(subTone))}>{sub}</div> : null}
        </>
      ) : status === 'loading' ? (
        <>
          <div className="kvd-kpi-value">
            <Skeleton width="7em" />
            <SrOnly>{t.ui.loading}</SrOnly>
          </div>
          <div className="kvd-kpi-sub">{t.ui.reading}</div>
        </>
      ) : (
        <>
          <div className="kvd-kpi-value is-unavailable">{t.ui.unavailable}</div>
          <div className="kvd-kpi-sub">{t.ui.couldNotRead}</div>
        </>
      )}
    </div>
  )
}

export interface StateMessageProps {
  tone: 'empty' | 'filter' | 'error'
  icon?: ReactNode
  title: string
  body?: ReactNode
  action?: ReactNode
}

/** The empty, filter and error states of lists. */
export function StateMessage({ tone, icon, title, body, action }: StateMessageProps) {
  return (
    <div className={cx('kvd-state', 'is-' + tone)}>
      {icon ? <div className="kvd-state-icon">{icon}</div> : null}
      <p className="kvd-state-title">{title}</p>
      {body ? <p className="kvd-state-body">{body}</p> : null}
      {action ? <div className="kvd-state-action">{action}</div> : null}
    </div>
  )
}

export interface LoadingRowsProps {
  rows: number
  label: string
  variant?: 'table' | 'list'
}

/** A busy placeholder of skeleton rows, announced by its label. */
export function LoadingRows({ rows, label, variant = 'table' }: LoadingRowsProps) {
  const count = Math.max(0, Math.floor(rows))
  return (
    <div className={cx('kvd-loading', 'is-' + variant)} role="status" aria-busy="true">
      <SrOnly>{label}</SrOnly>
      {variant === 'table' ? <Skeleton className="kvd-loading-head" /> : null}
      {Array.from({ length: count }, (_, r) => (
        <div key={r} className="kvd-loading-row" aria-hidden="true">
          {variant === 'table' ? (
            Array.from({ length: 5 }, (_, c) => <Skeleton key={c} className="kvd-loading-cell" />)
          ) : (
            <>
              <Skeleton className="kvd-loading-icon" />
              <span className="kvd-loading-lines">
                <Skeleton className="kvd-loading-line" />
                <Skeleton className="kvd-loading-line is-short" />
              </span>
              <Skeleton className="kvd-loading-pill" />
              <Skeleton className="kvd-loading-end" />
            </>
          )}
        </div>
      ))}
    </div>
  )
}

export function RetryButton({ onRetry }: { onRetry: () => void }) {
  const t = useDictionary(COMMON_TEXT)
  return (
    <button type="button" className="kvd-button kvd-retry" onClick={onRetry}>
      <RefreshIcon />
      <span>{t.ui.retry}</span>
    </button>
  )
}

/** Year, short month, day, hours, minutes and seconds. */
export const SNAPSHOT_TIME: Intl.DateTimeFormatOptions = {
  year: 'numeric',
  month: 'short',
  day: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
}

export interface SnapshotLineProps {
  /** "ready" and "loading" as named; any other status reads as a failed read. */
  status: 'ready' | 'loading' | 'failed' | (string & {})
  at: number
  loadingText: string
}

/** A polite status line telling when the shown figures were read. */
export function SnapshotLine({ status, at, loadingText }: SnapshotLineProps) {
  const t = useDictionary(COMMON_TEXT)
  const loc = useLocale()
  return (
    <p className={cx('kvd-snapshot', 'is-' + status)} role="status" aria-live="polite">
      {status === 'ready' ? (
        <>
          <span className="kvd-snapshot-label">{t.ui.snapshot}</span>{' '}
          <time dateTime={Number.isFinite(at) ? new Date(at).toISOString() : undefined}>{loc.date(at, SNAPSHOT_TIME)}</time>{' '}
          <span className="kvd-snapshot-note">{t.ui.snapshotNote}</span>
        </>
      ) : status === 'loading' ? (
        loadingText
      ) : (
        t.ui.noSnapshot
      )}
    </p>
  )
}

export interface ChipProps {
  kind?: string
  dot?: Tone | null
  children: ReactNode
}

export function Chip({ kind, dot, children }: ChipProps) {
  return (
    <span className={cx('kvd-chip', kind && 'is-' + kind)}>
      {dot ? <span className={cx('kvd-chip-dot', toneClass(dot))} aria-hidden="true" /> : null}
      {children}
    </span>
  )
}

export function KeyValue({ label, value, tone }: { label: ReactNode; value: ReactNode; tone?: Tone | null }) {
  return (
    <div className="kvd-kv">
      <span className="kvd-kv-label">{label}</span>
      <span className={cx('kvd-kv-value', toneClass(tone))}>{value}</span>
    </div>
  )
}

/** A text button followed by an arrow (mirrored in right-to-left layout). */
export function LinkButton({ label, onClick }: { label: string; onClick: () => void }) {
  return (
    <button type="button" className="kvd-link" onClick={onClick}>
      <span>{label}</span>
      <ArrowRightIcon className="kvd-mirror" />
    </button>
  )
}

/** Shows one of two glyphs by a flag (both stay in the layout so the swap can animate). */
export function GlyphSwap({ on, whenOn, whenOff }: { on: boolean; whenOn: ReactNode; whenOff: ReactNode }) {
  return (
    <span className="kvd-glyph-swap" data-on={on ? 'true' : 'false'} aria-hidden="true">
      <span className={cx('kvd-glyph', on && 'is-shown')}>{whenOn}</span>
      <span className={cx('kvd-glyph', !on && 'is-shown')}>{whenOff}</span>
    </span>
  )
}

export interface PageHeadProps {
  /** The id the page's `h1` carries; the main area is labelled by it. */
  titleId: string
  kicker: string
  title: string
  intro?: ReactNode
  actions?: ReactNode
}

/** A page's header: kicker, title and introduction, with its chips and buttons beside them. */
export function PageHead({ titleId, kicker, title, intro, actions }: PageHeadProps) {
  return (
    <header className="kvd-page-head">
      <div className="kvd-page-heading">
        <p className="kvd-kicker">{kicker}</p>
        <h1 id={titleId} className="kvd-page-title">
          {title}
        </h1>
        {intro ? <p className="kvd-page-intro">{intro}</p> : null}
      </div>
      {actions ? <div className="kvd-page-actions">{actions}</div> : null}
    </header>
  )
}

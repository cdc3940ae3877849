// The range toolbar of both Journal & Analytics pages: the five ranges, the in-range note, the
// reset, and for Custom the two date fields with their hint and error; and the messages of a
// range that does not read or holds no trade.
import { useId, useMemo } from 'react'
import { useDictionary, useLocale } from '../i18n/context'
import { SegmentedControl, StateMessage } from '../frame/kit'
import { CalendarIcon } from './icons'
import { JOURNAL_TEXT } from './journalText'
import { JOURNAL_RANGES, type JournalRange, type JournalRangeAction, type JournalRangeError, type JournalRangeField } from './range'

export const isDefaultRange = (r: JournalRange) => r.range === '1M' && r.customStart === '' && r.customEnd === ''

/** The range's dates do not read: what is wrong with them. */
export function InvalidRangeMessage({ error }: { error: JournalRangeError }) {
  const t = useDictionary(JOURNAL_TEXT)
  return <StateMessage tone="filter" icon={<CalendarIcon />} title={t.state.invalidTitle} body={t.rangeError[error] + ' ' + t.state.invalidBody} />
}

/** No trade closed in the range: the way back to the default range. */
export function EmptyRangeMessage({ onReset }: { onReset: () => void }) {
  const t = useDictionary(JOURNAL_TEXT)
  return (
    <StateMessage
      tone="filter"
      icon={<CalendarIcon />}
      title={t.state.emptyRangeTitle}
      body={t.state.emptyRangeBody}
      action={
        <button type="button" className="kvd-button" onClick={onReset}>
          {t.resetFilters}
        </button>
      }
    />
  )
}

export interface RangeToolbarProps {
  range: JournalRange
  /** Trades in range while the view is ready, else null. */
  inRange: number | null
  label: string
  error: JournalRangeError | null
  fields: readonly JournalRangeField[]
  onAction: (action: JournalRangeAction) => void
}

export function RangeToolbar({ range, inRange, label, error, fields, onAction }: RangeToolbarProps) {
  const t = useDictionary(JOURNAL_TEXT)
  const loc = useLocale()
  const id = useId()
  // Stable options keep the control from measuring itself again on every render.
  const options = useMemo(() => JOURNAL_RANGES.map((r) => ({ value: r, label: t.ranges[r] })), [t])
  const hintId = id + '-hint'
  const errorId = id + '-error'
  const describedBy = (field: JournalRangeField) => (fields.includes(field) && error ? hintId + ' ' + errorId : hintId)
  return (
    <div className="kvd-j-toolbar">
      <div className="kvd-j-toolbar-row">
        <SegmentedControl
          className="kvd-j-ranges"
          label={t.rangeAria}
          value={range.range}
          options={options}
          onChange={(r) => onAction({ type: 'range', range: r })}
        />
        <p className="kvd-j-range-note" role="status">
          {inRange === null ? t.rangeNotApplied : t.inRange(inRange, loc.integer(inRange), label)}
        </p>
        <button type="button" className="kvd-button kvd-j-reset" disabled={isDefaultRange(range)} onClick={() => onAction({ type: 'reset' })}>
          {t.resetFilters}
        </button>
      </div>
      {range.range === 'Custom' ? (
        <div className="kvd-j-custom" role="group" aria-label={t.customRangeAria}>
          <label className="kvd-j-date">
            <span>{t.startDate}</span>
            <input
              type="date"
              value={range.customStart}
              aria-invalid={fields.includes('start') || undefined}
              aria-describedby={describedBy('start')}
              onChange={(e) => onAction({ type: 'start', value: e.target.value })}
            />
          </label>
          <label className="kvd-j-date">
            <span>{t.endDate}</span>
            <input
              type="date"
              value={range.customEnd}
              aria-invalid={fields.includes('end') || undefined}
              aria-describedby={describedBy('end')}
              onChange={(e) => onAction({ type: 'end', value: e.target.value })}
            />
          </label>
          <p id={hintId} className="kvd-j-hint">
            {t.rangeHint}
          </p>
          {error ? (
            <p id={errorId} className="kvd-j-range-error" role="alert">
              {t.rangeError[error]}
            </p>
          ) : null}
        </div>
      ) : null}
    </div>
  )
}

/** The Journal and Analytics tabs, marked as drawer trigger so switching keeps an open drawer. */
export function JournalTabs<V extends string>({ value, onChange }: { value: V; onChange: (tab: V) => void }) {
  const t = useDictionary(JOURNAL_TEXT)
  const options = useMemo(
    () => [
      { value: 'journal' as V, label: t.tabs.journal },
      { value: 'analytics' as V, label: t.tabs.analytics },
    ],
    [t],
  )
  return (
    <div className="kvd-j-tabs" data-drawer-trigger="">
      <SegmentedControl label={t.tabsAria} value={value} options={options} onChange={onChange} />
    </div>
  )
}

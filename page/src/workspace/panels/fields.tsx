// The settings dialogs' text fields: plain text, the time window and the time zone.
import { useId, useState } from 'react'
import { cx } from '../../frame/kit'
import { useDictionary } from '../../i18n/context'
import { browserTimeZones, readTimeWindow, readTimeZone, timeWindowTexts } from './fieldRules'
import { PanelIcon } from './icons'
import { TOOL_PANEL_TEXT } from './toolPanelText'

export interface TextFieldProps {
  label: string
  value: string
  maxLength: number
  disabled?: boolean
  onChange: (value: string) => void
}

export function TextField({ label, value, maxLength, disabled, onChange }: TextFieldProps) {
  const id = useId()
  return (
    <div className="kvw-row">
      <label className="kvw-row-label" htmlFor={id}>
        {label}
      </label>
      <div className="kvw-row-control">
        <input
          id={id}
          type="text"
          className="kvw-input kvw-text-input"
          maxLength={maxLength}
          value={value}
          disabled={disabled}
          autoComplete="off"
          onChange={(e) => onChange(e.target.value)}
        />
      </div>
    </div>
  )
}

export interface TimeWindowFieldProps {
  label: string
  /** The stored "HHMM-HHMM". */
  value: unknown
  disabled?: boolean
  onChange: (value: string) => void
}

/** Two times of day; written once both read and differ, with a note when the window crosses midnight. */
export function TimeWindowField({ label, value, disabled, onChange }: TimeWindowFieldProps) {
  const t = useDictionary(TOOL_PANEL_TEXT)
  const id = useId()
  const stored = timeWindowTexts(value)
  const [typed, setTyped] = useState<[string | null, string | null]>([null, null])
  const texts: [string, string] = [typed[0] ?? stored[0], typed[1] ?? stored[1]]
  const reading = readTimeWindow(texts[0], texts[1])
  const edit = (k: 0 | 1, text: string) => {
    const next: [string | null, string | null] = [typed[0], typed[1]]
    next[k] = text
    setTyped(next)
    const both: [string, string] = [next[0] ?? stored[0], next[1] ?? stored[1]]
    const r = readTimeWindow(both[0], both[1])
    if (r.ok) onChange(r.value)
  }
  const drop = (k: 0 | 1) => setTyped(k === 0 ? [null, typed[1]] : [typed[0], null])
  const invalid = !reading.ok
  const names = [t.join(label, t.settings.start), t.join(label, t.settings.end)] as const
  return (
    <div className="kvw-row kvw-time-window" role="group" aria-label={label}>
      <span className="kvw-row-label">{label}</span>
      <div className="kvw-row-control">
        {([0, 1] as const).map((k) => (
          <input
            key={k}
            type="time"
            step={60}
            dir="ltr"
            className={cx('kvw-input', invalid && 'is-invalid')}
            aria-label={names[k]}
            aria-invalid={invalid ? true : undefined}
            aria-describedby={invalid ? id + '-error' : undefined}
            value={texts[k]}
            disabled={disabled}
            onChange={(e) => edit(k, e.target.value)}
            onBlur={() => drop(k)}
          />
        ))}
      </div>
      {invalid ? (
        <p className="kvw-row-error" id={id + '-error'} role="alert">
          {t.settings.timeWindowError}
        </p>
      ) : reading.overnight ? (
        <p className="kvw-row-note">{t.settings.endsNextDay}</p>
      ) : null}
    </div>
  )
}

export interface TimeZoneFieldProps {
  label: string
  value: string
  disabled?: boolean
  onChange: (value: string) => void
}

export function TimeZoneField({ label, value, disabled, onChange }: TimeZoneFieldProps) {
  const t = useDictionary(TOOL_PANEL_TEXT)
  const id = useId()
  const [typed, setTyped] = useState<string | null>(null)
  const [zones] = useState(browserTimeZones)
  const text = typed ?? value
  const invalid = typed !== null && readTimeZone(typed) === null
  return (
    <div className="kvw-row">
      <label className="kvw-row-label" htmlFor={id}>
        {label}
        <span className="kvw-hint-mark" title={t.settings.timezoneHint} aria-label={t.settings.timezoneHint} role="img">
          <PanelIcon name="info" size={13} />
        </span>
      </label>
      <div className="kvw-row-control">
        <input
          id={id}
          type="text"
          dir="ltr"
          list={zones.length > 0 ? id + '-zones' : undefined}
          className={cx('kvw-input', 'kvw-text-input', invalid && 'is-invalid')}
          aria-invalid={invalid ? true : undefined}
          aria-describedby={invalid ? id + '-error' : undefined}
          autoComplete="off"
          spellCheck={false}
          value={text}
          disabled={disabled}
          onChange={(e) => {
            setTyped(e.target.value)
            const zone = readTimeZone(e.target.value)
            if (zone !== null) onChange(zone)
          }}
          onKeyDown={(e) => {
            if (e.key === 'Enter') setTyped(null)
          }}
          onBlur={() => setTyped(null)}
        />
        {zones.length > 0 ? (
          <datalist id={id + '-zones'}>
            {zones.map((z) => (
              <option key={z} value={z} />
            ))}
          </datalist>
        ) : null}
      </div>
      {invalid ? (
        <p className="kvw-row-error" id={id + '-error'} role="alert">
          {t.settings.unknownTimezone}
        </p>
      ) : null}
    </div>
  )
}

// The terminal connect card of the Account screen, live and sample: the path field, Browse and
// Connect, the permissions checked when a terminal connects, and the line with the last result.
import { useId, type FormEvent, type ReactNode } from 'react'
import { useDictionary } from '../i18n/context'
import { KeyValue, type Tone } from '../frame/kit'
import { ACCOUNT_SCREEN_TEXT } from './accountScreenText'
import type { Permission } from './client'

const PERMISSION_TONE: Readonly<Record<Permission, Tone>> = { allowed: 'up', denied: 'warn', unknown: 'neutral' }

export interface ConnectCardProps {
  path: string
  onPath: (path: string) => void
  onConnect: () => void
  /** Absent, "Browse…" is disabled with the reason as its title. */
  onBrowse?: () => void
  busy: boolean
  trading: Permission
  algo: Permission
  message: ReactNode
}

export function ConnectCard({ path, onPath, onConnect, onBrowse, busy, trading, algo, message }: ConnectCardProps) {
  const t = useDictionary(ACCOUNT_SCREEN_TEXT)
  const id = useId()
  const submit = (e: FormEvent) => {
    e.preventDefault()
    if (!busy) onConnect()
  }
  return (
    <form className="kvd-connect" onSubmit={submit} aria-busy={busy || undefined}>
      <label htmlFor={id} className="kvd-field-label">
        {t.terminalField}
      </label>
      <div className="kvd-connect-row">
        <input
          id={id}
          className="kvd-input"
          type="text"
          dir="ltr"
          spellCheck={false}
          autoComplete="off"
          autoCapitalize="off"
          placeholder={t.placeholder}
          value={path}
          disabled={busy}
          onChange={(e) => onPath(e.target.value)}
        />
        <button
          type="button"
          className="kvd-button"
          disabled={busy || !onBrowse}
          title={onBrowse ? undefined : t.browseUnavailable}
          onClick={onBrowse}
        >
          {t.browse}
        </button>
        <button type="submit" className="kvd-button is-primary" disabled={busy}>
          {t.connect}
        </button>
      </div>
      <div className="kvd-permissions">
        <KeyValue label={t.permissions.trading} value={t.permission[trading]} tone={PERMISSION_TONE[trading]} />
        <KeyValue label={t.permissions.algo} value={t.permission[algo]} tone={PERMISSION_TONE[algo]} />
      </div>
      <div className="kvd-connect-message" role="status" aria-live="polite">
        {message}
      </div>
    </form>
  )
}

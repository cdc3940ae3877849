// The page's way into the host's local-data wipe: the host starts it in a new process that asks
// for confirmation itself, so this only starts it and reports a refusal.
import { useState } from 'react'
import { WarningIcon } from '../frame/kit'
import { MAIN_WINDOW_LABEL, currentWindowLabel, invoke, isLiveShell } from '../frame/host'
import { useDictionary } from '../i18n/context'
import { SETTINGS_TEXT } from './settingsText'

/** Rendered only inside the host, in the main window. */
export function LocalDataDisclosure() {
  const t = useDictionary(SETTINGS_TEXT).localData
  const [busy, setBusy] = useState(false)
  const [failed, setFailed] = useState(false)
  if (!isLiveShell() || currentWindowLabel() !== MAIN_WINDOW_LABEL) return null
  const start = () => {
    setFailed(false)
    setBusy(true)
    invoke('open_local_cleanup')
      .catch(() => setFailed(true))
      .finally(() => setBusy(false))
  }
  return (
    <details className="kvd-disclosure kvd-local-data">
      <summary>{t.summary}</summary>
      <p className="kvd-note is-warning">
        <WarningIcon />
        <span>{t.warning}</span>
      </p>
      <button type="button" className="kvd-button is-danger" disabled={busy} onClick={start}>
        {t.button}
      </button>
      {failed ? (
        <p className="kvd-field-error" role="alert">
          {t.failed}
        </p>
      ) : null}
    </details>
  )
}

// The card that offers a verified update, in the bottom corner on the inline-end side.
import { useId } from 'react'
import { useDictionary } from '../i18n/context'
import { SETTINGS_TEXT } from '../settings/settingsText'
import type { UpdateState } from './useUpdates'
import './updates.css'

export type UpdateNoticeProps = Pick<UpdateState, 'status' | 'version' | 'notice' | 'installing' | 'installFailed' | 'install' | 'dismiss'>

export function UpdateNotice({ updates }: { updates: UpdateNoticeProps }) {
  const g = useDictionary(SETTINGS_TEXT).general
  const titleId = useId()
  const { status, version, notice, installing, installFailed } = updates
  if (!notice || status !== 'ready' || !version) return null
  return (
    <section className="kvd-update-notice" aria-labelledby={titleId}>
      <div role="status">
        <p id={titleId} className="kvd-update-notice-title">
          {g.ready}
          {' · '}
          <span dir="ltr" lang="en" translate="no">
            Kestrelvane {version}
          </span>
        </p>
        <p className="kvd-update-notice-hint">{g.upgradeHint}</p>
      </div>
      {installFailed ? (
        <p className="kvd-field-error" role="alert">
          {g.installFailed}
        </p>
      ) : null}
      <div className="kvd-update-notice-actions">
        <button type="button" className="kvd-button" disabled={installing} onClick={() => updates.dismiss()}>
          {g.later}
        </button>
        <button type="button" className="kvd-button is-primary" disabled={installing} onClick={() => void updates.install()}>
          {g.install}
        </button>
      </div>
    </section>
  )
}

// The bar of the active account above the live pages: which account, on which terminal, and
// whether it is being read. A stored account chosen here switches its terminal to it.
import type { CSSProperties } from 'react'
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary, useLocale } from '../i18n/context'
import { Chip, Field, Select, type Tone } from '../frame/kit'
import { NAV_TEXT } from '../frame/navText'
import {
  ACCOUNT_SCREEN_TEXT,
  LIVE_ACCOUNT_TEXT,
  accountLabel,
  accountStatus,
  activeAccount,
  allAccountRows,
  rowSwatch,
  type AccountEnvironment,
  type AccountStatus,
  type LiveAccounts,
} from '../account'
import { ACCOUNT_BAR_TEXT } from './accountBarText'
import './dashboard.css'

const ENVIRONMENT = { Demo: 'demo', Real: 'real', Unknown: 'unknown' } as const satisfies Record<AccountEnvironment, string>
const STATUS_TONE: Record<AccountStatus, Tone> = { connected: 'up', error: 'down', mismatch: 'warn' }

export interface LiveAccountBarProps {
  accounts: Pick<LiveAccounts, 'state' | 'activate'>
  /** Opens the Account page. */
  onConnect: () => void
}

export function LiveAccountBar({ accounts, onConnect }: LiveAccountBarProps) {
  const { state, activate } = accounts
  const nav = useDictionary(NAV_TEXT)
  const common = useDictionary(COMMON_TEXT)
  const live = useDictionary(LIVE_ACCOUNT_TEXT)
  const t = useDictionary(ACCOUNT_BAR_TEXT)
  const screen = useDictionary(ACCOUNT_SCREEN_TEXT)
  const loc = useLocale()
  const account = activeAccount(state)
  const switching = state.switching

  if (!account) {
    const status = switching ? screen.switchingTo(loc.ltr(accountLabel(switching))) : state.restoring ? live.connecting : t.noTerminal
    return (
      <div className="kvd-account-bar kvd-live-account-bar" aria-busy={state.restoring || !!switching || undefined}>
        <span className="kvd-field-label">{nav.activeAccount}</span>
        <span className="kvd-account-bar-status" role="status">
          {status}
        </span>
        {!state.restoring && !switching ? (
          <button type="button" className="kvd-button" onClick={onConnect}>
            {t.connect}
          </button>
        ) : null}
      </div>
    )
  }

  const rows = allAccountRows(state)
  const options = rows.map((row) => {
    const parts = [loc.ltr(accountLabel(row))]
    const identity = row.live?.session.identity
    if (identity) parts.push(common.environmentShort[ENVIRONMENT[identity.accountEnvironment]], loc.ltr(identity.currency))
    else parts.push(live.storedProfile)
    return { value: row.key, label: parts.join(' · ') }
  })
  const index = rows.findIndex((r) => r.key === account.key)
  const id = account.session.identity
  const environment = ENVIRONMENT[id.accountEnvironment]
  const status = accountStatus(account)
  return (
    <div className="kvd-account-bar kvd-live-account-bar" aria-busy={!!switching || undefined}>
      <Field label={nav.activeAccount}>
        {({ id: selectId, describedBy }) => (
          <Select
            id={selectId}
            value={switching?.key ?? account.key}
            options={options}
            describedBy={describedBy}
            disabled={!!switching}
            onChange={activate}
          />
        )}
      </Field>
      <div className="kvd-identity" dir="ltr" title={account.terminalPath}>
        <span className="kvd-swatch" style={{ '--swatch': rowSwatch(index) } as CSSProperties} aria-hidden="true" />
        <b>{id.server}</b>
        <span>{' · #' + id.login + ' · ' + id.company + ' · ' + account.terminalPath}</span>
      </div>
      <div className="kvd-chips">
        <Chip kind={environment === 'real' ? 'real' : 'demo'}>{common.environment[environment]}</Chip>
        <Chip dot={switching ? 'warn' : STATUS_TONE[status]}>
          <span role="status">{t.status(switching ? live.switching : live.status[status])}</span>
        </Chip>
      </div>
    </div>
  )
}

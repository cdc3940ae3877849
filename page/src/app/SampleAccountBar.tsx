// The bar above the sample pages: which sample account is shown, and who it is.
import type { CSSProperties } from 'react'
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary } from '../i18n/context'
import { Chip, Field, Select, accountSwatch } from '../frame/kit'
import { NAV_TEXT } from '../frame/navText'
import { SAMPLE_ACCOUNTS, sampleAccount } from '../frame/sampleData'

export function SampleAccountBar({ accountId, onAccount }: { accountId: string; onAccount: (id: string) => void }) {
  const common = useDictionary(COMMON_TEXT)
  const nav = useDictionary(NAV_TEXT)
  const account = sampleAccount(accountId)
  const options = SAMPLE_ACCOUNTS.map((a) => ({
    value: a.id,
    label: a.name + ' · ' + common.environmentShort[a.environment] + ' · ' + a.currency,
  }))
  const dot = account.connection === 'connected' ? 'up' : account.connection === 'disconnected' ? 'down' : 'neutral'
  return (
    <div className="kvd-account-bar">
      <Field label={nav.activeAccount}>
        {({ id, describedBy }) => <Select id={id} value={account.id} options={options} describedBy={describedBy} onChange={onAccount} />}
      </Field>
      <div className="kvd-identity" dir="ltr" title={account.terminalPath}>
        <span className="kvd-swatch" style={{ '--swatch': accountSwatch(account.id) } as CSSProperties} aria-hidden="true" />
        <b>{account.server}</b>
        <span>{' · #' + account.login + ' · ' + account.broker + ' · ' + account.terminalPath}</span>
      </div>
      <div className="kvd-chips">
        <Chip kind={account.environment === 'real' ? 'real' : 'demo'}>{common.environment[account.environment]}</Chip>
        <Chip dot={dot}>{common.connection[account.connection]}</Chip>
      </div>
    </div>
  )
}

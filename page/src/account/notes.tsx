// The small account notes the Account screen, the Dashboard and the account bar share.
import { COMMON_TEXT } from '../i18n/commonText'
import { useDictionary, useLocale } from '../i18n/context'
import { Chip, WarningIcon } from '../frame/kit'
import { ACCOUNT_SCREEN_TEXT } from './accountScreenText'
import { LIVE_ACCOUNT_TEXT } from './accountText'
import { accountLabel, type AccountRow, type LiveAccount, type LiveAccountsState } from './accountsState'
import { connectionErrorText } from './errors'
import { InstallHint } from './InstallHint'
import { ROW_STATUS_TONE, rowStatus } from './rowStatus'
import type { LiveAccounts } from './useLiveAccounts'

/** For an account whose terminal now reports another login: what happened and what to do. */
export function MismatchNote({ account }: { account: LiveAccount | null }) {
  const t = useDictionary(ACCOUNT_SCREEN_TEXT)
  const live = useDictionary(LIVE_ACCOUNT_TEXT)
  const loc = useLocale()
  const reported = account?.mismatch
  if (!account || !reported) return null
  return (
    <p className="kvd-note is-warning kvd-mismatch-note" role="alert">
      <WarningIcon />
      <span>
        <b>{live.status.mismatch + '.'}</b>{' '}
        {t.mismatch(loc.ltr(String(account.session.identity.login)), loc.ltr(String(reported.login)), loc.ltr(reported.server))}
      </span>
    </p>
  )
}

/** While a switch runs, where it goes; after one failed, why, with a way to put the note away. */
export function SwitchNote({ accounts }: { accounts: Pick<LiveAccounts, 'state' | 'dismissSwitchError'> }) {
  const t = useDictionary(ACCOUNT_SCREEN_TEXT)
  const live = useDictionary(LIVE_ACCOUNT_TEXT)
  const loc = useLocale()
  const { switching, switchFailure } = accounts.state
  if (switching) {
    return (
      <p className="kvd-note kvd-switch-note" role="status">
        <span>
          <b>{t.switchingTo(loc.ltr(accountLabel(switching)))}</b> {t.switchPaused}
        </span>
      </p>
    )
  }
  if (!switchFailure) return null
  const { code } = switchFailure
  const text = code === 'switch_in_progress' || code === 'too_many_terminals' ? connectionErrorText(code, live) : t.switchFailed
  return (
    <div className="kvd-note is-warning kvd-switch-note" role="alert">
      <WarningIcon />
      <div className="kvd-note-body">
        <p>{text}</p>
        <InstallHint code={code} />
      </div>
      <button type="button" className="kvd-button" onClick={accounts.dismissSwitchError}>
        {t.dismiss}
      </button>
    </div>
  )
}

/** A real account's note: orders sent from here trade real money. */
export function RealAccountNote({ label, title }: { label: string; title?: boolean }) {
  const t = useDictionary(ACCOUNT_SCREEN_TEXT)
  const loc = useLocale()
  return (
    <p className="kvd-note is-warning kvd-real-note">
      <WarningIcon />
      <span>
        {title ? <b>{t.realTitle} </b> : null}
        {t.realBody(loc.ltr(label))}
      </span>
    </p>
  )
}

/** The status chip of an account row. */
export function RowStatusChip({ state, row }: { state: LiveAccountsState; row: AccountRow }) {
  const t = useDictionary(ACCOUNT_SCREEN_TEXT)
  const live = useDictionary(LIVE_ACCOUNT_TEXT)
  const status = rowStatus(state, row)
  const text =
    status === 'switching'
      ? live.switching
      : status === 'switchFailed' || status === 'signedIn' || status === 'notSignedIn'
        ? t.rowStatus[status]
        : live.status[status]
  return <Chip dot={ROW_STATUS_TONE[status]}>{text}</Chip>
}

/** The environment chip of a row: "Stored profile" without a live account, else its short name. */
export function EnvironmentChip({ row }: { row: AccountRow }) {
  const common = useDictionary(COMMON_TEXT)
  const live = useDictionary(LIVE_ACCOUNT_TEXT)
  const env = row.live?.session.identity.accountEnvironment
  if (!env) return <Chip>{live.storedProfile}</Chip>
  const key = env === 'Demo' ? 'demo' : env === 'Real' ? 'real' : 'unknown'
  return <Chip kind={key === 'real' ? 'real' : undefined}>{common.environmentShort[key]}</Chip>
}

// What a row of the account lists says about its account, in the order that decides it.
import type { Tone } from '../frame/kit'
import { accountStatus, type AccountRow, type AccountStatus, type LiveAccountsState } from './accountsState'

export type RowStatus = 'switching' | 'switchFailed' | AccountStatus | 'signedIn' | 'notSignedIn'

export const ROW_STATUS_TONE: Readonly<Record<RowStatus, Tone>> = {
  switching: 'warn',
  switchFailed: 'warn',
  connected: 'up',
  error: 'down',
  mismatch: 'warn',
  signedIn: 'up',
  notSignedIn: 'neutral',
}

/**
 * The switch target switching; the last failed target, unless active, asking for a restart; the
 * active live account its account status; any other row whether its terminal is signed in to it.
 */
export function rowStatus(state: LiveAccountsState, row: AccountRow): RowStatus {
  if (state.switching?.key === row.key) return 'switching'
  if (state.switchFailure?.target.key === row.key && state.activeKey !== row.key) return 'switchFailed'
  if (row.key === state.activeKey && row.live) return accountStatus(row.live)
  return row.signedIn ? 'signedIn' : 'notSignedIn'
}

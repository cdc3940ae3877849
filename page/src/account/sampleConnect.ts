// The sample Account screen's rules: which typed path reaches which sample terminal, what each
// sample account allows, and the state a preview scenario puts the chosen account in.
import type { ConnectionState, SampleAccount } from '../frame/sampleData'
import type { Permission } from './client'
import { normalizeTerminalInput } from './terminalInput'

export type SampleConnectResult =
  | { kind: 'empty' }
  | { kind: 'notTerminal' }
  | { kind: 'noAnswer' }
  | { kind: 'connected'; accountId: string }

const TERMINAL_FILE = /(^|[\\/])terminal64\.exe$/i

/** The path trimmed and unquoted; a sample account's own terminal path (in any case) connects it. */
export function sampleConnect(text: string, accounts: readonly SampleAccount[]): SampleConnectResult {
  const path = normalizeTerminalInput(text)
  if (path === '') return { kind: 'empty' }
  if (!TERMINAL_FILE.test(path)) return { kind: 'notTerminal' }
  const lower = path.toLowerCase()
  const found = accounts.find((a) => a.terminalPath.toLowerCase() === lower)
  return found ? { kind: 'connected', accountId: found.id } : { kind: 'noAnswer' }
}

export interface SamplePermissions {
  trading: Permission
  algo: Permission
}

// The first sample account allows both, the second trading only, the third neither.
const PERMISSIONS: readonly SamplePermissions[] = [
  { trading: 'allowed', algo: 'allowed' },
  { trading: 'allowed', algo: 'denied' },
  { trading: 'denied', algo: 'denied' },
]

export function samplePermissions(accounts: readonly SampleAccount[], accountId: string | null): SamplePermissions {
  const index = accountId === null ? -1 : accounts.findIndex((a) => a.id === accountId)
  return PERMISSIONS[index] ?? { trading: 'unknown', algo: 'unknown' }
}

export type SampleScenario = 'sample' | 'loading' | 'noTerminal' | 'disconnected' | 'mismatch' | 'unavailable'
export const SAMPLE_SCENARIOS: readonly SampleScenario[] = ['sample', 'loading', 'noTerminal', 'disconnected', 'mismatch', 'unavailable']

export type SampleAccountState = 'connected' | 'loading' | 'unavailable' | 'disconnected' | 'mismatch'

const BY_CONNECTION: Readonly<Record<ConnectionState, SampleAccountState>> = {
  connected: 'connected',
  disconnected: 'disconnected',
  unknown: 'unavailable',
}

/** The chosen account follows the scenario; every other account shows its sample connection. */
export function sampleAccountState(account: SampleAccount, chosen: boolean, scenario: SampleScenario): SampleAccountState {
  if (!chosen) return BY_CONNECTION[account.connection]
  if (scenario === 'loading') return 'loading'
  if (scenario === 'unavailable' || account.connection === 'unknown') return 'unavailable'
  if (scenario === 'disconnected' || account.connection === 'disconnected') return 'disconnected'
  if (scenario === 'mismatch') return 'mismatch'
  return 'connected'
}

/** The login and server a mismatched sample terminal reports instead: the next sample account's. */
export function mismatchedLogin(accounts: readonly SampleAccount[], accountId: string): { login: number; server: string } {
  const i = accounts.findIndex((a) => a.id === accountId)
  const next = accounts[(i + 1) % accounts.length] ?? accounts[0]!
  return { login: next.login, server: next.server }
}

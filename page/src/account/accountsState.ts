// One window's state of every connected terminal and every account read from them: the reducer
// and the selectors the other parts read it through.
import {
  isPositiveId,
  isStoredServerText,
  type LiveSession,
  type LiveSnapshot,
  type StoredAccount,
  type StoredAccountListing,
  type StoredAccountSource,
} from './client'
import { terminalKey } from './terminalInput'

/** An account's identity everywhere in the page: compact JSON of [lower-case terminal path, login, server]. */
export function accountKey(terminalPath: string, login: number, server: string): string {
  return JSON.stringify([terminalKey(terminalPath), login, server])
}

export interface Login {
  login: number
  server: string
}

export interface LiveTerminal {
  key: string
  /** The latest spelling used. */
  terminalPath: string
  stored: StoredAccount[]
  source: StoredAccountSource | null
  listError: string | null
  /** What the terminal was last seen signed in to. */
  signedIn: Login | null
}

export interface LiveAccount {
  key: string
  terminalKey: string
  terminalPath: string
  session: LiveSession
  snapshot: LiveSnapshot | null
  /** Code of the last failed pass. */
  error: string | null
  /** What the terminal reports instead of this account. */
  mismatch: Login | null
}

export interface AccountTarget extends Login {
  key: string
  terminalPath: string
}

export interface TerminalFailure {
  terminalPath: string
  code: string
}

export interface LiveAccountsState {
  terminals: LiveTerminal[]
  accounts: LiveAccount[]
  activeKey: string | null
  /** Terminals whose connection at start or on retry failed, one per terminal key. */
  failures: TerminalFailure[]
  restoring: boolean
  switching: AccountTarget | null
  switchFailure: { target: AccountTarget; code: string } | null
  /** Raised when a switch starts; results of an older epoch are dropped. */
  epoch: number
}

export const MAX_TERMINALS = 10

export function initialLiveAccountsState(restoring = false): LiveAccountsState {
  return { terminals: [], accounts: [], activeKey: null, failures: [], restoring, switching: null, switchFailure: null, epoch: 0 }
}

export type LiveAccountsAction =
  | { type: 'terminalAdded'; terminalPath: string }
  | { type: 'connected'; session: LiveSession; activate: boolean }
  | { type: 'listed'; terminalKey: string; listing: StoredAccountListing }
  | { type: 'listFailed'; terminalKey: string; code: string }
  | { type: 'refreshed'; key: string; session: LiveSession; epoch: number }
  | { type: 'snapshot'; key: string; snapshot: LiveSnapshot; epoch: number }
  | { type: 'failed'; key: string; code: string; epoch: number }
  | { type: 'restoreFailed'; terminalPath: string; code: string }
  | { type: 'restored' }
  | { type: 'activate'; key: string }
  | { type: 'switchStarted'; target: AccountTarget }
  | { type: 'switched'; target: AccountTarget; session: LiveSession }
  | { type: 'switchFailed'; target: AccountTarget; code: string }
  | { type: 'dismissSwitchError' }
  | { type: 'remove'; key: string }
  | { type: 'removeTerminal'; terminalKey: string }

const sameLogin = (a: Login | null, b: Login) => a !== null && a.login === b.login && a.server === b.server

const loginOf = (session: LiveSession): Login => ({ login: session.identity.login, server: session.identity.server })

function sessionKey(session: LiveSession): string {
  const { terminalPath, login, server } = session.identity
  return accountKey(terminalPath, login, server)
}

function withTerminal(terminals: LiveTerminal[], terminalPath: string, change: (t: LiveTerminal) => LiveTerminal = (t) => t): LiveTerminal[] {
  const key = terminalKey(terminalPath)
  const known = terminals.some((t) => t.key === key)
  const list = known
    ? terminals
    : [...terminals, { key, terminalPath, stored: [], source: null, listError: null, signedIn: null }]
  return list.map((t) => (t.key === key ? change({ ...t, terminalPath }) : t))
}

function mapTerminal(terminals: LiveTerminal[], key: string, change: (t: LiveTerminal) => LiveTerminal): LiveTerminal[] {
  return terminals.map((t) => (t.key === key ? change(t) : t))
}

/** Whether the account's terminal is signed in to the account's own login and server. */
export function isSignedIn(state: LiveAccountsState, account: LiveAccount): boolean {
  const terminal = state.terminals.find((t) => t.key === account.terminalKey)
  return !!terminal && sameLogin(terminal.signedIn, loginOf(account.session))
}

/** The account of a session put in place whole, its terminal marked signed in to it. */
function putSession(state: LiveAccountsState, session: LiveSession): LiveAccountsState {
  const key = sessionKey(session)
  const path = session.identity.terminalPath
  const account: LiveAccount = { key, terminalKey: terminalKey(path), terminalPath: path, session, snapshot: null, error: null, mismatch: null }
  const known = state.accounts.some((a) => a.key === key)
  return {
    ...state,
    accounts: known ? state.accounts.map((a) => (a.key === key ? account : a)) : [...state.accounts, account],
    terminals: withTerminal(state.terminals, path, (t) => ({ ...t, signedIn: loginOf(session) })),
    failures: state.failures.filter((f) => terminalKey(f.terminalPath) !== account.terminalKey),
  }
}

/** After the active account went away: the first other account whose terminal is signed in to it. */
function nextActive(state: LiveAccountsState): string | null {
  if (state.activeKey !== null && state.accounts.some((a) => a.key === state.activeKey)) return state.activeKey
  return state.accounts.find((a) => isSignedIn(state, a))?.key ?? null
}

export function liveAccountsReducer(state: LiveAccountsState, action: LiveAccountsAction): LiveAccountsState {
  const stale = (epoch: number) => state.switching !== null || epoch !== state.epoch
  switch (action.type) {
    case 'terminalAdded':
      return { ...state, terminals: withTerminal(state.terminals, action.terminalPath) }
    case 'connected': {
      const next = putSession(state, action.session)
      const hasActive = state.accounts.some((a) => a.key === state.activeKey)
      return action.activate || !hasActive ? { ...next, activeKey: sessionKey(action.session) } : next
    }
    case 'listed':
      return {
        ...state,
        terminals: mapTerminal(state.terminals, action.terminalKey, (t) => ({
          ...t,
          stored: action.listing.accounts,
          source: action.listing.source,
          listError: null,
        })),
      }
    case 'listFailed':
      return { ...state, terminals: mapTerminal(state.terminals, action.terminalKey, (t) => ({ ...t, listError: action.code })) }
    case 'refreshed': {
      const account = state.accounts.find((a) => a.key === action.key)
      if (stale(action.epoch) || !account) return state
      const reported = loginOf(action.session)
      const terminals = mapTerminal(state.terminals, account.terminalKey, (t) => ({ ...t, signedIn: reported }))
      const same = sameLogin(loginOf(account.session), reported)
      const updated: LiveAccount = same ? { ...account, session: action.session, error: null, mismatch: null } : { ...account, mismatch: reported }
      return { ...state, terminals, accounts: state.accounts.map((a) => (a === account ? updated : a)) }
    }
    case 'snapshot': {
      const account = state.accounts.find((a) => a.key === action.key)
      if (stale(action.epoch) || !account || account.mismatch) return state
      return { ...state, accounts: state.accounts.map((a) => (a === account ? { ...a, snapshot: action.snapshot, error: null } : a)) }
    }
    case 'failed': {
      const account = state.accounts.find((a) => a.key === action.key)
      if (stale(action.epoch) || !account) return state
      return { ...state, accounts: state.accounts.map((a) => (a === account ? { ...a, error: action.code } : a)) }
    }
    case 'restoreFailed': {
      const key = terminalKey(action.terminalPath)
      return {
        ...state,
        failures: [...state.failures.filter((f) => terminalKey(f.terminalPath) !== key), { terminalPath: action.terminalPath, code: action.code }],
      }
    }
    case 'restored':
      return { ...state, restoring: false }
    case 'activate': {
      const account = state.accounts.find((a) => a.key === action.key)
      if (!account || state.switching || !isSignedIn(state, account)) return state
      return { ...state, activeKey: account.key }
    }
    case 'switchStarted':
      if (state.switching) return state
      return { ...state, switching: action.target, switchFailure: null, epoch: state.epoch + 1 }
    case 'switched':
      if (state.switching?.key !== action.target.key) return state
      return { ...putSession(state, action.session), activeKey: sessionKey(action.session), switching: null, switchFailure: null }
    case 'switchFailed':
      if (state.switching?.key !== action.target.key) return state
      return {
        ...state,
        terminals: mapTerminal(state.terminals, terminalKey(action.target.terminalPath), (t) => ({ ...t, signedIn: null })),
        switching: null,
        switchFailure: { target: action.target, code: action.code },
      }
    case 'dismissSwitchError':
      return state.switchFailure ? { ...state, switchFailure: null } : state
    case 'remove': {
      if (state.switching?.key === action.key || !state.accounts.some((a) => a.key === action.key)) return state
      const next = { ...state, accounts: state.accounts.filter((a) => a.key !== action.key) }
      return { ...next, activeKey: nextActive(next) }
    }
    case 'removeTerminal': {
      if (state.switching && terminalKey(state.switching.terminalPath) === action.terminalKey) return state
      const next = {
        ...state,
        terminals: state.terminals.filter((t) => t.key !== action.terminalKey),
        accounts: state.accounts.filter((a) => a.terminalKey !== action.terminalKey),
        failures: state.failures.filter((f) => terminalKey(f.terminalPath) !== action.terminalKey),
      }
      return { ...next, activeKey: nextActive(next) }
    }
  }
}

// ---- Selectors ------------------------------------------------------------------------------

export function activeAccount(state: LiveAccountsState): LiveAccount | null {
  return state.activeKey === null ? null : (state.accounts.find((a) => a.key === state.activeKey) ?? null)
}

export type AccountStatus = 'connected' | 'error' | 'mismatch'

export function accountStatus(account: LiveAccount): AccountStatus {
  return account.mismatch ? 'mismatch' : account.error === null ? 'connected' : 'error'
}

/** What the market data belongs to: one account under one epoch, or why there is none. */
export type ChartTarget = { kind: 'busy' } | { kind: 'none' } | { kind: 'mismatch' } | { kind: 'ready'; key: string; epoch: number }

export type ChartTargetKind = ChartTarget['kind']

/** A chart target that names an account. */
export type ReadyChartTarget = Extract<ChartTarget, { kind: 'ready' }>

export function chartTarget(state: LiveAccountsState): ChartTarget {
  if (state.restoring || state.switching) return { kind: 'busy' }
  const account = activeAccount(state)
  if (!account) return { kind: 'none' }
  if (account.mismatch) return { kind: 'mismatch' }
  return { kind: 'ready', key: account.key, epoch: state.epoch }
}

export interface AccountRow {
  key: string
  terminalKey: string
  terminalPath: string
  login: number
  server: string
  live: LiveAccount | null
  stored: StoredAccount | null
  /** The terminal is signed in to this login and server. */
  signedIn: boolean
}

/** One row per account of the terminal: live accounts, then stored entries; signed-in rows first. */
export function accountRows(state: LiveAccountsState, terminal: LiveTerminal): AccountRow[] {
  const rows: AccountRow[] = state.accounts
    .filter((a) => a.terminalKey === terminal.key)
    .map((a) => ({
      key: a.key,
      terminalKey: terminal.key,
      terminalPath: a.terminalPath,
      login: a.session.identity.login,
      server: a.session.identity.server,
      live: a,
      stored: null,
      signedIn: false,
    }))
  for (const entry of terminal.stored) {
    const key = accountKey(terminal.terminalPath, entry.login, entry.server)
    const row = rows.find((r) => r.key === key)
    if (row) row.stored = entry
    else {
      const { login, server } = entry
      rows.push({ key, terminalKey: terminal.key, terminalPath: terminal.terminalPath, login, server, live: null, stored: entry, signedIn: false })
    }
  }
  for (const row of rows) row.signedIn = sameLogin(terminal.signedIn, row)
  return [...rows.filter((r) => r.signedIn), ...rows.filter((r) => !r.signedIn)]
}

/** Every row of every terminal, in terminal order. */
export function allAccountRows(state: LiveAccountsState): AccountRow[] {
  return state.terminals.flatMap((t) => accountRows(state, t))
}

/** The account a key names, when it is well formed and its terminal is known. */
export function parseAccountKey(state: LiveAccountsState, key: string): AccountTarget | null {
  let parsed: unknown
  try {
    parsed = JSON.parse(key)
  } catch {
    return null
  }
  if (!Array.isArray(parsed) || parsed.length !== 3) return null
  const [path, login, server] = parsed as unknown[]
  if (typeof path !== 'string' || !isPositiveId(login) || !isStoredServerText(server)) return null
  const terminal = state.terminals.find((t) => t.key === path)
  if (!terminal || accountKey(terminal.terminalPath, login, server) !== key) return null
  return { key, terminalPath: terminal.terminalPath, login, server }
}

/** An account as the screens name it: "#", the login, " · " and the server. */
export function accountLabel(account: Login): string {
  return '#' + account.login + ' · ' + account.server
}

/** The swatch colour of the row at this place among all rows: the series colours 1 to 3 in turn. */
export function rowSwatch(index: number): string {
  return 'var(--series-' + ((Math.max(0, index) % 3) + 1) + ')'
}

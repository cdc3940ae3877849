// The page's client of the host's terminal and account commands. Every reply is checked field by
// field before anything else in the page sees it, in a fixed order: the first failing rule names
// the error code, and one bad field refuses the whole reply. Nothing here retries or times out.
import { invoke } from '../frame/host'
import { isRecord } from '../frame/check'
import { TerminalError, failWith } from './errors'
import { checkLevelMoney, type LevelMoney } from './figures'

const MAX_ID = Number.MAX_SAFE_INTEGER

/** A text the page shows: not blank, at most 256 UTF-16 units, no U+0000–U+001F. */
export function isPageText(value: unknown): value is string {
  return typeof value === 'string' && value.trim() !== '' && value.length <= 256 && !/[\u0000-\u001f]/.test(value)
}

/** A stored account's server: not empty, at most 128 units, already trimmed, no control characters or U+007F. */
export function isStoredServerText(value: unknown): value is string {
  return typeof value === 'string' && value !== '' && value.length <= 128 && value.trim() === value && !/[\u0000-\u001f\u007f]/.test(value)
}

/** An integer from 1 to 2^53 − 1. */
export function isPositiveId(value: unknown): value is number {
  return typeof value === 'number' && Number.isSafeInteger(value) && value >= 1 && value <= MAX_ID
}

/** An integer from 0 to 2^53 − 1 (counts and times). */
export function isCount(value: unknown): value is number {
  return typeof value === 'number' && Number.isSafeInteger(value) && value >= 0
}

const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value)

export type AccountEnvironment = 'Demo' | 'Real' | 'Unknown'
export type Permission = 'allowed' | 'denied' | 'unknown'

const ENVIRONMENTS: readonly string[] = ['Demo', 'Real', 'Unknown']
const isPermission = (value: unknown): value is Permission => value === 'allowed' || value === 'denied' || value === 'unknown'

/** The account context exactly as the host gave it; it goes back unchanged with every read and order. */
export type AccountContext = Readonly<Record<string, unknown>>

export interface Permissions {
  accountTradeAllowed: Permission
  accountTradeExpert: Permission
  terminalTradeAllowed: Permission
}

export interface SessionIdentity extends Permissions {
  /** The path the page sent (not the echo). */
  terminalPath: string
  login: number
  server: string
  company: string
  currency: string
  accountEnvironment: AccountEnvironment
  demo: boolean
  balance: number
  equity: number
  margin: number
  marginFree: number
}

export interface LiveSession {
  identity: SessionIdentity
  readTimeMsc: number
  accountContext: AccountContext
}

export interface LevelMoneyBefore {
  sl: number
  tp: number
  money: LevelMoney
}

export interface LivePosition {
  ticket: number
  positionId?: number
  updatedAt?: number
  symbol: string
  side: 'buy' | 'sell'
  volume: number
  openPrice: number
  currentPrice: number
  /** 0 when not set. */
  sl: number
  tp: number
  levelMoney?: LevelMoney
  levelMoneyBefore?: LevelMoneyBefore
  profit: number
  swap: number
  openedAt: number
}

export interface LiveOrder {
  ticket: number
  symbol: string
  /** The terminal's order type, 0 to 8. */
  type: number
  volume: number
  price: number
  currentPrice: number
  sl: number
  tp: number
  state: number
  setupAt: number
}

export interface LiveSnapshot {
  account: { terminalPath: string; login: number; server: string }
  balance: number
  equity: number
  margin: number
  freeMargin: number
  currency: string
  permissions: Permissions
  positions: LivePosition[]
  positionsReadAt?: number
  orders: LiveOrder[]
  readAt: number
}

export type StoredAccountSource = 'appdata' | 'portable' | 'none'

export interface StoredAccount {
  login: number
  server: string
  lastSeenMsc: number | null
}

export interface StoredAccountListing {
  source: StoredAccountSource
  accounts: StoredAccount[]
}

/** The account a switch signs the terminal in to. */
export interface SwitchRequest {
  terminalPath: string
  login: number
  server: string
}

const MAX_STORED_ACCOUNTS = 500

function refuse(code: string): never {
  throw new TerminalError(code)
}

function readPermissions(source: Record<string, unknown>, code: string): Permissions {
  const { accountTradeAllowed, accountTradeExpert, terminalTradeAllowed } = source
  if (!isPermission(accountTradeAllowed) || !isPermission(accountTradeExpert) || !isPermission(terminalTradeAllowed)) refuse(code)
  return { accountTradeAllowed, accountTradeExpert, terminalTradeAllowed }
}

/** The reply of discovery (and the session part of a switch) as a `LiveSession`. */
export function checkSessionReply(reply: unknown, path: string): LiveSession {
  if (!isRecord(reply) || reply.ok !== true || !isRecord(reply.identity) || !isRecord(reply.accountContext)) refuse('session_invalid')
  const id = reply.identity
  const context = reply.accountContext
  if (id.terminalPath !== path) refuse('terminal_identity_mismatch')
  const { login, server, company, currency } = id
  if (!isPositiveId(login) || !isPageText(server) || !isPageText(company) || !isPageText(currency)) refuse('account_data_invalid')
  const env = id.accountEnvironment
  if (typeof env !== 'string' || !ENVIRONMENTS.includes(env) || id.demo !== (env === 'Demo')) refuse('session_invalid')
  if (id.connectionStatus !== 'connected' || id.tradingAllowed !== false) refuse('session_invalid')
  const { balance, equity, margin, marginFree } = id
  if (!isNumber(balance) || !isNumber(equity) || !isNumber(margin) || !isNumber(marginFree) || margin < 0) refuse('account_data_invalid')
  if (!isPositiveId(reply.readTimeMsc)) refuse('session_invalid')
  if (!isPageText(context.sessionId) || context.login !== login || context.terminalPath !== path) refuse('session_invalid')
  const permissions = readPermissions(id, 'session_invalid')
  return {
    identity: {
      terminalPath: path,
      login,
      server,
      company,
      currency,
      accountEnvironment: env as AccountEnvironment,
      demo: env === 'Demo',
      balance,
      equity,
      margin,
      marginFree,
      ...permissions,
    },
    readTimeMsc: reply.readTimeMsc,
    accountContext: context,
  }
}

/** A switch reply: a session for the target's terminal, signed in to the target's login and server. */
export function checkSwitchReply(reply: unknown, target: SwitchRequest): LiveSession {
  const session = checkSessionReply(reply, target.terminalPath)
  if (typeof (reply as Record<string, unknown>).switched !== 'boolean') refuse('session_invalid')
  if (session.identity.login !== target.login) refuse('switch_not_applied')
  if (session.identity.server !== target.server) refuse('switch_server_mismatch')
  return session
}

function readPosition(item: unknown): LivePosition {
  if (!isRecord(item)) refuse('snapshot_invalid')
  const { ticket, symbol, type, volume, price_open, price_current, sl, tp, profit, swap, time_msc } = item
  if (
    !isPositiveId(ticket) ||
    !isPageText(symbol) ||
    (type !== 0 && type !== 1) ||
    !isNumber(volume) ||
    volume < 0 ||
    !isNumber(price_open) ||
    !isNumber(price_current) ||
    !isNumber(sl) ||
    !isNumber(tp) ||
    !isNumber(profit) ||
    !isNumber(swap) ||
    !isCount(time_msc)
  ) {
    refuse('snapshot_invalid')
  }
  const position: LivePosition = {
    ticket,
    symbol,
    side: type === 0 ? 'buy' : 'sell',
    volume,
    openPrice: price_open,
    currentPrice: price_current,
    sl,
    tp,
    profit,
    swap,
    openedAt: time_msc,
  }
  if (isPositiveId(item.identifier)) position.positionId = item.identifier
  if (isPositiveId(item.time_update_msc)) position.updatedAt = item.time_update_msc
  // Money at the levels is an extra: a malformed one is dropped, the position kept.
  const levelMoney = checkLevelMoney(item.levelMoney)
  if (levelMoney) position.levelMoney = levelMoney
  const before = item.levelMoneyBefore
  if (isRecord(before) && isNumber(before.sl) && isNumber(before.tp)) {
    const money = checkLevelMoney(before.money)
    if (money) position.levelMoneyBefore = { sl: before.sl, tp: before.tp, money }
  }
  return position
}

function readOrder(item: unknown): LiveOrder {
  if (!isRecord(item)) refuse('snapshot_invalid')
  const { ticket, symbol, type, state, volume_current, price_open, price_current, sl, tp, time_setup_msc } = item
  if (
    !isPositiveId(ticket) ||
    !isPageText(symbol) ||
    !isCount(type) ||
    type > 8 ||
    !isCount(state) ||
    !isNumber(volume_current) ||
    volume_current < 0 ||
    !isNumber(price_open) ||
    !isNumber(price_current) ||
    !isNumber(sl) ||
    !isNumber(tp) ||
    !isCount(time_setup_msc)
  ) {
    refuse('snapshot_invalid')
  }
  return {
    ticket,
    symbol,
    type,
    volume: volume_current,
    price: price_open,
    currentPrice: price_current,
    sl,
    tp,
    state,
    setupAt: time_setup_msc,
  }
}

function itemsOf(section: unknown): unknown[] {
  if (!isRecord(section) || !Array.isArray(section.items)) refuse('snapshot_invalid')
  return section.items
}

/** A snapshot of the session's account: balances, permissions, open positions and pending orders. */
export function checkSnapshotReply(reply: unknown, session: LiveSession): LiveSnapshot {
  if (!isRecord(reply) || reply.ok !== true || reply.tradingAllowed !== false || !isRecord(reply.context) || !isRecord(reply.account)) {
    refuse('snapshot_invalid')
  }
  const { identity } = session
  const context = reply.context
  if (context.login !== identity.login || context.terminalPath !== identity.terminalPath) refuse('account_identity_mismatch')
  if (context.server !== undefined && context.server !== identity.server) refuse('account_identity_mismatch')
  const account = reply.account
  const { balance, equity, margin, freeMargin } = account
  if (!isNumber(balance) || !isNumber(equity) || !isNumber(margin) || !isNumber(freeMargin) || margin < 0) refuse('snapshot_invalid')
  if (account.currency !== identity.currency || !isRecord(account.permissions) || !isPositiveId(reply.receiptTimeMsc)) {
    refuse('snapshot_invalid')
  }
  const permissions = readPermissions(account.permissions, 'snapshot_invalid')
  const positionItems = itemsOf(reply.positions)
  const orderItems = itemsOf(reply.activeOrders)
  const snapshot: LiveSnapshot = {
    account: { terminalPath: identity.terminalPath, login: identity.login, server: identity.server },
    balance,
    equity,
    margin,
    freeMargin,
    currency: identity.currency,
    permissions,
    positions: positionItems.map(readPosition),
    orders: orderItems.map(readOrder),
    readAt: reply.receiptTimeMsc,
  }
  const positionsReadAt = (reply.positions as Record<string, unknown>).receiptTimeMsc
  if (isPositiveId(positionsReadAt)) snapshot.positionsReadAt = positionsReadAt
  return snapshot
}

const SOURCES: readonly string[] = ['appdata', 'portable', 'none']

/** The accounts a terminal remembers, unique by login and server. */
export function checkStoredAccounts(reply: unknown, path: string): StoredAccountListing {
  if (!isRecord(reply) || reply.ok !== true) refuse('stored_accounts_invalid')
  if (reply.terminalPath !== path) refuse('account_identity_mismatch')
  const { source, accounts } = reply
  if (typeof source !== 'string' || !SOURCES.includes(source) || !Array.isArray(accounts) || accounts.length > MAX_STORED_ACCOUNTS) {
    refuse('stored_accounts_invalid')
  }
  const seen = new Set<string>()
  const list = accounts.map((entry): StoredAccount => {
    if (!isRecord(entry)) refuse('stored_accounts_invalid')
    const { login, server, lastSeenMsc } = entry
    if (!isPositiveId(login) || !isStoredServerText(server) || (lastSeenMsc !== null && !isCount(lastSeenMsc))) {
      refuse('stored_accounts_invalid')
    }
    const pair = JSON.stringify([login, server])
    if (seen.has(pair)) refuse('stored_accounts_invalid')
    seen.add(pair)
    return { login, server, lastSeenMsc }
  })
  return { source: source as StoredAccountSource, accounts: list }
}

/** Sends one command; a refusal rejects with the host's own code, unchanged. */
function call(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  return invoke(cmd, args).catch(failWith)
}

/** The file picker: the chosen terminal64.exe path, or null when the user cancelled. */
export async function pickTerminal(): Promise<string | null> {
  const answer = await call('pick_mt5_terminal')
  return typeof answer === 'string' && answer !== '' ? answer : null
}

export async function discoverTerminal(path: string): Promise<LiveSession> {
  return checkSessionReply(await call('discover_mt5_terminal', { terminalPath: path }), path)
}

/** The session's account as it stands now, with its open positions and pending orders. */
export async function readAccountSnapshot(session: LiveSession, now: number = Date.now()): Promise<LiveSnapshot> {
  const toTimeSec = Math.floor(now / 1000)
  const reply = await call('read_mt5_account_snapshot', {
    context: session.accountContext,
    fromTimeSec: toTimeSec - 86400,
    toTimeSec,
    offset: 0,
    limit: 100,
    scope: 'current',
  })
  return checkSnapshotReply(reply, session)
}

export async function listStoredAccounts(path: string): Promise<StoredAccountListing> {
  return checkStoredAccounts(await call('list_mt5_stored_accounts', { terminalPath: path }), path)
}

export async function switchAccount(target: SwitchRequest): Promise<LiveSession> {
  const reply = await call('switch_mt5_account', { terminalPath: target.terminalPath, login: target.login, server: target.server })
  return checkSwitchReply(reply, target)
}

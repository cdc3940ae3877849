// Connection and order alerts derived from the active account's snapshots and trade history.
import { useEffect, useRef, useState } from 'react'
import type { NewPlatformAlert, PositionExit } from './alertModel'

// ---- Inputs: the parts of the accounts state and the trade history this reads ----------------

export interface AlertSessionInput {
  identity: { terminalPath: string; login: number; server: string; currency: string }
}

export interface AlertSnapshotOrder {
  ticket: number
  symbol: string
  /** The terminal's order type. */
  type: number
  volume: number
  price: number
  /** The terminal's order state. */
  state: number
}

export interface AlertSnapshotInput {
  account: { terminalPath: string; login: number; server: string }
  orders: readonly AlertSnapshotOrder[]
  /** Receipt time, ms. */
  readAt: number
}

export interface AlertAccountInput {
  key: string
  terminalKey: string
  session: AlertSessionInput
  snapshot: AlertSnapshotInput | null
  error: string | null
  mismatch: { login: number; server: string } | null
}

/** The live accounts state as far as alerts need it. */
export interface AlertAccountsInput {
  accounts: readonly AlertAccountInput[]
  activeKey: string | null
  restoring: boolean
  switching: object | null
  epoch: number
}

export interface AlertHistoryDeal {
  ticket: number
  order: number
  positionId: number
  symbol: string
  type: number
  entry: number
  reason: number
  volume: number
  price: number
  /** Broker clock, ms. */
  time: number
}

export interface AlertHistoryOrder {
  ticket: number
  symbol: string
  type: number
  state: number
  volumeInitial: number
  price: number
  setupAt: number
  doneAt: number
}

export interface AlertHistory {
  readAt: number
  fromMs: number
  toMs: number
  account: { terminalPath: string; login: number; server: string }
  currency: string
  deals: readonly AlertHistoryDeal[]
  orders: readonly AlertHistoryOrder[]
}

/** The trade history hook's state as far as alerts need it. */
export type AlertHistoryState =
  | { status: 'idle' }
  | {
      status: 'loading' | 'refreshing' | 'ready' | 'error'
      key: string
      epoch: number
      recentOnly: boolean
      history?: AlertHistory
    }

/** The broker offset store's reading: the key it is active for ([lower-case path, server]) and its offset. */
export interface BrokerOffsetInput {
  activeKey: string | null
  offsetMs: number | null
}

/** Inputs that have nothing to report: the generator raises nothing from them. */
export const IDLE_ALERT_ACCOUNTS: AlertAccountsInput = Object.freeze({
  accounts: Object.freeze([]),
  activeKey: null,
  restoring: false,
  switching: null,
  epoch: 0,
})
export const IDLE_ALERT_HISTORY: AlertHistoryState = Object.freeze({ status: 'idle' })

// ---- Rules -----------------------------------------------------------------------------------

export type ConnectionStatus = 'reconnected' | 'disconnected' | 'account-mismatch' | 'connection-error'

const MISMATCH_CODES = new Set(['terminal_identity_mismatch', 'account_login_mismatch', 'account_identity_mismatch'])

export function connectionStatusOf(account: Pick<AlertAccountInput, 'error' | 'mismatch'>): ConnectionStatus {
  if (account.mismatch || (account.error !== null && MISMATCH_CODES.has(account.error))) return 'account-mismatch'
  if (account.error === 'terminal_disconnected') return 'disconnected'
  return account.error === null ? 'reconnected' : 'connection-error'
}

export function activeAccountOf(state: AlertAccountsInput): AlertAccountInput | null {
  if (state.activeKey === null || state.restoring || state.switching) return null
  return state.accounts.find((a) => a.key === state.activeKey) ?? null
}

/** The account key of a terminal path, login and server. */
export function accountKeyOf(terminalPath: string, login: number, server: string): string {
  return JSON.stringify([terminalPath.toLowerCase(), login, server])
}

/** The offset when the broker offset store is active for the active session's terminal and server. */
export function activeBrokerOffset(state: AlertAccountsInput, reading: BrokerOffsetInput | null): number | null {
  const account = activeAccountOf(state)
  if (!account || !reading || reading.offsetMs === null || !Number.isFinite(reading.offsetMs)) return null
  const { terminalPath, server } = account.session.identity
  return reading.activeKey === JSON.stringify([terminalPath.toLowerCase(), server]) ? reading.offsetMs : null
}

export type PositionExitFields = { positionId?: number; exit?: PositionExit }

// Volumes are lots with at most eight decimals; the binary noise of their sum must not tip the
// 1e-8 rule (1 − 0.99999999 is 1.0000000050e-8 in floating point).
const netOf = (v: number) => Number(v.toFixed(12))

/**
 * The position fields of a history deal. `nets` holds the net volume per position across the
 * deals of one pass, taken in history order.
 */
export function positionExitOf(deal: AlertHistoryDeal, nets: Map<number, number>): PositionExitFields {
  const positionId = deal.positionId
  if (!(Number.isSafeInteger(positionId) && positionId > 0)) return {}
  if (!(deal.entry >= 0 && deal.entry <= 3)) {
    nets.delete(positionId)
    return {}
  }
  const signed = deal.type === 0 ? deal.volume : -deal.volume
  const heldNet = nets.get(positionId)
  const held = heldNet !== undefined
  const next = netOf((heldNet ?? 0) + signed)
  if (deal.entry === 0) {
    if (held || deal.order === positionId) nets.set(positionId, held ? next : signed)
    return { positionId }
  }
  if (held) nets.set(positionId, next)
  let exit: PositionExit = deal.entry === 3 ? 'out-by' : 'out'
  if (deal.entry === 2) exit = 'reversal'
  else if (held && heldNet !== 0 && Math.sign(signed) === -Math.sign(heldNet)) {
    if (Math.abs(next) <= 1e-8) exit = 'closed'
    else if (Math.sign(next) === Math.sign(heldNet)) exit = 'partial'
  }
  return { positionId, exit }
}

const PENDING_KINDS: Readonly<Record<number, string>> = {
  1: 'pending-placed',
  2: 'pending-canceled',
  3: 'pending-partial',
  4: 'pending-filled',
  5: 'pending-rejected',
  6: 'pending-expired',
}

/** Limit, stop and stop-limit orders. */
const isPendingType = (type: number) => type >= 2 && type <= 7

const orderDetail = (ticket: number, volume: number, price: number) => '#' + ticket + ' · ' + volume + ' @ ' + price

const DAY_MS = 86_400_000
const ERROR_DETAIL = /^[a-z][a-z0-9_]{0,79}$/

export interface AlertGeneratorOptions {
  /**
   * Whether this window raises connection alerts. Their ids come from the window's own clock, so
   * two windows would store the same disconnection twice: only the main window raises them.
   */
  connectionAlerts: boolean
}

export type AlertGenerator = (
  accounts: AlertAccountsInput,
  history: AlertHistoryState,
  now: number,
  brokerOffset: number | null,
) => NewPlatformAlert[]

interface HistoryMark {
  readAt: number
  fromMs: number
  toMs: number
  recentOnly: boolean
}

/** A stateful function from the current states to the alerts that are new since its last call. */
export function platformAlertGenerator(options: AlertGeneratorOptions = { connectionAlerts: true }): AlertGenerator {
  let scope: string | null = null
  let lastStatus: ConnectionStatus | null = null
  let badSnapshot: AlertSnapshotInput | null = null
  let counter = 0
  let baseline = 0
  let lastSnapshotAt: number | null = null
  let lastHistory: HistoryMark | null = null
  let seriesStart = 0
  let latestEvent = 0
  let seen = new Set<string>()

  return (accounts, historyState, now, brokerOffset) => {
    const account = activeAccountOf(accounts)
    if (!account) {
      scope = null
      return []
    }
    const key = account.key
    const nextScope = JSON.stringify([key, accounts.epoch])
    if (nextScope !== scope) {
      scope = nextScope
      lastStatus = null
      badSnapshot = null
      baseline = now
      lastSnapshotAt = null
      lastHistory = null
      seen = new Set()
    }

    const out: NewPlatformAlert[] = []
    const snapshot = account.snapshot
    const snapshotIsActive = (s: AlertSnapshotInput | null): s is AlertSnapshotInput =>
      s !== null && accountKeyOf(s.account.terminalPath, s.account.login, s.account.server) === key

    const status = connectionStatusOf(account)
    if (status !== lastStatus) {
      // The first status of a scope only records itself.
      if (lastStatus !== null) {
        // A reconnection counts once a snapshot read after the trouble is in.
        if (status === 'reconnected' && (!snapshotIsActive(snapshot) || snapshot === badSnapshot)) return []
        if (options.connectionAlerts) {
          counter++
          const code = account.error
          out.push({
            accountKey: key,
            id: 'connection:' + now + ':' + counter,
            category: 'connection',
            kind: status,
            at: now,
            detail: code !== null && ERROR_DETAIL.test(code) ? code : '',
          })
        }
        baseline = status === 'reconnected' && snapshot ? snapshot.readAt : now
      }
      lastStatus = status
      badSnapshot = status === 'reconnected' ? null : snapshot
    }
    if (status !== 'reconnected') return out

    const raise = (alert: NewPlatformAlert) => {
      if (seen.has(alert.id)) return
      seen.add(alert.id)
      out.push(alert)
    }

    // Pending orders of a new snapshot; the first one since the baseline only marks them seen.
    if (snapshotIsActive(snapshot) && snapshot.readAt >= baseline && (lastSnapshotAt === null || snapshot.readAt > lastSnapshotAt)) {
      const first = lastSnapshotAt === null || lastSnapshotAt < baseline
      for (const o of snapshot.orders) {
        const kind = PENDING_KINDS[o.state]
        if (!kind || !isPendingType(o.type)) continue
        const id = 'pending:' + o.ticket + ':' + o.state
        if (first) seen.add(id)
        else
          raise({
            accountKey: key,
            id,
            category: 'orders',
            kind,
            at: snapshot.readAt,
            symbol: o.symbol,
            detail: orderDetail(o.ticket, o.volume, o.price),
          })
      }
      lastSnapshotAt = snapshot.readAt
    }

    if (historyState.status === 'refreshing') return sortByTime(out)
    const history = historyState.status === 'ready' ? historyState.history : undefined
    const identity = account.session.identity
    if (
      historyState.status !== 'ready' ||
      !history ||
      historyState.key !== key ||
      historyState.epoch !== accounts.epoch ||
      history.account.terminalPath.toLowerCase() !== account.terminalKey ||
      history.account.login !== identity.login ||
      history.account.server !== identity.server ||
      history.currency !== identity.currency
    ) {
      lastHistory = null
      return sortByTime(out)
    }
    if (history.readAt < baseline || (lastHistory && history.readAt <= lastHistory.readAt)) return sortByTime(out)

    const previous = lastHistory
    const comparable = previous !== null && previous.recentOnly === historyState.recentOnly
    if (!comparable) {
      seriesStart = history.readAt
      latestEvent = 0
    }
    const previousLatest = latestEvent
    const overlapFrom = previous ? Math.max(previous.fromMs, history.fromMs) : 0
    const overlapTo = previous ? Math.min(previous.toMs, history.toMs) : 0
    lastHistory = { readAt: history.readAt, fromMs: history.fromMs, toMs: history.toMs, recentOnly: historyState.recentOnly }

    const consider = (alert: Omit<NewPlatformAlert, 'at'>, time: number) => {
      if (time > latestEvent) latestEvent = time
      if (!(time > 0) || time < baseline - DAY_MS) return
      const converted = brokerOffset !== null ? time - brokerOffset : time
      const fresh = brokerOffset !== null ? converted > seriesStart && converted <= history.readAt : time >= previousLatest
      if (comparable && fresh && time >= overlapFrom && time <= overlapTo) {
        raise({ ...alert, at: brokerOffset !== null ? converted : history.readAt })
      } else {
        seen.add(alert.id)
      }
    }

    const nets = new Map<number, number>()
    for (const d of history.deals) {
      const exit = positionExitOf(d, nets)
      if ((d.type !== 0 && d.type !== 1) || !d.symbol || !(d.volume > 0)) continue
      const kind = d.entry !== 0 && d.reason === 4 ? 'stop-loss' : d.entry !== 0 && d.reason === 5 ? 'take-profit' : 'fill'
      consider(
        {
          accountKey: key,
          id: 'deal:' + d.ticket,
          category: 'orders',
          kind,
          symbol: d.symbol,
          detail: orderDetail(d.ticket, d.volume, d.price),
          ...exit,
        },
        d.time,
      )
    }
    for (const o of history.orders) {
      const kind = PENDING_KINDS[o.state]
      if (!kind || !isPendingType(o.type)) continue
      if (o.setupAt > latestEvent) latestEvent = o.setupAt
      if (o.doneAt > latestEvent) latestEvent = o.doneAt
      consider(
        {
          accountKey: key,
          id: 'pending:' + o.ticket + ':' + o.state,
          category: 'orders',
          kind,
          symbol: o.symbol,
          detail: orderDetail(o.ticket, o.volumeInitial, o.price),
        },
        o.state === 1 ? o.setupAt : o.doneAt,
      )
    }
    return sortByTime(out)
  }
}

function sortByTime(alerts: NewPlatformAlert[]): NewPlatformAlert[] {
  return alerts.sort((a, b) => a.at - b.at)
}

export interface AlertGeneratorInputs {
  /** The broker offset store's reading, or null while there is none. */
  brokerOffset: BrokerOffsetInput | null
  connectionAlerts: boolean
}

/**
 * Runs the generator on every change of the accounts or history state, with the current time and
 * the active terminal's broker offset, and hands a non-empty result to `addAlerts`.
 */
export function useAlertGenerator(
  accounts: AlertAccountsInput,
  history: AlertHistoryState,
  addAlerts: (alerts: readonly NewPlatformAlert[]) => void,
  inputs: AlertGeneratorInputs,
): void {
  const [generate] = useState(() => platformAlertGenerator({ connectionAlerts: inputs.connectionAlerts }))
  const latest = useRef({ addAlerts, brokerOffset: inputs.brokerOffset })
  latest.current = { addAlerts, brokerOffset: inputs.brokerOffset }
  useEffect(() => {
    const alerts = generate(accounts, history, Date.now(), activeBrokerOffset(accounts, latest.current.brokerOffset))
    if (alerts.length > 0) latest.current.addAlerts(alerts)
  }, [generate, accounts, history])
}

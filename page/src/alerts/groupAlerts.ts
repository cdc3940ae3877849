// What the Alerts page lists: the alerts of a filter, with one position's order events gathered
// into one row, and the chart alert rules that have not fired yet.
import { compareAlerts, type PlatformAlert } from './alertModel'
import type { AlertFilter } from './alertsPageText'
import type { ChartAlertRule } from './chartAlertRule'

const GROUPED_KINDS = new Set(['fill', 'stop-loss', 'take-profit', 'position-levels-changed'])

/** JSON [account, position id] for an order event of a position, else null. */
export function positionGroupKey(alert: PlatformAlert): string | null {
  if (alert.category !== 'orders' || !GROUPED_KINDS.has(alert.kind)) return null
  const id = alert.positionId
  if (typeof id !== 'number' || !Number.isSafeInteger(id) || id <= 0) return null
  return JSON.stringify([alert.accountKey, id])
}

export function matchesFilter(alert: PlatformAlert, filter: AlertFilter): boolean {
  if (filter === 'all') return true
  if (filter === 'unread') return !alert.read
  return alert.category === filter
}

export interface AlertGroup {
  type: 'group'
  key: string
  positionId: number
  /** The opening's symbol, else the first event's. */
  symbol: string | undefined
  /** The events the filter lists, newest first. */
  events: PlatformAlert[]
  /** The position's earliest fill without an exit among all the account's alerts. */
  opening: PlatformAlert | null
  /** What the opened group lists, each newest first; the opening ends the fills. */
  exits: PlatformAlert[]
  levels: PlatformAlert[]
  fills: PlatformAlert[]
  /** Every alert the group shows (its events and its opening). */
  shown: PlatformAlert[]
}

export type AlertListRow = { type: 'alert'; alert: PlatformAlert } | AlertGroup

const isOpeningFill = (a: PlatformAlert) => a.kind === 'fill' && a.exit === undefined

/**
 * The rows of a filter, newest first. A group stands where its newest listed event would; under
 * the Unread filter the events of pinned groups stay listed though read.
 */
export function groupAlerts(alerts: readonly PlatformAlert[], filter: AlertFilter, pinned: ReadonlySet<string>): AlertListRow[] {
  const listed = alerts.filter((a) => {
    if (matchesFilter(a, filter)) return true
    if (filter !== 'unread' || pinned.size === 0) return false
    const key = positionGroupKey(a)
    return key !== null && pinned.has(key)
  })
  listed.sort(compareAlerts)

  const openings = new Map<string, PlatformAlert>()
  for (const a of alerts) {
    const key = positionGroupKey(a)
    if (key === null || !isOpeningFill(a)) continue
    const held = openings.get(key)
    if (!held || a.at < held.at || (a.at === held.at && a.id < held.id)) openings.set(key, a)
  }

  const rows: AlertListRow[] = []
  const groups = new Map<string, AlertGroup>()
  for (const a of listed) {
    const key = positionGroupKey(a)
    if (key === null) {
      rows.push({ type: 'alert', alert: a })
      continue
    }
    let group = groups.get(key)
    if (!group) {
      const opening = openings.get(key) ?? null
      group = {
        type: 'group',
        key,
        positionId: a.positionId!,
        symbol: opening ? opening.symbol : a.symbol,
        events: [],
        opening,
        exits: [],
        levels: [],
        fills: [],
        shown: [],
      }
      groups.set(key, group)
      rows.push(group)
    }
    group.events.push(a)
  }

  for (const g of groups.values()) {
    for (const a of g.events) {
      if (a === g.opening) continue
      if (a.kind === 'position-levels-changed') g.levels.push(a)
      else if (isOpeningFill(a)) g.fills.push(a)
      else g.exits.push(a)
    }
    if (g.opening) g.fills.push(g.opening)
    g.shown = [...g.exits, ...g.levels, ...g.fills]
  }
  return rows
}

/** The rules that have raised no alert yet, for the filters that show them, newest armed first. */
export function pendingRules(rules: readonly ChartAlertRule[], alerts: readonly PlatformAlert[], filter: AlertFilter): ChartAlertRule[] {
  if (filter !== 'all' && filter !== 'price' && filter !== 'time') return []
  const fired = new Set(alerts.map((a) => a.id))
  return rules
    .filter((r) => !fired.has('chart:' + r.id) && (filter === 'all' || r.kind === filter))
    .sort((a, b) => b.armedAt - a.armedAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0))
}

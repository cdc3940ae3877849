// The app root's hook over the chart alert rules: the active live account's rules, the handle the
// trading workspaces and the Alerts page act through, and the window's watcher.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react'
import { activeAccount, type LiveAccountsState } from '../account'
import { onStorageChange, pageStorage, type PageStorage } from '../frame/storage'
import { brokerOffsetStore, chartDataStore, subscribeTickSymbols, type BrokerOffsetStore } from '../market'
import { activeBrokerOffset } from './alertGenerator'
import { CHART_ALERT_KEY_PREFIX, type ChartAlertKind, type ChartAlertRule } from './chartAlertRule'
import { chartAlertStore, isSoundOnlyPatch, type ChartAlertPatch, type ChartAlertSink, type ChartAlertStore } from './chartAlertStore'
import { watchChartAlerts, type ChartAlertScope, type QuoteSource } from './chartAlertWatcher'

/** What a trading workspace and the Alerts page get: the rules of the account and what may change them. */
export interface ChartAlertsHandle {
  /** The active account's rules; empty without a live, matching account. */
  rules: readonly ChartAlertRule[]
  /** Arms a rule while prices are enabled for the current account. */
  add(kind: ChartAlertKind, symbol: string, target: number): void
  /** True when the store took the patch; only sound changes while prices are disabled. */
  update(id: string, patch: ChartAlertPatch, expected?: ChartAlertRule): boolean
  remove(id: string): boolean
}

/** The live active account while no restore or switch runs and it has no mismatch. */
export function chartAlertScope(state: LiveAccountsState, live: boolean): ChartAlertScope | null {
  if (!live || state.restoring || state.switching) return null
  const account = activeAccount(state)
  if (!account || account.mismatch) return null
  return { key: account.key, epoch: state.epoch, pricesEnabled: account.error === null }
}

/** A window's rules over its storage (in memory only when there is none), read in at once. */
export function windowChartAlertStore(storage: PageStorage | null): ChartAlertStore {
  const store = chartAlertStore(storage)
  store.sync(null)
  return store
}

export interface ChartAlertsOptions {
  /** The page's storage; the window's store is made over it once. */
  storage?: PageStorage | null
  store?: ChartAlertStore
  quotes?: QuoteSource
  subscribeTickSymbols?: (target: Parameters<typeof subscribeTickSymbols>[0], symbols: readonly string[]) => () => void
  offsets?: Pick<BrokerOffsetStore, 'get'>
}

/** The broker offset while the offset store is active for the active session's terminal and server. */
const offsetOf = ({ accounts, offsets }: { accounts: LiveAccountsState; offsets: Pick<BrokerOffsetStore, 'get'> }) =>
  activeBrokerOffset(accounts, offsets.get())

const NO_RULES: readonly ChartAlertRule[] = Object.freeze([])

export function useChartAlerts(
  accounts: LiveAccountsState,
  live: boolean,
  sink: ChartAlertSink,
  options: ChartAlertsOptions = {},
): ChartAlertsHandle {
  const [store] = useState(() => options.store ?? windowChartAlertStore(options.storage === undefined ? pageStorage() : options.storage))
  const quotes = options.quotes ?? chartDataStore
  const subscribe = options.subscribeTickSymbols ?? subscribeTickSymbols
  const offsets = options.offsets ?? brokerOffsetStore

  const scope = chartAlertScope(accounts, live)
  const key = scope?.key ?? null
  const epoch = scope?.epoch ?? 0
  const pricesEnabled = scope?.pricesEnabled ?? false
  const latest = useRef({ scope, accounts, offsets })
  latest.current = { scope, accounts, offsets }

  // Other windows' arms, changes and removals; a removed key or a cleared storage reads all.
  useEffect(
    () =>
      onStorageChange((change) => {
        if (change.key === null || (change.key.startsWith(CHART_ALERT_KEY_PREFIX) && change.newValue === null)) store.sync(null)
        else if (change.key.startsWith(CHART_ALERT_KEY_PREFIX)) store.sync(change.key)
      }),
    [store],
  )

  const all = useSyncExternalStore(store.subscribe, store.snapshot, store.snapshot)
  const rules = useMemo(() => (key === null ? NO_RULES : all.filter((r) => r.accountKey === key)), [all, key])

  useEffect(() => {
    if (key === null) return
    return watchChartAlerts({
      store,
      scope: { key, epoch, pricesEnabled },
      sink,
      quotes,
      subscribeTickSymbols: subscribe,
      brokerOffset: () => offsetOf(latest.current),
    })
  }, [store, key, epoch, pricesEnabled, sink, quotes, subscribe])

  /** The scope this handle was made for, while it is still the current one. */
  const current = useCallback((): ChartAlertScope | null => {
    const now = latest.current.scope
    return now && now.key === key && now.epoch === epoch ? now : null
  }, [key, epoch])

  const add = useCallback(
    (kind: ChartAlertKind, symbol: string, target: number) => {
      const s = current()
      if (s && s.pricesEnabled) store.arm(s.key, kind, symbol, target, offsetOf(latest.current), Date.now())
    },
    [current, store],
  )
  const update = useCallback(
    (id: string, patch: ChartAlertPatch, expected?: ChartAlertRule) => {
      const s = current()
      if (!s || !(s.pricesEnabled || isSoundOnlyPatch(patch))) return false
      return store.update(s.key, id, patch, offsetOf(latest.current), Date.now(), expected)
    },
    [current, store],
  )
  const remove = useCallback(
    (id: string) => {
      const s = current()
      return !!s && s.pricesEnabled && store.remove(s.key, id)
    },
    [current, store],
  )

  return useMemo(() => ({ rules, add, update, remove }), [rules, add, update, remove])
}

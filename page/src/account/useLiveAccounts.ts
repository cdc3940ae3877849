// The page hook over the window's accounts: restores the stored terminals, connects, switches and
// removes on request, keeps the stored list current and runs the session loop for the active
// account. Outside the host it holds the empty state and starts nothing.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react'
import { createStore } from '../frame/store'
import type { PageStorage } from '../frame/storage'
import {
  MAX_TERMINALS,
  activeAccount,
  initialLiveAccountsState,
  isSignedIn,
  liveAccountsReducer,
  parseAccountKey,
  type AccountTarget,
  type LiveAccountsAction,
  type LiveAccountsState,
} from './accountsState'
import { discoverTerminal, listStoredAccounts, readAccountSnapshot, switchAccount, type LiveSession } from './client'
import { connectQueue, type ConnectQueue } from './connectQueue'
import { TerminalError, errorCodeOf } from './errors'
import type { NewPlatformAlert } from '../alerts'
import { idleChartSteps, runSessionLoop, type ChartSteps, type LoopTarget } from './sessionLoop'
import { readStoredTerminals, writeStoredTerminals } from './storedTerminals'
import { checkTerminalInput, normalizeTerminalInput, terminalKey } from './terminalInput'
import { createTicketActions, type LevelChangeTracker, type TicketStatuses } from '../trading/ticketActions'

/** A switch that has not answered by then is reported as "switch_unknown". */
export const SWITCH_LIMIT_MS = 150_000

/** Takes one platform alert (the alert store's single add). */
export type AlertSink = (alert: NewPlatformAlert) => void

/** The accounts state with its reducer behind it: the one store of a window's accounts. */
export interface LiveAccountsStore {
  get(): LiveAccountsState
  subscribe(listener: () => void): () => void
  dispatch(action: LiveAccountsAction): void
}

/** A store over the reducer; `onAction` sees every action with the state it produced. */
export function createLiveAccountsStore(
  initial: LiveAccountsState,
  onAction?: (action: LiveAccountsAction, state: LiveAccountsState) => void,
): LiveAccountsStore {
  const store = createStore(() => initial)
  return {
    get: store.get,
    subscribe: store.subscribe,
    dispatch(action) {
      store.set(liveAccountsReducer(store.get(), action))
      onAction?.(action, store.get())
    },
  }
}

/**
 * Where later parts join the hook; each is read once, when the hook mounts.
 * - `chart`: the chart data store's refresh, tick loop and pause; without it the loop does no
 *   chart work and pauses 3 s, cut short by `requestRefresh`.
 * - `onAction`: every action of the accounts store with the state after it (the levels tracker
 *   follows snapshots, switches and removals here).
 * - `onLoopChange`: the loop started for a target, or stopped (null); the levels tracker is
 *   created for the loop's key and epoch here.
 * - `onPassFailed`: a loop pass failed, quiet codes included (the levels tracker resets).
 * - `queue`: the connect queue; the window's own by default.
 * - `levelTracker`: the active connection's level tracker, told of SL/TP changes made here.
 */
export interface LiveAccountsOptions {
  chart?: ChartSteps
  onAction?: (action: LiveAccountsAction, state: LiveAccountsState) => void
  onLoopChange?: (target: LoopTarget | null) => void
  onPassFailed?: (target: LoopTarget, code: string) => void
  queue?: ConnectQueue
  levelTracker?: () => LevelChangeTracker | null
}

/** The order actions on the active account's tickets, each reporting into its kind's status. */
export interface TicketCommands {
  closePosition(ticket: number): Promise<void>
  closeAllPositions(): Promise<void>
  modifySltp(ticket: number, sl: number, tp: number): Promise<void>
  modifyPending(ticket: number, price: number, sl: number, tp: number): Promise<void>
  cancelOrder(ticket: number): Promise<void>
}

export interface LiveAccounts extends TicketCommands, TicketStatuses {
  state: LiveAccountsState
  /** Adds and connects a terminal and makes its account active; rejects with an error code. */
  connect(typedPath: string): Promise<LiveSession>
  /** Reconnects a terminal without activating it; a failure lands in `failures`. */
  retry(terminalPath: string): Promise<void>
  /** Makes a signed-in account active, or switches its terminal to a stored account. */
  activate(key: string): void
  remove(key: string): void
  removeTerminal(terminalKey: string): void
  dismissSwitchError(): void
  /** Wakes the session loop at once. */
  requestRefresh(): void
  /** The store under `state`, for the parts that act on the accounts (ticket operations). */
  store: LiveAccountsStore
  /** The single-alert sink the hook was given, for the same parts. */
  alertSink: AlertSink
}

const ignoreAlert: AlertSink = () => {}

export function useLiveAccounts(
  isLive: boolean,
  storage: PageStorage | null,
  alertSink: AlertSink = ignoreAlert,
  options: LiveAccountsOptions = {},
): LiveAccounts {
  const sink = useRef(alertSink)
  sink.current = alertSink
  const [setup] = useState(() => {
    const stored = isLive ? readStoredTerminals(storage) : { paths: [], active: null }
    const hooks = { onAction: options.onAction, onLoopChange: options.onLoopChange, onPassFailed: options.onPassFailed }
    const store = createLiveAccountsStore(initialLiveAccountsState(stored.paths.length > 0), (a, s) => hooks.onAction?.(a, s))
    const queue = options.queue ?? connectQueue
    const tickets = createTicketActions({
      accounts: store,
      alertSink: (alert) => sink.current(alert),
      queue,
      levelTracker: options.levelTracker,
    })
    return { stored, hooks, store, chart: options.chart ?? idleChartSteps(), queue, tickets }
  })
  const { stored, store, chart, queue, tickets } = setup
  const state = useSyncExternalStore(store.subscribe, store.get, store.get)
  const statuses = useSyncExternalStore(tickets.subscribe, tickets.get, tickets.get)
  const mounted = useRef(true)
  const switchRunning = useRef(false)

  useEffect(() => {
    mounted.current = true
    return () => {
      mounted.current = false
    }
  }, [])

  const dispatch = store.dispatch

  // Listings bypass the queue and may land while a switch runs: they change no account.
  const listTerminal = useCallback(
    (path: string) => {
      const key = terminalKey(path)
      listStoredAccounts(path).then(
        (listing) => mounted.current && dispatch({ type: 'listed', terminalKey: key, listing }),
        (e: unknown) => mounted.current && dispatch({ type: 'listFailed', terminalKey: key, code: errorCodeOf(e) }),
      )
    },
    [dispatch],
  )

  const discover = useCallback((path: string) => queue(() => discoverTerminal(path)), [queue])

  // Restore: each stored terminal in turn, the stored active one made active.
  useEffect(() => {
    if (!isLive || stored.paths.length === 0) return
    let alive = true
    void (async () => {
      for (const path of stored.paths) {
        if (!alive) return
        dispatch({ type: 'terminalAdded', terminalPath: path })
        listTerminal(path)
        try {
          const session = await discover(path)
          if (!alive) return
          dispatch({ type: 'connected', session, activate: path === stored.active })
        } catch (e) {
          if (!alive) return
          dispatch({ type: 'restoreFailed', terminalPath: path, code: errorCodeOf(e) })
        }
      }
      if (alive) dispatch({ type: 'restored' })
    })()
    return () => {
      alive = false
    }
  }, [isLive, stored, dispatch, listTerminal, discover])

  useEffect(() => {
    if (isLive && !state.restoring) writeStoredTerminals(storage, state)
  }, [isLive, storage, state])

  // The loop restarts whenever any of the five values of its target changes.
  const account = isLive && !state.restoring && !state.switching ? activeAccount(state) : null
  const loopKey = account?.key ?? null
  const loopPath = account?.terminalPath ?? ''
  const loopLogin = account?.session.identity.login ?? 0
  const loopServer = account?.session.identity.server ?? ''
  const loopEpoch = state.epoch
  useEffect(() => {
    if (loopKey === null) return
    const target: LoopTarget = { key: loopKey, terminalPath: loopPath, login: loopLogin, server: loopServer, epoch: loopEpoch }
    setup.hooks.onLoopChange?.(target)
    const stop = runSessionLoop(
      target,
      {
        connect: discover,
        read: (session) => queue(() => readAccountSnapshot(session)),
        wait: chart.waitForWake,
        now: () => Date.now(),
        chart: chart.refreshCharts,
        tick: chart.runTickLoop,
        setPositionSymbols: chart.setPositionSymbols,
      },
      { dispatch, onFailure: (code) => setup.hooks.onPassFailed?.(target, code) },
    )
    return () => {
      stop()
      setup.hooks.onLoopChange?.(null)
    }
  }, [loopKey, loopPath, loopLogin, loopServer, loopEpoch, chart, queue, discover, dispatch, setup])

  const connect = useCallback(
    async (typedPath: string): Promise<LiveSession> => {
      if (!isLive) throw new TerminalError('sample_mode')
      const path = normalizeTerminalInput(typedPath)
      const problem = checkTerminalInput(path)
      if (problem) throw new TerminalError(problem === 'empty' ? 'terminal_path_empty' : 'terminal_path_invalid')
      const now = store.get()
      if (now.switching) throw new TerminalError('switch_in_progress')
      if (!now.terminals.some((t) => t.key === terminalKey(path)) && now.terminals.length >= MAX_TERMINALS) {
        throw new TerminalError('too_many_terminals')
      }
      dispatch({ type: 'terminalAdded', terminalPath: path })
      listTerminal(path)
      const session = await discover(path).catch((e: unknown) => {
        throw new TerminalError(errorCodeOf(e))
      })
      if (mounted.current) dispatch({ type: 'connected', session, activate: true })
      return session
    },
    [isLive, store, dispatch, listTerminal, discover],
  )

  const retry = useCallback(
    async (terminalPath: string): Promise<void> => {
      if (!isLive) return
      listTerminal(terminalPath)
      try {
        const session = await discover(terminalPath)
        if (mounted.current) dispatch({ type: 'connected', session, activate: false })
      } catch (e) {
        if (mounted.current) dispatch({ type: 'restoreFailed', terminalPath, code: errorCodeOf(e) })
      }
    },
    [isLive, dispatch, listTerminal, discover],
  )

  // The switch races its limit; a late answer changes nothing, though it still holds the queue.
  const switchWithTimeout = useCallback(
    (target: AccountTarget) => {
      let settled = false
      const finish = (session: LiveSession | null, code: string) => {
        if (settled) return
        settled = true
        clearTimeout(timer)
        switchRunning.current = false
        if (!mounted.current) return
        dispatch(session ? { type: 'switched', target, session } : { type: 'switchFailed', target, code })
      }
      const timer = setTimeout(() => finish(null, 'switch_unknown'), SWITCH_LIMIT_MS)
      queue(() => switchAccount({ terminalPath: target.terminalPath, login: target.login, server: target.server })).then(
        (session) => finish(session, ''),
        (e: unknown) => finish(null, errorCodeOf(e)),
      )
    },
    [dispatch, queue],
  )

  const activate = useCallback(
    (key: string) => {
      if (!isLive || switchRunning.current) return
      const now = store.get()
      if (now.switching || key === now.activeKey) return
      const target = parseAccountKey(now, key)
      if (!target) return
      const known = now.accounts.find((a) => a.key === key)
      if (known && isSignedIn(now, known)) {
        dispatch({ type: 'activate', key })
        return
      }
      dispatch({ type: 'switchStarted', target })
      switchRunning.current = true
      switchWithTimeout(target)
    },
    [isLive, store, dispatch, switchWithTimeout],
  )

  const remove = useCallback((key: string) => dispatch({ type: 'remove', key }), [dispatch])
  const removeTerminal = useCallback((key: string) => dispatch({ type: 'removeTerminal', terminalKey: key }), [dispatch])
  const dismissSwitchError = useCallback(() => dispatch({ type: 'dismissSwitchError' }), [dispatch])
  const requestRefresh = useCallback(() => chart.wake(), [chart])
  const forwardAlert = useCallback<AlertSink>((alert) => sink.current(alert), [])

  return useMemo(
    () => ({
      state,
      connect,
      retry,
      activate,
      remove,
      removeTerminal,
      dismissSwitchError,
      requestRefresh,
      store,
      alertSink: forwardAlert,
      closePosition: tickets.closePosition,
      closeAllPositions: tickets.closeAllPositions,
      modifySltp: tickets.modifySltp,
      modifyPending: tickets.modifyPending,
      cancelOrder: tickets.cancelOrder,
      ...statuses,
    }),
    [state, connect, retry, activate, remove, removeTerminal, dismissSwitchError, requestRefresh, store, forwardAlert, tickets, statuses],
  )
}

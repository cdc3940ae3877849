// The page's one trade history: read for the active account, dropped when the account, its epoch
// or the mode changes, and read again from scratch after each result while refreshing is on.
import { useCallback, useEffect, useReducer, useRef, useState } from 'react'
import { errorCodeOf } from '../account'
import { readTradeHistory, type Schedule, type SnapshotCall } from './history'
import {
  IDLE_HISTORY,
  historyLoadReducer,
  historyTarget,
  loadStateFor,
  targetSession,
  type HistoryLiveState,
  type HistoryLoadState,
} from './historyState'

/** How often the live page reads the history again while it is in use. */
export const HISTORY_REFRESH_MS = 5000

export interface TradeHistoryOptions {
  call?: SnapshotCall
  /** Runs each page request in turn with the window's other terminal reads (the connect queue by default). */
  schedule?: Schedule
  /** Read again this long after each result. */
  refreshMs?: number
  /** Only the window around now. */
  recentOnly?: boolean
}

export interface TradeHistoryHandle {
  state: HistoryLoadState
  /** Reads again at once. */
  reload: () => void
}

/** Ready or failed for this reload token: nothing to read until the token rises. */
const settledFor = (state: HistoryLoadState, token: number) => (state.status === 'ready' || state.status === 'error') && state.token === token

export function useTradeHistory(live: HistoryLiveState, enabled: boolean, options: TradeHistoryOptions = {}): TradeHistoryHandle {
  const { call, schedule, refreshMs, recentOnly = false } = options
  const [stored, dispatch] = useReducer(historyLoadReducer, IDLE_HISTORY)
  const [token, setToken] = useState(0)
  const target = historyTarget(live)
  const key = target?.key ?? null
  const epoch = target?.epoch ?? 0
  // A state of another account, epoch or mode is idle from the moment the target changes.
  const state = key !== null && loadStateFor(stored, key, epoch, recentOnly) ? stored : IDLE_HISTORY

  const liveRef = useRef(live)
  liveRef.current = live
  // New call or schedule functions serve the next read; they never restart one.
  const io = useRef({ call, schedule })
  io.current = { call, schedule }
  const stateRef = useRef(state)
  stateRef.current = state
  const requests = useRef(0)
  const lastResultAt = useRef(0)

  useEffect(() => {
    if (stored.status !== 'idle' && state.status === 'idle') dispatch({ type: 'clear' })
  }, [stored, state])

  useEffect(() => {
    if (!enabled || key === null) return
    const current = stateRef.current
    if (settledFor(current, token)) return
    const request = ++requests.current
    const fallbackToken = current.status === 'idle' ? token : current.token
    dispatch({ type: 'start', key, epoch, request, token, recentOnly })
    let alive = true
    const target = { key, epoch }
    const getSession = () => (alive ? targetSession(liveRef.current, target) : null)
    readTradeHistory(getSession, { now: Date.now(), recentOnly, ...io.current }).then(
      (history) => {
        if (!alive) return
        lastResultAt.current = Date.now()
        dispatch({ type: 'loaded', request, history })
      },
      (failure: unknown) => {
        if (!alive) return
        const code = errorCodeOf(failure)
        if (code === 'history_cancelled') {
          dispatch({ type: 'cancelled', request, token: fallbackToken })
          return
        }
        lastResultAt.current = Date.now()
        dispatch({ type: 'failed', request, code })
      },
    )
    return () => {
      alive = false
      dispatch({ type: 'cancelled', request, token: fallbackToken })
    }
  }, [enabled, key, epoch, token, recentOnly])

  const isSettled = settledFor(state, token)
  useEffect(() => {
    if (!enabled || !isSettled || refreshMs === undefined) return
    const wait = Math.max(0, refreshMs - (Date.now() - lastResultAt.current))
    const timer = setTimeout(() => setToken((t) => t + 1), wait)
    return () => clearTimeout(timer)
  }, [enabled, isSettled, refreshMs, key, epoch, recentOnly, token])

  const reload = useCallback(() => setToken((t) => t + 1), [])
  return { state, reload }
}

// Watches whether the active account's terminal program runs, and turns a stop or a new run of it
// into connection alerts.
import { useEffect, useRef } from 'react'
import { invoke } from '../frame/host'
import { isRecord } from '../frame/check'
import type { NewPlatformAlert } from '../alerts'
import { activeAccount, type LiveAccountsState } from './accountsState'

/** The next observation starts this long after the previous one ended. */
export const PROCESS_POLL_MS = 3000

export type ProcessObservation = { status: 'stopped' } | { status: 'running'; instance: string }

const CREATED = /^[1-9][0-9]{0,19}$/

/** The page's reading of one observation reply; null when it tells nothing. */
export function readObservation(reply: unknown): ProcessObservation | null {
  if (!isRecord(reply)) return null
  if (reply.status === 'stopped') return 'pid' in reply || 'created' in reply ? null : { status: 'stopped' }
  if (reply.status !== 'running') return null
  const { pid, created } = reply
  if (typeof pid !== 'number' || !Number.isInteger(pid) || pid < 1 || pid > 4294967295) return null
  if (typeof created !== 'string' || !CREATED.test(created)) return null
  return { status: 'running', instance: pid + ':' + created }
}

export type TerminalProcessAlert = NewPlatformAlert & {
  kind: 'terminal-started' | 'terminal-stopped'
  category: 'connection'
}

/** Takes the alerts of one observation, together (the alert store's batch add). */
export type AlertBatchSink = (alerts: TerminalProcessAlert[]) => void

/** The alerts that tell the change from one observation to the next, stopped first. */
export function processAlerts(accountKey: string, previous: ProcessObservation, next: ProcessObservation, at: number): TerminalProcessAlert[] {
  const alert = (kind: TerminalProcessAlert['kind'], instance: string): TerminalProcessAlert => ({
    accountKey,
    id: kind + ':' + instance,
    category: 'connection',
    kind,
    at,
    detail: '',
  })
  const out: TerminalProcessAlert[] = []
  const before = previous.status === 'running' ? previous.instance : null
  const now = next.status === 'running' ? next.instance : null
  if (before !== null && before !== now) out.push(alert('terminal-stopped', before))
  if (now !== null && now !== before) out.push(alert('terminal-started', now))
  return out
}

export interface ProcessWatchServices {
  observe(terminalPath: string): Promise<unknown>
  now(): number
  addAlerts: AlertBatchSink
}

/**
 * One watch of one account's terminal: the first observation only sets the baseline; a failed
 * or unreadable one changes nothing. Returns the stop; a poll still running then has no effect.
 */
export function startProcessWatch(accountKey: string, terminalPath: string, services: ProcessWatchServices): () => void {
  let running = true
  let timer: ReturnType<typeof setTimeout> | null = null
  let previous: ProcessObservation | null = null
  const poll = async () => {
    timer = null
    let observation: ProcessObservation | null = null
    try {
      observation = readObservation(await services.observe(terminalPath))
    } catch {
      observation = null
    }
    if (!running) return
    if (observation) {
      if (previous) {
        const alerts = processAlerts(accountKey, previous, observation, services.now())
        if (alerts.length > 0) services.addAlerts(alerts)
      }
      previous = observation
    }
    timer = setTimeout(() => void poll(), PROCESS_POLL_MS)
  }
  void poll()
  return () => {
    running = false
    if (timer !== null) clearTimeout(timer)
  }
}

const observeTerminal = (terminalPath: string) => invoke('observe_mt5_terminal_process', { terminalPath })

/**
 * Runs the watch for the active account while the page is live and neither restoring nor
 * switching; a new account, terminal path or epoch starts a new watch from scratch.
 */
export function useTerminalProcessWatcher(state: LiveAccountsState, live: boolean, addAlerts: AlertBatchSink): void {
  const sink = useRef(addAlerts)
  sink.current = addAlerts
  const account = live && !state.restoring && !state.switching ? activeAccount(state) : null
  const key = account?.key ?? null
  const path = account?.terminalPath ?? null
  const epoch = state.epoch
  useEffect(() => {
    if (key === null || path === null) return
    return startProcessWatch(key, path, {
      observe: observeTerminal,
      now: () => Date.now(),
      addAlerts: (alerts) => sink.current(alerts),
    })
  }, [key, path, epoch])
}

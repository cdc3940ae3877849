// The page's side of the updater: one check of the feed, the schedule of checks, and the notice
// claim, install and reveal requests. Every host refusal becomes a result, never an exception.
import { invoke, isLiveShell } from '../frame/host'
import type { UpdateStatus } from '../settings/SettingsPage'

export type { UpdateStatus }

/** The host's failure codes that the page shows beside the failed text. */
export const UPDATE_ERROR_CODES = [
  'feed_timeout',
  'feed_connect',
  'feed_tls',
  'feed_request',
  'feed_read',
  'feed_server',
  'feed_http',
  'feed_invalid',
  'feed_verify',
  'busy',
] as const
export type UpdateErrorCode = (typeof UPDATE_ERROR_CODES)[number]

export interface UpdateCheckResult {
  status: Exclude<UpdateStatus, 'idle' | 'checking'>
  /** Only with "ready". */
  version?: string
  /** Only with "failed", when the host gave one of the known codes. */
  code?: UpdateErrorCode
}

export const FIRST_CHECK_MS = 15_000
export const CHECK_EVERY_MS = 21_600_000

const VERSION = /^\d+\.\d+\.\d+$/

const isErrorCode = (value: unknown): value is UpdateErrorCode =>
  typeof value === 'string' && (UPDATE_ERROR_CODES as readonly string[]).includes(value)

/** Checks the feed and downloads a newer installer; outside the host the updater does not exist. */
export async function checkForUpdate(): Promise<UpdateCheckResult> {
  if (!isLiveShell()) return { status: 'disabled' }
  try {
    const answer = await invoke('download_update')
    if (answer === 'current') return { status: 'current' }
    if (typeof answer === 'string' && VERSION.test(answer)) return { status: 'ready', version: answer }
    return { status: 'failed' }
  } catch (e) {
    if (isErrorCode(e)) return { status: 'failed', code: e }
    if (e === 'disabled') return { status: 'disabled' }
    return { status: 'failed' }
  }
}

/**
 * The first check after 15 s and a check every 6 h, both counted from now; the returned
 * function stops both.
 */
export function scheduleUpdateChecks(check: () => void): () => void {
  const first = setTimeout(check, FIRST_CHECK_MS)
  const every = setInterval(check, CHECK_EVERY_MS)
  return () => {
    clearTimeout(first)
    clearInterval(every)
  }
}

/** True when this window may show the notice for `version`; the host grants it once per run. */
export async function claimUpdateNotice(version: string): Promise<boolean> {
  try {
    return (await invoke('claim_update_notice', { version })) === true
  } catch {
    return false
  }
}

/** Starts the verified installer of `version`; false when the host refused. */
export async function requestInstall(version: string): Promise<boolean> {
  try {
    await invoke('install_update', { version })
    return true
  } catch {
    return false
  }
}

/** Opens the installer's folder; false when the host refused. */
export async function revealUpdate(): Promise<boolean> {
  try {
    await invoke('show_update')
    return true
  } catch {
    return false
  }
}

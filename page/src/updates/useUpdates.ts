// The window's update checks: the schedule, the state the notice card and the Settings panel
// show, and their actions.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react'
import { isLiveShell } from '../frame/host'
import {
  checkForUpdate,
  claimUpdateNotice,
  requestInstall,
  revealUpdate,
  scheduleUpdateChecks,
  type UpdateCheckResult,
  type UpdateErrorCode,
  type UpdateStatus,
} from './updates'

export interface UpdateState {
  status: UpdateStatus
  /** Only with "ready": the version ready to install. */
  version?: string
  /** Only with "failed", when the host gave a known code. */
  code?: UpdateErrorCode
  /** The notice card is to be shown. */
  notice: boolean
  installing: boolean
  installFailed: boolean
  check(): Promise<void>
  install(): Promise<void>
  reveal(): Promise<void>
  dismiss(): void
}

type Known = { status: UpdateStatus; version?: string; code?: UpdateErrorCode }

interface View extends Known {
  notice: boolean
  installing: boolean
  installFailed: boolean
}

const known = (r: Known): Known => ({ status: r.status, version: r.version, code: r.code })

/**
 * `enabled` runs the scheduled checks (inside the host only); the actions work either way, so
 * the Settings button checks in every window.
 */
export function useUpdates(enabled: boolean): UpdateState {
  const [view, setView] = useState<View>({ status: 'idle', notice: false, installing: false, installFailed: false })
  // Read by the actions between renders, so they never act on a stale state.
  const running = useRef(false)
  const mounted = useRef(false)
  const noticeShown = useRef(false)
  const current = useRef<Known>({ status: 'idle' })

  const setKnown = useCallback((r: Known) => {
    current.current = known(r)
    setView((v) => ({ ...v, ...known(r) }))
  }, [])

  const dismiss = useCallback(() => {
    noticeShown.current = false
    setView((v) => ({ ...v, notice: false }))
  }, [])

  const check = useCallback(async () => {
    // The card stays until the user answers it; meanwhile no check replaces what it shows.
    if (running.current || noticeShown.current) return
    running.current = true
    try {
      setView((v) => ({ ...v, installFailed: false }))
      setKnown({ status: 'checking' })
      const result: UpdateCheckResult = await checkForUpdate()
      if (!mounted.current) return
      setKnown(result)
      if (result.status === 'ready' && result.version) {
        const granted = await claimUpdateNotice(result.version)
        if (granted && mounted.current) {
          noticeShown.current = true
          setView((v) => ({ ...v, notice: true }))
        }
      }
    } finally {
      running.current = false
    }
  }, [setKnown])

  const install = useCallback(async () => {
    const { status, version } = current.current
    if (running.current || status !== 'ready' || !version) return
    running.current = true
    setView((v) => ({ ...v, installing: true, installFailed: false }))
    try {
      const started = await requestInstall(version)
      if (!mounted.current) return
      if (started) dismiss()
      else setView((v) => ({ ...v, installFailed: true }))
    } finally {
      running.current = false
      if (mounted.current) setView((v) => ({ ...v, installing: false }))
    }
  }, [dismiss])

  const reveal = useCallback(async () => {
    if (current.current.status !== 'ready') return
    const shown = await revealUpdate()
    if (shown || !mounted.current) return
    dismiss()
    setKnown({ status: 'failed' })
  }, [dismiss, setKnown])

  useEffect(() => {
    mounted.current = true
    return () => {
      mounted.current = false
    }
  }, [])

  useEffect(() => {
    if (!enabled || !isLiveShell()) return
    return scheduleUpdateChecks(() => void check())
  }, [enabled, check])

  return useMemo(() => ({ ...view, check, install, reveal, dismiss }), [view, check, install, reveal, dismiss])
}

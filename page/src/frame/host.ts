// The page's one way to reach the host, and what the page knows about its window.
import { shellGlobal } from './shell'

/** True inside the desktop shell; false in a plain browser (any failure while looking counts as false). */
export function isLiveShell(): boolean {
  try {
    return shellGlobal() !== null
  } catch {
    return false
  }
}

/**
 * Calls one host command with camelCase arguments. Resolves with the command's JSON answer and
 * rejects with the host's error value unchanged (an error-code string, or the shell's own error).
 * Outside the host there is nothing to send to and the promise rejects; callers check
 * `isLiveShell` first and give their own sample-mode answer.
 */
export function invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const shell = shellGlobal()
  if (!shell) return Promise.reject(new Error('not running inside the host'))
  try {
    return Promise.resolve(shell.invoke(cmd, args))
  } catch (e) {
    return Promise.reject(e)
  }
}

export const MAIN_WINDOW_LABEL = 'main'
const TAB_WINDOW_LABEL = /^tab-[A-Za-z0-9-]{1,64}$/

/** "main", or "tab-" followed by 1 to 64 letters, digits and hyphens. */
export function isWindowLabel(value: unknown): value is string {
  return typeof value === 'string' && (value === MAIN_WINDOW_LABEL || TAB_WINDOW_LABEL.test(value))
}

/** The shell's label of this window when valid; "main" outside the host or for anything else. */
export function currentWindowLabel(): string {
  try {
    const label = shellGlobal()?.label
    return isWindowLabel(label) ? label : MAIN_WINDOW_LABEL
  } catch {
    return MAIN_WINDOW_LABEL
  }
}

/** A tab window is any window with a valid label other than "main". */
export function isTabWindow(label: unknown = currentWindowLabel()): boolean {
  return isWindowLabel(label) && label !== MAIN_WINDOW_LABEL
}

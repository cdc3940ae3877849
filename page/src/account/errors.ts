// Error codes of the terminal calls and the ten message categories the user is shown.
import type { LiveAccountText } from './accountText'

/** A failed terminal call: the message is the error code. */
export class TerminalError extends Error {
  constructor(readonly code: string) {
    super(code)
    this.name = 'TerminalError'
  }
}

/** The code of a rejection: a non-empty string itself, else a non-empty error message, else "connector_failed". */
export function errorCodeOf(failure: unknown): string {
  if (typeof failure === 'string' && failure !== '') return failure
  if (typeof failure === 'object' && failure !== null) {
    let message: unknown
    try {
      message = (failure as { message?: unknown }).message
    } catch {
      message = undefined
    }
    if (typeof message === 'string' && message !== '') return message
  }
  return 'connector_failed'
}

/** Rejects with the code of any failure, so every wrapper's rejection reads the same way. */
export function failWith(failure: unknown): never {
  throw failure instanceof TerminalError ? failure : new TerminalError(errorCodeOf(failure))
}

export type ErrorCategory =
  | 'empty'
  | 'notTerminal'
  | 'python'
  | 'initFailed'
  | 'disconnected'
  | 'otherTerminal'
  | 'accountUnreadable'
  | 'accountChanged'
  | 'timeout'
  | 'failed'

export const ERROR_CATEGORIES: Readonly<Record<string, ErrorCategory>> = {
  terminal_path_empty: 'empty',
  terminal_path_invalid: 'notTerminal',
  mt5_package_missing: 'python',
  missing_python_interpreter: 'python',
  invalid_python_interpreter: 'python',
  connector_start_failed: 'python',
  script_resource_missing: 'python',
  terminal_init_failed: 'initFailed',
  terminal_info_unavailable: 'initFailed',
  terminal_disconnected: 'disconnected',
  terminal_identity_mismatch: 'otherTerminal',
  account_unavailable: 'accountUnreadable',
  account_data_invalid: 'accountUnreadable',
  account_identity_invalid: 'accountUnreadable',
  session_identity_missing: 'accountUnreadable',
  session_identity_invalid: 'accountUnreadable',
  session_invalid: 'accountUnreadable',
  account_login_mismatch: 'accountChanged',
  account_identity_mismatch: 'accountChanged',
  account_context_stale: 'accountChanged',
  connector_timeout: 'timeout',
}

// The host's sentences for a path it refuses.
const PATH_SENTENCES = ['A valid absolute terminal path', 'The selected']

export function errorCategory(code: string): ErrorCategory {
  if (Object.prototype.hasOwnProperty.call(ERROR_CATEGORIES, code)) return ERROR_CATEGORIES[code]!
  if (PATH_SENTENCES.some((p) => code.startsWith(p))) return 'notTerminal'
  return 'failed'
}

/** The text shown for a code: the two switch texts, else the text of its category. */
export function connectionErrorText(code: string, texts: LiveAccountText): string {
  if (code === 'switch_in_progress') return texts.switchInProgress
  if (code === 'too_many_terminals') return texts.tooManyTerminals
  return texts.category[errorCategory(code)]
}

/** The command that installs the terminal's Python package; shown after every python-category text. */
export const INSTALL_COMMAND = 'py -3.11 -m pip install MetaTrader5'

export function needsInstallHint(code: string): boolean {
  return errorCategory(code) === 'python'
}


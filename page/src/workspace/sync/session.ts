// The texts that say which workspaces may follow each other: the workspace session (account
// and connection), the drawing scope (the account alone) and whether a chart belongs to a session.
import type { ChartTarget } from '../../account/index'

/** "sample", "live|" + account key + "|" + epoch when the account is ready, else "none|" + its state. */
export function workspaceSessionKey(live: boolean, account: ChartTarget): string {
  if (!live) return 'sample'
  return account.kind === 'ready' ? 'live|' + account.key + '|' + String(account.epoch) : 'none|' + account.kind
}

const LIVE_SESSION = /^live\|(.+)\|\d+$/s

/**
 * The scope drawings and views are shared in: "sample", or "live|" and the account key without
 * the epoch, so that workspaces on one account stay in step across reconnections; null otherwise.
 */
export function drawingScope(session: string | null | undefined): string | null {
  if (session === 'sample') return 'sample'
  const m = typeof session === 'string' ? LIVE_SESSION.exec(session) : null
  return m ? 'live|' + m[1] : null
}

/** A pane's chart context key belongs to a session when it holds "|" + session + "|". */
export function contextInSession(contextKey: string | null, session: string | null): boolean {
  return contextKey !== null && session !== null && session !== '' && contextKey.includes('|' + session + '|')
}

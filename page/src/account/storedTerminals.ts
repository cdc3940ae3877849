// The terminals a window reconnects at start: their paths and the active account's terminal.
import { isRecord } from '../frame/check'
import { readJson, writeText, type PageStorage } from '../frame/storage'
import { MAX_TERMINALS, activeAccount, type LiveAccountsState } from './accountsState'
import { checkTerminalInput, terminalKey } from './terminalInput'

export const LIVE_TERMINALS_KEY = 'kestrelVane.liveTerminals.v1'

export interface StoredTerminals {
  paths: string[]
  active: string | null
}

/** The stored list, each path checked; unusable entries are dropped, an unusable document is empty. */
export function readStoredTerminals(storage: PageStorage | null): StoredTerminals {
  const doc = readJson(storage, LIVE_TERMINALS_KEY)
  if (!isRecord(doc) || !Array.isArray(doc.paths)) return { paths: [], active: null }
  const paths: string[] = []
  const seen = new Set<string>()
  for (const p of doc.paths as unknown[]) {
    if (paths.length === MAX_TERMINALS) break
    if (typeof p !== 'string' || checkTerminalInput(p) !== null || seen.has(terminalKey(p))) continue
    seen.add(terminalKey(p))
    paths.push(p)
  }
  const active = typeof doc.active === 'string' && paths.includes(doc.active) ? doc.active : null
  return { paths, active }
}

/** The document for a state: its terminals, then its failed ones, first spelling of each kept. */
export function storedTerminalsOf(state: LiveAccountsState): StoredTerminals {
  const paths: string[] = []
  const seen = new Set<string>()
  for (const p of [...state.terminals.map((t) => t.terminalPath), ...state.failures.map((f) => f.terminalPath)]) {
    if (seen.has(terminalKey(p))) continue
    seen.add(terminalKey(p))
    paths.push(p)
  }
  return { paths: paths.slice(0, MAX_TERMINALS), active: activeAccount(state)?.terminalPath ?? null }
}

/** Writes the document; a storage that refuses it only loses the list. */
export function writeStoredTerminals(storage: PageStorage | null, state: LiveAccountsState): void {
  const { paths, active } = storedTerminalsOf(state)
  writeText(storage, LIVE_TERMINALS_KEY, JSON.stringify({ paths, active }))
}

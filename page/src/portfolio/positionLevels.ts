// The last stop-loss and take-profit seen on each open position. History deals carry no levels,
// so a closed position's row takes them from here. One store per window, read once.
import { useEffect } from 'react'
import { activeAccount, type LiveAccountsState, type LiveSnapshot } from '../account'
import { isFiniteNumber, isIntegerIn, isRecord } from '../frame/check'
import { pageStorage, readJson, writeJson, type PageStorage } from '../frame/storage'
import type { RememberedLevels } from './historyRows'
import type { Side } from './positions'

export const POSITION_LEVELS_KEY = 'kestrelvane.trading.positionLevels'
export const POSITION_LEVELS_MAX = 1000
export const POSITION_LEVELS_DAYS = 90
const KEEP_MS = POSITION_LEVELS_DAYS * 86_400_000

export interface PositionLevelEntry {
  /** The lower-cased terminal path. */
  terminalKey: string
  login: number
  server: string
  ticket: number
  symbol: string
  side: Side
  volume: number
  sl: number | null
  tp: number | null
  seenAt: number
}

export interface LevelsIdentity {
  terminalPath: string
  login: number
  server: string
}

export interface PositionLevelsStore {
  /** Remembers the levels of a snapshot of the identity's account (anything else is ignored). */
  record(identity: LevelsIdentity, snapshot: LiveSnapshot): void
  /** The entry of that account and ticket when its symbol (and, given one, its side) match. */
  lookup(identity: LevelsIdentity, ticket: number, symbol: string, side: Side | null): PositionLevelEntry | null
  /** What the store holds now, newest first. */
  entries(): PositionLevelEntry[]
}

const isId = (v: unknown): v is number => isIntegerIn(v, 1, Number.MAX_SAFE_INTEGER)
const isLevel = (v: unknown): v is number | null => v === null || (isFiniteNumber(v) && v > 0)

function readEntry(value: unknown): PositionLevelEntry | null {
  if (!isRecord(value)) return null
  const { terminalKey, login, server, ticket, symbol, side, volume, sl, tp, seenAt } = value
  if (typeof terminalKey !== 'string' || terminalKey === '' || terminalKey !== terminalKey.toLowerCase()) return null
  if (!isId(login) || typeof server !== 'string' || server === '' || !isId(ticket)) return null
  if (typeof symbol !== 'string' || symbol === '' || (side !== 'buy' && side !== 'sell')) return null
  if (!isFiniteNumber(volume) || volume <= 0 || !isLevel(sl) || !isLevel(tp) || !isFiniteNumber(seenAt) || seenAt <= 0) return null
  return { terminalKey, login, server, ticket, symbol, side, volume, sl, tp, seenAt }
}

/** The stored entries that pass every check; another version or unreadable text reads as none. */
export function readPositionLevels(value: unknown): PositionLevelEntry[] {
  if (!isRecord(value) || value.version !== 1 || !Array.isArray(value.entries)) return []
  const out: PositionLevelEntry[] = []
  for (const item of value.entries) {
    const entry = readEntry(item)
    if (entry) out.push(entry)
  }
  return out
}

const keyOf = (terminalKey: string, login: number, server: string, ticket: number) => [terminalKey, login, server, ticket].join('|')
const entryKey = (e: PositionLevelEntry) => keyOf(e.terminalKey, e.login, e.server, e.ticket)
const levelOf = (price: number) => (price > 0 ? price : null)

export function createPositionLevelsStore(storage: () => PageStorage | null): PositionLevelsStore {
  let held: Map<string, PositionLevelEntry> | null = null
  const load = () => {
    if (held) return held
    held = new Map()
    for (const e of readPositionLevels(readJson(storage(), POSITION_LEVELS_KEY))) {
      const k = entryKey(e)
      if (!held.has(k)) held.set(k, e)
    }
    return held
  }
  const newestFirst = (map: Map<string, PositionLevelEntry>) => [...map.values()].sort((a, b) => b.seenAt - a.seenAt)

  return {
    record(identity, snapshot) {
      const account = snapshot.account
      const terminalKey = identity.terminalPath.toLowerCase()
      if (account.terminalPath.toLowerCase() !== terminalKey || account.login !== identity.login || account.server !== identity.server) return
      const readAt = snapshot.readAt
      if (!(readAt > 0)) return
      const map = load()
      let changed = false
      for (const p of snapshot.positions) {
        if (!isId(p.ticket) || p.symbol === '' || !(p.volume > 0)) continue
        const k = keyOf(terminalKey, identity.login, identity.server, p.ticket)
        const before = map.get(k)
        if (before && before.seenAt >= readAt) continue
        const next: PositionLevelEntry = {
          terminalKey,
          login: identity.login,
          server: identity.server,
          ticket: p.ticket,
          symbol: p.symbol,
          side: p.side,
          volume: p.volume,
          sl: levelOf(p.sl),
          tp: levelOf(p.tp),
          seenAt: readAt,
        }
        map.set(k, next)
        if (!before || before.sl !== next.sl || before.tp !== next.tp || before.volume !== next.volume || before.symbol !== next.symbol || before.side !== next.side) {
          changed = true
        }
      }
      // A position seen again with the same levels is only remembered in memory.
      if (!changed) return
      const kept = newestFirst(map)
        .filter((e) => e.seenAt >= readAt - KEEP_MS)
        .slice(0, POSITION_LEVELS_MAX)
      held = new Map(kept.map((e) => [entryKey(e), e]))
      writeJson(storage(), POSITION_LEVELS_KEY, { version: 1, entries: kept })
    },
    lookup(identity, ticket, symbol, side) {
      const e = load().get(keyOf(identity.terminalPath.toLowerCase(), identity.login, identity.server, ticket))
      if (!e || e.symbol !== symbol || (side !== null && e.side !== side)) return null
      return e
    },
    entries: () => newestFirst(load()),
  }
}

let windowStorage: PageStorage | null | undefined
/** The window's store. */
export const positionLevels: PositionLevelsStore = createPositionLevelsStore(() =>
  windowStorage === undefined ? (windowStorage = pageStorage()) : windowStorage,
)

/** The store's lookup for one account, in the shape the history rows take. */
export function levelsLookupFor(store: PositionLevelsStore, identity: LevelsIdentity) {
  return (ticket: number, symbol: string, side: Side | null): RememberedLevels | null => store.lookup(identity, ticket, symbol, side)
}

/** Records every snapshot of the active account (the store itself checks it is the session's). */
export function useRecordPositionLevels(state: LiveAccountsState, live: boolean, store: PositionLevelsStore = positionLevels): void {
  const account = live ? activeAccount(state) : null
  const snapshot = account && !account.mismatch ? account.snapshot : null
  const identity = account?.session.identity
  useEffect(() => {
    if (!snapshot || !identity) return
    store.record({ terminalPath: identity.terminalPath, login: identity.login, server: identity.server }, snapshot)
  }, [snapshot, identity, store])
}

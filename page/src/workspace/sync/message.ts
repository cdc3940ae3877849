// The messages that trading workspaces of every window exchange as the page event
// "kvw://tab-sync", and the checks a received one must pass. Everything received is untrusted:
// a message that fails a check is dropped whole, and only the listed fields are kept.
import { isWindowLabel } from '../../frame/host'
import { isTabId } from '../../tabs/tabModel'
import { isPaneId, isSyncKey, type PaneSyncKey } from '../model'

export const TAB_SYNC_EVENT = 'kvw://tab-sync'

/** Receivers refuse longer drawing texts. */
export const MAX_TOOLS_TEXT = 4_000_000
export const MAX_GHOST_POINTS = 64

export interface SyncWindow {
  readonly from: number
  readonly to: number
  readonly plotW: number
}

export interface GhostPayload {
  readonly type: string
  readonly pts: readonly { readonly t: number; readonly p: number }[]
  readonly [key: string]: unknown
}

interface Base {
  /** The sender's window label. */
  readonly win: string
  /** The sender's tab id. */
  readonly tab: string
  readonly pane: string
  /** The sender's drawing scope; "none" in a sync message sent without one. */
  readonly scope: string
  /** The sender's clock in ms. */
  readonly at: number
}

export type TabSyncBody =
  | { readonly kind: 'view'; readonly window: SyncWindow }
  | { readonly kind: 'cross'; readonly time: number | null }
  | { readonly kind: 'symbol'; readonly symbol: string }
  | { readonly kind: 'timeframe'; readonly tf: string }
  | { readonly kind: 'tools'; readonly symbol: string; readonly text: string; readonly removed: readonly number[] }
  | { readonly kind: 'ghost'; readonly symbol: string; readonly live: GhostPayload | null }
  | { readonly kind: 'here'; readonly reply: boolean }
  | { readonly kind: 'bye' }
  | {
      readonly kind: 'sync'
      readonly key: PaneSyncKey
      readonly on: boolean
      readonly symbol: string | null
      readonly tf: string | null
    }

export type TabSyncMessage = Base & TabSyncBody
export type TabSyncKind = TabSyncMessage['kind']

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v)
const text = (v: unknown, max: number): v is string => typeof v === 'string' && v.length >= 1 && v.length <= max
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v)

function ghostOf(v: unknown): GhostPayload | null | undefined {
  if (v === null) return null
  if (!isObject(v) || !text(v.type, 64) || !Array.isArray(v.pts) || v.pts.length > MAX_GHOST_POINTS) return undefined
  for (const q of v.pts) if (!isObject(q) || !finite(q.t) || !finite(q.p)) return undefined
  return v as GhostPayload
}

function bodyOf(m: Record<string, unknown>): TabSyncBody | null {
  switch (m.kind) {
    case 'view': {
      const w = m.window
      if (!isObject(w) || !finite(w.from) || !finite(w.to) || !finite(w.plotW) || !(w.to > w.from) || !(w.plotW > 0)) return null
      return { kind: 'view', window: { from: w.from, to: w.to, plotW: w.plotW } }
    }
    case 'cross':
      return m.time === null || finite(m.time) ? { kind: 'cross', time: m.time } : null
    case 'symbol':
      return text(m.symbol, 64) ? { kind: 'symbol', symbol: m.symbol } : null
    case 'timeframe':
      return text(m.tf, 16) ? { kind: 'timeframe', tf: m.tf } : null
    case 'tools': {
      const removed = m.removed
      if (!text(m.symbol, 64) || typeof m.text !== 'string' || m.text.length > MAX_TOOLS_TEXT) return null
      if (!Array.isArray(removed) || removed.length > 1000 || !removed.every((id) => Number.isSafeInteger(id))) return null
      return { kind: 'tools', symbol: m.symbol, text: m.text, removed: removed as number[] }
    }
    case 'ghost': {
      const live = ghostOf(m.live)
      return text(m.symbol, 64) && live !== undefined ? { kind: 'ghost', symbol: m.symbol, live } : null
    }
    case 'here':
      return typeof m.reply === 'boolean' ? { kind: 'here', reply: m.reply } : null
    case 'bye':
      return { kind: 'bye' }
    case 'sync': {
      const symbol = m.symbol === null || text(m.symbol, 64) ? m.symbol : undefined
      const tf = m.tf === null || text(m.tf, 16) ? m.tf : undefined
      if (!isSyncKey(m.key) || typeof m.on !== 'boolean' || symbol === undefined || tf === undefined) return null
      return { kind: 'sync', key: m.key, on: m.on, symbol, tf }
    }
    default:
      return null
  }
}

/**
 * The message a payload holds, or null when any check fails: the sender must name a window of
 * this program, a tab id and a pane id, and every field of its kind must be in range.
 */
export function parseTabSyncMessage(payload: unknown): TabSyncMessage | null {
  if (!isObject(payload)) return null
  const { win, tab, pane, scope, at } = payload
  if (!text(win, 128) || !isWindowLabel(win) || !text(tab, 128) || !isTabId(tab) || !text(pane, 128) || !isPaneId(pane)) return null
  if (!text(scope, 512) || !finite(at)) return null
  const body = bodyOf(payload)
  return body ? Object.freeze({ win, tab, pane, scope, at, ...body }) : null
}

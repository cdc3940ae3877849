// The fills a pane's order bar reported, kept per engine for the pane's trade lines: the bar sits
// in the pane's header, the lines over its chart.
import { useSyncExternalStore } from 'react'
import { createStore, type Store } from '../frame/store'
import type { RecentFill } from './chartLines'
import type { MarketEntry } from './runners'

export interface PaneFills {
  readonly key: string
  readonly fills: readonly RecentFill[]
}

const EMPTY: PaneFills = { key: '', fills: [] }
const stores = new WeakMap<object, Store<PaneFills>>()

export function paneFillsStore(engine: object): Store<PaneFills> {
  let store = stores.get(engine)
  if (!store) {
    store = createStore(() => EMPTY)
    stores.set(engine, store)
  }
  return store
}

/** The list's key: the pane's symbol, the order account key and the epoch; a new key empties it. */
export const fillsKey = (symbol: string, accountKey: string, epoch: number) => JSON.stringify([symbol, accountKey, epoch])

/** A fill seen now; a newer report of the same request replaces the older one. */
export function addPaneFill(store: Store<PaneFills>, key: string, entry: MarketEntry, seenAt: number): void {
  store.update((s) => {
    const fills = s.key === key ? s.fills.filter((f) => f.entry.requestId !== entry.requestId) : []
    return { key, fills: [...fills, { entry, seenAt }] }
  })
}

export function dropPaneFills(store: Store<PaneFills>, requestIds: readonly string[]): void {
  if (requestIds.length === 0) return
  store.update((s) => ({ key: s.key, fills: s.fills.filter((f) => !requestIds.includes(f.entry.requestId)) }))
}

/** The fills of the pane under `key`; another key's fills count as none. */
export function usePaneFills(engine: object, key: string): readonly RecentFill[] {
  const store = paneFillsStore(engine)
  const s = useSyncExternalStore(store.subscribe, store.get, store.get)
  return s.key === key ? s.fills : EMPTY.fills
}

// The order magnet switch: one per window, stored for all windows, followed through storage events.
import { useSyncExternalStore } from 'react'
import { isRecord } from '../frame/check'
import { onStorageChange, pageStorage, readJson, writeText, type PageStorage } from '../frame/storage'
import { createStore } from '../frame/store'

export const KV_MAGNET_KEY = 'kestrelvane.kv-magnet.v1'

/** On only when stored as {"on": true}; missing, unreadable or anything else is off. */
export function readMagnet(storage: PageStorage | null): boolean {
  const doc = readJson(storage, KV_MAGNET_KEY)
  return isRecord(doc) && doc.on === true
}

export interface MagnetSwitch {
  get(): boolean
  subscribe(listener: () => void): () => void
  toggle(): void
}

export function createMagnetSwitch(storage: PageStorage | null, follow = true): MagnetSwitch {
  const store = createStore(() => readMagnet(storage))
  if (follow) {
    onStorageChange((change) => {
      if (change.key === KV_MAGNET_KEY || change.key === null) store.set(readMagnet(storage))
    })
  }
  return {
    get: store.get,
    subscribe: store.subscribe,
    toggle() {
      const on = !store.get()
      // A write the storage refuses leaves the switch as set for this window.
      writeText(storage, KV_MAGNET_KEY, JSON.stringify({ on }))
      store.set(on)
    },
  }
}

let pageMagnet: MagnetSwitch | null = null

export function magnetSwitch(): MagnetSwitch {
  pageMagnet ??= createMagnetSwitch(pageStorage())
  return pageMagnet
}

export function useKvMagnet(magnet: MagnetSwitch = magnetSwitch()): { on: boolean; toggle: () => void } {
  return { on: useSyncExternalStore(magnet.subscribe, magnet.get, magnet.get), toggle: magnet.toggle }
}

// The page's one store pattern: a module-level store created on first use, with get, subscribe
// and change functions, read by components through an external-store hook.
import { useSyncExternalStore } from 'react'

export interface Store<T> {
  get(): T
  /** Replaces the value; listeners run only when it changed (by identity). */
  set(next: T): void
  update(change: (current: T) => T): void
  subscribe(listener: () => void): () => void
}

/** A store whose first value is built on first use. */
export function createStore<T>(initial: () => T): Store<T> {
  let built = false
  let value: T
  const listeners = new Set<() => void>()
  const get = () => {
    if (!built) {
      value = initial()
      built = true
    }
    return value
  }
  const set = (next: T) => {
    if (built && Object.is(next, value)) return
    value = next
    built = true
    for (const l of [...listeners]) l()
  }
  return {
    get,
    set,
    update: (change) => set(change(get())),
    subscribe(listener) {
      listeners.add(listener)
      return () => listeners.delete(listener)
    },
  }
}

export function useStore<T>(store: Store<T>): T {
  return useSyncExternalStore(store.subscribe, store.get, store.get)
}

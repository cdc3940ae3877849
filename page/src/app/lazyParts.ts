// Parts of the page that load as a chunk of their own: the first screen paints without evaluating
// them, and the chunk is fetched right after that paint so that opening them seldom waits.
import { useEffect, useState, useSyncExternalStore } from 'react'
import { createStore } from '../frame/store'

export interface LazyParts<T> {
  /** Starts loading once; resolves when the parts can be used. */
  load(): Promise<T>
  /** The parts once loaded (null before); while `needed`, loads them now. */
  use(needed: boolean): T | null
}

export function lazyParts<T>(importer: () => Promise<T>): LazyParts<T> {
  const store = createStore<T | null>(() => null)
  let loading: Promise<T> | null = null
  const load = () => {
    loading ??= importer().then(
      (parts) => {
        store.set(parts)
        return parts
      },
      (error: unknown) => {
        // The next call tries again.
        loading = null
        throw error
      },
    )
    return loading
  }
  function use(needed: boolean): T | null {
    const parts = useSyncExternalStore(store.subscribe, store.get, store.get)
    const [attempt, setAttempt] = useState(0)
    useEffect(() => {
      if (!needed || parts) return
      let live = true
      let retry: ReturnType<typeof setTimeout> | undefined
      // A failed load is tried again a second later while the parts are still wanted.
      load().catch(() => {
        if (live) retry = setTimeout(() => setAttempt((n) => n + 1), 1000)
      })
      return () => {
        live = false
        clearTimeout(retry)
      }
    }, [needed, parts, attempt])
    return parts
  }
  return { load, use }
}

/**
 * Runs `start` once the first screen has painted and the page is idle: in the task after the
 * browser reports its first contentful paint (a frame's callback can run before that paint, and a
 * chunk evaluated then holds the paint back), after the next frame where paints are not reported,
 * or a second on where frames are held back (a window not shown yet).
 */
export function afterFirstPaint(start: () => void): void {
  let started = false
  const once = () => {
    if (started) return
    started = true
    start()
  }
  const idle = (globalThis as { requestIdleCallback?: (cb: () => void, o?: { timeout: number }) => number }).requestIdleCallback
  const later = () => (idle ? idle(once, { timeout: 500 }) : once())
  setTimeout(once, 1000)
  if (watchFirstPaint(() => setTimeout(later, 0))) return
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(later, 0))
  else setTimeout(later, 0)
}

/** Calls `painted` once at the first contentful paint (at once if it has been); false where paints are not reported. */
function watchFirstPaint(painted: () => void): boolean {
  const Observer = globalThis.PerformanceObserver
  if (typeof Observer !== 'function' || !Observer.supportedEntryTypes?.includes('paint')) return false
  let seen = false
  const observer = new Observer((list) => {
    if (seen || list.getEntriesByName('first-contentful-paint').length === 0) return
    seen = true
    observer.disconnect()
    painted()
  })
  try {
    observer.observe({ type: 'paint', buffered: true })
  } catch {
    return false
  }
  return true
}

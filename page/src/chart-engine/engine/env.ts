// What an engine takes from the page: clocks, animation frames, media queries, timers, the
// device pixel ratio and the display-time shift. Tests hand in their own.

export interface MediaQueryLike {
  readonly matches: boolean
  addEventListener?(type: 'change', listener: () => void): void
  removeEventListener?(type: 'change', listener: () => void): void
  addListener?(listener: () => void): void
  removeListener?(listener: () => void): void
}

export interface ResizeObserverLike {
  observe(target: Element): void
  disconnect(): void
}

export type ResizeObserverFactory = (callback: () => void) => ResizeObserverLike

export interface DisplayTime {
  /** Shifts a bar time into the display time chosen by the user (broker or local). */
  toDisplay(t: number): number
  /** Calls the listener when the shift changes; returns the function that stops it. */
  subscribe(listener: () => void): () => void
}

export interface EngineEnv {
  /** Monotonic milliseconds for animations and paint timing. */
  now(): number
  /** Milliseconds since the epoch, for ids. */
  wallClock(): number
  random(): number
  /** Null where the page has no animation frames: the engine then paints at once. */
  requestFrame: ((callback: (time: number) => void) => number) | null
  cancelFrame(handle: number): void
  matchMedia: ((query: string) => MediaQueryLike) | null
  devicePixelRatio(): number
  setTimer(callback: () => void, ms: number): number
  clearTimer(handle: number): void
  resizeObserver: ResizeObserverFactory | null
  /** Where keyboard listeners go while the engine's pane is active. */
  keyTarget: EventTarget | null
  displayTime: DisplayTime
}

export const IDENTITY_DISPLAY_TIME: DisplayTime = Object.freeze({
  toDisplay: (t: number) => t,
  subscribe: () => () => {},
})

/** The page's own facilities, read when the engine is created. */
export function pageEngineEnv(): EngineEnv {
  const g = globalThis as typeof globalThis & {
    requestAnimationFrame?: (cb: (t: number) => void) => number
    cancelAnimationFrame?: (h: number) => void
    matchMedia?: (q: string) => MediaQueryLike
    ResizeObserver?: new (cb: () => void) => ResizeObserverLike
  }
  const raf = typeof g.requestAnimationFrame === 'function' ? g.requestAnimationFrame.bind(g) : null
  const caf = typeof g.cancelAnimationFrame === 'function' ? g.cancelAnimationFrame.bind(g) : () => {}
  const mm = typeof g.matchMedia === 'function' ? g.matchMedia.bind(g) : null
  const RO = g.ResizeObserver
  return {
    now: () => (typeof performance !== 'undefined' ? performance.now() : Date.now()),
    wallClock: () => Date.now(),
    random: () => Math.random(),
    requestFrame: raf,
    cancelFrame: caf,
    matchMedia: mm,
    devicePixelRatio: () => {
      const d = g.devicePixelRatio
      return typeof d === 'number' && Number.isFinite(d) && d > 0 ? d : 1
    },
    setTimer: (cb, ms) => setTimeout(cb, ms) as unknown as number,
    clearTimer: (h) => clearTimeout(h),
    resizeObserver: typeof RO === 'function' ? (cb) => new RO(cb) : null,
    keyTarget: typeof window !== 'undefined' ? window : null,
    displayTime: IDENTITY_DISPLAY_TIME,
  }
}

export function watchMedia(query: MediaQueryLike, listener: () => void): () => void {
  if (typeof query.addEventListener === 'function') {
    query.addEventListener('change', listener)
    return () => query.removeEventListener?.('change', listener)
  }
  if (typeof query.addListener === 'function') {
    query.addListener(listener)
    return () => query.removeListener?.(listener)
  }
  return () => {}
}

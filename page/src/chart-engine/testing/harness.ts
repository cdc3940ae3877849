// An engine on a recording context with a manual clock, manual animation frames and manual
// timers, so tests decide when time passes and when frames run.

import { ChartEngine } from '../engine/ChartEngine'
import type { EngineEnv, MediaQueryLike } from '../engine/env'
import { IDENTITY_DISPLAY_TIME } from '../engine/env'
import type { CandleInput, ChartContext } from '../engine/types'
import type { QZNamespace } from '../scripts/types'
import { RecordingContext2D } from './recordingContext'
import { chartContext } from '../feeds'

export interface Harness {
  readonly engine: ChartEngine
  readonly ctx: RecordingContext2D
  readonly canvas: HTMLCanvasElement
  /** Moves the clock on by ms, firing due timers. */
  advance(ms: number): void
  /** Runs the pending animation frames (and the ones they request) up to `limit` rounds. */
  frames(limit?: number): number
  now(): number
  setReducedMotion(on: boolean): void
}

export interface HarnessOptions {
  readonly w?: number
  readonly h?: number
  readonly dpr?: number
  readonly animationFrames?: boolean
  readonly reducedMotion?: boolean
  readonly namespace?: QZNamespace
  readonly env?: Partial<EngineEnv>
}

export function createHarness(options: HarnessOptions = {}): Harness {
  let clock = 1000
  let frameQueue: ((t: number) => void)[] = []
  let timers: { at: number; fn: () => void; id: number }[] = []
  let nextId = 1
  const reduce: MediaQueryLike & { matches: boolean; fire(): void } = {
    matches: options.reducedMotion === true,
    listeners: [] as (() => void)[],
    addEventListener(_t: 'change', l: () => void) {
      this.listeners.push(l)
    },
    removeEventListener() {},
    fire() {
      for (const l of this.listeners) l()
    },
  } as MediaQueryLike & { matches: boolean; fire(): void; listeners: (() => void)[] }
  const env: EngineEnv = {
    now: () => clock,
    wallClock: () => 1_700_000_000_000 + clock,
    random: () => 0.5,
    requestFrame:
      options.animationFrames === false
        ? null
        : (cb) => {
            frameQueue.push(cb)
            return frameQueue.length
          },
    cancelFrame: () => {
      frameQueue = []
    },
    matchMedia: (q) => (q.includes('reduced-motion') ? reduce : { matches: false }),
    devicePixelRatio: () => options.dpr ?? 1,
    setTimer: (fn, ms) => {
      const id = nextId++
      timers.push({ at: clock + ms, fn, id })
      return id
    },
    clearTimer: (id) => {
      timers = timers.filter((t) => t.id !== id)
    },
    resizeObserver: null,
    keyTarget: null,
    displayTime: IDENTITY_DISPLAY_TIME,
    ...options.env,
  }
  const engine = new ChartEngine(options.namespace ?? null, { env })
  const ctx = new RecordingContext2D()
  const canvas = document.createElement('canvas')
  ;(canvas as unknown as { getContext: () => unknown }).getContext = () => ctx
  canvas.getBoundingClientRect = () => ({ left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0, x: 0, y: 0, toJSON: () => ({}) })
  engine.attach(canvas, null)
  engine.resize(options.w ?? 800, options.h ?? 400)
  return {
    engine,
    ctx,
    canvas,
    advance(ms) {
      const until = clock + ms
      for (;;) {
        const due = timers.filter((t) => t.at <= until).sort((a, b) => a.at - b.at)[0]
        if (!due) break
        clock = Math.max(clock, due.at)
        timers = timers.filter((t) => t !== due)
        due.fn()
      }
      clock = until
    },
    frames(limit = 1000) {
      let rounds = 0
      while (frameQueue.length > 0 && rounds < limit) {
        const q = frameQueue
        frameQueue = []
        clock += 16
        for (const cb of q) cb(clock)
        rounds++
      }
      return rounds
    },
    now: () => clock,
    setReducedMotion(on) {
      reduce.matches = on
      reduce.fire()
    },
  }
}

export function context(fields: Partial<ChartContext> = {}): ChartContext {
  return chartContext({ key: 'sample|EURUSD|1h', symbol: 'EURUSD', interval: '1h', stepMs: 3_600_000, digits: 5, ...fields })
}

/** n hourly candles starting at t0, gently rising, with a fixed shape. */
export function hourly(n: number, t0 = Date.UTC(2026, 0, 5), step = 3_600_000, base = 1.1): CandleInput[] {
  const out: CandleInput[] = []
  for (let k = 0; k < n; k++) {
    const o = base + k * 0.001
    const c = o + (k % 3 === 0 ? -0.0004 : 0.0006)
    out.push({ t: t0 + k * step, o, h: Math.max(o, c) + 0.0003, l: Math.min(o, c) - 0.0003, c })
  }
  return out
}

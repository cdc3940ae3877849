// React glue between the trading workspace and its engines: one engine per pane key, fed from
// the pane's chart feed and read as an external store.

import { useCallback, useEffect, useLayoutEffect, useRef, useSyncExternalStore } from 'react'
import { ChartEngine, type ChartEngineOptions } from './engine/ChartEngine'
import type { ChartContext, EngineSnapshot } from './engine/types'
import type { ChartFeed } from './feeds'

interface EngineTable {
  readonly engines: Map<string, ChartEngine>
  /** Counts mounts; a disposal scheduled by an unmount runs only if no mount followed it. */
  mounts: number
}

/**
 * Engines by pane key. The getter creates a key's engine on first use and calls onCreate once for
 * it; engines of keys that leave the list are disposed, and all of them when the component goes
 * away. Under StrictMode the simulated unmount is followed at once by a mount, which cancels the
 * disposal, so the engines survive it. `options` (read when an engine is made) gives the engines
 * page facilities of their own, such as the display-time shift.
 */
export function useChartEngines(
  keys: readonly string[],
  onCreate?: (key: string, engine: ChartEngine) => void,
  options?: ChartEngineOptions,
): (key: string) => ChartEngine {
  const table = useRef<EngineTable | null>(null)
  if (table.current === null) table.current = { engines: new Map(), mounts: 0 }
  const create = useRef(onCreate)
  const engineOptions = useRef(options)
  engineOptions.current = options
  useLayoutEffect(() => {
    create.current = onCreate
  })
  const joined = JSON.stringify(keys)

  useEffect(() => {
    const t = table.current!
    const wanted = new Set(JSON.parse(joined) as string[])
    for (const [key, engine] of [...t.engines]) {
      if (wanted.has(key)) continue
      engine.dispose()
      t.engines.delete(key)
    }
  }, [joined])

  useEffect(() => {
    const t = table.current!
    const mount = ++t.mounts
    return () => {
      queueMicrotask(() => {
        if (t.mounts !== mount) return
        for (const engine of t.engines.values()) engine.dispose()
        t.engines.clear()
      })
    }
  }, [])

  return useCallback((key: string) => {
    const t = table.current!
    let engine = t.engines.get(key)
    if (!engine) {
      engine = new ChartEngine(null, engineOptions.current)
      t.engines.set(key, engine)
      create.current?.(key, engine)
    }
    return engine
  }, [])
}

/** Feeds the engine whenever a context field, the bars, the bid or the ask change. */
export function useEngineData(engine: ChartEngine | null, feed: ChartFeed | null): void {
  const c: Partial<ChartContext> | undefined = feed?.context
  const bars = feed?.bars
  const bid = feed?.bid ?? null
  const ask = feed?.ask ?? null
  useLayoutEffect(() => {
    if (!engine || !c || !c.key || !bars || bars.length === 0) return
    const context: ChartContext = {
      key: c.key,
      symbol: c.symbol ?? '',
      interval: c.interval ?? '',
      stepMs: c.stepMs ?? 0,
      digits: c.digits ?? 2,
      tickSize: c.tickSize ?? null,
      tickValue: c.tickValue ?? null,
      tickValueProfit: c.tickValueProfit ?? null,
      tickValueLoss: c.tickValueLoss ?? null,
      volumeMin: c.volumeMin ?? null,
      volumeMax: c.volumeMax ?? null,
      volumeStep: c.volumeStep ?? null,
      contractSize: c.contractSize ?? null,
    }
    engine.setData(context, bars, bid === null ? null : { bid, ask })
    // Each field is a dependency so a new context object with equal fields does not refeed.
  }, [
    engine,
    c?.key,
    c?.symbol,
    c?.interval,
    c?.stepMs,
    c?.digits,
    c?.tickSize,
    c?.tickValue,
    c?.tickValueProfit,
    c?.tickValueLoss,
    c?.volumeMin,
    c?.volumeMax,
    c?.volumeStep,
    c?.contractSize,
    bars,
    bid,
    ask,
  ])
}

const NO_SUBSCRIPTION = () => () => {}
const NO_SNAPSHOT = () => null

/** The engine's snapshot; the component re-renders on every engine change. */
export function useEngineSnapshot(engine: ChartEngine | null): EngineSnapshot | null {
  const subscribe = useCallback(
    (listener: () => void) => (engine ? engine.subscribe(listener) : NO_SUBSCRIPTION()),
    [engine],
  )
  const get = useCallback(() => (engine ? engine.getSnapshot() : NO_SNAPSHOT()), [engine])
  return useSyncExternalStore(subscribe, get, get)
}

/** Only the active pane's engine listens to the keyboard. */
export function useEngineKeys(engine: ChartEngine | null, active: boolean): void {
  useEffect(() => {
    if (!engine) return
    engine.setKeysActive(active)
    return () => engine.setKeysActive(false)
  }, [engine, active])
}

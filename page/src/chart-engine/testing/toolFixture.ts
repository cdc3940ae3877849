// A namespace with only the drawing-tool scripts, on a coordinate facade with a plain linear
// mapping: x = 100 + 10·i, y = 500 − 2·p, a plot 800 by 500 pixels.

import type { CoordinateFacade } from '../engine/ChartEngine'
import type { ChartDrawing, ChartPoint, EngineBar, EngineState } from '../engine/types'
import { createMemoryStorage } from '../scripts/host'
import type { QZNamespace, ScriptEnv, ScriptStorage } from '../scripts/types'
import { iconsProScript, iconsScript, propsScript, renderScript, toolsScript } from '../tools'

export const TOOL_SCRIPTS = [iconsScript, iconsProScript, toolsScript, propsScript, renderScript] as const

export function storageWith(entries: Record<string, string> = {}): ScriptStorage {
  const storage = createMemoryStorage()
  for (const [k, v] of Object.entries(entries)) storage.setItem(k, v)
  return storage
}

/** Bars 0..n−1: a slow wave around 100 with volume 10 + i. */
export function waveBars(n = 60): EngineBar[] {
  const out: EngineBar[] = []
  for (let i = 0; i < n; i++) {
    const c = 100 + 10 * Math.sin(i / 5)
    const o = c - 1
    out.push({ t: i * 3_600_000, o, h: Math.max(o, c) + 2, l: Math.min(o, c) - 2, c, v: 10 + i })
  }
  return out
}

export function linearFacade(bars: readonly EngineBar[] = waveBars(), w = 800, h = 500): CoordinateFacade {
  const x = (i: number): number => 100 + 10 * i
  const y = (p: number): number => 500 - 2 * p
  return {
    bars,
    x,
    y,
    i: (px) => (px - 100) / 10,
    p: (py) => (500 - py) / 2,
    fmtP: (p) => p.toFixed(2),
    fmtT: (i) => String(i),
    pt: (q: ChartPoint) => [x(q.i), y(q.p)],
    quote: null,
    w,
    h,
    fullH: h,
    spacing: 10,
    digits: 2,
  }
}

export function toolNamespace(storage: ScriptStorage = storageWith(), X: CoordinateFacade = linearFacade()): QZNamespace {
  const env: ScriptEnv = {
    window: { QZ: { THEME: {} }, devicePixelRatio: 1 },
    document: { getElementById: () => null },
    localStorage: storage,
  }
  for (const s of TOOL_SCRIPTS) s.install(env)
  const QZ = env.window.QZ
  QZ.X = X
  // The dispatch reads only the interval of the engine's state.
  QZ.state = { interval: '1h' } as EngineState
  return QZ
}

let nextId = 1

/** A drawing from [bar, price] pairs. */
export function drawing(type: string, pts: readonly (readonly [number, number])[], extra: Partial<ChartDrawing> = {}): ChartDrawing {
  return { id: nextId++, type, pts: pts.map(([i, p]) => ({ i, p })), props: {}, ...extra }
}

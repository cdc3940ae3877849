// A namespace with only the drawing-tool scripts, on a coordinate facade with a plain linear
// mapping: x = 100 + 10·i, y = 500 − 2·p, a plot 800 by 500 pixels.

import type { CoordinateFacade } from '../engine/ChartEngine'
import type { ChartDrawing, ChartPoint, EngineBar } from '../engine/types'
import type { QZNamespace, ScriptEnv, ScriptStorage } from '../scripts/types'
import { iconsProScript, iconsScript, propsScript, renderScript, toolsScript } from '../tools'

export const TOOL_SCRIPTS = [iconsScript, iconsProScript, toolsScript, propsScript, renderScript] as const

export function storageWith(entries: Record<string, string> = {}): ScriptStorage {
  const map = new Map(Object.entries(entries))
  return {
    getItem: (k) => map.get(k) ?? null,
    setItem: (k, v) => void map.set(k, String(v)),
    removeItem: (k) => void map.delete(k),
  }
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
  QZ.state = {
    tool: null,
    toolExtra: null,
    magnet: false,
    magnetMode: 1,
    stay: false,
    locked: false,
    hideMode: 'drawings',
    hidden: false,
    drawings: [],
    indicators: [],
    selected: null,
    interval: '1h',
  }
  return QZ
}

let nextId = 1

/** A drawing from [bar, price] pairs. */
export function drawing(type: string, pts: readonly (readonly [number, number])[], extra: Partial<ChartDrawing> = {}): ChartDrawing {
  return { id: nextId++, type, pts: pts.map(([i, p]) => ({ i, p })), props: {}, ...extra }
}

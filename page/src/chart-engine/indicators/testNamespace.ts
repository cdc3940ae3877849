// A fresh namespace for the indicator tests: the environment every engine script sees, with the
// indicator scripts run in engine order.

import type { EngineScriptRecord, QZNamespace, ScriptEnv } from '../scripts/types'
import { INDICATOR_SCRIPTS } from './index'
import type { IndicatorBar } from './types'

export function memoryStorage(): ScriptEnv['localStorage'] & { data: Map<string, string> } {
  const data = new Map<string, string>()
  return {
    data,
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, String(value)),
    removeItem: (key) => void data.delete(key),
  }
}

export function testEnv(storage = memoryStorage()): ScriptEnv {
  return {
    window: { QZ: { THEME: {} }, devicePixelRatio: 1 },
    document: { getElementById: () => null },
    localStorage: storage,
  }
}

/** Runs the scripts in order; a failing script reports as the host does. */
export function runScripts(env: ScriptEnv, scripts: readonly EngineScriptRecord[] = INDICATOR_SCRIPTS): QZNamespace {
  for (const s of scripts) {
    try {
      s.install(env)
    } catch (e) {
      throw new Error('shell4 ' + s.name + ': ' + (e instanceof Error ? e.message : String(e)))
    }
  }
  return env.window.QZ
}

export function testNamespace(storage = memoryStorage()): QZNamespace {
  return runScripts(testEnv(storage))
}

/** Bars from closes: open is the previous close, high and low 1 beyond the body. */
export function barsFromCloses(closes: readonly number[], volume = 100, start = Date.UTC(2024, 0, 1)): IndicatorBar[] {
  return closes.map((c, i) => {
    const o = i === 0 ? c : closes[i - 1]!
    return { t: start + i * 3_600_000, o, h: Math.max(o, c) + 1, l: Math.min(o, c) - 1, c, v: volume }
  })
}

/** A deterministic random walk. */
export function randomBars(n: number, seed = 7, withVolume = true): IndicatorBar[] {
  let s = seed >>> 0
  const rand = () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0
    return s / 4294967296
  }
  const bars: IndicatorBar[] = []
  let price = 100
  const start = Date.UTC(2023, 0, 2)
  for (let i = 0; i < n; i++) {
    const o = price
    const c = Math.max(1, o + (rand() - 0.5) * 2)
    const h = Math.max(o, c) + rand()
    const l = Math.min(o, c) - rand()
    bars.push({ t: start + i * 3_600_000, o, h, l, c, v: withVolume ? Math.round(100 + rand() * 900) : NaN })
    price = c
  }
  return bars
}

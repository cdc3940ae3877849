// A fresh namespace for the indicator tests: the environment every engine script sees, with the
// indicator scripts run in engine order.

import { expect } from 'vitest'
import type { EngineScriptRecord, QZNamespace, ScriptEnv } from '../scripts/types'
import { INDICATOR_SCRIPTS } from './index'
import type { IndicatorBar, IndicatorResult, ViewRange } from './types'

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

// Twelve hourly bars: open, high, low, close, volume.
const ROWS: readonly (readonly [number, number, number, number, number])[] = [
  [10, 11, 9, 10.5, 100],
  [10.5, 12, 10, 11.5, 120],
  [11.5, 12.5, 11, 12, 90],
  [12, 12.2, 10.8, 11, 150],
  [11, 11.5, 10, 10.2, 130],
  [10.2, 11, 9.8, 10.8, 110],
  [10.8, 12, 10.5, 11.9, 160],
  [11.9, 13, 11.5, 12.8, 170],
  [12.8, 13.2, 12, 12.1, 140],
  [12.1, 12.5, 11.2, 11.4, 125],
  [11.4, 12, 11, 11.8, 115],
  [11.8, 12.6, 11.6, 12.4, 135],
]

/** The small fixture of the hand-checked values, from Monday 1 January 2024, hourly. */
export const FIXTURE: readonly IndicatorBar[] = ROWS.map(([o, h, l, c, v], i) => ({
  t: Date.UTC(2024, 0, 1) + i * 3_600_000,
  o,
  h,
  l,
  c,
  v,
}))

/** The result of a definition with its defaults and the given inputs. */
export function calcWith(
  ns: QZNamespace,
  id: string,
  inputs: Record<string, unknown>,
  bars: readonly IndicatorBar[],
  view?: ViewRange,
): IndicatorResult {
  const def = ns.indicatorById!(id)
  if (!def) throw new Error('no indicator ' + id)
  const inst = ns.indicatorDefault!(def)
  Object.assign(inst.inputs, inputs)
  return ns.calcIndicator!(inst, bars, view)!
}

/** A plot's series of a result as a plain list. */
export function series(r: IndicatorResult, plot: string): number[] {
  const s = r[plot]
  if (!(s instanceof Float64Array)) throw new Error(`plot ${plot} has no series`)
  return Array.from(s)
}

/** Values close to the expected ones, NaN where NaN is expected. */
export function expectSeries(actual: readonly number[], expected: readonly number[], digits = 8): void {
  expect(actual.length).toBe(expected.length)
  expected.forEach((e, i) => {
    if (Number.isNaN(e)) expect(actual[i], `index ${i}`).toBeNaN()
    else expect(actual[i], `index ${i}`).toBeCloseTo(e, digits)
  })
}

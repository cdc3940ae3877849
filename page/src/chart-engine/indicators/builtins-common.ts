// Pieces shared by the built-in definition scripts: colours, common inputs and levels, parameter
// readers and the installer that registers a list of definitions.

import type { EngineScriptRecord, QZNamespace } from '../scripts/types'
import { HL, IN, type DefinitionInput } from './registry'
import type { InputDef, LevelDef, Series } from './types'

export const BLUE = '#2962FF'
export const ORANGE = '#FF6D00'
export const PURPLE = '#7E57C2'
export const TEAL = '#089981'
export const TEAL2 = '#26A69A'
export const RED = '#F23645'
export const RED2 = '#FF5252'
export const GREEN = '#43A047'
export const GREY = '#787B86'
export const YELLOW = '#F7B924'
/** Grey middle levels and zero lines. */
export const MIDDLE = 'rgba(120,123,134,0.5)'
/** Band fill of blue oscillators. */
export const BLUE_FILL = 'rgba(33,150,243,0.1)'

/** The common "Offset": shifts the named plots, left out of the legend. */
export const OFFSET: InputDef = IN.int('offset', 'Offset', 0, { min: -500, max: 500, legend: false })

export const zeroLine = (extra?: Partial<Omit<LevelDef, 'id' | 'title' | 'value'>>): LevelDef =>
  HL('zero', 'Zero line', 0, MIDDLE, extra)

/** A parameter as a number (saved settings may hold texts). */
export const N = (v: unknown): number => (typeof v === 'number' ? v : Number(v))

/** A length parameter: max(1, round(n)), 1 when not a number. */
export const L = (v: unknown): number => {
  const n = N(v)
  return Number.isNaN(n) ? 1 : Math.max(1, Math.round(n))
}

/** A plot shift in bars: whole, 0 when not a number. */
export const OFF = (v: unknown): number => {
  const n = N(v)
  return Number.isFinite(n) ? Math.round(n) : 0
}

/** A source parameter (the registry always hands a series). */
export const S = (v: unknown): Series => (v instanceof Float64Array ? v : new Float64Array(0))

/** 1 where the value is lower than the previous bar's (the second colour of oscillators' columns). */
export function fallingBars(s: Series): Uint8Array {
  const out = new Uint8Array(s.length)
  for (let i = 1; i < s.length; i++) if (s[i]! < s[i - 1]!) out[i] = 1
  return out
}

/** The installer of one definition script. */
export function definitionScript(
  name: string,
  defs: readonly DefinitionInput[],
  extra?: (QZ: QZNamespace) => void,
): EngineScriptRecord {
  return {
    name,
    install(env) {
      const QZ = env.window.QZ
      const define = QZ.defineIndicator
      if (!define) throw new Error('the indicator registry is missing')
      extra?.(QZ)
      for (const d of defs) define(d)
    },
  }
}

// The pattern indicators: one per candlestick pattern, all of them together, and Williams
// Fractals. Labels name the pattern by its abbreviation: bullish ones under the bar at its low,
// the others over the bar at its high.

import { IN, OB, PL, type DefinitionInput } from './registry'
import { CANDLE_TRENDS, candleBase, candleHits, type CandleKind, type CandlePattern } from './builtins-candles'
import { BLUE, GREY, L, RED, TEAL } from './builtins-common'
import type { EngineScriptRecord } from '../scripts/types'
import type { BarData, IndicatorParams, LabelObject, ObjectStyleDef } from './types'

const STYLE: Record<CandleKind, ObjectStyleDef> = {
  bull: OB('bullish', 'Bullish labels', BLUE, { lineWidth: false }),
  bear: OB('bearish', 'Bearish labels', RED, { lineWidth: false }),
  neutral: OB('neutral', 'Neutral labels', GREY, { lineWidth: false }),
}

const trendInput = IN.sel('trend', 'Detect trend based on', 'SMA50', CANDLE_TRENDS, { legend: false })

function label(p: CandlePattern, x: BarData, i: number, stack?: number): LabelObject {
  const bull = p.kind === 'bull'
  return {
    type: 'label',
    obj: STYLE[p.kind].id,
    x: i,
    y: bull ? x.l[i]! : x.h[i]!,
    text: p.abbr,
    pos: bull ? 'up' : 'down',
    ...(stack === undefined ? {} : { stack }),
  }
}

function patternIndicator(p: CandlePattern): DefinitionInput {
  return {
    id: 'cdl-' + p.id,
    name: p.name,
    short: p.name,
    group: 'Patterns',
    keywords: 'candlestick pattern ' + p.abbr,
    sparse: true,
    inputs: [trendInput],
    objects: [STYLE[p.kind]],
    calc(x, params) {
      const m = candleBase(x, params.trend)
      return { objects: candleHits(p, m).map((i) => label(p, x, i)) }
    },
  }
}

function allPatterns(patterns: readonly CandlePattern[]): DefinitionInput {
  return {
    id: 'cdl-all',
    name: 'All Candlestick Patterns',
    short: 'All Patterns',
    group: 'Patterns',
    keywords: 'candlestick pattern',
    sparse: true,
    inputs: [trendInput, ...patterns.map((p) => IN.bool(p.id, p.name, true))],
    objects: [STYLE.bull, STYLE.bear, STYLE.neutral],
    calc(x, params: IndicatorParams) {
      const m = candleBase(x, params.trend)
      // Labels already placed on each bar, under it (bullish) and over it (the others).
      const below = new Uint8Array(x.n)
      const above = new Uint8Array(x.n)
      const objects: LabelObject[] = []
      for (const p of patterns) {
        if (params[p.id] === false) continue
        const side = p.kind === 'bull' ? below : above
        for (const i of candleHits(p, m)) objects.push(label(p, x, i, side[i]!++))
      }
      return { objects }
    },
  }
}

const fractals: DefinitionInput = {
  id: 'fractals',
  name: 'Williams Fractals',
  short: 'Fractals',
  group: 'Patterns',
  sparse: true,
  inputs: [IN.int('n', 'Periods', 2, { min: 2, max: 50 })],
  plots: [
    PL.shape('up', 'Up fractals', TEAL, 'triangleup', 'abovebar'),
    PL.shape('dn', 'Down fractals', RED, 'triangledown', 'belowbar'),
  ],
  calc(x, p) {
    const n = L(p.n)
    const up = new Float64Array(x.n).fill(NaN)
    const down = new Float64Array(x.n).fill(NaN)
    for (let i = n; i < x.n - n; i++) {
      const hi = x.h[i]!
      const lo = x.l[i]!
      let isUp = true
      let isDown = true
      for (let k = 1; k <= n && (isUp || isDown); k++) {
        if (!(x.h[i - k]! < hi && x.h[i + k]! < hi)) isUp = false
        if (!(x.l[i - k]! > lo && x.l[i + k]! > lo)) isDown = false
      }
      if (isUp) up[i] = hi
      if (isDown) down[i] = lo
    }
    return { up, dn: down }
  },
}

export const builtinsCandlesDefsScript: EngineScriptRecord = {
  name: 'indicators/builtins-candles-defs.js',
  install(env) {
    const QZ = env.window.QZ
    const define = QZ.defineIndicator
    const patterns = QZ.CANDLE_PATTERNS
    if (!define) throw new Error('the indicator registry is missing')
    if (!patterns) throw new Error('the candle pattern engine is missing')
    for (const p of patterns) define(patternIndicator(p))
    define(allPatterns([...patterns]))
    define(fractals)
  },
}

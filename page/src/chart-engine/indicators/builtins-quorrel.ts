// Trend signals: ADX breakout boxes, Knoxville divergence and the MACD/stochastic reversal.

import { IN, OB, PL, type DefinitionInput } from './registry'
import { blank, change, ema, pivothigh, pivotlow, rsi, sma, stoch } from './ta'
import type { IndicatorObject } from './types'
import { BLUE, GREEN, N, RED, definitionScript, highestOf, lowestOf } from './builtins-common'
import { directional } from './builtins-trend'

const defs: DefinitionInput[] = [
  {
    id: 'quorrel-adx-breakout',
    name: 'Quorrel - ADX Breakout',
    short: 'ADX Breakout',
    group: 'Trend',
    inputs: [
      IN.int('adxLen', 'ADX smoothing', 14),
      IN.int('diLen', 'DI length', 14),
      IN.float('threshold', 'ADX threshold', 25, { min: 1, max: 100, step: 1 }),
      IN.int('lookback', 'Box lookback', 20, { min: 2, max: 500 }),
    ],
    plots: [
      PL.linebr('boxHigh', 'Box high', BLUE),
      PL.linebr('boxLow', 'Box low', BLUE),
      PL.shape('breakUp', 'Breakout up', GREEN, 'triangleup', 'belowbar'),
      PL.shape('breakDown', 'Breakout down', RED, 'triangledown', 'abovebar'),
    ],
    calc(x, p) {
      const adx = directional(x, p.diLen, p.adxLen).adx
      const thr = N(p.threshold)
      const hh = highestOf(x.h, p.lookback)
      const ll = lowestOf(x.l, p.lookback)
      const boxHigh = blank(x.n)
      const boxLow = blank(x.n)
      const breakUp = blank(x.n)
      const breakDown = blank(x.n)
      for (let i = 0; i < x.n; i++) {
        if (adx[i]! < thr) {
          boxHigh[i] = hh[i]!
          boxLow[i] = ll[i]!
        }
        if (i === 0 || !(adx[i - 1]! < thr)) continue
        if (x.c[i]! > hh[i - 1]!) breakUp[i] = x.l[i]!
        else if (x.c[i]! < ll[i - 1]!) breakDown[i] = x.h[i]!
      }
      return { boxHigh, boxLow, breakUp, breakDown }
    },
  },
  {
    id: 'quorrel-knoxville',
    name: 'Quorrel - Knoxville Divergence',
    short: 'Knoxville Div',
    group: 'Trend',
    sparse: true,
    inputs: [
      IN.int('back', 'Bars back', 200, { max: 1000 }),
      IN.int('rsiLen', 'RSI period', 21),
      IN.int('momLen', 'Momentum period', 20),
    ],
    objects: [OB('bear', 'Bearish divergence', RED, { width: 2 }), OB('bull', 'Bullish divergence', GREEN, { width: 2 })],
    calc(x, p) {
      const back = Math.round(N(p.back))
      const mom = change(x.c, Math.round(N(p.momLen)))
      const r = rsi(x.c, p.rsiLen)
      const objects: IndicatorObject[] = []
      for (const highs of [true, false]) {
        const price = highs ? x.h : x.l
        // The last bar at or before each bar whose RSI is beyond the level (-1 for none): an earlier
        // swing a matches only at or before it, so that some bar from a to b has such an RSI.
        const lastBeyond = new Int32Array(x.n)
        let last = -1
        for (let i = 0; i < x.n; i++) {
          if (highs ? r[i]! > 70 : r[i]! < 30) last = i
          lastBeyond[i] = last
        }
        const piv = highs ? pivothigh(price, 2, 2) : pivotlow(price, 2, 2)
        const list: number[] = []
        for (let i = 0; i < x.n; i++) if (Number.isFinite(piv[i]!)) list.push(i - 2)
        for (let k = 0; k < list.length; k++) {
          const b = list[k]!
          const reach = lastBeyond[b]!
          const mb = mom[b]!
          // No momentum at b stops the search at once; neither does a match come without an RSI in reach.
          if (reach < b - back || !Number.isFinite(mb)) continue
          // The swings after `reach` cannot match; if one lacks momentum, so do all before it.
          let lo = 0
          let hi = k
          while (lo < hi) {
            const mid = (lo + hi) >> 1
            if (list[mid]! <= reach) lo = mid + 1
            else hi = mid
          }
          for (let j = lo - 1; j >= 0; j--) {
            const a = list[j]!
            if (b - a > back) break
            const ma = mom[a]!
            if (!Number.isFinite(ma)) break
            if (highs ? price[b]! > price[a]! && mb < ma : price[b]! < price[a]! && mb > ma) {
              const obj = highs ? 'bear' : 'bull'
              objects.push({ type: 'line', obj, x1: a, y1: price[a]!, x2: b, y2: price[b]! })
              objects.push({ type: 'label', obj, x: b, y: price[b]!, text: 'KD', pos: highs ? 'above' : 'below' })
              break
            }
          }
        }
      }
      return { objects }
    },
  },
  {
    id: 'quorrel-reversal',
    name: 'Quorrel Reversal',
    group: 'Trend',
    inputs: [
      IN.int('fast', 'Fast MA period', 12),
      IN.int('slow', 'Slow MA period', 26),
      IN.int('k', 'K period', 70),
      IN.int('slowing', 'Slowing', 10),
      IN.float('upper', 'Stochastic upper', 70, { min: 0, max: 100, step: 1 }),
      IN.float('lower', 'Stochastic lower', 30, { min: 0, max: 100, step: 1 }),
    ],
    plots: [
      PL.shape('sell', 'Sell', RED, 'triangledown', 'abovebar'),
      PL.shape('buy', 'Buy', GREEN, 'triangleup', 'belowbar'),
    ],
    calc(x, p) {
      const fast = ema(x.c, p.fast)
      const slow = ema(x.c, p.slow)
      const k = sma(stoch(x.c, x.h, x.l, p.k), p.slowing)
      const upper = N(p.upper)
      const lower = N(p.lower)
      const sell = blank(x.n)
      const buy = blank(x.n)
      for (let i = 1; i < x.n; i++) {
        const now = fast[i]! - slow[i]!
        const before = fast[i - 1]! - slow[i - 1]!
        if (now < 0 && before >= 0 && k[i]! > upper) sell[i] = x.h[i]!
        else if (now > 0 && before <= 0 && k[i]! < lower) buy[i] = x.l[i]!
      }
      return { sell, buy }
    },
  },
]

export const builtinsQuorrelScript = definitionScript('indicators/builtins-quorrel.js', defs)

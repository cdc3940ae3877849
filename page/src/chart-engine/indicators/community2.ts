// Community indicators: morrith's Chandelier Exit and Dellquist's UT Bot.

import { FL, IN, PL, type DefinitionInput } from './registry'
import { GREEN, GREY, L, N, RED, atrOf, definitionScript, highestOf, lowestOf } from './builtins-common'
import type { Series } from './types'

const nan = (n: number): Series => new Float64Array(n).fill(NaN)
const ok = (v: number): boolean => v - v === 0

const defs: DefinitionInput[] = [
  {
    id: 'morrith-chandelier-exit',
    name: 'Chandelier Exit',
    short: 'CE',
    group: 'Community',
    source: 'community',
    author: 'morrith',
    inputs: [
      IN.int('atrLen', 'ATR period', 22),
      IN.float('mult', 'ATR multiplier', 3, { min: 0.1 }),
      IN.bool('labels', 'Show buy/sell labels', true),
      IN.bool('useClose', 'Use close price for extremums', true),
    ],
    plots: [
      PL.linebr('long', 'Long Stop', '#4CAF50', { width: 2 }),
      PL.linebr('short', 'Short Stop', '#FF5252', { width: 2 }),
      PL.shape('buy', 'Buy label', '#4CAF50', 'labelup', 'absolute', { text: 'Buy' }),
      PL.shape('sell', 'Sell label', '#FF5252', 'labeldown', 'absolute', { text: 'Sell' }),
      PL.line('mid', 'ohlc4', GREY, { helper: true, visible: false }),
    ],
    fills: [
      FL('longFill', 'Long fill', 'mid', 'long', 'rgba(76,175,80,0.1)'),
      FL('shortFill', 'Short fill', 'mid', 'short', 'rgba(255,82,82,0.1)'),
    ],
    calc(x, p) {
      const n = x.n
      const c = x.c
      const len = L(p.atrLen)
      const mult = N(p.mult)
      const useClose = p.useClose !== false
      const atr = atrOf(x, len)
      const hh = highestOf(useClose ? c : x.h, len)
      const ll = lowestOf(useClose ? c : x.l, len)
      const longStop = new Float64Array(n)
      const shortStop = new Float64Array(n)
      const long = nan(n)
      const short = nan(n)
      const buy = nan(n)
      const sell = nan(n)
      let dir = 1
      for (let i = 0; i < n; i++) {
        let ls = hh[i]! - mult * atr[i]!
        let ss = ll[i]! + mult * atr[i]!
        const prevLong = i > 0 ? longStop[i - 1]! : NaN
        const prevShort = i > 0 ? shortStop[i - 1]! : NaN
        if (ok(prevLong) && c[i - 1]! > prevLong) ls = Math.max(ls, prevLong)
        if (ok(prevShort) && c[i - 1]! < prevShort) ss = Math.min(ss, prevShort)
        longStop[i] = ls
        shortStop[i] = ss
        const was = dir
        if (c[i]! > prevShort) dir = 1
        else if (c[i]! < prevLong) dir = -1
        if (dir === 1) long[i] = ls
        else short[i] = ss
        if (p.labels !== false && dir !== was) {
          if (dir === 1) buy[i] = ls
          else sell[i] = ss
        }
      }
      return { long, short, buy, sell, mid: x.ohlc4 }
    },
  },
  {
    id: 'dellquist-ut-bot',
    name: 'UT Bot Alerts',
    short: 'UT Bot',
    group: 'Community',
    source: 'community',
    author: 'Dellquist',
    inputs: [
      IN.float('key', 'Key value (sensitivity)', 1, { min: 0.1 }),
      IN.int('atrLen', 'ATR period', 10),
      IN.bool('ha', 'Signals from Heikin Ashi candles', false),
    ],
    plots: [
      PL.line('stop', 'Trailing stop', GREY, { visible: false }),
      PL.shape('buy', 'Buy', GREEN, 'labelup', 'belowbar', { text: 'Buy' }),
      PL.shape('sell', 'Sell', RED, 'labeldown', 'abovebar', { text: 'Sell' }),
      PL.bar('bar', 'Bar color', GREEN, { palette: [GREEN, RED], paletteTitles: ['Above trailing stop', 'Below trailing stop'] }),
    ],
    calc(x, p) {
      const n = x.n
      const src = p.ha === true ? x.ohlc4 : x.c
      const key = N(p.key)
      const atr = atrOf(x, p.atrLen)
      const stop = new Float64Array(n)
      const buy = nan(n)
      const sell = nan(n)
      const bar = nan(n)
      const ci = nan(n)
      for (let i = 0; i < n; i++) {
        const s = src[i]!
        const loss = key * atr[i]!
        // The stop before the first one (and while the ATR warms up) counts as 0.
        const prev = i > 0 && ok(stop[i - 1]!) ? stop[i - 1]! : 0
        const prevSrc = i > 0 ? src[i - 1]! : NaN
        let v: number
        if (s > prev && prevSrc > prev) v = Math.max(prev, s - loss)
        else if (s < prev && prevSrc < prev) v = Math.min(prev, s + loss)
        else v = s > prev ? s - loss : s + loss
        stop[i] = v
        if (i > 0) {
          const before = stop[i - 1]!
          if (s > v && prevSrc <= before) buy[i] = x.l[i]!
          else if (s < v && prevSrc >= before) sell[i] = x.h[i]!
        }
        if (s > v) {
          bar[i] = s
          ci[i] = 0
        } else if (s < v) {
          bar[i] = s
          ci[i] = 1
        }
      }
      return { stop, buy, sell, bar, ci: { bar: ci } }
    },
  },
]

export const community2Script = definitionScript('indicators/community2.js', defs)

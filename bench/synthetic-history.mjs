// What the Node history benchmarks share: a seeded generator, the synthetic history's symbols and
// time span, the shuffled baseline and the median of timed rounds.

import { performance } from 'node:perf_hooks'

export const SYMBOLS = ['EURUSD', 'GBPUSD', 'USDJPY', 'XAUUSD', 'US500', 'BTCUSD', 'EURJPY', 'AUDUSD']
export const NOW = Date.UTC(2026, 9, 20, 12)
export const SPAN = 365 * 86_400_000

/** A seeded linear congruential generator of numbers in [0, 1). */
export function rng(seed) {
  let s = seed >>> 0
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0
    return s / 4294967296
  }
}

/** A copy of the list in a fixed random order (the baseline sort starts from it). */
export function shuffled(list) {
  const rand = rng(7)
  const copy = [...list]
  for (let i = copy.length - 1; i > 0; i--) {
    const j = Math.floor(rand() * (i + 1))
    ;[copy[i], copy[j]] = [copy[j], copy[i]]
  }
  return copy
}

/** The median time in milliseconds of `rounds` runs. */
export function median(run, rounds = 15) {
  const times = []
  for (let i = 0; i < rounds; i++) {
    const t0 = performance.now()
    run()
    times.push(performance.now() - t0)
  }
  times.sort((a, b) => a - b)
  return times[Math.floor(times.length / 2)]
}

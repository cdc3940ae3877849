// Synthetic one-minute candles for the chart benchmarks: a seeded random walk around 1.1 that
// ends now-ish, each candle as the host hands it over (with a tick volume).

export interface BenchCandle {
  t: number
  o: number
  h: number
  l: number
  c: number
  tickVolume: number
}

export function benchCandles(n: number): BenchCandle[] {
  const out: BenchCandle[] = []
  let seed = 12345
  const rnd = () => {
    seed = (seed * 16807) % 2147483647
    return seed / 2147483647
  }
  let c = 1.1
  const t0 = Date.UTC(2026, 0, 1) - n * 60_000
  for (let k = 0; k < n; k++) {
    const o = c
    c = o * (1 + (rnd() - 0.5) * 0.002)
    out.push({
      t: t0 + k * 60_000,
      o,
      h: Math.max(o, c) * (1 + rnd() * 0.0006),
      l: Math.min(o, c) * (1 - rnd() * 0.0006),
      c,
      tickVolume: Math.round(rnd() * 500),
    })
  }
  return out
}

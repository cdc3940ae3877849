// Shards of a long property run share its runs: together they make exactly the chunks and seeds
// of one unsharded run, none twice.
import { describe, expect, it } from 'vitest'
import { chunksOf } from './hostile'

describe('property run shards', () => {
  it.each([
    [150, 1],
    [150, 4],
    [10_000, 6],
    [100_000, 6],
    [100_000, 7],
    [2_500, 3],
  ])('%i runs over %i shards', (runs, shards) => {
    const whole = chunksOf(runs, 5020, 1, 0)
    expect(whole.reduce((n, c) => n + c.runs, 0)).toBe(runs)
    const parts = Array.from({ length: shards }, (_, k) => chunksOf(runs, 5020, shards, k))
    expect(parts.flat().sort((a, b) => a.seed - b.seed)).toEqual(whole)
    const sizes = parts.map((p) => p.reduce((n, c) => n + c.runs, 0))
    expect(Math.max(...sizes) - Math.min(...sizes)).toBeLessThanOrEqual(1000)
  })

  it('an unsharded bounded run is one chunk with the fixed seed', () => {
    expect(chunksOf(150, 5020, 1, 0)).toEqual([{ seed: 5020, runs: 150 }])
  })
})

// The hostile generators and the shards of a long property run.
import { describe, expect, it } from 'vitest'
import { chunksOf, mutate, type Mutation } from './hostile'

describe('property run shards', () => {
  it.each([
    [150, 1],
    [150, 4],
    [10_000, 6],
    [100_000, 6],
    [100_000, 7],
    [2_500, 3],
  ])('%i runs over %i shards make the chunks and seeds of one run, none twice', (runs, shards) => {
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

describe('mutations', () => {
  // The generators hand out one instance of each constant object. Put in as itself, it was
  // changed by the next mutation (and so in every later run), and a "__proto__" key renamed onto
  // it set its prototype to itself: "Cyclic __proto__ value" thrown from the generator.
  const shared = (): Record<string, unknown> => ({})
  it.each<[string, (s: object) => Mutation[]]>([
    ['a key "__proto__" renamed onto a constant that holds itself', (s) => [{ kind: 'retype', at: 1, to: s }, { kind: 'proto', at: 1, name: '__proto__', to: s }, { kind: 'rename', at: 2, how: 1 }]],
    ['a prototype key put into a constant', (s) => [{ kind: 'retype', at: 1, to: s }, { kind: 'proto', at: 1, name: 'constructor', to: s }]],
  ])('%s leaves the constant as it was and every prototype plain', (_name, ms) => {
    const s = shared()
    const out = mutate({ a: 1 }, ms(s)) as Record<string, unknown>
    expect(Object.getOwnPropertyNames(s)).toEqual([])
    expect(Object.getPrototypeOf(s)).toBe(Object.prototype)
    const walk = (v: unknown, depth = 0): void => {
      if (v === null || typeof v !== 'object' || depth > 20) return
      expect(Object.getPrototypeOf(v)).toBe(Array.isArray(v) ? Array.prototype : Object.prototype)
      for (const k of Object.getOwnPropertyNames(v)) if (k !== 'length') walk((v as Record<string, unknown>)[k], depth + 1)
    }
    walk(out)
    expect(out.a).not.toBe(s)
  })
})

describe('huge values', () => {
  // A huge array put into a huge array multiplied: 5,000 copies of 5,000 entries, and with a third
  // mutation texts of hundreds of megabytes; a run took minutes and gigabytes, so a long run's cost
  // per run grew with the runs it made.
  it.each<[string, unknown, Mutation[], number, number]>([
    ['an array of small items gets all its entries', [1], [{ kind: 'huge', at: 0, n: 5_000 }], 5_000, 5_000],
    ['a huge array copied into a huge array stays near the size of one', [[0]], [{ kind: 'huge', at: 1, n: 5_000 }, { kind: 'huge', at: 0, n: 5_000 }], 2, 50],
    ['a huge string copied into a huge array is copied twice', ['x'], [{ kind: 'huge', at: 1, n: 5_000 }, { kind: 'huge', at: 0, n: 5_000 }], 2, 2],
  ])('%s', (_name, valid, ms, least, most) => {
    const out = mutate(valid, ms) as unknown[]
    expect(out.length).toBeGreaterThanOrEqual(least)
    expect(out.length).toBeLessThanOrEqual(most)
    expect(JSON.stringify(out).length).toBeLessThan(500_000)
  })
})

// Hostile inputs for the page's readers of outside data: valid shapes taken apart one mutation at
// a time (a field removed, retyped, out of range, prototype keys, wrong-case keys, huge or deeply
// nested values), and stored texts cut short or replaced. Runs are bounded and seeded; the long
// mode (KV_LONG=1, or KV_PROPERTY_RUNS=N) runs the same properties many more times, and
// KV_PROPERTY_SHARDS=N with KV_PROPERTY_SHARD=K (0 to N - 1) lets N processes share those runs.
import fc from 'fast-check'
import { expect } from 'vitest'

const LONG = process.env.KV_LONG === '1'
const RUNS = Number(process.env.KV_PROPERTY_RUNS) > 0 ? Number(process.env.KV_PROPERTY_RUNS) : LONG ? 100_000 : 150

/** The fixed seed of every property; KV_PROPERTY_SEED replays another one. */
export const SEED = Number(process.env.KV_PROPERTY_SEED) || 5020

const SHARDS = Math.max(1, Math.floor(Number(process.env.KV_PROPERTY_SHARDS) || 1))
const SHARD = Math.floor(Number(process.env.KV_PROPERTY_SHARD) || 0)
if (!(SHARD >= 0 && SHARD < SHARDS)) throw new Error(`KV_PROPERTY_SHARD ${process.env.KV_PROPERTY_SHARD} is not in 0..${SHARDS - 1}`)

/** Runs of one seeded chunk. */
const CHUNK = 1000

/**
 * The chunks of a property's runs this process takes, each with its seed: chunk i has seed
 * SEED + i and min(CHUNK, runs left) runs, and shard K of N takes chunks K, K + N, K + 2N, ...,
 * so the shards together make exactly the runs and seeds of one unsharded run. A failing chunk
 * replays alone with KV_PROPERTY_SEED set to its seed and KV_PROPERTY_RUNS to its runs.
 */
export function chunksOf(runs: number, seed = SEED, shards = SHARDS, shard = SHARD): { seed: number; runs: number }[] {
  const out: { seed: number; runs: number }[] = []
  for (let i = shard, done = shard * CHUNK; done < runs; i += shards, done += shards * CHUNK) out.push({ seed: seed + i, runs: Math.min(CHUNK, runs - done) })
  return out
}

/**
 * Runs a property with the suite's bounded count and fixed seed (or the long mode's count), in
 * chunks of 1,000 runs so that a long run leaves the test worker time to report. A failure names
 * its seed and the shrunk counterexample.
 */
export async function check<T>(arb: fc.Arbitrary<T>, predicate: (value: T) => void, runs = RUNS): Promise<void> {
  for (const c of chunksOf(runs)) {
    fc.assert(
      fc.property(arb, (v) => {
        predicate(v)
      }),
      { seed: c.seed, numRuns: c.runs },
    )
    await new Promise((resolve) => setTimeout(resolve, 0))
  }
}

/** The same for a property whose check awaits. */
export async function checkAsync<T>(arb: fc.Arbitrary<T>, predicate: (value: T) => Promise<void>, runs = RUNS): Promise<void> {
  for (const c of chunksOf(runs)) await fc.assert(fc.asyncProperty(arb, predicate), { seed: c.seed, numRuns: c.runs })
}

/** Runs of the heavier properties (whole-store fault runs): a tenth of the rest. */
export const FEW_RUNS = Math.max(20, Math.floor(RUNS / 10))

const HUGE = 'x'.repeat(200_000)

/** Values that break a careless reader. */
export const junk: fc.Arbitrary<unknown> = fc.oneof(
  fc.constantFrom<unknown>(
    null,
    undefined,
    NaN,
    Infinity,
    -Infinity,
    -0,
    0,
    -1,
    1e308,
    -1e308,
    2 ** 53 + 2,
    0.5,
    '',
    ' ',
    'NaN',
    '0',
    '-1',
    '__proto__',
    'constructor',
    '\u0000',
    '\u202e',
    HUGE,
    true,
    false,
    [],
    {},
    [null],
    { toString: 1, valueOf: 2 },
  ),
  fc.string({ maxLength: 12 }),
  fc.integer(),
  fc.double(),
  fc.array(fc.integer(), { maxLength: 4 }),
)

type Path = (string | number)[]

function paths(value: unknown, at: Path = [], out: Path[] = [], depth = 0): Path[] {
  out.push(at)
  if (depth > 8 || out.length > 400) return out
  if (Array.isArray(value)) value.forEach((v, i) => paths(v, [...at, i], out, depth + 1))
  else if (value !== null && typeof value === 'object') for (const [k, v] of Object.entries(value)) paths(v, [...at, k], out, depth + 1)
  return out
}

const clone = (v: unknown): unknown => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)))

function get(root: unknown, path: Path): unknown {
  let v = root
  for (const p of path) v = (v as Record<string | number, unknown>)[p]
  return v
}

function nest(value: unknown, depth: number): unknown {
  let v = value
  for (let i = 0; i < depth; i++) v = i % 2 ? [v] : { a: v }
  return v
}

function wrongCase(key: string, how: number): string {
  if (how === 0) return key.toUpperCase()
  if (how === 1) return key.toLowerCase() === key ? key.charAt(0).toUpperCase() + key.slice(1) : key.toLowerCase()
  return key + ' '
}

export type Mutation =
  | { kind: 'remove'; at: number }
  | { kind: 'retype'; at: number; to: unknown }
  | { kind: 'rename'; at: number; how: number }
  | { kind: 'proto'; at: number; name: string; to: unknown }
  | { kind: 'huge'; at: number; n: number }
  | { kind: 'nest'; at: number; depth: number }
  | { kind: 'number'; at: number; to: number }

const mutation: fc.Arbitrary<Mutation> = fc.oneof(
  { arbitrary: fc.record({ kind: fc.constant('remove' as const), at: fc.nat() }), weight: 3 },
  { arbitrary: fc.record({ kind: fc.constant('retype' as const), at: fc.nat(), to: junk }), weight: 5 },
  { arbitrary: fc.record({ kind: fc.constant('rename' as const), at: fc.nat(), how: fc.nat(2) }), weight: 1 },
  {
    arbitrary: fc.record({ kind: fc.constant('proto' as const), at: fc.nat(), name: fc.constantFrom('__proto__', 'constructor', 'prototype', 'hasOwnProperty'), to: fc.oneof(junk, fc.constant({ polluted: true })) }),
    weight: 2,
  },
  { arbitrary: fc.record({ kind: fc.constant('huge' as const), at: fc.nat(), n: fc.constantFrom(2, 50, 5_000) }), weight: 1 },
  { arbitrary: fc.record({ kind: fc.constant('nest' as const), at: fc.nat(), depth: fc.constantFrom(3, 200, 3_000) }), weight: 1 },
  {
    arbitrary: fc.record({ kind: fc.constant('number' as const), at: fc.nat(), to: fc.constantFrom(NaN, Infinity, -Infinity, -0, -1, 1e21, 2 ** 53, 0.1, Number.MIN_VALUE, -(2 ** 31)) }),
    weight: 3,
  },
)

// The generators hand out one instance of each constant object: a mutation puts in a copy, so
// that later mutations never change the constant (and with it other runs, or a cycle).
const fresh = (v: unknown): unknown => (v !== null && typeof v === 'object' ? structuredClone(v) : v)

/** Sets an own key, as JSON.parse makes it: a key "__proto__" never sets the prototype. */
function own(target: object, key: string | number, value: unknown): void {
  Object.defineProperty(target, key, { value, enumerable: true, writable: true, configurable: true })
}

/**
 * An array of n entries repeating the items of `items`, fewer (at least two) where that would make
 * more than HUGE's length of text: one mutation after another multiplied the copies, up to tens of
 * millions of entries and texts of hundreds of megabytes, minutes and gigabytes for one run.
 */
function hugeArray(items: readonly unknown[], n: number): unknown[] {
  const texts = (items.length > 0 ? items : [null]).map((v) => JSON.stringify(v ?? null))
  const out: unknown[] = []
  let size = 0
  for (let i = 0; i < n; i++) {
    const text = texts[i % texts.length]!
    size += text.length + 1
    if (out.length >= 2 && size > HUGE.length) break
    out.push(JSON.parse(text))
  }
  return out
}

function apply(root: unknown, m: Mutation): unknown {
  const all = paths(root)
  const path = all[m.at % all.length]!
  const parentPath = path.slice(0, -1)
  const last = path[path.length - 1]
  const parent = path.length > 0 ? (get(root, parentPath) as Record<string | number, unknown> | unknown[]) : null
  const here = get(root, path)
  const replace = (v: unknown): unknown => {
    if (parent === null || last === undefined) return v
    own(parent, last, v)
    return root
  }
  switch (m.kind) {
    case 'remove':
      if (parent === null || last === undefined) return undefined
      if (Array.isArray(parent)) parent.splice(Number(last), 1)
      else delete parent[last]
      return root
    case 'retype':
      return replace(fresh(m.to))
    case 'number':
      return replace(m.to)
    case 'rename': {
      if (parent === null || Array.isArray(parent) || typeof last !== 'string') return root
      const v = parent[last]
      delete parent[last]
      own(parent, wrongCase(last, m.how), v)
      return root
    }
    case 'proto': {
      const target = here !== null && typeof here === 'object' && !Array.isArray(here) ? here : root
      if (target === null || typeof target !== 'object' || Array.isArray(target)) return root
      own(target, m.name, fresh(m.to))
      return root
    }
    case 'huge':
      if (typeof here === 'string') return replace(here.repeat(Math.max(2, Math.ceil(m.n * 40 / Math.max(1, here.length)))))
      if (Array.isArray(here)) return replace(hugeArray(here, m.n))
      return replace(HUGE.slice(0, m.n * 40))
    case 'nest':
      return replace(nest(here, m.depth))
  }
}

/** A copy of a valid shape taken apart by the mutations, one after another. */
export function mutate(valid: unknown, ms: readonly Mutation[]): unknown {
  return ms.reduce<unknown>((v, m) => apply(v, m), clone(valid))
}

/** One of the valid shapes, or it taken apart by one to three mutations. */
export function hostile(valids: readonly unknown[]): fc.Arbitrary<unknown> {
  return fc
    .record({ pick: fc.nat(valids.length - 1), ms: fc.array(mutation, { minLength: 0, maxLength: 3 }) })
    .map(({ pick, ms }) => mutate(valids[pick], ms))
}

/** A stored text: one of the valid records' JSON, mutated, cut short, or not JSON at all. */
export function hostileText(valids: readonly unknown[]): fc.Arbitrary<string | null> {
  const encode = (v: unknown): string | null => {
    try {
      return JSON.stringify(v) ?? null
    } catch {
      return null
    }
  }
  return fc.oneof(
    { arbitrary: hostile(valids).map(encode), weight: 8 },
    {
      arbitrary: fc.record({ pick: fc.nat(valids.length - 1), cut: fc.nat() }).map(({ pick, cut }) => {
        const t = encode(valids[pick]) ?? ''
        return t.slice(0, cut % (t.length + 1))
      }),
      weight: 1,
    },
    { arbitrary: fc.constantFrom<string | null>(null, '', 'null', '[]', '{}', '"x"', '1', 'NaN', '\ufeff{}', '{"__proto__":{"polluted":true}}', '[' .repeat(5000)), weight: 1 },
    { arbitrary: fc.string({ maxLength: 40 }), weight: 1 },
  )
}

/** Fails when a reader changed the shared object prototype. */
export function expectNoPollution(): void {
  expect(({} as Record<string, unknown>).polluted).toBeUndefined()
  expect(Object.prototype.hasOwnProperty.call(Object.prototype, 'polluted')).toBe(false)
}

/** Every number inside a value is finite, and no object has a prototype other than Object's or none. */
export function expectPlain(value: unknown, allowNonFinite = false, seen = new Set<unknown>()): void {
  if (typeof value === 'number' && !allowNonFinite) expect(Number.isFinite(value), `number ${value}`).toBe(true)
  if (value === null || typeof value !== 'object' || seen.has(value)) return
  seen.add(value)
  if (!Array.isArray(value) && !ArrayBuffer.isView(value) && !(value instanceof Map) && !(value instanceof Set)) {
    const proto = Object.getPrototypeOf(value)
    expect(proto === Object.prototype || proto === null, 'a plain object').toBe(true)
  }
  const entries = value instanceof Map ? [...value.values()] : value instanceof Set ? [...value] : Object.values(value)
  for (const v of entries) expectPlain(v, allowNonFinite, seen)
}

/** A JSON round trip: what a stored record becomes after write then read. */
export const viaJson = <T>(v: T): unknown => JSON.parse(JSON.stringify(v))

export { fc }

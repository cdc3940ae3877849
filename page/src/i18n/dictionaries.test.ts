// Every dictionary of the page, wherever it lives, carries all eight languages with the same keys.
import { LANGUAGE_CODES } from './languages'

const modules = import.meta.glob(['../**/*.{ts,tsx}', '!../**/*.test.{ts,tsx}', '!../main.tsx'], { eager: true })

type Found = { name: string; value: Record<string, unknown> }

function isDictionary(value: unknown): value is Record<string, unknown> {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false
  const keys = Object.keys(value).sort()
  return keys.length === LANGUAGE_CODES.length && [...LANGUAGE_CODES].sort().every((c, i) => keys[i] === c)
}

const dictionaries: Found[] = []
for (const [file, mod] of Object.entries(modules)) {
  for (const [name, value] of Object.entries(mod as Record<string, unknown>)) {
    if (isDictionary(value)) dictionaries.push({ name: file.replace(/^\.\.\//, '') + ' ' + name, value })
  }
}

// Counts that reach every plural category of the eight languages.
const PROBES = [0, 1, 2, 3, 5, 11, 21, 100, 0.5]

function problems(path: string, en: unknown, other: unknown): string[] {
  if (typeof en === 'string') {
    if (typeof other !== 'string') return [path + ': not a text']
    return other.length === 0 ? [path + ': empty'] : []
  }
  if (typeof en === 'function') {
    if (typeof other !== 'function') return [path + ': not a function']
    if (other.length !== en.length) return [path + ': takes ' + other.length + ' arguments, English ' + en.length]
    const out: string[] = []
    for (const n of PROBES) {
      const args = Array.from({ length: en.length }, () => n)
      let english: unknown
      try {
        english = en(...args)
      } catch {
        continue
      }
      if (typeof english !== 'string') continue
      try {
        const text = other(...args) as unknown
        if (typeof text !== 'string' || text.length === 0) out.push(path + '(' + n + '): empty')
      } catch (e) {
        out.push(path + '(' + n + '): throws ' + String(e))
      }
    }
    return out
  }
  if (typeof en === 'object' && en !== null) {
    if (typeof other !== 'object' || other === null) return [path + ': not an object']
    const a = Object.keys(en).sort()
    const b = Object.keys(other).sort()
    const missing = a.filter((k) => !b.includes(k)).map((k) => path + '.' + k + ': missing')
    const extra = b.filter((k) => !a.includes(k)).map((k) => path + '.' + k + ': not in English')
    const nested = a
      .filter((k) => b.includes(k))
      .flatMap((k) => problems(path + '.' + k, (en as Record<string, unknown>)[k], (other as Record<string, unknown>)[k]))
    return [...missing, ...extra, ...nested]
  }
  return [path + ': unexpected ' + typeof en]
}

describe('dictionaries', () => {
  it('finds the frame dictionaries', () => {
    const names = dictionaries.map((d) => d.name.split(' ')[1])
    expect(names).toEqual(expect.arrayContaining(['COMMON_TEXT', 'NAV_TEXT', 'TAB_STRIP_TEXT', 'SETTINGS_TEXT', 'FRAME_TEXT']))
  })

  it('carry identical keys and no empty texts in all eight languages', () => {
    const found = dictionaries.flatMap((d) =>
      LANGUAGE_CODES.flatMap((code) => problems(d.name + ' ' + code, d.value.en, d.value[code])),
    )
    expect(found).toEqual([])
  })

  it('catches a missing key, an empty text and a changed signature', () => {
    const en = { a: 'A', b: { c: 'C' }, f: (n: number) => 'x' + n }
    expect(problems('d', en, { a: '', b: {}, f: () => 'y', z: 'Z' })).toEqual([
      'd.z: not in English',
      'd.a: empty',
      'd.b.c: missing',
      'd.f: takes 0 arguments, English 1',
    ])
  })
})

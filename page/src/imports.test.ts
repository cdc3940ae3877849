// The page's imports run one way: app → features → chart-engine → frame → i18n.
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs'
import { dirname, join, relative, resolve, sep } from 'node:path'
import { describe, expect, it } from 'vitest'

const SRC = dirname(new URL(import.meta.url).pathname)

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const p = join(dir, name)
    if (statSync(p).isDirectory()) return sources(p)
    return /\.(ts|tsx)$/.test(name) ? [p] : []
  })
}

/** The top folder under src/ that a file belongs to ("" for files directly in src/). */
const areaOf = (file: string): string => {
  const parts = relative(SRC, file).split(sep)
  return parts.length > 1 ? (parts[0] ?? '') : ''
}

const rank = (area: string) => {
  if (area === 'i18n') return 0
  if (area === 'frame') return 1
  if (area === 'chart-engine') return 2
  if (area === 'app') return 4
  if (area === '') return 5
  return 3 // a feature
}

describe('import direction', () => {
  it('never imports from a layer above, and only the entry imports the app root', () => {
    const wrong: string[] = []
    for (const file of sources(SRC)) {
      const from = areaOf(file)
      const text = readFileSync(file, 'utf8')
      for (const m of text.matchAll(/(?:from|import)\s*\(?\s*'(\.{1,2}\/[^']+)'/g)) {
        const spec = m[1] ?? ''
        // A folder import is the folder's index module.
        const path = resolve(dirname(file), spec)
        const target = areaOf(existsSync(path) && statSync(path).isDirectory() ? join(path, 'index') : path)
        if (target === from) continue
        const ok = rank(target) < rank(from) || (rank(target) === 3 && rank(from) === 3)
        if (!ok) wrong.push(`${relative(SRC, file)} → ${spec}`)
      }
    }
    expect(wrong).toEqual([])
  })
})

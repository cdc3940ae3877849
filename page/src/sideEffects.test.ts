// The page's modules only declare and export: the bundle leaves out a module whose exports nothing
// uses (vite.config.ts), which is sound only while importing a module does nothing by itself.
import { readFileSync, readdirSync, statSync } from 'node:fs'
import { dirname, join, relative } from 'node:path'
import ts from 'typescript'
import { describe, expect, it } from 'vitest'

const SRC = dirname(new URL(import.meta.url).pathname)
// The entries, the start-up worker and the style sheet order run for their effects.
const RUN_ON_IMPORT = new Set(['main.tsx', 'startUp.ts', 'i18n/formatterWarmUp.ts', 'app/styleOrder.ts', 'app/laterStyles.ts'])

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const p = join(dir, name)
    // Test helpers (testing/ folders) are never bundled.
    if (statSync(p).isDirectory()) return name === 'testing' ? [] : sources(p)
    return /\.(ts|tsx)$/.test(name) && !/\.test\.tsx?$/.test(name) ? [p] : []
  })
}

const DECLARATIONS = new Set([
  ts.SyntaxKind.ImportDeclaration,
  ts.SyntaxKind.ImportEqualsDeclaration,
  ts.SyntaxKind.ExportDeclaration,
  ts.SyntaxKind.ExportAssignment,
  ts.SyntaxKind.FunctionDeclaration,
  ts.SyntaxKind.ClassDeclaration,
  ts.SyntaxKind.InterfaceDeclaration,
  ts.SyntaxKind.TypeAliasDeclaration,
  ts.SyntaxKind.EnumDeclaration,
  ts.SyntaxKind.ModuleDeclaration,
  ts.SyntaxKind.VariableStatement,
])

/** The top-level statements of a module that are not declarations, as "file:line text". */
export function workOnImport(file: string, text: string): string[] {
  const source = ts.createSourceFile(file, text, ts.ScriptTarget.Latest, true, file.endsWith('x') ? ts.ScriptKind.TSX : ts.ScriptKind.TS)
  const found: string[] = []
  for (const statement of source.statements) {
    // A bare import runs the imported module for its effects, which a style sheet only may have.
    const bare = ts.isImportDeclaration(statement) && !statement.importClause
    const sheet = bare && ts.isStringLiteral(statement.moduleSpecifier) && statement.moduleSpecifier.text.endsWith('.css')
    if (DECLARATIONS.has(statement.kind) && (!bare || sheet)) continue
    const line = source.getLineAndCharacterOfPosition(statement.getStart()).line + 1
    found.push(`${file}:${line} ${statement.getText().split('\n')[0]}`)
  }
  return found
}

describe('modules that run nothing on import', () => {
  it('finds statements and bare imports of scripts at the top level, not declarations or style sheets', () => {
    const text = [
      "import './x.css'",
      "import './setup'",
      "import { a } from './a'",
      'export const b = a(1)',
      'function c() {}',
      'c()',
      "if (a) window.addEventListener('x', c)",
    ].join('\n')
    expect(workOnImport('m.ts', text)).toEqual(["m.ts:2 import './setup'", 'm.ts:6 c()', "m.ts:7 if (a) window.addEventListener('x', c)"])
  })

  it('holds for every module of the page but the entry, the style sheet order and test helpers', () => {
    const found = sources(SRC).flatMap((file) => {
      const name = relative(SRC, file)
      return RUN_ON_IMPORT.has(name) ? [] : workOnImport(name, readFileSync(file, 'utf8'))
    })
    expect(found).toEqual([])
  })
})

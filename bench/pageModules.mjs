// Loads page modules into a Node benchmark: the given export lines are bundled with esbuild from
// page/node_modules (TypeScript as it is, no type check) and imported.
import { createRequire } from 'node:module'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, dirname } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')
const require = createRequire(join(root, 'page', 'package.json'))

/** `contents` is module text whose relative imports start in page/ ("./src/..."). */
export async function importPageModules(contents) {
  const esbuild = require('esbuild')
  const out = mkdtempSync(join(tmpdir(), 'kv-bench-'))
  const bundle = join(out, 'bundle.mjs')
  try {
    await esbuild.build({
      stdin: { contents, resolveDir: join(root, 'page'), loader: 'ts' },
      bundle: true,
      format: 'esm',
      platform: 'node',
      target: 'node20',
      outfile: bundle,
      logLevel: 'warning',
    })
    return await import(pathToFileURL(bundle).href)
  } finally {
    rmSync(out, { recursive: true, force: true })
  }
}

// Loads page source modules into a Node benchmark: bundles the given export lines with esbuild
// from page/node_modules into a temporary file and imports it.

import { createRequire } from 'node:module'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, dirname } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')

/** The namespace of a module whose source is `contents`, resolved from page/. */
export async function loadPageModules(contents) {
  const require = createRequire(join(root, 'page', 'package.json'))
  const esbuild = require('esbuild')
  const out = mkdtempSync(join(tmpdir(), 'kv-bench-'))
  try {
    const bundle = join(out, 'bundle.mjs')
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

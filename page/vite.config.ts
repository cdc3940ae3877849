/// <reference types="vitest/config" />
import { fileURLToPath } from 'node:url'
import { defineConfig, type Plugin } from 'vite'
import react from '@vitejs/plugin-react'

const START_UP = 'src/startUp.ts'

/**
 * The start-up script (src/startUp.ts) as a module script of its own before the main one: the page's
 * module scripts would otherwise become one script, which runs only once all of it has been
 * compiled. Built as an entry of its own and named in the page here.
 */
function startUpScript(): Plugin {
  let serving = false
  return {
    name: 'kv-start-up-script',
    configResolved(config) {
      serving = config.command === 'serve'
    },
    transformIndexHtml: {
      order: 'post',
      handler(html, ctx) {
        const built = Object.values(ctx.bundle ?? {}).find((c) => c.type === 'chunk' && c.isEntry && c.name === 'startUp')
        const src = serving ? '/' + START_UP : built ? '/' + built.fileName : null
        if (!src) throw new Error('the start-up script was not built')
        const tag = `<script type="module" crossorigin src="${src}"></script>`
        const at = html.search(/<script type="module"/)
        return at < 0 ? html.replace('</head>', `  ${tag}\n  </head>`) : html.slice(0, at) + tag + '\n    ' + html.slice(at)
      },
    },
  }
}

export default defineConfig({
  plugins: [react(), startUpScript()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Keep fonts and images as files: the host serves every file from its own table.
    assetsInlineLimit: 0,
    // One style sheet, loaded before the first paint (its rule order: src/app/styleOrder.ts); the
    // trading tab's parts load as a script chunk of their own (src/app/lazyTrading.ts).
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: { index: fileURLToPath(new URL('index.html', import.meta.url)), startUp: fileURLToPath(new URL(START_UP, import.meta.url)) },
      // The page's own modules only declare and export (src/sideEffects.test.ts keeps it so): one
      // whose exports nothing uses is left out, so a public module's re-exports do not pull the
      // chart engine into the first script. The entry and the style sheets run for their effects.
      treeshake: { moduleSideEffects: (id, external) => external || !/\/page\/src\/.*\.tsx?$/.test(id) || /\/src\/(main\.tsx|startUp\.ts|app\/styleOrder\.ts|app\/laterStyles\.ts)$/.test(id) },
    },
  },
  test: {
    environment: 'jsdom',
    globals: true,
    include: ['src/**/*.test.{ts,tsx}', 'tests/unit/**/*.test.{ts,tsx}'],
    // A loaded machine can make a long jsdom test slow; only a hang should fail it.
    testTimeout: 60000,
  },
})

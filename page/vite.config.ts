/// <reference types="vitest/config" />
import { defineConfig } from 'vite'
import react from '@vitejs/plugin-react'

export default defineConfig({
  plugins: [react()],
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
      // The page's own modules only declare and export (src/sideEffects.test.ts keeps it so): one
      // whose exports nothing uses is left out, so a public module's re-exports do not pull the
      // chart engine into the first script. The entry and the style sheets run for their effects.
      treeshake: { moduleSideEffects: (id, external) => external || !/\/page\/src\/.*\.tsx?$/.test(id) || /\/src\/(main\.tsx|app\/styleOrder\.ts|app\/laterStyles\.ts)$/.test(id) },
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

// Renders brand/kv-logo.svg into public/brand/kv-logo.png (600 x 600, RGBA) with chromium.
//   node scripts/render-logo.mjs
import { readFileSync, writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { launchChromium } from '../tests/browser/chromium.mjs'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')
const svg = readFileSync(join(root, 'brand/kv-logo.svg'), 'utf8')
const size = 600

const browser = await launchChromium()
try {
  const page = await browser.newPage({ viewport: { width: size, height: size }, deviceScaleFactor: 1 })
  await page.setContent(
    `<!doctype html><html><head><style>html,body{margin:0;background:transparent}svg{display:block}</style></head>` +
      `<body>${svg}</body></html>`,
  )
  const png = await page.screenshot({ omitBackground: true, clip: { x: 0, y: 0, width: size, height: size } })
  // IHDR: width, height, bit depth 8, colour type 6 (RGBA).
  const w = png.readUInt32BE(16)
  const h = png.readUInt32BE(20)
  if (w !== size || h !== size || png[24] !== 8 || png[25] !== 6) {
    throw new Error(`unexpected PNG: ${w}x${h}, depth ${png[24]}, colour type ${png[25]}`)
  }
  writeFileSync(join(root, 'public/brand/kv-logo.png'), png)
  console.log(`public/brand/kv-logo.png: ${w}x${h} RGBA, ${png.length} bytes`)
} finally {
  await browser.close()
}
